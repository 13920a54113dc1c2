/*
 * Edits a table's sort columns and the number of rows it shows. TableSortPresenter works on its
 * own copy of the sort list: a handler changes the copy, rewrites the list on the page and hands
 * the whole list to the table, while the row scope goes to the table's view and the kept settings.
 * CFormCfgTblSort builds the controls, implements the view interface the presenter talks to and
 * forwards user events to it. Load has to run before any handler, because it fills the sort copy
 * and the captions.
 */
#include "terminal/settings/TableSortPage.h"

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/settings/ConfigTree.h"
#include "terminal/tables/CTableData.h"

#include "platform/ui/QtConvert.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <type_traits>

namespace kestra::settings {

// The value is clamped as long long before it is narrowed. A digit string too long for the type
// saturates in strtoll and ends at the upper bound instead of wrapping. Trailing text is ignored:
// "12abc" gives 12, and "-5" gives 0.
int ClampRowScope(const std::string& text)
{
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(n, 0, kMaxRowScope));
}

std::string SortEntryText(const std::string& caption, bool ascending)
{
    return caption + " (" + (ascending ? "+" : "-") + ")";
}

// ---- presenter

TableSortPresenter::TableSortPresenter(CTableData& table, STableWindowSettings& kept, ITableSortView& view)
    : table_(table), kept_(kept), view_(view)
{
}

// An index outside the captions gives an empty string, so a sort entry on an unknown column still
// gets a row, shown as " (+)" or " (-)".
std::string TableSortPresenter::Caption(int column) const
{
    return column >= 0 && column < static_cast<int>(captions_.size()) ? captions_[static_cast<std::size_t>(column)]
                                                                      : std::string();
}

// Fills the page from the table. Captions are appended without clearing, so this is meant to run
// once per presenter. Without a row set the lists stay empty, but the row scope is still shown.
void TableSortPresenter::Load()
{
    // While this is set OnRows returns at once, so values put into the controls can't be written
    // back as if the user had entered them.
    initialising_ = true;
    bidTable_ = CTableProcess::IsBidTable(table_.GetTableName());
    std::vector<std::pair<std::string, int>> columns;
    if (CTRowSet* rows = table_.GetRowSet()) {
        // The lock covers the sort list and the header, which are both read from the row set. They
        // are copied out here so that the controls are filled after it is released.
        std::lock_guard lock(table_.GetRowsLock());
        rows->CopySortColumnsTo(sort_);
        const CTHeader& header = rows->GetHeader();
        // A column the server no longer sends is empty: the table takes no
        // sort on it.
        for (int i = 0; i < header.GetColumnCount(); ++i) {
            // Every column adds a caption, departed ones too, so that a position in captions_
            // equals the header index. Skipping one would shift the names of all later sort
            // entries.
            captions_.push_back(header.GetColumn(i)->GetCaption());
            if (!header.GetColumn(i)->IsDeparted()) columns.emplace_back(captions_.back(), i);
        }
    }
    // Sorted by caption without regard to case, each pair carrying its header index along. The
    // stable sort leaves captions that compare equal in header order: "Price" at 4 stays before
    // "price" at 7.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const auto& a, const auto& b) { return cp1251::CompareNoCase(a.first, b.first) < 0; });
    view_.SetColumns(columns);
    ShowEntries(-1);
    const int mode = table_.GetView().GetMode();
    // A mode outside 0 to 2 is passed on as -1, which leaves the radio buttons as they are.
    view_.SetRowMode(mode >= 0 && mode <= 2 ? mode : -1);
    shownCount_ = table_.GetView().GetLimit();
    view_.SetRowCountText(std::to_string(shownCount_));
    // Comes after the row mode is set, because the state of the count edit depends on it.
    UpdateButtons();
    initialising_ = false;
}

void TableSortPresenter::ShowEntries(int selected)
{
    std::vector<std::string> entries;
    for (const SSortColInfo& c : sort_)
        entries.push_back(SortEntryText(Caption(c.column), c.ascending != 0));
    view_.SetEntries(entries, selected);
}

// Passes the complete list, since the order of the entries is their priority. Handlers call it
// only after sort_ has changed.
void TableSortPresenter::Hand() { table_.SetSortColumns(sort_); }

// Works out all button states from the selection, the chosen column and the row mode. With three
// entries, selecting 0 allows only down, 1 allows both and 2 only up; with no selection (-1)
// neither is allowed. A bid table blocks add, remove and direction but not moving. The count edit
// is off only for mode 0, all rows.
void TableSortPresenter::UpdateButtons()
{
    const int s = view_.SelectedEntry();
    const int n = static_cast<int>(sort_.size());
    SortButtons b;
    b.up = s > 0;
    b.down = s >= 0 && s < n - 1;
    b.direction = s >= 0 && !bidTable_;
    b.remove = b.direction;
    b.add = view_.ChosenColumn() >= 0 && !bidTable_;
    b.count = view_.RowMode() != 0;
    view_.EnableButtons(b);
}

void TableSortPresenter::OnEntrySelected()
{
    const int s = view_.SelectedEntry();
    if (s >= 0 && s < static_cast<int>(sort_.size())) view_.SetAscending(sort_[static_cast<std::size_t>(s)].ascending);
    UpdateButtons();
}

// The new entry goes to the end, so it decides last, and starts ascending.
void TableSortPresenter::OnAdd()
{
    const int column = view_.ChosenColumn();
    if (column < 0 || bidTable_) return;
    sort_.push_back({column, 1});
    ShowEntries(static_cast<int>(sort_.size()) - 1);
    Hand();
    // SetEntries selects the new row with filling_ set, so OnEntrySelected isn't called. The check
    // box and the buttons are therefore updated by hand.
    view_.SetAscending(true);
    UpdateButtons();
}

void TableSortPresenter::OnRemove()
{
    const int s = view_.SelectedEntry();
    if (s < 0 || s >= static_cast<int>(sort_.size()) || bidTable_) return;
    sort_.erase(sort_.begin() + s);
    const int n = static_cast<int>(sort_.size());
    // Keeps the selection near the removed entry. Removing entry 2 of three leaves two and selects
    // min(2, 1) = 1; removing entry 0 selects the one that moved up into its place.
    ShowEntries(n == 0 ? -1 : std::min(s, n - 1));
    Hand();
    OnEntrySelected();
}

void TableSortPresenter::OnRemoveAll()
{
    // An empty list returns early, so the table isn't handed the same empty sort again.
    if (sort_.empty()) return;
    sort_.clear();
    ShowEntries(-1);
    Hand();
    UpdateButtons();
}

// Swaps the entry with the one before it, raising its priority. The selection follows, so pressing
// the button again carries the same entry further.
void TableSortPresenter::OnUp()
{
    const int s = view_.SelectedEntry();
    if (s <= 0 || s >= static_cast<int>(sort_.size())) return;
    std::swap(sort_[static_cast<std::size_t>(s)], sort_[static_cast<std::size_t>(s - 1)]);
    ShowEntries(s - 1);
    Hand();
    UpdateButtons();
}

void TableSortPresenter::OnDown()
{
    const int s = view_.SelectedEntry();
    // The last entry can't move down, and with an empty list the right side is -1, which stops any
    // index.
    if (s < 0 || s >= static_cast<int>(sort_.size()) - 1) return;
    std::swap(sort_[static_cast<std::size_t>(s)], sort_[static_cast<std::size_t>(s + 1)]);
    ShowEntries(s + 1);
    Hand();
    UpdateButtons();
}

void TableSortPresenter::OnDirection()
{
    const int s = view_.SelectedEntry();
    if (s < 0 || s >= static_cast<int>(sort_.size())) return;
    SSortColInfo& c = sort_[static_cast<std::size_t>(s)];
    const int ascending = view_.Ascending() ? 1 : 0;
    // Compared as booleans, because ascending is stored as an int. An unchanged direction doesn't
    // hand the list to the table again.
    if ((c.ascending != 0) == (ascending != 0)) return;
    c.ascending = ascending;
    ShowEntries(s);
    Hand();
}

// Runs for a click on a row radio and for each edit of the count, and applies mode and count
// together.
void TableSortPresenter::OnRows()
{
    if (initialising_) return;
    const int mode = view_.RowMode();
    if (mode < 0) return;
    const std::string text = view_.RowCountText();
    // Compared with the count shown by Load, which isn't updated here. With a bound of 10000 and a
    // loaded count of 25000, switching the mode keeps 25000, but typing 25001 gives 10000. Typing
    // the loaded number again restores it.
    const bool typed = text != std::to_string(shownCount_);
    const int n = typed ? ClampRowScope(text) : shownCount_;
    // A typed count out of range: the edit shows the bound it was held to.
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    // Empty text counts as 0, which is within range, so the edit stays empty while the user is
    // still typing.
    if (typed && (number < 0 || number > kMaxRowScope)) view_.SetRowCountText(std::to_string(n));
    {
        // The limit is changed under the rows lock, and the block ends before the views are
        // notified further down.
        std::lock_guard lock(table_.GetRowsLock());
        table_.GetView().SetLimit(mode, n);
    }
    kept_.recordsScope = mode;
    kept_.recordsScopeN = n;
    table_.NotifyViews(CTableProcess::kRowsChanged, 0);
    UpdateButtons();
}

// ---- page widget

namespace {

using kestra::ui::Q;

}  // namespace

// The presenter gets *this before any control exists. That works because its constructor only
// stores references; the controls are first used in Load, called from OnInitialUpdate.
CFormCfgTblSort::CFormCfgTblSort(CTableData& table, STableWindowSettings& kept, QWidget* parent)
    : SettingsPage(page::kTableSort, parent), presenter_(table, kept, *this)
{
    auto* layout = new QGridLayout(this);
    auto* columns = ui::MakeControl<QComboBox>(this, IDC_SORT_COLUMNS);
    columns->setEditable(true);
    // Typed text must not become an item: it would carry no header index, and its empty data would
    // read as column 0. The combo has to be editable first, since it has no completer otherwise.
    columns->setInsertPolicy(QComboBox::NoInsert);
    columns->completer()->setCompletionMode(QCompleter::InlineCompletion);
    auto* add = ui::MakeControl<QPushButton>(this, IDC_SORT_ADD, "+ &Добавить");
    layout->addWidget(columns, 0, 0);
    layout->addWidget(add, 0, 1);
    auto* list = ui::MakeControl<QListWidget>(this, IDC_SORT_LIST);
    ui::KeepNoRowOnFocus(*list);
    layout->addWidget(list, 1, 0, 4, 1);
    auto* ascending = ui::MakeControl<QCheckBox>(this, IDC_SORT_ASCENDING, "по возрастанию");
    auto* up = ui::MakeControl<QPushButton>(this, IDC_SORT_UP, "<");
    auto* down = ui::MakeControl<QPushButton>(this, IDC_SORT_DOWN, ">");
    auto* remove = ui::MakeControl<QPushButton>(this, IDC_SORT_REMOVE, "- &Удалить");
    auto* removeAll = ui::MakeControl<QPushButton>(this, IDC_SORT_REMOVE_ALL, "Удалить все");
    layout->addWidget(ascending, 1, 1);
    layout->addWidget(up, 2, 1);
    layout->addWidget(down, 3, 1);
    layout->addWidget(remove, 4, 1);
    layout->addWidget(removeAll, 5, 1);
    auto* rows = new QGroupBox(QString::fromUtf8("Отображать:"), this);
    auto* rl = new QGridLayout(rows);
    auto* all = ui::MakeControl<QRadioButton>(rows, IDC_SORT_ALL_ROWS, "Все строки");
    auto* first = ui::MakeControl<QRadioButton>(rows, IDC_SORT_FIRST_ROWS, "Первые:");
    auto* last = ui::MakeControl<QRadioButton>(rows, IDC_SORT_LAST_ROWS, "Последние:");
    auto* count = ui::MakeControl<QLineEdit>(rows, IDC_SORT_ROW_COUNT);
    rl->addWidget(all, 0, 0);
    rl->addWidget(first, 1, 0);
    rl->addWidget(last, 2, 0);
    rl->addWidget(count, 1, 1);
    layout->addWidget(rows, 6, 0, 1, 2);

    // The filling_ test drops the index changes that SetColumns causes itself.
    connect(columns, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) presenter_.OnColumnChosen();
    });
    connect(add, &QPushButton::clicked, this, [this] { presenter_.OnAdd(); });
    connect(list, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) presenter_.OnEntrySelected();
    });
    // clicked is emitted for user action only, so SetAscending, which uses setChecked, doesn't
    // come back as a change of direction. The row radios below rely on the same thing.
    connect(ascending, &QCheckBox::clicked, this, [this] { presenter_.OnDirection(); });
    connect(up, &QPushButton::clicked, this, [this] { presenter_.OnUp(); });
    connect(down, &QPushButton::clicked, this, [this] { presenter_.OnDown(); });
    connect(remove, &QPushButton::clicked, this, [this] { presenter_.OnRemove(); });
    connect(removeAll, &QPushButton::clicked, this, [this] { presenter_.OnRemoveAll(); });
    for (QRadioButton* r : {all, first, last})
        connect(r, &QRadioButton::clicked, this, [this] { presenter_.OnRows(); });
    // textEdited, unlike textChanged, isn't emitted by setText, so OnRows can correct the text
    // without calling itself.
    connect(count, &QLineEdit::textEdited, this, [this] { presenter_.OnRows(); });
}

void CFormCfgTblSort::SetColumns(const std::vector<std::pair<std::string, int>>& columns)
{
    filling_ = true;
    auto* combo = Control<QComboBox>(IDC_SORT_COLUMNS);
    combo->clear();
    for (const auto& [caption, index] : columns)
        combo->addItem(Q(caption), index);
    // Adding the first item to an empty combo makes it current. This clears it again, so no column
    // is chosen until the user picks one.
    combo->setCurrentIndex(-1);
    filling_ = false;
}

int CFormCfgTblSort::ChosenColumn() const
{
    auto* combo = Control<QComboBox>(IDC_SORT_COLUMNS);
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

// Rebuilds the whole list and stores each entry's index in its item. A selected value of -1 leaves
// no current row. Since filling_ hides the row changes, the presenter updates the buttons itself
// afterwards.
void CFormCfgTblSort::SetEntries(const std::vector<std::string>& entries, int selected)
{
    filling_ = true;
    auto* list = Control<QListWidget>(IDC_SORT_LIST);
    list->clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* item = new QListWidgetItem(Q(entries[i]), list);
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    list->setCurrentRow(selected);
    filling_ = false;
}

int CFormCfgTblSort::SelectedEntry() const
{
    const QListWidgetItem* item = Control<QListWidget>(IDC_SORT_LIST)->currentItem();
    // A current row that isn't selected counts as none: the keyboard position alone must not
    // decide which entry is removed or moved.
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

bool CFormCfgTblSort::Ascending() const { return Control<QCheckBox>(IDC_SORT_ASCENDING)->isChecked(); }

void CFormCfgTblSort::SetAscending(bool on) { Control<QCheckBox>(IDC_SORT_ASCENDING)->setChecked(on); }

int CFormCfgTblSort::RowMode() const
{
    // The position in this array is the mode: 0 all, 1 first, 2 last. SetRowMode needs the same
    // order.
    const int ids[] = {IDC_SORT_ALL_ROWS, IDC_SORT_FIRST_ROWS, IDC_SORT_LAST_ROWS};
    for (int i = 0; i < 3; ++i)
        if (Control<QRadioButton>(ids[i])->isChecked()) return i;
    return -1;
}

void CFormCfgTblSort::SetRowMode(int mode)
{
    const int ids[] = {IDC_SORT_ALL_ROWS, IDC_SORT_FIRST_ROWS, IDC_SORT_LAST_ROWS};
    if (mode >= 0 && mode < 3) Control<QRadioButton>(ids[mode])->setChecked(true);
}

std::string CFormCfgTblSort::RowCountText() const
{
    return cp1251::FromUtf8(Control<QLineEdit>(IDC_SORT_ROW_COUNT)->text().toStdString());
}

void CFormCfgTblSort::SetRowCountText(const std::string& text)
{
    Control<QLineEdit>(IDC_SORT_ROW_COUNT)->setText(Q(text));
}

void CFormCfgTblSort::EnableButtons(const SortButtons& b)
{
    Control(IDC_SORT_UP)->setEnabled(b.up);
    Control(IDC_SORT_DOWN)->setEnabled(b.down);
    Control(IDC_SORT_ASCENDING)->setEnabled(b.direction);
    Control(IDC_SORT_REMOVE)->setEnabled(b.remove);
    Control(IDC_SORT_ADD)->setEnabled(b.add);
    Control(IDC_SORT_ROW_COUNT)->setEnabled(b.count);
    // Stays on even for an empty list, where OnRemoveAll returns at once.
    Control(IDC_SORT_REMOVE_ALL)->setEnabled(true);
}

}  // namespace kestra::settings
