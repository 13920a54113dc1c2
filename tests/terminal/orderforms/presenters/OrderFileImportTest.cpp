// The import of an order file into the pocket, slice by slice: each line
// that parses goes into the pocket, each refused one is kept with its number
// (empty lines counted), its reason and its text; a stop keeps what was
// imported and reads no further line; the progress follows the file. A
// last line another program may still be writing is waited for, by the
// test's clocks, and never gives an order the file did not hold whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/FileIdentity.h"
#include "terminal/orderforms/presenters/OrderFileImport.h"
#include "terminal/orders/OrderData.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/orders/OrderFixtures.h"
#include "tests/terminal/orders/SendFixtures.h"
#include "tests/terminal/orders/TestFileWatch.h"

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
    // A file last written an hour ago: nobody is writing it.
    std::filesystem::path OldFile(const std::string& bytes)
    {
        const auto file = File(bytes);
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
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
    OrderFileImport import(OldFile(kOrder + "\n" + kOrder + "\n" + kOrder), services, send);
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

// A name that is no file, or no plain one (which would never end, or holds
// no lines), imports nothing and says which.
TEST_F(OrderFileImportTest, AFileThatCannotBeOpenedImportsNothing)
{
    const auto pipe = dir.path() / "pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::filesystem::path file;
        std::string result;
    } cases[] = {
        {dir.path() / "missing.txt", W("Ошибка при открытии файла.")},
        {pipe, W("Ошибка при открытии файла. Это не обычный файл.")},
        {dir.path(), W("Ошибка при открытии файла. Это не обычный файл.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        OrderFileImport import(c.file, services, send);
        EXPECT_FALSE(import.Opened());
        EXPECT_TRUE(import.Done());
        import.Step(Clock::now() + std::chrono::seconds(1));
        EXPECT_EQ(import.ResultText(), c.result);
        EXPECT_TRUE(import.TakeRefusals().empty());
    }
    EXPECT_TRUE(send.pocket.empty());
}

using TestWatch = kestra::orders::test::TestFileWatch;

// A robot writes a UTF-8 order file, Cyrillic comments and all, each line in
// two pieces: the import begins on a file written a moment ago whose last
// line stops after "QUANTITY=4" (the line will say 44), or inside the
// comment's first letter. The import waits, saying so, until the file has
// been still for two seconds: the robot that goes on after a pause of 0.7 s
// gets its line refused by its number; the whole lines come in as written,
// comments and all. A robot that never goes on leaves a line the import then
// takes as the file holds it; the trader may stop the import meanwhile.
TEST_F(OrderFileImportTest, ALastLineBeingWrittenGivesNoOrderTheFileDidNotHoldWhole)
{
    using namespace std::chrono_literals;
    const std::string comment = "COMMENT=\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82";  // "Тест" in UTF-8
    const std::string head = "CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=100;";
    const std::string tail = ";ACCOUNT=L01;CLIENT_CODE=C1;TYPE=L";
    const std::string whole =
        head + comment + ";QUANTITY=1" + tail + "\r\n" + head + comment + ";QUANTITY=2" + tail + "\r\n";
    enum class Robot { GoesOn, NeverGoesOn, StoppedByTheTrader };
    const struct {
        const char* what;
        std::string piece;  // the last line's first piece
        std::string rest;   // the robot's next piece
        Robot robot;
        int imported;
        std::string result;
    } cases[] = {
        {"stopped in the quantity, going on", head + comment + ";QUANTITY=4", "4" + tail + "\r\n", Robot::GoesOn, 2,
         W("Импортировано 2 заявок. Файл изменился во время чтения, строка 3 не дописана.")},
        {"stopped inside a letter, going on", head + "COMMENT=\xD0", "\xA2;QUANTITY=3" + tail + "\r\n", Robot::GoesOn,
         2, W("Импортировано 2 заявок. Файл изменился во время чтения, строка 3 не дописана.")},
        {"stopped in the quantity for good", head + comment + tail + ";QUANTITY=4", "", Robot::NeverGoesOn, 3,
         W("Импортировано 3 заявок.")},
        {"stopped by the trader", head + comment + ";QUANTITY=4", "", Robot::StoppedByTheTrader, 2,
         W("Импортировано 2 заявок. Импорт прерван, прочитано строк: 2.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orders::test::FakeSend sent;
        const auto file = File(whole + c.piece);
        TestWatch watch;
        watch.now = platform::LastWritten(*platform::IdentityOf(file)) + 20ms;
        OrderFileImport import(file, services, sent, watch);
        ASSERT_TRUE(import.Opened());
        std::vector<OrderFileImport::Refusal> refused;
        // One look as the dialog takes it: slice after slice until the
        // import waits for the file or is done, however few lines a slice
        // reads on a slow or busy machine.
        const auto step = [&] {
            do {
                import.Step(Clock::now() + 25ms);
                for (auto& r : import.TakeRefusals())
                    refused.push_back(std::move(r));
            } while (!import.Waiting() && !import.Done());
        };
        for (int n = 0; n < 3; ++n) {
            step();
            ASSERT_TRUE(import.Waiting());
            EXPECT_FALSE(import.Done());
            EXPECT_EQ(import.WaitText(), W("Ожидание окончания записи файла: строка 3 ещё может дописываться..."));
            EXPECT_EQ(import.Imported(), 2);
            watch.Pass(600ms);
        }
        // 1.8 s: the robot still pauses, or has done so 0.7 s and goes on.
        if (c.robot == Robot::GoesOn) std::ofstream(file, std::ios::binary | std::ios::app) << c.rest;
        if (c.robot == Robot::StoppedByTheTrader) import.Stop();
        watch.Pass(200ms);
        step();
        EXPECT_TRUE(import.Done());
        EXPECT_FALSE(import.Waiting());
        EXPECT_EQ(import.Imported(), c.imported);
        EXPECT_EQ(import.ResultText(), c.result);
        ASSERT_EQ(sent.pocket.size(), static_cast<std::size_t>(c.imported));
        for (std::size_t n = 0; n < sent.pocket.size(); ++n) {
            orders::COrderData order(services);
            ASSERT_TRUE(order.LoadFromString(sent.pocket[n]));
            EXPECT_EQ(order.GetParamValue("BrokerRef"), W("Тест"));
            EXPECT_EQ(order.GetParamValue("Volume"), n < 2 ? std::to_string(n + 1) : "4");
        }
        if (c.robot == Robot::GoesOn) {
            ASSERT_EQ(refused.size(), 1u);
            EXPECT_EQ(refused[0].line, 3);
            EXPECT_EQ(refused[0].error, W("Строка не дописана: файл изменился во время чтения"));
        } else {
            EXPECT_TRUE(refused.empty());
        }
    }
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
        OrderFileImport import(OldFile(c.before), services, sent);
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
