// The table windows as the application opens them: the template of table
// documents and the opener of server-table windows, numbered copies, the
// event journal's window and the history-interval question, plus the small
// list of the server's tables that the "Открыть..." command shows.
#pragma once
#include <QPointer>
#include <memory>

#include "platform/ui/Application.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/WindowOpeners.h"
#include "terminal/tablewindows/AccountsFilterModel.h"
#include "terminal/tablewindows/RowCharts.h"
#include "terminal/tablewindows/RowOrders.h"
#include "terminal/tablewindows/SecuritiesFilterModel.h"
#include "terminal/tablewindows/SelectAccountDlg.h"

class CDataStorage;
class CTableData;

namespace kestra::tablewindows {

// The template of server-table windows: CBrokerDoc in the terminal's child
// frame with a CBrokerView.
std::unique_ptr<ui::DocTemplate> MakeTablesTemplate();

// Puts the table windows' template, and the grain bids window's that comes
// with the grain order book, into the parts the application starts with.
void InstallTableWindows(shell::BrokerAppParts& parts);

// What a chart or order-book request of a row came to, carried out: the
// error text shown, or the chart or book opened.
void OpenChartTarget(shell::CBrokerApp& app, const ChartTarget& target, int mode);
// The settings that let rows show names in place of codes.
ChartLookupSettings CurrentChartLookup(shell::CBrokerApp& app, int marketMode);

class TableWindowOpener final : public shell::ITableWindows, private ExtraAccountHost {
public:
    explicit TableWindowOpener(shell::CBrokerApp& app) : app_(app) {}

    ui::Document* OpenTableWindow(const shell::TableWindowRequest& request) override;
    ui::Document* OpenTableCopyWindow(const shell::TableCopyRequest& request) override;
    ui::Document* OpenEventLog() override;
    std::optional<int> AskHistoryInterval() override;
    void ShowOpenTables() override;
    // The instrument search's results dialog.
    void ShowSearchResults(const std::vector<shell::FoundInstrument>& found) override;
    bool OpenInstrumentWindow(std::string_view referenceTable, std::string_view key, int mode) override;
    void ShowAccountsFilter(int market, bool brokerDialog) override;
    void ShowSecuritiesFilter(int market) override;
    void ShowAccountGroups() override;
    bool IsExtraAccountWindowOpen() const override { return !extraAccount_.isNull(); }
    void ShowExtraAccountWindow() override;
    void RefreshExtraAccountWindow() override;
    void CloseExtraAccountWindow() override;
    void SaveExtraAccountPlacement() override;
    void LinkWindows(ui::Document& table, ui::Document& companion) override;
    // The order services the rows of table windows make orders with.
    void SetRowOrders(const RowOrderParts& parts) { rowOrders_ = parts; }
    const RowOrderParts& RowOrders() const { return rowOrders_; }

private:
    CDataStorage* Store() const;
    // ":GROUP:MEMBERSPOSITIONS": the sums by account group, computed from the
    // positions table now and after each of its merges.
    void ComputeGroupPositions(CDataStorage& store, const std::shared_ptr<CTableData>& table);
    // Creates the document with its table, then the frame and view.
    ui::Document* Open(std::shared_ptr<CTableData> table, bool ownCopy, const std::string& title,
                       bool eventJournal = false);
    // The filter dialogs' Apply: the marks written and saved, the filter's
    // sent flag cleared and the worker woken to send it.
    // The shared Apply of both account filter dialogs: `mark` writes the
    // marks into the accounts table and tells whether the given extra
    // account's client stays among them. False, with the user told, when the
    // rows the user chose are no longer all in the table.
    bool ApplyAccountsFilter(FilterMarket market, const std::function<FilterMarks(CTRowSet&, std::string_view)>& mark);
    bool ApplySecuritiesFilter(const SecuritiesFilterModel& model, FilterMarket market);
    // Tells the user that the marks were not written, and why.
    void RowsGone(const FilterMarks& marks);
    // A window kind of another part that is not in this program yet.
    void NotAvailable();
    // Every open server table but the order books applies its filter again,
    // which re-runs the client filter with the current extra accounts.
    void ResyncExtraAccountTables();
    // The settings store of the login now; null between logins.
    CConfig* Config() const;

    // ExtraAccountHost: the window's tables and settings, looked up at each use.
    const CTRowSet* AccountsTable(AccountMarket market) const override;
    std::string StoredAccount(AccountMarket market) const override;
    void StoreAccount(AccountMarket market, std::string value) override;
    void Resync() override { ResyncExtraAccountTables(); }
    void Closing(CDlgSelectAccount& window) override;
    void Tell(const std::string& text) override;
    // The window's placement into the user file of the current screen.
    void SavePlacement(CDlgSelectAccount& window);

    shell::CBrokerApp& app_;
    QPointer<CDlgSelectAccount> extraAccount_;
    RowOrderParts rowOrders_;
};

}  // namespace kestra::tablewindows
