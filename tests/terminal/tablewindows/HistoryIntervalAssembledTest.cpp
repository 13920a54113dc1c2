// The days of a history table, as the trader types them into the interval
// dialog when the table opens and when he changes them from its window, in
// the terminal as main puts it together against the trading-server double:
// the number typed is what the table asks for and what its title says; a
// text that is no number, and 0, ask for 0 days.
#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/tablewindows/TableDialogs.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows {
namespace {

struct HistoryCase {
    const char* name;
    const char* typed;  // into "Количество дней" (UTF-8)
    const char* asked;  // the days the table asks for
};

void PrintTo(const HistoryCase& c, std::ostream* out) { *out << c.name; }

struct HistoryInterval : AssembledTerminal, ::testing::WithParamInterface<HistoryCase> {
    // The double keeps a history of orders: the orders table under that name.
    void EditMarket(testing::MarketData& market) override
    {
        for (const testing::TableDef& table : market.tables)
            if (table.name == "SHORDERS") {
                testing::TableDef history = table;
                history.name = "HISTORDERS";
                history.description = W("История заявок");
                market.tables.push_back(history);
                return;
            }
    }
    // The interval dialog's next run: the days typed, then OK.
    void Type(ui::testing::DialogScript& script, const std::string& days)
    {
        script.OnDialog(DlgSetupHistoryTableInterval::kDialogId, [days](ui::Dialog& d) {
            ui::testing::Click(d, DlgSetupHistoryTableInterval::kDaysRadioId);
            ui::testing::Type(d, DlgSetupHistoryTableInterval::kDaysId, days);
            ui::testing::Click(d, DlgSetupHistoryTableInterval::kOkId);
        });
    }
    // The table asks for the days, and its window's title says them.
    void ExpectAsked(const std::string& days)
    {
        CBrokerDoc* doc = Doc("HISTORDERS");
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetTable()->GetParameterText(), days);
        const std::string said = W(" за ") + days + W(" дней");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return doc->GetTitle().size() > said.size() && doc->GetTitle().ends_with(said); }, kWaitMs))
            << cp1251::ToUtf8(doc->GetTitle());
    }
};

TEST_P(HistoryInterval, TheDaysTypedAreTheDaysAskedFor)
{
    const std::string typed = W(GetParam().typed);
    {
        ui::testing::DialogScript script;
        Type(script, typed);
        ASSERT_NE(app->ShowTableWindow("HISTORDERS", true), nullptr);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
    ExpectAsked(GetParam().asked);
    if (HasFailure()) return;

    // "Изменить интервал данных..." in the window: first 3 days, then the case's text again.
    for (const std::string& days : {std::string("3"), typed}) {
        ui::testing::DialogScript script;
        Type(script, days);
        ASSERT_TRUE(Doc("HISTORDERS")->GetView()->OnCmdMsg(ID_HISTORY_INTERVAL));
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
        ExpectAsked(days == "3" ? days : GetParam().asked);
    }
}

INSTANTIATE_TEST_SUITE_P(Typed, HistoryInterval,
                         ::testing::Values(HistoryCase{"SevenDays", "7", "7"}, HistoryCase{"NoNumber", "abc", "0"},
                                           HistoryCase{"Zero", "0", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestra::tablewindows
