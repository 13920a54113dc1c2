// Subscriptions and the poll: each table's open, refresh, close and
// parameter refresh, the poll and the split of its answer among the tables,
// and the re-announcement of the subscriptions after a reconnect.
#include <algorithm>
#include <optional>
#include <utility>

#include "terminal/core/AutoBuffer.h"
#include "terminal/core/Log.h"
#include "terminal/core/Time64.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/SubscriptionHandle.h"

using kestra::tables::SubscriptionHandle;
namespace netcmd = kestra::netcmd;

namespace {

constexpr std::string_view kSubscriptionBlockEnd = "\x01";

// History tables keep their request parameters through every open and refresh.
bool KeepsParameterText(const CTableProcess& table)
{
    const std::string& name = table.GetTableName();
    return name == "HISTORDERS" || name == "HISTDEALS";
}

}  // namespace

void CDataStorage::SyncTableSubscriptions()
{
    // Decided on the list as it stands on its connection, so sent there only.
    const std::uint64_t connection = m_listConnection.load();
    std::vector<Outgoing> out;
    {
        std::lock_guard lock(m_tableListLock);
        for (const Registered& entry : m_openTables)
            SyncTableSubscription(entry, out);
    }
    for (Outgoing& command : out)
        Send(std::move(command), connection);
}

void CDataStorage::SyncTableSubscription(const Registered& entry, std::vector<Outgoing>& out)
{
    CTableProcess& table = *entry.table;
    if (table.GetKind() == 2) {
        // A chart of a security waits until the server's date is today's.
        const auto* sourced = dynamic_cast<const kestra::tables::SourcedTable*>(&table);
        const CTRowSet* source = sourced ? sourced->GetSourceRowSet() : nullptr;
        if (source && (source == GetReferenceSet("securities") || source == GetReferenceSet("indexinfo")) &&
            m_tradingDate.load() < TodayMidnight()) {
            return;
        }
    }
    const bool keep = KeepsParameterText(table);
    if (table.IsParameterRefreshWanted() && table.IsOpenOnServer()) {
        table.SetParameterRefreshWanted(false);
        if (!keep) table.SetParameterText({});
        out.push_back({netcmd::kParamRefresh, {table.GetName()}, entry.handle});
    }
    const bool wanted = table.GetRefreshFlag() != 0;
    if (wanted == table.IsOpenOnServer()) return;
    if (table.IsPermanent() && !wanted) {
        table.SetRefreshFlag(1);
        return;
    }
    table.SetOpenOnServer(wanted);
    Outgoing command{netcmd::kClose, {table.GetName()}, entry.handle};
    if (wanted) {
        if (table.IsAcknowledged() && !table.IsParameterRefreshWanted()) {
            command.code = netcmd::kRefresh;
        } else {
            command.code = netcmd::kOpen;
            if (!keep) table.SetParameterText({});
            table.SetParameterRefreshWanted(false);
        }
        if (!table.GetParameterText().empty()) {
            command.args.push_back(table.GetParameterText());
            if (!keep) table.SetParameterText({});
        }
    }
    out.push_back(std::move(command));
}

void CDataStorage::SendPoll()
{
    {
        std::lock_guard lock(m_updateLock);
        if (m_outstandingPolls >= kPollLimit) return;
        ++m_outstandingPolls;
        m_lastPollTime = std::chrono::steady_clock::now();
    }
    // Its answer is read against the list: on another connection it goes
    // without one, as a poll of a connection that ended does.
    Send({netcmd::kPoll, {}, {}}, m_listConnection.load());
}

void CDataStorage::ApplyTableUpdates(const kestra::OrionReqPtr& answer)
{
    if (!answer) {
        ApplyTableUpdates(static_cast<CAutoBuffer*>(nullptr));
        return;
    }
    CAutoBuffer buffer(answer->GetCount() + 1);
    buffer.Append(answer->View());
    ApplyTableUpdates(&buffer);
}

void CDataStorage::ApplyTableUpdates(CAutoBuffer* answer)
{
    {
        std::lock_guard lock(m_updateLock);
        // Counters reset at login may meet a late failure of an older poll.
        if (m_outstandingPolls > 0) --m_outstandingPolls;
    }
    if (!answer) return;
    const std::vector<TablePtr> tables = GetServerList();
    const size_t n = tables.size() + 1;
    const size_t bytes = (n + 7) / 8;
    if (answer->GetCount() < bytes) {
        // Not even the bitmap came whole (an empty answer, or one cut inside
        // a bitmap of several bytes): nothing says which tables the server
        // counted delivered, so every one is asked for again in full, its
        // rows kept until then. The header's session and token stay unread.
        std::string names;
        for (const TablePtr& table : tables)
            names += (names.empty() ? "" : ", ") + table->GetTableName();
        ExecFlowLogger().Log("poll answer shorter than its bitmap, not read" + (names.empty() ? "" : ": " + names));
        AskForTablesAgain(tables);
        return;
    }
    std::vector<bool> flagged(n);
    const auto* bitmap = reinterpret_cast<const unsigned char*>(answer->GetReadPtr());
    for (size_t i = 0; i < n; ++i)
        flagged[i] = ((bitmap[i / 8] >> (i % 8)) & 1) != 0;
    answer->Skip(bytes);

    // Each part is taken off the answer whole or not at all. A part the answer
    // ends inside, and every part after it, is never read: no price, status
    // or row comes from a cut line, and no session marker or token from a cut
    // header. The server counts the cut blocks delivered, so their tables are
    // asked for again in full.
    bool whole = true;
    const auto takeBlock = [&]() -> std::optional<CAutoBuffer> {
        if (!whole) return std::nullopt;
        const CTableProcess::UpdateBlockSpan block = CTableProcess::FindUpdateBlock(answer->View());
        answer->Skip(block.bytes.size());
        whole = block.whole;
        if (!whole) return std::nullopt;
        CAutoBuffer own(block.bytes.size() + 1);
        own.Append(block.bytes);
        return own;
    };
    std::string dropped;
    HeaderSession said = HeaderSession::Unnamed;
    if (flagged[0]) {
        std::optional<CAutoBuffer> header = takeBlock();
        said = ReadUpdateHeader(header ? &*header : nullptr);
        if (!whole) dropped = "header";
    } else {
        said = ReadUpdateHeader(nullptr);
    }
    // The first answer after a reconnect says whether the rows the reference
    // sets hold are this session's: the same session makes them count
    // again; another one makes them none at once, not only once the
    // session has logged in to it again.
    if (said == HeaderSession::Known) m_referenceHold.SessionKnown();
    if (said == HeaderSession::Changed) m_referenceHold.NewSession();
    if (auto* session = Session()) {
        if (said == HeaderSession::Changed) session->DropChangedSession();
        if (said == HeaderSession::Known) session->ConfirmSession();
    }
    // The blocks of a session begun afresh follow that session's table
    // descriptions, which are read only at the login to it: read by the
    // last session's, a column's values would land under another column's
    // name, in the windows and for every alert rule. The login that follows
    // asks for every table again in full, so nothing of them is lost.
    if (said == HeaderSession::Changed) {
        ExecFlowLogger().Log("poll answer of a new server session, not read");
        return;
    }

    bool large = false;
    std::vector<TablePtr> cut;
    for (size_t i = 1; i < n; ++i) {
        if (!flagged[i]) continue;
        // Each table gets exactly its own block, whatever it reads of it.
        std::optional<CAutoBuffer> own = takeBlock();
        if (!own) {
            cut.push_back(tables[i - 1]);
            continue;
        }
        if (tables[i - 1]->ApplyUpdate(&*own) != 0) large = true;
    }
    for (size_t i = 1; i < n; ++i) {
        if (!flagged[i]) tables[i - 1]->ApplyUpdate(nullptr);
    }
    if (!cut.empty() || !dropped.empty()) {
        for (const TablePtr& table : cut)
            dropped += (dropped.empty() ? "" : ", ") + table->GetTableName();
        ExecFlowLogger().Log("poll answer cut short, not read: " + dropped);
        AskForTablesAgain(cut);
    }
    if (large) m_wakeEvent.Set();
}

void CDataStorage::AskForTablesAgain(const std::vector<TablePtr>& tables)
{
    if (tables.empty()) return;
    {
        std::lock_guard lock(m_tableListLock);
        for (const TablePtr& table : tables) {
            // The rows shown stay until the whole table comes: an open taken
            // just before, whose emptying waited for the block cut, empties
            // them only with the refill the refresh brings.
            table->SetResetOnNextUpdate(false);
            table->SetParameterRefreshWanted(true);
            table->MarkForReload();
        }
    }
    m_wakeEvent.Set();
}

CDataStorage::HeaderSession CDataStorage::ReadUpdateHeader(CAutoBuffer* buffer)
{
    HeaderSession said = HeaderSession::Unnamed;
    if (buffer && buffer->GetCount() > 0) {
        std::string line;
        buffer->ReadLine(line);
        if (line != kSubscriptionBlockEnd) {
            if (!line.empty()) {
                std::lock_guard lock(m_updateLock);
                said = HeaderSession::Known;
                if (line != m_sessionMarker) {
                    // The first marker of a login is taken as it comes.
                    if (!m_sessionMarker.empty()) said = HeaderSession::Changed;
                    m_sessionMarker = line;
                }
            }
            while (buffer->ReadLine(line) && line != kSubscriptionBlockEnd) {}
        }
        if (buffer->ReadLine(line)) {
            std::lock_guard lock(m_updateLock);
            m_updateToken = line;
        }
    }
    PostToMainWindow(kServerMessage, kPollHeaderRead);
    return said;
}

void CDataStorage::ConnectionLost()
{
    // The rows stay for the windows that list them; only no order is built
    // from them, and no row counts as there or gone, until the server has
    // said which session it serves.
    m_referenceHold.SessionUnknown();
}

void CDataStorage::SendSubscriptionList()
{
    auto* session = Session();
    const std::uint64_t connection = session ? session->CurrentConnection() : 0;
    {
        // No poll has named the server's session since the last reset: the
        // reference tables read may be another server's, so nothing says the
        // server kept what this client had.
        std::unique_lock lock(m_updateLock);
        if (m_sessionMarker.empty()) {
            m_resetRequested = true;
            lock.unlock();
            // Nor are the reference sets known to be this session's answer.
            m_referenceHold.NewSession();
            return;
        }
    }
    // The server may have begun its session afresh while the connection was
    // down: until its first poll answer names the session, the rows the
    // reference sets hold are no answer, and no order is built from them.
    // The session said so as the connection was lost; said again before
    // anything of the store goes out on the new connection, so that no poll
    // answer of it comes before.
    m_referenceHold.SessionUnknown();
    SendFilters(true);
    std::string text = GetUpdateToken();
    text += kSubscriptionBlockEnd;
    {
        std::lock_guard resubscribe(m_resubscribeLock);
        std::lock_guard lock(m_tableListLock);
        for (const Registered& entry : m_openTables)
            entry.table->SetParameterText(entry.table->GetUpdateToken());
        for (const TablePtr& table : m_serverList) {
            if (!KeepsParameterText(*table)) table->SetParameterText({});
            text += table->GetName();
            text += kSubscriptionBlockEnd;
            text += table->GetUpdateToken();
            text += kSubscriptionBlockEnd;
        }
    }
    Send({netcmd::kSubscriptionList, {std::move(text)}, {}}, connection);
    // The list announced is the server's list on that connection from now on.
    m_listConnection.store(connection);
}

void CDataStorage::ResetHistoryTables()
{
    {
        std::lock_guard lock(m_tableListLock);
        for (const Registered& entry : m_openTables) {
            CTableProcess& table = *entry.table;
            table.SetOpenOnServer(false);
            table.SetAcknowledged(false);
            table.SetRevived(table.IsZombie());
            table.SetZombie(false);
            if (KeepsParameterText(table)) {
                table.SetUpdateToken(table.GetParameterText());
                table.SetRefreshFlag(1);
            }
        }
    }
    m_wakeEvent.Set();
}

CDataStorage::TablePtr CDataStorage::TableOf(kestra::CommandTable& handle) const
{
    auto* own = dynamic_cast<SubscriptionHandle*>(&handle);
    return own ? own->Lock() : nullptr;
}

void CDataStorage::MoveSubscriptionToEnd(kestra::CommandTable& handle)
{
    const TablePtr table = TableOf(handle);
    if (!table) return;
    std::lock_guard lock(m_tableListLock);
    // A table released while its open was under way stays out.
    const bool registered = std::any_of(m_openTables.begin(), m_openTables.end(),
                                        [&](const Registered& entry) { return entry.table == table; });
    if (!registered) return;
    std::erase(m_serverList, table);
    m_serverList.push_back(table);
}

bool CDataStorage::RemoveSubscription(kestra::CommandTable& handle)
{
    const TablePtr table = TableOf(handle);
    if (!table) return false;
    std::lock_guard lock(m_tableListLock);
    return std::erase(m_serverList, table) > 0;
}

bool CDataStorage::IsSubscribed(kestra::CommandTable& handle)
{
    const TablePtr table = TableOf(handle);
    if (!table) return false;
    std::lock_guard lock(m_tableListLock);
    return std::find(m_serverList.begin(), m_serverList.end(), table) != m_serverList.end();
}

std::string CDataStorage::GetUpdateToken() const
{
    std::lock_guard lock(m_updateLock);
    return m_updateToken;
}

std::string CDataStorage::GetSessionMarker() const
{
    std::lock_guard lock(m_updateLock);
    return m_sessionMarker;
}

void CDataStorage::ClearSessionMarker()
{
    std::lock_guard lock(m_updateLock);
    m_sessionMarker.clear();
}

int CDataStorage::GetOutstandingPolls() const
{
    std::lock_guard lock(m_updateLock);
    return m_outstandingPolls;
}

std::optional<CDataStorage::SteadyTime> CDataStorage::GetLastPollTime() const
{
    std::lock_guard lock(m_updateLock);
    return m_lastPollTime;
}

std::optional<CDataStorage::SteadyTime> CDataStorage::TakeLastPollTime()
{
    std::lock_guard lock(m_updateLock);
    return std::exchange(m_lastPollTime, std::nullopt);
}
