// The terminal as `main` puts it together (the default parts, the login flow,
// a private program folder, offscreen) against the trading-server double,
// started on stored values its dialogs would refuse: the update reminder's
// check box in the machine-wide file, a filter dialog's marks, an export
// list's mark and an alert rule's repeat in the user's file. Each is named once in the journal and its
// default taken; the good values beside them are taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/core/Config.h"
#include "terminal/shell/UpdateDlg.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tables/RowSetSettingsView.h"
#include "tests/terminal/shell/AssembledShell.h"
#include "tests/terminal/tables/JournalLines.h"

namespace {

using namespace kestra::shell;
namespace ui = kestra::ui;

class AssembledStoredValues : public AssembledShell {
protected:
    void EditParameters(std::vector<std::pair<std::string, std::string>>& parameters) override
    {
        parameters.emplace_back("SetupUrl", "https://example.com/ruzore");
    }
    void SetUp() override
    {
        script_.OnDialog(IDD_UPDATE, [](ui::Dialog& d) { ui::testing::Click(d, ui::IDCANCEL); });
        beforeLogin_ = [] {
            std::filesystem::create_directories("Config");
            // The version offered was offered last on the OLE calendar's last
            // day: only "remind at every login" brings the offer now.
            kestra::test::WriteFile("Config/main.icfm", "[Startup]\nFirstStart_DEMO=0\nNotifyAlways=abc\n"
                                                        "LastNotifyVersion=99.0.0.0\nLastNotifyDate=2958465\n");
            kestra::test::WriteFile("Config/_DEMO_0.icf", "[F_boards]\nTQBR=1\nTQOB=abc\nTQTF=2\n\n"
                                                          "[MetaStock]\nExportList=TQBR.SBER:SBER:x;\n\n"
                                                          "[SecSpectator]\nNotifications=SECURITIES***1*0**1**1*-3*\n");
        };
        AssembledShell::SetUp();
    }
    CDataStorage& Store() { return dynamic_cast<ShellDataStore&>(*app_->DataStore()).Store(); }
    // How many of the journal's lines are exactly this text.
    std::size_t JournalLines(const std::string& text) { return kestra::test::JournalLines(Store().GetJournal(), text); }
    ui::testing::DialogScript script_;
};

TEST_F(AssembledStoredValues, ValuesTheDialogsWouldRefuseAreNamedOnceAtLoginAndTheirDefaultsTaken)
{
    // "NotifyAlways" is a check box: "abc" is named and 1 taken, so the offer comes.
    EXPECT_EQ(JournalLines(W("Настройки: значение \"abc\" параметра NotifyAlways [Startup] не является числом, "
                             "взято значение по умолчанию 1")),
              1u);
    EXPECT_EQ(script_.Dialogs().size(), 1u) << Boxes();

    // The filter's marks: a damaged one leaves its board out, the good one is taken.
    EXPECT_EQ(JournalLines(W("Настройки: значение \"abc\" параметра TQOB [F_boards] не является числом, "
                             "взято значение по умолчанию 0")),
              1u);
    EXPECT_EQ(JournalLines(W("Настройки: значение \"2\" параметра TQTF [F_boards] вне пределов от 0 до 1, "
                             "взято значение по умолчанию 0")),
              1u);
    CTRowSet* boards = Store().GetReferenceSet("boards");
    ASSERT_NE(boards, nullptr);
    const std::vector<std::string> marked = kestra::tables::RowSetSettingsView(*boards).GetMarkedKeys();
    EXPECT_EQ(std::set<std::string>(marked.begin(), marked.end()), std::set<std::string>{"TQBR"});

    // The export list's mark: named, and the export off.
    EXPECT_EQ(JournalLines(W("Настройки: значение \"x\" параметра ExportList/TQBR.SBER [MetaStock] не является "
                             "числом, взято значение по умолчанию 0")),
              1u);
    // An alert rule's repeat: named, and no repeat.
    EXPECT_EQ(JournalLines(W("Настройки: значение \"-3\" параметра Notifications/1/repeatMinutes [SecSpectator] "
                             "вне пределов от 0 до 9999, взято значение по умолчанию 0")),
              1u);

    CConfig* config = app_->Settings()->Configuration();
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->GetExportList().size(), 1u);
    EXPECT_EQ(config->GetExportList()[0].exportOn, 0);
}

}  // namespace
