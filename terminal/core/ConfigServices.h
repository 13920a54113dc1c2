// What the settings store asks of the layers above it (windows, data store,
// server session, MetaStock feed): small interfaces those layers implement.
// Every method has a harmless default so a store can run without them.
#pragma once
#include "terminal/core/WindowLayout.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CConfig;

namespace kestra {

// A row set the settings store keeps marks or rows of (filter tables, the
// account groups, the member accounts). Locking is the implementer's.
class ISettingsRowSet {
public:
    virtual ~ISettingsRowSet() = default;
    virtual std::string GetName() const = 0;
    virtual int GetRowCount() const = 0;
    virtual std::string GetRowKey(int row) const = 0;
    virtual bool IsRowMarked(int row) const = 0;
    virtual void SetRowMarked(int row, bool marked) = 0;
    virtual int GetColumnCount() const = 0;
    // The column's index, -1 when the table has no such column.
    virtual int FindColumn(std::string_view name) const = 0;
    virtual std::string GetCellText(int row, int column) const = 0;
    virtual void SetCellText(int row, int column, std::string text) = 0;
    virtual void RemoveAllRows() = 0;
    // The row with that key, added at the end when missing.
    virtual int FindOrAddRow(std::string_view key) = 0;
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
    virtual void ShowMessage(const std::string& text) {}
    virtual void SetBusyCursor(bool busy) {}
    virtual void CloseAllWindows() {}
    virtual bool IsExtraAccountWindowOpen() const { return false; }
    // Has the extra-account window take the store's account texts afresh.
    virtual void RefreshExtraAccountWindow() {}
    virtual void OpenExtraAccountWindow() {}
    virtual void RefreshWindowMenu() {}
    virtual void ShowBar(MainBar bar, bool show) {}
    virtual std::optional<bool> IsBarVisible(MainBar bar) const { return std::nullopt; }
    virtual void RecalcMainLayout() {}
    // The main window, for its placement; null when there is none yet.
    virtual IPlacementWindow* GetMainWindow() { return nullptr; }
    virtual void MaximizeMainWindow() {}
    // The status-bar speed indicator: range and position (milliseconds).
    virtual void SetSpeedIndicator(int low, int high, int position) {}
    // Program-wide snapping of child frames.
    virtual void SetWindowSnapping(bool on) {}
    // The certificate choice dialog; the chosen certificate's marker, 0 for none.
    virtual int SelectCertificate() { return 0; }
    // The main frame's MetaStock feed-decision flag (it outlives the store).
    virtual bool GetFeedDecisionFlag() const { return false; }
    virtual void SetFeedDecisionFlag(bool set) {}
    virtual void RefreshPocketView() {}
    // The settings window: bring it up (or open it) and select a page.
    virtual void ShowSettingsWindow(std::string_view page) {}
    virtual bool IsSettingsWindowOpen() const { return false; }
    virtual void BringSettingsWindowToTop() {}
    // The MDI children, top of the z-order first.
    virtual std::vector<ILayoutDocument*> GetChildDocumentsTopFirst() { return {}; }
    // Opening the windows a saved layout names.
    virtual void OpenJournalWindow() {}
    virtual void OpenComputedTableWindow(const std::string& name) {}
    virtual void OpenTableWindow(const std::string& name) {}
    // A chart; `source` is 'F', 'I' or 'R' for the other instrument tables, 0 for the securities.
    virtual void OpenChartWindow(const std::string& name, char source) {}
};

// The data store of the login.
class IConfigDataStore {
public:
    virtual ~IConfigDataStore() = default;
    virtual void Wake() {}
    virtual void ResendFilters() {}
    virtual void SetFastCycles(int count) {}
    virtual void ProfileChanged() {}
    // A reference table by name (filter tables, "accounts", "AccountGroups").
    virtual ISettingsRowSet* FindRowSet(std::string_view name) { return nullptr; }
    // The index-order defaults the store remembers; null when it keeps none.
    virtual std::map<std::string, std::string>* IndexOrderDefaults() { return nullptr; }
    // The order pocket as one text per order.
    virtual std::vector<std::string> GetPocketTexts() const { return {}; }
    virtual void ClearPocket() {}
    // Appends an order parsed from its text; false when the text gave none.
    virtual bool AddPocketText(const std::string& text) { return false; }
};

// The three message queues whose time marks the main settings keep.
enum class MessageStamp { System, User, Broadcast };

// The server session.
class IConfigSession {
public:
    virtual ~IConfigSession() = default;
    // The server-stored settings of that name; nullopt without an answer.
    virtual std::optional<std::string> RequestStoredSettings(const std::string& name) { return std::nullopt; }
    // Hands a stored time mark to the session, which takes it only when it has
    // none of its own or marked its own as replaceable.
    virtual void OfferMessageStamp(MessageStamp which, const std::string& text) {}
    // The session's current mark; nullopt when it keeps none.
    virtual std::optional<std::string> GetMessageStamp(MessageStamp which) const { return std::nullopt; }
    // The host name of the connected trading server.
    virtual std::string GetServerHost() const { return {}; }
};

// The alert-rule engine: all rules as one text.
class IConfigAlerts {
public:
    virtual ~IConfigAlerts() = default;
    virtual std::string GetRulesText() const { return {}; }
    virtual void LoadRules(const std::string& text) {}
};

// The MetaStock real-time feed server.
class IMetaStockFeed {
public:
    virtual ~IMetaStockFeed() = default;
    // Starts the server with the main window; its thread id, nullopt on failure.
    virtual std::optional<std::uint64_t> StartServer() { return std::nullopt; }
    virtual void StopServer() {}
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
