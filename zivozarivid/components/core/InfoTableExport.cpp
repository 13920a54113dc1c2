// The table's rows as tab-separated text for the clipboard.
#include <algorithm>

#include "zivozarivid/components/core/InfoTableModel.h"

namespace kestra::components {

std::string TInfoTableModel::GetXLS(int fromCol, int fromRow, int colCount, int rowCount)
{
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
    text.resize(text.size() - 2);
    return text;
}

void TInfoTableModel::ExportToClipboard(int fromCol, int fromRow, int colCount, int rowCount)
{
    SetClipboardText(GetXLS(fromCol, fromRow, colCount, rowCount));
}

}  // namespace kestra::components
