/*
 * Adapts one server session to the interface the data store works against, keeping no state of its
 * own. Most methods hand their arguments straight on and return the session's answer unchanged.
 * The ones that work on the message queues or on the stored server time take the session lock
 * first and hold it until they return, so each of them is one step for other holders of that lock.
 */
#include "terminal/tables/NetNovaStoreSession.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "terminal/core/NetNova.h"

namespace kestra::tables {

void NetNovaStoreSession::Send(const CommandPtr& command) { m_session.Send(command); }

std::uint64_t NetNovaStoreSession::CurrentConnection() const { return m_session.CurrentConnection(); }

// The connection number has the type CurrentConnection returns, so a caller can read it first and
// tie a later command to that same connection.
void NetNovaStoreSession::SendOn(const CommandPtr& command, std::uint64_t connection)
{
    m_session.Send(command, connection);
}

bool NetNovaStoreSession::SendAndWait(const CommandPtr& command, std::chrono::milliseconds wait)
{
    return m_session.SendAndWait(command, wait);
}

void NetNovaStoreSession::ExtendTimeout(int seconds) { m_session.ExtendTimeout(seconds); }

void NetNovaStoreSession::DropSession(bool forced) { m_session.DropSession(forced); }

void NetNovaStoreSession::DropChangedSession() { m_session.DropChangedSession(); }

void NetNovaStoreSession::ConfirmSession() { m_session.ConfirmSession(); }

void NetNovaStoreSession::ReferencesRead() { m_session.MarkSessionServed(); }

void NetNovaStoreSession::Reset() { m_session.Reset(); }

void NetNovaStoreSession::FailStalePending() { m_session.FailStalePending(); }

void NetNovaStoreSession::TrimMessageLines()
{
    // One lock covers both queues, so no other holder of it sees the general lines trimmed and the
    // user lines still there.
    std::lock_guard lock(m_session.SessionLock());
    auto& general = m_session.Queue(kestra::MessageQueueKind::General).lines;
    // The server's lines of the old session go but the newest. The
    // terminal's own lines stay: they tell of this very change of session
    // (the server unavailable, the connection back) and may not be shown yet.
    const auto own = [](const std::string& line) { return line.starts_with('$'); };
    // Searches from the back for the last line that does not start with '$'; rend() means the
    // queue is empty or holds only the terminal's own lines.
    const auto newest = std::find_if_not(general.rbegin(), general.rend(), own);
    // base() points one past the element found, hence the step back. With "a", "$b", "c", "$d" the
    // search stops at "c", and "$b", "c", "$d" are kept in that order.
    const auto keep = newest == general.rend() ? general.end() : std::prev(newest.base());
    std::deque<std::string> kept;
    // Compares positions, not texts, so an older server line with the same text as the newest one
    // still goes.
    for (auto it = general.begin(); it != general.end(); ++it)
        if (own(*it) || it == keep) kept.push_back(std::move(*it));
    general.swap(kept);
    m_session.Queue(kestra::MessageQueueKind::User).lines.clear();
}

std::string NetNovaStoreSession::GetParameter(std::string_view name) const { return m_session.GetParameter(name); }

bool NetNovaStoreSession::IsGrainMarket() const { return m_session.GetInfo().zerno; }

bool NetNovaStoreSession::HasHistGraphRight() const { return m_session.HasRight(kestra::UserRight::HistGraph); }

bool NetNovaStoreSession::HasAlertsRight() const { return m_session.HasRight(kestra::UserRight::Alerts); }

bool NetNovaStoreSession::HasExportRight() const { return m_session.HasRight(kestra::UserRight::Export); }

// Any list other than kUser and kSystem means the general queue. The function runs under the
// session lock and gets the live queue, so it should be short and must not keep the reference
// after it returns.
void NetNovaStoreSession::WithMessageLines(MessageLines list, const std::function<void(std::deque<std::string>&)>& fn)
{
    kestra::MessageQueueKind kind = kestra::MessageQueueKind::General;
    if (list == MessageLines::kUser) kind = kestra::MessageQueueKind::User;
    if (list == MessageLines::kSystem) kind = kestra::MessageQueueKind::Broadcast;
    std::lock_guard lock(m_session.SessionLock());
    fn(m_session.Queue(kind).lines);
}

// Returns true only if the time differs from the stored one. Comparing and storing under one lock
// means that of two callers bringing the same new time only one gets true.
bool NetNovaStoreSession::StoreServerTime(std::string_view time)
{
    std::lock_guard lock(m_session.SessionLock());
    if (m_session.ServerTime() == time) return false;
    m_session.SetServerTime(std::string(time));
    return true;
}

}  // namespace kestra::tables
