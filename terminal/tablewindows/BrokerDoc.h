// The document of a server-table window: the table it shows, the window's
// display settings (row count in the title, auto-size, fitting, auto-scroll,
// font, history interval), the settings commands, the header sort cycle and
// the quick instrument filter.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/core/ConfigServices.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/shell/WindowOpeners.h"
#include "terminal/tablewindows/RowOrders.h"
#include "terminal/tablewindows/RowPick.h"

class CTableData;
class CTRow;

namespace kestra::tablewindows {

class CBrokerView;

// Settings commands of a table window (the settings window opens them).
inline constexpr unsigned ID_TABLE_FILTER = 32899;
inline constexpr unsigned ID_TABLE_EXPORT = 32884;
inline constexpr unsigned ID_TABLE_FORMAT = 32885;
inline constexpr unsigned ID_TABLE_COLORS = 32805;
inline constexpr unsigned ID_TABLE_SORT = 32984;
inline constexpr unsigned ID_CHOOSE_INSTRUMENTS = 33208;

class CBrokerDoc : public CDocumentBase,
                   public shell::ITableDocument,
                   public ITableSettingsDocument,
                   public ILayoutDocument {
public:
    CBrokerDoc();
    ~CBrokerDoc() override;

    // Set by the opener before the document is initialised. A copy's table
    // belongs to the document; others to the data store.
    void SetTable(std::shared_ptr<CTableData> table, bool ownCopy = false);
    CTableData* GetTable() const { return table_.get(); }
    const std::shared_ptr<CTableData>& TablePtr() const { return table_; }
    void SetEventJournal(bool on) { eventJournal_ = on; }
    CBrokerView* GetView() const;

    bool OnNewDocument() override;
    void OnCloseDocument() override;
    std::string GetTitleText() const override;

    // ITableDocument
    std::string TableName() const override;
    bool IsEventJournal() const override { return eventJournal_; }

    // ILayoutDocument: an entry "TBL" 0x01 name of the saved layout.
    std::string GetKind() const override { return "TBL"; }
    std::string GetName() const override { return eventJournal_ ? "!LOG!" : TableName(); }
    void SaveWindowAndSettings() override;

    // IConfigDocument / ITableSettingsDocument
    ITableSettingsDocument* AsTable() override { return this; }
    std::string GetTableName() const override { return TableName(); }
    std::vector<SColumnLayout> GetColumns() const override;
    std::string GetRequestParameter() const override;
    void ApplyTableSettings(const STableWindowSettings& settings) override;
    STableWindowSettings CollectTableSettings() override;

    // The colour settings last loaded ("crText" .. "crBkgrPosUp").
    const TableColors& Colors() const { return last_.colors; }
    // The settings kept beside the table's own state (filter texts, row
    // scope, export settings...); the settings pages write them as they
    // change the table, so the window saves what it shows. They take first
    // what the table read of the stored column numbers, and drop a filter
    // the table dropped since.
    STableWindowSettings& KeptSettings();
    // The grid's widths into the table's columns (10 where the grid lacks one).
    void StoreColumnWidths();
    // A double click at a grid cell (row 0: the header) or command 32823. A
    // data row is the row the grid shows there, named by its key.
    void OnGridClick(int gridRow, int gridColumn);
    // The quick instrument filter of one instrument: the formatted name in
    // "ETC_SECNAME" and the board in the instrument-board column. Nothing
    // without an "ETC_SECNAME" column.
    void SetQuickSecurityFilter(std::string_view board, std::string_view name);
    // Command 33208: the instrument choice over the quick instrument filter.
    void ChooseInstruments();

    // Window values (see the settings keys).
    bool autoSizePending = true;
    bool titlePending = false;
    bool showRowCount = true;
    std::string defaultRef;
    bool columnWidthsPending = true;
    int autoSizeMode = 4;
    bool fitColumns = false;
    SLogFont font;
    int autoScrollType = 1;
    bool autoScroll = false;

    // Order commands of rows (BrokerDocOrders.cpp). The order services of
    // the program; null parts while none are installed.
    const RowOrderParts* OrderParts() const;
    RowOrderContext OrderContext() const;
    // The command's order from a row of this table (the caller holds the rows lock), or null.
    std::unique_ptr<orders::COrderData> BuildOrderFromRow(unsigned command, const CTRow* row);
    // Runs the command on the picked row (none for an empty pick): the row
    // is found and its order built under one hold of the rows lock, and the
    // order is sent or opened after it is released.
    void ExecuteOrderCommand(unsigned command, const RowPick& pick, bool sendNow);
    // The same on the row the grid shows on a grid row (0 or less: none),
    // named by its key as the grid holds it.
    void ExecuteOrderCommand(unsigned command, int gridRow, bool sendNow)
    {
        ExecuteOrderCommand(command, PickOfGridRow(gridRow), sendNow);
    }
    // The command's order from a row of this table and what to do with it;
    // the caller holds the rows lock. Empty when the row gives no order.
    std::optional<RowOrderStep> PrepareOrderCommandOnRow(unsigned command, const CTRow* row, bool sendNow,
                                                         const RowOrderContext& context);
    // Runs the command on rows of another table (an order book's own
    // orders), found again by their keys; rows gone meanwhile are skipped.
    void ExecuteOrderCommandOnKeys(unsigned command, std::string_view table, const std::vector<std::string>& keys,
                                   bool sendNow);
    // The same in two steps, so that a question can name the orders between
    // them: the orders built (under the rows lock) and then run.
    std::vector<RowOrderStep> PrepareOrderCommandOnKeys(unsigned command, std::string_view table,
                                                        const std::vector<std::string>& keys, bool sendNow);
    void RunOrderSteps(std::vector<RowOrderStep> steps);
    // Changes the price of the own orders of the keys, sent at once or
    // opened, in two halves: the changes built under the orders' lock (the
    // caller may hold it already, to build them in its own look at the
    // orders), then sent or opened once the lock is let go. A change whose
    // instrument has left is refused naming it.
    std::vector<std::unique_ptr<orders::COrderData>> PrepareOrderPriceChanges(std::string_view ordersTable,
                                                                              const std::vector<std::string>& keys,
                                                                              const std::string& price);
    void RunOrderPriceChanges(std::vector<std::unique_ptr<orders::COrderData>> changes, const std::string& price,
                              bool sendNow);
    // The member-positions form opened or activated; the picked row of a
    // positions table fills it.
    void OpenPositionForm(const RowPick& pick);
    // The order book of the picked row of an instruments table.
    void OpenOrderBookOfRow(const RowPick& pick);
    // The name of that book's table, from a row of this table (the caller
    // holds the rows lock); empty without the board and code columns.
    std::string BookOfInstrumentRow(const CTRow& row) const;
    // "KillOrderOnEdit" and "HighlightOwnBids" of the main settings.
    bool KillOrderOnEdit() const;
    bool HighlightOwnBids() const;

private:
    // The default command of a double click on a data row: chosen from the
    // row and built on it in one look at the table.
    void RunDefaultCommand(const RowPick& pick);
    // The row the window's grid shows on a grid row, by its key.
    RowPick PickOfGridRow(int gridRow) const;
    void SortByHeader(int gridColumn);
    // The stored column numbers as the table took them, into the kept
    // settings (see KeptSettings).
    void KeepAppliedColumns();
    void RegisterCommands();
    void RegisterInstrumentChoice();

    std::shared_ptr<CTableData> table_;
    bool ownCopy_ = false;
    bool eventJournal_ = false;
    STableWindowSettings last_;  // what the settings store loaded last
};

}  // namespace kestra::tablewindows
