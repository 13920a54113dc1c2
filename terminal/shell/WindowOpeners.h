// What the application's commands and window services ask of the window
// kinds of the other subsystems (table windows and filters, orders and their
// forms, charts and the MetaStock export, the settings window, alerts), one
// interface per subsystem and one method per kind of window. The shell keeps
// the rules (which window, when, with which title); these open the windows.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CTableData;

namespace kestra::ui {
class Document;
class View;
}  // namespace kestra::ui

namespace kestra::shell {

struct FoundInstrument;

// A document of a table window says which server table it shows.
class ITableDocument {
public:
    virtual ~ITableDocument() = default;
    virtual std::string TableName() const = 0;
    // True for the window of the event journal.
    virtual bool IsEventJournal() const { return false; }
};

// A chart document says the name of its chart data.
class IChartDocument {
public:
    virtual ~IChartDocument() = default;
    virtual std::string ChartName() const = 0;
};

// The positions upload form can switch to derivatives limits.
class IUploadPositionsView {
public:
    virtual ~IUploadPositionsView() = default;
    virtual void SetLimitsMode(bool on) = 0;
};

// A new server-table window as the shell has decided it.
struct TableWindowRequest {
    std::string tableName;
    std::string title;  // the table's name on screen; empty: its own caption
    // The history interval ("%d") for "HISTORDERS" and "HISTDEALS" when it was asked for:
    // the table's rows are cleared and its three request parameters set to it.
    std::optional<std::string> historyInterval;
    bool groupPositions = false;  // ":GROUP:MEMBERSPOSITIONS": the group-positions processor
    bool refresh = true;          // false for names beginning with ":"
};

// A numbered copy of a table window.
struct TableCopyRequest {
    std::string name;  // "~%d~%s"
    std::string sourceTable;
    int number = 0;
    std::string title;  // empty: CopyWindowTitle of the source
};

// Table windows, filters and table dialogs.
class ITableWindows {
public:
    virtual ~ITableWindows() = default;
    // Creates the document (of the tables template), its table, frame and view;
    // null when the view could not be made.
    virtual ui::Document* OpenTableWindow(const TableWindowRequest& request) = 0;
    // Null when the source table is not open in the data store or no view was made.
    virtual ui::Document* OpenTableCopyWindow(const TableCopyRequest& request) = 0;
    virtual ui::Document* OpenEventLog() = 0;
    // The history interval dialog; nullopt when cancelled.
    virtual std::optional<int> AskHistoryInterval() = 0;
    virtual void ShowOpenTables() = 0;
    // The modal results dialog of the instrument search (quick actions).
    virtual void ShowSearchResults(const std::vector<FoundInstrument>& found) = 0;
    // The order book (mode 1) or chart (mode 0) of the instrument of a
    // reference table's row, found and named as a table row's are; an error
    // is shown. False when the row is gone.
    virtual bool OpenInstrumentWindow(std::string_view referenceTable, std::string_view key, int mode) = 0;
    // Market 0 stock, 1 FORTS, 2 RTS; `brokerDialog`: the accounts and clients filter.
    virtual void ShowAccountsFilter(int market, bool brokerDialog) = 0;
    virtual void ShowSecuritiesFilter(int market) = 0;
    virtual void ShowAccountGroups() = 0;
    virtual bool IsExtraAccountWindowOpen() const = 0;
    // Creates and shows the modeless extra-account window with its saved placement.
    virtual void ShowExtraAccountWindow() = 0;
    // An open window takes the stored extra accounts afresh (a profile switch).
    virtual void RefreshExtraAccountWindow() = 0;
    // Closes an open window: its placement saved, "ExtraAccount" cleared, the
    // tables filtered again (log-out, the account filter, the window itself).
    virtual void CloseExtraAccountWindow() = 0;
    // An open window puts its placement into the settings, as its close
    // does, and stays open (every save of the main settings).
    virtual void SaveExtraAccountPlacement() = 0;
    // Glues a new table window to its grain-market companion.
    virtual void LinkWindows(ui::Document& table, ui::Document& companion) = 0;
};

// One order being prepared, as the order model keeps it.
class IOrderDraft {
public:
    virtual ~IOrderDraft() = default;
    virtual void SetKind(int kind) = 0;
    virtual void SetAction(int action) = 0;
    // Pre-fills from the order kind's own table, without a table or a row.
    virtual void FillFromTableRow() = 0;
};

// Orders, their forms and order import.
class IOrderForms {
public:
    virtual ~IOrderForms() = default;
    virtual std::unique_ptr<IOrderDraft> NewOrder() = 0;
    // Opens the form of the order's kind, which then takes the order (the
    // pointer is emptied); false when the kind has no form: nothing opens and
    // the order stays with the caller.
    virtual bool OpenOrderForm(std::unique_ptr<IOrderDraft>& order) = 0;
    // The import-result dialog for a chosen file.
    virtual void ImportOrders(const std::string& path) = 0;
    // The test-order generator over a copy of the order in the order
    // window's form; nothing when no form is open.
    virtual void ShowTestOrders() = 0;
    // The order window with its pocket, made when there is none and brought to the top.
    virtual void ShowOrderPocket() = 0;
};

// The instrument chosen for a new chart.
struct ChartChoice {
    std::string code;
    std::string board;
};

// The chart windows.
class IChartWindows {
public:
    virtual ~IChartWindows() = default;
    // The build-chart dialog over one instrument table; nullopt when nothing was chosen.
    virtual std::optional<ChartChoice> ChooseInstrument(std::string_view table) = 0;
    // Binds a new chart to the key, registers it and opens its window (history
    // requested, view subscribed); null when the key cannot be bound.
    virtual ui::Document* OpenChart(const std::string& key) = 0;
};

enum class SettingsPage { Connection, MetaStockExport, TableFormat, TableColors, TableFilter, TableSort, TableExport };

// The settings window and the server choice.
class ISettingsWindows {
public:
    virtual ~ISettingsWindows() = default;
    virtual void ShowSettings(SettingsPage page) = 0;
    // The open settings window on top, on its page; nothing when it is not open.
    virtual void BringSettingsToTop() = 0;
    // Opens a page of one window's own settings (a table's "Формат"...).
    virtual void ShowDocumentSettings(ui::Document& doc, SettingsPage page) = 0;
};

// Alert rules and notifications.
class IAlertWindows {
public:
    virtual ~IAlertWindows() = default;
    virtual void ShowAlertRules() = 0;
    virtual void ShowSmsNotifications() = 0;
    // True when alert rules may watch the table.
    virtual bool IsSpectatorTable(std::string_view table) const = 0;
    // A new rule watching the table (and the rows of the keys, when any)
    // in the rule editor; added to the alert engine when the user confirms.
    virtual void AddAlertRule(std::string_view table, const std::vector<std::string>& rowKeys) = 0;
    // The alert engine, which sees every merge, hands each merge of the
    // source table to the computed table's update processor.
    virtual void ForwardMerges(const std::shared_ptr<CTableData>& computed, const std::string& sourceTable) = 0;
};

// Shell dialogs that need the session's command sender (the message
// dialog sends through it), supplied with the session.
class IShellDialogs {
public:
    virtual ~IShellDialogs() = default;
    // The message dialog, its addressee filled in when one is given.
    virtual void ShowChatMessage(const std::string& addressee) = 0;
};

// The openers the application uses; a null one makes its commands do nothing.
struct WindowOpeners {
    ITableWindows* tables = nullptr;
    IOrderForms* orders = nullptr;
    IChartWindows* charts = nullptr;
    ISettingsWindows* settings = nullptr;
    IAlertWindows* alerts = nullptr;
    IShellDialogs* dialogs = nullptr;
};

}  // namespace kestra::shell
