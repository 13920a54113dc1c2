// The table's rows as tab-separated text for the clipboard.
#include <algorithm>

#include "platform/Cp1251.h"
#include "zivozarivid/components/core/InfoTableModel.h"

namespace kestra::components {

// Hidden columns are included, since Visible is not consulted here.
std::string TInfoTableModel::GetXLS(int fromCol, int fromRow, int colCount, int rowCount)
{
    // Counts are trimmed to what remains: five columns asked from column 7 of 10 give three.
    colCount = std::min(colCount, GetColsCount() - fromCol);
    rowCount = std::min(rowCount, GetRowsCount() - fromRow);
    if (colCount <= 0 || rowCount <= 0) return {};
    std::string text;
    for (int r = fromRow; r < fromRow + rowCount; ++r) {
        TRow& row = *GetRows(r);
        for (int c = fromCol; c < fromCol + colCount; ++c) {
            text += row.Cell(c).Text;
            text += '\t';
        }
        text.pop_back();
        text += "\r\n";
    }
    // Removes the last line break, so two rows give "a\tb\r\nc\td". The check above guarantees at
    // least one row, hence two characters to drop.
    text.resize(text.size() - 2);
    return text;
}

void TInfoTableModel::ExportToClipboard(int fromCol, int fromRow, int colCount, int rowCount)
{
    SetClipboardText(GetXLS(fromCol, fromRow, colCount, rowCount));
}

std::unique_ptr<TExcelUtil> TInfoTableModel::ExportToExcel(int fromCol, int fromRow, int colCount, int rowCount)
{
    // Cleared first, so every early return leaves the export marked as failed.
    exportSucceeded_ = false;
    // A start outside the table is reported to the user here, whereas counts that are merely too
    // large are trimmed below.
    if (fromCol < 0 || fromRow < 0 || colCount <= 0 || rowCount <= 0 || fromCol >= GetColsCount() ||
        fromRow >= GetRowsCount()) {
        ShowError(W("Экспорт в EXCEL некоректен!"));
        return nullptr;
    }
    colCount = std::min(colCount, GetColsCount() - fromCol);
    rowCount = std::min(rowCount, GetRowsCount() - fromRow);
    auto excel = TExcelUtil::NewExcel(W("Экспорт Из Терминала"), 0, 0, colCount, rowCount, ExcelFactory);
    if (!excel) return nullptr;
    // Sheet positions restart at 0: exporting from table row 5 puts that row in sheet row 0.
    for (int j = 0; j < rowCount; ++j) {
        TRow& row = *GetRows(fromRow + j);
        for (int i = 0; i < colCount; ++i)
            excel->SetCellsValue(j, i, row.Cell(fromCol + i).Text);
    }
    exportSucceeded_ = true;
    return excel;
}

bool TInfoTableModel::ExportTo_XLS(int fromCol, int fromRow, int colCount, int rowCount, const std::string& fileName)
{
    auto excel = ExportToExcel(fromCol, fromRow, colCount, rowCount);
    // Covers both a refused range and a workbook program that did not start; no file is written
    // then.
    if (!excel) return false;
    excel->SaveToFile(fileName);
    excel->Close();
    return true;
}

}  // namespace kestra::components
