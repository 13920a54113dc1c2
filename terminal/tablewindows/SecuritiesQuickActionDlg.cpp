/*
 * Lists the instruments a search found and runs a quick action on the selected one. Each list item
 * carries its entry's index in entries_, so items can be moved in the list without losing their
 * instrument. Popup menu choices and posted commands both end in RunCommand, which looks up the
 * selection afresh and hands the index to an action. Actions that need a reference row find it by
 * key, take its texts under the rows lock and release that lock before they open a window.
 */
#include "terminal/tablewindows/SecuritiesQuickActionDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/InstrumentSearchPanel.h"
#include "terminal/shell/SecuritiesQuickActionListCtrl.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/QuickActionModel.h"

namespace kestra::tablewindows {
namespace {

using kestra::ui::QUtf8;

// The result has exactly three pieces, one for each list column: "a\tb" gives "a", "b" and an
// empty string, and a fourth piece is dropped. MakeItem relies on this when it indexes the pieces
// unchecked.
std::vector<std::string> SplitTabs(const std::string& text)
{
    std::vector<std::string> pieces;
    for (std::string_view piece : SplitAt(text, '\t'))
        pieces.emplace_back(piece);
    pieces.resize(3);
    return pieces;
}

// The entry index is stored under Qt::UserRole in column 0, where Selected reads it back. The item
// has no owner until the caller adds it to a list.
QTreeWidgetItem* MakeItem(const std::string& text, int entry)
{
    auto* item = new QTreeWidgetItem;
    const std::vector<std::string> pieces = SplitTabs(text);
    for (int c = 0; c < 3; ++c)
        item->setText(c, ui::FromCp1251(pieces[static_cast<size_t>(c)]));
    item->setData(0, Qt::UserRole, entry);
    return item;
}

}  // namespace

// The store, search and app are held by reference and must outlive the dialog.
DlgSecuritiesQuickAction::DlgSecuritiesQuickAction(std::vector<shell::FoundInstrument> entries, CDataStorage& store,
                                                   shell::ISearchData& search, shell::CBrokerApp& app, QWidget* parent)
    : ui::Dialog(kDialogId, parent), entries_(std::move(entries)), store_(store), search_(search), app_(app)
{
    setWindowTitle(QUtf8("Результаты поиска инструмента"));
    auto* layout = new QVBoxLayout(this);
    auto* list = new shell::SecuritiesQuickActionListCtrl(this);
    ui::SetControlId(list, kList);
    list->setColumnCount(3);
    list->setHeaderLabels({QUtf8("Код инструмента"), QUtf8("Инструмент"), QUtf8("Тип")});
    list->setColumnWidth(0, 100);
    list->setColumnWidth(1, 110);
    list->setColumnWidth(2, 140);
    layout->addWidget(list, 1);
    auto* bottom = new QHBoxLayout;
    auto* close = new QPushButton(QUtf8("Закрыть"), this);
    ui::SetControlId(close, ui::IDCANCEL);
    bottom->addStretch(1);
    bottom->addWidget(close);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    resize(420, 320);
    connect(close, &QPushButton::clicked, this, [this] { OnCancel(); });

    shell::SecuritiesQuickActionListCtrl::Hooks hooks;
    // The answer rests on the selected entry's table; of the code passed in, only that it is not
    // empty matters.
    hooks.isFortsKey = [this](const std::string& code) {
        const int entry = Selected();
        return entry >= 0 && entries_[static_cast<size_t>(entry)].ref.rowSet == "forts_securities" && !code.empty();
    };
    // A zero id means that nothing was picked from the menu, so no command runs.
    hooks.trackMenu = [this](const ui::MenuDef& menu, QPoint at) {
        if (const unsigned id = ui::TrackPopupMenu(menu, at, this)) RunCommand(id);
    };
    // Queued, so the command starts only after the list has returned from its own event handling:
    // AddToFilter deletes a list item, which must not happen beneath the list's handler. With the
    // dialog as context object, a call still pending when the dialog is destroyed is dropped.
    hooks.postCommand = [this](unsigned id) {
        QMetaObject::invokeMethod(
            this, [this, id] { RunCommand(id); }, Qt::QueuedConnection);
    };
    list->SetHooks(std::move(hooks));

    // IsInFilter may also give no answer; an empty optional is not equal to true, so such an entry
    // is marked as well. The mark precedes the whole text and therefore lands in the first column.
    for (size_t i = 0; i < entries_.size(); ++i) {
        std::string text = entries_[i].keyText;
        // An instrument outside the filter is marked.
        if (search_.IsInFilter(entries_[i].ref) != std::optional<bool>(true)) text = "* " + text;
        list->addTopLevelItem(MakeItem(text, static_cast<int>(i)));
    }
}

shell::SecuritiesQuickActionListCtrl* DlgSecuritiesQuickAction::List() const
{
    return Control<shell::SecuritiesQuickActionListCtrl>(kList);
}

int DlgSecuritiesQuickAction::Selected() const
{
    const QList<QTreeWidgetItem*> items = List()->selectedItems();
    if (items.isEmpty()) return -1;
    const int entry = items.front()->data(0, Qt::UserRole).toInt();
    // Callers test only for a negative result and then index entries_ directly, so an index out of
    // range is turned into -1 here.
    return entry >= 0 && entry < static_cast<int>(entries_.size()) ? entry : -1;
}

void DlgSecuritiesQuickAction::RunCommand(unsigned id)
{
    const int entry = Selected();
    if (entry < 0) return;
    const shell::InstrumentRef& ref = entries_[static_cast<size_t>(entry)].ref;
    switch (id) {
    case shell::ID_SEARCH_ADD_TO_FILTER: AddToFilter(entry); break;
    // Quotes and chart go through the same call and differ only in its last argument.
    case shell::ID_SEARCH_SHOW_QUOTES: search_.OpenChartForTableRow(ref, 1); break;
    case shell::ID_SEARCH_BUILD_CHART: search_.OpenChartForTableRow(ref, 0); break;
    case shell::ID_SEARCH_FIND_SECURITIES:
    case shell::ID_SEARCH_FIND_DEALS:
    case shell::ID_SEARCH_FIND_POSITIONS:
    // One method serves four commands; the id decides which table is searched.
    case shell::ID_SEARCH_FIND_ORDERS: FindInTable(entry, id); break;
    case shell::ID_SEARCH_OPEN_SECURITIES: OpenInNewWindow(entry); break;
    default: break;
    }
}

// When the search refuses the instrument, the list stays as it was. Otherwise the item is rebuilt
// from its own column texts, with the same entry index.
void DlgSecuritiesQuickAction::AddToFilter(int entry)
{
    if (!search_.AddSecurityToFilter(entries_[static_cast<size_t>(entry)].ref)) return;
    // The item goes to the end of the list without its mark.
    QTreeWidgetItem* item = List()->selectedItems().front();
    std::string text;
    // Joins the columns with tabs and converts them back to cp1251, the form MakeItem takes.
    for (int c = 0; c < 3; ++c) {
        if (c > 0) text += '\t';
        text += cp1251::FromUtf8(item->text(c).toStdString());
    }
    // Deleting a tree item also takes it out of its list, so its texts must have been read by now.
    delete item;
    // "* ABC" becomes "ABC"; a text without the mark is kept whole.
    if (text.starts_with("* ")) text.erase(0, 2);
    List()->addTopLevelItem(MakeItem(text, entry));
}

void DlgSecuritiesQuickAction::FindInTable(int entry, unsigned id)
{
    const shell::InstrumentRef& ref = entries_[static_cast<size_t>(entry)].ref;
    // The type needs its namespace here, because inside the class the plain name means this
    // method. No result means the command has no target for this row set.
    const std::optional<tablewindows::FindInTable> target = FindInTableOf(ref.rowSet, id);
    if (!target) return;
    CBrokerView::MatchPairs pairs;
    {
        // The inner block ends the lock before the table window is shown. A row that has left the
        // table since the search ends the action quietly.
        CTRowSet* set = store_.GetReferenceSet(ref.rowSet);
        if (!set) return;
        std::lock_guard lock(set->GetRowsLock());
        const CTRow* row = set->FindRow(ref.key);
        if (!row) return;
        pairs = FindPairs(*target, *set, *row);
    }
    // The cast gives null both for no window and for another kind of document, and then nothing is
    // selected.
    auto* doc = dynamic_cast<CBrokerDoc*>(app_.ShowTableWindow(target->table));
    if (CBrokerView* view = doc ? doc->GetView() : nullptr) view->SelectMatchingRow(pairs);
}

void DlgSecuritiesQuickAction::OpenInNewWindow(int entry)
{
    const shell::InstrumentRef& ref = entries_[static_cast<size_t>(entry)].ref;
    if (ref.rowSet != "securities") return;
    // (raw text of the reference row, column name of the instruments table)
    std::vector<std::pair<std::string, std::string>> wanted;
    {
        CTRowSet* set = store_.GetReferenceSet(ref.rowSet);
        if (!set) return;
        std::lock_guard lock(set->GetRowsLock());
        const CTRow* row = set->FindRow(ref.key);
        if (!row) return;
        const std::optional<tablewindows::FindInTable> instruments =
            FindInTableOf("securities", shell::ID_SEARCH_FIND_SECURITIES);
        // Reference columns absent from the header are left out of the comparison. The texts are
        // stored as strings of their own, so they stay usable after the lock is gone.
        for (const auto& [from, to] : instruments->columns)
            if (const int c = set->GetHeader().FindColumn(from); c >= 0) wanted.emplace_back(row->GetText(c), to);
    }
    auto* doc = dynamic_cast<CBrokerDoc*>(app_.OpenTableCopyWindow("SECURITIES"));
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (!table) return;
    // A new copy has no rows of its own yet: they will be its source's.
    std::string name, board;
    // Looks for the first row whose texts equal all the wanted ones, and sets name and board only
    // on a match. It takes the rows lock of the process it is given, so it must be called without
    // that lock held.
    auto find = [&](const CTableProcess& process) {
        const CTRowSet* rows = process.GetRowSet();
        if (!rows) return false;
        std::lock_guard lock(process.GetRowsLock());
        const CTHeader& header = rows->GetHeader();
        // Holds pointers into wanted, which must not change while the search runs.
        std::vector<std::pair<int, const std::string*>> pairs;
        for (const auto& [text, column] : wanted)
            if (const int c = header.FindColumn(column); c >= 0) pairs.emplace_back(c, &text);
        // If either of these columns is missing, the row can still match and the corresponding
        // filter text stays empty.
        const int nameColumn = header.FindColumn("ETC_SECNAME");
        const int boardColumn = header.FindColumn("ETC_SECBOARD");
        for (int i = 0; i < rows->GetCount(); ++i) {
            const CTRow* row = rows->GetRow(i);
            bool match = row != nullptr;
            for (const auto& [c, text] : pairs)
                if (match && row->GetText(c) != *text) match = false;
            if (!match) continue;
            if (nameColumn >= 0) name = row->GetText(nameColumn);
            if (boardColumn >= 0) board = row->GetText(boardColumn);
            return true;
        }
        return false;
    };
    bool found = find(*table);
    if (!found)
        if (CTableProcess* source = table->GetSource()) found = find(*source);
    // By now find has returned and released its lock, so the filter is set with no rows lock held
    // here.
    if (found) doc->SetQuickSecurityFilter(board, name);
}

}  // namespace kestra::tablewindows
