// An order loaded into a form (from the pocket, from an order file, from a
// row of an orders table) in the terminal as main puts it together against
// the trading double holds what it names and never a list's first entry: an
// instrument its kind's list does not offer, one that left, and one the row
// gave no key for are none, named, and nothing is sent until the trader
// chooses. The first entry is a new order's default only.
#include <QAbstractItemView>

#include <map>

#include "platform/ui/WorkAtTop.h"
#include "terminal/orderforms/LinkPanelView.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/presenters/GrainOrderPresenter.h"
#include "terminal/orders/OrderPocket.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "tests/terminal/orderforms/FromThePocket.h"
#include "tests/terminal/orderforms/FromTheRow.h"
#include "tests/terminal/orderforms/GrainOnDouble.h"
#include "tests/terminal/orderforms/ReferenceReloadsOnDouble.h"

namespace kestra::orderforms {
namespace {

// F4 on the line of the table's window that shows the order `number`, as the
// trader presses it: the change form it opened (null, with a failure, when it
// opened none).
template <class Fixture>
OrderFormWidget* ChangeFromTheRow(Fixture& f, const std::string& table, const std::string& number)
{
    return FormFromTheRow(f, table, number, Qt::Key_F4, orders::kActionChange);
}

}  // namespace
}  // namespace kestra::orderforms

namespace kestra::orderforms::reloads {
namespace {

// A firm's staff member, to whom every family's forms are open.
struct LoadedOrders : ReferenceReloadsOnDouble {
    bool Firm() const override { return true; }
};

// The parameter an order names its instrument by, and the reference set the
// kind's instrument list is filled from.
struct InstrumentOf {
    const char* param;
    std::string set;
};
InstrumentOf InstrumentParam(const std::string& formClass, int kind)
{
    if (formClass == "CFormOrderForts" || formClass.starts_with("FormOrderFortsA")) return {"ISIN", "forts_securities"};
    if (formClass == "CFormOrderRts") return {"IssueId", "rts_securities"};
    return {"SecurityKey", std::string(orders::SecurityListSet(kind))};
}

// Every family's form fills an order from the pocket: an instrument of the
// reference answer that the kind's list does not offer is none and named as
// not traded in this kind; where the list offers every instrument of its
// set, one the answer does not hold is none and named gone. Either way
// "ВВОД" and Enter send nothing.
TEST_F(LoadedOrders, EveryFamilysFormFillsAnOrderFromThePocketWithNoFirstEntry)
{
    KeepTheOrderWindowAfterASend();
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(kNewOrderCommand));
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    std::set<std::string> families;
    int notOffered = 0;
    for (int kind = 0; kind <= orders::kLastOrderKind; ++kind) {
        const std::string formClass = orders::OrderFormClassForKind(kind, *services);
        if (formClass.empty() || orders::PocketKindCode(kind).empty()) continue;
        const std::vector<ListUnderTest> lists = ListsOf(formClass, kind);
        if (std::none_of(lists.begin(), lists.end(), [](const ListUnderTest& l) { return l.id == ids::kSecurity; }))
            continue;
        const std::string where = "kind " + std::to_string(kind) + " " + formClass;
        SCOPED_TRACE(where);
        const InstrumentOf instrument = InstrumentParam(formClass, kind);

        // What a new order of the kind lists.
        OrderFormWidget* fresh = Open(kind, true);
        ASSERT_NE(fresh, nullptr);
        std::set<std::string> listed;
        for (int i = 0; i < fresh->Combo(ids::kSecurity).Count(); ++i)
            listed.insert(fresh->Combo(ids::kSecurity).ItemKey(i));
        // An instrument of the set the kind does not list, else one no set holds.
        std::string key = "ZZZZNOSUCH      ";
        {
            const tables::ReferenceReading reading = services->HoldReferenceSets(true);
            const CTRowSet* rows = services->ReferenceSet(instrument.set);
            ASSERT_NE(rows, nullptr) << instrument.set;
            std::lock_guard lock(rows->GetRowsLock());
            for (int i = 0; i < rows->GetCount(); ++i)
                if (!listed.count(rows->GetRow(i)->GetKey()) && rows->GetRow(i)->GetMark()) {
                    key = rows->GetRow(i)->GetKey();
                    break;
                }
        }
        const bool offeredNot = key != "ZZZZNOSUCH      ";
        notOffered += offeredNot ? 1 : 0;

        orders::COrderData order(*services);
        order.SetKind(kind);
        order.SetParam(instrument.param, std::string_view(key));
        if (instrument.param != std::string("SecurityKey")) order.SetParam("SecurityKey", std::string_view(key));
        order.SetParam("SecurityName", std::string_view("X1"));
        OrderFormWidget* form = FromThePocket(*window, order, orders->Sender());
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(window->Order()->GetKind(), kind);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
        families.insert(formClass);

        EXPECT_EQ(form->Combo(ids::kSecurity).Selection(), -1)
            << "the list's first entry was taken: " << form->Text(ids::kSecurity);
        const std::string problem = ProblemSaid(*form);
        EXPECT_NE(problem.find(W(offeredNot ? " не торгуется в этом виде заявки" : " больше не доступен")),
                  std::string::npos)
            << problem;
        EXPECT_FALSE(See(*form, formClass).sendable);
        FillTheRest(*form, formClass, {ids::kSecurity}, kind);
        ExpectNothingSent(*this, *form, "a send was asked for on an instrument nobody chose");
        // The entry stays in the pocket for the form it was taken into: done with it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
    }
    for (const char* formClass :
         {"CFormOrderOrder", "CFormOrderFast", "CFormOrderGrp", "CFormOrderRps", "CFormOrderRepoM", "FormOrderRepoCP",
          "CFormOrderRepoBkt", "FormOrderSwap", "CFormOrderTran", "CFormOrderTransfer", "FormOrderFo",
          "FormOrderFoAddress", "CFormOrderForts", "FormOrderFortsAddress", "CFormOrderRts", "CFormOrderZerno"})
        EXPECT_TRUE(families.count(formClass)) << formClass << " took no order from the pocket";
    EXPECT_GE(notOffered, 5) << "too few kinds whose list leaves out an instrument of its set";
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// Every family's partner list.
constexpr int kPartnerList = 1170;

// What a trader sees of a form and can change: the edits hidden or disabled
// (a client code the client's staff do not see, an activation time the clock
// fills while it is off) are left out.
SeenForm SeenAndTaken(OrderFormWidget& form, const std::string& formClass, int kind)
{
    SeenForm seen = See(form, formClass);
    std::erase_if(seen.edits, [&](const auto& edit) {
        auto* widget = form.Control<QWidget>(edit.first);
        return !widget || !widget->isVisible() || !widget->isEnabled() || LeftEmpty(formClass, kind, edit.first);
    });
    return seen;
}

// The forms whose partner list takes typing show an order's partner as its
// code typed, with no entry chosen; what is sent is the same code.
bool PartnerShownTyped(const std::string& formClass)
{
    return formClass == "CFormOrderForts" || formClass.starts_with("FormOrderFortsA") ||
           formClass == "FormOrderFortsMultiLeg";
}

// Every family's new order, completed as a trader completes it (each list on
// an entry other than its first, which a fill that lost the choice would
// take), put in the pocket with "В карман >>" and taken back into the order
// window while it shows another family's form, shows what it had (every
// list's entry, every edit, every switch) and sends the text the form sent
// before it went in, as the double reads it.
template <class Fixture>
void PocketRoundTrip(Fixture& f)
{
    ASSERT_TRUE(f.app->GetMainFrame()->ExecuteCommand(f.kNewOrderCommand));
    COrderFrame* window = f.orders->Window().Window();
    ASSERT_NE(window, nullptr);
    std::set<std::string> families;
    for (int kind = 0; kind <= orders::kLastOrderKind; ++kind) {
        const std::string formClass = orders::OrderFormClassForKind(kind, *f.services);
        if (formClass.empty() || orders::PocketKindCode(kind).empty()) continue;
        if (ClientFieldOfFive(kind) && !f.Firm()) continue;
        const std::string where = "kind " + std::to_string(kind) + " " + formClass;
        SCOPED_TRACE(where);
        OrderFormWidget* form = f.Open(kind, true);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, f.kWaitMs));
        int chosen = 0;
        for (QComboBox* combo : form->findChildren<QComboBox*>()) {
            bool numbered = false;
            const int id = combo->objectName().toInt(&numbered);
            if (numbered && id != ids::kKind && id != ids::kAction && combo->isVisible() && combo->isEnabled() &&
                combo->count() > 1)
                ui::testing::Choose(*form, id, std::max(1, combo->count() - 1 - chosen++));
        }
        // A transfer goes between two accounts.
        if (auto* credit = form->Control<QComboBox>(ids::transfer::kCredit);
            formClass == "CFormOrderTran" && credit &&
            credit->currentText() == form->Control<QComboBox>(ids::kFirmAccount)->currentText())
            ui::testing::Choose(*form, ids::transfer::kCredit, credit->currentIndex() == 1 ? 2 : 1);
        FillTheRest(*form, formClass, {}, kind);
        CompleteTheForm(*form, formClass);
        auto* pocketButton = form->Control<QPushButton>(ids::kPocket);
        // The fast form has no pocket; a form the double gives too little to complete is no case here.
        if (!pocketButton || !pocketButton->isEnabled()) continue;
        SeenForm before = SeenAndTaken(*form, formClass, kind);
        std::string partnerCode;
        if (PartnerShownTyped(formClass) && before.lists.count(kPartnerList)) {
            const std::string& entry = before.lists[kPartnerList];
            const std::size_t open = entry.rfind(" (");
            partnerCode = open == std::string::npos ? entry : entry.substr(open + 2, entry.size() - open - 3);
            before.lists[kPartnerList].clear();
            before.edits[kPartnerList] = partnerCode;
        }
        COrderPortfolioView* pocket = window->GetPocketView();
        const int rows = pocket->Grid().RowCount();
        ui::testing::Click(*form, ids::kPocket);
        ASSERT_EQ(pocket->Grid().RowCount(), rows + 1);
        std::vector<testing::Transaction> first;
        if (SendsFromItsLists(formClass)) {
            f.expected = ReceivedCount(*f.group);
            first = SendThroughTheForm(f, *form, formClass, where + ", as filled", true);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, f.kWaitMs));
        }

        ASSERT_NE(f.Open(kind == 0 ? 7 : 0, true), nullptr);
        OrderFormWidget* back = BackFromThePocket(*window);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(window->Order()->GetKind(), kind);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, f.kWaitMs));
        families.insert(formClass);
        // A grain order that is not addressed names no partner: its disabled
        // list shows a new order's first entry, which the order never holds.
        const std::set<int> unheld =
            formClass == "CFormOrderZerno" && kind != 32 ? std::set<int>{ids::grain::kPartner} : std::set<int>{};
        EXPECT_EQ(Differences(before, SeenAndTaken(*back, formClass, kind), unheld), "");
        if (first.size() != 1) continue;
        f.expected = ReceivedCount(*f.group);
        const std::vector<testing::Transaction> again =
            SendThroughTheForm(f, *back, formClass, where + ", from the pocket", true);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].name, first[0].name);
        for (const auto& [field, value] : first[0].fields)
            // The REPO form leaves the value the other two derive to the server once it shows an order again.
            if (formClass != "CFormOrderRepoM" || field != "Discount") {
                EXPECT_EQ(again[0].Field(field), value) << field;
            }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, f.kWaitMs));
    }
    for (const char* formClass : {"CFormOrderOrder", "CFormOrderRps", "CFormOrderRepoM", "FormOrderRepoCP",
                                  "FormOrderSwap", "CFormOrderTran", "FormOrderFo", "FormOrderFoAddress",
                                  "CFormOrderForts", "FormOrderFortsAddress", "CFormOrderRts", "CFormOrderZerno"})
        if (f.Firm() || std::string_view(formClass) != "FormOrderFoAddress") {
            EXPECT_TRUE(families.count(formClass)) << formClass << " went to the pocket from no form";
        }
    EXPECT_EQ(f.script.Problems(), std::vector<std::string>{});
}

TEST_F(LoadedOrders, EveryFamilysOrderTakenBackFromThePocketShowsAndSendsWhatItHad) { PocketRoundTrip(*this); }

// The client whose code is longer than the five characters a firm's staff
// member's client code edit holds, as the double's orders and accounts name it.
constexpr const char* kLongClient = "MC0000100000";

// What a form says of a client code its edit cannot hold.
std::string ClientCodeNotTaken(const std::string& code)
{
    return W("Значение \"") + code + W("\" не помещается в поле \"Клиент\" (5 знаков)");
}

// A plain order of an order file names an instrument of a REPO board, which
// the plain order's list does not offer: imported into the pocket and taken
// into the form, it shows no instrument and says why, and nothing is sent
// until the trader chooses one the kind trades (and, for the client code
// the edit cannot hold, gives one).
TEST_F(LoadedOrders, AFileLinesInstrumentItsKindDoesNotOfferIsNoneAndNamed)
{
    KeepTheOrderWindowAfterASend();
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(kNewOrderCommand));
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    const Imported imported =
        Import("repo.txt", "CLASSCODE=EQRE;SECCODE=SU32;ACTION=NEW_ORDER;OPERATION=B;PRICE=100;QUANTITY=1;"
                           "ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;TYPE=L\r\n");
    ASSERT_TRUE(imported.refused.empty()) << imported.refused[0][1];
    OrderFormWidget* form = BackFromThePocket(*window);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(window->Order()->GetKind(), 0);
    EXPECT_EQ(form->Combo(ids::kSecurity).Selection(), -1) << form->Text(ids::kSecurity);
    EXPECT_EQ(ProblemSaid(*form),
              W("Инструмент OFZ32 - РЕПО не торгуется в этом виде заявки") + "\n" + ClientCodeNotTaken(kLongClient));
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    ExpectNothingSent(*this, *form, "a send was asked for on an instrument nobody chose");

    ChooseEntry(*form, ids::kSecurity, EntryStarting(*form, ids::kSecurity, "Кедр-Энерго - "));
    EXPECT_EQ(ProblemSaid(*form), ClientCodeNotTaken(kLongClient));
    ui::testing::Type(*form, ids::kClientCode, "MC001");
    EXPECT_EQ(ProblemSaid(*form), "");
    const std::vector<testing::Transaction> sent = SendThroughTheForm(*this, *form, "CFormOrderOrder", "chosen", true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Trimmed("Code"), "KDRE");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// One list an order loaded from the pocket or from a file line names, and
// what the form shows of it: a choice none and named (`problem`), which the
// trader then makes (`pick`, an entry of the list), or, with no problem, the
// order's own entry (`shown`) chosen and the order ready to go.
struct LoadedList {
    const char* where;
    int kind;
    std::vector<std::pair<const char*, const char*>> params;  // empty: `line` is imported
    const char* line;
    int list;
    const char* problem;  // UTF-8; empty: nothing named
    const char* shown;    // the entry chosen; empty: none
    int pick = 0;
    // A field the double then reads the picked entry from, and its value there; null: not checked.
    const char* field = nullptr;
    const char* read = nullptr;
};

// Loads each case's order as the trader does (the pocket, or an order file
// through the pocket) and holds its list to the case: none chosen where the
// order names none the list offers, named on the problem line, "ВВОД" and
// Enter sending nothing, until the trader chooses; then the order goes out,
// as the double receives it.
template <class Fixture, std::size_t N>
void LoadEach(Fixture& f, const LoadedList (&cases)[N])
{
    f.KeepTheOrderWindowAfterASend();
    ASSERT_TRUE(f.app->GetMainFrame()->ExecuteCommand(f.kNewOrderCommand));
    COrderFrame* window = f.orders->Window().Window();
    ASSERT_NE(window, nullptr);
    for (const LoadedList& c : cases) {
        SCOPED_TRACE(c.where);
        OrderFormWidget* form = nullptr;
        if (c.params.empty()) {
            const auto imported = f.Import("loaded.txt", c.line);
            ASSERT_TRUE(imported.refused.empty()) << imported.refused[0][1];
            form = BackFromThePocket(*window);
        } else {
            orders::COrderData order(*f.services);
            order.SetKind(c.kind);
            for (const auto& [name, value] : c.params)
                order.SetParam(name, std::string_view(value));
            form = FromThePocket(*window, order, f.orders->Sender());
        }
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(window->Order()->GetKind(), c.kind);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, f.kWaitMs));
        const std::string formClass = orders::OrderFormClassForKind(c.kind, *f.services);
        auto* list = form->Control<QComboBox>(c.list);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(reloads::Shown(list), FromUtf8(c.shown)) << "the list's first entry was taken";
        // What the order names none of besides is named too.
        const std::string problem = ProblemSaid(*form);
        if (!*c.problem) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(("\n" + problem + "\n").find("\n" + FromUtf8(c.problem) + "\n"), std::string::npos) << problem;
            FillTheRest(*form, formClass, {c.list}, c.kind);
            EXPECT_FALSE(See(*form, formClass).sendable);
            ExpectNothingSent(f, *form, "a send was asked for on a choice nobody made");
            ASSERT_TRUE(list->isEnabled()) << "the trader cannot choose";
            ui::testing::Choose(*form, c.list, c.pick);
        }
        FillTheRest(*form, formClass, {}, c.kind);
        EXPECT_EQ(ProblemSaid(*form), "");
        // A group order is shared out over its portfolio's clients by their
        // planned money, which the assembled group tests give: here it is
        // ready to go.
        if (!SendsFromItsLists(formClass)) {
            EXPECT_TRUE(See(*form, formClass).sendable);
            continue;
        }
        f.expected = ReceivedCount(*f.group);
        const std::vector<testing::Transaction> sent = SendThroughTheForm(f, *form, formClass, c.where, true);
        EXPECT_EQ(sent.size(), 1u);
        if (c.field && sent.size() == 1) {
            EXPECT_EQ(sent[0].Trimmed(c.field), c.read) << sent[0].text;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, f.kWaitMs));
    }
    EXPECT_EQ(f.script.Problems(), std::vector<std::string>{});
}

// Each family's lists a loaded order names, loaded as the trader loads it:
// none chosen where the order names none the list offers, named on the
// problem line, "ВВОД" and Enter sending nothing, until the trader chooses;
// then the order goes out, as the double receives it. A firm's staff
// member's order keeps its typed client and is offered the accounts of the
// client its own account is of.
TEST_F(LoadedOrders, EveryFamilysLoadedListsChooseNoneTheyDoNotNameAndGoOnceChosen)
{
    const LoadedList cases[] = {
        {"transfer without a debited account",
         25,
         {{"SecurityKey", "TRANRUB         "}, {"RelAcc", "D"}, {"CPAccount", "L01-00000F02"}, {"Volume", "5"}},
         "",
         ids::kFirmAccount,
         "Счет не выбран",
         ""},
        {"transfer without a credited account",
         25,
         {{"SecurityKey", "TRANRUB         "}, {"RelAcc", "D"}, {"FirmAccount", "L01-00000F02"}, {"Volume", "5"}},
         "",
         ids::transfer::kCredit,
         "Счет не выбран",
         ""},
        {"negotiated deal without a partner",
         16,
         {{"Account", "CL01"}, {"BuySell", "B"}},
         "",
         kPartnerList,
         "Партнер не выбран",
         ""},
        {"REPO without a partner",
         21,
         {{"Account", "CL01"}, {"BuySell", "B"}},
         "",
         kPartnerList,
         "Партнер не выбран",
         ""},
        {"REPO with a partner that left",
         21,
         {{"Account", "CL01"}, {"BuySell", "B"}, {"Partner", "MC0000900000"}},
         "",
         kPartnerList,
         "Партнер MC0000900000 больше не доступен",
         ""},
        {"addressed swap without a partner",
         43,
         {{"Account", "CL01"}, {"BuySell", "B"}},
         "",
         kPartnerList,
         "Партнер не выбран",
         ""},
        {"derivatives addressed order without a partner",
         45,
         {{"Account", "CL01"}, {"BuySell", "B"}},
         "",
         kPartnerList,
         "Партнер не выбран",
         ""},
        {"RTS order whose settlement account left",
         13,
         {{"IssueId", "123"}, {"ExtId", "77"}, {"SettlPair", "S09"}, {"Type", "B"}},
         "",
         ids::kFirmAccount,
         "Счет S09 больше не доступен",
         ""},
        {"firm's order on another client's account",
         0,
         {{"SecurityKey", "TQBRKDRE        "}, {"Account", "CL01"}, {"FirmAccount", "L01-00000F01"}, {"BuySell", "B"}},
         "",
         ids::kFirmAccount,
         "",
         "L01-00000F01"},
        {"firm's file line on another client's account",
         0,
         {},
         "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=B;PRICE=100;QUANTITY=1;"
         "ACCOUNT=L01-00000F01;CLIENT_CODE=CL01;TYPE=L\r\n",
         ids::kFirmAccount,
         "",
         "L01-00000F01"},
    };
    LoadEach(*this, cases);
}

// The settlement code list of the negotiated deal, REPO, basket REPO and
// addressed swap forms.
constexpr int kSettleCodeList = 1333;

// A deal kept in the pocket with a settlement code the dictionary no longer
// has ("Z9"; it has "B0" and "Y1"): taken back into its form, the list shows
// none, never a blank or its first code, the form names the code as gone and
// nothing goes until the trader picks one; then the code picked goes.
TEST_F(LoadedOrders, ASettlementCodeTheDictionaryLacksIsNoneAndNamedUntilTheTraderPicksOne)
{
    const char* const gone = "Код расчетов Z9 больше не доступен";
    const auto deal = [&](const char* where, int kind, const char* security) {
        return LoadedList{where,
                          kind,
                          {{"SecurityKey", security},
                           {"Account", "CL01"},
                           {"BuySell", "B"},
                           {"Partner", "MC0000200000"},
                           {"SettleCode", "Z9"}},
                          "",
                          kSettleCodeList,
                          gone,
                          "",
                          1,
                          "SettleCode",
                          "Y1"};
    };
    const LoadedList cases[] = {
        deal("negotiated deal", 16, "PSEQSU27        "),
        deal("negotiated deal by sum", 17, "PSEQSU27        "),
        deal("REPO deal", 21, "EQRESU32        "),
        deal("addressed REPO with the central counterparty", 23, "PTRCSU28        "),
        deal("REPO with a basket", 24, "FBCBGCOLLATERAL "),
        deal("addressed swap", 43, "CETSUSD000TODTOM"),
    };
    LoadEach(*this, cases);
}

// An account group's order loaded without a portfolio shows none, names it,
// sends nothing until the trader chooses one, then goes out on it.
TEST_F(LoadedOrders, AGroupOrderLoadedWithoutAPortfolioNamesItUntilChosen)
{
    ASSERT_NO_FATAL_FAILURE(ListAccountGroup("SOLO", "MC0000100000@L01-00000F02,"));
    const LoadedList cases[] = {
        {"group order without a portfolio",
         3,
         {{"SecurityKey", "TQBRKDRE        "}, {"BuySell", "B"}, {"MarketLimit", "L"}, {"Price", "1"}, {"Volume", "1"}},
         "",
         ids::grp::kPortfolio,
         "Портфель не выбран",
         ""},
    };
    LoadEach(*this, cases);
}

// A firm's staff member's own orders in the orders tables the double serves,
// each naming a choice its change form's list does not offer: a stock order
// on an instrument that left and one on an instrument of the negotiated
// deals' board, a stop order on an instrument that left, a negotiated deal
// with a partner that left, a derivatives order on an instrument that left.
struct LoadedOrderRows : LoadedOrders {
    void EditMarket(testing::MarketData& market) override
    {
        LoadedOrders::EditMarket(market);
        const std::map<std::string, std::vector<const char*>> added = {
            {"SHORDERS",
             {"900011^100000^O^B^TQBR^GONE^14400^10^10^L01-00000F00^^10^^MC0000100000",
              "900012^100000^O^B^PSEQ^SU27^100^10^10^L01-00000F00^^10^^MC0000100000"}},
            {"STOPORDERS", {"700011^100000^O^STOP^B^TQBR^GONE^L^9900^10000^1^L01-00000F00^^MC0000100000"}},
            {"SENDNEGDEALS", {"600011^100000^O^B^PSEQ^SU27^MC0000900000^^^100^10^1000^^^^^L01-00000F00"}},
            {"FO_SHORDERS", {"500011^100000^O^B^FOBR^GONEZ4^150^1^L01-00000F00^MC0000100000"}},
        };
        for (auto& table : market.tables)
            if (auto rows = added.find(table.name); rows != added.end())
                for (const char* row : rows->second)
                    table.rows.push_back(FromUtf8(row));
    }
};

// An own order of an orders table changed with F4 and the list whose choice
// it names none of.
struct LoadedRow {
    const char* where;
    const char* table;
    const char* number;
    int kind;
    int list;
    const char* problem;  // UTF-8
    const char* field;    // what the trader's choice goes out as; null: a change keeps it, its list off
};

// F4 on each own order opens its change with nothing chosen in the list the
// order names no entry of, never the list's first entry: the form names the
// order's own choice on the problem line, "ВВОД" and Enter send nothing, and
// once the trader chooses the change goes out, as the double receives it.
TEST_F(LoadedOrderRows, AChangeFromARowWhoseChoiceIsNotOfferedChoosesNoneUntilChosen)
{
    const LoadedRow cases[] = {
        {"stock order whose instrument left", "SHORDERS", "900011", 0, ids::kSecurity,
         "Инструмент GONE (TQBR) больше не доступен", nullptr},
        {"stock order on a negotiated deals' instrument", "SHORDERS", "900012", 0, ids::kSecurity,
         "Инструмент SU27 (PSEQ) не торгуется в этом виде заявки", nullptr},
        {"stop order whose instrument left", "STOPORDERS", "700011", 7, ids::kSecurity,
         "Инструмент GONE (TQBR) больше не доступен", nullptr},
        {"negotiated deal whose partner left", "SENDNEGDEALS", "600011", 16, kPartnerList,
         "Партнер MC0000900000 больше не доступен", "Partner"},
        {"derivatives order whose instrument left", "FO_SHORDERS", "500011", 44, ids::kSecurity,
         "Инструмент GONEZ4 (FOBR) больше не доступен", nullptr},
    };
    for (const LoadedRow& c : cases) {
        SCOPED_TRACE(c.where);
        OrderFormWidget* form = ChangeFromTheRow(*this, c.table, c.number);
        ASSERT_NE(form, nullptr);
        COrderFrame* window = orders->Window().Window();
        ASSERT_EQ(window->Order()->GetKind(), c.kind);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
        const std::string formClass = orders::OrderFormClassForKind(c.kind, *services);
        auto* list = form->Control<QComboBox>(c.list);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->currentIndex(), -1) << "the list's first entry was taken: " << reloads::Shown(list);
        const std::string problem = ProblemSaid(*form);
        EXPECT_NE(("\n" + problem + "\n").find("\n" + FromUtf8(c.problem) + "\n"), std::string::npos)
            << cp1251::ToUtf8(problem);
        FillTheRest(*form, formClass, {c.list}, c.kind);
        EXPECT_FALSE(See(*form, formClass).sendable);
        ExpectNothingSent(*this, *form, "a change was asked for on a choice nobody made");

        // A change keeps the order's instrument and account: their lists
        // stay off, and the order can be withdrawn only.
        if (!c.field) {
            EXPECT_FALSE(list->isEnabled());
            continue;
        }
        ASSERT_TRUE(list->isEnabled()) << "the trader cannot choose";
        ui::testing::Choose(*form, c.list, 0);
        const std::string chosen = Trim(form->Combo(c.list).ItemKey(0));
        FillTheRest(*form, formClass, {}, c.kind);
        EXPECT_EQ(ProblemSaid(*form), "");
        expected = ReceivedCount(*group);
        const std::vector<testing::Transaction> sent = SendThroughTheForm(*this, *form, formClass, c.where, true);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Trimmed(c.field), chosen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// What a firm's staff member sees of an order that names a client code its
// edit cannot hold, and what goes out: the edit shows none, never the code's
// first five characters; the problem line names the code; "ВВОД" and Enter
// send nothing, through a reconnect too; once the trader types a code the
// order goes out with his, whole, as the double reads it.
void NamedUntilTheTraderTypesOne(LoadedOrders& f, OrderFormWidget& form, int kind, const std::string& where)
{
    SCOPED_TRACE(where);
    const std::string formClass = orders::OrderFormClassForKind(kind, *f.services);
    auto* edit = form.Control<QLineEdit>(ids::kClientCode);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->text().toStdString(), "") << "the edit shows the code cut";
    const std::string named = "\n" + ClientCodeNotTaken(kLongClient) + "\n";
    EXPECT_NE(("\n" + ProblemSaid(form) + "\n").find(named), std::string::npos) << ProblemSaid(form);
    FillTheRest(form, formClass, {ids::kClientCode}, kind);
    EXPECT_FALSE(See(form, formClass).sendable);
    ExpectNothingSent(f, form, "a send was asked for with a client code nobody gave");

    // A reload of the reference answer shows the order again: still none, still named.
    f.Reconnect(false);
    if (f.HasFatalFailure()) return;
    OrderFormWidget* again = f.Form();
    ASSERT_EQ(again, &form);
    EXPECT_EQ(edit->text().toStdString(), "");
    EXPECT_NE(("\n" + ProblemSaid(form) + "\n").find(named), std::string::npos) << ProblemSaid(form);
    EXPECT_FALSE(See(form, formClass).sendable);

    ASSERT_TRUE(edit->isEnabled()) << "the trader cannot give a code";
    ui::testing::Type(form, ids::kClientCode, "MC001");
    EXPECT_EQ(ProblemSaid(form), "");
    f.expected = ReceivedCount(*f.group);
    const std::vector<testing::Transaction> sent = SendThroughTheForm(f, form, formClass, where, true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Trimmed("Client").rfind("MC001", 0), 0u) << sent[0].text;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, f.kWaitMs));
}

// A firm's staff member's order that names a client code longer than the
// edit holds, loaded each way a trader loads one: an order file's line, F4 on
// the order's row of the orders table, and the kind changed to the REPO with
// the central counterparty and back. Nothing cut goes out, ever.
TEST_F(LoadedOrders, AClientCodeLongerThanItsEditIsNamedAndNeverCut)
{
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(kNewOrderCommand));
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);

    const Imported imported = Import(
        "client.txt", "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=B;PRICE=" + PriceText(Last("KDRE")) +
                          ";QUANTITY=1;ACCOUNT=L01-00000F00;CLIENT_CODE=" + kLongClient + ";TYPE=L\r\n");
    ASSERT_TRUE(imported.refused.empty()) << imported.refused[0][1];
    OrderFormWidget* form = BackFromThePocket(*window);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
    NamedUntilTheTraderTypesOne(*this, *form, 0, "an order file's line");
    if (HasFatalFailure()) return;

    form = ChangeFromTheRow(*this, "SHORDERS", "900001");
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
    NamedUntilTheTraderTypesOne(*this, *form, 0, "F4 on the order's row");
    if (HasFatalFailure()) return;

    // The kind changed to the REPO with the central counterparty, whose form
    // names the code as well, and back.
    const auto toKind = [&](int kind, const char* utf8) {
        ui::testing::Choose(*Form(), ids::kKind, IndexOf(*Form(), ids::kKind, utf8));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Order()->GetKind() == kind && Form(); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
    };
    window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Import("again.txt",
                       "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=B;PRICE=" + PriceText(Last("KDRE")) +
                           ";QUANTITY=1;ACCOUNT=L01-00000F00;CLIENT_CODE=" + kLongClient + ";TYPE=L\r\n")
                    .refused.empty());
    ASSERT_NE(BackFromThePocket(*window), nullptr);
    toKind(22, "ММВБ-РЕПО с ЦК");
    EXPECT_EQ(Form()->Control<QLineEdit>(ids::kClientCode)->text().toStdString(), "");
    EXPECT_NE(ProblemSaid(*Form()).find(ClientCodeNotTaken(kLongClient)), std::string::npos) << ProblemSaid(*Form());
    toKind(0, "ММВБ-заявка");
    NamedUntilTheTraderTypesOne(*this, *Form(), 0, "the kind changed to 22 and back");
    if (HasFatalFailure()) return;

    // A new order names no client: the kind changed to 22 and back gives it
    // none either, never the client the hidden list of clients holds first.
    ASSERT_NE(Open(0, true), nullptr);
    window = orders->Window().Window();
    toKind(22, "ММВБ-РЕПО с ЦК");
    toKind(0, "ММВБ-заявка");
    EXPECT_EQ(Form()->Control<QLineEdit>(ids::kClientCode)->text().toStdString(), "");
    EXPECT_EQ(ProblemSaid(*Form()).find(W("Клиент")), std::string::npos) << ProblemSaid(*Form());
    FillTheRest(*Form(), "CFormOrderOrder", {}, 0);
    expected = ReceivedCount(*group);
    const std::vector<testing::Transaction> sent =
        SendThroughTheForm(*this, *Form(), "CFormOrderOrder", "a new order, the kind changed and back", true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Trimmed("Client"), "") << "a client nobody gave";

    for (const std::string& text : OrderTexts())
        EXPECT_EQ(text.find("MC000/MC000"), std::string::npos) << text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A comment the stock form could not hold, loaded from an order file: the
// kind changed to the FORTS order and back keeps it whole, never drops it,
// as it keeps the quantity and price the order holds. The FORTS form, whose
// comment edit holds it, shows it; back on the stock form it is named again,
// and nothing is sent until the trader types one.
TEST_F(LoadedOrders, ACommentTheFormCouldNotHoldIsKeptThroughAFortsKindAndBack)
{
    const std::string comment = "ABCDEFGHIJKL";
    const std::string named = W("Значение \"ABCDEFGHIJKL\" не помещается в поле \"Примечание\" (8 знаков)");
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(kNewOrderCommand));
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Import("comment.txt",
                       "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=B;PRICE=" + PriceText(Last("KDRE")) +
                           ";QUANTITY=1;ACCOUNT=L01-00000F00;CLIENT_CODE=MC001;TYPE=L;COMMENT=" + comment + "\r\n")
                    .refused.empty());
    OrderFormWidget* form = BackFromThePocket(*window);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
    ASSERT_EQ(form->Control<QLineEdit>(ids::kComment)->text().toStdString(), "");
    ASSERT_NE(("\n" + ProblemSaid(*form) + "\n").find("\n" + named + "\n"), std::string::npos) << ProblemSaid(*form);

    const auto toKind = [&](int kind, const char* utf8) {
        ui::testing::Choose(*Form(), ids::kKind, IndexOf(*Form(), ids::kKind, utf8));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Order()->GetKind() == kind && Form(); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
    };
    const std::string price = PriceText(Last("KDRE"));
    toKind(34, "ФОРТС-заявка");
    if (HasFatalFailure()) return;
    EXPECT_EQ(cp1251::FromUtf8(Form()->Control<QLineEdit>(ids::kComment)->text().toStdString()), comment)
        << "the FORTS form's comment edit holds the comment whole";
    EXPECT_EQ(Form()->Control<QLineEdit>(ids::forts::kQuantity)->text().toStdString(), "1");
    EXPECT_EQ(Form()->Control<QLineEdit>(ids::forts::kPrice)->text().toStdString(), price);
    toKind(0, "ММВБ-заявка");
    if (HasFatalFailure()) return;
    form = Form();
    EXPECT_EQ(form->Control<QLineEdit>(ids::kQuantity)->text().toStdString(), "1");
    EXPECT_EQ(form->Control<QLineEdit>(ids::kPrice)->text().toStdString(), price);
    auto* edit = form->Control<QLineEdit>(ids::kComment);
    EXPECT_EQ(edit->text().toStdString(), "") << "the comment cut";
    EXPECT_NE(("\n" + ProblemSaid(*form) + "\n").find("\n" + named + "\n"), std::string::npos)
        << "the comment is named no more: " << ProblemSaid(*form);
    FillTheRest(*form, "CFormOrderOrder", {}, 0);
    ExpectNothingSent(*this, *form, "a send was asked for with a comment nobody gave");

    ASSERT_TRUE(edit->isEnabled()) << "the trader cannot give a comment";
    ui::testing::Type(*form, ids::kComment, "NOTE1");
    EXPECT_EQ(ProblemSaid(*form).find(W("Примечание")), std::string::npos) << ProblemSaid(*form);
    expected = ReceivedCount(*group);
    const std::vector<testing::Transaction> sent =
        SendThroughTheForm(*this, *form, "CFormOrderOrder", "the comment typed after 0 -> 34 -> 0", true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].Field("Comment").find("NOTE1"), std::string::npos) << sent[0].text;
    for (const std::string& text : OrderTexts())
        EXPECT_EQ(text.find("ABCDEFGH"), std::string::npos) << text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The edits of a form (a linked order's panel's own too) that show the first
// characters of `value`, none of it whole: a value cut to fit.
std::string EditsShowingItCut(OrderFormWidget& form, const std::string& value)
{
    std::string out;
    for (auto [id, edit] : NumberedControls<QLineEdit>(form)) {
        const std::string text = cp1251::FromUtf8(edit->text().toStdString());
        if (!text.empty() && text.size() < value.size() && value.compare(0, text.size(), text) == 0)
            out += " " + std::to_string(id) + " \"" + text + "\"";
    }
    return out;
}

// Every family's form takes from the pocket an order each of whose values is
// longer than any edit of the forms holds: no edit shows a value cut to fit
// (never its first characters), the problem line names every value not taken
// by the caption of its edit, and nothing is sent.
TEST_F(LoadedOrders, EveryFamilysFormShowsNoLoadedValueCutToFitItsEdit)
{
    KeepTheOrderWindowAfterASend();
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(kNewOrderCommand));
    COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    const std::string value = "1234567890123456789012345678901234567890";
    // The values the forms show in their edits.
    const char* const params[] = {"Volume",
                                  "Price",
                                  "Sum",
                                  "Hidden",
                                  "StopPrice",
                                  "PriceStep",
                                  "BrokerRef",
                                  "Account",
                                  "MatchRef",
                                  "Rate",
                                  "Term",
                                  "RepoOrderValue",
                                  "Compensation",
                                  "Discount",
                                  "DiscountMin",
                                  "DiscountMax",
                                  "BasePrice",
                                  "CompVal",
                                  "Qty",
                                  "ActPrice",
                                  "Memo",
                                  "FutAmountMn",
                                  "FutAmountPl",
                                  "FutKfl",
                                  "Amount",
                                  "LimitBuy",
                                  "LimitSell",
                                  "Link_Volume",
                                  "Link_StopPrice",
                                  "Link_Volume2",
                                  "Link_StopPrice2",
                                  "StopPriceStep",
                                  "TotalValue",
                                  "TotalQty",
                                  "IdxAllMoney",
                                  "IdxPriceCorr",
                                  "VolumePFree",
                                  "VolumePPortf",
                                  "ExtId"};
    int named = 0;
    for (int kind = 0; kind <= orders::kLastOrderKind; ++kind) {
        const std::string formClass = orders::OrderFormClassForKind(kind, *services);
        if (formClass.empty() || orders::PocketKindCode(kind).empty()) continue;
        const std::string where = "kind " + std::to_string(kind) + " " + formClass;
        SCOPED_TRACE(where);
        orders::COrderData order(*services);
        order.SetKind(kind);
        order.SetParam("SecurityKey", std::string_view("TQBRKDRE        "));
        order.SetParam("BuySell", std::string_view("B"));
        if (kind == 8 || kind == 9) order.SetParam("Link_Ext2", std::string_view("2"));
        for (const char* param : params)
            order.SetParam(param, std::string_view(value));
        OrderFormWidget* form = FromThePocket(*window, order, orders->Sender());
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(window->Order()->GetKind(), kind);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
        EXPECT_EQ(EditsShowingItCut(*form, value), "");
        const std::string problem = ProblemSaid(*form);
        EXPECT_EQ(problem.find(W("в поле \"\"")), std::string::npos) << "a value named by no caption: " << problem;
        if (problem.find(W(" не помещается в поле ")) != std::string::npos) ++named;
        // A linked order's panel shows the link's values.
        if (auto* stock = dynamic_cast<StockOrderForm*>(form); stock && kind >= 8 && kind <= 10) {
            if (!stock->OpenPanel()) ui::testing::Click(*form, ids::kLink);
            LinkPanelView* panel = stock->OpenPanel();
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(EditsShowingItCut(*panel, value), "");
            EXPECT_NE(ProblemSaid(*panel).find(W(" не помещается в поле \"")), std::string::npos)
                << ProblemSaid(*panel);
            panel->close();
        }
        const std::size_t before = ReceivedCount(*group);
        script.Answer(IDD_SUBMIT, ui::IDOK);
        TryToSend(*form);
        script.DropUnused(IDD_SUBMIT);
        // Whatever the terminal sent has reached the double by its next
        // command.
        ASSERT_TRUE(NextCommandRead());
        EXPECT_EQ(ReceivedCount(*group), before) << "sent: " << (OrderTexts().empty() ? "" : OrderTexts().back());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
    }
    EXPECT_GE(named, 20) << "too few forms named a value their edits could not take";
    for (const std::string& text : OrderTexts())
        EXPECT_EQ(text.find("12345"), std::string::npos) << text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A client's staff member, who chooses the client from the list.
struct LoadedOrdersOfAClient : ReferenceReloadsOnDouble {};
TEST_F(LoadedOrdersOfAClient, EveryFamilysOrderTakenBackFromThePocketShowsAndSendsWhatItHad) { PocketRoundTrip(*this); }

// The client list of an order loaded from the pocket, which keeps no client
// but the entry the form showed: the client whose row holds the order's own
// trade account is chosen, with that account; a client that left, and none
// where the account is of no client's row, are none and named, and the
// trader's choice of a client lists that client's accounts.
TEST_F(LoadedOrdersOfAClient, TheClientListOfALoadedOrderChoosesNoneItDoesNotName)
{
    const LoadedList cases[] = {
        {"an order on its account's client",
         0,
         {{"SecurityKey", "TQBRKDRE        "}, {"FirmAccount", "L01-00000F01"}, {"BuySell", "B"}},
         "",
         ids::kClient,
         "",
         "MB0000200000 - Второй клиент"},
        {"an order whose client left",
         0,
         {{"SecurityKey", "TQBRKDRE        "},
          {"Account", "MZ0000000000"},
          {"FirmAccount", "L01-00000F01"},
          {"BuySell", "B"}},
         "",
         ids::kClient,
         "Клиент MZ0000000000 больше не доступен",
         ""},
        {"an RTS order whose client left",
         13,
         {{"IssueId", "123"}, {"ExtId", "C09"}, {"SettlPair", "S01"}, {"Type", "B"}},
         "",
         ids::kClient,
         "Клиент C09 больше не доступен",
         ""},
        {"a derivatives order whose client left",
         44,
         {{"SecurityKey", "FOBRKDRZ4       "}, {"Account", "MZ0000000000"}, {"BuySell", "B"}},
         "",
         ids::kClient,
         "Клиент MZ0000000000 больше не доступен",
         ""},
        {"a FORTS money limit whose account left",
         39,
         {{"ClientCode", "SPBFUT00099"}},
         "",
         ids::forts::kClientAccount,
         "Счет SPBFUT00099 больше не доступен",
         ""},
        {"an order on an account no client holds",
         0,
         {{"SecurityKey", "TQBRKDRE        "}, {"FirmAccount", "L01-00000F77"}, {"BuySell", "B"}},
         "",
         ids::kClient,
         "Клиент не выбран",
         ""},
    };
    LoadEach(*this, cases);
}

}  // namespace
}  // namespace kestra::orderforms::reloads

namespace kestra::orderforms {
namespace {

// The double's grain orders table names an order's instrument by its code
// alone: a row gives no instrument key.
struct GrainOrderRows : GrainOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        GrainOnDouble::EditMarket(market);
        for (auto& table : market.tables)
            if (table.name == "ZORDERS")
                table.rows.push_back(cp1251::FromUtf8("700002^100000^O^N^B^WHT3^L01-00000F00^^EL01^4600^3^0^F^"));
    }
};

// F4 on an unaddressed grain order of the orders table opens its change with
// no instrument chosen, never the list's first one (a share): the form names
// what the row shows, "ВВОД" and Enter send nothing, and once the trader
// chooses the grain the change goes out on it.
TEST_F(GrainOrderRows, AChangeFromARowWithoutTheInstrumentsKeyChoosesNone)
{
    OrderFormWidget* form = ChangeFromTheRow(*this, "ZORDERS", "700002");
    ASSERT_NE(form, nullptr);
    COrderFrame* window = orders->Window().Window();
    ASSERT_EQ(window->Order()->GetKind(), 33);

    EXPECT_EQ(form->Combo(ids::kSecurity).Selection(), -1) << "the list's first entry: " << form->Text(ids::kSecurity);
    EXPECT_EQ(ProblemSaid(*form), W("Инструмент WHT3 не найден в списке"));
    EXPECT_EQ(form->Text(ids::grain::kLot), "") << "the lot of no instrument";
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    const std::size_t before = ReceivedCount(*group);
    ExpectNothingSent(*this, *form, "a change was asked for on an instrument nobody chose");

    auto* instruments = form->Control<QComboBox>(ids::kSecurity);
    ui::testing::Choose(*form, ids::kSecurity, instruments->findText(QString::fromUtf8("Пшеница 3 кл.")));
    EXPECT_EQ(ProblemSaid(*form), "");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
    // The change of order 700002, on the grain chosen.
    const std::string sent = OrderTexts().back();
    EXPECT_EQ(sent.rfind("ozCHANGE_ZERNO_NA_ORDER 000000700002", 0), 0u) << sent;
    EXPECT_NE(sent.find("ZRNOWHT3        "), std::string::npos) << sent;
    EXPECT_EQ(sent.find("TQBR"), std::string::npos) << sent;
    EXPECT_TRUE(script.Problems().empty()) << script.Problems().front();
}

}  // namespace
}  // namespace kestra::orderforms
