// A plain blocking client of the trading-server double for its tests, and the
// small markets those tests run on.
#pragma once
#include <sys/socket.h>
#include <sys/time.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/core/Md5.h"
#include "terminal/core/OrionReq.h"
#include "testing/BlockingSocket.h"
#include "testing/trading/TradingServer.h"

namespace kestra::testing::test {

// Holds one connection and answers in the order they arrive. Hello must come before a login,
// because LoginText hashes the challenge that Hello stores; LogIn makes both calls in that order.
class TradingClient {
public:
    // The limit of ten seconds applies to each recv by itself, so a Receive that gets its answer
    // in pieces starts a new wait with each piece. A connection that failed shows in Connected().
    explicit TradingClient(std::uint16_t port) : fd_(ConnectLoopback(port))
    {
        // A double that never answers fails the test instead of hanging it.
        timeval limit{10, 0};
        ::setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }

    bool Connected() const { return static_cast<bool>(fd_); }
    int Fd() const { return fd_.Get(); }

    bool Send(std::string_view payload) { return SendAll(fd_.Get(), PackOrionFrame(payload)); }

    // The next answer's payload; nothing when the connection ended first.
    std::optional<std::string> Receive()
    {
        // One recv may bring part of a frame or several frames. reader_ carries a partial one over
        // to the next pass, and surplus complete ones stay in frames_ for later calls, which then
        // return without touching the socket.
        while (frames_.empty()) {
            char buf[16384];
            const ssize_t n = ::recv(fd_.Get(), buf, sizeof buf, 0);
            // Zero is an orderly close and a negative value an error or the expired time limit;
            // the caller sees the same empty result for both.
            if (n <= 0) return std::nullopt;
            std::vector<OrionReqPtr> got;
            if (!reader_.Feed(buf, static_cast<std::size_t>(n), got)) return std::nullopt;
            for (auto& f : got)
                frames_.push_back(std::move(f));
        }
        OrionReqPtr frame = std::move(frames_.front());
        frames_.pop_front();
        if (!frame->Unpack()) return std::nullopt;
        // The text is copied out because the frame is released on return.
        return std::string(frame->View());
    }

    // Takes the next queued answer as the reply to this payload, so an earlier answer nobody
    // received would be returned in its place. A failure is recorded and gives an empty string;
    // ASSERT_TRUE cannot be used in a function that returns a value.
    std::string Call(std::string_view payload)
    {
        EXPECT_TRUE(Send(payload));
        auto answer = Receive();
        EXPECT_TRUE(answer.has_value()) << "no answer to " << payload;
        return answer.value_or(std::string());
    }

    // Hello; keeps the challenge for the login.
    std::string Hello()
    {
        const std::string answer = Call("vv 1.0.0.0");
        // The challenge is the first line of the answer; with no line break, find gives npos and
        // substr keeps the whole answer.
        challenge_ = answer.substr(0, answer.find('\n'));
        return answer;
    }

    // Builds the text without sending it. For "trader" with no previous session it reads "ltrader
    // <hash> trader:12345 ", and the blank at the end stays.
    std::string LoginText(std::string_view user, std::string_view password, std::string_view previous = {}) const
    {
        std::string text(1, 'l');
        // The challenge goes before the password in the hashed text, so a login text fits only the
        // Hello it was built after.
        text.append(user).append(1, ' ').append(CMD5Checksum::GetMD5(challenge_ + std::string(password)));
        text.append(1, ' ').append(user).append(":12345 ").append(previous);
        return text;
    }

    std::string Login(std::string_view user, std::string_view password, std::string_view previous = {})
    {
        return Call(LoginText(user, password, previous));
    }

    // Hello and login in one; the "DbSessionId" of the answer.
    std::string LogIn(std::string_view user = "trader", std::string_view password = "secret",
                      std::string_view previous = {})
    {
        Hello();
        const std::string answer = Login(user, password, previous);
        EXPECT_EQ(answer.substr(0, 9), "LOGIN OK\n") << answer;
        const auto at = answer.find("DbSessionId=");
        // "DbSessionId=" is 12 characters long. In "LOGIN OK\nDbSessionId=77\n" it starts at 9 and
        // the line ends at 23, so 23 - 9 - 12 = 2 characters are taken, "77".
        return at == std::string::npos ? std::string() : answer.substr(at + 12, answer.find('\n', at) - at - 12);
    }

    const std::string& Challenge() const { return challenge_; }

private:
    kestra::testing::Fd fd_;
    COrionFrameReader reader_;
    std::deque<OrionReqPtr> frames_;
    std::string challenge_;
};

// Two instruments on one board and the tables the tests read.
inline constexpr std::string_view kSmallMarket = R"(# small test market
[reference boards]
columns=etc_boardid^etc_boardname^etc_status^etc_marketid
TQBR^Акции^N^1

[reference securities]
columns=etc_secboard^etc_boardname^etc_seccode^etc_shortname^etc_lotsize^etc_minstep^etc_decimals^opentime^closetime^facevalue^baseprice
TQBR^Акции^AAAA^Альфа^10^0.01^2^36000^67200^1^100.00
TQBR^Акции^BBBB^Бета^1^0.5^1^36000^67200^1^250.0

[dictionary SecStatus]
N^Торгуется

[table SECURITIES]
description=Инструменты
column=ETC_SECBOARD^Режим^4^120^1^T
column=ETC_SECCODE^Код^12^121^1^T
column=ETC_LAST^Цена^10^3^0^T

[table TESYSTIME]
description=Время сервера
flags=3
column=ETC_TIME^Время^6^5^0^T
column=ETC_DATE^Дата^10^0^0^T

[table SHORDERS]
description=Заявки
column=ETC_ORDERNO^Номер^6^1^1^T
column=ETC_STATUS^Состояние^1^0^0^T
column=ETC_BUYSELL^Операция^1^0^0^T
column=ETC_SECCODE^Код^12^121^0^T
column=ETC_PRICE^Цена^10^3^0^T
column=ETC_QUANTITY^Лотов^10^1^0^T

[table DEALS_TIME]
description=Сделки
column=ETC_TRADENO^Номер^6^1^1^T
column=ETC_ORDERNO^Заявка^6^1^0^T
column=ETC_SECCODE^Код^12^121^0^T
column=ETC_PRICE^Цена^10^3^0^T
column=ETC_QUANTITY^Лотов^10^1^0^T

[table ALL_DEALS]
description=Все сделки
column=ETC_SECCODE^Код^12^121^0^T
column=ETC_PRICE^Цена^10^3^0^T

[table MESSAGES]
description=Сообщения
column=MESSAGE_DATE^Дата^10^0^0^T
column=MessageTime^Время^8^0^0^T
column=MessageText^Сообщение^80^0^0^T
^10:00:00^Начало торгов
)";

// A parse error is recorded as a test failure with the parser's text, but the run goes on with
// whatever data holds.
inline MarketData ParseOrDie(std::string_view text)
{
    MarketData data;
    std::string error;
    EXPECT_TRUE(ParseMarketData(text, &data, &error)) << error;
    return data;
}

inline TradingGroupSettings TestSettings()
{
    TradingGroupSettings s;
    s.name = "main";
    // The same name and password are the defaults of TradingClient::LogIn; change them together.
    s.users["trader"].password = "secret";
    s.parameters = {{"MemberType", "CLIEN"}, {"OrderNum", "0"}, {"MicexInterface", "23.0.0.0"}};
    return s;
}

inline std::shared_ptr<TradingGroup> MakeGroup(TradingGroupSettings settings = TestSettings(),
                                               std::string_view market = kSmallMarket)
{
    auto group = std::make_shared<TradingGroup>(std::move(settings), ParseOrDie(market));
    // A fixed time keeps whatever the group derives from its clock the same from run to run.
    group->SetClock([] { return MarketTime{2024, 12, 12, 12, 34, 56}; });
    return group;
}

// A started server of its own group.
struct Double {
    // Must stay declared before server: members are initialized in declaration order, and server's
    // initializer moves g away after group has copied it.
    std::shared_ptr<TradingGroup> group;
    TradingServer server;
    explicit Double(std::shared_ptr<TradingGroup> g = MakeGroup(), HelloSettings hello = {})
        : group(g), server(std::move(g), std::move(hello))
    {
        EXPECT_TRUE(server.Start());
    }
};

}  // namespace kestra::testing::test
