// The table component without its window: columns (with a fixed ColIndex
// identity and a position map), rows, cursor and selection, the scroll model
// and painting into the 24-bit buffer. The window layer (TInfoTable) supplies
// what only a window has through the pure virtual members at the end.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zivozarivid/components/core/Cells.h"
#include "zivozarivid/components/core/ExcelUtils.h"
#include "zivozarivid/components/core/KestraTypes.h"
#include "zivozarivid/components/core/ObjArray.h"
#include "zivozarivid/components/core/ScreenBounds.h"

namespace kestra::components {

class TInfoTableModel;

// Marks an argument left to its default (scroll positions, sort ranges).
inline constexpr int NoValue = static_cast<int>(0xFF000001u);

// One column; its position changes when columns move, its ColIndex does not.
class TCol : public TKestraColumnProps {
public:
    explicit TCol(TInfoTableModel* table);
    TInfoTableModel* Table;
    // Painted in the title row: the title and the sort mark.
    TCell TitleCell;
    std::string STR_ID;  // the column's name key
    // The width the last visible column is stretched to (RightAlign).
    int StretchedWidth = 0;

    // Negative widths are ignored; a wider one is taken at kMaxPartExtent.
    void SetWidth(int n);
    // The width drawn and summed: Width written past its setter is taken
    // within 0..kMaxPartExtent.
    int GetWidth() const;
    void SetVisible(bool b);
    void SetTitle(const std::string& text);
    void SetAlign(TCellAlign a);
    void SetColumnAlign(TCellAlign a);
    // Refused when another column has that ColIndex (outside index filling),
    // and below -1 or above kMaxColIndex (ScreenBounds.h).
    void SetColIndex(int n);
};

// One row: its cells (one per column) and the data row it shows.
class TRow : public TCellArray {
public:
    explicit TRow(TInfoTableModel* table) : Table(table) {}
    TInfoTableModel* Table;
    int Height = 20;
    bool UseDefaultHeight = true;
    bool Movable = false;
    bool HasOwnState = false;
    std::uint8_t OwnState = 0;
    TKestraRow* Object = nullptr;

    // The default height, or Height taken within 1..kMaxPartExtent: a row
    // of its own height is drawn, scrolled and summed as a row a screen can
    // show, whatever a host wrote into the field.
    int GetHeight() const;
    // mark: 1 above the cursor row, 2 the cursor row, 3 below it, else 0.
    void Paint(int y, bool first, TKestraBitmap* canvas, int mark, bool last);
};

struct TSelectInfo {
    int First = -1;
    int Last = -1;
    bool operator==(const TSelectInfo&) const = default;
};

using KestraRowVector = std::vector<TKestraRow*>;

class TInfoTableModel : public ICellTable, public IColumnHost {
public:
    TInfoTableModel();
    virtual ~TInfoTableModel();
    TInfoTableModel(const TInfoTableModel&) = delete;
    TInfoTableModel& operator=(const TInfoTableModel&) = delete;

    // ---- events (the first argument is the sending table) ----
    std::function<void(TInfoTableModel*, int shift, int column, int row)> OnCellDown, OnCellClick, OnCellDblClick;
    std::function<void(TInfoTableModel*, int n)> OnCursorChange;
    std::function<void(TInfoTableModel*, TRow* moved)> OnStartMoveRow;
    std::function<void(TInfoTableModel*, TRow* moved, int upRow, int downRow)> OnRowMove;
    std::function<void(TInfoTableModel*, int startMovedRow, int upRow, int downRow)> OnEndRowEvent;
    std::function<void(TInfoTableModel*, int itemNumber, int position)> OnChangeColumnPos;
    std::function<void(TKestraRow*, TRow*)> OnExcelChangeRow;
    std::function<void(TInfoTableModel*, KestraRowVector& rows)> OnConstExcelRows;
    std::function<void(TInfoTableModel*, int column, int width)> OnColumnResize;
    std::function<void(TInfoTableModel*)> OnSortColumnsChange;
    // Raised after the table's own key handling, for every key (a virtual-key
    // code; the handler may change it).
    std::function<void(TInfoTableModel*, int& key, int shift)> OnKeyDown;
    // The mouse moved over the table (client x and y) and no drag took it.
    std::function<void(TInfoTableModel*, int shift, int x, int y)> OnMouseMove;
    // Shared by every table; nothing of the package sets them.
    static std::function<void(TInfoTableModel* sender, TInfoTableModel* table)> FindHandler;
    static std::function<void(TInfoTableModel* table)> ServiceSettingsHandler;
    // Every table of the process, in order of construction.
    static const std::vector<TInfoTableModel*>& Tables();

    // ---- life cycle and updating ----
    // After the table is set up: ends index filling, applies the service
    // settings and sets up the scroll bars.
    void Loaded();
    void ApplyServiceSettings();
    bool GetAutoPaint() const override { return autoPaint_; }
    void SetAutoPaint(bool on) override;
    void BeginUpdate() { SetAutoPaint(false); }
    void EndUpdate(bool repaint = true);
    void RePaint() override;
    void StartResize();
    void EndResize();
    // Redraws the buffer when a redraw is due, then shows it.
    void Paint();
    void NullCurrentRowStyle() { rowState_ = 0; }
    // Focuses the table, first logging why ("SetFocus", or the scroll bar
    // being handled).
    void SetFocus();

    // ---- properties ----
    // Counts: a negative count changes nothing; one above kMaxTableColumns or
    // kMaxTableRows (ScreenBounds.h), or one that would make more cells than
    // kMaxTableCells with the other count, raises EInfoTableExcept. Memory refused
    // while rows or columns are added raises std::bad_alloc, with the table
    // holding what was added so far.
    int GetColsCount() const { return static_cast<int>(cols_.size()); }
    void SetColsCount(int n);
    int GetRowsCount() const { return static_cast<int>(rows_.size()); }
    void SetRowsCount(int n);
    bool GetHasOwnRowHeight() const { return hasOwnRowHeight_; }
    void SetHasOwnRowHeight(bool b);
    bool ShowCursor = true;
    bool ShowCursorBorders = true;
    bool ShowSelecting = true;
    bool FixFirstColumn = false;
    int GetDefRowHeight() const { return defRowHeight_; }
    // Row positions divide by it: taken within 1..kMaxPartExtent.
    void SetDefRowHeight(int n);
    int GetTitleHeight() const { return titleHeight_; }
    // Taken within 0..kMaxPartExtent.
    void SetTitleHeight(int n);
    bool GetRightAlign() const { return rightAlign_; }
    void SetRightAlign(bool b);
    bool GetShowEndLine() const { return showEndLine_; }
    void SetShowEndLine(bool b);
    int GetAlphaBlend() const { return alphaBlend_; }
    // Only 0 to 255 are taken.
    void SetAlphaBlend(int a);
    TRgb CursorBorderColor = rgbBlack;
    TRgb GranColor = RGBColor(92, 82, 188);
    bool GetVisibleHScroll() const { return visibleHScroll_; }
    void SetVisibleHScroll(bool b);
    bool GetVisibleVScroll() const { return visibleVScroll_; }
    void SetVisibleVScroll(bool b);
    bool LastColumnResized = true;

    // The five state styles and the user styles.
    const TCellStyleStruct& GetCellStyles(int n) const override;
    TCellStyleStruct& GetCellStyles(int n);
    TCellStyleStruct& GetcsStandart1() { return *styles_[0]; }
    TCellStyleStruct& GetcsStandart2() { return *styles_[1]; }
    TCellStyleStruct& GetcsCol() { return *styles_[2]; }
    TCellStyleStruct& GetcsCursor() { return *styles_[3]; }
    TCellStyleStruct& GetcsSelected() { return *styles_[4]; }
    void SetcsStandart1(const TCellStyleStruct& s) { SetStyle(0, s); }
    void SetcsStandart2(const TCellStyleStruct& s) { SetStyle(1, s); }
    void SetcsCol(const TCellStyleStruct& s) { SetStyle(2, s); }
    void SetcsCursor(const TCellStyleStruct& s) { SetStyle(3, s); }
    void SetcsSelected(const TCellStyleStruct& s) { SetStyle(4, s); }
    const TUserStylesStruct& GetUserStyles() const override { return *userStyles_; }
    TUserStylesStruct& GetUserStyles() { return *userStyles_; }
    void SetUserStyles(const TUserStylesStruct& styles);
    bool GetShowCursorBorders() const override { return ShowCursorBorders; }
    TRgb GetCursorBorderColor() const override { return CursorBorderColor; }
    TKestraBitmap& GetBuffer() override { return buffer_; }
    TKestraBitmap& GetWorkBitmap() { return work_; }

    // ---- columns ----
    TCol* AddColumn();
    void DeleteColumn(int position);
    // Deletes every column whose ColIndex is negative.
    void DeleteFailedColumns();
    // Throw EInfoTableExcept outside the columns.
    TCol* GetCols(int position);
    TCol* GetColByIndex(int colIndex);
    int GetColNumber(int colIndex) const;
    // Case ignored (Windows-1251 letters).
    int GetStringColNumber(const std::string& title) const;
    int GetStrIDColNumber(const std::string& id) const;
    int GetStrIDColIndex(const std::string& id) const;
    TCol* FindColumn(const std::string& id);
    TCol* FindOrAddColumn(const std::string& id, bool* added);
    TCol* FillColumn(TCol* col, const TKestraHeaderItem& item);
    TCol* FillColumn(int position, const TKestraHeaderItem& item);
    int GetMaxColIndex() const;
    void RecalculateIndexes();
    // Indexed by ColIndex: the column's position (0 for absent ColIndex values).
    const std::vector<int>& GetIndexes() const { return indexes_; }
    int GenerateColIndex(int start) const;
    void BeginFillIndexes();
    void EndFillIndexes();
    bool IndexFilling() const { return indexFilling_; }
    void CalcColsWidth();
    int TotalColsWidth() const { return ClampedExtent(totalColsWidth_); }
    TKestraColumnCollection& GetColumns() { return columns_; }
    // Columns whose texts come from the cells (all unless specialised).
    bool IsColumnStdFilling(int colIndex) const;
    // The cell text of a data row at a ColIndex (RowFieldText unless replaced).
    std::function<void(const TKestraRow*, int colIndex, std::string* text)> CellText;

    // ---- rows and cells ----
    TRow* AddRow();
    void DeleteRow(int index);
    TRow* GetRows(int index);
    TCell& GetCells(int column, int row);
    const std::vector<std::unique_ptr<TRow>>& GetRowsObjArray() const { return rows_; }
    void CalcRowsHeight();
    int TotalRowsHeight() const { return ClampedExtent(totalRowsHeight_); }
    int RowNumber(const TRow* row) const;
    int CorrespondRow(int y) const;
    void CorrespondColumn(int x, int* column, int* rightX, int* leftX) const;
    bool RowVisible(int i) const { return i >= topRow_ && i <= lastVisibleRow_; }
    bool RowsVisible(int a, int b) const { return std::max(a, topRow_) <= std::min(b, lastVisibleRow_); }
    void CalcVisibleRows();
    int TopRow() const { return topRow_; }
    int LastFullyVisibleRow() const { return lastFullRow_; }
    int LastVisibleRow() const { return lastVisibleRow_; }
    int PaintedRowsBottom() const { return rowsBottom_; }
    int FirstVisibleColumn() const { return firstVisibleCol_; }
    int LastVisibleColumn() const { return lastVisibleCol_; }
    int FirstColumnLeftX() const { return firstColLeftX_; }
    int FirstColumnRightX() const { return firstColRightX_; }

    // ---- cursor and selection ----
    int GetItemIndex() const { return cursor_; }
    void SetItemIndex(int i);
    void CursorChanged();
    bool IsRowSelected(int i) const { return selFirst_ <= i && i <= selLast_; }
    TSelectInfo GetSelectInfo() const { return {selFirst_, selLast_}; }
    void SetSelectInfo(const TSelectInfo& info);
    int SelectionAnchor() const { return selAnchor_; }

    // ---- scrolling ----
    int VerticalPos() const { return vPos_; }
    int HorizontalPos() const { return hPos_; }
    int VBarWidth() const { return vBar_; }
    int HBarHeight() const { return hBar_; }
    int RowsAreaHeight() const { return rowsArea_; }
    int ClientWidth() const { return ControlWidth() - vBar_; }
    void CalcVH_Scroll();
    void SetUpScrollBars();
    // Scroll codes: 0 line up, 1 line down, 2 page up, 3 page down, 4 end
    // of a thumb drag, 5 thumb track, 6 top, 7 bottom, 80 and 81 absolute.
    void WMVScroll(int code, int position);
    void WMHScroll(int code, int position);
    void SetVerticalPos(int code, int position = NoValue) { WMVScroll(code, position); }
    void SetHorisontalPos(int code, int position = NoValue) { WMHScroll(code, position); }

    // ---- sorting (InfoTableSort.cpp) ----
    // Sorts by up to five column positions, primary first.
    void SORT(const std::vector<int>& columns);
    void SORT(int column) { SORT(std::vector<int>{column}); }
    void ReSort() { SORT(std::vector<int>(sortList_)); }
    // direction > 0 ascending, < 0 descending, 0 the column's StdOrder.
    void SortColumn(int position, int direction, int start = NoValue, int count = NoValue);
    void AddColElement(int position);
    void DelColElement(int position);
    void DisableSort();
    void ReSortWithCursoredRow();
    bool ReSortWithAddedRows(int n);
    int TestRowPosition(int i);
    // The position among rows low..high where the row belongs by one column,
    // and how many rows from there on hold an equal value.
    int TestPos(const TRow& row, int low, int high, int column, int* equal);
    bool CompareRowsBySortedArray(const TRow& a, const TRow& b);
    void BeginMoveColumns();
    void EndMoveColumns();
    void ColumnDoubleClick(int position);
    const std::vector<int>& SortList() const { return sortList_; }
    int LastSortedColumn() const { return lastSortedCol_; }
    // Refilled after every sort when attached (the table does not own them).
    void AttachTableIndexes(TVelmorTableIndexes* indexes) { tableIndexes_ = indexes; }
    bool SetVisibleRow(int i);
    // Specialised filling: only the listed ColIndex values (and the sorted
    // columns) hold their texts in the cells.
    void InitAsSpecializeFiled(const std::vector<int>& colIndexes);
    void SortedColumnAdded(int position);
    void SortedColumnDeleted(int position);
    void SortedColumnsCleared();
    void SortedColumnsArrayChanged();
    void GetSpecializeSortedColumns(TSortedIntVector* out) const;
    void FillColumnStrings(int position);
    void ClearColumnStrings(int position);
    // The column diagnostics as a text file (Windows-1251 lines).
    bool SaveIndexes(const std::string& fileName) const;
    // Component name used in messages.
    std::string Name = "InfoTable";

    // ---- mouse and keys (InfoTableInput.cpp) ----
    // Shift states and buttons as the handlers take them.
    enum : int { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8 };
    enum TMouseButton : int { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
    // Cursors the table asks its window for.
    enum : int { crDefault = 0, crHSplit = -14, crDrag = -12 };
    // Key codes of KeyDown.
    enum : int {
        VK_PRIOR = 33,
        VK_NEXT = 34,
        VK_END = 35,
        VK_HOME = 36,
        VK_LEFT = 37,
        VK_UP = 38,
        VK_RIGHT = 39,
        VK_DOWN = 40
    };
    // True while the thumb of either scroll bar is being dragged.
    bool GetScrollingState() const { return vThumb_ || hThumb_; }
    bool DoMouseWheel(int shift, int wheelDelta);
    void MouseDown(TMouseButton button, int shift, int x, int y);
    void MouseMove(int shift, int x, int y);
    void MouseUp(TMouseButton button, int shift, int x, int y);
    void Click();
    void DblClick();
    void KeyDown(int& key, int shift);
    void CorrectSelection(bool up);
    // The column whose right border is under the mouse, -1 when none.
    int RisizedLine() const;
    void ChangeColumnPos(int from, int to);
    void SwapColumns(int column1, int column2);
    void ColumnMouseMove(int shift, int x, int y, int column);
    void ColumnMouseUp(TMouseButton button, int shift, int column);
    void SetCurrentGran(bool movingLeft);
    void CreateColumnBitmap();
    void DeleteColumnBitmap();
    void StartRowMoving(int shift, int x, int y, int row);
    void RowMouseMove(int shift, int x, int y, int row);
    void RowMouseUp();
    TRow& FloatingRow() { return *floating_; }
    bool SelectionExtended() const { return selExtended_; }
    bool BorderHover() const { return hover_; }
    // A drag held at an edge of the grid keeps scrolling by itself: the
    // window calls AutoScrollTick at the period the table asks for
    // (selection 100 ms; moving a column or a row 10 ms) until the mouse is
    // released, comes back inside or the view can go no further.
    void AutoScrollTick();
    bool AutoScrolling() const { return autoLoop_ != TAutoLoop::None; }
    static constexpr int kSelectionScrollPeriod = 100;
    static constexpr int kMoveScrollPeriod = 10;

    // ---- export (InfoTableExport.cpp) ----
    // Cells separated by a tab, rows by CR LF, nothing after the last.
    std::string GetXLS(int fromCol, int fromRow, int colCount, int rowCount);
    void ExportToClipboard(int fromCol, int fromRow, int colCount, int rowCount);
    // The block written cell by cell into a new workbook whose sheet is
    // "Экспорт Из Терминала"; null (after the refusal is shown) for a block
    // outside the table, or when the workbook program cannot start.
    std::unique_ptr<TExcelUtil> ExportToExcel(int fromCol, int fromRow, int colCount, int rowCount);
    // ExportToExcel saved to a workbook file, and the workbook closed. False
    // when ExportToExcel gave no workbook (the block refused, or no workbook
    // program); a workbook that cannot be saved (a folder that cannot be
    // written, an empty name) raises the workbook program's error to the
    // caller, std::runtime_error, and leaves no file.
    bool ExportTo_XLS(int fromCol, int fromRow, int colCount, int rowCount, const std::string& fileName);
    bool ExportSucceeded() const { return exportSucceeded_; }
    // The workbook program the exports start.
    TExcelFactory ExcelFactory = NewXlsxApplication;

    // ---- drag images (blended over the buffer) ----
    void DrawColumnBitmap();
    void DrawRowBitmap();
    int ColumnImageX = 0;  // left client x of the dragged column's image
    int FloatingRowY = 0;  // client y of the floating row
    bool ColumnDragging = false;
    bool RowDragging = false;
    int InsertionMark = -1;  // a column position

    // IColumnHost
    TKestraColumnProps* ColumnProps(int index) override;
    void ColumnPropsChanged(int index) override;

    // ---- what the window supplies ----
    virtual int ControlWidth() const = 0;
    virtual int ControlHeight() const = 0;
    // Copies the buffer to the screen.
    virtual void DrawRaster() = 0;
    // A message box captioned "TInfoTable's ERROR:".
    virtual void ShowError(const std::string& text) = 0;
    // The width of a system scroll bar.
    virtual int SystemScrollBarWidth() const = 0;
    // Shows a scroll bar with its range (hidden for 0), page and position.
    virtual void ApplyScrollBar(bool vertical, int range, int page, int position) = 0;
    virtual void FocusTable() = 0;
    // The table's trace line: to the panel it sits in, or the panel manager.
    virtual void LOG(const std::string& text) = 0;
    virtual void SetControlCursor(int cursor) = 0;
    // Windows-1251 text for the clipboard.
    virtual void SetClipboardText(const std::string& text) = 0;
    // Calls AutoScrollTick every periodMs milliseconds until stopped.
    virtual void StartAutoScrollTimer(int periodMs) = 0;
    virtual void StopAutoScrollTimer() = 0;

private:
    friend class TCol;
    friend class TRow;
    // Raises EInfoTableExcept for a column count above kMaxTableColumns, or
    // one that would make more than kMaxTableCells cells with the rows.
    void CheckColsCount(int n) const;
    // Raises EInfoTableExcept, naming the call and its count, when cols
    // columns on rows rows would be more than kMaxTableCells cells.
    void CheckCellsCount(const char* call, int n, int cols, int rows) const;
    // Gives every row a cell per column; memory refused gives the rows back
    // their `old` cells and takes the columns past `old` away, then raises.
    void SizeCells(int old);
    void SetStyle(int n, const TCellStyleStruct& s);
    void FindVisibleColumns();
    void PaintTitle();
    void PaintRows();
    void Blend(const TKestraBitmap& image, int srcX, int dstX, int count, int dstLine0, int blueBoost);
    // The three edge loops: which one runs, whether the mouse at (x, y) is
    // still in its edge zone, and one step of each (true: go on).
    enum class TAutoLoop { None, Selecting, Column, Row };
    void KeepAutoScrolling(TAutoLoop loop, bool more);
    void StopAutoScroll();
    bool AtAutoScrollEdge(int x, int y) const;
    bool SelectionHorizontalEdge(int x) const;
    // Whether a dragged row at (x, y) is at a side edge (and at the top or
    // bottom edge, in *vertical).
    bool RowAtEdge(int x, int y, bool* vertical) const;
    int ColumnImageXAt(int x) const;
    bool ColumnAtEdge(int imageX) const;
    bool SelectionScrollStep();
    bool ColumnScrollStep();
    bool RowScrollStep(int x, int y, int row);
    // The floating row follows the mouse at y (OnRowMove, its image).
    void MoveFloatingRow(int y, int row);

    std::vector<std::unique_ptr<TCol>> cols_;
    std::vector<std::unique_ptr<TRow>> rows_;
    std::unique_ptr<TRow> filler_;
    std::unique_ptr<TRow> floating_;
    std::vector<int> indexes_;
    TKestraColumnCollection columns_;
    std::unique_ptr<TCellStyleStruct> styles_[5];
    std::unique_ptr<TUserStylesStruct> userStyles_;
    TKestraBitmap buffer_;
    TKestraBitmap work_;

    bool autoPaint_ = true;
    bool fullRedraw_ = true;
    bool scrollFromPaint_ = false;
    bool indexFilling_ = true;
    bool destroying_ = false;
    bool inSetRowsCount_ = false;
    bool resizing_ = false;
    bool partialFilling_ = false;
    TSortedIntVector filled_;
    TSortedIntVector sortedSet_;
    TSortedIntVector alwaysFilled_;
    std::vector<int> sortList_;
    std::vector<int> movedCopy_;
    int cntMoveColumns_ = 0;
    std::vector<int> running_;
    int levels_ = 0;
    int level_ = 0;
    int directionOverride_ = 0;
    bool multiLevel_ = false;
    int lastSortedCol_ = -1;
    bool sortRequested_ = false;
    TVelmorTableIndexes* tableIndexes_ = nullptr;

    // mouse state
    TMouseButton downButton_ = mbLeft;
    int downShift_ = 0;
    int downX_ = 0;
    int downY_ = 0;
    int lastX_ = 0;
    int lastY_ = 0;
    bool titleDown_ = false;
    bool colDragPending_ = false;
    int dragCol_ = -1;
    int dragLeft_ = 0;
    int dragRight_ = 0;
    int grip_ = 0;
    bool rowDragPending_ = false;
    int movedRow_ = -1;
    int grabOffset_ = 0;
    bool selecting_ = false;
    bool selExtended_ = false;
    bool atEdge_ = false;
    bool hover_ = false;
    bool colResizing_ = false;
    bool resizeTookPlace_ = false;
    int resizedCol_ = -1;
    int resizeOffset_ = 0;
    bool dblGuard_ = false;
    TAutoLoop autoLoop_ = TAutoLoop::None;
    int mouseX_ = 0;  // the last mouse position seen, read by the edge loops
    int mouseY_ = 0;
    bool exportSucceeded_ = false;
    // The scroll bar whose message is being handled (for SetFocus's log).
    enum class TScrolling { None, Vertical, Horizontal };
    TScrolling scrolling_ = TScrolling::None;
    bool vThumb_ = false;
    bool hThumb_ = false;

    bool hasOwnRowHeight_ = false;
    int defRowHeight_ = 20;
    int titleHeight_ = 17;
    bool rightAlign_ = true;
    bool showEndLine_ = false;
    int alphaBlend_ = 220;
    bool visibleHScroll_ = true;
    bool visibleVScroll_ = true;

    int vPos_ = 0;
    int hPos_ = 0;
    int vBar_ = 0;
    int hBar_ = 0;
    // Kept in 64 bits: a host that changes rows' heights without asking for
    // CalcRowsHeight leaves the running sum off the heights, never overflowed.
    std::int64_t totalRowsHeight_ = 0;
    std::int64_t totalColsWidth_ = 0;
    int rowsArea_ = 0;
    int topRow_ = -1;
    int lastFullRow_ = -1;
    int lastVisibleRow_ = -1;
    int rowsBottom_ = 0;
    int firstVisibleCol_ = -1;
    int lastVisibleCol_ = -1;
    int firstColLeftX_ = 0;
    int firstColRightX_ = 0;
    std::uint8_t rowState_ = 0;

    int cursor_ = -1;
    int selAnchor_ = -1;
    int selFirst_ = -1;
    int selLast_ = -1;
    bool followBottom_ = false;
};

// The column style of a header item's type code.
TColStyle HeaderTypeToColStyle(int code);

}  // namespace kestra::components
