// Table windows' columns in the running terminal: a window without saved
// widths fits its captions and values (again when its first rows come after
// it opened); saved widths win. And the program folder's shipped settings
// give a first login its tables.
#include <QTest>

#include "platform/Cp1251.h"
#include "platform/ui/GridView.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/tables/CDataStorage.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"
#include "tests/terminal/tablewindows/CutCells.h"

namespace kestra::tablewindows {
namespace {

struct ColumnWidths : AssembledTerminal {
    ui::GridView* Grid(std::string_view table)
    {
        CBrokerDoc* doc = Doc(table);
        return doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
    }
    int Rows(std::string_view table)
    {
        ui::GridView* grid = Grid(table);
        return grid && grid->model() ? grid->model()->rowCount() : -1;
    }
    int ColumnOf(std::string_view table, std::string_view caption)
    {
        ui::GridModel* model = Model(table);
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->Header(c) == caption) return c;
        return -1;
    }
    CConfig& Config() { return dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config(); }
};

TEST_F(ColumnWidths, AWindowOpenedBeforeItsRowsSizesItsColumnsWhenTheyCome)
{
    // The double has no stop orders until its market moves.
    ASSERT_NE(app->ShowTableWindow("STOPORDERS"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("STOPORDERS") == 0; }, kWaitMs)) << Rows("STOPORDERS");
    group->Tick();
    // The window has taken the rows when its title counts them.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const int rows = Rows("STOPORDERS");
            return rows > 0 && Doc("STOPORDERS")->GetTitle().ends_with("[" + std::to_string(rows) + "]");
        },
        kWaitMs));
    const std::vector<std::string> cut = CutCellsOnceSized(*Grid("STOPORDERS"), kWaitMs);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

TEST_F(ColumnWidths, AFreshOrderBookOrSecuritiesTableShowsItsValuesAndCaptionsWhole)
{
    // The securities' prices carry their change arrows beside them.
    for (const char* table : {"BIDSTQBRKDRE        ", "SECURITIES"}) {
        SCOPED_TRACE(table);
        ASSERT_NE(app->ShowTableWindow(table), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(table) > 0; }, kWaitMs));
        const std::vector<std::string> cut = CutCellsOnceSized(*Grid(table), kWaitMs);
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    }
}

TEST_F(ColumnWidths, SavedWidthsWin)
{
    // What an earlier session kept for the window: the name column 33
    // pixels wide, third, and the columns sized already.
    const std::string own = Config().AddProfileSuffix(MakeDocumentKey("TBL", "SECURITIES"), false);
    Config().SetString(own, "AutoSizeColumns", "0");
    Config().SetString(own, "ETC_SHORTNAME", "1\t33\t2");
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("SECURITIES") == 29; }, kWaitMs)) << Rows("SECURITIES");
    const int name = ColumnOf("SECURITIES", W("Бумага"));
    ASSERT_GE(name, 0);
    EXPECT_EQ(Grid("SECURITIES")->columnWidth(name), 33);
}

struct FirstLoginWithShippedSettings : ColumnWidths {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories(dir / "Config");
        std::filesystem::copy_file(kestra::test::BinaryDir() / "terminal/Config/default.icf",
                                   dir / "Config/default.icf");
    }
};

TEST_F(FirstLoginWithShippedSettings, OpensTheTablesOfTheProgramFolder)
{
    for (const char* table : {"SECURITIES", "SHORDERS", "STOPORDERS"})
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return Doc(table) != nullptr && Doc(table)->GetTable() != nullptr; }, kWaitMs))
            << table;
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("SECURITIES") == 29 && Rows("SHORDERS") == 3; }, kWaitMs))
        << Rows("SECURITIES") << " " << Rows("SHORDERS");
}

}  // namespace
}  // namespace kestra::tablewindows
