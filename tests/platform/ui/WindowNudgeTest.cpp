// A nudged window goes through a resize and a paint twice and keeps its size.
#include "platform/ui/WindowNudge.h"

#include <QPaintEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <vector>

#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Notes the width at each resize and counts the paints of a shown window, then holds the nudge
// against that record. The record is emptied once the window is exposed and painted, so the events
// of its first showing do not count. No event loop runs between the nudge and the checks, so both
// resizes and both paints must have happened by the time it returns.
class Recorder : public QWidget {
public:
    std::vector<int> widths;  // at each resize
    int paints = 0;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        widths.push_back(e->size().width());
        QWidget::resizeEvent(e);
    }
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(WindowNudge, WidensByOnePixelAndBackRepaintingEachTime)
{
    Recorder window;
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(kestra::ui::test::WaitFor(
        [&] { return window.windowHandle() && window.windowHandle()->isExposed() && window.paints > 0; }));
    window.widths.clear();
    window.paints = 0;

    kestra::ui::NudgeWindow(window);

    EXPECT_EQ(window.widths, (std::vector<int>{201, 200}));
    // A lower bound, since further paints do no harm; the widths above must match exactly.
    EXPECT_GE(window.paints, 2);
    EXPECT_EQ(window.size(), QSize(200, 120));
}

}  // namespace
