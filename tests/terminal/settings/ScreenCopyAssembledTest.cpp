// The screens of the main window in the assembled terminal: the current
// screen, with its table and chart windows, copied to screen 2 on the
// "Настройки" page, and screen 2 then chosen from the menu, which opens the
// same windows again.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <map>

#include "platform/Cp1251.h"
#include "terminal/core/ConfigServices.h"
#include "terminal/core/IniFile.h"
#include "terminal/core/MainSettings.h"
#include "terminal/settings/SchemesPage.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "tests/terminal/settings/DoublesTerminal.h"

namespace kestra::settings {
namespace {

const std::string kCopyKey = "TQBRKDRE        ";
constexpr unsigned kScreenTwo = 32869;  // "Экран 2" of the screens menu

using ScreenCopy = test::DoublesTerminal;

// The open table and chart windows by kind and name.
std::multimap<std::string, std::string> OpenWindows(shell::CBrokerApp& app)
{
    std::multimap<std::string, std::string> out;
    for (ui::Document* d : app.ChartAndTableDocuments())
        if (auto* doc = dynamic_cast<ILayoutDocument*>(d))
            if (!d->IsClosing()) out.emplace(doc->GetKind(), doc->GetName());
    return out;
}

TEST_F(ScreenCopy, TheCopiedScreenOpensTheSameWindowsWhenChosen)
{
    for (const char* table : {"SECURITIES", "MEMBERSPOSITIONS"}) {
        shell::TableWindowRequest request;
        request.tableName = table;
        ASSERT_NE(tables->OpenTableWindow(request), nullptr) << table;
    }
    ASSERT_NE(app->ShowChart(kCopyKey), nullptr);
    const std::multimap<std::string, std::string> before = OpenWindows(*app);
    ASSERT_EQ(before.count("TBL"), 2u);
    ASSERT_EQ(before.count("CH"), 1u);
    ASSERT_EQ(Config().GetProfileId(), "1");
    // Saving at close is off: the copy is asked for explicitly and is written all the same.
    Config().WriteMain(&SMainSettings::saveOnClose, false);

    CConfigSettings::ShowSettingsWindow(page::kSchemes);
    ui::SettingsPage* page = CurrentPage(page::kSchemes);
    ASSERT_NE(page, nullptr);
    auto* target = page->Control<QComboBox>(IDC_SCREEN_TARGET);
    ASSERT_EQ(target->count(), 10);
    EXPECT_EQ(cp1251::FromUtf8(target->itemText(1).toStdString()), W("Экран 2"));
    target->setCurrentIndex(1);
    page->Control<QPushButton>(IDC_SCREEN_COPY)->click();
    EXPECT_EQ(Config().GetProfileId(), "1") << "the current screen stays";
    const IniSection* layout = Config().GetUserFile().FindSection("MF2");
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(IniSectionGet(*layout, "Docs").find("SECURITIES"), std::string::npos);

    // Screen 2 from the menu: every window closes and the copied layout opens.
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(kScreenTwo));
    EXPECT_EQ(Config().GetProfileId(), "2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return OpenWindows(*app) == before; }, kWaitMs))
        << "windows open: " << OpenWindows(*app).size();
    EXPECT_NE(app->FindTableDocument("SECURITIES"), nullptr);
    EXPECT_NE(app->FindTableDocument("MEMBERSPOSITIONS"), nullptr);
    EXPECT_NE(app->FindChartDocument(kCopyKey), nullptr);
}

}  // namespace
}  // namespace kestra::settings
