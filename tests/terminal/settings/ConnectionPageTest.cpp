// The "Соединение" page over a settings store of its own: what each control
// change stores, what it enables, and what its limits refuse.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/Config.h"
#include "terminal/settings/ConnectionPage.h"
#include "tests/common/TestSupport.h"

namespace kestra::settings {
namespace {

namespace uit = kestra::ui::testing;

// The store in a program folder of its own.
CConfig::Environment Env(const std::filesystem::path& folder)
{
    CConfig::Environment env;
    env.programFolder = folder;
    env.tempFolder = folder;
    env.loadRiskPlugin = false;
    return env;
}

// Members are built in this order and destroyed in reverse: config needs the folder's path when it
// is built, and page, declared last, goes first, while the config and boxes it was given still
// exist. New members belong above page.
struct ConnectionPage : ::testing::Test {
    kestra::test::TempDir folder;
    CConfig config{Env(folder.path())};
    // As loading the main settings leaves it: a usable speed range.
    ConnectionPage() { config.ApplySpeedIndicator(); }
    // Loads the page from the store as it stands, so a test sets its stored values before calling
    // this. A second call puts a new page in place of the old one.
    void Open()
    {
        page = std::make_unique<CFormCfgConnection>(config, boxes);
        page->OnInitialUpdate();
    }
    QLineEdit* Edit(int id) { return page->Control<QLineEdit>(id); }
    QCheckBox* Box(int id) { return page->Control<QCheckBox>(id); }
    // setText puts the whole text in at once, so the page sees one change to "750" and not "7",
    // "75", "750". Qt reports it through textChanged, not textEdited.
    void Type(int id, const char* text) { Edit(id)->setText(QString::fromUtf8(text)); }

    uit::FakeMessageBoxService boxes;
    uit::DialogScript script;
    std::unique_ptr<CFormCfgConnection> page;
};

TEST_F(ConnectionPage, LoadsTheStoreAndDisablesThePeriodWhenNotRefreshing)
{
    // A stored period of 0 is itself the "no refresh" state: the box is expected checked from it,
    // with no separate flag set here.
    config.SetRefreshTime(0);
    config.Main().speedIndMin = 2;
    config.Main().speedIndMax = 30;
    config.Main().delayedOrders = true;
    Open();
    EXPECT_EQ(Edit(IDC_CONN_PERIOD)->text(), "0");
    EXPECT_FALSE(Edit(IDC_CONN_PERIOD)->isEnabled());
    EXPECT_TRUE(Box(IDC_CONN_NO_REFRESH)->isChecked());
    EXPECT_EQ(Edit(IDC_CONN_LOW)->text(), "2");
    EXPECT_EQ(Edit(IDC_CONN_HIGH)->text(), "30");
    EXPECT_TRUE(Box(IDC_CONN_RESEND)->isChecked());
}

// Stored delays beyond the spins' ranges (0 to 200, 1 to 200) show whole in
// the edits and in the spins, never held to 200; a step goes on from them.
TEST_F(ConnectionPage, StoredDelaysBeyondTheSpinsShowWhole)
{
    config.Main().speedIndMin = 250;
    config.Main().speedIndMax = 500;
    Open();
    EXPECT_EQ(Edit(IDC_CONN_LOW)->text(), "250");
    EXPECT_EQ(Edit(IDC_CONN_HIGH)->text(), "500");
    EXPECT_EQ(page->Control<QSpinBox>(IDC_CONN_LOW_SPIN)->value(), 250);
    EXPECT_EQ(page->Control<QSpinBox>(IDC_CONN_HIGH_SPIN)->value(), 500);
    // A spin that had cut the stored 500 to its upper end of 200 would step to 199 here.
    page->Control<QSpinBox>(IDC_CONN_HIGH_SPIN)->stepDown();
    EXPECT_EQ(Edit(IDC_CONN_HIGH)->text(), "499");
}

TEST_F(ConnectionPage, RefreshPeriodAndNoRefreshBox)
{
    config.SetRefreshTime(2500);
    Open();
    EXPECT_TRUE(Edit(IDC_CONN_PERIOD)->isEnabled());
    EXPECT_FALSE(Box(IDC_CONN_NO_REFRESH)->isChecked());

    Type(IDC_CONN_PERIOD, "750");
    EXPECT_EQ(config.GetRefreshTime(), 750);

    // Typing 0 stops the refresh.
    Type(IDC_CONN_PERIOD, "0");
    // The typed 0 also disables the edit it was typed in, so from here the box is the way back to
    // a period.
    EXPECT_EQ(config.GetRefreshTime(), 0);
    EXPECT_FALSE(Edit(IDC_CONN_PERIOD)->isEnabled());
    EXPECT_TRUE(Box(IDC_CONN_NO_REFRESH)->isChecked());

    // Unchecking restores a second.
    Box(IDC_CONN_NO_REFRESH)->click();
    // The period comes back as a fixed 1000, neither the 2500 first loaded nor the 750 typed last.
    EXPECT_EQ(config.GetRefreshTime(), 1000);
    EXPECT_TRUE(Edit(IDC_CONN_PERIOD)->isEnabled());
    EXPECT_EQ(Edit(IDC_CONN_PERIOD)->text(), "1000");

    // Checking it stops the refresh again.
    Box(IDC_CONN_NO_REFRESH)->click();
    EXPECT_EQ(config.GetRefreshTime(), 0);
    EXPECT_FALSE(Edit(IDC_CONN_PERIOD)->isEnabled());
    EXPECT_TRUE(script.Boxes().empty());
}

TEST_F(ConnectionPage, ValuesOutOfTheirLimitsAreRefusedAndNothingIsStored)
{
    struct Case {
        int control;
        const char* text;
    };
    // With 1 and 20 stored, a low of 200 is not below the high, and a high of 0 is not above the
    // low. A high of 201 is above the low but one past the spin's 200, and 300001 is one past the
    // longest period accepted below.
    const Case cases[] = {
        {IDC_CONN_PERIOD, "300001"}, {IDC_CONN_PERIOD, "-1"}, {IDC_CONN_LOW, "200"},
        {IDC_CONN_HIGH, "0"},        {IDC_CONN_HIGH, "201"},
    };
    for (const Case& c : cases) {
        // Each case starts again from the same stored values and a new page, so a refused text
        // cannot carry over into the next case.
        config.SetRefreshTime(2000);
        config.Main().speedIndMin = 1;
        config.Main().speedIndMax = 20;
        Open();
        // The script keeps the messages of earlier cases, so the count is taken afresh and exactly
        // one more is expected.
        const std::size_t before = script.Boxes().size();
        Type(c.control, c.text);
        EXPECT_EQ(script.Boxes().size(), before + 1) << c.control << " " << c.text;
        EXPECT_EQ(config.GetRefreshTime(), 2000) << c.text;
        EXPECT_EQ(config.Main().speedIndMin, 1) << c.text;
        EXPECT_EQ(config.Main().speedIndMax, 20) << c.text;
    }
    // The limits themselves are accepted.
    config.SetRefreshTime(2000);
    Open();
    Type(IDC_CONN_PERIOD, "300000");
    EXPECT_EQ(config.GetRefreshTime(), 300000);
}

TEST_F(ConnectionPage, SpeedRangeIsStoredOnlyWhenLowStaysBelowHigh)
{
    config.Main().speedIndMin = 0;
    config.Main().speedIndMax = 10;
    Open();
    // Equal counts as refused: 10 against a high of 10 leaves the low at 0, while 9 goes through.
    Type(IDC_CONN_LOW, "10");
    EXPECT_EQ(config.Main().speedIndMin, 0);
    Type(IDC_CONN_LOW, "9");
    EXPECT_EQ(config.Main().speedIndMin, 9);
    // The low is 9 by the step before, so a high of 9 is now the equal one and the stored 10
    // stays.
    Type(IDC_CONN_HIGH, "9");
    EXPECT_EQ(config.Main().speedIndMax, 10);
    Type(IDC_CONN_HIGH, "50");
    EXPECT_EQ(config.Main().speedIndMax, 50);
}

TEST_F(ConnectionPage, EmptyStoredRangeIsResetToZeroAndTen)
{
    config.Main().speedIndMin = 0;
    config.Main().speedIndMax = 0;
    // Needed again although the fixture's constructor calls it: that call came before the two
    // zeros were set.
    config.ApplySpeedIndicator();
    Open();
    EXPECT_EQ(Edit(IDC_CONN_LOW)->text(), "0");
    EXPECT_EQ(Edit(IDC_CONN_HIGH)->text(), "10");
}

TEST_F(ConnectionPage, ResendNeedsTheWarningAnsweredYes)
{
    Open();
    // The answer is queued before the click, because click() runs the page's handler, question
    // included, before it returns.
    boxes.Script(ui::IDNO);
    Box(IDC_CONN_RESEND)->click();
    EXPECT_FALSE(config.Main().delayedOrders);
    // The click had already checked the box, so after a "no" the page has to uncheck it as well as
    // leave the store alone.
    EXPECT_FALSE(Box(IDC_CONN_RESEND)->isChecked());
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("ВНИМАНИЕ! Данная функция находится в стадии отладки.\nТОЛЬКО ДЛЯ ТЕСТИРОВАНИЯ!\n"
                                     "Подтвердите включение функции?"));
    EXPECT_EQ(boxes.calls[0].buttons, ui::MbButtons::YesNo);

    boxes.Script(ui::IDYES);
    Box(IDC_CONN_RESEND)->click();
    EXPECT_TRUE(config.Main().delayedOrders);
    // Switching off asks nothing.
    Box(IDC_CONN_RESEND)->click();
    EXPECT_FALSE(config.Main().delayedOrders);
    // Three clicks, two questions: the "no", the "yes", and none for switching off.
    EXPECT_EQ(boxes.calls.size(), 2u);
}

}  // namespace
}  // namespace kestra::settings
