// The time scale under the mouse: the wheel scrolls, Ctrl and the wheel zoom,
// the navigator band below the time-scale strip scrolls on a click, its
// handles and the selection between them are dragged, and a drag across the
// panes pans. The control is a stand-in that records the hint and the cursor.
#include "zivozarivid/components/chartcore/Scale.h"

#include <gtest/gtest.h>

#include "platform/Calendar.h"

namespace kestra::components {
namespace {

Time64 MouseAt(int h, int mi, int s = 0)
{
    return Time64::FromValue(platform::DaysFrom2000(2024, 3, 5) * platform::kMsPerDay +
                             ((h * 60 + mi) * 60 + s) * std::int64_t{1000});
}

// The strip starts 3 pixels in, its top at 257 and 40 pixels high in a
// control 300 high: the band is rows 277 to 297. Hint text is 6 pixels a
// character.
struct FakeView final : TScaleView {
    std::int32_t ScaleLeft() const override { return 3; }
    std::int32_t ScaleTop() const override { return 257; }
    std::int32_t HorizontalScaleHeight() const override { return 40; }
    std::int32_t ViewHeight() const override { return 300; }
    std::int32_t HintTextWidth(const std::string& text) const override { return 6 * static_cast<int>(text.size()); }
    void ShowHint(int x, int y, const std::string& text, bool repaint) override
    {
        hintX = x;
        hintY = y;
        hint = text;
        hintShown = true;
        hintRepaint = repaint;
    }
    void HideHint(bool) override { hintShown = false; }
    int ScaleCursor() const override { return cursor; }
    void SetScaleCursor(int c) override { cursor = c; }

    int hintX = 0, hintY = 0;
    std::string hint;
    bool hintShown = false;
    bool hintRepaint = false;
    int cursor = 0;
};

constexpr int kMouseBand = 287;
constexpr std::int64_t kMouseAxis = 4000000;

// One trading day 4 000 000 ms long (09:59:00 to 11:05:40) on a strip 400
// pixels wide: at the whole range one pixel is 10 000 ms.
class ScaleMouse : public ::testing::Test {
protected:
    ScaleMouse() : scale(400, MouseAt(9, 0))
    {
        scale.View = &view;
        scale.Repaint = [this] { ++repaints; };
        scale.AddTime(MouseAt(10, 0));
        scale.AddTime(MouseAt(11, 4, 40));
        scale.ShowAll();
    }
    void Send(int msg, int x, int y, int keys = 0, int delta = 0)
    {
        TChartMessage m;
        m.Msg = msg;
        m.X = x;
        m.Y = y;
        m.Keys = keys;
        m.WheelDelta = delta;
        scale.MouseMessage(m);
        result = m.Result;
    }
    void Range(std::int64_t p0, std::int64_t p1) { scale.SetPositions(p0, p1); }
    std::pair<std::int64_t, std::int64_t> Range() const { return {scale.P0, scale.P1}; }
    std::pair<std::int32_t, std::int32_t> Handles()
    {
        std::int32_t l = 0, r = 0;
        scale.GetHandles(l, r);
        return {l, r};
    }

    FakeView view;
    TScale scale;
    int repaints = 0;
    long result = -1;
};

TEST_F(ScaleMouse, TheWheelScrollsAndCtrlWheelZooms)
{
    ASSERT_EQ(scale.Length(), kMouseAxis);
    ASSERT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{0, kMouseAxis}));
    struct Step {
        int keys;
        int delta;
        std::int64_t p0, p1;
    };
    const Step steps[] = {
        // At the end of the axis a scroll keeps the range where it is.
        {0, 120, 0, kMouseAxis},
        // Ctrl: zoom in by 120 pixels of 10 000 ms from the left end.
        {kMkControl, 120, 1200000, kMouseAxis},
        // Now 7 000 ms a pixel: six pixels earlier, then six later.
        {0, -120, 1158000, 3958000},
        {0, 120, 1200000, kMouseAxis},
        // Shift, a held button, or Shift with it: nothing.
        {kMkShift, 120, 1200000, kMouseAxis},
        {kMkLButton, -120, 1200000, kMouseAxis},
        // Ctrl with Shift still zooms; out by 120 pixels of 7 000 ms.
        {kMkControl | kMkShift, -120, 360000, kMouseAxis},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.keys << " " << s.delta);
        Send(kWmMouseWheel, 100, 100, s.keys, s.delta);
        EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{s.p0, s.p1}));
        EXPECT_EQ(result, 0);
    }
    // Zooming out at the start of the axis moves the right end.
    Range(0, 2000000);
    Send(kWmMouseWheel, 100, 100, kMkControl, -120);
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{0, 2600000}));
}

TEST_F(ScaleMouse, AClickInTheBandScrollsTowardsIt)
{
    Range(1200000, kMouseAxis);
    ASSERT_EQ(Handles(), (std::pair<std::int32_t, std::int32_t>{123, 403}));
    // Left of the left handle: 20 pixels earlier.
    Send(kWmLButtonDown, 50, kMouseBand);
    Send(kWmLButtonUp, 50, kMouseBand);
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{1060000, 3860000}));
    // Right of it (past the selection, off the right handle): 20 later.
    ASSERT_EQ(Handles(), (std::pair<std::int32_t, std::int32_t>{109, 389}));
    Send(kWmLButtonDown, 400, kMouseBand);
    Send(kWmLButtonUp, 400, kMouseBand);
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{1200000, kMouseAxis}));
    // Above the band, on the strip's labels: nothing.
    Send(kWmLButtonDown, 50, 270);
    Send(kWmLButtonUp, 50, 270);
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{1200000, kMouseAxis}));
}

TEST_F(ScaleMouse, AHandleIsDraggedWithItsTimeAsTheHint)
{
    Range(1200000, kMouseAxis);
    Send(kWmLButtonDown, 125, kMouseBand);
    EXPECT_EQ(scale.Mode, TScale::kModeHandle);
    EXPECT_EQ(scale.Which, 1);
    EXPECT_TRUE(view.hintShown);
    EXPECT_TRUE(view.hintRepaint);
    EXPECT_EQ(view.hint, "05.03.2024 10:19:00");
    // At the handle, 20 pixels above the band.
    EXPECT_EQ(view.hintX, 123);
    EXPECT_EQ(view.hintY, 257);
    // The range follows the left handle; the right end stays.
    Send(kWmMouseMove, 203, kMouseBand, kMkLButton);
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{2000000, kMouseAxis}));
    EXPECT_EQ(view.hintX, 203);
    EXPECT_FALSE(view.hintRepaint);
    // Onto the right handle: they stay 20 pixels apart.
    Send(kWmMouseMove, 400, kMouseBand, kMkLButton);
    EXPECT_EQ(Handles(), (std::pair<std::int32_t, std::int32_t>{383, 403}));
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{3800000, kMouseAxis}));
    const int before = repaints;
    Send(kWmLButtonUp, 400, kMouseBand);
    EXPECT_EQ(scale.Mode, TScale::kModeNone);
    EXPECT_FALSE(view.hintShown);
    EXPECT_GT(repaints, before);

    // The right handle dragged past the left one: they change places.
    Range(2000000, kMouseAxis);
    Send(kWmLButtonDown, 400, kMouseBand);
    EXPECT_EQ(scale.Which, 0);
    EXPECT_EQ(view.hint, "05.03.2024 11:05:40");
    Send(kWmMouseMove, 100, kMouseBand, kMkLButton);
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{970000, 2000000}));
    Send(kWmLButtonUp, 100, kMouseBand);
}

TEST_F(ScaleMouse, TheSelectionIsDraggedWhole)
{
    Range(2000000, kMouseAxis);
    Send(kWmLButtonDown, 300, kMouseBand);
    EXPECT_EQ(scale.Mode, TScale::kModeSelection);
    const std::string text = "05.03.2024 10:32:20 - 05.03.2024 11:05:40";
    EXPECT_EQ(view.hint, text);
    EXPECT_EQ(view.hintX, 303 - 6 * static_cast<int>(text.size()) / 2);
    // 50 pixels left: both handles move, the width is kept.
    Send(kWmMouseMove, 250, kMouseBand, kMkLButton);
    EXPECT_EQ(Handles(), (std::pair<std::int32_t, std::int32_t>{153, 353}));
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{1500000, 3500000}));
    // Far right: it stops at the end of the band.
    Send(kWmMouseMove, 390, kMouseBand, kMkLButton);
    EXPECT_EQ(Handles(), (std::pair<std::int32_t, std::int32_t>{203, 403}));
    Send(kWmLButtonUp, 390, kMouseBand);
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{2000000, kMouseAxis}));
    EXPECT_EQ(scale.Mode, TScale::kModeNone);

    // A selection of 20 pixels or fewer, let go: the span it had when it was
    // taken is centred on it.
    Range(2000000, 2100000);
    ASSERT_EQ(Handles(), (std::pair<std::int32_t, std::int32_t>{198, 218}));
    Send(kWmLButtonDown, 208, kMouseBand);
    ASSERT_EQ(scale.Mode, TScale::kModeSelection);
    Send(kWmMouseMove, 308, kMouseBand, kMkLButton);
    Send(kWmLButtonUp, 308, kMouseBand);
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{3000000, 3100000}));
}

TEST_F(ScaleMouse, ADragAcrossThePanesPans)
{
    Range(2000000, kMouseAxis);
    Send(kWmLButtonDown, 200, 100);
    EXPECT_EQ(scale.Mode, TScale::kModePan);
    // The pointer 50 pixels right: the range 50 pixels of 5 000 ms earlier.
    Send(kWmMouseMove, 250, 100, kMkLButton);
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{1750000, 3750000}));
    // 100 back: pinned at the end of the axis.
    Send(kWmMouseMove, 150, 100, kMkLButton);
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{2000000, kMouseAxis}));
    Send(kWmLButtonUp, 150, 100);
    EXPECT_EQ(scale.Mode, TScale::kModeNone);
    // Without a press, moving changes nothing.
    Send(kWmMouseMove, 100, 100);
    EXPECT_EQ(Range(), (std::pair<std::int64_t, std::int64_t>{2000000, kMouseAxis}));
}

TEST_F(ScaleMouse, AHandleShowsTheSplitCursor)
{
    Range(2000000, kMouseAxis);
    Send(kWmMouseMove, 207, kMouseBand);
    EXPECT_EQ(view.cursor, TScale::kCrHSplit);
    EXPECT_EQ(scale.Which, 1);
    Send(kWmMouseMove, 300, kMouseBand);
    EXPECT_EQ(view.cursor, TScale::kCrDefault);
    Send(kWmMouseMove, 398, kMouseBand);
    EXPECT_EQ(view.cursor, TScale::kCrHSplit);
    EXPECT_EQ(scale.Which, 0);
    // Over the handle's x but above the band: not a handle.
    Send(kWmMouseMove, 398, 200);
    EXPECT_EQ(view.cursor, TScale::kCrDefault);
}

}  // namespace
}  // namespace kestra::components
