// A firm's staff member types the client code and picks the trade account,
// in the terminal as main puts it together, logged in to the trading double:
// the code typed may name a listed client ("MK005", whose one account is
// L01-00000F00) while the account picked is another client's
// (L01-00000F02, the demo client's), or no client at all ("ZZ999"). The
// pair is the order's whatever road it takes: a change of kind to any kind
// the list offers and back, a trip through the transfer between accounts,
// the form shown again after a send, an order-file line taken back from the
// pocket. The account stays chosen, where the kind trades it, and goes with
// the code typed.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/WorkAtTop.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/OrderPocket.h"
#include "terminal/orders/OrderSend.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/ReferenceReloadsOnDouble.h"

namespace kestra::orderforms::pairs {
namespace {

using reloads::ReferenceReloadsOnDouble;

constexpr char kOtherAccount[] = "L01-00000F02";
// Kinds of the stock market's forms and the derivatives market's, which list
// the trade accounts of the clients' table: every one of them trades it.
const std::set<int> kTradeIt{1, 2, 5, 7, 15, 21, 22, 24, 44, 45};

struct ClientAccountPairs : ReferenceReloadsOnDouble {
    bool Firm() const override { return true; }
    // The client of the short code trades on the derivatives market too.
    void EditMarket(testing::MarketData& market) override
    {
        ReferenceReloadsOnDouble::EditMarket(market);
        if (HasFatalFailure()) return;
        Reference(market, "fo_accounts")
            .rows.push_back(reloads::FromUtf8("MK005^L01-00000F00^MK005^Клиент с кратким кодом"));
    }
    // A new stock order as the trader types it: the values last used are
    // another client's and account and the other side; he types the code,
    // picks the other client's account, sells, and types a price and a
    // quantity. The form, or null.
    OrderFormWidget* Typed(const char* code)
    {
        for (const auto& [name, value] : std::map<std::string, std::string>{{"Account", "MC0000100000"},
                                                                            {"FirmAccount", "L01-00000F00"},
                                                                            {"SecurityKey", "TQBRKDRE        "},
                                                                            {"BuySell", "B"}})
            services->SetLastUsedValue(name, value);
        OrderFormWidget* form = Open(0, true);
        if (!form) return nullptr;
        ui::testing::Type(*form, ids::kClientCode, code);
        reloads::ChooseEntry(*form, ids::kFirmAccount, kOtherAccount);
        ui::testing::Click(*form, ids::kSell);
        ui::testing::Type(*form, ids::kPrice, PriceText(Last("KDRE")));
        ui::testing::Type(*form, ids::kQuantity, "2");
        return form;
    }
    std::string Account() { return reloads::Shown(Form()->Control<QComboBox>(ids::kFirmAccount)); }
    std::string Code() { return reloads::FromUtf8(Form()->Control<QLineEdit>(ids::kClientCode)->text().toStdString()); }
    // The order the stock form sends, as the double read it.
    testing::Transaction Sent(const std::string& where)
    {
        expected = ReceivedCount(*group);
        const std::vector<testing::Transaction> sent =
            reloads::SendThroughTheForm(*this, *Form(), "CFormOrderOrder", where, true);
        return sent.size() == 1u ? sent[0] : testing::Transaction{};
    }
};

// The stock order typed with the code of a listed client and another
// client's account, switched to every kind the stock form's kind list
// offers and back: where the kind's form lists trade accounts and trades
// that one, it is chosen there, never named as not traded; back at the
// stock order it is chosen, with the code typed, and goes with it, as it goes
// without the trip; the form shown again after the send shows them still.
TEST_F(ClientAccountPairs, ATypedClientKeepsAnotherClientsAccountThroughEveryKind)
{
    OrderFormWidget* form = Typed("MK005");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(Account(), kOtherAccount);
    ASSERT_EQ(reloads::ProblemLine(*form), "");
    const testing::Transaction reference = Sent("no trip");
    EXPECT_EQ(reference.Trimmed("FirmAccount"), kOtherAccount) << reference.text;
    EXPECT_EQ(reference.Trimmed("Client"), "MK005/MK005") << reference.text;
    // Shown again after the send: the same pair, for the next order.
    EXPECT_EQ(Account(), kOtherAccount) << "after the send";
    EXPECT_EQ(Code(), "MK005") << "after the send";
    EXPECT_EQ(reloads::ProblemLine(*Form()), "") << "after the send";

    std::vector<int> kinds;
    auto* list = Form()->Control<QComboBox>(ids::kKind);
    for (int i = 0; list && i < list->count(); ++i)
        if (const int kind = list->itemData(i).toInt();
            kind != 0 && !orders::OrderFormClassForKind(kind, *services).empty())
            kinds.push_back(kind);
    ASSERT_GE(kinds.size(), 20u);
    int traded = 0;
    for (int kind : kinds) {
        const std::string trip = "0 -> " + std::to_string(kind) + " -> 0";
        SCOPED_TRACE(trip);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
        ASSERT_NE(Typed("MK005"), nullptr);
        COrderFrame& frame = *window->Window();
        ASSERT_TRUE(ToKind(frame, kind));
        auto* accounts = Form()->Control<QComboBox>(ids::kFirmAccount);
        const std::vector<std::string> listed = reloads::Texts(accounts);
        const bool lists =
            accounts && accounts->isVisible() && std::find(listed.begin(), listed.end(), kOtherAccount) != listed.end();
        // The kinds whose forms list the clients' trade accounts, of either market.
        EXPECT_TRUE(lists || !kTradeIt.count(kind)) << "at " << kind << " the list holds no " << kOtherAccount;
        if (lists) {
            ++traded;
            EXPECT_EQ(Account(), kOtherAccount) << "at " << kind;
            EXPECT_EQ(reloads::ProblemLine(*Form()).find(kOtherAccount), std::string::npos)
                << "at " << kind << ": " << reloads::ProblemLine(*Form());
        }
        ASSERT_TRUE(ToKind(frame, 0));
        EXPECT_EQ(Account(), kOtherAccount);
        EXPECT_EQ(Code(), "MK005");
        EXPECT_EQ(reloads::ProblemLine(*Form()), "");
        // One trip of each market goes out as the order without it.
        if (kind == 2 || kind == 44 || kind == 25) {
            const testing::Transaction sent = Sent(trip);
            EXPECT_EQ(sent.text, reference.text);
        }
    }
    ::testing::Test::RecordProperty("trips", static_cast<int>(kinds.size()));
    ::testing::Test::RecordProperty("kinds trading the account", traded);
    EXPECT_GE(traded, 10);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A code no client holds, or a listed client's, through the transfer between
// accounts, whose form shows no code, and back: the code typed is the
// order's still, never the client of the account the transfer listed.
TEST_F(ClientAccountPairs, TheTransferBetweenAccountsKeepsTheCodeTyped)
{
    for (const char* code : {"ZZ999", "MK005"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
        ASSERT_NE(Typed(code), nullptr);
        COrderFrame& frame = *window->Window();
        ASSERT_TRUE(ToKind(frame, 25));
        ASSERT_TRUE(ToKind(frame, 0));
        EXPECT_EQ(Code(), code);
        EXPECT_EQ(Account(), kOtherAccount);
        EXPECT_EQ(reloads::ProblemLine(*Form()), "");
        const testing::Transaction sent = Sent(std::string("0 -> 25 -> 0, ") + code);
        EXPECT_EQ(sent.Trimmed("Client"), std::string(code) + "/" + code) << sent.text;
        EXPECT_EQ(sent.Trimmed("FirmAccount"), kOtherAccount) << sent.text;
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// An order-file line naming a listed client's code and another client's
// account, imported and taken back from the pocket: the account is chosen,
// nothing named, and the order goes with the pair the line names.
TEST_F(ClientAccountPairs, AnOrderFileLinesPairIsTakenAsItStands)
{
    COrderFrame* w = NewOrder();
    ASSERT_NE(w, nullptr);
    const std::string line =
        "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=S;PRICE=" + PriceText(Last("KDRE")) +
        ";QUANTITY=2;ACCOUNT=" + kOtherAccount + ";CLIENT_CODE=MK005;TYPE=L;COMMENT=NOTE1";
    orders::COrderData loaded(*services);
    std::string error;
    ASSERT_TRUE(loaded.ImportLine(line, error)) << error;
    OrderFormWidget* form = FromThePocket(*w, loaded, orders->Sender());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Account(), kOtherAccount);
    EXPECT_EQ(Code(), "MK005");
    EXPECT_EQ(reloads::ProblemLine(*form), "");
    const testing::Transaction sent = Sent("the file's line");
    EXPECT_EQ(sent.Trimmed("FirmAccount"), kOtherAccount) << sent.text;
    EXPECT_EQ(sent.Trimmed("Client"), "MK005/MK005") << sent.text;
    EXPECT_EQ(sent.Trimmed("Comment"), "NOTE1") << sent.text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms::pairs
