/*
 * Serves the server tables and the journal by forwarding their questions and side effects to the
 * data store and to the session, settings, windows and table factory behind it. Reference lookups
 * choose a row set, take its rows lock, copy plain values out and let go, so no row pointer leaves
 * a call. Session, settings and windows may each be null: a query then gives a default and an
 * action on them does nothing. The object holds only a reference to the store, which must outlive
 * it.
 */
#include "terminal/tables/DataStoreTableServices.h"

#include <mutex>

#include "terminal/core/StrUtils.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tables/EnumerationStore.h"

namespace kestra::tables {

// Takes the set's rows lock itself and uses the found row only while holding it; the caller gets
// copies. A null set and an unknown key both give nullopt, so callers may pass on a failed set
// lookup unchecked.
std::optional<InstrumentSteps> DataStoreTableServices::StepsOf(const CTRowSet* set, const std::string& key)
{
    if (!set) return std::nullopt;
    std::lock_guard lock(set->GetRowsLock());
    const CTRow* row = set->FindRow(key);
    if (!row) return std::nullopt;
    return InstrumentSteps{row->GetDecimals(), row->GetMinStep()};
}

std::optional<InstrumentSteps> DataStoreTableServices::FindInstrumentSteps(std::string_view board,
                                                                           std::string_view code,
                                                                           bool derivatives) const
{
    // Both sets are searched with the same board and code key; only the source of the set differs.
    const CTRowSet* set = derivatives ? m_store.GetTableFactory().FindDerivativesSet("fo_secinfo")
                                      : m_store.GetReferenceSet("securities");
    return StepsOf(set, BoardCodeKey(board, code));
}

std::optional<InstrumentSteps> DataStoreTableServices::FindFortsInstrumentSteps(std::string_view isin) const
{
    const CTRowSet* set = m_store.GetReferenceSet("forts_securities");
    if (!set) return std::nullopt;
    std::string key(isin);
    {
        // The key is the code in its normalized form (padded to the column's width).
        std::lock_guard lock(set->GetRowsLock());
        // The column's format lives in the set's header, so it is read under the rows lock too. A
        // negative index means the column is absent and must not reach GetColumn.
        const int column = set->GetHeader().FindColumn("etc_seccode");
        if (column < 0) return std::nullopt;
        set->GetHeader().GetColumn(column)->FormatValue(key, true, 0);
    }
    // The block above has released the lock by now, because StepsOf takes it again. Rows may
    // change in between; a key that has gone by then gives nullopt.
    return StepsOf(set, key);
}

// Without a session the market is 0.
int DataStoreTableServices::GetMicexMarket() const
{
    const auto* session = m_store.Session();
    return session ? kestra::AtoI(session->GetParameter("MicexMarket")) : 0;
}

bool DataStoreTableServices::ReplaceCounterpartyBuySell() const
{
    return m_store.m_setup.settings && m_store.m_setup.settings->ReplaceCounterpartyBuySell();
}

bool DataStoreTableServices::IsCounterpartyRepoBoard(std::string_view board) const
{
    // The qualified name is needed: inside the class the plain name finds this one-argument
    // member, which hides the free function.
    return kestra::tables::IsCounterpartyRepoBoard(m_store.GetBoards(), board);
}

int DataStoreTableServices::ClassifySecurityRow(const CTRow& row) const { return m_store.ClassifySecurityRow(&row); }

// False means either that the time was unchanged or that there is no session to store it in.
bool DataStoreTableServices::StoreServerTime(std::string_view time)
{
    auto* session = m_store.Session();
    return session && session->StoreServerTime(time);
}

void DataStoreTableServices::SetTradingDate(std::int64_t localMidnight)
{
    m_store.SetTradingDate(static_cast<std::time_t>(localMidnight));
}

// True only when this line is the first in the list. False does not prove that the line was
// stored, since it is also the answer without a session.
bool DataStoreTableServices::AppendMessageLine(MessageLines list, std::string line)
{
    auto* session = m_store.Session();
    if (!session) return false;
    bool wasEmpty = false;
    session->WithMessageLines(list, [&](std::deque<std::string>& lines) {
        // Read before the push; afterwards the list could never be empty. The lambda writes to a
        // local by reference, so WithMessageLines has to run it before returning.
        wasEmpty = lines.empty();
        lines.push_back(std::move(line));
    });
    return wasEmpty;
}

// Adds to the newest line without starting another: "AB" extended by "CD" becomes "ABCD" and the
// line count stays. False, for an empty list or no session, means the text was not stored.
bool DataStoreTableServices::ExtendLastMessageLine(MessageLines list, std::string_view text)
{
    auto* session = m_store.Session();
    if (!session) return false;
    bool extended = false;
    session->WithMessageLines(list, [&](std::deque<std::string>& lines) {
        if (lines.empty()) return;
        lines.back() += text;
        extended = true;
    });
    return extended;
}

bool DataStoreTableServices::HasMessageLines(MessageLines list) const
{
    auto* session = m_store.Session();
    if (!session) return false;
    bool any = false;
    session->WithMessageLines(list, [&](std::deque<std::string>& lines) { any = !lines.empty(); });
    return any;
}

void DataStoreTableServices::PostMessageNotice(MessageNotice notice)
{
    m_store.PostToMainWindow(CDataStorage::kServerMessage, static_cast<std::uintptr_t>(notice));
}

bool DataStoreTableServices::ShowAllUserMessages() const
{
    return m_store.m_setup.settings && m_store.m_setup.settings->ShowAllUserMessages();
}

void DataStoreTableServices::ShowNews(const std::string& text, const std::string& rowKey)
{
    if (m_store.m_setup.windows) m_store.m_setup.windows->ShowNews(text, rowKey);
}

const EnumerationSource* DataStoreTableServices::GetEnumerations() const { return &m_store.GetEnumerations(); }

// Null stands both for no windows and for windows without an engine, so callers need one check.
TableUpdateHook* DataStoreTableServices::GetAlertEngine() const
{
    return m_store.m_setup.windows ? m_store.m_setup.windows->GetAlertEngine() : nullptr;
}

bool DataStoreTableServices::HasAlertsRight() const
{
    const auto* session = m_store.Session();
    return session && session->HasAlertsRight();
}

bool DataStoreTableServices::AlertsKeepWatchedTables() const
{
    return m_store.m_setup.windows && m_store.m_setup.windows->AlertsKeepWatchedTables();
}

bool DataStoreTableServices::HasExportRight() const
{
    const auto* session = m_store.Session();
    return session && session->HasExportRight();
}

// The journal record is made even without a session; the message line needs one. The "$ " prefix
// marks the line as the terminal's own, so "disk full" is listed as "$ disk full".
void DataStoreTableServices::ReportExportStopped(const std::string& text)
{
    m_store.AddJournalRecord(EventJournal::kOtherEvent, text);
    if (auto* session = m_store.Session()) {
        session->WithMessageLines(MessageLines::kServer,
                                  [&](std::deque<std::string>& lines) { lines.push_back("$ " + text); });
    }
}

void DataStoreTableServices::ShowExportError(const std::string& text)
{
    if (m_store.m_setup.windows) m_store.m_setup.windows->ShowExportError(text);
}

// The key is looked up as given, without the formatting that the FORTS lookup applies, so it must
// already have the form of the set's row keys. An unlisted kind, a missing set or an unknown key
// gives nullopt.
std::optional<SOrderBookInstrument> DataStoreTableServices::FindOrderBookInstrument(OrderBookKind kind,
                                                                                    std::string_view key) const
{
    const CTRowSet* set = nullptr;
    if (kind == OrderBookKind::kStock) set = m_store.GetReferenceSet("securities");
    if (kind == OrderBookKind::kRts) set = m_store.GetReferenceSet("rts_securities");
    if (kind == OrderBookKind::kDerivatives) set = m_store.GetTableFactory().FindDerivativesSet("fo_secinfo");
    if (!set) return std::nullopt;
    SOrderBookInstrument instrument;
    std::string board;
    {
        std::lock_guard lock(set->GetRowsLock());
        const CTRow* row = set->FindRow(key);
        if (!row) return std::nullopt;
        // Turns a null text into an empty string, so one absent column does not fail the whole
        // lookup.
        const auto text = [row](const char* column) {
            const std::string* value = row->GetTextByName(column);
            return value ? *value : std::string();
        };
        instrument.code = text("etc_seccode");
        instrument.shortName = text("etc_shortname");
        instrument.boardName = text("etc_boardname");
        instrument.caption = text("etc_secname");
        instrument.decimals = row->GetDecimals();
        instrument.minStep = row->GetMinStep();
        // Copied out so that the market flags can be asked for after the rows lock is released.
        board = text("etc_secboard");
    }
    if (kind == OrderBookKind::kStock) {
        const int flags = m_store.GetBoardMarketFlags(board);
        // Either flag makes the board a repo board, so counterpartyRepo implies repo:
        // kMarketRepoCp alone sets both, kMarketRepo alone sets only the first. Other kinds keep
        // the struct's initial values.
        instrument.repo = (flags & (kMarketRepo | kMarketRepoCp)) != 0;
        instrument.counterpartyRepo = (flags & kMarketRepoCp) != 0;
    }
    return instrument;
}

std::optional<STableDescription> DataStoreTableServices::FindTableDescription(std::string_view name) const
{
    const auto found = m_store.FindTableDescription(name);
    if (!found) return std::nullopt;
    return STableDescription{found->description, found->flags};
}

SQuickFilterSettings DataStoreTableServices::GetQuickFilterSettings() const
{
    return m_store.m_setup.settings ? m_store.m_setup.settings->GetQuickFilterSettings() : SQuickFilterSettings{};
}

bool DataStoreTableServices::RevertBids() const
{
    return m_store.m_setup.settings && m_store.m_setup.settings->RevertBids();
}

// The store itself is the journal sink, so the pointer is never null and lives as long as the
// store.
kestra::JournalSink* DataStoreTableServices::GetJournal() const { return &m_store; }

// Without settings the answer is true, unlike the other settings flags here, which fall back to
// false.
bool DataStoreTableServices::AutoShowJournal() const
{
    return !m_store.m_setup.settings || m_store.m_setup.settings->AutoShowJournal();
}

// Posted as a command to the main window, not carried out here, since the caller may be on the
// merging thread with a rows lock held.
void DataStoreTableServices::ShowJournalWindow()
{
    m_store.PostToMainWindow(CDataStorage::kCommandMessage, CDataStorage::kShowJournalCommand);
}

}  // namespace kestra::tables
