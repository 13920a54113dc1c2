// An open form whose reference tables reload: its lists are refilled and
// each choice is kept by its row's key; a choice whose row is gone is
// cleared and named, and nothing is sent or pocketed for it until the user
// chooses again. The stock form's presenter over the real order model.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::test::AddRow;
using orders::test::MakeTable;

std::string Key(const std::string& code) { return "TQBR" + code + std::string(12 - code.size(), ' '); }

struct Row {
    const char* code;
    const char* name;
};
struct Client {
    const char* id;
    const char* name;
    const char* account;
};

struct RefillFixture {
    test::AllBoardsServices services;
    COrderData order{services};
    test::FakeView view;
    test::FakeHost host;
    StockOrderPresenter form{view, host};

    RefillFixture()
    {
        MakeTable(services.referenceSets, "securities", {{"etc_shortname"}, {"etc_lotsize"}});
        MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
        ServeSecurities({{"AAAA", "Alpha"}, {"BBBB", "Beta"}, {"CCCC", "Gamma"}});
        ServeClients({{"C1", "First", "L01"}, {"C2", "Second", "L02"}, {"C2", "Second", "L03"}});
        host.order = &order;
        order.SetKind(0);
        form.InitialUpdate();
    }
    // The reference tables as a reload leaves them, in the server's order.
    void ServeSecurities(std::initializer_list<Row> rows)
    {
        CTRowSet& set = *services.referenceSets["securities"];
        set.Clear();
        for (const Row& r : rows)
            AddRow(set, Key(r.code), {{"etc_shortname", r.name}, {"etc_lotsize", "1"}}).SetMark(1);
    }
    void ServeClients(std::initializer_list<Client> rows)
    {
        CTRowSet& set = *services.referenceSets["accounts"];
        set.Clear();
        for (const Client& c : rows)
            AddRow(set, std::string(c.id) + c.account,
                   {{"memberid", c.id}, {"membername", c.name}, {"firmaccount", c.account}})
                .SetMark(1);
    }
    int Entry(int list, const std::string& text) const
    {
        const std::vector<std::string> items = view.Items(list);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == text) return static_cast<int>(i);
        return -1;
    }
    void Pick(int list, const std::string& text) { view.Pick(form, list, Entry(list, text)); }
    void TypeOrder()
    {
        view.Type(form, ids::kQuantity, "3");
        view.Type(form, ids::kPrice, "10.5");
    }
    // The transaction texts handed to the session.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const auto& command : host.sent)
            out.push_back(command.at(2));
        return out;
    }
};

TEST(RefillLists, AChoiceIsKeptByItsKeyWhenTheReloadPutsANewRowFirst)
{
    RefillFixture f;
    f.Pick(ids::kSecurity, "Beta");
    f.Pick(ids::kClient, "C2 - Second");
    f.Pick(ids::kFirmAccount, "L03");
    f.TypeOrder();

    f.ServeSecurities({{"NEWW", "Newcomer"}, {"CCCC", "Gamma"}, {"BBBB", "Beta"}, {"AAAA", "Alpha"}});
    f.ServeClients({{"C0", "New", "L09"}, {"C2", "Second", "L03"}, {"C1", "First", "L01"}, {"C2", "Second", "L02"}});
    f.form.RefillLists();

    EXPECT_EQ(f.view.Items(ids::kSecurity), (std::vector<std::string>{"Newcomer", "Gamma", "Beta", "Alpha"}));
    EXPECT_EQ(f.view.Text(ids::kSecurity), "Beta");
    EXPECT_EQ(f.view.Text(ids::kClient), "C2 - Second");
    EXPECT_EQ(f.view.Text(ids::kFirmAccount), "L03");
    EXPECT_EQ(f.view.Text(ids::kQuantity), "3") << "what was typed stays";
    EXPECT_EQ(f.view.problem, "");
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.form.Send(), orders::SendResult::Sent);
    ASSERT_EQ(f.Sent().size(), 1u);
    EXPECT_NE(f.Sent()[0].find(Key("BBBB")), std::string::npos) << f.Sent()[0];
    EXPECT_NE(f.Sent()[0].find("L03"), std::string::npos) << f.Sent()[0];
    EXPECT_NE(f.Sent()[0].find("C2"), std::string::npos) << f.Sent()[0];
    EXPECT_EQ(f.order.GetParamValue("SecurityName"), "Beta");
}

TEST(RefillLists, AGoneInstrumentIsClearedNamedAndNeitherSentNorPocketedUntilChosenAgain)
{
    RefillFixture f;
    f.Pick(ids::kSecurity, "Beta");
    f.TypeOrder();
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));

    f.ServeSecurities({{"NEWW", "Newcomer"}, {"AAAA", "Alpha"}, {"CCCC", "Gamma"}});
    f.form.RefillLists();
    EXPECT_EQ(f.view.combos[ids::kSecurity].selection, -1);
    EXPECT_EQ(f.view.problem, W("Инструмент Beta больше не доступен"));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_FALSE(f.view.IsEnabled(ids::kPocket));
    // Typing elsewhere does not bring the button back.
    f.view.Type(f.form, ids::kQuantity, "4");
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.view.problem, W("Инструмент Beta больше не доступен"));
    // Nor does a send that comes by another way.
    EXPECT_EQ(f.form.Send(), orders::SendResult::Failed);
    EXPECT_FALSE(f.form.Pocket());
    EXPECT_TRUE(f.Sent().empty());
    EXPECT_TRUE(f.host.pocket.empty());
    ASSERT_FALSE(f.host.messages.empty());
    EXPECT_EQ(f.host.messages.back(), W("Заявка не отправлена: Инструмент Beta больше не доступен"));

    f.Pick(ids::kSecurity, "Gamma");
    EXPECT_EQ(f.view.problem, "");
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.form.Send(), orders::SendResult::Sent);
    ASSERT_EQ(f.Sent().size(), 1u);
    EXPECT_NE(f.Sent()[0].find(Key("CCCC")), std::string::npos) << f.Sent()[0];
}

TEST(RefillLists, AGoneClientAndItsAccountAreNamedUntilAnotherClientIsChosen)
{
    RefillFixture f;
    f.Pick(ids::kClient, "C2 - Second");
    f.Pick(ids::kFirmAccount, "L02");
    f.TypeOrder();

    f.ServeClients({{"C0", "New", "L09"}, {"C1", "First", "L01"}});
    f.form.RefillLists();
    EXPECT_EQ(f.view.combos[ids::kClient].selection, -1);
    EXPECT_EQ(f.view.problem, W("Клиент C2 - Second больше не доступен\nСчет L02 больше не доступен"));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.form.Send(), orders::SendResult::Failed);
    EXPECT_TRUE(f.Sent().empty());

    f.Pick(ids::kClient, "C1 - First");
    EXPECT_EQ(f.view.Text(ids::kFirmAccount), "L01");
    EXPECT_EQ(f.view.problem, "");
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.form.Send(), orders::SendResult::Sent);
    ASSERT_EQ(f.Sent().size(), 1u);
    EXPECT_NE(f.Sent()[0].find("L01"), std::string::npos) << f.Sent()[0];
}

// Between the reload and the refill the list still shows the old entries: an
// entry whose row is gone, picked then, changes nothing in the order and
// sends nothing; an entry whose row moved is taken as shown.
TEST(RefillLists, AnEntryPickedBeforeTheRefillIsTakenByItsKey)
{
    RefillFixture f;
    f.TypeOrder();
    f.ServeSecurities({{"NEWW", "Newcomer"}, {"CCCC", "Gamma"}, {"AAAA", "Alpha"}});
    f.Pick(ids::kSecurity, "Gamma");
    EXPECT_EQ(f.order.GetParamValue("SecurityKey"), Key("CCCC"));
    f.Pick(ids::kSecurity, "Beta");
    EXPECT_EQ(f.order.GetParamValue("SecurityKey"), Key("CCCC"));
    EXPECT_EQ(f.form.Send(), orders::SendResult::Failed);
    EXPECT_TRUE(f.Sent().empty());
    EXPECT_EQ(f.host.messages.back(), W("Заявка не отправлена: Инструмент Beta больше не доступен"));
}

}  // namespace
}  // namespace kestra::orderforms
