// A user's first login in a program folder as the build ships it: the
// tables of Config/default.icf open, live, and none of their cells or
// captions is cut.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <algorithm>

#include "platform/ui/Frames.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "tests/terminal/tablewindows/CutCells.h"

namespace kestra::screen {
namespace {

// The tables of the shipped first-login layout.
const char* const kLayout[] = {"SECURITIES", "BIDSTQBRKDRE        ", "SHORDERS", "STOPORDERS", "MEMBERSPOSITIONS"};

struct FirstLogin : ScreenTerminal {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        std::filesystem::copy_file(test::BinaryDir() / "terminal/Config/default.icf", "Config/default.icf");
    }

    // The polls the double has answered.
    std::size_t Polls() const
    {
        const std::vector<std::string> texts = server->CommandTexts();
        return static_cast<std::size_t>(
            std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with('x'); }));
    }
    ui::GridView* Grid(std::string_view table)
    {
        auto* doc = dynamic_cast<tablewindows::CBrokerDoc*>(app->FindTableDocument(table));
        return doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
    }
};

TEST_F(FirstLogin, OpensTheShippedLayoutsTablesLiveAndShowsTheirCellsWhole)
{
    // Each window opened its table on the server.
    for (const char* table : kLayout) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return app->FindTableDocument(table) != nullptr; }, kWaitMs)) << table;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const std::string& t : server->CommandTexts())
                    if (t.starts_with(std::string("a") + table)) return true;
                return false;
            },
            kWaitMs))
            << table;
    }
    // The rows the double holds at the start came (it has no stop orders yet).
    for (const char* table : {"SECURITIES", "BIDSTQBRKDRE        ", "SHORDERS", "MEMBERSPOSITIONS"})
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                ui::GridView* grid = Grid(table);
                return grid && grid->model() && grid->model()->rowCount() > 0;
            },
            kWaitMs))
            << table;

    for (const char* table : {"SECURITIES", "BIDSTQBRKDRE        "}) {
        SCOPED_TRACE(table);
        ui::GridView* grid = Grid(table);
        ASSERT_NE(grid, nullptr);
        // Once its first rows are in, whatever they hold.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QAbstractItemModel* m = grid->model();
                for (int r = 0; r < m->rowCount(); ++r)
                    for (int c = 0; c < m->columnCount(); ++c)
                        if (m->data(m->index(r, c)).toString().contains(QLatin1Char('.'))) return true;
                return false;
            },
            kWaitMs));
        const std::vector<std::string> cut = tablewindows::CutCellsOnceSized(*grid, kWaitMs);
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    }
    // Nor later, as the market moves and the windows refresh again and again.
    for (int i = 0; i < 4; ++i) {
        group->Tick();
        const std::size_t polls = Polls();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Polls() > polls; }, kWaitMs));
    }
    for (const char* table : {"SECURITIES", "BIDSTQBRKDRE        "}) {
        SCOPED_TRACE(table);
        const std::vector<std::string> cut = tablewindows::CutCells(*Grid(table));
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    }
}

}  // namespace
}  // namespace kestra::screen
