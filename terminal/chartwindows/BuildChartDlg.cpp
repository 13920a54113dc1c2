/*
 * Builds the list of instruments a chart can be opened for, narrows it by typed text and reports
 * the pick as an index. BuildChartEntries copies what it needs out of the table, so the dialog
 * works on its own entries and does not touch the table. Each change of the search text rebuilds
 * the list through FilterBuildChartEntries, and each list row carries its index in the full entry
 * vector. OnOK reads that index back into chosen_, so the choice stays valid whatever the filter
 * hid.
 */
#include "terminal/chartwindows/BuildChartDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::chartwindows {

namespace {

// The table's key columns in key order.
std::vector<int> KeyColumns(const CTHeader& header)
{
    // Pairs of key order and column index sort by order first. If column 0 has order 1 and column
    // 3 has order 0, the result is 3, 0. Columns with a negative order are not part of the key.
    std::vector<std::pair<int, int>> keyed;
    for (int i = 0; i < header.GetColumnCount(); ++i)
        if (const int order = header.GetColumn(i)->GetKeyOrder(); order >= 0) keyed.emplace_back(order, i);
    std::sort(keyed.begin(), keyed.end());
    std::vector<int> out;
    for (const auto& k : keyed)
        out.push_back(k.second);
    return out;
}

}  // namespace

std::vector<BuildChartEntry> BuildChartEntries(CTRowSet& table, std::string_view tableName)
{
    const CTHeader& header = table.GetHeader();
    const std::vector<int> keys = KeyColumns(header);
    const bool derivatives = tableName == "fo_secinfo";
    int code = -1, board = -1;  // board: -1 for the tables without one
    if (tableName == "rts_securities")
        code = header.FindColumn("issueid");
    else if (tableName == "forts_securities")
        code = keys.size() > 1 ? keys[1] : -1;
    else {
        // Here the first key column is taken as the board and the second as the code. With fewer
        // than two key columns, code stays -1 and the entry's code stays empty.
        code = keys.size() > 1 ? keys[1] : -1;
        board = keys.empty() ? -1 : keys[0];
    }
    const int name = header.FindColumn(derivatives ? "etc_secname" : "etc_shortname");
    const int boardName = derivatives ? -1 : header.FindColumn("etc_boardname");

    // The name sort is put on the table itself, so its present sort columns are kept for the
    // rebuild after the loop. A table without the name column is read in the order it already has.
    std::vector<SSortColInfo> saved;
    table.CopySortColumnsTo(saved);
    if (name >= 0) table.RebuildSortIndex({SSortColInfo{name, 1}});
    std::vector<BuildChartEntry> entries;
    for (int position = 0; position < table.GetCount(); ++position) {
        const CTRow* row = table.GetSortedRowPtr(position);
        if (!row) continue;
        BuildChartEntry e;
        e.rowKey = row->GetKey();
        // The row's key is its key columns in the table's fixed-width form:
        // the board and the code as the table formats them, joined, which is
        // what the chart key is made of.
        if (code >= 0 && board >= 0) {
            e.code = row->GetKey();
        } else if (code >= 0) {
            // A row without a key still gets a code, from the text the table displays for it.
            e.code = row->GetKey().empty() ? row->GetDisplayText(code) : row->GetKey();
        }
        std::string shown = name >= 0 ? TrimRight(row->GetText(name)) : Trim(row->GetDisplayText(code));
        e.text = PadRight(shown, 15);
        // The tab is added only together with a board name. ApplyFilter splits the text at it, and
        // since the filter searches the whole text, typing a board name narrows the list too.
        if (boardName >= 0)
            if (const std::string& b = row->GetText(boardName); !b.empty()) e.text += "\t" + b;
        entries.push_back(std::move(e));
    }
    // This must run before returning, or the table would keep the dialog's order.
    table.RebuildSortIndex(saved);
    return entries;
}

std::vector<int> FilterBuildChartEntries(const std::vector<BuildChartEntry>& entries, std::string_view filter)
{
    // An empty filter is found at position 0 of any text, so every entry passes. The indexes come
    // out ascending, which keeps the name order.
    const std::string wanted = cp1251::Upper(filter);
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        if (cp1251::Upper(entries[static_cast<std::size_t>(i)].text).find(wanted) != std::string::npos)
            out.push_back(i);
    return out;
}

CBuildChartDlg::CBuildChartDlg(std::vector<BuildChartEntry> entries, QWidget* parent)
    : ui::Dialog(kDialogId, parent), entries_(std::move(entries))
{
    setWindowTitle(ui::FromCp1251(W("Создание графика")));
    setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(ui::FromCp1251(W("Финансовые инструменты")), this);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    auto* list = new ui::ListView(this);
    ui::SetControlId(list, kList);
    list->SetColumns({{W("Инструмент"), 200}, {W("Тип"), 140}});
    layout->addWidget(list, 1);
    auto* search = new QLineEdit(this);
    ui::SetControlId(search, kSearch);
    layout->addWidget(search);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ui::SetControlId(ok, ui::IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(ui::FromCp1251(W("Отмена")), this);
    ui::SetControlId(cancel, ui::IDCANCEL);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    resize(520, 400);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // ApplyFilter looks the controls up by id, so the ids set above have to be in place before the
    // first signal arrives.
    connect(search, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(list, &ui::ListView::RowActivated, this, [this](int) { OnOK(); });
}

bool CBuildChartDlg::OnInitDialog()
{
    // No text change has happened yet when the dialog opens, so the first fill is made here.
    ApplyFilter();
    return ui::Dialog::OnInitDialog();
}

void CBuildChartDlg::ApplyFilter()
{
    auto* list = Control<ui::ListView>(kList);
    auto* search = Control<QLineEdit>(kSearch);
    list->Clear();
    // The typed text is converted to the code page of the entries before the two are compared.
    for (int i : FilterBuildChartEntries(entries_, cp1251::FromUtf8(search->text().toStdString()))) {
        const std::string& text = entries_[static_cast<std::size_t>(i)].text;
        const std::size_t tab = text.find('\t');
        // Without a tab, find gives npos and substr takes the whole text as the name, leaving the
        // second column blank. The last argument, i, is the index into entries_, not the row
        // number.
        list->AddRow({text.substr(0, tab), tab == std::string::npos ? std::string() : text.substr(tab + 1)}, i);
    }
    const bool any = list->RowCount() > 0;
    Control<QPushButton>(ui::IDOK)->setEnabled(any);
    if (any) list->SetCurrentRow(0);
}

void CBuildChartDlg::OnOK()
{
    auto* list = Control<ui::ListView>(kList);
    // A row activation also lands here, so the button's state, set by ApplyFilter, guards against
    // accepting an empty list.
    if (!Control<QPushButton>(ui::IDOK)->isEnabled()) return;
    // With no current row chosen_ keeps its -1 while the base OnOK still runs, so callers have to
    // check for it.
    if (const int row = list->CurrentRow(); row >= 0) chosen_ = static_cast<int>(list->RowData(row));
    ui::Dialog::OnOK();
}

}  // namespace kestra::chartwindows
