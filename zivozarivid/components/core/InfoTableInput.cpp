// How the table answers the mouse and the keyboard: selection, the cursor,
// the wheel, column resizing and moving, row dragging and the key commands.
// A drag held at an edge scrolls on by itself through the window's timer.
#include <algorithm>
#include <cstdlib>

#include "platform/Cp1251.h"
#include "zivozarivid/components/core/InfoTableModel.h"

namespace kestra::components {

namespace {

std::string BadIndex(int n) { return W("НЕДОПУСТИМЫЙ ИНДЕКС!!!\nN = ") + std::to_string(n); }

}  // namespace

bool TInfoTableModel::DoMouseWheel(int, int wheelDelta)
{
    // The running loop already drives the scroll position, so the wheel is ignored until it ends.
    if (AutoScrolling()) return false;
    // A usual wheel notch of 120 gives 3 rows, and a positive delta moves up. The integer division
    // drops deltas smaller than 40.
    SetVerticalPos(81, vPos_ - (wheelDelta / 40) * defRowHeight_);
    return true;
}

void TInfoTableModel::SetFocus()
{
    switch (scrolling_) {
    case TScrolling::Vertical: LOG("VerticalScrolling...  SetFocus()"); break;
    case TScrolling::Horizontal: LOG("HorizontalScrolling...  SetFocus()"); break;
    case TScrolling::None: LOG("SetFocus"); break;
    }
    FocusTable();
}

void TInfoTableModel::MouseDown(TMouseButton button, int shift, int x, int y)
{
    // DblClick sets dblGuard_ and MouseUp clears it, so a press arriving between them starts no
    // new selection or drag.
    if (AutoScrolling() || ColumnDragging || dblGuard_) return;
    LOG("MouseDown");
    bool cellEvent = true;
    // A left press picks one gesture: title press, row drag, column resize or selection. The flags
    // set here tell MouseMove and MouseUp which one is under way, so the branches must stay
    // exclusive.
    if (button == mbLeft) {
        downButton_ = button;
        downShift_ = shift;
        downX_ = lastX_ = x;
        downY_ = lastY_ = y;
        resizeTookPlace_ = false;
        FindVisibleColumns();
        const auto cursorRule = [&] {
            if (selFirst_ < 0 || selFirst_ >= GetRowsCount()) {
                // Below the last row: no row, no selection.
                selAnchor_ = selFirst_ = selLast_ = -1;
            } else if (lastFullRow_ >= selFirst_) {
                // The cursor follows only onto a row that is not below the last fully shown one; a
                // partly visible bottom row is selected while the cursor stays.
                cursor_ = selFirst_;
                CursorChanged();
            }
            RePaint();
        };
        // A press on a column border belongs to resizing, so hover_ rules out a title press.
        titleDown_ = !hover_ && y < titleHeight_ && !cols_.empty() && firstVisibleCol_ >= 0;
        if (titleDown_) {
            cellEvent = false;
            selAnchor_ = selFirst_ = selLast_ = -1;
            SetItemIndex(-1);
            CorrespondColumn(x, &dragCol_, &dragRight_, &dragLeft_);
            // The drag is only armed here; MouseMove starts it once the mouse has travelled more
            // than 2 pixels. A first column held by FixFirstColumn cannot be armed.
            colDragPending_ = dragCol_ >= 0 && cols_[static_cast<std::size_t>(dragCol_)]->Movable &&
                              !(FixFirstColumn && dragCol_ == 0);
        } else {
            const int r = CorrespondRow(y);
            rowDragPending_ = !hover_ && firstVisibleCol_ >= 0 && r >= 0 && r < GetRowsCount() &&
                              rows_[static_cast<std::size_t>(r)]->Movable;
            // On a movable row dragging takes precedence over range selection, so only that one
            // row is selected.
            if (rowDragPending_) {
                movedRow_ = r;
                selAnchor_ = selFirst_ = selLast_ = r;
                cursorRule();
            } else if (hover_ && resizedCol_ >= 0) {
                colResizing_ = true;
                resizeTookPlace_ = true;
                // Keeps the distance between mouse and width: pressing at 205 on a column 100 wide
                // stores 105, and moving to 225 then gives a width of 120.
                resizeOffset_ = x - cols_[static_cast<std::size_t>(resizedCol_)]->GetWidth();
                cellEvent = false;
            } else {
                selecting_ = true;
                selAnchor_ = selFirst_ = selLast_ = r;
                cursorRule();
            }
        }
    }
    SetFocus();
    // Title presses and column resizes raise no cell event, but presses of other buttons do. The
    // handler gets row -1 for the title or the space under the rows, and column -1 past the last
    // column.
    if (cellEvent && OnCellDown) {
        int column, right, left;
        CorrespondColumn(x, &column, &right, &left);
        int row = y < titleHeight_ ? -1 : CorrespondRow(y);
        if (row >= GetRowsCount()) row = -1;
        OnCellDown(this, shift, column >= GetColsCount() ? -1 : column, row);
    }
}

void TInfoTableModel::MouseMove(int shift, int x, int y)
{
    // Stored before any return, because AutoScrollTick repeats its step from these values while
    // the mouse stands still.
    mouseX_ = x;
    mouseY_ = y;
    if (AutoScrolling()) {
        // The running loop takes this position at its next step; once the
        // mouse is back inside, the move is handled here and the loop ends.
        if (AtAutoScrollEdge(x, y)) return;
        StopAutoScroll();
    }
    // The gestures are tried in order: column drag, row drag, resize, then hover and selection.
    // Each of the first three returns, so the border search below cannot change resizedCol_ under
    // them.
    if (colDragPending_) {
        if (ColumnDragging)
            ColumnMouseMove(shift, x, y, dragCol_);
        else if (std::abs(x - downX_) > 2)
            ColumnMouseMove(shift, downX_, y, dragCol_);
        lastX_ = x;
        return;
    }
    if (rowDragPending_) {
        if (RowDragging)
            RowMouseMove(shift, x, y, movedRow_);
        else if (std::abs(y - downY_) > 2)
            StartRowMoving(shift, x, downY_, movedRow_);
        lastY_ = y;
        return;
    }
    if (colResizing_ && resizedCol_ >= 0 && resizedCol_ < GetColsCount()) {
        // A width of at least 4 pixels leaves the column an edge that can be caught again.
        cols_[static_cast<std::size_t>(resizedCol_)]->SetWidth(std::max(x - resizeOffset_, 4));
        return;
    }
    FindVisibleColumns();
    hover_ = false;
    // The last column's right edge can be caught only when the view is within 6 pixels of its
    // rightmost position, in the last 6 pixels of the client area.
    if (LastColumnResized && hPos_ >= TotalColsWidth() + vBar_ - ControlWidth() - 6 && firstVisibleCol_ >= 0 &&
        x >= ClientWidth() - 6 && x < ClientWidth()) {
        hover_ = true;
        if (!colResizing_) resizedCol_ = lastVisibleCol_;
    }
    if (!hover_) {
        int sum = 0;
        for (int i = 0; i + 1 < GetColsCount(); ++i) {
            const TCol& c = *cols_[static_cast<std::size_t>(i)];
            if (!c.Visible) continue;
            sum += c.GetWidth();
            // Borders are compared in table coordinates: widths 50 and 80 with hPos_ 30 put
            // borders at client x 20 and 100, each caught within 3 pixels.
            if (std::abs(sum - (x + hPos_)) <= 3) {
                // The last visible column is left to the LastColumnResized rule above.
                if (i != lastVisibleCol_) {
                    hover_ = true;
                    if (!colResizing_) resizedCol_ = i;
                }
                break;
            }
        }
    }
    if (hover_ && (resizedCol_ < 0 || !cols_[static_cast<std::size_t>(resizedCol_)]->Sizable)) hover_ = false;
    SetControlCursor(hover_ ? crHSplit : crDefault);
    // A range selection begins only after more than 4 pixels of travel in either direction, so a
    // slightly shaky click stays a click.
    if (selecting_ && (shift & ssLeft) && (std::abs(x - downX_) > 4 || std::abs(y - downY_) > 4) &&
        GetRowsCount() > 0 && selAnchor_ >= 0) {
        selExtended_ = true;
        KeepAutoScrolling(TAutoLoop::Selecting, SelectionScrollStep());
    }
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

// ---- scrolling on by itself at the edges ------------------------------------------------

void TInfoTableModel::KeepAutoScrolling(TAutoLoop loop, bool more)
{
    // Each step reports whether it should be repeated. False ends the loop, the same loop keeps
    // its timer untouched, and a different loop stops the old timer before starting one with its
    // own period.
    if (!more) {
        StopAutoScroll();
        return;
    }
    if (autoLoop_ == loop) return;
    if (AutoScrolling()) StopAutoScrollTimer();
    autoLoop_ = loop;
    StartAutoScrollTimer(loop == TAutoLoop::Selecting ? kSelectionScrollPeriod : kMoveScrollPeriod);
}

void TInfoTableModel::StopAutoScroll()
{
    // Does nothing when no loop runs, which lets MouseUp call it on every release.
    if (!AutoScrolling()) return;
    autoLoop_ = TAutoLoop::None;
    StopAutoScrollTimer();
}

void TInfoTableModel::AutoScrollTick()
{
    // Repeats the step of the running loop from the last known mouse position, so scrolling goes
    // on without mouse events. The step's own result decides whether the timer survives.
    switch (autoLoop_) {
    case TAutoLoop::Selecting: KeepAutoScrolling(autoLoop_, SelectionScrollStep()); break;
    case TAutoLoop::Column:
        ColumnImageX = ColumnImageXAt(mouseX_);
        KeepAutoScrolling(autoLoop_, ColumnScrollStep());
        lastX_ = mouseX_;
        break;
    case TAutoLoop::Row: KeepAutoScrolling(autoLoop_, RowScrollStep(mouseX_, mouseY_, movedRow_)); break;
    case TAutoLoop::None: break;
    }
}

bool TInfoTableModel::AtAutoScrollEdge(int x, int y) const
{
    switch (autoLoop_) {
    case TAutoLoop::Selecting: {
        const int r = CorrespondRow(y);
        // For a selection the first and last full rows themselves count as edge; only rows
        // strictly between them end the vertical scrolling.
        return SelectionHorizontalEdge(x) || !(topRow_ < r && r < lastFullRow_);
    }
    case TAutoLoop::Column: return ColumnAtEdge(ColumnImageXAt(x));
    case TAutoLoop::Row: {
        bool vertical = false;
        return RowAtEdge(x, y, &vertical) || vertical;
    }
    case TAutoLoop::None: break;
    }
    return false;
}

bool TInfoTableModel::SelectionHorizontalEdge(int x) const
{
    return !((visibleHScroll_ && hBar_ == 0) || (20 < x && x < ClientWidth() - 20));
}

// One step of a drag selection: 20 pixels sideways at a side edge; above or
// below the rows the cursor runs ahead of the mouse, further the further out
// the mouse is (by a tenth of the rows per 40 rows' distance), and the view
// follows it.
bool TInfoTableModel::SelectionScrollStep()
{
    const int count = GetRowsCount();
    // Rows may have been removed since the press; an anchor that no longer exists ends the loop.
    if (count == 0 || selAnchor_ < 0 || selAnchor_ >= count) return false;
    const int x = mouseX_, y = mouseY_;
    const bool hEdge = SelectionHorizontalEdge(x);
    bool hStep = false;
    if (hEdge) {
        const int pos =
            std::max(0, x > 20 ? std::min(hPos_ + 20, TotalColsWidth() + vBar_ - ControlWidth()) : hPos_ - 20);
        if (pos != hPos_) {
            WMHScroll(80, pos);
            hStep = true;
        }
    }
    int r = CorrespondRow(y);
    const bool vEdge = !(topRow_ < r && r < lastFullRow_);
    if (vEdge) {
        const int d = r <= topRow_ ? r - topRow_ : r - lastFullRow_;
        // With 1000 rows, last full row 20 and the mouse at row 24, d is 4 and r grows by 4 * 1000
        // / 400 = 10 to 34. Exactly on an edge row d is 0, and a fixed step of 3 rows keeps the
        // selection moving.
        r += d != 0 ? d * count / 400 : (r > topRow_ ? 3 : -3);
        r = std::clamp(r, 0, count - 1);
    }
    if (r >= 0 && r < count) {
        cursor_ = r;
        CursorChanged();
    }
    const int first = std::max(0, std::min(r, selAnchor_));
    int last = std::max(r, selAnchor_);
    if (last == count) --last;
    if (first != selFirst_ || last != selLast_ || hStep) {
        selFirst_ = first;
        selLast_ = last;
        // The explicit repaint is needed only when SetVisibleRow was not called or returned false.
        if (!(vEdge && SetVisibleRow(r))) RePaint();
    }
    // The loop continues while the mouse is at an edge, even if this step changed nothing, so it
    // ends when the mouse comes back inside or the button is released.
    return vEdge || hEdge;
}

void TInfoTableModel::MouseUp(TMouseButton button, int, int, int)
{
    // The guard and the loop are cleared for any button, before the test that lets only the left
    // one go on.
    dblGuard_ = false;
    StopAutoScroll();
    LOG("MouseUp");
    if (button != mbLeft) return;
    if (colResizing_) {
        // The resize is reported once, on release, with the final width; the steps in MouseMove
        // stay silent.
        if (OnColumnResize && resizedCol_ >= 0 && resizedCol_ < GetColsCount())
            OnColumnResize(this, resizedCol_, cols_[static_cast<std::size_t>(resizedCol_)]->GetWidth());
        if (resizedCol_ == lastVisibleCol_ && visibleHScroll_) WMHScroll(7, NoValue);
    }
    selecting_ = hover_ = colResizing_ = false;
    // After a plain click the single selected row is the cursor row, so the selection is dropped
    // and only the cursor remains.
    if (selFirst_ == cursor_ && selLast_ == cursor_) {
        selAnchor_ = selFirst_ = selLast_ = -1;
        selExtended_ = false;
        RePaint();
    }
    if (colDragPending_) {
        ColumnMouseUp(button, downShift_, dragCol_);
        colDragPending_ = false;
    }
    if (rowDragPending_) {
        RowMouseUp();
        rowDragPending_ = false;
    }
}

void TInfoTableModel::Click()
{
    LOG("OnClick");
    if (titleDown_) return;  // a title click only checks its column
    // resizeTookPlace_ outlives the release and is reset by the next left press, so a click ending
    // a resize raises no cell click.
    if (!OnCellClick || resizeTookPlace_) return;
    int column, right, left;
    CorrespondColumn(downX_, &column, &right, &left);
    const int r = CorrespondRow(downY_);
    // The cell is the one under the press, not the release. Equal ends mean no selection or a
    // single row; after a drag over several rows no click is raised.
    if (r >= 0 && r < GetRowsCount() && selFirst_ == selLast_) OnCellClick(this, downShift_, column, r);
}

void TInfoTableModel::DblClick()
{
    // Holds off MouseDown until the button is released.
    dblGuard_ = true;
    LOG("OnDblClick");
    // A double click on a column border concerns neither a cell nor a title.
    if (RisizedLine() != -1) return;
    int column, right, left;
    CorrespondColumn(lastX_, &column, &right, &left);
    FindVisibleColumns();
    if (firstVisibleCol_ < 0 || lastY_ >= titleHeight_) {
        const int r = CorrespondRow(lastY_);
        if (OnCellDblClick && r < GetRowsCount()) OnCellDblClick(this, downShift_, column, r);
        return;
    }
    if (!ColumnDragging && column >= 0) ColumnDoubleClick(column);
}

int TInfoTableModel::RisizedLine() const
{
    int sum = 0;
    for (int i = 0; i < GetColsCount(); ++i) {
        const TCol& c = *cols_[static_cast<std::size_t>(i)];
        if (!c.Visible) continue;
        sum += c.GetWidth();
        // Stricter than hovering: within 1 pixel of a border instead of 3. Yields the column left
        // of that border, or -1.
        if (std::abs(sum - (lastX_ + hPos_)) <= 1) return i;
    }
    return -1;
}

// ---- keys ------------------------------------------------------------------------------

void TInfoTableModel::KeyDown(int& key, int shift)
{
    // The row keys move the cursor first, announce it, and then fit selection and scroll position
    // to it; CorrectSelection relies on that order.
    const int count = GetRowsCount();
    const bool shifted = shift & ssShift, ctrl = shift & ssCtrl;
    const auto scrolledOrRepaint = [&](bool scrolled) {
        if (!scrolled) RePaint();
    };
    switch (key) {
    case VK_PRIOR: WMVScroll(2, NoValue); break;
    case VK_NEXT: WMVScroll(3, NoValue); break;
    case VK_END:
        if (shifted && cursor_ >= 0 && cursor_ < count - 1) {
            // Continues a selection whose lower end is the cursor, otherwise starts one at the
            // cursor. With 10 rows and the cursor at 5, an extended selection 3 to 5 becomes 3 to
            // 9, and without one it becomes 5 to 9.
            if (!(selExtended_ && cursor_ == selLast_)) selFirst_ = cursor_;
            selLast_ = cursor_ = count - 1;
            CursorChanged();
        }
        if (ctrl || shifted)
            WMVScroll(7, NoValue);
        else
            WMHScroll(7, NoValue);
        break;
    case VK_HOME:
        if (shifted && cursor_ > 0) {
            // The mirror case: the lower end is kept only when the cursor is already the upper end
            // of an extended selection.
            if (!(selExtended_ && cursor_ == selFirst_)) selLast_ = cursor_;
            selFirst_ = cursor_ = 0;
            CursorChanged();
        }
        if (ctrl || shifted)
            WMVScroll(6, NoValue);
        else
            WMHScroll(6, NoValue);
        break;
    case VK_LEFT: WMHScroll(80, std::max(firstColLeftX_, 0)); break;
    case VK_RIGHT: WMHScroll(80, firstColRightX_); break;
    case VK_UP: {
        // Noted before the cursor moves, as CorrectSelection must know whether there was a row to
        // move to.
        atEdge_ = cursor_ == 0;
        // Without a cursor, Up lands on the top shown row; in an empty table it stays -1.
        cursor_ = cursor_ <= 0 ? (count > 0 ? std::max(topRow_, 0) : -1) : cursor_ - 1;
        CursorChanged();
        if (cursor_ >= 0) {
            if (shifted) {
                CorrectSelection(true);
                selExtended_ = true;
            } else {
                selExtended_ = false;
            }
            if (cursor_ != 0) {
                scrolledOrRepaint(SetVisibleRow(cursor_));
            } else {
                WMVScroll(6, NoValue);
            }
        }
        break;
    }
    case VK_DOWN: {
        // In an empty table both sides are -1, so the cursor stays unset. Without a cursor in a
        // filled table, Down goes to row 0.
        atEdge_ = cursor_ == count - 1;
        if (cursor_ < count - 1) {
            ++cursor_;
            CursorChanged();
        }
        if (cursor_ >= 0) {
            if (shifted) {
                CorrectSelection(false);
                selExtended_ = true;
            } else {
                selExtended_ = false;
            }
            if (cursor_ == count - 1)
                WMVScroll(7, NoValue);
            else
                scrolledOrRepaint(SetVisibleRow(cursor_));
        }
        break;
    }
    case 'A':
        if (ctrl) {
            // Pressing Ctrl+A again on a full selection clears it. An empty table must end with -1
            // at both ends, hence the correction of selFirst_.
            if (!(selFirst_ == 0 && selLast_ == count - 1 && count > 0)) {
                selFirst_ = 0;
                selLast_ = count - 1;
                selAnchor_ = count > 0 ? 0 : -1;
                if (count == 0) selFirst_ = -1;
            } else {
                selAnchor_ = selFirst_ = selLast_ = -1;
            }
            RePaint();
        }
        break;
    case 'C':
        if (ctrl && count > 0) {
            // Without a selection the whole table is copied; either way whole rows are taken.
            if (selFirst_ >= 0 && selLast_ >= selFirst_)
                ExportToClipboard(0, selFirst_, GetColsCount(), selLast_ - selFirst_ + 1);
            else
                ExportToClipboard(0, 0, GetColsCount(), count);
        }
        break;
    case 'F':
        if (ctrl && count > 0 && FindHandler) FindHandler(this, this);
        break;
    default: break;
    }
}

void TInfoTableModel::CorrectSelection(bool up)
{
    if (rows_.empty() || cursor_ < 0) return;
    // The cursor has already moved. From row 5, Shift+Up makes it 4 and the new selection is 4 to
    // 5; a second press gives 3 to 5, and Shift+Down then shrinks it to 4 to 5. At the table's
    // edge no neighbour is added, since the cursor did not leave another row.
    if (!selExtended_) {
        selAnchor_ = selFirst_ = selLast_ = cursor_;
        if (!atEdge_) {
            if (up)
                selLast_ = std::min(selLast_ + 1, GetRowsCount() - 1);
            else
                selFirst_ = std::max(selFirst_ - 1, 0);
        }
    } else if (up) {
        if (selFirst_ - 1 == cursor_)
            --selFirst_;
        else if (selLast_ - 1 == cursor_)
            --selLast_;
    } else {
        if (selFirst_ + 1 == cursor_)
            ++selFirst_;
        else if (selLast_ + 1 == cursor_)
            ++selLast_;
    }
    // Needed when the cursor crosses the fixed end: from 5 to 5, Down first gives 6 to 5, which is
    // turned into 5 to 6.
    if (selFirst_ > selLast_) std::swap(selFirst_, selLast_);
}

// ---- moving columns ------------------------------------------------------------------------

void TInfoTableModel::ChangeColumnPos(int from, int to)
{
    // A column dropped where it came from still needs a repaint to remove the dragged image.
    if (from == to) {
        RePaint();
        return;
    }
    BeginMoveColumns();
    auto item = std::move(cols_[static_cast<std::size_t>(from)]);
    // The column is taken out before it is put back, so "to" counts places without it: moving 0 to
    // 2 in A B C D gives B C A D.
    cols_.erase(cols_.begin() + from);
    cols_.insert(cols_.begin() + to, std::move(item));
    EndMoveColumns();
    // The filler row and every data row repeat the move, because cells are found by column
    // position.
    filler_->Move(from, to);
    for (auto& r : rows_)
        r->Move(from, to);
    for (int p : {from, to}) {
        const TCol& c = *cols_[static_cast<std::size_t>(p)];
        if (c.ColIndex == -1)
            throw EInfoTableExcept(W("Индекс столбца %s (%d) не найден в таблице индексов").c_str(), c.Title,
                                   c.ColIndex);
    }
    RecalculateIndexes();
    if (OnChangeColumnPos) OnChangeColumnPos(this, from, to);
    RePaint();
}

void TInfoTableModel::SwapColumns(int column1, int column2)
{
    if (column1 == column2) return;
    // Bad positions are refused before anything is changed.
    if (std::min(column1, column2) < 0 || std::max(column1, column2) >= GetColsCount()) {
        char text[128];
        std::snprintf(text, sizeof text, "\n Column1 = %d; Column2 = %d; ColsCount = %d;", column1, column2,
                      GetColsCount());
        throw EInfoTableExcept(W("Перемещение столбца невозможно - НЕДОПУСТИМЫЙ ИНДЕКС !!!") + text);
    }
    for (int p : {column1, column2}) {
        const TCol& c = *cols_[static_cast<std::size_t>(p)];
        if (c.ColIndex == -1)
            throw EInfoTableExcept(W("Индекс столбца %s (%d) не найден в таблице индексов").c_str(), c.Title,
                                   c.ColIndex);
    }
    const int a = cols_[static_cast<std::size_t>(column1)]->ColIndex;
    const int b = cols_[static_cast<std::size_t>(column2)]->ColIndex;
    // indexes_ is addressed by ColIndex, not by position, so its two entries are exchanged along
    // with the columns. Both values must be read before cols_ is swapped.
    if (a >= 0 && b >= 0 && a < static_cast<int>(indexes_.size()) && b < static_cast<int>(indexes_.size()))
        std::swap(indexes_[static_cast<std::size_t>(a)], indexes_[static_cast<std::size_t>(b)]);
    BeginMoveColumns();
    std::swap(cols_[static_cast<std::size_t>(column1)], cols_[static_cast<std::size_t>(column2)]);
    EndMoveColumns();
    filler_->Swap(column1, column2);
    for (auto& r : rows_)
        r->Swap(column1, column2);
    RePaint();
}

void TInfoTableModel::ColumnMouseMove(int, int x, int, int column)
{
    if (column < 0 || column >= GetColsCount()) throw EInfoTableExcept(BadIndex(column));
    // Distance from the column's left edge to the press: a column at 100 grabbed at 130 gives 30,
    // and with the mouse at 200 its image starts at 170.
    grip_ = downX_ - dragLeft_;
    if (!ColumnDragging) {
        ColumnDragging = true;
        SetControlCursor(crDrag);
        CreateColumnBitmap();
    }
    ColumnImageX = ColumnImageXAt(x);
    // lastX_ still holds the previous position, as MouseMove updates it after this call; comparing
    // it with the held mouse position gives the direction. Standing still counts as moving left.
    SetCurrentGran(lastX_ >= ColumnImageX + grip_);
    KeepAutoScrolling(TAutoLoop::Column, ColumnScrollStep());
}

// The image's left x for the mouse at x: the image stays inside the client
// area (the mouse is held to a strip).
int TInfoTableModel::ColumnImageXAt(int x) const
{
    const int rightGrip = dragRight_ - downX_;
    const int minX = grip_ - 1 + (FixFirstColumn ? 3 : 0);
    const int maxX = ClientWidth() + 1 - rightGrip;
    // std::clamp requires its lower bound not to exceed the upper one; the inner max ensures this
    // for a column wider than the client area.
    return std::clamp(x, minX, std::max(minX, maxX)) - grip_;
}

bool TInfoTableModel::ColumnAtEdge(int imageX) const
{
    return imageX <= 30 || ClientWidth() - (imageX + (dragRight_ - dragLeft_)) <= 30;
}

// With the image within 30 pixels of a side the view moves 12 pixels that
// way; the loop ends when it can go no further.
bool TInfoTableModel::ColumnScrollStep()
{
    bool scrolled = false;
    if (ColumnAtEdge(ColumnImageX)) {
        // The left side wins when the image is near both sides, as with a very wide column.
        const bool right = ColumnImageX > 30;
        const int pos = std::max(0, right ? std::min(hPos_ + 12, TotalColsWidth() - ClientWidth()) : hPos_ - 12);
        if (pos != hPos_) {
            WMHScroll(80, pos);
            scrolled = true;
        }
        // The columns have moved under the image, so the insertion place is worked out again even
        // if the mouse did not move.
        SetCurrentGran(!right);
    }
    RePaint();
    return scrolled;
}

void TInfoTableModel::SetCurrentGran(bool movingLeft)
{
    // The leading edge of the image decides: its left edge when moving left, its right edge when
    // moving right. Adding hPos_ turns it into table coordinates.
    int a = ColumnImageX + hPos_;
    if (!movingLeft) a += dragRight_ - dragLeft_;
    const int remembered = InsertionMark;
    FindVisibleColumns();
    int e = 0, p = -1;
    bool found = false;
    for (int i = firstVisibleCol_; i >= 0 && i < lastVisibleCol_; ++i) {
        const TCol& c = *cols_[static_cast<std::size_t>(i)];
        if (!c.Visible) continue;
        // With five visible columns of 100 starting at column 0 and a = 150, the loop stops at
        // column 2 with e = 200. The mark becomes 2 when moving left and 1 when moving right.
        if (e >= a) {
            InsertionMark = movingLeft ? i : std::max(p, firstVisibleCol_);
            found = true;
            break;
        }
        e += c.GetWidth();
        p = i;
    }
    if (!found && lastVisibleCol_ >= 0) {
        const int last = lastVisibleCol_;
        int j = last;
        if (a >= hPos_ + ClientWidth())
            j = last + 1;
        else if (a < e)
            j = last - 1;
        InsertionMark = movingLeft ? j + 1 : j;
    }
    if (p == InsertionMark) --p;
    const auto movable = [&](int k) {
        return k < 0 || k >= GetColsCount() || cols_[static_cast<std::size_t>(k)]->Movable;
    };
    // The mark may not come between two immovable columns; the previous mark is kept instead.
    // Places outside the table count as movable, so the ends stay reachable.
    if (p >= firstVisibleCol_ && !movable(p) && !movable(InsertionMark)) InsertionMark = remembered;
}

void TInfoTableModel::ColumnMouseUp(TMouseButton, int, int column)
{
    if (ColumnDragging) {
        // The mark counts places with the dragged column still in its row, while ChangeColumnPos
        // counts without it: dragging column 1 to mark 4 gives target 3.
        int target = InsertionMark - (dragCol_ < InsertionMark ? 1 : 0);
        if (target < 0) target = 0;
        if (target > lastVisibleCol_) target = lastVisibleCol_;
        // The drag state is cleared before the move, so the repaint and the OnChangeColumnPos
        // handler already see a finished drag.
        DeleteColumnBitmap();
        InsertionMark = -1;
        ColumnDragging = false;
        ChangeColumnPos(dragCol_, target);
        lastSortedCol_ = target;
    }
    SetControlCursor(crDefault);
    if (column < 0 || column >= GetColsCount()) throw EInfoTableExcept(BadIndex(column));
}

void TInfoTableModel::CreateColumnBitmap()
{
    TCol& col = *cols_[static_cast<std::size_t>(dragCol_)];
    const int height = ControlHeight() - hBar_;
    // A right-aligned last column is shown stretched, so its image takes the stretched width.
    const int width = dragCol_ == lastVisibleCol_ && rightAlign_ ? col.StretchedWidth : col.GetWidth();
    work_.CreateDIB(width, height);
    ResetStyleCache();
    TCellDrawInfo info;
    info.Table = this;
    info.Width = col.GetWidth();
    info.Height = titleHeight_;
    info.Align = col.Align;
    info.State = cfHeader;
    col.TitleCell.Draw(info, &work_);
    work_.VLine(0, 0, titleHeight_, styles_[2]->GetSideColor(bsRight), styles_[2]->GetSideStyle(bsRight));
    int y = titleHeight_;
    info.Align = col.ColumnAlign;
    if (!rows_.empty() && topRow_ >= 0) {
        for (int i = topRow_; i <= lastFullRow_ && i < GetRowsCount(); ++i) {
            // Stripes go in pairs: rows 0 and 1 plain, 2 and 3 in the second colour, then plain
            // again.
            info.State = (i / 2) % 2 == 1 ? cfSecondColor : 0;
            info.Y = y;
            info.Height = rows_[static_cast<std::size_t>(i)]->GetHeight();
            rows_[static_cast<std::size_t>(i)]->Cell(dragCol_).Draw(info, &work_);
            y += info.Height;
        }
    }
    // The rest of the image is filled with empty cells, with k continuing the row numbers so that
    // the stripes do not break.
    for (int k = rows_.empty() ? 0 : lastFullRow_ + 1; y <= height; ++k) {
        info.State = (k / 2) % 2 == 1 ? cfSecondColor : 0;
        info.Y = y;
        info.Height = defRowHeight_;
        filler_->Cell(dragCol_).Draw(info, &work_);
        y += defRowHeight_;
    }
}

void TInfoTableModel::DeleteColumnBitmap() { ColumnDragging = false; }

// ---- dragging rows --------------------------------------------------------------------------

void TInfoTableModel::StartRowMoving(int, int, int y, int row)
{
    RowDragging = true;
    SetControlCursor(crDrag);
    // Finds the row's top on screen: with a title of 20, rows of 18 and top row 3, row 5 starts at
    // 56. Grabbed at 60, it then follows the mouse 4 pixels below its top.
    int top = titleHeight_;
    for (int k = std::max(topRow_, 0); k < row; ++k)
        top += rows_[static_cast<std::size_t>(k)]->GetHeight();
    grabOffset_ = y - top;
    FloatingRowY = y - grabOffset_;
    const TRow& source = *rows_[static_cast<std::size_t>(row)];
    // The dragged row is a separate row object filled from the source, and it is this one that the
    // handlers receive. OnStartMoveRow runs before the first drawing, so its changes to the row
    // show at once.
    floating_->SetCellsCount(GetColsCount());
    for (int c = 0; c < GetColsCount(); ++c)
        floating_->Cell(c) = source.Cell(c);
    floating_->Height = source.GetHeight();
    floating_->UseDefaultHeight = false;
    if (OnStartMoveRow) OnStartMoveRow(this, floating_.get());
    MoveFloatingRow(y, row);
    RePaint();
}

void TInfoTableModel::RowMouseMove(int, int x, int y, int row)
{
    KeepAutoScrolling(TAutoLoop::Row, RowScrollStep(x, y, row));
}

bool TInfoTableModel::RowAtEdge(int x, int y, bool* vertical) const
{
    const int right = std::max(0, std::min(hPos_ + 5, TotalColsWidth() - ClientWidth()));
    // A side counts as an edge only while the view can still move that way; at the end of the
    // columns vertical scrolling gets its turn.
    const bool h = (x <= 30 && hPos_ > 0) || (ClientWidth() - x <= 30 && right != hPos_);
    // The top is judged by the floating row's upper edge, the bottom by the mouse itself.
    const bool v = !(y - grabOffset_ - titleHeight_ > 30 && y < ControlHeight() - hBar_ - 30);
    if (vertical) *vertical = v;
    return h;
}

// Near a side the view moves 5 pixels sideways, else near the top or the
// bottom 5 pixels up or down; the loop ends when it can go no further.
bool TInfoTableModel::RowScrollStep(int x, int y, int row)
{
    // Comes first because the choice between up and down below reads the FloatingRowY it sets.
    MoveFloatingRow(y, row);
    bool vEdge = false;
    const bool hEdge = RowAtEdge(x, y, &vEdge);
    bool scrolled = false;
    if (hEdge) {
        const int pos = std::max(0, x > 30 ? std::min(hPos_ + 5, TotalColsWidth() - ClientWidth()) : hPos_ - 5);
        if (pos != hPos_) {
            WMHScroll(80, pos);
            scrolled = true;
        }
    } else if (vEdge) {
        const int pos = std::max(
            0, FloatingRowY - titleHeight_ > 30 ? std::min(vPos_ + 5, TotalRowsHeight() - rowsArea_) : vPos_ - 5);
        if (pos != vPos_) {
            WMVScroll(80, pos);
            scrolled = true;
        }
    }
    RePaint();
    // Unlike a selection, the loop stops as soon as nothing moved, and the next mouse move may
    // start it again.
    return scrolled;
}

void TInfoTableModel::MoveFloatingRow(int y, int row)
{
    FloatingRowY = y - grabOffset_;
    const int h = floating_->Height;
    if (OnRowMove) {
        // The probes lie 2 pixels inside the row's upper and lower edges, so merely touching a
        // neighbour does not count as covering it. Places outside the table are passed as -1.
        int up = CorrespondRow(FloatingRowY + 2), down = CorrespondRow(FloatingRowY + h - 2);
        if (up < 0 || up >= GetRowsCount()) up = -1;
        if (down < 0 || down >= GetRowsCount()) down = -1;
        OnRowMove(this, floating_.get(), up, down);
    }
    // The floating row's look: selected, cursor or its stripe.
    std::uint8_t state = 0;
    if (ShowSelecting && IsRowSelected(row)) state |= cfSelected;
    // The cursor row gets no stripe flag while the cursor is shown.
    if (!(ShowCursor && row == cursor_) && (row / 2) % 2 == 1) state |= cfSecondColor;
    work_.CreateDIB(ClientWidth(), h);
    // rowState_ and hasOwnRowHeight_ belong to the whole table; they are replaced just for this
    // one Paint call and must be put back for ordinary painting.
    const std::uint8_t saved = rowState_;
    rowState_ = state;
    FindVisibleColumns();
    ResetStyleCache();
    const bool own = hasOwnRowHeight_;
    hasOwnRowHeight_ = true;
    floating_->Paint(0, true, &work_, 0, false);
    hasOwnRowHeight_ = own;
    rowState_ = saved;
}

void TInfoTableModel::RowMouseUp()
{
    SetControlCursor(crDefault);
    // A press on a movable row that never became a drag only resets the mouse pointer.
    if (!RowDragging) return;
    RowDragging = false;
    const int h = floating_->Height;
    if (OnEndRowEvent)
        OnEndRowEvent(this, movedRow_, CorrespondRow(FloatingRowY + 2), CorrespondRow(FloatingRowY + h - 2));
    RePaint();
}

}  // namespace kestra::components
