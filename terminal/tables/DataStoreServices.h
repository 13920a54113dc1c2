// What the data store needs of the server session, the settings store, the
// server table class and the chart models: small interfaces the layers
// around it implement, so the store's cycle runs against stand-ins too.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "terminal/core/OrderSigning.h"
#include "terminal/tables/QuickFilter.h"
#include "terminal/tables/ServerTableHooks.h"

class CAutoBuffer;
class CTRowSet;
class CTableProcess;

namespace kestra {
class CNetCmd;
class ISettingsRowSet;
}  // namespace kestra

namespace kestra::tables {

class TableUpdateHook;

// The server session as the data store drives it. The store calls it holding
// none of its own locks.
class StoreSession {
public:
    using CommandPtr = std::shared_ptr<kestra::CNetCmd>;
    virtual ~StoreSession() = default;
    // Queues the command; its answer handler runs later on the notify thread
    // (or at once, without answer, when not connected).
    virtual void Send(const CommandPtr& command) = 0;
    // The connection the session's commands go out on now (a generation).
    virtual std::uint64_t CurrentConnection() const = 0;
    // Queues the command on that connection only (0: whichever is up); on
    // another one it is completed at once, without answer.
    virtual void SendOn(const CommandPtr& command, std::uint64_t connection) = 0;
    // Sends and waits (negative: no limit) for its completion; true when done.
    virtual bool SendAndWait(const CommandPtr& command, std::chrono::milliseconds wait) = 0;
    // Lengthens (or, negative, shortens) the keep-alive time-out.
    virtual void ExtendTimeout(int seconds) = 0;
    // Marks the session lost; forced: the server lost it as well.
    virtual void DropSession(bool forced) = 0;
    // The server answers with another session than this client's: the
    // session is dropped as forced and started afresh on that server.
    virtual void DropChangedSession() = 0;
    // A poll answer names the session this client works in (the one it had,
    // or the first one of a login).
    virtual void ConfirmSession() = 0;
    // This login's reference tables are read: the server serves the session.
    virtual void ReferencesRead() = 0;
    // Automatic reconnect off, link disconnected, pending commands failed.
    virtual void Reset() = 0;
    // Completes without answer the commands sent on earlier connections;
    // answers pair by order, so those of the current connection must stay.
    virtual void FailStalePending() = 0;
    // Keeps only the newest line of the server messages (and the terminal's
    // own lines among them) and empties the user messages (a new server
    // session starts them afresh).
    virtual void TrimMessageLines() = 0;
    // A parameter of the login answer ("MicexMarket", "MemberType"); empty
    // when the login gave none.
    virtual std::string GetParameter(std::string_view name) const = 0;
    // The session trades on the grain market.
    virtual bool IsGrainMarket() const = 0;
    // The right "right_hist_graph".
    virtual bool HasHistGraphRight() const = 0;
    // The rights "right_alerts" and "right_export".
    virtual bool HasAlertsRight() const = 0;
    virtual bool HasExportRight() const = 0;
    // Runs fn on one of the session's lists of message lines, under the session
    // lock (server tables call this while they hold their rows lock).
    virtual void WithMessageLines(MessageLines list, const std::function<void(std::deque<std::string>&)>& fn) = 0;
    // Stores the server time ("TESYSTIME") under the session lock; true when it
    // differed from the stored one.
    virtual bool StoreServerTime(std::string_view time) = 0;
};

// The settings store's part.
class StoreSettings {
public:
    virtual ~StoreSettings() = default;
    // "RefreshTime" in ms; 0: cycles only when woken.
    virtual unsigned GetRefreshTime() const = 0;
    // The client filter mode ("FUND+", "FUND", "FO" or another text).
    virtual std::string GetClientFilterMode() const = 0;
    // The REPO flag of the login's role.
    virtual bool HasRepoAccess() const = 0;
    // The RTS and FORTS reference tables have rows.
    virtual void SetMarketsPresent(bool rts, bool forts) = 0;
    // Marks of the set saved under "F_" and its name (the user's filter
    // choice). Returns the journal lines for stored marks it did not take,
    // for the caller to add once it holds the rows' lock no more.
    virtual std::vector<std::string> RestoreRowMarks(kestra::ISettingsRowSet& rows) = 0;
    // "DecodeSecboard" and "DecodeSeccode".
    virtual bool DecodeSecboard() const = 0;
    virtual bool DecodeSeccode() const = 0;
    // "UserMsgShow": every user message is shown, not only the administrators'.
    virtual bool ShowAllUserMessages() const = 0;
    // "Replace_CP_BS": buy and sell of central-counterparty trades read as the
    // two legs.
    virtual bool ReplaceCounterpartyBuySell() const = 0;
    // "AutoLog": a journal record brings the journal window up.
    virtual bool AutoShowJournal() const = 0;
    // The quick filters of the tables (client, "EXT_ID" and "KOD" filters, the
    // client filter mode, "OnlyActiveOrders"); read under a table's rows lock.
    virtual SQuickFilterSettings GetQuickFilterSettings() const = 0;
    // "RevertBids": order books in descending price order.
    virtual bool RevertBids() const = 0;
};

// What the data store needs of the application's windows and the alert
// engine. Every call may come from any thread, some with a table's rows lock
// held: an implementation posts its window work to the UI thread.
class StoreWindows {
public:
    virtual ~StoreWindows() = default;
    // The news window (created when needed) shows the text of a news row.
    virtual void ShowNews(const std::string& text, const std::string& rowKey) = 0;
    // A table export failed on a file.
    virtual void ShowExportError(const std::string& text) = 0;
    // The alert engine; null when there is none.
    virtual TableUpdateHook* GetAlertEngine() const = 0;
    // The main frame's alert state keeps tables watched by alert rules open.
    virtual bool AlertsKeepWatchedTables() const = 0;
};

// The server table class and what the reference answer feeds besides the
// store's own row sets: the dictionaries and the derivatives tables.
class ServerTableFactory {
public:
    virtual ~ServerTableFactory() = default;
    // A new server table (subscription name: the name followed by "T").
    virtual std::shared_ptr<CTableProcess> CreateServerTable(std::string_view name) = 0;
    // Reads the table's column definition lines up to their end line; true
    // when that line was 0x02 (the last description).
    virtual bool ReadHeader(CTableProcess& table, CAutoBuffer& buffer) = 0;
    // A table registered in an earlier session takes the description a new
    // table of its name read in this one, matched to its columns by name.
    virtual void TakeDescription(CTableProcess& registered, const CTableProcess& described) = 0;
    // The REPO buy/sell relabelling of the table's rows.
    virtual void SetBuySellRelabel(CTableProcess& table, bool on) = 0;
    // Reads the dictionary blocks off the answer.
    virtual void LoadEnumerations(CAutoBuffer& buffer) = 0;
    // The derivatives reference tables: emptied before a load, found by block
    // name, rebuilt (their index) after it.
    virtual void ResetDerivatives() = 0;
    virtual CTRowSet* FindDerivativesSet(std::string_view name) = 0;
    virtual void RebuildDerivatives() = 0;
};

// A table process fed from a row set of the store (a chart of a security):
// charts on "securities" or "indexinfo" wait for the trading date.
class SourcedTable {
public:
    virtual ~SourcedTable() = default;
    virtual const CTRowSet* GetSourceRowSet() const = 0;
};

}  // namespace kestra::tables
