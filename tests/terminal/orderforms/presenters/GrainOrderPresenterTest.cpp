// The grain-market form's presenter over the real order model, with the
// elevator, station and firm dictionaries and the instrument and account
// tables kept in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/GrainOrderPresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::test::AddRow;
using orders::test::MakeTable;
using test::FakeHost;
using test::FakeView;
namespace gn = ids::grain;

struct GrainFixture {
    test::AllBoardsServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    GrainOrderPresenter form{view, host};

    explicit GrainFixture(int kind = 31, const char* lotSize = "60")
    {
        host.order = &order;
        order.SetKind(kind);
        CTRowSet& accounts =
            MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
        AddRow(accounts, "C1ZL01", {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", "ZL01"}}).SetMark(1);
        CTRowSet& securities = MakeTable(services.referenceSets, "securities",
                                         {{"etc_shortname"}, {"etc_lotsize"}, {"etc_decimals"}, {"etc_minstep"}});
        AddRow(securities, "ZRNOWHT3        ",
               {{"etc_shortname", W("Пшеница 3 кл.")},
                {"etc_lotsize", lotSize},
                {"etc_decimals", "2"},
                {"etc_minstep", "0.01"}})
            .SetMark(1);
        services.enumerations["Firms"].SetEntry("F1", W("Агро"));
        services.enumerations["Firms"].SetEntry("F2", W("Нива"));
        services.enumerations["ZernoElevator"].SetEntry("E1", W("Южный"));
        services.enumerations["ZernoElevator"].SetEntry("E2", W("Северный"));
        services.enumerations["ZernoStation"].SetEntry("E1", W("Кавказская"));
        services.enumerations["ZernoStation"].SetEntry("E2", W("Ртищево"));
    }
    void Set(std::initializer_list<std::pair<const char*, const char*>> params)
    {
        for (auto [name, value] : params)
            order.SetParam(name, std::string_view(value));
    }
    bool Sendable() const { return view.IsEnabled(ids::kSend) && view.IsEnabled(ids::kPocket); }
};

TEST(GrainOrderForm, LoadsDictionariesAndComputesTheSum)
{
    GrainFixture f;
    f.Set({{"Elevator", "E2  "}, {"Price", "100"}, {"Volume", "3"}});
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Items(gn::kElevator), (std::vector<std::string>{W("Южный"), W("Северный")}));
    EXPECT_EQ(f.view.Text(gn::kElevator), W("Северный")) << "trailing blanks of the stored code do not count";
    EXPECT_EQ(f.view.Text(gn::kStation), W("Ртищево"));
    EXPECT_EQ(f.view.Items(gn::kPartner), (std::vector<std::string>{W("F1 - Агро"), W("F2 - Нива")}));
    EXPECT_FALSE(f.view.IsEnabled(gn::kPartner)) << "only the addressed kind names a partner";
    EXPECT_EQ(f.view.Text(gn::kLot), W("60 тонн"));
    EXPECT_EQ(f.view.Text(gn::kSum), "18000");
    EXPECT_TRUE(f.Sendable());
    f.view.Pick(f.form, gn::kElevator, 0);
    EXPECT_EQ(f.view.Text(gn::kStation), W("Кавказская"));
}

// Only the addressed grain order names a partner: the confirmation of the
// others names none the trader never chose, and the order keeps the one it
// holds (none for a new order) for the way back to the addressed kind.
TEST(GrainOrderForm, OnlyTheAddressedOrderNamesAPartner)
{
    for (int kind : {31, 33, 32}) {
        SCOPED_TRACE(kind);
        GrainFixture f(kind);
        f.Set({{"Elevator", "E1"}, {"Price", "100"}, {"Volume", "3"}});
        f.form.InitialUpdate();
        if (kind == 32) f.view.Pick(f.form, gn::kPartner, 1);
        f.form.SaveToOrder();
        const std::vector<std::string>& shown = f.order.DisplayList();
        EXPECT_EQ(std::find(shown.begin(), shown.end(), "Partner") != shown.end(), kind == 32);
        EXPECT_EQ(f.order.GetParamValue("Partner"), kind == 32 ? "F2" : "");
    }
}

TEST(GrainOrderForm, SumIsLotTimesLotsTimesPriceRounded)
{
    struct Case {
        const char* lot;
        const char* lots;
        const char* price;
        const char* sum;
    };
    const Case cases[] = {{"60", "3", "100", "18000"},
                          {"60", "3", "100.25", "18045"},
                          {"3", "1", "0.5", "2"},  // 1.5: a half goes up
                          {"3", "1", "0.49", "1"},
                          {"60", "", "100", "0"}};
    for (const Case& c : cases) {
        GrainFixture f(31, c.lot);
        f.form.InitialUpdate();
        f.view.texts[gn::kPrice] = c.price;
        f.view.Type(f.form, gn::kLots, c.lots);
        EXPECT_EQ(f.view.Text(gn::kSum), c.sum) << c.lot << " x " << c.lots << " x " << c.price;
    }
}

TEST(GrainOrderForm, SellOrderCarriesExwAndBuyChoosesFca)
{
    GrainFixture f;
    f.Set({{"Price", "100"}, {"Volume", "3"}});
    f.form.InitialUpdate();
    EXPECT_TRUE(f.view.Checked(gn::kFca));
    f.view.Click(f.form, ids::kSell, true, ids::kBuy);
    EXPECT_FALSE(f.view.IsEnabled(gn::kFca));
    EXPECT_FALSE(f.view.IsEnabled(gn::kExw));
    EXPECT_FALSE(f.view.Checked(gn::kFca) || f.view.Checked(gn::kExw));
    EXPECT_EQ(f.form.DeliveryCondition(), -1);
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("BuySell"), "S");
    EXPECT_EQ(f.order.GetParamValue("PostCond"), "E");
    f.view.Click(f.form, ids::kBuy, true, ids::kSell);
    EXPECT_TRUE(f.view.IsEnabled(gn::kFca));
    EXPECT_TRUE(f.view.Checked(gn::kFca));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("PostCond"), "F");
}

// The hidden delivery terms go from the loaded order into the saved one.
TEST(GrainOrderForm, HiddenTermsAreCarried)
{
    GrainFixture f;
    f.Set({{"BuySell", "B"},
           {"PostCond", "E"},
           {"PostBasis", "S"},
           {"CarOrder", "S"},
           {"PostDate", "20240315"},
           {"Price", "100"},
           {"Volume", "3"}});
    f.form.InitialUpdate();
    EXPECT_TRUE(f.view.Checked(gn::kExw));
    f.form.SaveToOrder();
    for (auto [name, value] : {std::pair{"PostCond", "E"}, std::pair{"PostBasis", "S"}, std::pair{"CarOrder", "S"},
                               std::pair{"PostDate", "20240315"}})
        EXPECT_EQ(f.order.GetParamValue(name), value) << name;
}

// A stored date that is no calendar date is no date the form takes, and
// none stands in its place (no today): the order keeps the text as it was
// stored, and the rest of the order still loads.
TEST(GrainOrderForm, ADeliveryDateThatIsNoDateIsKeptWhole)
{
    for (const char* date : {"20241301", "18991231", "2024AB01", "20240230", "202403", "20240000"}) {
        GrainFixture f;
        f.Set({{"PostDate", date}, {"Elevator", "E2"}, {"Price", "100"}, {"Volume", "3"}, {"BuySell", "S"}});
        f.form.InitialUpdate();
        EXPECT_EQ(f.form.DeliveryDate(), -1) << date;
        EXPECT_EQ(f.view.Text(gn::kElevator), W("Северный")) << date;
        EXPECT_TRUE(f.view.Checked(ids::kSell)) << date;
        EXPECT_EQ(f.view.Text(gn::kSum), "18000") << date;
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("PostDate"), date);
    }
    EXPECT_EQ(GrainDateText(GrainDeliveryDate("2024031")), "20240310") << "a short text is filled with 0";
    EXPECT_EQ(GrainDeliveryDate("20241301"), -1);
}

TEST(GrainOrderForm, DisplayListByKind)
{
    // Only the addressed order names its partner.
    const std::vector<std::string> common{"FirmAccount", "SecurityName", "Partner", "Elevator", "",
                                          "BuySell",     "AON",          "Price",   "Volume"};
    const std::vector<std::string> terms{"PostBasis", "CarOrder", "PostCond", "PostDate"};
    for (int kind : {31, 32, 33}) {
        GrainFixture f(kind);
        f.Set({{"Price", "100"}, {"Volume", "3"}});
        f.form.InitialUpdate();
        f.form.SaveToOrder();
        std::vector<std::string> expected = common;
        if (kind != 32) expected.erase(std::find(expected.begin(), expected.end(), "Partner"));
        if (kind == 32) {
            expected.emplace_back();
            expected.insert(expected.end(), terms.begin(), terms.end());
        }
        expected.emplace_back();
        expected.emplace_back("BrokerRef");
        EXPECT_EQ(f.order.DisplayList(), expected) << kind;
        EXPECT_EQ(f.order.GetParamValue("PostBasis"), "S") << kind << ": written though not shown";
    }
}

TEST(GrainOrderForm, Descriptions)
{
    struct Case {
        int kind;
        int action;
        const char* sell;
        const char* text;
    };
    const Case cases[] = {
        {31, 0, "B", "ЗЕРНО  КУПИТЬ Пшеница 3 кл. Цена 100 Объем 3"},
        {32, 0, "S", "Адресная заявка ПРОДАТЬ Пшеница 3 кл. Цена 100 Объем 3"},
        {33, 1, "B", "ИЗМЕНИТЬ №77: Безадресная заявка КУПИТЬ Пшеница 3 кл. Цена 100 Объем 3"},
        {33, 4, "B", "СНЯТЬ Безадресная заявка №77"},
    };
    for (const Case& c : cases) {
        GrainFixture f(c.kind);
        f.order.SetAction(c.action);
        f.Set({{"Price", "100"}, {"Volume", "3"}, {"OrderNum", "77"}, {"BuySell", c.sell}});
        f.form.LoadFromOrder();
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetDescription(), W(c.text)) << c.kind << "/" << c.action;
        EXPECT_EQ(f.order.GetParamValue("Partner"), c.kind == 32 ? "F1" : "")
            << "the first firm is the new addressed order's; the others name none";
    }
}

TEST(GrainOrderForm, AddressedOrderWithoutFirmsCannotBeSent)
{
    GrainFixture f(32);
    f.services.enumerations.erase("Firms");
    f.Set({{"Price", "100"}, {"Volume", "3"}});
    f.form.InitialUpdate();
    EXPECT_TRUE(f.view.IsEnabled(gn::kPartner));
    EXPECT_FALSE(f.Sendable());
    // The same form serves the non-addressed kind, keeping what was entered.
    f.view.combos[ids::kKind].items = {{"", 33}};
    f.view.Pick(f.form, ids::kKind, 0);
    EXPECT_EQ(f.order.GetKind(), 33);
    EXPECT_TRUE(f.host.commands.empty());
    EXPECT_FALSE(f.view.IsEnabled(gn::kPartner));
    EXPECT_EQ(f.view.Text(gn::kSum), "18000");
    EXPECT_TRUE(f.Sendable());
    // Kind 31 is opened again by the order window.
    f.view.combos[ids::kKind].items = {{"", 31}};
    f.view.Pick(f.form, ids::kKind, 0);
    EXPECT_EQ(f.order.GetKind(), 33);
    EXPECT_EQ(f.host.commands.size(), 1u);
}

// A partner or an elevator the order names that its list no longer has is
// none, and the order waits for the trader's choice: no other firm is
// addressed, no other elevator delivered at. A new order starts on the lists'
// first entries.
TEST(GrainOrderForm, APartnerOrElevatorNoLongerListedIsNoneAndTheOrderWaits)
{
    struct Case {
        const char *partner, *elevator;
        const char *shownPartner, *shownElevator;
        bool sendable;
        const char *savedPartner, *savedElevator;
    };
    for (const Case& c :
         {Case{"F9", "E1", "", "Южный", false, "", "E1"}, Case{"F2", "E9", "F2 - Нива", "", false, "F2", ""},
          Case{"F2", "E2", "F2 - Нива", "Северный", true, "F2", "E2"},
          Case{"", "", "F1 - Агро", "Южный", true, "F1", "E1"}}) {
        GrainFixture f(32);
        f.Set({{"Price", "100"}, {"Volume", "3"}, {"Partner", c.partner}, {"Elevator", c.elevator}});
        f.form.InitialUpdate();
        const std::string where = std::string(c.partner) + "/" + c.elevator;
        EXPECT_EQ(f.view.Text(gn::kPartner), W(c.shownPartner)) << where;
        EXPECT_EQ(f.view.Text(gn::kElevator), W(c.shownElevator)) << where;
        EXPECT_EQ(f.Sendable(), c.sendable) << where;
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("Partner"), c.savedPartner) << where;
        EXPECT_EQ(f.order.GetParamValue("Elevator"), c.savedElevator) << where;
    }
}

// A grain order loaded from its row, the pocket or a file holds what it
// names and nothing the lists offer first: an instrument it names without
// a key (a row that gives none), an elevator it lacks and an unaddressed
// order's partner are none, the first two named, and nothing can be sent
// until the trader chooses. A new order's lists start on their first
// entries, as before.
TEST(GrainOrderForm, ALoadedOrderTakesNoListsFirstEntry)
{
    struct Case {
        const char* title;
        bool loaded;
        int kind;
        const char* key;
        const char* name;
        const char* elevator;
        const char *shownInstrument, *shownElevator, *shownPartner;
        const char* problem;
    } cases[] = {
        {"a change from a row without the instrument's key", true, 33, "", "WHT3", "E2", "", "Северный", "",
         "Инструмент WHT3 не найден в списке"},
        {"a pocket entry without an elevator", true, 31, "ZRNOWHT3        ", "", "", "Пшеница 3 кл.", "", "",
         "Элеватор не выбран"},
        {"a new order", false, 31, "", "", "", "Пшеница 3 кл.", "Южный", "F1 - Агро", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        GrainFixture f(c.kind);
        f.order.SetLoaded(c.loaded);
        f.Set({{"Price", "100"},
               {"Volume", "3"},
               {"SecurityKey", c.key},
               {"SecurityName", c.name},
               {"Elevator", c.elevator},
               {"FirmAccount", "ZL01"}});
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.Text(ids::kSecurity), W(c.shownInstrument));
        EXPECT_EQ(f.view.Text(gn::kElevator), W(c.shownElevator));
        EXPECT_EQ(f.view.Text(gn::kPartner), W(c.shownPartner)) << "an unaddressed order took a partner";
        EXPECT_EQ(f.view.problem, W(c.problem));
        EXPECT_EQ(f.Sendable(), !c.loaded);
        if (!c.loaded) continue;
        f.form.OnCommand(ids::kSend);
        EXPECT_TRUE(f.host.sent.empty());
        // The trader chooses: the line goes and the order can go.
        f.view.Pick(f.form, c.key[0] ? gn::kElevator : ids::kSecurity, 0);
        EXPECT_EQ(f.view.problem, "");
        EXPECT_TRUE(f.Sendable());
    }
}

// The sum is the chosen instrument's lot times the lots times the price: a
// new instrument's lot gives a new sum, and no instrument has none.
TEST(GrainOrderForm, TheSumFollowsTheLotOfTheInstrumentChosen)
{
    GrainFixture f(31, "60");
    AddRow(*f.services.ReferenceSet("securities"), "ZRNOBRL2        ",
           {{"etc_shortname", W("Ячмень 2 кл.")}, {"etc_lotsize", "10"}, {"etc_decimals", "2"}})
        .SetMark(1);
    f.Set({{"Price", "100"}, {"Volume", "3"}, {"SecurityKey", "ZRNOWHT3        "}});
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Text(gn::kSum), "18000");
    f.view.Pick(f.form, ids::kSecurity, 1);
    ASSERT_EQ(f.view.Text(gn::kLot), W("10 тонн"));
    EXPECT_EQ(f.view.Text(gn::kSum), "3000") << "the sum of the lot before";
}

TEST(GrainOrderForm, FailedWithdrawalStaysWithdrawal)
{
    GrainFixture f;
    f.order.SetAction(orders::kActionChange);
    f.Set({{"Price", "100"}, {"Volume", "3"}, {"OrderNum", "77"}});
    f.host.loggedIn = false;
    f.form.InitialUpdate();
    f.form.OnCommand(ids::kWithdraw);
    EXPECT_TRUE(f.host.sent.empty());
    EXPECT_EQ(f.order.GetAction(), orders::kActionWithdraw);
    // The form shows it at once: the withdrawal's action and button.
    EXPECT_EQ(f.view.Text(ids::kAction), W("Снятие"));
    EXPECT_EQ(f.view.Text(ids::kSend), W("СНЯТЬ"));
    EXPECT_FALSE(f.view.IsVisible(ids::kWithdraw));
}

}  // namespace
}  // namespace kestra::orderforms
