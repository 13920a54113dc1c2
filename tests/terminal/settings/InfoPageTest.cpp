// The "Состояние" page's lines and its refresh.
#include <gtest/gtest.h>

// GCC 12 warns falsely about overlapping copies in short string assignments.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <QListWidget>
#include <QTimer>

#include "platform/Cp1251.h"
#include "terminal/settings/InfoPage.h"

namespace kestra::settings {
namespace {

// Disconnected, StatusLines gives three lines only, the last of them the notice that stands in for
// all the session details. The server text is appended as it is, so with no server the first line
// is just "Сервер: " with its trailing blank.
TEST(InfoPage, DisconnectedShowsThreeLines)
{
    for (const std::string server : {"", "10.0.0.1:8000"}) {
        SStatusFacts f;
        f.server = server;
        std::string first = W("Сервер: ");
        first.append(server);
        EXPECT_EQ(StatusLines(f),
                  (std::vector<std::string>{first, W("Протокол: LYRA"), W("Соединение не установлено!")}));
    }
}

// A connected session gives twelve lines in a fixed order. The empty strings at indices 4 and 9
// are lines of their own, so they count in any index into the list.
TEST(InfoPage, ConnectedLines)
{
    SStatusFacts f;
    f.server = "127.0.0.1:9000";
    f.connected = true;
    f.serverType = "MICEX";
    f.signingSupported = true;
    f.memberName = "Demo";
    f.loginId = "DEMO";
    f.roleName = W("Клиент");
    f.micexMarket = "0";
    f.forts = true;
    // Byte counts are grouped by threes from the right: 1234567 becomes "~1 234 567", while 12 has
    // nothing to group.
    f.bytesSent = 1234567;
    f.bytesReceived = 12;
    EXPECT_EQ(StatusLines(f),
              (std::vector<std::string>{W("Сервер: 127.0.0.1:9000"), W("Протокол: LYRA"), W("Тип сервера: MICEX"),
                                        W("Цифровые подписи поддерживаются."), "", W("Пользователь: Demo"),
                                        W("Идентификатор: DEMO"), W("Тип: Клиент"), W("Рынок: фондовый, ФОРТС"), "",
                                        W("Отправлено байт: ~1 234 567"), W("Принято байт: ~12")}));
}

TEST(InfoPage, MarketLine)
{
    struct Case {
        const char* market;
        bool derivatives, currency, rts, forts;
        const char* line;
    };
    // The market code gives the first name and the flags add theirs in a fixed order. Code "1"
    // adds no name of its own, and with nothing to list the colon goes too.
    const Case cases[] = {
        {"", false, false, false, false, "Рынок"},
        {"2", false, false, false, false, "Рынок: валютный"},
        {"3", true, false, false, false, "Рынок: ГКО, срочный"},
        {"1", false, true, true, false, "Рынок: валютный, РТС"},
        {"0", true, true, true, true, "Рынок: фондовый, срочный, валютный, РТС, ФОРТС"},
    };
    for (const Case& c : cases) {
        SStatusFacts f;
        f.connected = true;
        f.micexMarket = c.market;
        f.derivatives = c.derivatives;
        f.currencyInterface = c.currency;
        f.rts = c.rts;
        f.forts = c.forts;
        // Index 8 is the market line, so a line added above it in StatusLines breaks every case
        // here.
        EXPECT_EQ(StatusLines(f)[8], W(c.line)) << c.line;
    }
}

TEST(InfoPage, TimerRefreshesTheListEveryFiveSeconds)
{
    SStatusFacts f;
    f.connected = true;
    // The page asks the lambda for the facts, and the lambda reads f by reference, so later
    // changes to f reach the next refresh. That is also why f is declared before the page.
    CFormInfo page([&f] { return f; });
    page.OnInitialUpdate();
    auto* list = page.Control<QListWidget>(IDC_INFO_LIST);
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_TRUE(page.Timer()->isActive());
    EXPECT_EQ(page.Timer()->interval(), 5000);
    f.bytesSent = 2048;
    f.connected = false;
    // Refresh is called directly, so the test doesn't wait for the timer. Going from twelve lines
    // to three shows that the old lines are removed first.
    page.Refresh();
    EXPECT_EQ(list->count(), 3);
}

}  // namespace
}  // namespace kestra::settings
