/*
 * Checks the life of a pop-up window of which one at most is open: showing it, placing it and the
 * ways it closes. COncePopup makes its view through viewFactory and puts it into a COncePopupFrame
 * inside the main frame. The tests hold frames in QPointers, which turn null when the window is
 * destroyed, and let the event loop run before they look.
 */
#include "tests/terminal/shell/PanelTestSupport.h"

#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "terminal/shell/OncePopup.h"
#include <QLineEdit>
#include <QMdiArea>
#include <QVBoxLayout>

namespace kestra::shell {
namespace {

// A pop-up view with an edit field that takes the focus.
class PopupView : public ui::View {
public:
    PopupView()
    {
        auto* layout = new QVBoxLayout(this);
        // Parented to the view, which therefore deletes it.
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        resize(200, 100);
    }
    QLineEdit* edit;
};

class OncePopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main.resize(900, 700);
        main.show();
        QApplication::setActiveWindow(&main);
        other = new ui::ChildFrame;
        // A second, ordinary child window, active at first. It gives the tests something to switch
        // to and must survive whatever closes the pop-up.
        other->SetView(new ui::View);
        main.AddChild(other);
        other->show();
        main.MdiArea()->setActiveSubWindow(other);
        popup.viewFactory = [] { return new PopupView; };
        popup.owner = &owner;
    }
    int PopupFrames()
    {
        int n = 0;
        for (ui::ChildFrame* f : main.Children())
            n += qobject_cast<COncePopupFrame*>(f) != nullptr;
        return n;
    }

    ui::MainFrame main;
    // A QPointer, so a test can tell whether the ordinary window was closed by mistake.
    QPointer<ui::ChildFrame> other;
    QObject owner;
    // Declared last and so destroyed first, while the main frame and the owner still exist.
    COncePopup popup;
};

TEST_F(OncePopupTest, OnlyOnePopupAfterTwoShows)
{
    QPointer<COncePopupFrame> first = popup.Show(&main);
    ASSERT_TRUE(first);
    QPointer<COncePopupFrame> second = popup.Show(&main);
    // The first frame is checked after the event loop has run, when its closing is complete.
    test::Settle();
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(PopupFrames(), 1);
    EXPECT_EQ(main.MdiArea()->activeSubWindow(), second.data());
    // The view reaches its caller through the frame.
    EXPECT_EQ(second->GetPopup(), &popup);
    EXPECT_EQ(second->GetPopup()->owner, &owner);
    // The replaced window's document must go too, or documents would pile up with each show.
    EXPECT_EQ(popup.GetTemplate()->Documents().size(), 1u);
}

TEST_F(OncePopupTest, PlacedAtTheAnchorPlusTheOffset)
{
    // Anchors are screen coordinates, while a child frame's position counts from the viewport.
    // Adding the origin here makes the expected position plain: 300 + 6 and 200 - 1 give (306,
    // 199).
    const QPoint origin = main.MdiArea()->viewport()->mapToGlobal(QPoint(0, 0));
    struct Case {
        int anchorX, anchorY, offsetX, offsetY;
    } cases[] = {{100, 50, 5, 5}, {300, 200, 6, -1}};
    for (const Case& c : cases) {
        popup.anchorX = origin.x() + c.anchorX;
        popup.anchorY = origin.y() + c.anchorY;
        popup.offsetX = c.offsetX;
        popup.offsetY = c.offsetY;
        COncePopupFrame* frame = popup.Show(&main);
        ASSERT_NE(frame, nullptr);
        test::Settle();
        EXPECT_EQ(frame->pos(), QPoint(c.anchorX + c.offsetX, c.anchorY + c.offsetY));
    }
}

TEST_F(OncePopupTest, ClosedWhenAnotherWindowIsActivated)
{
    // Kept in a QPointer because the frame deletes itself, after which a plain pointer would
    // dangle.
    QPointer<COncePopupFrame> frame = popup.Show(&main);
    test::Settle();
    ASSERT_TRUE(frame);
    main.MdiArea()->setActiveSubWindow(other);
    ASSERT_TRUE(test::WaitFor([&] { return frame.isNull(); }));
    EXPECT_TRUE(other);
    EXPECT_EQ(PopupFrames(), 0);
    EXPECT_TRUE(popup.GetTemplate()->Documents().empty());
}

TEST_F(OncePopupTest, ClosedByEscapeFromAnyChild)
{
    QPointer<COncePopupFrame> frame = popup.Show(&main);
    test::Settle();
    ASSERT_TRUE(frame);
    // The cast holds because this fixture's factory makes nothing but PopupView.
    auto* view = static_cast<PopupView*>(frame->GetActiveView());
    test::Key(view->edit, Qt::Key_A, "a");
    test::Settle();
    EXPECT_TRUE(frame);  // other keys do nothing
    // The key goes to the edit field, not to the frame, so the frame has to catch Esc on its
    // children's behalf.
    test::Key(view->edit, Qt::Key_Escape);
    ASSERT_TRUE(test::WaitFor([&] { return frame.isNull(); }));
    // Esc elsewhere leaves other windows alone.
    test::Key(other, Qt::Key_Escape);
    test::Settle();
    EXPECT_TRUE(other);
}

TEST_F(OncePopupTest, DestroyingThePopupObjectClosesItsWindow)
{
    QPointer<COncePopupFrame> frame;
    {
        COncePopup scoped;
        // No owner is set here; showing the pop-up does not need one.
        scoped.viewFactory = [] { return new PopupView; };
        frame = scoped.Show(&main);
        ASSERT_TRUE(frame);
    }
    test::Settle();
    EXPECT_TRUE(frame.isNull());
}

}  // namespace
}  // namespace kestra::shell
