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

// The screen the user's file names, a refresh period just off 0, a local
// table's text that is no row, and machine-wide values the start reads:
// each is named once in the login's journal and its default taken, and the
// files written at the end hold the defaults, so that the next start names
// nothing.
class AssembledStartupValues : public AssembledShell {
protected:
    void EditParameters(std::vector<std::pair<std::string, std::string>>& parameters) override
    {
        // No update to offer: the reminder's values are written by nothing else.
        std::erase_if(parameters, [](const auto& p) { return p.first == "SetupLatestVersion"; });
    }
    void SetUp() override
    {
        beforeLogin_ = [] {
            std::filesystem::create_directories("Config");
            kestra::test::WriteFile("Config/main.icfm", "[Startup]\nFirstStart_DEMO=0\nNotifyAlways=-7\n"
                                                        "LastNotifyDate=zz\n\n[startup]\nMFScroll=abc\n");
            kestra::test::WriteFile("Config/_DEMO_0.icf", "[Startup]\ncfg=abc\n\n[AccountGroups]\ndata=abc\n\n"
                                                          "[MainWindow1]\nRefreshTime=0.0004\n");
        };
        AssembledShell::SetUp();
    }
    CDataStorage& Store() { return dynamic_cast<ShellDataStore&>(*app_->DataStore()).Store(); }
    std::size_t JournalLines(const std::string& text) { return kestra::test::JournalLines(Store().GetJournal(), text); }
};

TEST_F(AssembledStartupValues, AreNamedOnceAndTheirDefaultsWrittenBack)
{
    const std::string lines[] = {
        W("Настройки: значение \"abc\" параметра cfg [Startup] не является номером экрана (от 0 до 9 или A), "
          "взят экран 1"),
        W("Настройки: значение \"0.0004\" параметра RefreshTime [MainWindow1] округляется до 0 мс, а 0 мс "
          "означает \"Не обновлять\", взято значение по умолчанию 1"),
        W("Настройки: значение \"abc\" параметра data [AccountGroups] не является строкой таблицы, строка "
          "пропущена"),
        W("Настройки: значение \"-7\" параметра NotifyAlways [Startup] вне пределов от 0 до 1, взято значение по "
          "умолчанию 1"),
        W("Настройки: значение \"zz\" параметра LastNotifyDate [Startup] не является числом, взято значение по "
          "умолчанию 0"),
        W("Настройки: значение \"abc\" параметра MFScroll [startup] не является числом, взято значение по "
          "умолчанию 1"),
    };
    for (const std::string& line : lines)
        EXPECT_EQ(JournalLines(line), 1u) << kestra::cp1251::ToUtf8(line);
    CConfig* config = app_->Settings()->Configuration();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetProfileId(), "1");
    EXPECT_EQ(config->GetRefreshTime(), 1000);
    CTRowSet* groups = Store().GetReferenceSet("AccountGroups");
    ASSERT_NE(groups, nullptr);
    {
        std::lock_guard lock(groups->GetRowsLock());
        EXPECT_EQ(groups->GetCount(), 0);
    }

    // The end of the run writes both files.
    app_->Logout();
    login_.reset();
    app_->GetMainFrame()->close();
    app_->ExitInstance();
    app_.reset();
    const std::string user = kestra::test::ReadFile(dir_ / "Config/_DEMO_0.icf");
    for (const char* written : {"cfg=1\n", "RefreshTime=1.000\n", "data=\n"})
        EXPECT_NE(user.find(written), std::string::npos) << written << " in " << user;
    const std::string machine = kestra::test::ReadFile(dir_ / "Config/main.icfm");
    for (const char* written : {"NotifyAlways=1\n", "LastNotifyDate=0.000000\n", "MFScroll=1\n"})
        EXPECT_NE(machine.find(written), std::string::npos) << written << " in " << machine;
}

}  // namespace
