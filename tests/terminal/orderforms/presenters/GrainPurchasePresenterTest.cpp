// The grain purchase-form window's presenter over the real order model's
// lists and a settings store kept in the fake services.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/GrainPurchasePresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::test::AddRow;
using orders::test::MakeTable;
using test::FakeView;
namespace p = ids::purchase;

// The form comes last because it takes references to the view and the services, and its callback
// counts into reloads through the fixture. Each of these has to exist before the form and outlive
// it.
struct PurchaseFixture {
    test::AllBoardsServices services;
    FakeView view;
    int reloads = 0;
    GrainPurchasePresenter form{view, services, [this] { ++reloads; }};

    PurchaseFixture()
    {
        CTRowSet& accounts =
            MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
        for (const char* account : {"L01-00000F00", "L02-00000F00"})
            AddRow(accounts, std::string("C1") + account,
                   {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", account}});
        CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"etc_shortname"}, {"etc_seccode"}});
        // The keys are padded with blanks to 16 characters. The stored securityKey is compared
        // with those blanks included, so a trimmed key would fail the tests below.
        AddRow(securities, "ZRNOWHT3        ", {{"etc_shortname", "Wheat"}, {"etc_seccode", "WHT3"}});
        AddRow(securities, "ZRNOBRL2        ", {{"etc_shortname", "Barley"}, {"etc_seccode", "BRL2"}});
        for (int i = 0; i < securities.GetCount(); ++i)
            securities.GetRow(i)->SetMark(1);
        services.enumerations["ZernoStation"].SetEntry("ST1", "Kavkazskaya");
        services.enumerations["ZernoElevator"].SetEntry("EL01", "South");
        services.enumerations["ZernoRegion"].SetEntry("R23", "Krasnodar");
    }
    // Sets the check before sending the command, so the presenter finds the button already on. The
    // helper clears no other radio: that the rest go off is the presenter's work, which
    // PlaceOfTheGrain checks.
    void Radio(int id)
    {
        view.checks[id] = true;
        form.OnCommand(id);
    }
    // The selection is changed first, since the presenter reads it from the view when the command
    // arrives.
    void Pick(int id, int index)
    {
        view.combos[id].selection = index;
        form.OnCommand(id);
    }
};

TEST(GrainPurchase, ListsAndTheirFirstChoices)
{
    PurchaseFixture f;
    f.form.InitialUpdate();
    // The entry for "no restriction" stands first among the instruments but last among the
    // stations and accounts. So in the tests below instrument 2 is Barley, account 1 is
    // L02-00000F00 and station 1 is "not given".
    EXPECT_EQ(f.view.Items(p::kInstrument), (std::vector<std::string>{W("(все инструменты)"), "Wheat", "Barley"}));
    EXPECT_EQ(f.view.Text(p::kInstrument), W("(все инструменты)"));
    EXPECT_EQ(f.view.Items(p::kStation), (std::vector<std::string>{"Kavkazskaya", W("(не указана)")}));
    EXPECT_EQ(f.view.Text(p::kStation), W("(не указана)"));
    EXPECT_EQ(f.view.Items(p::kAccount), (std::vector<std::string>{"L01-00000F00", "L02-00000F00", W("(все счета)")}));
    EXPECT_EQ(f.view.Text(p::kAccount), W("(все счета)"));
    EXPECT_FALSE(f.view.IsVisible(ids::kClient));
    EXPECT_TRUE(f.view.Checked(p::kAnyElevator));
    EXPECT_FALSE(f.view.IsEnabled(p::kElevator));
    EXPECT_FALSE(f.view.IsEnabled(p::kRegion));
    EXPECT_TRUE(f.view.IsEnabled(p::kApply));
}

// Each radio opens its own list, and "Применить" waits for a choice in it.
TEST(GrainPurchase, PlaceOfTheGrain)
{
    struct Case {
        int radio;
        bool elevator, region;
    };
    for (const Case& c :
         {Case{p::kAtElevator, true, false}, Case{p::kInRegion, false, true}, Case{p::kAnyElevator, false, false}}) {
        PurchaseFixture f;
        f.form.InitialUpdate();
        f.Radio(c.radio);
        EXPECT_EQ(f.view.IsEnabled(p::kElevator), c.elevator) << c.radio;
        EXPECT_EQ(f.view.IsEnabled(p::kRegion), c.region) << c.radio;
        for (int radio : {p::kAtElevator, p::kInRegion, p::kAnyElevator})
            EXPECT_EQ(f.view.Checked(radio), radio == c.radio) << c.radio;
        EXPECT_TRUE(f.view.IsEnabled(p::kApply)) << c.radio;
    }
    PurchaseFixture f;
    f.form.InitialUpdate();
    // In the loop above the opened list already had a choice, so apply stayed enabled. Here the
    // choice is taken away before the radio is pressed, which leaves apply disabled until the pick
    // of entry 0.
    f.view.combos[p::kElevator].selection = -1;
    f.Radio(p::kAtElevator);
    EXPECT_FALSE(f.view.IsEnabled(p::kApply)) << "no elevator chosen";
    f.Pick(p::kElevator, 0);
    EXPECT_TRUE(f.view.IsEnabled(p::kApply));
}

TEST(GrainPurchase, ApplyStoresTheAccountAndTheInstrument)
{
    PurchaseFixture f;
    f.form.InitialUpdate();
    f.form.OnCommand(p::kApply);
    // A default SGrainPurchase stands for all accounts and all instruments, so applying the first
    // choices must leave the store equal to it.
    EXPECT_EQ(f.services.grainPurchase, SGrainPurchase{}) << "all accounts, all instruments";
    f.Pick(p::kAccount, 1);
    f.Pick(p::kInstrument, 2);
    // Picks of an account or an instrument stay in the view: the store is still the default until
    // the apply command.
    EXPECT_EQ(f.services.grainPurchase, SGrainPurchase{}) << "only on apply";
    f.form.OnCommand(p::kApply);
    EXPECT_EQ(f.services.grainPurchase.firmAccount, "L02-00000F00");
    EXPECT_EQ(f.services.grainPurchase.securityKey, "ZRNOBRL2        ");
}

// The reference tables reload while the window lists their rows: a new
// instrument first, the chosen account gone. The instrument listed is taken
// as shown; the account that is gone is named, and nothing is applied.
TEST(GrainPurchase, ApplyTakesTheRowsByTheirKeysAfterAReload)
{
    PurchaseFixture f;
    f.form.InitialUpdate();
    f.Pick(p::kAccount, 1);
    f.Pick(p::kInstrument, 2);
    // The tables are refilled in place and the form is not told, so the view still lists the old
    // rows. Entry 1 of the accounts now points past the single row left, so a lookup by position
    // could not work here.
    CTRowSet& securities = *f.services.referenceSets["securities"];
    securities.Clear();
    AddRow(securities, "ZRNORYE1        ", {{"etc_shortname", "Rye"}, {"etc_seccode", "RYE1"}}).SetMark(1);
    AddRow(securities, "ZRNOBRL2        ", {{"etc_shortname", "Barley"}, {"etc_seccode", "BRL2"}}).SetMark(1);
    CTRowSet& accounts = *f.services.referenceSets["accounts"];
    accounts.Clear();
    AddRow(accounts, "C1L01-00000F00", {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", "L01-00000F00"}});

    f.form.OnCommand(p::kApply);
    // Barley is still there, yet nothing of the choice is stored: one missing row stops the whole
    // apply, so the store never pairs a new instrument with an old account.
    EXPECT_EQ(f.services.grainPurchase, SGrainPurchase{});
    EXPECT_EQ(f.view.problem, W("Счет L02-00000F00 больше не доступен"));
    // Entry 0 of the old list is L01-00000F00, which the refilled table still has. The next apply
    // clears the message and stores it with the Barley picked before the reload.
    f.Pick(p::kAccount, 0);
    f.form.OnCommand(p::kApply);
    EXPECT_EQ(f.view.problem, "");
    EXPECT_EQ(f.services.grainPurchase.firmAccount, "L01-00000F00");
    EXPECT_EQ(f.services.grainPurchase.securityKey, "ZRNOBRL2        ");
}

// Unlike the account and the instrument, a station is stored as soon as it is picked, with no
// apply. Going back to "not given" empties the stored code but does not call the reload callback,
// so the count stays at 1.
TEST(GrainPurchase, AStationReloadsTheOrderFormAndNoStationDoesNot)
{
    PurchaseFixture f;
    f.form.InitialUpdate();
    f.Pick(p::kStation, 0);
    EXPECT_EQ(f.services.grainPurchase.destinationStation, "ST1");
    EXPECT_EQ(f.reloads, 1);
    f.Pick(p::kStation, 1);  // "(не указана)"
    EXPECT_EQ(f.services.grainPurchase.destinationStation, "");
    EXPECT_EQ(f.reloads, 1);
}

}  // namespace
}  // namespace kestra::orderforms
