// Pieces the table windows' dialogs share.
#pragma once
#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/QtConvert.h"

namespace kestra::tablewindows {

// The hourglass while a long step runs.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Fills the list with the texts in their order; each row keeps its number.
inline void FillSorted(ui::ListView* list, std::vector<std::pair<std::string, int>> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    list->Clear();
    for (const auto& [text, data] : rows)
        list->AddRow({text}, data);
}

inline QPushButton* MakeButton(QWidget* parent, int id, std::string_view utf8)
{
    auto* button = new QPushButton(ui::QUtf8(utf8), parent);
    ui::SetControlId(button, id);
    return button;
}

}  // namespace kestra::tablewindows
