// The quick instrument filter of a table window: command 33208 and the
// filter of one instrument that the quick actions set.
#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/TermSyntax.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/FieldFilterDlg.h"
#include "terminal/tablewindows/RowCells.h"

namespace kestra::tablewindows {
namespace {

bool HasNameColumn(const CTableData* table)
{
    if (!table || !table->GetRowSet()) return false;
    std::lock_guard lock(table->GetRowsLock());
    return FindNoCase(table->GetRowSet()->GetHeader(), "ETC_SECNAME") >= 0;
}

}  // namespace

void CBrokerDoc::RegisterInstrumentChoice()
{
    OnCommand(ID_CHOOSE_INSTRUMENTS, [this] { ChooseInstruments(); });
    OnUpdate(ID_CHOOSE_INSTRUMENTS, [this](ui::CmdUI& ui) { ui.enabled = HasNameColumn(table_.get()); });
}

void CBrokerDoc::ChooseInstruments()
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    if (!app || !HasNameColumn(table_.get())) return;
    FieldFilterModel model;
    std::vector<std::string> captions;
    const std::string filterText = table_->GetQuickSecurityFilter();
    {
        std::lock_guard lock(table_->GetRowsLock());
        const CTRowSet& rows = *table_->GetRowSet();
        std::vector<int> columns = FieldFilterColumns(rows.GetHeader());
        for (int c : columns)
            captions.push_back(rows.GetHeader().GetColumn(c)->GetCaption());
        model.Load(rows, columns, filterText);
    }
    // A copy window opened a moment ago has not had its rows yet; they will
    // be its source's, which has the same columns.
    CTableProcess* source = table_->GetSource();
    if (model.Values(FieldFilterModel::Side::Available).empty() &&
        model.Values(FieldFilterModel::Side::Chosen).empty() && source && source->GetRowSet()) {
        std::lock_guard lock(source->GetRowsLock());
        model.Load(*source->GetRowSet(), model.Columns(), filterText);
    }
    // The table may go while the dialog runs (a reconnect): it is held.
    std::shared_ptr<CTableData> table = table_;
    CDlgFieldFilter dialog(std::move(model), std::move(captions), app->Boxes(),
                           [table](const std::string& text) { table->SetQuickSecurityFilter(text); });
    dialog.DoModal();
}

void CBrokerDoc::SetQuickSecurityFilter(std::string_view board, std::string_view name)
{
    if (!table_ || !table_->GetRowSet()) return;
    std::string text;
    {
        std::lock_guard lock(table_->GetRowsLock());
        const CTHeader& header = table_->GetRowSet()->GetHeader();
        const int nameColumn = FindNoCase(header, "ETC_SECNAME");
        const int boardColumn = header.GetBoardColumn();
        if (nameColumn < 0 || boardColumn < 0) return;
        // Both as the filter compares them.
        std::string formattedName(name), formattedBoard(board);
        header.GetColumn(nameColumn)->FormatValue(formattedName, true, 0);
        header.GetColumn(boardColumn)->FormatValue(formattedBoard, true, 0);
        // A value holding the quote byte could not be read back.
        if (!IsQuotableValue(formattedName) || !IsQuotableValue(formattedBoard)) return;
        const char q = tables::kTermValueMark;
        text = std::to_string(nameColumn) + "=" + q + formattedName + q + "&" + std::to_string(boardColumn) + "=" + q +
               formattedBoard + q;
    }
    table_->SetQuickSecurityFilter(text);
}

}  // namespace kestra::tablewindows
