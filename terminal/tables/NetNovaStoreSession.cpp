#include "terminal/tables/NetNovaStoreSession.h"

#include <mutex>

#include "terminal/core/NetNova.h"

namespace kestra::tables {

void NetNovaStoreSession::Send(const CommandPtr& command) { m_session.Send(command); }

bool NetNovaStoreSession::SendAndWait(const CommandPtr& command, std::chrono::milliseconds wait)
{
    return m_session.SendAndWait(command, wait);
}

void NetNovaStoreSession::ExtendTimeout(int seconds) { m_session.ExtendTimeout(seconds); }

void NetNovaStoreSession::DropSession(bool forced) { m_session.DropSession(forced); }

void NetNovaStoreSession::DropChangedSession() { m_session.DropChangedSession(); }

void NetNovaStoreSession::Reset() { m_session.Reset(); }

void NetNovaStoreSession::FailStalePending() { m_session.FailStalePending(); }

void NetNovaStoreSession::TrimMessageLines()
{
    std::lock_guard lock(m_session.SessionLock());
    auto& general = m_session.Queue(kestra::MessageQueueKind::General).lines;
    if (general.size() > 1) general.erase(general.begin(), general.end() - 1);
    m_session.Queue(kestra::MessageQueueKind::User).lines.clear();
}

std::string NetNovaStoreSession::GetParameter(std::string_view name) const { return m_session.GetParameter(name); }

bool NetNovaStoreSession::IsGrainMarket() const { return m_session.GetInfo().zerno; }

bool NetNovaStoreSession::HasHistGraphRight() const { return m_session.HasRight(kestra::UserRight::HistGraph); }

bool NetNovaStoreSession::HasAlertsRight() const { return m_session.HasRight(kestra::UserRight::Alerts); }

bool NetNovaStoreSession::HasExportRight() const { return m_session.HasRight(kestra::UserRight::Export); }

void NetNovaStoreSession::WithMessageLines(MessageLines list, const std::function<void(std::deque<std::string>&)>& fn)
{
    kestra::MessageQueueKind kind = kestra::MessageQueueKind::General;
    if (list == MessageLines::kUser) kind = kestra::MessageQueueKind::User;
    if (list == MessageLines::kSystem) kind = kestra::MessageQueueKind::Broadcast;
    std::lock_guard lock(m_session.SessionLock());
    fn(m_session.Queue(kind).lines);
}

bool NetNovaStoreSession::StoreServerTime(std::string_view time)
{
    std::lock_guard lock(m_session.SessionLock());
    if (m_session.ServerTime() == time) return false;
    m_session.SetServerTime(std::string(time));
    return true;
}

}  // namespace kestra::tables
