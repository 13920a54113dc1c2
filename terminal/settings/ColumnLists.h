// The lists of a table's columns on the format and export pages.
#pragma once
#include <QListWidget>
#include <vector>

#include "platform/ui/QtConvert.h"
#include "terminal/settings/TableFormatPage.h"

namespace kestra::settings {

// Fills the list with the columns' captions; each item keeps its column's index.
inline void FillColumns(QListWidget* list, const std::vector<FormatColumn>& columns)
{
    list->clear();
    for (const FormatColumn& c : columns) {
        auto* item = new QListWidgetItem(ui::Q(c.caption), list);
        item->setData(Qt::UserRole, c.index);
    }
}

// The places of the selected items, top to bottom.
inline std::vector<int> SelectedRows(const QListWidget* list)
{
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

}  // namespace kestra::settings
