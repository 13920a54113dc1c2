// The document of a server-table window: the table it shows, the window's
// display settings (row count in the title, auto-size, fitting, auto-scroll,
// font, history interval), the settings commands, the header sort cycle and
// the quick instrument filter.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "terminal/core/ConfigServices.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/shell/WindowOpeners.h"

class CTableData;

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
    // change the table, so the window saves what it shows.
    STableWindowSettings& KeptSettings() { return last_; }
    // The grid's widths into the table's columns (10 where the grid lacks one).
    void StoreColumnWidths();
    // A double click at a grid cell (row 0: the header) or command 32823.
    void OnGridClick(int gridRow, int gridColumn);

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

private:
    void SortByHeader(int gridColumn);
    void OpenOrderBookOfRow(int gridRow);
    void RegisterCommands();

    std::shared_ptr<CTableData> table_;
    bool ownCopy_ = false;
    bool eventJournal_ = false;
    STableWindowSettings last_;  // what the settings store loaded last
};

}  // namespace kestra::tablewindows
