// What the settings store asks of the layers above it (windows, data store,
// server session, MetaStock feed): small interfaces those layers implement.
// A store runs without any of them (a null service); the program installs
// them all, and each implements every method.
#pragma once
#include "terminal/core/WindowLayout.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CConfig;

namespace kestra {

// A row set the settings store keeps marks or rows of (filter tables, the
// account groups, the member accounts). Locking is the implementer's: each
// call is one step, and a reload may come between two calls, so a row's
// number is good for one call only.
class ISettingsRowSet {
public:
    virtual ~ISettingsRowSet() = default;
    virtual std::string GetName() const = 0;
    virtual int GetRowCount() const = 0;
    virtual std::string GetRowKey(int row) const = 0;
    virtual bool IsRowMarked(int row) const = 0;
    virtual void SetRowMarked(int row, bool marked) = 0;
    // The keys of the marked rows, in row order, read in one step.
    virtual std::vector<std::string> GetMarkedKeys() const = 0;
    // Marks each row as `marked` says of its key, in one step; returns how
    // many rows are marked. `marked` runs inside that step (the set's lock
    // held): it neither calls the set nor takes a lock.
    virtual int MarkRowsByKey(const std::function<bool(const std::string& key)>& marked) = 0;
    virtual int GetColumnCount() const = 0;
    // The column's index, -1 when the table has no such column.
    virtual int FindColumn(std::string_view name) const = 0;
    virtual std::string GetCellText(int row, int column) const = 0;
    virtual void SetCellText(int row, int column, std::string text) = 0;
    virtual void RemoveAllRows() = 0;
    // The row with that key, added at the end when missing.
    virtual int FindOrAddRow(std::string_view key) = 0;
};

// One window of a saved layout: its document kind and name.
struct LayoutItem {
    std::string kind;
    std::string name;
    bool operator==(const LayoutItem&) const = default;
};

// A window document that the open-window list saves: its kind ("TBL", "CH",
// "NEWS"...) and name, and the saving of its window and settings.
class ILayoutDocument {
public:
    virtual ~ILayoutDocument() = default;
    virtual std::string GetKind() const = 0;
    virtual std::string GetName() const = 0;
    virtual void SaveWindowAndSettings() = 0;
};

// Main window bars the main settings show or hide.
enum class MainBar { StatusBar, ToolBar, ToolBarChart };

// The window layer and application object.
class IConfigShell {
public:
    virtual ~IConfigShell() = default;
    // A message box with an information icon.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    // The "Закрыть все" command: the table, chart and news windows close;
    // the settings, order and grain windows stay open.
    virtual void CloseAllWindows() = 0;
    virtual bool IsExtraAccountWindowOpen() const = 0;
    // Has the extra-account window take the store's account texts afresh.
    virtual void RefreshExtraAccountWindow() = 0;
    virtual void OpenExtraAccountWindow() = 0;
    // The open extra-account window puts its placement into the user file.
    virtual void SaveExtraAccountPlacement() = 0;
    virtual void RefreshWindowMenu() = 0;
    virtual void ShowBar(MainBar bar, bool show) = 0;
    virtual std::optional<bool> IsBarVisible(MainBar bar) const = 0;
    virtual void RecalcMainLayout() = 0;
    // The main window, for its placement; null when there is none yet.
    virtual IPlacementWindow* GetMainWindow() = 0;
    virtual void MaximizeMainWindow() = 0;
    // The status-bar speed indicator: range and position (milliseconds).
    virtual void SetSpeedIndicator(int low, int high, int position) = 0;
    // Program-wide snapping of child frames.
    virtual void SetWindowSnapping(bool on) = 0;
    // The certificate choice dialog; the chosen certificate's marker, 0 for none.
    virtual int SelectCertificate() = 0;
    // The main frame's MetaStock feed-decision flag (it outlives the store).
    virtual bool GetFeedDecisionFlag() const = 0;
    virtual void SetFeedDecisionFlag(bool set) = 0;
    virtual void RefreshPocketView() = 0;
    // The settings window: bring it up (or open it) and select a page.
    virtual void ShowSettingsWindow(std::string_view page) = 0;
    // The open settings window on top, on its page; nothing when it is not open.
    virtual void BringSettingsWindowToTop() = 0;
    // The MDI children, top of the z-order first.
    virtual std::vector<ILayoutDocument*> GetChildDocumentsTopFirst() = 0;
    // Opening the windows a saved layout names.
    virtual void OpenJournalWindow() = 0;
    virtual void OpenComputedTableWindow(const std::string& name) = 0;
    virtual void OpenTableWindow(const std::string& name) = 0;
    // A chart; `source` is 'F', 'I' or 'R' for the other instrument tables, 0 for the securities.
    virtual void OpenChartWindow(const std::string& name, char source) = 0;
    // The windows a saved layout opened, by kind and name as the layout
    // lists them, bottom-most first: they stack so, and the top one is the
    // active window, unless the trader works in a window of his own.
    virtual void StackLayoutWindows(const std::vector<LayoutItem>& bottomFirst) = 0;
};

// One order of the pocket, as its pocket text. The pocket hands its entries
// out as it holds them, shared and never changed, so that a list of a large
// pocket takes it without copying its texts.
using PocketEntry = std::shared_ptr<const std::string>;

// The data store of the login.
class IConfigDataStore {
public:
    virtual ~IConfigDataStore() = default;
    virtual void Wake() = 0;
    virtual void ResendFilters() = 0;
    virtual void SetFastCycles(int count) = 0;
    virtual void ProfileChanged() = 0;
    // A reference table by name (filter tables, "accounts", "AccountGroups").
    virtual ISettingsRowSet* FindRowSet(std::string_view name) = 0;
    // Runs `read` while no reload clears or fills the reference tables: it
    // waits for a reload under way, and a reload waits for it. Every table
    // that `read` reads or marks holds the rows of one answer.
    virtual void HoldReferenceSets(const std::function<void()>& read) = 0;
    // The index-order defaults the store remembers; null when it keeps none.
    virtual std::map<std::string, std::string>* IndexOrderDefaults() = 0;
    // The order pocket as one text per order.
    virtual std::vector<std::string> GetPocketTexts() const = 0;
    // How many orders the pocket holds.
    virtual std::size_t PocketSize() const = 0;
    // The orders from the one at `first` on, as the pocket holds them: the
    // whole pocket, or what a list of it has not read yet of the orders
    // appended to it (none when the pocket holds no more than `first`).
    virtual std::vector<PocketEntry> GetPocketEntriesFrom(std::size_t first) const = 0;
    // Takes each entry given out of the pocket, or puts the text given with
    // it in its place. An entry is the one the pocket handed out (another of
    // the same text stays), and one no longer there is no matter; the other
    // entries stay as they are, where they are.
    virtual void ChangePocketEntries(
        const std::vector<std::pair<PocketEntry, std::optional<std::string>>>& changes) = 0;
    virtual void ClearPocket() = 0;
    // Appends an order parsed from its text; false when the text gave none.
    virtual bool AddPocketText(const std::string& text) = 0;
    // A line of the event journal.
    virtual void AddJournalLine(std::string_view text) = 0;
};

// The three message queues whose time marks the main settings keep.
enum class MessageStamp { System, User, Broadcast };

// The server session.
class IConfigSession {
public:
    virtual ~IConfigSession() = default;
    // The server-stored settings of that name; nullopt without an answer.
    virtual std::optional<std::string> RequestStoredSettings(const std::string& name) = 0;
    // Hands a stored time mark to the session, which takes it only when it has
    // none of its own or marked its own as replaceable.
    virtual void OfferMessageStamp(MessageStamp which, const std::string& text) = 0;
    // The session's current mark; nullopt when it keeps none.
    virtual std::optional<std::string> GetMessageStamp(MessageStamp which) const = 0;
    // The host name of the connected trading server.
    virtual std::string GetServerHost() const = 0;
};

// The alert-rule engine: all rules as one text.
class IConfigAlerts {
public:
    virtual ~IConfigAlerts() = default;
    virtual std::string GetRulesText() const = 0;
    // A login's stored rules, read once its data is ready; rules the user
    // made before then stay with them.
    virtual void LoadRules(const std::string& text) = 0;
    // A log-out: every rule goes, so the next login starts from its own.
    virtual void ClearRules() = 0;
};

// The MetaStock real-time feed server.
class IMetaStockFeed {
public:
    virtual ~IMetaStockFeed() = default;
    // Starts the server with the main window; its thread id, nullopt on failure.
    virtual std::optional<std::uint64_t> StartServer() = 0;
    virtual void StopServer() = 0;
};

// The services a store is given; any may be null.
struct ConfigServices {
    IConfigShell* shell = nullptr;
    IConfigDataStore* data = nullptr;
    IConfigSession* session = nullptr;
    IConfigAlerts* alerts = nullptr;
    IMetaStockFeed* feed = nullptr;
};

}  // namespace kestra
