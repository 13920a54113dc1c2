/*
 * Lets the user choose and order a table's columns and set its fixed-column count, sizing mode,
 * scroll target and row-count caption. The presenter holds a hidden and a shown list filled by
 * Load; each move edits those lists, redraws them, writes visibility and positions into the table
 * header, then refreshes the button states. The other handlers read one control and pass its value
 * to the document or the row set. The widget half builds the controls, routes their signals to the
 * presenter and mutes some of them while it fills controls itself. The header is read and written
 * only under the table's rows lock.
 */
#include "terminal/settings/TableFormatPage.h"

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EditControls.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/settings/ConfigTree.h"
#include "terminal/tables/CTableData.h"

#include "platform/ui/QtConvert.h"
#include "terminal/settings/ColumnLists.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <type_traits>

namespace kestra::settings {

namespace {

// A trailing '*' in the caption ties a column to its list: OnShow and OnHide skip it, though it
// can still be reordered among the shown ones. The empty check comes first because back() on an
// empty string is undefined.
bool Pinned(const FormatColumn& c) { return !c.caption.empty() && c.caption.back() == '*'; }

// Expects the list to be sorted already by the same case-blind comparison. upper_bound places a
// new entry after equal captions, so columns with the same caption stay in the order they were
// inserted.
void InsertSorted(std::vector<FormatColumn>& list, FormatColumn column)
{
    const auto at = std::upper_bound(list.begin(), list.end(), column, [](const auto& a, const auto& b) {
        return cp1251::CompareNoCase(a.caption, b.caption) < 0;
    });
    list.insert(at, std::move(column));
}

// The scroll radios: off, then the targets 2 (first row), 1 (last row) and
// 0 (where the quotes meet).
constexpr int kScrollTargets[] = {-1, 2, 1, 0};

}  // namespace

TableFormatPresenter::TableFormatPresenter(CTableData& table, ITableFormatDocument& doc, ITableFormatView& view)
    : table_(table), doc_(doc), view_(view)
{
}

void TableFormatPresenter::Load()
{
    // OnFixed and OnRowCount return at once while this is set, so filling the controls cannot
    // write values back to the table or notify its views.
    initialising_ = true;
    bidTable_ = CTableProcess::IsBidTable(table_.GetTableName());
    int fixed = 0;
    // Without a row set both lists stay empty and the fixed count is 0, but the document's own
    // settings are still shown.
    if (CTRowSet* rows = table_.GetRowSet()) {
        std::lock_guard lock(table_.GetRowsLock());
        const CTHeader& header = rows->GetHeader();
        std::vector<std::pair<int, FormatColumn>> shown;
        for (int i = 0; i < header.GetColumnCount(); ++i) {
            const CTColumn* column = header.GetColumn(i);
            FormatColumn entry{column->GetCaption(), i};
            if (column->IsVisible())
                shown.emplace_back(column->GetPosition(), std::move(entry));
            else
                InsertSorted(hidden_, std::move(entry));
        }
        // Header order is not display order, so the visible columns are sorted by position. With
        // positions 2, 0, 0 for header columns 0, 1, 2 the list becomes 1, 2, 0: the stable sort
        // keeps header order where positions are equal.
        std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [position, entry] : shown)
            shown_.push_back(std::move(entry));
        fixed = rows->GetFixedColumns();
    }
    view_.ShowHidden(hidden_);
    view_.ShowShown(shown_, -1);
    view_.SetFixed(fixed);
    const int align = doc_.AutoSizeMode();
    // The view uses this number as an array index without checking it, so a stored mode outside
    // 0..3 falls back to the first radio.
    view_.SetAlignment(align >= 0 && align <= 3 ? align : 0);
    // Radio 0 stands unless scrolling is on and the stored type matches a target. Type 2 selects
    // radio 1, type 1 radio 2 and type 0 radio 3. The search starts at 1 because entry 0 is the
    // "off" marker, not a target.
    int scroll = 0;
    if (doc_.AutoScroll())
        for (int i = 1; i < 4; ++i)
            if (kScrollTargets[i] == doc_.AutoScrollType()) scroll = i;
    view_.SetScroll(scroll);
    view_.SetRowCount(doc_.ShowRowCount());
    // Comes after SetFixed, since the widget shows the spin's current value again together with
    // the new range.
    view_.SetFixedRange(static_cast<int>(shown_.size()));
    UpdateButtons();
    initialising_ = false;
}

// Reads the caret from the view but the size from shown_, so it has to run after the list is
// redrawn. With three columns, caret 0 enables only down and bottom, caret 2 only top and up; no
// caret, or a single column, enables none of the four.
void TableFormatPresenter::UpdateButtons()
{
    FormatButtons b;
    b.quotes = bidTable_;
    const int c = view_.ShownCaret();
    const int n = static_cast<int>(shown_.size());
    if (c >= 0 && c < n) {
        b.top = b.up = c > 0;
        b.down = b.bottom = c < n - 1;
    }
    view_.EnableButtons(b);
}

// Appends the selected hidden columns to the end of the shown list, in ascending order of their
// rows. Pinned and out-of-range rows are passed over. The columns are applied even if nothing
// moved.
void TableFormatPresenter::OnShow()
{
    std::vector<int> selected = view_.SelectedHidden();
    std::sort(selected.begin(), selected.end());
    std::vector<int> moved;
    for (int i : selected) {
        if (i < 0 || i >= static_cast<int>(hidden_.size()) || Pinned(hidden_[static_cast<std::size_t>(i)])) continue;
        shown_.push_back(hidden_[static_cast<std::size_t>(i)]);
        moved.push_back(i);
    }
    // Erases from the highest row down so the remaining indexes stay valid. With A B C D and rows
    // 1 and 3 moved, D goes first, then B, leaving A C; this relies on the sort above.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        hidden_.erase(hidden_.begin() + *it);
    view_.ShowHidden(hidden_);
    view_.ShowShown(shown_, -1);
    view_.SetFixedRange(static_cast<int>(shown_.size()));
    ApplyColumns();
    UpdateButtons();
}

// Mirrors OnShow, except that each column goes to its sorted place in the hidden list. Its old
// display place is not kept: showing it again puts it last.
void TableFormatPresenter::OnHide()
{
    std::vector<int> selected = view_.SelectedShown();
    std::sort(selected.begin(), selected.end());
    std::vector<int> moved;
    for (int i : selected) {
        if (i < 0 || i >= static_cast<int>(shown_.size()) || Pinned(shown_[static_cast<std::size_t>(i)])) continue;
        InsertSorted(hidden_, shown_[static_cast<std::size_t>(i)]);
        moved.push_back(i);
    }
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        shown_.erase(shown_.begin() + *it);
    view_.ShowHidden(hidden_);
    view_.ShowShown(shown_, -1);
    view_.SetFixedRange(static_cast<int>(shown_.size()));
    ApplyColumns();
    UpdateButtons();
}

// Both indexes must be in range; the callers check them. `to` is the place after removal: moving B
// from 1 to 2 in A B C D gives A C D, then A C B D. The moved column is selected again at its new
// place, so pressing the same button again carries it further.
void TableFormatPresenter::Move(int to, int caret)
{
    FormatColumn column = shown_[static_cast<std::size_t>(caret)];
    shown_.erase(shown_.begin() + caret);
    shown_.insert(shown_.begin() + to, std::move(column));
    view_.ShowShown(shown_, to);
    ApplyColumns();
    UpdateButtons();
}

void TableFormatPresenter::OnTop()
{
    // The test c > 0 rules out both the first entry and -1, which means no caret.
    const int c = view_.ShownCaret();
    if (c > 0 && c < static_cast<int>(shown_.size())) Move(0, c);
}

void TableFormatPresenter::OnUp()
{
    const int c = view_.ShownCaret();
    if (c > 0 && c < static_cast<int>(shown_.size())) Move(c - 1, c);
}

void TableFormatPresenter::OnDown()
{
    const int c = view_.ShownCaret();
    // The size is cast to int before 1 is subtracted, so an empty list gives -1 and the test fails
    // instead of wrapping to a huge unsigned number.
    if (c >= 0 && c < static_cast<int>(shown_.size()) - 1) Move(c + 1, c);
}

void TableFormatPresenter::OnBottom()
{
    // On the last entry the order stays, but the columns are applied still.
    const int c = view_.ShownCaret();
    if (c >= 0 && c < static_cast<int>(shown_.size())) Move(static_cast<int>(shown_.size()) - 1, c);
}

void TableFormatPresenter::ApplyColumns()
{
    // The widths are taken from the grid before the header changes and a new layout is requested,
    // so the columns hold the current widths by then.
    doc_.StoreColumnWidths();
    if (CTRowSet* rows = table_.GetRowSet()) {
        std::lock_guard lock(table_.GetRowsLock());
        CTHeader& header = rows->GetHeader();
        for (const FormatColumn& c : hidden_)
            if (c.index >= 0 && c.index < header.GetColumnCount()) header.GetColumn(c.index)->SetVisible(false);
        // Positions count from 0 over the shown list: header indexes 4, 0 give column 4 position 0
        // and column 0 position 1. Hidden columns keep their former position. An index the header
        // no longer covers is skipped.
        for (std::size_t p = 0; p < shown_.size(); ++p) {
            const int index = shown_[p].index;
            if (index < 0 || index >= header.GetColumnCount()) continue;
            header.GetColumn(index)->SetVisible(true);
            header.GetColumn(index)->SetPosition(static_cast<int>(p));
        }
        header.SetChanged(true);
    }
    // The rows lock ended with the block above, so the layout request and the notification run
    // without this method holding it.
    doc_.RequestColumnLayout();
    table_.NotifyViews(CTableProcess::kRowsChanged, 0);
}

// Runs on each change of the edit's text, including text the spin writes there. If the view
// refuses the text, the row set keeps its former count and nobody is notified.
void TableFormatPresenter::OnFixed()
{
    if (initialising_) return;
    int count = 0;
    if (!view_.Fixed(count)) return;
    if (CTRowSet* rows = table_.GetRowSet()) {
        std::lock_guard lock(table_.GetRowsLock());
        rows->SetFixedColumns(count);
    }
    doc_.RequestColumnLayout();
    table_.NotifyViews(CTableProcess::kRowsChanged, 0);
}

void TableFormatPresenter::OnAlignment()
{
    const int index = view_.Alignment();
    if (index < 0) return;
    // The radio's index is itself the stored mode, so the order of the radios must not change.
    doc_.SetAutoSizeMode(index);
    table_.NotifyViews(CTableProcess::kRowsChanged, 0);
}

void TableFormatPresenter::OnScroll()
{
    const int index = view_.Scroll();
    if (index < 0 || index > 3) return;
    // Switching scrolling off passes the existing type back, so the last target is kept. Radio 2,
    // for example, stores on with type 1.
    doc_.SetAutoScroll(index != 0, index == 0 ? doc_.AutoScrollType() : kScrollTargets[index]);
    table_.NotifyViews(CTableProcess::kRowsChanged, 0);
}

void TableFormatPresenter::OnRowCount()
{
    if (initialising_) return;
    doc_.SetShowRowCount(view_.RowCount());
    table_.NotifyViews(CTableProcess::kRowsChanged, 0);
}

// ---- page widget

namespace {

using kestra::ui::Q;

// The place in this array is the mode that Load and OnAlignment exchange with the document, and
// the captions in the constructor follow the same order.
constexpr int kAlignIds[] = {IDC_FORMAT_ALIGN_NONE, IDC_FORMAT_ALIGN_HEADER, IDC_FORMAT_ALIGN_DATA,
                             IDC_FORMAT_ALIGN_BOTH};
// Must run parallel to kScrollTargets: the presenter uses the radio's index here to look up the
// target there.
constexpr int kScrollIds[] = {IDC_FORMAT_SCROLL_NONE, IDC_FORMAT_SCROLL_FIRST, IDC_FORMAT_SCROLL_LAST,
                              IDC_FORMAT_SCROLL_QUOTES};

}  // namespace

// The presenter keeps a reference to *doc_, so doc_ must stay declared before presenter_ to be
// built first and destroyed last. Passing *this this early works because the presenter's
// constructor only stores references; the controls are filled later, through OnInitialUpdate.
CFormCfgTblVis::CFormCfgTblVis(CTableData& table, std::unique_ptr<ITableFormatDocument> doc, QWidget* parent)
    : SettingsPage(page::kTableFormat, parent), doc_(std::move(doc)), presenter_(table, *doc_, *this)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("Доступные:"), this), 0, 0);
    layout->addWidget(new QLabel(QString::fromUtf8("Вы&бранные:"), this), 0, 2);
    auto* hidden = ui::MakeControl<QListWidget>(this, IDC_FORMAT_HIDDEN);
    auto* shown = ui::MakeControl<QListWidget>(this, IDC_FORMAT_SHOWN);
    for (QListWidget* list : {hidden, shown})
        ui::KeepNoRowOnFocus(*list);
    hidden->setSelectionMode(QAbstractItemView::ExtendedSelection);
    shown->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(hidden, 1, 0, 2, 1);
    layout->addWidget(shown, 1, 2, 2, 1);
    auto* moves = new QVBoxLayout;
    auto* show = ui::MakeControl<QPushButton>(this, IDC_FORMAT_SHOW, ">");
    auto* hide = ui::MakeControl<QPushButton>(this, IDC_FORMAT_HIDE, "<");
    moves->addWidget(show);
    moves->addWidget(hide);
    layout->addLayout(moves, 1, 1);
    auto* order = new QVBoxLayout;
    auto* top = ui::MakeControl<QPushButton>(this, IDC_FORMAT_TOP, "<<");
    auto* up = ui::MakeControl<QPushButton>(this, IDC_FORMAT_UP, "<");
    auto* down = ui::MakeControl<QPushButton>(this, IDC_FORMAT_DOWN, ">");
    auto* bottom = ui::MakeControl<QPushButton>(this, IDC_FORMAT_BOTTOM, ">>");
    for (QPushButton* b : {top, up, down, bottom})
        order->addWidget(b);
    layout->addLayout(order, 1, 3);

    auto* fixedRow = new QGridLayout;
    fixedRow->addWidget(new QLabel(QString::fromUtf8("Все&гда видимы:"), this), 0, 0);
    auto* fixed = ui::MakeControl<QLineEdit>(this, IDC_FORMAT_FIXED);
    auto* spin = ui::MakeControl<QSpinBox>(this, IDC_FORMAT_FIXED_SPIN);
    fixedRow->addWidget(fixed, 0, 1);
    fixedRow->addWidget(spin, 0, 2);
    layout->addLayout(fixedRow, 3, 0, 1, 4);

    // Radio buttons exclude each other within one parent, so the alignment and scroll sets each
    // need their own box to keep separate choices.
    auto* align = new QGroupBox(this);
    auto* al = new QVBoxLayout(align);
    const char* alignTexts[] = {"не в&ыравнивать", "по &заголовку", "по &данным", "по данным и заголовк&у"};
    for (int i = 0; i < 4; ++i)
        al->addWidget(ui::MakeControl<QRadioButton>(align, kAlignIds[i], alignTexts[i]));
    layout->addWidget(align, 4, 0, 1, 2);
    auto* scroll = new QGroupBox(this);
    auto* sl = new QVBoxLayout(scroll);
    const char* scrollTexts[] = {"&не скроллировать", "в на&чало", "в кон&ец", "пересечение котировок"};
    for (int i = 0; i < 4; ++i)
        sl->addWidget(ui::MakeControl<QRadioButton>(scroll, kScrollIds[i], scrollTexts[i]));
    layout->addWidget(scroll, 4, 2, 1, 2);
    auto* rowCount = ui::MakeControl<QCheckBox>(this, IDC_FORMAT_ROW_COUNT, "Отображать в заголовке количество строк");
    layout->addWidget(rowCount, 5, 0, 1, 4);

    connect(show, &QPushButton::clicked, this, [this] { presenter_.OnShow(); });
    connect(hide, &QPushButton::clicked, this, [this] { presenter_.OnHide(); });
    connect(hidden, &QListWidget::itemDoubleClicked, this, [this] { presenter_.OnShow(); });
    connect(shown, &QListWidget::itemDoubleClicked, this, [this] { presenter_.OnHide(); });
    // Refilling the list changes its selection too. The flag keeps the presenter from computing
    // button states from a half-filled list; it does so itself after each refill.
    connect(shown, &QListWidget::itemSelectionChanged, this, [this] {
        if (!filling_) presenter_.OnShownSelection();
    });
    connect(top, &QPushButton::clicked, this, [this] { presenter_.OnTop(); });
    connect(up, &QPushButton::clicked, this, [this] { presenter_.OnUp(); });
    connect(down, &QPushButton::clicked, this, [this] { presenter_.OnDown(); });
    connect(bottom, &QPushButton::clicked, this, [this] { presenter_.OnBottom(); });
    // The spin only writes its number into the edit, whose textChanged then calls OnFixed. Both
    // ways of entering a count thus share one path and one check.
    connect(spin, &QSpinBox::valueChanged, this, [fixed](int v) { fixed->setText(QString::number(v)); });
    connect(fixed, &QLineEdit::textChanged, this, [this] {
        if (!filling_) presenter_.OnFixed();
    });
    // The radios and the check box use clicked, which setChecked does not emit, so filling them
    // from code does not call the presenter.
    for (int id : kAlignIds)
        connect(Control<QRadioButton>(id), &QRadioButton::clicked, this, [this] { presenter_.OnAlignment(); });
    for (int id : kScrollIds)
        connect(Control<QRadioButton>(id), &QRadioButton::clicked, this, [this] { presenter_.OnScroll(); });
    connect(rowCount, &QCheckBox::clicked, this, [this] { presenter_.OnRowCount(); });
}

void CFormCfgTblVis::ShowHidden(const std::vector<FormatColumn>& columns)
{
    filling_ = true;
    FillColumns(Control<QListWidget>(IDC_FORMAT_HIDDEN), columns);
    filling_ = false;
}

void CFormCfgTblVis::ShowShown(const std::vector<FormatColumn>& columns, int selected)
{
    filling_ = true;
    auto* list = Control<QListWidget>(IDC_FORMAT_SHOWN);
    FillColumns(list, columns);
    // A `selected` of -1, or one past the end, leaves the refilled list without a selection set
    // here.
    if (selected >= 0 && selected < list->count()) {
        list->setCurrentRow(selected);
        list->item(selected)->setSelected(true);
    }
    filling_ = false;
}

std::vector<int> CFormCfgTblVis::SelectedHidden() const
{
    return SelectedRows(Control<QListWidget>(IDC_FORMAT_HIDDEN));
}

std::vector<int> CFormCfgTblVis::SelectedShown() const { return SelectedRows(Control<QListWidget>(IDC_FORMAT_SHOWN)); }

int CFormCfgTblVis::ShownCaret() const { return Control<QListWidget>(IDC_FORMAT_SHOWN)->currentRow(); }

void CFormCfgTblVis::SetFixedRange(int max)
{
    auto* spin = Control<QSpinBox>(IDC_FORMAT_FIXED_SPIN);
    // A new range can change the spin's value. With its signals blocked, that cannot reach the
    // edit and from there alter the table's fixed count.
    QSignalBlocker block(spin);
    // A count beyond the columns shown stays whole in the spin, as the edit
    // shows it.
    ShowWhole(spin, spin->value(), 0, max);
}

void CFormCfgTblVis::SetFixed(int count)
{
    // Two guards are needed: filling_ mutes the edit's handler, and the blocker keeps the spin
    // from writing to the edit.
    filling_ = true;
    Control<QLineEdit>(IDC_FORMAT_FIXED)->setText(QString::number(count));
    auto* spin = Control<QSpinBox>(IDC_FORMAT_FIXED_SPIN);
    QSignalBlocker block(spin);
    ShowWhole(spin, count);
    filling_ = false;
}

// Reads the edit, not the spin. The limits are those of the stored setting, not the number of
// shown columns, and `count` is to be used only when the result is true.
bool CFormCfgTblVis::Fixed(int& count)
{
    // The count is refused as the store would refuse it.
    return ui::ExchangeData(*this, true, [&](ui::DataExchange& dx) {
        dx.Int(IDC_FORMAT_FIXED, count);
        dx.MinMax(IDC_FORMAT_FIXED, count, kestra::stored::kFixedColumns.Min(), kestra::stored::kFixedColumns.Max());
    });
}

// The index must be 0..3, as Load ensures; checking one radio unchecks the others in its box.
void CFormCfgTblVis::SetAlignment(int index) { Control<QRadioButton>(kAlignIds[index])->setChecked(true); }

int CFormCfgTblVis::Alignment() const
{
    for (int i = 0; i < 4; ++i)
        if (Control<QRadioButton>(kAlignIds[i])->isChecked()) return i;
    // No radio is checked; OnAlignment ignores this value, as OnScroll does the one from Scroll.
    return -1;
}

void CFormCfgTblVis::SetScroll(int index) { Control<QRadioButton>(kScrollIds[index])->setChecked(true); }

int CFormCfgTblVis::Scroll() const
{
    for (int i = 0; i < 4; ++i)
        if (Control<QRadioButton>(kScrollIds[i])->isChecked()) return i;
    return -1;
}

void CFormCfgTblVis::SetRowCount(bool on) { Control<QCheckBox>(IDC_FORMAT_ROW_COUNT)->setChecked(on); }

bool CFormCfgTblVis::RowCount() const { return Control<QCheckBox>(IDC_FORMAT_ROW_COUNT)->isChecked(); }

void CFormCfgTblVis::EnableButtons(const FormatButtons& b)
{
    Control(IDC_FORMAT_TOP)->setEnabled(b.top);
    Control(IDC_FORMAT_UP)->setEnabled(b.up);
    Control(IDC_FORMAT_DOWN)->setEnabled(b.down);
    Control(IDC_FORMAT_BOTTOM)->setEnabled(b.bottom);
    // Disabling does not uncheck: a stored type 0 still shows as the chosen radio on a table that
    // is not a bid table.
    Control(IDC_FORMAT_SCROLL_QUOTES)->setEnabled(b.quotes);
}

}  // namespace kestra::settings
