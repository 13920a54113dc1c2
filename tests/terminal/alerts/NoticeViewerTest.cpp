// The unread-notice viewer on its own: one notice at a time from its time on,
// stepping with clamped positions, the table window named before "[" when
// the setting asks for it, and the seen notices leaving the list when it goes.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/Cp1251.h"
#include "platform/ui/Dialog.h"
#include "terminal/alerts/UnreadNoticesForm.h"

namespace {

using namespace kestra::alerts;
namespace ui = kestra::ui;

// The fixture stands in for the owner of the unread list: the viewer reads the list through a
// pointer and reaches everything else through the callbacks, which record what it asked for. The
// callbacks capture this, so view is declared last and destroyed first, while the list they change
// still exists.
struct Viewer : ::testing::Test {
    Viewer()
    {
        FormSpectatorNotifications::Services s;
        // Read at each call, so a test can turn the setting on after the viewer is built.
        s.showTableWindow = [this] { return showTableWindow; };
        s.activateTable = [this](const std::string& table) { activated.push_back(table); };
        s.showEventLog = [this] { ++eventLogs; };
        // Read notices go from the front, where the oldest are. The count is clamped to the size,
        // so erasing never runs past the end.
        s.removeRead = [this](std::size_t count) {
            unread.erase(unread.begin(), unread.begin() + static_cast<std::ptrdiff_t>(std::min(count, unread.size())));
        };
        view = std::make_unique<FormSpectatorNotifications>(std::move(s));
    }
    // The edit gives its line breaks as "\n", so a stored "\r\n" is expected here as "\n".
    std::string Shown() const
    {
        auto* edit = qobject_cast<QPlainTextEdit*>(ui::FindControl(view.get(), IDC_NOTICE_TEXT));
        return kestra::cp1251::FromUtf8(edit->toPlainText().toStdString());
    }
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(ui::FindControl(view.get(), id)); }

    std::vector<std::string> unread{"SHORDERS[10:00:01]\r\nfirst", "DEALS_TIME[10:00:02]\r\nsecond",
                                    "SECURITIES[10:00:03]\r\nthird"};
    bool showTableWindow = false;
    std::vector<std::string> activated;
    int eventLogs = 0;
    std::unique_ptr<FormSpectatorNotifications> view;
};

TEST_F(Viewer, StepsThroughTheNoticesFromTheirTimeOn)
{
    view->SetMessages(&unread);
    EXPECT_EQ(Shown(), "[10:00:01]\nfirst");
    EXPECT_TRUE(Button(IDC_NOTICE_NEXT)->isEnabled());
    EXPECT_FALSE(Button(IDC_NOTICE_PREVIOUS)->isEnabled());
    Button(IDC_NOTICE_NEXT)->click();
    Button(IDC_NOTICE_NEXT)->click();
    EXPECT_EQ(Shown(), "[10:00:03]\nthird");
    EXPECT_FALSE(Button(IDC_NOTICE_NEXT)->isEnabled());
    // Called directly, because click() on a disabled button does nothing.
    view->OnNext();  // past the last: the last stays shown
    EXPECT_EQ(view->CurrentIndex(), 2);
    EXPECT_EQ(Shown(), "[10:00:03]\nthird");
    Button(IDC_NOTICE_PREVIOUS)->click();
    EXPECT_EQ(Shown(), "[10:00:02]\nsecond");
    EXPECT_TRUE(activated.empty()) << "no table windows without the setting";
}

TEST_F(Viewer, ClosingRemovesOnlyTheNoticesShown)
{
    view->SetMessages(&unread);
    view->OnNext();
    unread.push_back("RPTRADES[10:00:04]\r\nfourth");  // arrives meanwhile
    // Destroying the viewer removes what was shown: one step from the first notice makes two, so
    // the third and the late arrival stay.
    view.reset();
    EXPECT_EQ(unread, (std::vector<std::string>{"SECURITIES[10:00:03]\r\nthird", "RPTRADES[10:00:04]\r\nfourth"}));
}

TEST_F(Viewer, AllEventsOpensTheJournalAndEmptiesTheList)
{
    view->SetMessages(&unread);
    Button(IDC_NOTICE_ALL_EVENTS)->click();
    EXPECT_EQ(eventLogs, 1);
    EXPECT_TRUE(unread.empty());
    // The list is already empty, so closing has nothing left to remove.
    view.reset();
    EXPECT_TRUE(unread.empty());
}

TEST_F(Viewer, EveryStepBringsUpTheTableNamedBeforeTheBracket)
{
    // Set before SetMessages, which already brings up the first notice's table: two steps then
    // give three activations.
    showTableWindow = true;
    view->SetMessages(&unread);
    view->OnNext();
    view->OnNext();
    EXPECT_EQ(activated, (std::vector<std::string>{"SHORDERS", "DEALS_TIME", "SECURITIES"}));
}

TEST_F(Viewer, AnEmptyListDisablesTheStepsAndKeepsTheText)
{
    std::vector<std::string> none;
    view->SetMessages(&none);
    EXPECT_FALSE(Button(IDC_NOTICE_NEXT)->isEnabled());
    EXPECT_FALSE(Button(IDC_NOTICE_PREVIOUS)->isEnabled());
    EXPECT_EQ(Shown(), "");
}

}  // namespace
