// The firm limit and risk-parameter forms' presenter over the real order
// model, the reference tables and the positions table kept in row sets.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/FirmLimitPresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::test::AddRow;
using orders::test::FakeOrderServices;
using orders::test::MakeTable;
using test::FakeHost;
using test::FakeView;
namespace l = ids::limits;

struct LimitFixture {
    FakeOrderServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    FirmLimitPresenter form;

    explicit LimitFixture(int kind) : form(view, host, kind)
    {
        host.order = &order;
        order.SetKind(kind);
        services.session["MicexInterface"] = "23.0.0.0";
    }
    CTRowSet& Positions()
    {
        return MakeTable(services.serverTables, "MEMBERSPOSITIONS",
                         {{"CURRCODE"},
                          {"ETC_SECCODE"},
                          {"TAG_SECCODE"},
                          {"BANKACCID"},
                          {"LIMIT2"},
                          {"ETC_DEPACCID"},
                          {"ETC_SECNAME"}});
    }
    CTRowSet& TagTable()
    {
        return MakeTable(services.referenceSets, "tags",
                         {{"etc_currcode"}, {"etc_tag"}, {"etc_bankaccid"}, {"etc_description"}});
    }
    void Tags(const std::vector<std::pair<std::string, std::string>>& pairs)
    {
        CTRowSet& tags = TagTable();
        int n = 0;
        for (const auto& [currency, tag] : pairs) {
            const std::string number = std::to_string(++n);
            AddRow(tags, number, {{"etc_currcode", currency}, {"etc_tag", tag}, {"etc_bankaccid", "BA" + number}});
        }
        CTRowSet& names = MakeTable(services.referenceSets, "currency", {{"etc_currcode"}, {"etc_name"}});
        AddRow(names, "USD", {{"etc_currcode", "USD"}, {"etc_name", "Dollar"}});
    }
    // The positions of kind 26's currency tests: SUR's EQTV and EQDB, USD's EQTV.
    CTRowSet& SurAndUsdTags()
    {
        CTRowSet& tags = TagTable();
        AddRow(tags, "1", {{"etc_currcode", "SUR"}, {"etc_tag", "EQTV"}, {"etc_bankaccid", "NC0011100000"}});
        AddRow(tags, "2", {{"etc_currcode", "SUR"}, {"etc_tag", "EQTV"}, {"etc_bankaccid", "NC0011100001"}});
        AddRow(tags, "3", {{"etc_currcode", "SUR"}, {"etc_tag", "EQDB"}, {"etc_bankaccid", "NC0011100003"}});
        AddRow(tags, "4", {{"etc_currcode", "SUR"}, {"etc_tag", "EQDB"}, {"etc_bankaccid", "NC0011100004"}});
        AddRow(tags, "5", {{"etc_currcode", "USD"}, {"etc_tag", "EQTV"}, {"etc_bankaccid", "NC0011100002"}});
        return tags;
    }
    // Kind 28's holdings: account L01's GAZP and LKOH, L02's SBER.
    CTRowSet& L01AndL02Holdings()
    {
        CTRowSet& positions = Positions();
        AddRow(positions, "1", {{"CURRCODE", "L01"}, {"ETC_SECCODE", "GAZP"}, {"ETC_DEPACCID", "D1"}});
        AddRow(positions, "2", {{"CURRCODE", "L01"}, {"ETC_SECCODE", "LKOH"}, {"ETC_DEPACCID", "D1"}});
        AddRow(positions, "3", {{"CURRCODE", "L02"}, {"ETC_SECCODE", "SBER"}, {"ETC_DEPACCID", "D2"}});
        return positions;
    }
    CTRowSet& Accounts(std::initializer_list<const char*> codes)
    {
        CTRowSet& accounts = MakeTable(services.referenceSets, "accounts", {{"firmaccount"}});
        for (const char* code : codes)
            AddRow(accounts, code, {{"firmaccount", code}});
        return accounts;
    }
    // Kind 30's assets: gold and oil.
    CTRowSet& GoldAndOil()
    {
        CTRowSet& assets = MakeTable(services.referenceSets, "assetinfo", {{"etc_shortname"}});
        AddRow(assets, "GOLD", {{"etc_shortname", "Gold"}});
        AddRow(assets, "OIL", {{"etc_shortname", "Oil"}});
        return assets;
    }
};

// Only neighbouring rows of one currency are merged.
TEST(FirmLimitForms, CurrenciesMergeNeighboursOnly)
{
    LimitFixture f(26);
    f.Tags({{"USD", "A"}, {"USD", "B"}, {"RUR", "A"}, {"USD", "C"}});
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Items(l::kCurrency), (std::vector<std::string>{"Dollar", "RUR", "Dollar"}));
    EXPECT_EQ(f.view.Items(l::kTag), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(f.view.Items(l::kBankAccount), (std::vector<std::string>{"BA1"}));
    EXPECT_EQ(f.view.Text(l::kLimit), "0") << "no positions table: the limit is 0";
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend)) << "0 may be sent";
}

// The limit of the chosen position, shown as a whole number; the column
// that holds the position depends on the market.
TEST(FirmLimitForms, LimitFromThePositionsTable)
{
    struct Case {
        const char* market;
        const char* stored;
        const char* shown;
    } cases[] = {{"0", "1500.7", "1501"}, {"0", "", "0"}, {"2", "250", "250"}};
    for (const Case& c : cases) {
        LimitFixture f(26);
        f.services.session["MicexMarket"] = c.market;
        f.Tags({{"USD", "A"}});
        CTRowSet& positions = f.Positions();
        const bool byTag = std::string(c.market) == "2";
        AddRow(positions, "1",
               {{"CURRCODE", "USD"},
                {byTag ? "TAG_SECCODE" : "ETC_SECCODE", "A"},
                {"BANKACCID", "BA1"},
                {"LIMIT2", c.stored}});
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.Text(l::kLimit), c.shown) << c.market << " " << c.stored;
    }
}

// The limit change as sent: the fields written out by hand.
TEST(FirmLimitForms, LimitChangeText)
{
    LimitFixture f(26);
    f.Tags({{"USD", "A"}});
    f.form.InitialUpdate();
    f.view.Type(f.form, l::kLimit, "1501");
    f.view.Click(f.form, l::kCheckLimit);
    f.form.OnCommand(ids::kSend);
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.host.sent[0][1], "SET_LIMIT2");
    EXPECT_EQ(f.host.sent[0][2], "USD A   BA1         Y00000000000001501N");
    EXPECT_EQ(f.order.GetDescription(), W("Изменить внутреннее ограничение USD/A/BA1"));
    EXPECT_EQ(f.order.GetParamValue("Limit2SetValue"), W("Да"));
    EXPECT_EQ(f.order.DisplayList(),
              (std::vector<std::string>{"Currency", "CurrName", "Tag", "TagName", "BankAccID", "", "Limit2",
                                        "Limit2Set", "Limit2SetValue", "AllowBreach", "AllowBreachValue"}));
}

// Equal position codes stay two entries; the description names the code
// sent, chosen or not.
TEST(FirmLimitForms, BankAccountsKeepDuplicates)
{
    LimitFixture f(27);
    CTRowSet& codes = MakeTable(f.services.referenceSets, "bankaccid", {{"etc_bankaccid"}});
    AddRow(codes, "1", {{"etc_bankaccid", "P1"}});
    AddRow(codes, "2", {{"etc_bankaccid", "P1"}});
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Items(l::kBankAccount), (std::vector<std::string>{"P1", "P1"}));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetDescription(), W("Выключить запрет необеспеченных покупок по позиции P1"));
    EXPECT_EQ(f.order.GetParamValue("FullCoveredBuy"), "N");
}

TEST(FirmLimitForms, HoldingLimitNeedsThePositionsTable)
{
    LimitFixture closed(28);
    closed.form.InitialUpdate();
    EXPECT_TRUE(closed.view.Items(l::kAccount).empty());
    EXPECT_FALSE(closed.view.IsEnabled(ids::kSend));

    LimitFixture f(28);
    CTRowSet& positions = f.Positions();
    AddRow(positions, "1",
           {{"CURRCODE", "L01"},
            {"ETC_SECCODE", "KDRE"},
            {"ETC_DEPACCID", "D1"},
            {"ETC_SECNAME", "Kedr"},
            {"LIMIT2", "40"}});
    AddRow(positions, "2", {{"CURRCODE", "l01"}, {"ETC_SECCODE", "VLZV"}, {"ETC_DEPACCID", "D1"}});
    AddRow(positions, "3", {{"CURRCODE", "L02"}, {"ETC_SECCODE", "KDRE"}, {"ETC_DEPACCID", " "}});
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Items(l::kAccount), (std::vector<std::string>{"L01"}));
    EXPECT_EQ(f.view.Items(l::kInstrument), (std::vector<std::string>{"Kedr"}));
    EXPECT_EQ(f.view.Text(l::kLimit), "40");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetDescription(), W("Изменить внутреннее ограничение L01/KDRE"));
}

// The account chosen before a send is chosen again when the lists are refilled.
TEST(FirmLimitForms, ChoiceSurvivesTheSend)
{
    LimitFixture f(29);
    f.Accounts({"L01", "l01", "L02"});
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Items(l::kAccount), (std::vector<std::string>{"L01", "L02"}));
    f.view.Pick(f.form, l::kAccount, 1);
    f.view.Click(f.form, l::kCoveredSell);
    f.form.OnCommand(ids::kSend);
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.host.sent[0][2], "L02         Y");
    EXPECT_EQ(f.view.combos[l::kAccount].selection, 1);
    EXPECT_TRUE(f.view.Checked(l::kCoveredSell)) << "the boxes keep the user's input";
}

// An account chosen that the reference answer no longer has by the time of
// the send is sent for no one: the send names it and nothing goes out. The
// lists refilled from that answer choose none in its place and name it, and
// nothing more is sent until the trader chooses.
TEST(FirmLimitForms, AnAccountThatLeftIsNeitherSentNorTakenForAnother)
{
    LimitFixture f(29);
    CTRowSet& accounts = f.Accounts({"L01", "L02", "L03"});
    f.form.InitialUpdate();
    f.view.Pick(f.form, l::kAccount, 1);
    accounts.DeleteRowByKey("L02");
    f.form.OnCommand(ids::kSend);
    EXPECT_TRUE(f.host.sent.empty()) << "a limit was set for an account that left";
    EXPECT_EQ(f.host.messages, std::vector<std::string>{W("Заявка не отправлена: Счет L02 больше не доступен")});

    // The reload's refill.
    f.form.RefillLists();
    EXPECT_EQ(f.view.Items(l::kAccount), (std::vector<std::string>{"L01", "L03"}));
    EXPECT_EQ(f.view.combos[l::kAccount].selection, -1) << "another account was taken for the one that left";
    EXPECT_EQ(f.view.problem, W("Счет L02 больше не доступен"));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    f.view.Pick(f.form, l::kAccount, 1);
    EXPECT_EQ(f.view.problem, "");
    f.form.OnCommand(ids::kSend);
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.host.sent[0][2].substr(0, 3), "L03");
}

// A limit for another currency: the currency chosen lists its own positions
// and codes, of which the first is the default; none of them is named gone
// for being of the other currency, and the limit goes out for the currency
// chosen. A position list with one entry and none chosen stays open.
TEST(FirmLimitForms, AnotherCurrencyListsItsOwnPositionCodes)
{
    LimitFixture f(26);
    CTRowSet& tags = f.TagTable();
    AddRow(tags, "1", {{"etc_currcode", "SUR"}, {"etc_tag", "EQTV"}, {"etc_bankaccid", "NCO001"}});
    AddRow(tags, "2", {{"etc_currcode", "USD"}, {"etc_tag", "EQTV"}, {"etc_bankaccid", "NCO002"}});
    f.form.InitialUpdate();
    ASSERT_EQ(f.view.Text(l::kBankAccount), "NCO001");
    f.view.Pick(f.form, l::kCurrency, 1);
    EXPECT_EQ(f.view.Text(l::kTag), "EQTV");
    EXPECT_EQ(f.view.Items(l::kBankAccount), std::vector<std::string>{"NCO002"});
    EXPECT_EQ(f.view.Text(l::kBankAccount), "NCO002");
    EXPECT_EQ(f.view.problem, "");
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.OnCommand(ids::kSend);
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.host.sent[0][2].substr(0, 4), "USD ");
    EXPECT_NE(f.host.sent[0][2].find("NCO002"), std::string::npos) << f.host.sent[0][2];

    // A code the reload no longer has leaves the list open to another.
    tags.DeleteRowByKey("2");
    AddRow(tags, "3", {{"etc_currcode", "USD"}, {"etc_tag", "EQTV"}, {"etc_bankaccid", "NCO003"}});
    f.form.RefillLists();
    EXPECT_EQ(f.view.combos[l::kBankAccount].selection, -1);
    EXPECT_TRUE(f.view.IsEnabled(l::kBankAccount)) << "the one list the trader must choose from is closed";
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    f.view.Pick(f.form, l::kBankAccount, 0);
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
}

// Another currency chosen and the first one again: the position and the
// code the trader chose under it come back, not the lists' first entries,
// and the limit goes out for them.
TEST(FirmLimitForms, AnotherCurrencyAndBackBringsBackTheTradersPositionAndCode)
{
    LimitFixture f(26);
    f.SurAndUsdTags();
    f.form.InitialUpdate();
    ASSERT_EQ(f.view.Items(l::kTag), (std::vector<std::string>{"EQTV", "EQDB"}));
    f.view.Pick(f.form, l::kTag, 1);
    ASSERT_EQ(f.view.Items(l::kBankAccount), (std::vector<std::string>{"NC0011100003", "NC0011100004"}));
    f.view.Pick(f.form, l::kBankAccount, 1);

    f.view.Pick(f.form, l::kCurrency, 1);
    ASSERT_EQ(f.view.Text(l::kBankAccount), "NC0011100002");
    f.view.Pick(f.form, l::kCurrency, 0);
    EXPECT_EQ(f.view.Text(l::kTag), "EQDB");
    EXPECT_EQ(f.view.Text(l::kBankAccount), "NC0011100004");
    EXPECT_EQ(f.view.problem, "");
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.OnCommand(ids::kSend);
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.host.sent[0][2].substr(0, 20), "SUR EQDBNC0011100004");
    EXPECT_EQ(f.order.GetDescription(), W("Изменить внутреннее ограничение SUR/EQDB/NC0011100004"));
}

// A choice the trader made under one currency or account that left its list
// while another was shown: back on that currency or account the list chooses
// none, never its first entry, the form names the choice, and nothing is
// sent until the trader picks; what he picks then goes out. Each list a
// choice above it makes anew: kind 26's positions and position codes, kind
// 28's instruments, kind 30's assets.
struct LeftUnderAnotherCase {
    const char* what;
    int kind;
    // Fills the tables, makes the trader's choices, shows another currency or
    // account, lets his choice leave and comes back.
    void (*arrange)(LimitFixture&);
    int list;
    std::vector<std::string> listed;  // the list's entries once back
    const char* named;                // the problem line, UTF-8
    int picked;                       // the entry the trader then picks
    std::vector<std::string> sent;    // what the text sent for it holds
    const char* left;                 // the choice that left, which it never holds
};

TEST(FirmLimitForms, AChoiceThatLeftWhileAnotherWasShownIsNamedNeverTheFirstEntry)
{
    const LeftUnderAnotherCase cases[] = {
        {"the position code, as seen: SUR/EQDB/NC0011100004, USD, the code left, SUR again",
         26,
         [](LimitFixture& f) {
             CTRowSet& tags = f.SurAndUsdTags();
             f.form.InitialUpdate();
             f.view.Pick(f.form, l::kTag, 1);
             f.view.Pick(f.form, l::kBankAccount, 1);
             f.view.Pick(f.form, l::kCurrency, 1);
             // The reference tables reload while USD is shown: row 4 now reads NC0011100009.
             tags.DeleteRowByKey("4");
             AddRow(tags, "4", {{"etc_currcode", "SUR"}, {"etc_tag", "EQDB"}, {"etc_bankaccid", "NC0011100009"}});
             f.form.RefillLists();
             f.view.Pick(f.form, l::kCurrency, 0);
         },
         l::kBankAccount,
         {"NC0011100003", "NC0011100009"},
         "Код позиции NC0011100004 больше не доступен",
         0,
         {"SUR EQDBNC0011100003"},
         "NC0011100004"},
        {"the position",
         26,
         [](LimitFixture& f) {
             CTRowSet& tags = f.SurAndUsdTags();
             f.form.InitialUpdate();
             f.view.Pick(f.form, l::kTag, 1);
             f.view.Pick(f.form, l::kCurrency, 1);
             tags.DeleteRowByKey("3");
             tags.DeleteRowByKey("4");
             AddRow(tags, "6", {{"etc_currcode", "SUR"}, {"etc_tag", "EQOB"}, {"etc_bankaccid", "NC0011100006"}});
             f.form.RefillLists();
             f.view.Pick(f.form, l::kCurrency, 0);
         },
         l::kTag,
         {"EQTV", "EQOB"},
         "Позиция EQDB больше не доступна",
         1,
         {"SUR EQOBNC0011100006"},
         "EQDB"},
        {"kind 28's instrument",
         28,
         [](LimitFixture& f) {
             CTRowSet& positions = f.L01AndL02Holdings();
             f.form.InitialUpdate();
             f.view.Pick(f.form, l::kInstrument, 1);
             f.view.Pick(f.form, l::kAccount, 1);
             positions.DeleteRowByKey("2");
             f.view.Pick(f.form, l::kAccount, 0);
         },
         l::kInstrument,
         {"GAZP"},
         "Инструмент LKOH больше не доступен",
         0,
         {"L01", "GAZP"},
         "LKOH"},
        {"kind 30's asset",
         30,
         [](LimitFixture& f) {
             f.Accounts({"L01", "L02"});
             CTRowSet& assets = f.GoldAndOil();
             f.form.InitialUpdate();
             f.view.Pick(f.form, l::kAsset, 1);
             f.view.Pick(f.form, l::kAccount, 1);
             assets.DeleteRowByKey("OIL");
             f.view.Pick(f.form, l::kAccount, 0);
             f.view.Type(f.form, l::kCoefficient, "1.5");
         },
         l::kAsset,
         {"Gold"},
         "Актив OIL больше не доступен",
         0,
         {"L01", "GOLD"},
         "OIL"},
    };
    for (const LeftUnderAnotherCase& c : cases) {
        SCOPED_TRACE(c.what);
        LimitFixture f(c.kind);
        c.arrange(f);
        EXPECT_EQ(f.view.Items(c.list), c.listed);
        EXPECT_EQ(f.view.combos[c.list].selection, -1) << "taken in its place: " << f.view.Text(c.list);
        EXPECT_EQ(f.view.problem, W(c.named));
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
        EXPECT_TRUE(f.view.IsEnabled(c.list)) << "the list the trader must choose from is closed";
        // Whatever asks for the send, Enter among them.
        f.form.OnCommand(ids::kSend);
        EXPECT_TRUE(f.host.sent.empty()) << f.host.sent[0][2];
        EXPECT_EQ(f.host.messages, std::vector<std::string>{W("Заявка не отправлена: ") + W(c.named)});
        f.host.sent.clear();

        f.view.Pick(f.form, c.list, c.picked);
        EXPECT_EQ(f.view.problem, "");
        EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
        f.form.OnCommand(ids::kSend);
        if (f.host.sent.size() != 1u) {
            ADD_FAILURE() << f.host.sent.size() << " sent";
            continue;
        }
        for (const std::string& piece : c.sent)
            EXPECT_NE(f.host.sent[0][2].find(piece), std::string::npos) << piece << " in " << f.host.sent[0][2];
        EXPECT_EQ(f.host.sent[0][2].find(c.left), std::string::npos) << f.host.sent[0][2];
    }
}

// Kind 28: another account chosen and the first one again brings back the
// instrument the trader chose on it.
TEST(FirmLimitForms, AnotherAccountAndBackBringsBackTheTradersInstrument)
{
    LimitFixture f(28);
    f.L01AndL02Holdings();
    f.form.InitialUpdate();
    f.view.Pick(f.form, l::kInstrument, 1);
    f.view.Pick(f.form, l::kAccount, 1);
    ASSERT_EQ(f.view.Text(l::kInstrument), "SBER");
    f.view.Pick(f.form, l::kAccount, 0);
    EXPECT_EQ(f.view.Text(l::kInstrument), "LKOH");
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("Seccode"), "LKOH");
}

TEST(FirmLimitForms, RiskParametersNeedAPositiveCoefficient)
{
    LimitFixture f(30);
    f.Accounts({"L01"});
    f.GoldAndOil();
    f.form.InitialUpdate();
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    for (auto [typed, on] : {std::pair{"0", false}, std::pair{"1.25", true}}) {
        f.view.Type(f.form, l::kCoefficient, typed);
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), on) << typed;
    }
    f.view.Pick(f.form, l::kAsset, 1);
    f.form.OnCommand(ids::kSend);
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.host.sent[0][2], "L01         OIL         0000000000000125");
    EXPECT_EQ(f.order.GetDescription(), W("Установить индифидуальные риск-параметры на завтра по L01/OIL"));
}

}  // namespace
}  // namespace kestra::orderforms
