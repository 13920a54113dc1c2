// The first click into an edit of a panel that is not the active one makes
// the panel active and leaves the keyboard with the edit clicked, and so does
// the Tab key moving into such an edit: the keys typed next reach it.
#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>

#include "tests/platform/ui/UiTestSupport.h"
#include "tests/zivozarivid/components/screen/FakeInput.h"
#include "zivozarivid/components/FloatEdit.h"
#include "zivozarivid/components/KestraIpEdit.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/KestraTabControl.h"
#include "zivozarivid/components/panels/PanelManager.h"

namespace kestra::components {
namespace {

// An edit a host puts on a panel: the widget made and the one a click into
// it hands the keys to, and its text once "7" is typed there.
struct EditKind {
    const char* name;
    std::function<QLineEdit*(QWidget* frame)> make;
    QString typed;
};

const EditKind kEdits[] = {
    {"line edit", [](QWidget* f) { return new QLineEdit(f); }, "7"},
    // A click selects the whole "0.0" and the digit replaces it.
    {"decimal spin edit", [](QWidget* f) { return new TFloatSpinEdit(f); }, "7.0"},
    {"address field", [](QWidget* f) { return (new TKestraIpEdit(f))->IPfield2(); }, "7"},
};

class FirstClickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitPanelUnit();
        NewHost();
    }
    // A host window of its own, with no panels yet.
    void NewHost()
    {
        host_ = std::make_unique<TKestraScrollBox>();
        host_->setFrameShape(QFrame::NoFrame);
        host_->resize(600, 300);
        PanelManager().Host = host_.get();
        PanelManager().HorzScrollBar = host_->horizontalScrollBar();
        PanelManager().VertScrollBar = host_->verticalScrollBar();
    }
    void TearDown() override
    {
        host_.reset();
        FinalizePanelUnit();
    }
    // A panel whose frame holds one edit of the kind; the edit the keys go to.
    QLineEdit* PanelWith(const EditKind& kind, int left)
    {
        auto* p = new TActivePanel(host_->Client());
        p->Initialize();
        auto* frame = new QWidget(p);
        QLineEdit* edit = kind.make(frame);
        QWidget* outer = edit;
        while (outer->parentWidget() != frame)
            outer = outer->parentWidget();
        outer->setGeometry(10, 10, 150, 24);
        p->SetFrame(frame);
        p->ChangeBounds(left, 0, 280, 200);
        p->show();
        return edit;
    }
    bool ShowHost()
    {
        host_->show();
        host_->activateWindow();
        return QTest::qWaitForWindowActive(host_.get(), kestra::ui::test::kWindowSystemWaitMs);
    }
    static TActivePanel* PanelOf(QWidget* w)
    {
        while (w && !dynamic_cast<TActivePanel*>(w))
            w = w->parentWidget();
        return dynamic_cast<TActivePanel*>(w);
    }
    std::unique_ptr<TKestraScrollBox> host_;
};

TEST_F(FirstClickTest, TheEditClickedInAnInactivePanelTakesTheKeys)
{
    test::FakeInput hands;
    ASSERT_TRUE(hands.Ready());
    for (const EditKind& kind : kEdits) {
        SCOPED_TRACE(kind.name);
        NewHost();
        QLineEdit* other = PanelWith(kEdits[0], 0);
        QLineEdit* edit = PanelWith(kind, 300);
        ASSERT_TRUE(ShowHost());
        // The other panel's edit holds the keys, its panel is the active one.
        ASSERT_TRUE(hands.Click(other));
        ASSERT_TRUE(hands.Click(other));
        ASSERT_EQ(PanelManager().ActivePanel(), PanelOf(other));
        ASSERT_EQ(QApplication::focusWidget(), other);

        ASSERT_TRUE(hands.Click(edit));
        EXPECT_EQ(PanelManager().ActivePanel(), PanelOf(edit));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        ASSERT_TRUE(hands.Type('7'));
        EXPECT_EQ(edit->text(), kind.typed);
        EXPECT_EQ(other->text(), "");

        // And back, into the panel now inactive: one click again.
        ASSERT_TRUE(hands.Click(other));
        EXPECT_EQ(PanelManager().ActivePanel(), PanelOf(other));
        EXPECT_EQ(QApplication::focusWidget(), other);
        ASSERT_TRUE(hands.Type('5'));
        EXPECT_EQ(other->text(), "5");
    }
}

TEST_F(FirstClickTest, TabIntoAnInactivePanelActivatesItAndKeepsTheKeysInTheEdit)
{
    test::FakeInput hands;
    ASSERT_TRUE(hands.Ready());
    QLineEdit* first = PanelWith(kEdits[0], 0);
    QLineEdit* second = PanelWith(kEdits[0], 300);
    QWidget::setTabOrder(first, second);
    ASSERT_TRUE(ShowHost());
    ASSERT_TRUE(hands.Click(first));
    ASSERT_EQ(PanelManager().ActivePanel(), PanelOf(first));

    ASSERT_TRUE(hands.Tab());
    EXPECT_EQ(PanelManager().ActivePanel(), PanelOf(second));
    EXPECT_EQ(QApplication::focusWidget(), second);
    ASSERT_TRUE(hands.Type('7'));
    EXPECT_EQ(second->text(), "7");
}

// A click on a panel's body, where no control takes the keys, still gives
// them to the panel, as a click on its title does.
TEST_F(FirstClickTest, AClickBesideTheControlsGivesThePanelTheKeys)
{
    test::FakeInput hands;
    ASSERT_TRUE(hands.Ready());
    QLineEdit* first = PanelWith(kEdits[0], 0);
    QLineEdit* second = PanelWith(kEdits[0], 300);
    ASSERT_TRUE(ShowHost());
    ASSERT_TRUE(hands.Click(first));
    ASSERT_EQ(QApplication::focusWidget(), first);

    ASSERT_TRUE(hands.Click(second->parentWidget(), QPoint(200, 120)));
    EXPECT_EQ(PanelManager().ActivePanel(), PanelOf(second));
    EXPECT_EQ(QApplication::focusWidget(), PanelOf(second));
    ASSERT_TRUE(hands.Click(PanelOf(first), QPoint(100, 5)));
    EXPECT_EQ(PanelManager().ActivePanel(), PanelOf(first));
    EXPECT_EQ(QApplication::focusWidget(), PanelOf(first));
}

}  // namespace
}  // namespace kestra::components
