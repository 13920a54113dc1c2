// The chart control's own drawing steps after the panes: the time-scale
// strip, the frame, the control panel and the hint box.
#include "zivozarivid/components/trend/TrendView.h"

#include <algorithm>

namespace kestra::components {

// Nothing is drawn while either end of the visible range is negative. The strip draws through the
// shared bitmap_, so a font, pen or brush set there holds for the strip calls that follow.
void TTrendView::DrawScale()
{
    TScale& scale = data_->Scale();
    if (scale.T0.GetValue() < 0 || scale.T1.GetValue() < 0) return;
    TFakeBitmap& strip = *scaleStrip_;
    TBitmap& bitmap = *bitmap_;
    const int w = strip.GetWidth();
    bitmap.Brush = {windowColor_, bsSolid};
    strip.Rectangle({0, 0, w, strip.GetHeight()});
    bitmap.Font = mainLinesFont_;
    bitmap.Pen = mainLinesPen_;
    const int h = bitmap.TextHeight("A");

    // Upper row: the finer sections, each with its text and a line at its left.
    for (const TSection& s : scale.Labels.Minor) {
        const int left = std::max(s.X1, 0);
        const int right = std::min(s.X2, w);
        // Leaving the loop relies on the sections running from left to right: once one starts past
        // the strip, so do the rest.
        if (left > w) break;
        bitmap.Brush = {windowColor_, bsSolid};
        strip.TextRect({left, 1, right, h + 1}, left + 2, 1, s.Text, false);
        strip.Line(left, 0, left, h + 1);
    }
    strip.Line(0, h + 1, w, h + 1);

    // Lower row: the whole range's sections, labelled where there is room.
    const int rowTop = h + 1;
    bitmap.Brush = {areaColor_, bsSolid};
    strip.FillRect({0, rowTop + 1, w, 2 * h + 2});
    std::string lastText;
    int lastX = 0;
    int labelWidth = 0;
    for (const TSection& s : scale.Labels.Band) {
        if (s.Text == lastText) continue;
        lastText = s.Text;
        const int x = std::max(s.X1, 0);
        // The first label drawn sets the width used for the whole row, and the next must start
        // more than twice that width after the last one. With a first label 40 wide at 0, a
        // section at 80 gets the short tick and one at 81 a label.
        if (labelWidth > 0 && x - lastX <= 2 * labelWidth) {
            strip.Line(x, rowTop, x, rowTop + 3);
            continue;
        }
        strip.Line(x, rowTop, x, rowTop + 7);
        bitmap.Brush = {areaColor_, bsSolid};
        strip.TextOut(x + 3, rowTop + 1, s.Text);
        lastX = x;
        if (labelWidth == 0) labelWidth = bitmap.TextWidth(s.Text);
    }

    // The visible range on the whole: a tinted band with two handles.
    int x1 = 0, x2 = 0;
    scale.GetHandles(x1, x2);
    // The handles become relative to the strip, as its Rectangle expects; Tint works on the bitmap
    // itself, so they are turned back into absolute columns for it.
    x1 -= strip.AbsLeft();
    x2 -= strip.AbsLeft();
    const TColor tint = scale.Mode == TScale::kModeSelection ? clGradientInactiveCaption : clInactiveCaption;
    TFakeBitmap::Tint(bitmap_.get(), tint, 128, strip.AbsLeft(x1), strip.AbsTop(rowTop), strip.AbsLeft(x2),
                      strip.AbsTop(2 * h + 2));
    bitmap.Pen = mainLinesPen_;
    bitmap.Brush = {areaColor_, bsSolid};
    strip.Rectangle({x1 - 1, rowTop, x1 + 1, 2 * h + 2});
    strip.Rectangle({x2 - 1, rowTop, x2 + 1, 2 * h + 2});
    // A clear brush keeps the closing outline from filling over the rows.
    bitmap.Brush.Style = bsClear;
    strip.Rectangle({0, 0, w, 2 * h + 2});
    bitmap.Brush.Style = bsSolid;
}

void TTrendView::DrawBorder()
{
    TFakeBitmap& c = *control_;
    const int w = c.GetWidth(), h = c.GetHeight(), b = borderWidth_;
    bitmap_->Brush = {windowColor_, bsSolid};
    c.FillRect({0, 0, b, h});
    c.FillRect({w - b, 0, w, h});
    c.FillRect({0, 0, w, b});
    c.FillRect({0, h - b, w, h});
    c.FrameRect({0, 0, w, h});
}

void TTrendView::DrawControlPanel()
{
    bitmap_->Brush = {windowColor_, bsSolid};
    controlPanel_->FillRect({0, 0, controlPanel_->GetWidth(), controlPanel_->GetHeight()});
}

void TTrendView::DrawHint()
{
    if (!hint_.Visible) return;
    constexpr int m = 10;
    TFakeBitmap& c = *control_;
    TBitmap& bitmap = *bitmap_;
    bitmap.Font = mainLinesFont_;
    bitmap.Brush = {clInfoBk, bsSolid};
    const int w = bitmap.TextWidth(hint_.Text);
    const int h = bitmap.TextHeight(hint_.Text);
    const int surfaceLeft = c.GetLeft(), surfaceTop = c.GetTop();
    const int surfaceRight = surfaceLeft + c.GetWidth(), surfaceBottom = surfaceTop + c.GetHeight();
    int left = hint_.X - m < surfaceLeft ? surfaceLeft + m : hint_.X;
    int top = hint_.Y - m < surfaceTop ? surfaceTop + m : hint_.Y;
    int right = left + w + 3;
    // The box slides left with its width kept, as 13 is the margin of 10 plus the 3 added to the
    // text width. On a surface from 0 to 200, a text 50 wide at X 180 would end at 233, so the box
    // runs from 137 to 190.
    if (surfaceRight < right + m) {
        right = surfaceRight - m;
        left = surfaceRight - w - 13;
    }
    int bottom = top + h + 2;
    if (surfaceBottom < bottom + m) {
        bottom = surfaceBottom - m;
        top = surfaceBottom - h - 12;
    }
    c.Rectangle({left, top, right, bottom});
    c.TextOut(left + 2, top + 1, hint_.Text);
}

}  // namespace kestra::components
