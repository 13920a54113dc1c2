// A user's first login in a program folder as the build ships it, under a
// folder of a Cyrillic name: the tables of Config/default.icf open, live,
// every one of them a table the server serves, and none of their cells or
// captions is cut; closed one after another, they leave each other as they
// were and nothing of themselves behind.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <algorithm>
#include <set>

#include "platform/ui/Frames.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "terminal/shell/WindowOpeners.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "tests/terminal/tablewindows/CutCells.h"

namespace kestra::screen {
namespace {

// The tables of the shipped first-login layout: those every trading server
// has, whatever its market's instruments; and the event journal.
const char* const kLayout[] = {"SECURITIES", "SHORDERS", "STOPORDERS"};

struct FirstLogin : ScreenTerminal {
    std::filesystem::path ProgramFolder() const override
    {
        return dir.path() / std::filesystem::u8path("Документы") / "run";
    }
    // As on the trader's screen of 1600 x 900.
    QSize MainWindowSize() const override { return {1066, 600}; }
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
    ui::Document* JournalWindow()
    {
        for (ui::ChildFrame* f : Main().Children())
            if (auto* doc = dynamic_cast<shell::ITableDocument*>(f->GetActiveDocument()); doc && doc->IsEventJournal())
                return f->GetActiveDocument();
        return nullptr;
    }
    bool HasRows(std::string_view table)
    {
        ui::GridView* grid = Grid(table);
        return grid && grid->model() && grid->model()->rowCount() > 0;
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
    // And the journal, with the record of the connection.
    ASSERT_TRUE(QTest::qWaitFor([this] { return JournalWindow() != nullptr; }, kWaitMs));
    // Nothing else: no window of a table this server lacks, no order book
    // of another market's instrument.
    std::set<std::string> open;
    for (ui::ChildFrame* f : Main().Children()) {
        auto* doc = dynamic_cast<shell::ITableDocument*>(f->GetActiveDocument());
        ASSERT_NE(doc, nullptr) << f->windowTitle().toStdString();
        open.insert(doc->IsEventJournal() ? "journal" : doc->TableName());
    }
    EXPECT_EQ(open, (std::set<std::string>{"SECURITIES", "SHORDERS", "STOPORDERS", "journal"}));
    // The rows the double holds at the start came (it has no stop orders yet).
    for (const char* table : {"SECURITIES", "SHORDERS"})
        EXPECT_TRUE(QTest::qWaitFor([&] { return HasRows(table); }, kWaitMs)) << table;

    for (const char* table : {"SECURITIES"}) {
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
        tablewindows::Drain();
        const std::vector<std::string> cut = tablewindows::CutCells(*grid);
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    }
    // Nor later, as the market moves and the windows refresh again and again.
    for (int i = 0; i < 4; ++i) {
        group->Tick();
        const std::size_t polls = Polls();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Polls() > polls; }, kWaitMs));
    }
    for (const char* table : {"SECURITIES", "SHORDERS"}) {
        SCOPED_TRACE(table);
        const std::vector<std::string> cut = tablewindows::CutCells(*Grid(table));
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    }
}

TEST_F(FirstLogin, ItsWindowsClosedOneByOneLeaveTheOthersInSightAndNothingBehind)
{
    for (const char* table : {"SECURITIES", "SHORDERS"})
        ASSERT_TRUE(QTest::qWaitFor([&] { return HasRows(table); }, kWaitMs)) << table;
    ASSERT_TRUE(QTest::qWaitFor([this] { return JournalWindow() != nullptr; }, kWaitMs));
    // The market moves and the windows refresh a few times.
    for (int i = 0; i < 3; ++i) {
        group->Tick();
        const std::size_t polls = Polls();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Polls() > polls; }, kWaitMs));
    }
    QTest::qWait(200);
    CloseEveryWindowByItsButton();
}

}  // namespace
}  // namespace kestra::screen
