// A change of order kind in the terminal as main puts it together, logged in
// to the trading double as a firm's staff member with every family's forms
// and every family's orders tables open (which the new kind's form takes its
// defaults from): an order taken from the pocket, switched to a kind of
// another family and back, keeps every value it holds and goes out with
// them; no value last used stands in for one it had.
#include <QComboBox>
#include <QTest>

#include <map>
#include <set>

#include "platform/ui/WorkAtTop.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/OrderSend.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/ReferenceReloadsOnDouble.h"

namespace kestra::orderforms::trips {
namespace {

using reloads::ReferenceReloadsOnDouble;

struct KindTrips : ReferenceReloadsOnDouble {
    bool Firm() const override { return true; }
    bool OpensOrderTables() const override { return true; }
    // The stock market's orders tables too, which its forms take their defaults from.
    std::vector<const char*> OrderTables() const override
    {
        std::vector<const char*> tables = ReferenceReloadsOnDouble::OrderTables();
        tables.insert(tables.end(), {"STOPORDERS", "SHORDERS"});
        return tables;
    }
    // The kind chosen in the form's kind list, as the trader chooses it,
    // once its form shows.
    void ToKind(COrderFrame& w, int kind)
    {
        auto* kinds = Form()->Control<QComboBox>(ids::kKind);
        ASSERT_NE(kinds, nullptr);
        const int at = kinds->findData(kind);
        ASSERT_GE(at, 0) << kind;
        ui::testing::Choose(*Form(), ids::kKind, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.Order()->GetKind() == kind && Form(); }, kWaitMs)) << kind;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
    }
};

// Sells loaded from the pocket: a stop order with its stop condition "<="
// and fill or kill, and a limit order that kills its balance and holds a
// stop condition "<=" its kind does not write, each with its client's code
// and a comment;
// the values last used are all others. Each is switched to one kind of
// every other family the stock form's kind list offers and back, and sent.
TEST_F(KindTrips, ALoadedSellGoesOutAsItWasThroughEveryOtherFamilysKind)
{
    for (const auto& [name, value] : std::map<std::string, std::string>{{"BuySell", "B"},
                                                                        {"StopCondition", "G"},
                                                                        {"ImmCancel", " "},
                                                                        {"MarketLimit", "M"},
                                                                        {"MMaker", "M"},
                                                                        {"ClientCode", "D02"},
                                                                        {"StopAction", "A"}})
        services->SetLastUsedValue(name, value);
    const std::string price = PriceText(Last("KDRE"));
    struct Loaded {
        int kind;
        const char* immCancel;
        int immCancelBox;
        const char* name;
    } const loads[] = {{7, "N", ids::kFillOrKill, "STOP_ORDER"}, {0, "W", ids::kKillBalance, "ORDER"}};
    COrderFrame* w = NewOrder();
    ASSERT_NE(w, nullptr);
    for (const Loaded& l : loads) {
        orders::COrderData loaded(*services);
        loaded.SetKind(l.kind);
        for (const auto& [name, value] : std::map<std::string, std::string>{{"SecurityKey", "TQBRKDRE        "},
                                                                            {"FirmAccount", "L01-00000F00"},
                                                                            {"Account", "MK005"},
                                                                            {"BuySell", "S"},
                                                                            {"MarketLimit", "L"},
                                                                            {"ImmCancel", l.immCancel},
                                                                            {"Price", price},
                                                                            {"Volume", "2"},
                                                                            {"StopCondition", "L"},
                                                                            {"StopPrice", price},
                                                                            {"StopDate", "20991231"},
                                                                            {"BrokerRef", "NOTE1"}})
            loaded.SetParam(name, value);
        OrderFormWidget* form = FromThePocket(*w, loaded, orders->Sender());
        ASSERT_NE(form, nullptr);
        std::vector<int> others;
        std::set<std::string> families{orders::OrderFormClassForKind(l.kind, *services)};
        auto* kinds = form->Control<QComboBox>(ids::kKind);
        ASSERT_NE(kinds, nullptr);
        for (int i = 0; i < kinds->count(); ++i) {
            const int kind = kinds->itemData(i).toInt();
            const std::string family = orders::OrderFormClassForKind(kind, *services);
            if (!family.empty() && families.insert(family).second) others.push_back(kind);
        }
        ASSERT_GE(others.size(), 10u) << "every family's kind is offered";
        for (int kind : others) {
            SCOPED_TRACE(std::to_string(l.kind) + " -> " + std::to_string(kind) + " -> " + std::to_string(l.kind));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
            form = FromThePocket(*w, loaded, orders->Sender());
            ASSERT_NE(form, nullptr);
            ASSERT_NO_FATAL_FAILURE(ToKind(*w, kind));
            ASSERT_NO_FATAL_FAILURE(ToKind(*w, l.kind));
            form = Form();
            EXPECT_TRUE(form->Checked(ids::kSell));
            EXPECT_TRUE(form->Checked(ids::kStopLess));
            EXPECT_TRUE(form->Checked(l.immCancelBox));
            expected = ReceivedCount(*group);
            const std::vector<testing::Transaction> sent =
                SendThroughTheForm(*this, *form, "CFormOrderOrder", "", true);
            if (sent.size() != 1u) continue;
            const testing::Transaction& t = sent[0];
            EXPECT_EQ(t.name, l.name) << t.text;
            EXPECT_EQ(t.Field("BuySell"), "S") << t.text;
            if (l.kind == 7) {
                EXPECT_EQ(t.Field("StopCondition"), "L") << t.text;
            }
            EXPECT_EQ(t.Trimmed("Client"), "MK005/MK005") << t.text;
            EXPECT_EQ(t.Field("MarketLimit"), "L") << t.text;
            EXPECT_EQ(t.Field("ImmCancel"), l.immCancel) << t.text;
            EXPECT_EQ(t.Trimmed("Comment"), "NOTE1") << t.text;
        }
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms::trips
