// Table windows opened together, as a saved layout opens them, among them
// order books, which size themselves when they are first told of their
// table, one of an instrument the server does not list, and a table the
// server does not have: closed one after another, the oldest or the newest
// first, they leave each other as they were and nothing of themselves
// behind.
#include "tests/terminal/screen/ScreenTerminal.h"

namespace kestra::screen {
namespace {

// With the journal, six windows: side by side in three columns and two rows
// when they open.
const char* const kTables[] = {"SECURITIES", "BIDSTQBRKDRE        ", "SHORDERS", "BIDSTQBRKDRX        ", "NOSUCHTABLE"};

struct ClosingTables : ScreenTerminal, ::testing::WithParamInterface<bool> {};

TEST_P(ClosingTables, LeaveTheOthersInSightAndNothingBehind)
{
    Main().resize(1066, 600);
    for (const char* table : kTables)
        ASSERT_NE(app->ShowTableWindow(table), nullptr) << table;
    // The live ones have shown their rows and the books have sized
    // themselves, on the notices that brought their rows.
    for (const char* table : kTables)
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::string title = app->FindTableDocument(table)->GetTitle();
                // The double has rows for the first three at once.
                const bool live = table == kTables[0] || table == kTables[1] || table == kTables[2];
                return title.find('[') != std::string::npos && !(live && title.find("[0]") != std::string::npos);
            },
            kWaitMs))
            << table;
    // What a window sizes once its grid has laid out those rows (the scroll
    // bar they bring) it does on the notice after them.
    TellTableWindowsAgain();
    CloseEveryWindowByItsButton(GetParam());
}

INSTANTIATE_TEST_SUITE_P(OldestOrNewestFirst, ClosingTables, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "NewestFirst" : "OldestFirst"; });

}  // namespace
}  // namespace kestra::screen
