/*
 * Holds the columns, rows, cursor and selection of a grid and turns pixel positions into row and
 * column numbers. A column has two identities: its position in cols_, and a ColIndex that travels
 * with it and is looked up through the indexes_ map. Setters change state, refresh the cached
 * width, height or scroll bars they affect, and usually end in RePaint, which does nothing while
 * autoPaint_ is off or the table is being destroyed. The rows in rows_ and filler_ carry one cell
 * per column, so changes to the columns resize their cells too. Bulk assignment of ColIndex runs
 * between BeginFillIndexes and EndFillIndexes.
 */
#include "zivozarivid/components/core/InfoTableModel.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "zivozarivid/components/core/ScreenBounds.h"

namespace kestra::components {

namespace {

// The function-local static is built on first use, so a table constructed during static
// initialisation still finds a live list. The pointers are not owned: the constructor adds the
// table and the destructor takes it out.
std::vector<TInfoTableModel*>& TableList()
{
    static std::vector<TInfoTableModel*> list;
    return list;
}

// Null and all-blank text both give an empty string. For "\t Name \n" first is 2 and last is 5, so
// substr(2, 4) returns "Name"; inner blanks are kept.
std::string Trimmed(const char* text)
{
    std::string s = text ? text : "";
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Both texts take the offending index first and the count second, and the throws below pass their
// arguments in that order.
const char* kCellIndexText = "Неправильное обращение к ячейке (TCell) по индексу %d. Всего ячеек: %d.";
const char* kRowIndexText = "Неправильное обращение к строке (TRow) по индексу %d. Всего строк: %d.";

}  // namespace

std::function<void(TInfoTableModel*, TInfoTableModel*)> TInfoTableModel::FindHandler;
// Shared by all tables and possibly empty, which is why ApplyServiceSettings tests it before
// calling.
std::function<void(TInfoTableModel*)> TInfoTableModel::ServiceSettingsHandler;

const std::vector<TInfoTableModel*>& TInfoTableModel::Tables() { return TableList(); }

// Codes without a case, such as 4, 5 or a negative one, become csString, so an unknown header type
// still yields a usable column.
TColStyle HeaderTypeToColStyle(int code)
{
    switch (code) {
    case 1: return csFixed;
    case 2: return csInteger;
    case 3: return csBOOL;
    case 6: return csDate;
    case 7: return csTime;
    case 8: return csDateTime;
    default: return csString;
    }
}

// ---- columns and rows of their own ----------------------------------------------

TCol::TCol(TInfoTableModel* table) : Table(table) { TitleCell.Text = Title; }

void TCol::SetWidth(int n)
{
    // A negative width is ignored and keeps the old one, while a too large one is cut to
    // kMaxPartExtent.
    if (n < 0) return;
    Width = std::min(n, kMaxPartExtent);
    Table->CalcColsWidth();
    Table->SetUpScrollBars();
}

// Bounds the field again on reading, so the sums in CalcColsWidth and CorrespondColumn do not
// depend on the raw value.
int TCol::GetWidth() const { return BoundedExtent(Width); }

void TCol::SetVisible(bool b)
{
    if (b == Visible) return;
    Visible = b;
    Table->CalcColsWidth();
    Table->RePaint();
    Table->SetUpScrollBars();
}

void TCol::SetTitle(const std::string& text)
{
    Title = text;
    // TitleCell keeps its own copy of the text, so every place that changes Title has to update
    // both.
    TitleCell.Text = text;
    Table->RePaint();
}

void TCol::SetAlign(TCellAlign a)
{
    if (a == Align) return;
    Align = a;
    Table->RePaint();
}

void TCol::SetColumnAlign(TCellAlign a)
{
    ColumnAlign = a;
    Table->RePaint();
}

void TCol::SetColIndex(int n)
{
    if (n < -1 || n > kMaxColIndex) return;
    // Outside index filling a ColIndex already held by a column is refused silently, and the old
    // one stays. During filling duplicates are accepted, because the columns are still being
    // numbered. -1 means no index and may be shared.
    if (!Table->indexFilling_ && n != -1 && Table->GetColNumber(n) >= 0) return;
    ColIndex = n;
}

int TRow::GetHeight() const
{
    // A row's own Height counts only when the row has given up the default and the table allows
    // own heights; otherwise the table's default applies.
    return UseDefaultHeight || !Table->hasOwnRowHeight_ ? Table->defRowHeight_ : BoundedExtent(Height, 1);
}

// ---- life cycle ---------------------------------------------------------------

TInfoTableModel::TInfoTableModel()
    : filler_(std::make_unique<TRow>(this)), floating_(std::make_unique<TRow>(this)), columns_(this)
{
    // Nothing paints before the window exists.
    autoPaint_ = false;
    for (auto& s : styles_)
        s = std::make_unique<TCellStyleStruct>(this);
    // The five slots are the ones GetCellStyles clamps into, so each must hold an object from here
    // on.
    for (int i = 0; i < 5; ++i)
        styles_[i]->SetStandard(i);
    userStyles_ = std::make_unique<TUserStylesStruct>(this);
    // Gives the table a working source of cell text from the start, so the callback is not empty
    // after construction.
    CellText = [](const TKestraRow* row, int colIndex, std::string* text) { RowFieldText(row, colIndex, text); };
    TableList().push_back(this);
    autoPaint_ = true;
}

TInfoTableModel::~TInfoTableModel()
{
    // Set before anything is torn down, so a RePaint triggered along the way returns at once.
    destroying_ = true;
    autoPaint_ = false;
    auto& list = TableList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TInfoTableModel::Loaded()
{
    // Filling ends and the position map is rebuilt before the settings handler runs, so the
    // handler can already look columns up by ColIndex. The scroll state is worked out last and so
    // takes in whatever the handler changed.
    indexFilling_ = false;
    RecalculateIndexes();
    ApplyServiceSettings();
    CalcVH_Scroll();
    SetUpScrollBars();
}

void TInfoTableModel::ApplyServiceSettings()
{
    if (ServiceSettingsHandler) ServiceSettingsHandler(this);
}

void TInfoTableModel::SetAutoPaint(bool on)
{
    const bool was = autoPaint_;
    autoPaint_ = on;
    // Paints only on the change from off to on; switching on twice costs nothing.
    if (on && !was) Paint();
}

void TInfoTableModel::EndUpdate(bool repaint)
{
    autoPaint_ = true;
    if (repaint) {
        // RePaint returns before setting this flag while painting is off, so changes made during
        // the update have left no request for a full redraw; it is made here.
        fullRedraw_ = true;
        Paint();
    }
}

void TInfoTableModel::RePaint()
{
    if (!autoPaint_ || destroying_) return;
    fullRedraw_ = true;
    Paint();
}

void TInfoTableModel::StartResize()
{
    // The pair is a flag and not a counter: repeated starts count as one, and the first EndResize
    // closes them all.
    if (resizing_) return;
    resizing_ = true;
    buffer_.BeginResize();
}

void TInfoTableModel::EndResize()
{
    if (!resizing_) return;
    resizing_ = false;
    buffer_.EndResize();
    Paint();
}

void TInfoTableModel::SetHasOwnRowHeight(bool b)
{
    hasOwnRowHeight_ = b;
    // The total depends on whether own heights are in force, so it is recomputed after the flag
    // changes and before painting.
    CalcRowsHeight();
    RePaint();
}

void TInfoTableModel::SetDefRowHeight(int n)
{
    // CalcVisibleRows and CorrespondRow divide by this value, so it must never become 0; hence the
    // lower bound of 1.
    defRowHeight_ = BoundedExtent(n, 1);
    CalcRowsHeight();
    RePaint();
}

void TInfoTableModel::SetTitleHeight(int n)
{
    titleHeight_ = BoundedExtent(n);
    RePaint();
}

void TInfoTableModel::SetRightAlign(bool b)
{
    rightAlign_ = b;
    RePaint();
}

void TInfoTableModel::SetShowEndLine(bool b)
{
    showEndLine_ = b;
    RePaint();
}

void TInfoTableModel::SetAlphaBlend(int a)
{
    if (a < 0 || a > 255) return;
    alphaBlend_ = a;
}

void TInfoTableModel::SetVisibleHScroll(bool b)
{
    if (b == visibleHScroll_) return;
    visibleHScroll_ = b;
    SetUpScrollBars();
}

void TInfoTableModel::SetVisibleVScroll(bool b)
{
    if (b == visibleVScroll_) return;
    visibleVScroll_ = b;
    SetUpScrollBars();
}

// An out-of-range number gets the nearest style instead of failing: -1 gives style 0 and 9 gives
// style 4.
const TCellStyleStruct& TInfoTableModel::GetCellStyles(int n) const { return *styles_[std::clamp(n, 0, 4)]; }
TCellStyleStruct& TInfoTableModel::GetCellStyles(int n) { return *styles_[std::clamp(n, 0, 4)]; }

void TInfoTableModel::SetStyle(int n, const TCellStyleStruct& s)
{
    styles_[n]->CopyFrom(s);
    RePaint();
}

void TInfoTableModel::SetUserStyles(const TUserStylesStruct& styles)
{
    userStyles_->Assign(styles);
    RePaint();
}

// ---- columns ----------------------------------------------------------------

TCol* TInfoTableModel::AddColumn()
{
    // The limits are checked before anything is built, so a refusal leaves the table as it was.
    CheckColsCount(GetColsCount() + 1);
    auto col = std::make_unique<TCol>(this);
    // Asked for before the column joins cols_, so the search sees only the others. While indexes
    // are being filled the result is -1 and the caller has to assign one.
    col->ColIndex = GenerateColIndex(GetColsCount());
    TCol* added = col.get();
    const int old = GetColsCount();
    cols_.push_back(std::move(col));
    if (!indexFilling_) RecalculateIndexes();
    SizeCells(old);
    if (autoPaint_) {
        CalcColsWidth();
        SetUpScrollBars();
    }
    return added;
}

void TInfoTableModel::CheckColsCount(int n) const
{
    if (n > kMaxTableColumns)
        throw EInfoTableExcept(W("SetColsCount(%d): Количество столбцов не может быть больше %d !").c_str(), n,
                               kMaxTableColumns);
    CheckCellsCount("SetColsCount", n, n, GetRowsCount());
}

void TInfoTableModel::CheckCellsCount(const char* call, int n, int cols, int rows) const
{
    // Multiplied as long long, since two int counts can overflow int before the comparison rejects
    // them.
    if (static_cast<long long>(cols) * rows > kMaxTableCells)
        throw EInfoTableExcept(W("%s(%d): Количество ячеек не может быть больше %d !").c_str(), call, n,
                               kMaxTableCells);
}

void TInfoTableModel::SetColsCount(int n)
{
    if (n < 0) return;
    CheckColsCount(n);
    const int old = GetColsCount();
    if (n < GetColsCount()) {
        cols_.resize(static_cast<std::size_t>(n));
    } else if (n > GetColsCount()) {
        cols_.reserve(static_cast<std::size_t>(n));
        while (GetColsCount() < n) {
            auto col = std::make_unique<TCol>(this);
            col->ColIndex = GenerateColIndex(GetColsCount());
            cols_.push_back(std::move(col));
            if (!indexFilling_) RecalculateIndexes();
        }
    }
    SizeCells(old);
    CalcColsWidth();
    SetUpScrollBars();
}

// Brings the cells of each row into step with cols_; old is the column count before the change and
// is what a failed enlargement returns to.
void TInfoTableModel::SizeCells(int old)
{
    const int n = GetColsCount();
    try {
        for (auto& row : rows_)
            row->SetCellsCount(n);
        filler_->SetCellsCount(n);
    } catch (...) {
        // Memory refused for a row's cells: every row is given back the
        // cells of the columns it had, and the columns added go.
        cols_.resize(static_cast<std::size_t>(old));
        for (auto& row : rows_)
            row->SetCellsCount(old);
        filler_->SetCellsCount(old);
        if (!indexFilling_) RecalculateIndexes();
        throw;
    }
}

void TInfoTableModel::DeleteColumn(int position)
{
    if (position < 0 || position >= GetColsCount()) return;
    cols_.erase(cols_.begin() + position);
    // Cells are matched to columns by position, so each row and filler_ must lose the same
    // position as cols_.
    for (auto& row : rows_)
        row->Delete(position);
    filler_->Delete(position);
    if (autoPaint_) {
        CalcColsWidth();
        SetUpScrollBars();
    }
}

void TInfoTableModel::DeleteFailedColumns()
{
    // Runs from the end, because a deletion shifts the positions after it and would make a forward
    // loop skip columns. Those removed are the ones still without a ColIndex, for instance not
    // assigned since BeginFillIndexes.
    for (int i = GetColsCount() - 1; i >= 0; --i)
        if (cols_[static_cast<std::size_t>(i)]->ColIndex < 0) DeleteColumn(i);
}

TCol* TInfoTableModel::GetCols(int position)
{
    if (position < 0 || position >= GetColsCount())
        throw EInfoTableExcept(W(kCellIndexText).c_str(), position, GetColsCount());
    return cols_[static_cast<std::size_t>(position)].get();
}

// Takes a ColIndex, not a position. An index beyond the map throws here, and GetCols checks the
// position found.
TCol* TInfoTableModel::GetColByIndex(int colIndex)
{
    if (colIndex < 0 || colIndex >= static_cast<int>(indexes_.size()))
        throw EInfoTableExcept(W(kCellIndexText).c_str(), colIndex, GetColsCount());
    return GetCols(indexes_[static_cast<std::size_t>(colIndex)]);
}

int TInfoTableModel::GetColNumber(int colIndex) const
{
    for (int i = 0; i < GetColsCount(); ++i)
        if (cols_[static_cast<std::size_t>(i)]->ColIndex == colIndex) return i;
    return -1;
}

// The comparison ignores case, and the first matching column wins when titles repeat.
int TInfoTableModel::GetStringColNumber(const std::string& title) const
{
    for (int i = 0; i < GetColsCount(); ++i)
        if (cp1251::EqualNoCase(cols_[static_cast<std::size_t>(i)]->Title, title)) return i;
    return -1;
}

int TInfoTableModel::GetStrIDColNumber(const std::string& id) const
{
    for (int i = 0; i < GetColsCount(); ++i)
        if (cp1251::EqualNoCase(cols_[static_cast<std::size_t>(i)]->STR_ID, id)) return i;
    return -1;
}

int TInfoTableModel::GetStrIDColIndex(const std::string& id) const
{
    const int i = GetStrIDColNumber(id);
    return i < 0 ? -1 : cols_[static_cast<std::size_t>(i)]->ColIndex;
}

TCol* TInfoTableModel::FindColumn(const std::string& id)
{
    const int i = GetStrIDColNumber(id);
    return i < 0 ? nullptr : cols_[static_cast<std::size_t>(i)].get();
}

// A column added here does not receive the id. The caller has to set STR_ID, for example through
// FillColumn, or the next call with the same id adds another column.
TCol* TInfoTableModel::FindOrAddColumn(const std::string& id, bool* added)
{
    if (added) *added = false;
    if (TCol* col = FindColumn(id)) return col;
    if (added) *added = true;
    return AddColumn();
}

TCol* TInfoTableModel::FillColumn(TCol* col, const TKestraHeaderItem& item)
{
    // The fields are written directly and not through SetTitle, which avoids a repaint per column;
    // TitleCell is therefore updated by hand.
    col->Title = Trimmed(item.GetCaption());
    col->TitleCell.Text = col->Title;
    col->STR_ID = Trimmed(item.GetName());
    col->Style = HeaderTypeToColStyle(item.GetType());
    return col;
}

TCol* TInfoTableModel::FillColumn(int position, const TKestraHeaderItem& item)
{
    return FillColumn(GetCols(position), item);
}

int TInfoTableModel::GetMaxColIndex() const
{
    int m = -1;
    for (const auto& c : cols_)
        m = std::max(m, c->ColIndex);
    return m;
}

namespace {

// A ColIndex the position map holds: one written into the field past the
// setter's bound is found by searching the columns instead.
bool Mapped(int colIndex) { return colIndex >= 0 && colIndex <= kMaxColIndex; }

}  // namespace

// Builds the map from ColIndex to position. Columns with ColIndex 2, 0, 1 give the map 1, 2, 0, so
// ColIndex 2 leads to position 0. The map has at least one slot even with no columns, which
// GenerateColIndex relies on to tell that it has been built.
void TInfoTableModel::RecalculateIndexes()
{
    int most = 0;
    for (const auto& c : cols_)
        if (Mapped(c->ColIndex)) most = std::max(most, c->ColIndex);
    indexes_.assign(static_cast<std::size_t>(most) + 1, 0);
    for (int i = 0; i < GetColsCount(); ++i) {
        const int ci = cols_[static_cast<std::size_t>(i)]->ColIndex;
        if (Mapped(ci)) indexes_[static_cast<std::size_t>(ci)] = i;
    }
}

int TInfoTableModel::GenerateColIndex(int start) const
{
    if (indexFilling_ || indexes_.empty()) return -1;
    // Searches upwards from start only, so gaps below it are not reused. With indexes 0 and 2
    // taken and start 2, it returns 3.
    for (int v = std::max(start, 0);; ++v)
        if (GetColNumber(v) < 0) return v;
}

void TInfoTableModel::BeginFillIndexes()
{
    if (indexFilling_) return;
    indexFilling_ = true;
    // Clearing all indexes first means that any column the caller does not number afterwards can
    // be recognised by -1.
    for (auto& c : cols_)
        c->ColIndex = -1;
}

void TInfoTableModel::EndFillIndexes()
{
    if (!indexFilling_) return;
    indexFilling_ = false;
    RecalculateIndexes();
}

void TInfoTableModel::CalcColsWidth()
{
    totalColsWidth_ = 0;
    for (const auto& c : cols_)
        if (c->Visible) totalColsWidth_ += c->GetWidth();
}

bool TInfoTableModel::IsColumnStdFilling(int colIndex) const
{
    if (!partialFilling_) return true;
    const int at = filled_.Find(colIndex);
    // Find may return a place past the end or one holding a different value, so both tests are
    // needed to know the column is listed.
    return at < filled_.Count() && filled_[at] == colIndex;
}

TKestraColumnProps* TInfoTableModel::ColumnProps(int index)
{
    return index >= 0 && index < GetColsCount() ? cols_[static_cast<std::size_t>(index)].get() : nullptr;
}

// For use after the properties from ColumnProps were edited in place: it redoes what the setters
// would have done. The index must be a valid position, as it is not checked here.
void TInfoTableModel::ColumnPropsChanged(int index)
{
    TCol* col = cols_[static_cast<std::size_t>(index)].get();
    col->TitleCell.Text = col->Title;
    CalcColsWidth();
    SetUpScrollBars();
    RePaint();
}

// ---- rows ---------------------------------------------------------------------

void TInfoTableModel::SetRowsCount(int n)
{
    if (n < 0) return;
    if (n > kMaxTableRows)
        throw EInfoTableExcept(W("SetRowsCount(%d): Количество строк не может быть больше %d !").c_str(), n,
                               kMaxTableRows);
    CheckCellsCount("SetRowsCount", n, GetColsCount(), n);
    inSetRowsCount_ = true;
    // Memory refused part way leaves the rows made so far, counted, and the
    // table in step with them; the refusal goes on to the caller.
    const auto settle = [this] {
        // Visible rows are recomputed for the new count. If the selection's anchor row is gone the
        // selection is dropped; otherwise only its end is trimmed. With anchor 2 and last 9,
        // shrinking to 5 rows leaves last at 4.
        CalcVisibleRows();
        if (selAnchor_ >= GetRowsCount()) {
            selAnchor_ = selFirst_ = selLast_ = -1;
        } else if (selLast_ >= GetRowsCount()) {
            selLast_ = GetRowsCount() - 1;
        }
    };
    if (n < GetRowsCount()) {
        // The heights are taken off the total while the rows still exist, as the resize destroys
        // them.
        for (int i = n; i < GetRowsCount(); ++i)
            totalRowsHeight_ -= rows_[static_cast<std::size_t>(i)]->GetHeight();
        rows_.resize(static_cast<std::size_t>(n));
        if (cursor_ > n - 1) {
            // Moves to the last remaining row, or to -1 when no rows are left.
            cursor_ = n - 1;
            CursorChanged();
        }
    } else {
        try {
            rows_.reserve(static_cast<std::size_t>(n));
            while (GetRowsCount() < n) {
                auto row = std::make_unique<TRow>(this);
                // Cells are made before the row joins rows_, so a failure here leaves no row with
                // too few cells and no height counted for it.
                row->SetCellsCount(GetColsCount());
                rows_.push_back(std::move(row));
                totalRowsHeight_ += rows_.back()->GetHeight();
            }
        } catch (...) {
            settle();
            // Reset by hand on this path too, since the rethrow skips the end of the method.
            inSetRowsCount_ = false;
            throw;
        }
    }
    settle();
    if (followBottom_) {
        CalcVH_Scroll();
        WMVScroll(7, NoValue);
    } else if (autoPaint_) {
        SetUpScrollBars();
    }
    inSetRowsCount_ = false;
}

TRow* TInfoTableModel::AddRow()
{
    SetRowsCount(GetRowsCount() + 1);
    if (autoPaint_) SetUpScrollBars();
    return rows_.back().get();
}

void TInfoTableModel::DeleteRow(int index)
{
    if (index < 0 || index >= GetRowsCount()) return;
    totalRowsHeight_ -= rows_[static_cast<std::size_t>(index)]->GetHeight();
    if (autoPaint_) SetUpScrollBars();
    rows_.erase(rows_.begin() + index);
}

TRow* TInfoTableModel::GetRows(int index)
{
    if (index < 0 || index >= GetRowsCount()) throw EInfoTableExcept(W(kRowIndexText).c_str(), index, GetRowsCount());
    return rows_[static_cast<std::size_t>(index)].get();
}

TCell& TInfoTableModel::GetCells(int column, int row)
{
    if (column < 0 || column >= GetColsCount())
        throw EInfoTableExcept(W(kCellIndexText).c_str(), column, GetColsCount());
    return GetRows(row)->Cell(column);
}

void TInfoTableModel::CalcRowsHeight()
{
    if (!hasOwnRowHeight_) {
        // Widened before multiplying, so a long table does not overflow int.
        totalRowsHeight_ = static_cast<std::int64_t>(GetRowsCount()) * defRowHeight_;
        return;
    }
    totalRowsHeight_ = 0;
    for (const auto& r : rows_)
        totalRowsHeight_ += r->GetHeight();
}

// Tries the rows on screen first and then the whole table. Without a valid visible range it gives
// -1 even for a row the table holds, so CalcVisibleRows must have run.
int TInfoTableModel::RowNumber(const TRow* row) const
{
    if (topRow_ < 0 || lastFullRow_ < 0 || lastFullRow_ >= GetRowsCount()) return -1;
    for (int i = topRow_; i <= lastFullRow_; ++i)
        if (rows_[static_cast<std::size_t>(i)].get() == row) return i;
    for (int i = 0; i < GetRowsCount(); ++i)
        if (rows_[static_cast<std::size_t>(i)].get() == row) return i;
    return -1;
}

void TInfoTableModel::CalcVisibleRows()
{
    topRow_ = lastFullRow_ = lastVisibleRow_ = -1;
    if (rows_.empty()) return;
    int last;
    if (!hasOwnRowHeight_) {
        const int h = defRowHeight_, v = vPos_, a = rowsArea_;
        // With row height 20, position 40 and an area of 100, top is 2 and k is 5, so the last row
        // is 6.
        int top = v / h, k = a / h;
        if (v % h != 0) {
            ++top;
            ++k;
        }
        topRow_ = top;
        last = top + k - 1;
    } else {
        // As the next paint will: from the first row whose top is not above
        // the position, down to the rows area's bottom.
        int t = 0, y = 0;
        // With row heights 10, 30, 20, 20 and position 15, y goes 0, 10, 40 and the loop stops at
        // row 2, the first whose top is not above 15.
        while (t < GetRowsCount() - 1 && y < vPos_)
            y += rows_[static_cast<std::size_t>(t++)]->GetHeight();
        topRow_ = t;
        int i = t, bottom = 0;
        while (i < GetRowsCount() && bottom + rows_[static_cast<std::size_t>(i)]->GetHeight() <= rowsArea_)
            bottom += rows_[static_cast<std::size_t>(i++)]->GetHeight();
        // When not even the top row fits the area, this is one less than topRow_, which makes the
        // range empty.
        last = i - 1;
    }
    lastFullRow_ = std::min(last, GetRowsCount() - 1);
    lastVisibleRow_ = lastFullRow_;
}

// The answer can lie outside the table: above the first row it may be negative, and below the last
// one it may reach or pass the row count. Callers must check it before indexing rows.
int TInfoTableModel::CorrespondRow(int y) const
{
    if (rows_.empty()) return -1;
    const int yy = y - titleHeight_;
    const int top = std::max(topRow_, 0);
    if (yy > 0) {
        if (!hasOwnRowHeight_) return yy / defRowHeight_ + top;
        int sum = 0;
        for (int i = top; i < GetRowsCount(); ++i) {
            sum += rows_[static_cast<std::size_t>(i)]->GetHeight();
            if (sum > yy) return i;
        }
        return GetRowsCount();
    }
    if (!hasOwnRowHeight_) {
        // Integer division rounds towards zero, so a remainder needs one more step down. With
        // height 20, yy of -5 gives 0 - 1 = -1, the row just above the top, and -20 gives -1 as
        // well.
        const int q = yy / defRowHeight_ - ((yy % defRowHeight_ != 0) ? 1 : 0);  // floor for yy <= 0
        return q + top;
    }
    int sum = 0;
    for (int i = top - 1; i >= 0; --i) {
        sum -= rows_[static_cast<std::size_t>(i)]->GetHeight();
        if (sum < yy) return i;
    }
    return -1;
}

void TInfoTableModel::CorrespondColumn(int x, int* column, int* rightX, int* leftX) const
{
    *column = -1;
    *rightX = *leftX = 0;
    if (cols_.empty() || x < 0 || x >= ControlWidth() || x + hPos_ < 0) return;
    int first = -1, last = -1;
    for (int i = 0; i < GetColsCount(); ++i)
        if (cols_[static_cast<std::size_t>(i)]->Visible) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) return;
    int sum = 0;
    // Stops before the last visible column, which takes all the space up to the control's right
    // edge whatever its width. With widths 50, 80, 60, hPos_ 30 and x 40, the target is 70; the
    // sums 50 and 130 pick column 1, with edges 20 and 100.
    for (int i = first; i < last; ++i) {
        const TCol& c = *cols_[static_cast<std::size_t>(i)];
        if (!c.Visible) continue;
        sum += c.GetWidth();
        if (sum > x + hPos_) {
            *column = i;
            *rightX = sum - hPos_;
            *leftX = *rightX - c.GetWidth();
            return;
        }
    }
    *column = last;
    *leftX = sum - hPos_;
    *rightX = ControlWidth();
}

// ---- cursor and selection -------------------------------------------------------

void TInfoTableModel::SetItemIndex(int i)
{
    if (i == cursor_) return;
    // An index at or past the row count clears the cursor to -1. The handler runs after the new
    // value is stored, so it can read it back, and before the repaint.
    cursor_ = i < GetRowsCount() ? i : -1;
    CursorChanged();
    RePaint();
}

void TInfoTableModel::CursorChanged()
{
    if (OnCursorChange) OnCursorChange(this, cursor_);
}

void TInfoTableModel::SetSelectInfo(const TSelectInfo& info)
{
    if (info.First == selFirst_ && info.Last == selLast_) return;
    const int count = GetRowsCount();
    // Each end is clamped on its own and the two are not put in order. With 10 rows, -3 to 12
    // becomes 0 to 9; an empty table gets -1 for both.
    selFirst_ = info.First < 0 ? 0 : info.First >= count ? count - 1 : info.First;
    selLast_ = std::clamp(info.Last, 0, std::max(count - 1, 0));
    if (count == 0) selFirst_ = selLast_ = -1;
    selAnchor_ = selFirst_;
    RePaint();
}

}  // namespace kestra::components
