// The import of an order file into the pocket, slice by slice: each line
// that parses goes into the pocket, each refused one is kept with its number
// (empty lines counted), its reason and its text; a stop keeps what was
// imported and reads no further line; the progress follows the file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/OrderFileImport.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/orders/OrderFixtures.h"
#include "tests/terminal/orders/SendFixtures.h"

namespace kestra::orderforms {
namespace {

using Clock = OrderFileImport::Clock;

// A limit buy of SBER for the client C1 on the trade account L01, the
// reference sets listing all three.
const std::string kOrder =
    "CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=100;QUANTITY=1;ACCOUNT=L01;CLIENT_CODE=C1;TYPE=L";

class ImportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        orders::test::ListSberForC1(services);
        orders::test::AddRow(orders::test::MakeTable(services.referenceSets, "boards",
                                                     {{"etc_boardid"}, {"etc_boardname"}, {"etc_marketid"}}),
                             "TQBR",
                             {{"etc_boardid", "TQBR"}, {"etc_boardname", "T+ Shares"}, {"etc_marketid", "MXSE"}});
    }
    std::filesystem::path File(const std::string& bytes)
    {
        const auto file = dir.path() / "orders.txt";
        kestra::test::WriteFile(file, bytes);
        return file;
    }
    // Runs the import to its end, a slice at a time.
    std::vector<OrderFileImport::Refusal> RunToTheEnd(OrderFileImport& import)
    {
        std::vector<OrderFileImport::Refusal> refused;
        while (!import.Done()) {
            import.Step(Clock::now() + std::chrono::milliseconds(25));
            for (auto& r : import.TakeRefusals())
                refused.push_back(std::move(r));
        }
        return refused;
    }

    kestra::test::TempDir dir;
    orders::test::FakeOrderServices services;
    orders::test::FakeSend send;
};

using OrderFileImportTest = ImportFixture;

// The Part's three lines, the second empty and the third malformed: one
// order, and line 3 refused; lines of blanks are empty too, and a line is
// listed as it was read, trimmed on the right.
TEST_F(OrderFileImportTest, RefusedLinesKeepTheirNumbersCountingTheEmptyOnes)
{
    OrderFileImport import(File(kOrder + "\r\n\r\nCLASSCODE=QQQQ;ACTION=NEW_ORDER  \r\n   \r\n" + kOrder +
                                ";PRICE=1.005\r\n" + kOrder + "  \r\n"),
                           services, send);
    ASSERT_TRUE(import.Opened());
    const auto refused = RunToTheEnd(import);
    EXPECT_EQ(import.Imported(), 2);
    EXPECT_EQ(import.LinesRead(), 6);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].line, 3);
    EXPECT_EQ(refused[0].error, W("Неизвестный CLASSCODE."));
    EXPECT_EQ(refused[0].text, "CLASSCODE=QQQQ;ACTION=NEW_ORDER");
    EXPECT_EQ(refused[1].line, 5);
    EXPECT_EQ(refused[1].text, kOrder + ";PRICE=1.005");
    EXPECT_FALSE(refused[1].error.empty());
    EXPECT_EQ(send.pocket.size(), 2u);
    EXPECT_EQ(import.ResultText(), W("Импортировано 2 заявок."));
    EXPECT_FALSE(import.Stopped());
}

TEST_F(OrderFileImportTest, OnlyValidLinesGiveTheirCountAndNoRefusal)
{
    OrderFileImport import(File(kOrder + "\n" + kOrder + "\n" + kOrder), services, send);
    EXPECT_TRUE(RunToTheEnd(import).empty());
    EXPECT_EQ(import.Imported(), 3);
    EXPECT_EQ(send.pocket.size(), 3u);
    EXPECT_EQ(import.ResultText(), W("Импортировано 3 заявок."));
}

// A slice whose time has run out still reads a line, so each such step
// takes one; a stop keeps what was imported and no further line is read,
// and the result says how far the import got.
TEST_F(OrderFileImportTest, AStoppedImportKeepsWhatItImportedAndReadsNoMore)
{
    std::string bytes;
    for (int n = 0; n < 10; ++n)
        bytes += kOrder + (n == 1 ? ";QUANTITY=0" : "") + "\r\n";
    OrderFileImport import(File(bytes), services, send);
    for (int n = 0; n < 3; ++n)
        import.Step(Clock::time_point::min());
    EXPECT_EQ(import.LinesRead(), 3);
    EXPECT_EQ(import.Imported(), 2);
    EXPECT_FALSE(import.Done());
    import.Stop();
    EXPECT_TRUE(import.Done());
    EXPECT_TRUE(import.Stopped());
    import.Step(Clock::now() + std::chrono::seconds(1));
    EXPECT_EQ(import.LinesRead(), 3);
    EXPECT_EQ(send.pocket.size(), 2u);
    ASSERT_EQ(import.TakeRefusals().size(), 1u);
    EXPECT_EQ(import.ResultText(), W("Импортировано 2 заявок. Импорт прерван, прочитано строк: 3."));
}

TEST_F(OrderFileImportTest, ProgressFollowsTheFileToItsEnd)
{
    std::string bytes;
    for (int n = 0; n < 4; ++n)
        bytes += kOrder + "\r\n";
    OrderFileImport import(File(bytes), services, send);
    EXPECT_EQ(import.Progress(), 0.0);
    import.Step(Clock::time_point::min());
    EXPECT_DOUBLE_EQ(import.Progress(), 0.25);
    RunToTheEnd(import);
    EXPECT_DOUBLE_EQ(import.Progress(), 1.0);
}

TEST_F(OrderFileImportTest, AFileThatCannotBeOpenedImportsNothing)
{
    OrderFileImport import(dir.path() / "missing.txt", services, send);
    EXPECT_FALSE(import.Opened());
    EXPECT_TRUE(import.Done());
    import.Step(Clock::now() + std::chrono::seconds(1));
    EXPECT_EQ(import.ResultText(), W("Ошибка при открытии файла."));
    EXPECT_TRUE(send.pocket.empty());
}

// Another program still writes the file when the import begins: what it
// writes afterwards is not read. A last line without its line end is
// refused by its number, and the result names it; whole lines are imported
// and the result says the file changed. A file nobody writes that ends
// without a line end imports its last line.
TEST_F(OrderFileImportTest, AFileWrittenWhileItIsImportedIsReadToItsSizeAtTheStart)
{
    const std::string whole = kOrder + "\r\n\r\n" + kOrder + "\r\n";
    const std::string cut = "CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=100;QUANTITY=4";
    const std::string rest = "4;ACCOUNT=L01;CLIENT_CODE=C1;TYPE=L\r\n" + kOrder + "\r\n";
    const struct {
        const char* what;
        std::string before;
        std::string written;  // appended once the import has begun
        int imported;
        std::vector<int> refused;
        std::string result;
    } cases[] = {
        {"a line being written",
         whole + cut,
         rest,
         2,
         {4},
         W("Импортировано 2 заявок. Файл изменился во время чтения, строка 4 не дописана.")},
        {"lines added after whole ones",
         whole,
         kOrder + "\r\n",
         2,
         {},
         W("Импортировано 2 заявок. Файл изменился во время чтения, прочитано строк: 3.")},
        {"nobody writes it", whole + kOrder, "", 3, {}, W("Импортировано 3 заявок.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orders::test::FakeSend sent;
        OrderFileImport import(File(c.before), services, sent);
        ASSERT_TRUE(import.Opened());
        if (!c.written.empty()) std::ofstream(dir.path() / "orders.txt", std::ios::binary | std::ios::app) << c.written;
        const auto refused = RunToTheEnd(import);
        EXPECT_EQ(import.Imported(), c.imported);
        EXPECT_EQ(sent.pocket.size(), static_cast<std::size_t>(c.imported));
        ASSERT_EQ(refused.size(), c.refused.size());
        for (std::size_t r = 0; r < refused.size(); ++r) {
            EXPECT_EQ(refused[r].line, c.refused[r]);
            EXPECT_EQ(refused[r].error, W("Строка не дописана: файл изменился во время чтения"));
            EXPECT_EQ(refused[r].text, cut);
        }
        EXPECT_EQ(import.ResultText(), c.result);
    }
}

// Until the session's reference answer is read the lists tell nothing of a
// line: each is refused, by its number, saying so.
TEST_F(OrderFileImportTest, WhileTheListsAreUpdatedEachLineIsRefusedSayingSo)
{
    services.answerUnread = true;
    OrderFileImport import(File(kOrder + "\r\n" + kOrder + "\r\n"), services, send);
    const auto refused = RunToTheEnd(import);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[1].line, 2);
    EXPECT_EQ(refused[1].error, W("списки обновляются, повторите попытку"));
    EXPECT_TRUE(send.pocket.empty());
}

}  // namespace
}  // namespace kestra::orderforms
