// The files of the standalone trading-server double: config, market data, and
// the program started from the command line.
#include "tests/testing/TradingTestClient.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Cp1251.h"
#include "testing/trading/TradingConfig.h"
#include "tests/common/TestSupport.h"

using namespace kestra::testing;
using namespace kestra::testing::test;

extern char** environ;

TEST(TradingConfig, ReadsServerUsersRefusalsAndSessionParameters)
{
    const std::string text = R"(; comment
[server]
group = spare
ports = 0, 1912
revision=2
load=7
available=
advertised=127.0.0.1:1911|main|0
server_type=DEMO
market=demo.market
seed=42
tick_ms=0
changes_per_tick=9
first_session=5
first_token=1
close_at=i
cut_poll_in=ETC_LAST
cut_polls=3
cut_poll_at=0
hold_first_poll_ms=6000
close_after=x
close_after_count=2

[users]
TRADER=SECRET
BUSY=pw
FULL=pw
ODD=pw

[retries]
BUSY=3

[refusals]
FULL=USERLIMIT
ODD=CUSTOMERROR Сервер на обслуживании

[session]
MemberType=FIRMA
MemberName=Фирма
)";
    TradingConfig config;
    std::string error;
    // The second argument is the directory that a relative market path is joined to: demo.market
    // becomes /srv/double/demo.market. No such file needs to exist, since parsing the config does
    // not load it.
    ASSERT_TRUE(ParseTradingConfig(text, "/srv/double", &config, &error)) << error;
    EXPECT_EQ(config.group.name, "spare");
    EXPECT_EQ(config.ports, (std::vector<std::uint16_t>{0, 1912}));
    EXPECT_EQ(config.hello.revision, "2");
    EXPECT_EQ(config.hello.load, "7");
    EXPECT_EQ(config.hello.available, "");
    EXPECT_EQ(config.hello.advertised, "127.0.0.1:1911|main|0");
    EXPECT_EQ(config.group.serverType, "DEMO");
    EXPECT_EQ(config.market, std::filesystem::path("/srv/double/demo.market"));
    EXPECT_EQ(config.group.seed, 42u);
    // Zero is a valid tick, while the test below has -1 refused.
    EXPECT_EQ(config.tick.count(), 0);
    EXPECT_EQ(config.group.changesPerTick, 9);
    EXPECT_EQ(config.group.firstSessionId, 5u);
    EXPECT_EQ(config.group.firstToken, 1u);
    EXPECT_EQ(config.closeAt, "i");
    EXPECT_EQ(config.cutPollIn, "ETC_LAST");
    EXPECT_EQ(config.cutPolls, 3);
    // The position is optional because 0 is a real value: cut_poll_at=0 must differ from a missing
    // key, which gives nullopt.
    EXPECT_EQ(config.cutPollAt, std::optional<std::size_t>(0));
    EXPECT_EQ(config.holdFirstPoll.count(), 6000);
    EXPECT_EQ(config.closeAfter, "x");
    EXPECT_EQ(config.closeAfterCount, 2);
    EXPECT_EQ(config.group.users.at("TRADER").password, "SECRET");
    EXPECT_EQ(config.group.users.at("BUSY").retries, 3);
    // A refusal is stored as the text to be sent. A bare word gets a newline; with CUSTOMERROR the
    // words after the first space follow that newline, converted by W and with no newline of their
    // own.
    EXPECT_EQ(config.group.users.at("FULL").refusal, "USERLIMIT\n");
    EXPECT_EQ(config.group.users.at("ODD").refusal, "CUSTOMERROR\n" + W("Сервер на обслуживании"));
    // The parameters come out ordered by name, so MemberName precedes MemberType although the
    // section lists them the other way round.
    EXPECT_EQ(config.group.parameters,
              (std::vector<std::pair<std::string, std::string>>{{"MemberName", W("Фирма")}, {"MemberType", "FIRMA"}}));
}

TEST(TradingConfig, BadValuesAreRefusedWithTheirKey)
{
    // Each text breaks one rule, and the error must contain the key or user at fault. 70000 does
    // not fit a 16-bit port, GHOST gets retries without being listed under users, and LATER is not
    // a refusal word the parser takes. A config without a market is refused too, which is why the
    // other texts set one.
    struct Case {
        std::string text;
        std::string key;
    } cases[] = {
        {"[server]\nports=19x1\nmarket=m\n", "ports"},
        {"[server]\nports=70000\nmarket=m\n", "ports"},
        {"[server]\nports=1911\n", "market"},
        {"[server]\nmarket=m\ntick_ms=-1\n", "tick_ms"},
        {"[server]\nmarket=m\ncut_polls=some\n", "cut_polls"},
        {"[server]\nmarket=m\ncut_poll_at=-1\n", "cut_poll_at"},
        {"[server]\nmarket=m\nhold_first_poll_ms=6s\n", "hold_first_poll_ms"},
        {"[server]\nmarket=m\nclose_after=l\nclose_after_count=0\n", "close_after_count"},
        {"[server]\nmarket=m\n[retries]\nGHOST=1\n", "GHOST"},
        {"[server]\nmarket=m\n[users]\nA=b\n[refusals]\nA=LATER\n", "A"},
    };
    for (const auto& c : cases) {
        TradingConfig config;
        std::string error;
        EXPECT_FALSE(ParseTradingConfig(c.text, ".", &config, &error)) << c.text;
        EXPECT_NE(error.find(c.key), std::string::npos) << error;
    }
    // Without a [session] section a plain client's parameters are sent.
    TradingConfig config;
    // The error pointer may be null. The config needs no more than a market; the checks below fix
    // the defaults for the rest.
    ASSERT_TRUE(ParseTradingConfig("[server]\nmarket=m\n", ".", &config, nullptr));
    EXPECT_EQ(config.group.parameters, DefaultSessionParameters());
    EXPECT_EQ(config.ports, std::vector<std::uint16_t>{1911});
    EXPECT_EQ(config.cutPollIn, "");
    // The two counts default to 1 although no cut or close is asked for; the empty names beside
    // them show that none is set.
    EXPECT_EQ(config.cutPolls, 1);
    EXPECT_EQ(config.cutPollAt, std::nullopt);
    EXPECT_EQ(config.holdFirstPoll.count(), 0);
    EXPECT_EQ(config.closeAfter, "");
    EXPECT_EQ(config.closeAfterCount, 1);
}

TEST(TradingMarketData, MalformedTextNamesItsLine)
{
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"TQBR^x\n", "line 1"},
        {"[reference boards\n", "line 1"},
        {"# c\n[board TQBR]\n", "line 2"},
        {"[table T]\ndescription=d\nrow^before^columns\n", "line 3"},
        {"[table T]\ncolumn=A^a^1^0^0^T\n[table T]\n", "twice"},
        {"[table T]\ndescription=d\n", "no columns"},
        {"[table T]\ncolumn=A^a^1^0^0^T\nkey=value\n", "line 3"},
    };
    for (const auto& c : cases) {
        MarketData data;
        std::string error;
        EXPECT_FALSE(ParseMarketData(c.text, &data, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(TradingMarketData, DemoMarketHoldsAFewDozenInstrumentsAndTheStartTables)
{
    MarketData data;
    std::string error;
    ASSERT_TRUE(LoadMarketData(kestra::test::SourceDir() / "testing/market/demo.market", &data, &error)) << error;
    const ReferenceBlock* securities = data.FindReference("securities");
    ASSERT_NE(securities, nullptr);
    // The number of instruments is only a lower bound, so the demo file may grow; the number of
    // boards below is exact and has to change with the file.
    EXPECT_GE(securities->rows.size(), 24u);
    ASSERT_NE(data.FindReference("boards"), nullptr);
    EXPECT_EQ(data.FindReference("boards")->rows.size(), 3u);
    EXPECT_NE(data.FindReference("KestraBoards"), nullptr);
    EXPECT_NE(securities->rows[0].find(W("Кедр-Энерго")), std::string::npos);
    for (const char* name : {"SECURITIES", "TESYSTIME", "TSSTATUS", "MESSAGES", "USERMESSAGES", "BCMESSAGES",
                             "MEMBERSPOSITIONS", "SHORDERS", "NEWS", "DEALS_TIME", "ALL_DEALS"})
        EXPECT_NE(data.FindTable(name), nullptr) << name;
    // The trading system reports itself up, or a client would reconnect.
    EXPECT_EQ(data.FindTable("TSSTATUS")->rows, std::vector<std::string>{"1"});
    // Every instrument gets a live row with a price.
    Market market(data, 1);
    // The market was given data without a move, so data stays intact and securities, which points
    // into it, can still be read here.
    EXPECT_EQ(market.InstrumentCount(), securities->rows.size());
    std::string rows;
    market.FindTable(tables::kSecurities)->AppendChanges(0, {"", nullptr}, &rows);
    // Each row ends in a newline, so counting newlines counts the rows of the whole table.
    EXPECT_EQ(static_cast<std::size_t>(std::count(rows.begin(), rows.end(), '\n')), securities->rows.size());
}

TEST(TradingServerProgram, StartsFromTheCommandLineWithAConfigFile)
{
    // The test runs the built program, so that target has to be built before it.
    const auto program = kestra::test::BinaryDir() / "testing/trading_server";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    kestra::test::TempDir dir;
    // Port 0 lets the system pick a free port, so parallel runs do not clash; the price is that
    // the test must learn the number from the program's output. The market path is absolute
    // because the config lies in a temporary directory.
    kestra::test::WriteFile(
        dir / "double.ini",
        "[server]\nports=0\nmarket=" + (kestra::test::SourceDir() / "testing/market/demo.market").string() +
            "\ntick_ms=10\n[users]\nDEMO=DEMO\n");

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, and its copy of the read end
    // is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string path = program.string();
    const std::string config = (dir / "double.ini").string();
    // The array must end in a null pointer. It points into path and config, which are named
    // variables so that they live through the spawn.
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(config.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so success is 0 and errno is not consulted.
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ), 0);
    // The parent gives up its own write end next. While it stayed open, a program that died early
    // would never give end of file and the read loop would hang.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    // The program names its port on its first line.
    std::string line;
    char ch = 0;
    // Reading single bytes stops right at the newline. The loop also ends when the program exits,
    // and then the search for a colon fails and prints what was read.
    while (::read(out[0], &ch, 1) == 1 && ch != '\n')
        line += ch;
    ::close(out[0]);
    const auto colon = line.rfind(':');
    ASSERT_NE(colon, std::string::npos) << line;
    const auto port = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
    {
        // The block closes the client's connection before the program is told to stop.
        TradingClient c(port);
        c.LogIn("DEMO", "DEMO");
        EXPECT_NE(c.Call("i").find("SECURITIES^"), std::string::npos);
        // The table has to be opened before the poll with "x" can bring its rows.
        c.Call("aSECURITIEST");
        EXPECT_NE(c.Call("x").find("KDRE"), std::string::npos);
    }
    ::kill(pid, SIGTERM);
    // Waiting also reaps the child. A normal exit with status 0 is required, so the program must
    // handle SIGTERM itself; being killed by the signal would leave WIFEXITED false.
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
