// The terminal as main puts it together, against the trading-server double
// made to misbehave as a server, or a proxy or a balancer in front of it, may:
// a poll answer cut short inside a price or inside its bitmap, and every
// session closed right after its login answer or after two polls, from the
// first login on and after a session that worked. The instruments window
// never shows a value of a cut line and comes back whole; the terminal logs
// in on a pause that grows, judged by the double's log of logins, the status
// bar never names a try whose time has passed, and the journal holds one
// return per outage.
#include <QTest>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/MainFrame.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The digits of a price as a cell shows it or the double sends it, without
// leading zeros: "145.30" and "14530" alike, "0.8235" and "8235".
std::string Digits(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9' && !(out.empty() && c == '0')) out += c;
    return out;
}

struct MisbehavingServer : AssembledTerminal {
    // The prices the instruments window shows, as digits.
    std::multiset<std::string> GridPrices()
    {
        std::multiset<std::string> out;
        for (const std::string& text : Column("SECURITIES", W("Цена")))
            out.insert(Digits(text));
        return out;
    }
    // The double's last prices, as it sends them.
    std::multiset<std::string> DoublePrices()
    {
        return group->WithMarket([](testing::Market& m) {
            std::multiset<std::string> out;
            for (std::size_t i = 0; i < m.InstrumentCount(); ++i) {
                const std::string key = m.InstrumentKey(i);
                out.insert(Digits(std::to_string(m.LastPrice(Trim(key.substr(0, 4)), Trim(key.substr(4))))));
            }
            return out;
        });
    }
    // The times the instruments table was asked for again in full.
    std::size_t Refreshes() const
    {
        const auto texts = server->CommandTexts();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), "zSECURITIEST"));
    }
    // Waits until the window shows every price the double has, after the
    // table was asked for again; every price the window showed meanwhile
    // (looked at as often as the event loop turns) was one the double had
    // before or has now, never one of a cut line.
    void ShowsOnlyWholePrices(const std::multiset<std::string>& before, std::size_t refreshesBefore)
    {
        const std::multiset<std::string> now = DoublePrices();
        std::set<std::string> wrong;
        const auto look = [&] {
            for (const std::string& price : GridPrices())
                if (!before.count(price) && !now.count(price)) wrong.insert(price);
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                look();
                return Refreshes() > refreshesBefore && GridPrices() == now;
            },
            kWaitMs))
            << "refreshes " << Refreshes() << ", prices shown " << GridPrices().size();
        EXPECT_TRUE(wrong.empty()) << "shown: " << *wrong.begin();
    }
};

// The double cuts an ordinary update two characters into the price it
// changed.
TEST_F(MisbehavingServer, APollAnswerCutInsideAPriceIsNeverShown)
{
    app->ShowTableWindow("SECURITIES");
    const std::multiset<std::string> before = DoublePrices();
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridPrices() == before; }, kWaitMs));
    const std::size_t refreshes = Refreshes();
    group->CutPollAnswers("ETC_LAST");
    ASSERT_TRUE(group->WithMarket([](testing::Market& m) { return m.SetLastPrice("TQBR", "KDRE", 15990); }));
    ShowsOnlyWholePrices(before, refreshes);
}

// The double sends the answer that brings a changed price as an empty
// answer, or cut inside its bitmap of two bytes, and counts the price
// delivered: it sends nothing of it again. The tables are asked for again
// at once, and the window shows the price.
TEST_F(MisbehavingServer, AnAnswerShorterThanItsBitmapIsAskedForAgainAndThePriceComes)
{
    app->ShowTableWindow("SECURITIES");
    // The server's clock stands still, so that the next answer with rows is
    // the one the price change brings.
    const testing::MarketTime frozen = testing::LocalMarketTime();
    group->SetClock([frozen] { return frozen; });
    const auto answeredPolls = [&] {
        const auto commands = server->Commands();
        return std::count_if(commands.begin(), commands.end(),
                             [](const testing::ReceivedCommand& c) { return c.payload == "x" && c.answered; });
    };
    const auto polled = answeredPolls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answeredPolls() >= polled + 2; }, kWaitMs));
    std::int64_t price = 15990;
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(bytes);
        const std::multiset<std::string> before = DoublePrices();
        ASSERT_TRUE(QTest::qWaitFor([&] { return GridPrices() == before; }, kWaitMs));
        ASSERT_GE((Store().GetServerList().size() + 1 + 7) / 8, 1 + bytes) << "the bitmap is too short to cut inside";
        const std::size_t refreshes = Refreshes();
        group->CutPollAnswersAt(bytes);
        price += 10;
        ASSERT_TRUE(group->WithMarket([&](testing::Market& m) { return m.SetLastPrice("TQBR", "KDRE", price); }));
        ShowsOnlyWholePrices(before, refreshes);
    }
}

// The double cuts the first answer that brings the instruments at the first
// login, inside the first price of the whole table.
struct CutAtTheFirstLogin : MisbehavingServer {
    void EditConfig(testing::TradingConfig& config) override { config.cutPollIn = "ETC_LAST"; }
};

TEST_F(CutAtTheFirstLogin, NoPriceOfTheCutLineIsShownAndEveryRowComes)
{
    app->ShowTableWindow("SECURITIES");
    ShowsOnlyWholePrices(DoublePrices(), 0);
}

// The double drops the sessions: each next one comes after a pause that
// grows, the status bar names it until it comes, and once the double serves
// again the terminal logs in at the time named and stays.
struct DroppedSessions : MisbehavingServer {
    std::vector<testing::ReceivedCommand> Logins() const
    {
        std::vector<testing::ReceivedCommand> out;
        for (const testing::ReceivedCommand& c : server->Commands())
            if (!c.payload.empty() && c.payload[0] == 'l') out.push_back(c);
        return out;
    }
    // The journal's returns ("Соединение установлено с ...").
    std::size_t Returns()
    {
        CTRowSet& rows = Store().GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        std::size_t n = 0;
        for (int i = 0; i < rows.GetCount(); ++i)
            n += rows.GetRow(i)->GetText(1).starts_with(W("Соединение установлено с ")) ? 1 : 0;
        return n;
    }
    // The try the status bar names now, if it names one; noted when its time
    // has passed (the try takes its own moment: two seconds are allowed it).
    std::optional<Clock::time_point> LookAtTheStatusBar()
    {
        const std::string pane = app->GetMainFrame()->GetStatusPanes().Bar().PaneText(shell::CMainFrame::kPaneMessage);
        const std::string next = W("Следующая попытка подключения в ");
        const std::size_t at = pane.find(next);
        if (at == std::string::npos || pane.size() < at + next.size() + 8) return std::nullopt;
        ++named;
        const Clock::time_point moment = kestra::test::MomentOfTimeOfDay(pane.substr(at + next.size(), 8));
        if (Clock::now() > moment + 2s) stale.insert(cp1251::ToUtf8(pane));
        return moment;
    }
    // The polls answered on the connection.
    std::size_t PollsAnswered(int connection) const
    {
        std::size_t n = 0;
        for (const testing::ReceivedCommand& c : server->Commands())
            n += c.connection == connection && c.payload == "x" && c.answered ? 1 : 0;
        return n;
    }

    // From the `first`-th login on, which is the first try after the drop
    // (at once), the next logins come 1 s and 2 s later, each at least, and
    // the status bar names the next try 4 s on. The double then serves again,
    // and the next login comes at the time named and keeps its session (more
    // polls answered than a dropping server allows). The journal has one
    // return for it all.
    void LogsInOnAGrowingPause(std::size_t first, std::size_t returnsBefore)
    {
        std::optional<Clock::time_point> next;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                next = LookAtTheStatusBar();
                return Logins().size() >= first + 3 && next && *next - Clock::now() > 3s;
            },
            30000))
            << Logins().size() << " logins";
        server->SetCloseAfter("");
        const std::vector<testing::ReceivedCommand> dropped = Logins();
        ASSERT_EQ(dropped.size(), first + 3);
        EXPECT_GE(dropped[first + 1].at - dropped[first].at, 1s);
        EXPECT_GE(dropped[first + 2].at - dropped[first + 1].at, 2s);

        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                LookAtTheStatusBar();
                const std::vector<testing::ReceivedCommand> logins = Logins();
                return logins.size() > first + 3 && PollsAnswered(logins[first + 3].connection) >= 3;
            },
            30000))
            << Logins().size() << " logins";
        const std::vector<testing::ReceivedCommand> logins = Logins();
        EXPECT_GE(logins[first + 3].at - logins[first + 2].at, 4s);
        // The time named is a whole second, read here to within one; the
        // slack is for a busy machine.
        EXPECT_LT(logins[first + 3].at, *next + 2s);
        EXPECT_EQ(logins.size(), first + 4);
        EXPECT_TRUE(stale.empty()) << *stale.begin();
        EXPECT_EQ(Returns() - returnsBefore, 1u) << "one return in the journal for the outage";
    }

    std::size_t named = 0;
    std::set<std::string> stale;
};

TEST_F(DroppedSessions, ClosedRightAfterTheLoginAnswerAfterASessionThatWorked)
{
    const std::size_t logins = Logins().size(), returns = Returns();
    server->SetCloseAfter("l");
    server->DropConnections();
    LogsInOnAGrowingPause(logins, returns);
}

TEST_F(DroppedSessions, ClosedAfterTwoPollsAfterASessionThatWorked)
{
    const std::size_t logins = Logins().size(), returns = Returns();
    server->SetCloseAfter("x", 2);
    server->DropConnections();
    LogsInOnAGrowingPause(logins, returns);
}

// The double closes every connection right after its login answer from the
// first login on: the login counts (its session is dropped before it was
// served), no box says the login failed, and the tries after it wait as
// after any such drop.
struct ClosedAtTheFirstLogin : DroppedSessions {
    ClosedAtTheFirstLogin() { waitForReference = false; }
    void EditConfig(testing::TradingConfig& config) override { config.closeAfter = "l"; }
};

TEST_F(ClosedAtTheFirstLogin, TheLoginCountsAndTheTriesWaitAGrowingPause)
{
    for (const auto& call : boxes.calls)
        EXPECT_EQ(call.text.find(W("Продолжить попытки подключения?")), std::string::npos) << cp1251::ToUtf8(call.text);
    // The first login, then the try at once after it.
    LogsInOnAGrowingPause(1, 0);
}

}  // namespace
}  // namespace kestra::tablewindows
