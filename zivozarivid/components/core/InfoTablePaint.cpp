// Painting of the table into its buffer, the scroll model and the blending of
// the drag images.
#include <algorithm>

#include "zivozarivid/components/core/InfoTableModel.h"

namespace kestra::components {

// ---- scroll model -----------------------------------------------------------------

void TInfoTableModel::CalcVH_Scroll()
{
    const int w = SystemScrollBarWidth();
    const int width = ControlWidth(), height = ControlHeight();
    // The two bars depend on each other, since each takes room from the other direction, so the
    // pair is worked out twice. With bars 16 wide, a width of 200, columns of 190 and rows too
    // tall for the control, the first pass gives hBar_ 0 and vBar_ 16. The second finds 184 < 190,
    // sets hBar_ to 16 and tests the rows again against the smaller height.
    hBar_ = vBar_ = 0;
    if (visibleHScroll_ && visibleVScroll_) {
        hBar_ = width < TotalColsWidth() ? w : 0;
        vBar_ = height - titleHeight_ - hBar_ < TotalRowsHeight() ? w : 0;
        hBar_ = width - vBar_ < TotalColsWidth() ? w : 0;
        vBar_ = height - titleHeight_ - hBar_ < TotalRowsHeight() ? w : 0;
    } else if (visibleHScroll_) {
        hBar_ = width < TotalColsWidth() ? w : 0;
    } else if (visibleVScroll_) {
        vBar_ = height - titleHeight_ < TotalRowsHeight() ? w : 0;
    }
    rowsArea_ = height - titleHeight_ - hBar_;
}

void TInfoTableModel::SetUpScrollBars()
{
    if (destroying_) return;
    CalcColsWidth();
    CalcVH_Scroll();
    // Code -1 matches no case, so the old position is only clamped to the new range. WMHScroll
    // ends in WMVScroll, so this one call refreshes both directions and repaints.
    WMHScroll(-1, NoValue);
}

void TInfoTableModel::WMVScroll(int code, int position)
{
    rowsArea_ = ControlHeight() - titleHeight_ - hBar_;
    // The page is one more than the view, which makes max the total height less rowsArea_: rows of
    // 1000 in an area of 300 give a page of 301 and a last position of 700. Rows that fit give 0.
    const int page = rowsArea_ + 1;
    const int max = std::max(TotalRowsHeight() - page + 1, 0);
    int cur = vPos_;
    bool resetSelection = true;
    scrolling_ = TScrolling::Vertical;
    // Code 5 comes repeatedly while vThumb_ is set, so focus is requested for the first one only;
    // code 4 ends the series. Code 7 takes no focus when inSetRowsCount_ is set.
    const bool focus =
        (code >= 0 && code <= 3) || code == 6 || (code == 7 && !inSetRowsCount_) || (code == 5 && !vThumb_);
    if (focus) SetFocus();
    switch (code) {
    case 0: cur = std::max(0, cur - defRowHeight_); break;
    case 1: cur = std::min(max, cur + defRowHeight_); break;
    case 2: cur = std::max(0, cur - page); break;
    case 3: cur = std::min(max, cur + page); break;
    case 4: vThumb_ = false; break;
    case 5:
        cur = position;
        vThumb_ = true;
        break;
    case 6: cur = 0; break;
    case 7: {
        cur = max;
        // The remembered row numbers are moved along with the position, so that the last visible
        // row is already the last row before PaintRows works them out anew. A topRow_ of -1 means
        // there is nothing to move.
        const int shift = GetRowsCount() - 1 - lastVisibleRow_;
        if (topRow_ >= 0) {
            topRow_ += shift;
            lastFullRow_ += shift;
            lastVisibleRow_ += shift;
        }
        break;
    }
    case 80:
    case 81:
        cur = position != NoValue && position > 0 ? std::min(position, max) : 0;
        // Code 80 is also used for refreshes by the other methods, so it leaves the selection
        // fields alone, while 81 lets an inverted range be reset below.
        if (code == 80) resetSelection = false;
        break;
    default: break;
    }
    scrolling_ = TScrolling::None;
    // This clamp also pulls back an old position that has become too large, for instance after
    // rows were removed or the control grew.
    vPos_ = std::max(std::min(cur, max), 0);
    ApplyScrollBar(true, visibleVScroll_ ? TotalRowsHeight() : 0, page, vPos_);
    if (resetSelection && selFirst_ > selLast_) selAnchor_ = selFirst_ = selLast_ = -1;
    RePaint();
    // Holds only while the vertical bar is shown and the last row is in view; a table that fits
    // without a bar does not count as following.
    followBottom_ = vBar_ > 0 && lastVisibleRow_ == GetRowsCount() - 1;
}

void TInfoTableModel::WMHScroll(int code, int position)
{
    const int page = ClientWidth() + 1;
    const int max = std::max(TotalColsWidth() - page + 1, 0);
    int cur = hPos_;
    scrolling_ = TScrolling::Horizontal;
    if ((code >= 0 && code <= 3) || code == 6 || code == 7 || (code == 5 && !hThumb_)) SetFocus();
    switch (code) {
    case 0: cur = std::max(0, cur - defRowHeight_); break;
    case 1: cur = std::min(max, cur + defRowHeight_); break;
    case 2: cur = std::max(0, cur - page); break;
    case 3: cur = std::min(max, cur + page); break;
    case 4: hThumb_ = false; break;
    case 5:
        cur = position;
        hThumb_ = true;
        break;
    case 6: cur = 0; break;
    case 7: cur = max; break;
    case 80: cur = position != NoValue && position > 0 ? std::min(position, max) : 0; break;
    default: break;
    }
    scrolling_ = TScrolling::None;
    hPos_ = std::clamp(cur, 0, max);
    ApplyScrollBar(false, visibleHScroll_ ? TotalColsWidth() : 0, page, hPos_);
    // There is no repaint of its own here: the vertical handler, called with the unchanged
    // position, clamps, updates its bar and repaints for both.
    WMVScroll(80, vPos_);
}

// ---- painting --------------------------------------------------------------------

void TInfoTableModel::FindVisibleColumns()
{
    // Both stay -1 when no column is visible, and the painters test for that. Columns between the
    // two may still be hidden, so loops over the range have to check Visible again.
    firstVisibleCol_ = lastVisibleCol_ = -1;
    for (int i = 0; i < GetColsCount(); ++i)
        if (cols_[static_cast<std::size_t>(i)]->Visible) {
            if (firstVisibleCol_ < 0) firstVisibleCol_ = i;
            lastVisibleCol_ = i;
        }
}

void TInfoTableModel::Paint()
{
    if (destroying_) return;
    if (autoPaint_) {
        rowsArea_ = ControlHeight() - titleHeight_ - hBar_;
        if (buffer_.SetSize(ControlWidth(), ControlHeight())) {
            // A new buffer size changes what fits, so the bars are set up first. That path ends in
            // RePaint, which is why this call returns without drawing the buffer.
            fullRedraw_ = true;
            scrollFromPaint_ = true;
            SetUpScrollBars();
            scrollFromPaint_ = false;
            return;
        }
        // Without this flag the finished buffer is simply shown again. The column range has to be
        // found before rows and title use it, and the drag images come after both because Blend
        // mixes with the pixels already there.
        if (fullRedraw_) {
            fullRedraw_ = false;
            buffer_.Fill(styles_[0]->GetCellColor());
            FindVisibleColumns();
            PaintRows();
            PaintTitle();
            if (ColumnDragging) DrawColumnBitmap();
            // The mark stands at the left edge of column InsertionMark, in title height. With
            // widths 80 and 60, a mark of 2 and hPos_ 20, x is 140 - 1 - 20 = 119 and the bar runs
            // from 119 to 122.
            if (InsertionMark > 0 && InsertionMark <= lastVisibleCol_ && lastVisibleCol_ >= 0) {
                int x = 0;
                for (int i = firstVisibleCol_; i < InsertionMark; ++i)
                    if (cols_[static_cast<std::size_t>(i)]->Visible)
                        x += cols_[static_cast<std::size_t>(i)]->GetWidth();
                x = x - 1 - hPos_;
                buffer_.FillRect({x, 0, x + 3, titleHeight_}, GranColor);
            }
            if (RowDragging) DrawRowBitmap();
            if (hBar_ == 0) buffer_.HLine(0, ControlWidth() - 1, ControlHeight() - 1, styles_[0]->GetSideColor(bsLeft));
        }
    }
    DrawRaster();
}

void TInfoTableModel::PaintRows()
{
    const int count = GetRowsCount();
    int top = 0;
    if (!hasOwnRowHeight_) {
        // The position is rounded up to a whole row, so the top row is never cut: 45 with rows of
        // 20 gives row 3. Rounding up also lets the last row fit at the end of the range, where
        // rounding down would start one row too early.
        top = (vPos_ + defRowHeight_ - 1) / defRowHeight_;
    } else if (count > 0 && vPos_ != 0) {
        // The same rounding up with individual heights: for 30, 20, 50 and vPos_ 40, the sum grows
        // from 30 to 50 and row 2 becomes the top one.
        int t = 1, sum = rows_[0]->GetHeight();
        while (t < count - 1 && sum < vPos_)
            sum += rows_[static_cast<std::size_t>(t++)]->GetHeight();
        top = t;
    }
    topRow_ = count > 0 ? std::min(top, count - 1) : -1;
    rowState_ = 0;
    ResetStyleCache();
    int y = titleHeight_;
    const int bottom = ControlHeight() - hBar_;
    int i = top;
    for (; i < count && y <= bottom; ++i) {
        // The rows beside the cursor get marks of their own because they draw, or leave out, the
        // lines they share with it; see TRow::Paint.
        int mark = 0;
        if (ShowCursor) {
            if (i == cursor_ - 1) mark = 1;
            if (i == cursor_) mark = 2;
            if (i == cursor_ + 1) mark = 3;
        }
        rowState_ = 0;
        // Bands are two rows high: 0 and 1 plain, 2 and 3 in the second colour. They follow the
        // row number, not the screen position, so they move with the rows when scrolling.
        if ((i / 2) % 2 == 1) rowState_ |= cfSecondColor;
        if (mark == 2) rowState_ |= cfCursor;
        // A selection made of the cursor row alone is not shown as selected; the cursor look is
        // enough.
        if (ShowSelecting && IsRowSelected(i) && !(i == cursor_ && selFirst_ == i && selLast_ == i))
            rowState_ |= cfSelected;
        TRow& row = *rows_[static_cast<std::size_t>(i)];
        row.Paint(y, i == 0, nullptr, mark, i == count - 1);
        y += row.GetHeight();
    }
    rowsBottom_ = y;
    if (count > 0) {
        lastVisibleRow_ = std::min(std::max(0, i - 1), count - 1);
        // If y has passed the bottom edge, the last painted row is cut off and the one before it
        // is the last full row. SetVisibleRow relies on this difference.
        lastFullRow_ = std::max(0, i - 1) - (y > bottom ? 1 : 0);
    }
    rowState_ = 0;
    ResetStyleCache();
    while (y <= bottom) {
        // The filler rows go on counting from i, so the bands continue without a break below the
        // last real row.
        rowState_ = (i / 2) % 2 == 1 ? cfSecondColor : 0;
        filler_->Paint(y, false, nullptr, 0, false);
        y += defRowHeight_;
        ++i;
    }
    rowState_ = 0;
}

void TInfoTableModel::PaintTitle()
{
    firstColLeftX_ = firstColRightX_ = 0;
    if (firstVisibleCol_ < 0) return;
    TCellDrawInfo info;
    info.Table = this;
    info.Height = titleHeight_;
    info.State = cfHeader;
    const int client = ClientWidth();
    // Titles start one pixel further right than the cells of the rows; at hPos_ 0 the line drawn
    // at the end of this method fills the free pixel column.
    int x = 1 - hPos_;
    int leftOfView = 0, lastLeftRight = 0;
    bool anyLeft = false;
    for (int i = firstVisibleCol_; i <= lastVisibleCol_; ++i) {
        TCol& col = *cols_[static_cast<std::size_t>(i)];
        if (!col.Visible) continue;
        const int right = x + col.GetWidth();
        info.Align = col.Align;
        if (right < 2) {
            ++leftOfView;
            anyLeft = true;
            lastLeftRight = right;
        } else {
            info.Width = col.GetWidth();
            if (i == lastVisibleCol_ && rightAlign_) {
                col.StretchedWidth = client - x;
                info.Width = col.StretchedWidth;
            }
            info.X = x;
            info.Y = 0;
            col.TitleCell.Draw(info);
        }
        x = right;
        if (x >= client) break;
    }
    // The first column in view, for the Left and Right keys.
    int j = firstVisibleCol_;
    for (int n = leftOfView; n > 0 && j < GetColsCount(); ++j)
        if (cols_[static_cast<std::size_t>(j)]->Visible) --n;
    j = std::min(j, GetColsCount() - 1);
    // Turns the screen edge back into a scroll position. With widths 50, 60 and 70 and hPos_ 55,
    // the first title ends at -4, so the left edge is 55 - 4 = 51 and the right one 51 + 60 = 111.
    int left = std::max(0, hPos_ + (anyLeft ? lastLeftRight : 0));
    if (!anyLeft && j > 0) left -= cols_[static_cast<std::size_t>(j - 1)]->GetWidth();
    firstColLeftX_ = left;
    firstColRightX_ = left + cols_[static_cast<std::size_t>(j)]->GetWidth();
    if (hPos_ == 0)
        buffer_.VLine(0, 0, titleHeight_, styles_[2]->GetSideColor(bsRight), styles_[2]->GetSideStyle(bsRight));
}

void TRow::Paint(int y, bool first, TKestraBitmap* canvas, int mark, bool last)
{
    TInfoTableModel& t = *Table;
    if (t.firstVisibleCol_ < 0) t.FindVisibleColumns();
    if (t.firstVisibleCol_ < 0) return;
    TCellDrawInfo info;
    info.Table = &t;
    info.Y = y;
    info.Height = GetHeight();
    // A row with its own state ignores the banding, cursor and selection bits that PaintRows put
    // into rowState_. The end line is decided separately and applies in both cases.
    std::uint8_t state = HasOwnState ? OwnState : t.rowState_;
    state = static_cast<std::uint8_t>(t.showEndLine_ && last ? state | cfBottomBlack : state & ~cfBottomBlack);
    int x = -t.hPos_;
    const int limit = t.ClientWidth();
    for (int i = t.firstVisibleCol_; i <= t.lastVisibleCol_; ++i) {
        TCol& col = *t.cols_[static_cast<std::size_t>(i)];
        if (!col.Visible || col.GetWidth() <= 0) continue;
        info.LeftWidth = info.RightWidth = info.TopWidth = info.BottomWidth = 1;
        info.Width = col.GetWidth();
        info.Align = col.ColumnAlign;
        info.GroupDigits = col.Style == csFixed || col.Style == csInteger;
        info.State = state;
        // The cursor row draws no top line. With borders on, its frame is closed by the row above,
        // which colours its bottom line (mark 1); with borders off, the row below draws the
        // separating top line instead (mark 3).
        if (state & cfCursor) {
            info.TopWidth = 0;
            info.BottomWidth = t.ShowCursorBorders ? 1 : 0;
            info.State = static_cast<std::uint8_t>(info.State & ~(cfFrameLeft | cfFrameRight));
            if (t.ShowCursorBorders) {
                if (i == t.firstVisibleCol_) info.State |= cfFrameLeft;
                if (i == t.lastVisibleCol_) info.State |= cfFrameRight;
            }
        } else {
            info.TopWidth = first || (mark == 3 && !t.ShowCursorBorders) ? 1 : 0;
            if (mark == 1 && t.ShowCursorBorders)
                info.State |= cfBottomCursorColor;
            else
                info.State = static_cast<std::uint8_t>(info.State & ~cfBottomCursorColor);
        }
        // Neighbouring cells share one vertical line, so only the last column draws a right one,
        // with either one more pixel of width or all the space up to the client edge.
        if (i != t.lastVisibleCol_)
            info.RightWidth = 0;
        else
            info.Width = t.rightAlign_ ? limit - x : col.GetWidth() + 1;
        info.X = x;
        TCell& cell = Cell(i);
        if (t.IsColumnStdFilling(col.ColIndex)) {
            cell.Draw(info, canvas);
        } else {
            // Columns outside the standard filling hold no text between paints: it is fetched from
            // the object for this draw and cleared again. Code that reads Cell().Text directly
            // cannot count on it for such columns.
            t.CellText(Object, col.ColIndex, &cell.Text);
            cell.Draw(info, canvas);
            cell.Text.clear();
        }
        x += col.GetWidth();
        if (x >= limit) break;
    }
}

// ---- drag images -------------------------------------------------------------------

void TInfoTableModel::Blend(const TKestraBitmap& image, int srcX, int dstX, int count, int dstLine0, int blueBoost)
{
    const int a = alphaBlend_;
    for (int r = 0; r < image.Height(); ++r) {
        const int line = dstLine0 + r;
        if (line < 0 || line >= buffer_.Height()) continue;
        for (int i = 0; i < count; ++i) {
            const int x = dstX + i;
            if (x < 0 || x >= buffer_.Width()) continue;
            const TRgb s = image.Pixel(srcX + i, r), d = buffer_.Pixel(x, line);
            // The weight is a/256: with a = 128, a source of 200 over 100 gives 150. Only blue
            // gets the boost, which tints the image and is why blue alone needs the limit of 255.
            // Target pixels outside the buffer are skipped, but the caller must keep srcX + count
            // within the image.
            const int red = RgbRed(d) + (((RgbRed(s) - RgbRed(d)) * a) >> 8);
            const int green = RgbGreen(d) + (((RgbGreen(s) - RgbGreen(d)) * a) >> 8);
            const int blue = std::min(255, RgbBlue(d) + (((RgbBlue(s) - RgbBlue(d)) * a) >> 8) + blueBoost);
            buffer_.SetPixel(x, line, RGBColor(red, green, blue));
        }
    }
}

void TInfoTableModel::DrawColumnBitmap()
{
    const int x = ColumnImageX;
    int srcX = 0, count;
    if (x < 0) {
        // An image pushed past the left edge loses its left part: 120 wide at x = -30, it is read
        // from column 30 and 90 columns are drawn at 0. Completely outside, count is 0 or less.
        srcX = std::min(-x, work_.Width());
        count = work_.Width() - srcX;
    } else {
        count = std::min(work_.Width(), ControlWidth() - x);
    }
    if (count <= 0) return;
    Blend(work_, srcX, std::max(x, 0), count, 0, 50);
}

// FloatingRowY may be negative or near the bottom, as Blend skips lines outside the buffer.
void TInfoTableModel::DrawRowBitmap() { Blend(work_, 0, 0, std::min(ClientWidth(), work_.Width()), FloatingRowY, 100); }

}  // namespace kestra::components
