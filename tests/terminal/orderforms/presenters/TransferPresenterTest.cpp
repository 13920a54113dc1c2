// The money transfer forms' presenters over the real order model and the
// account and position tables kept in row sets.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/TransferPresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::test::AddRow;
using orders::test::MakeTable;
using test::FakeHost;
using test::FakeView;
namespace t = ids::transfer;

TEST(TransferForms, PairedAccount)
{
    // The cases fit one rule. A code holding a minus has each minus turned into a plus and its
    // pluses left alone: "L0+-1+" gives "L0++1+". A code without a minus has each plus turned into
    // a minus: "L01+0+0" gives "L01-0-0". Pairing is therefore not a plain swap of the two signs.
    const std::pair<const char*, const char*> cases[] = {{"L01+00000F00", "L01-00000F00"},
                                                         {"L01-00000F00", "L01+00000F00"},
                                                         {"L0+-1+", "L0++1+"},
                                                         {"AB-C-D", "AB+C+D"},
                                                         {"L01+0+0", "L01-0-0"}};
    for (auto [account, pair] : cases)
        EXPECT_EQ(PairedAccount(account), pair) << account;
}

// The form is built before the host is given its order, and InitialUpdate is left to the test:
// whatever a test changes in the session or the order has to be in place before that call. The
// members' order matters too, since order is constructed from services, and form from view and
// host.
struct TranFixture {
    test::AllBoardsServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    AccountTransferPresenter form{view, host};

    TranFixture()
    {
        host.order = &order;
        order.SetKind(25);
        services.session["MicexInterface"] = "23.0.0.0";
        CTRowSet& accounts = MakeTable(services.referenceSets, "accounts",
                                       {{"memberid"}, {"membername"}, {"firmaccount"}, {"bankaccid"}});
        // The tests pick accounts by entry number, in the order of these rows: 0 is L01+, 1 is
        // L02-, 2 is L01-, 3 is L02+. The halves of a pair are not neighbours (0 goes with 2, 1
        // with 3), so a form that took the same or the next entry would be caught.
        const std::pair<const char*, const char*> rows[] = {
            {"L01+00000F00", "P1"}, {"L02-00000F00", "P2"}, {"L01-00000F00", "P1"}, {"L02+00000F00", "P2"}};
        for (auto [account, position] : rows)
            AddRow(accounts, std::string("C1") + account,
                   {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", account}, {"bankaccid", position}});
        CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"etc_shortname"}, {"etc_lotsize"}});
        // The key is filled with blanks to sixteen characters, and the blanks go into the sent
        // text as they stand, so the SecurityKey set below has to carry them as well.
        AddRow(securities, "TRANRUB         ", {{"etc_shortname", "RUB"}, {"etc_lotsize", "1"}});
        AddRow(securities, "TRANUSD         ", {{"etc_shortname", "USD"}, {"etc_lotsize", "1"}});
        order.SetParam("RelAcc", std::string_view("D"));
        order.SetParam("SecurityKey", std::string_view("TRANRUB         "));
    }
};

// With paired accounts shown, an account chooses its pair in the other list.
TEST(TransferForms, PairedModeChoosesThePair)
{
    TranFixture f;
    f.form.InitialUpdate();
    EXPECT_FALSE(f.view.Checked(t::kPaired)) << "roubles keep the box as loaded";
    f.view.Click(f.form, t::kPaired);
    // Entry 0, L01+00000F00, has its pair at 2; entry 3, L02+00000F00, has its pair at 1. The
    // second round also shows that the credit list follows a new choice instead of staying where
    // the first one put it.
    for (auto [debit, credit] : {std::pair{0, 2}, std::pair{3, 1}}) {
        f.view.Pick(f.form, ids::kFirmAccount, debit);
        EXPECT_EQ(f.view.combos[t::kCredit].selection, credit) << debit;
    }
    // The code shown belongs to the debit account picked last, L02+00000F00, whose bankaccid is
    // P2.
    EXPECT_EQ(f.view.Text(t::kDebitCode), "P2");
    // Another instrument than roubles or kopecks always pairs.
    f.view.Click(f.form, t::kPaired, false);
    // The box was cleared just before, so a tick after this pick comes from the change to USD.
    f.view.Pick(f.form, ids::kSecurity, 1);
    EXPECT_TRUE(f.view.Checked(t::kPaired));
}

TEST(TransferForms, SameAccountTwiceCannotBeSent)
{
    TranFixture f;
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kQuantity, "100");
    f.view.Pick(f.form, ids::kFirmAccount, 0);
    // Both lists now stand on L01+00000F00 and the volume is already typed, so the repeated
    // account is what holds the two buttons back; moving the credit list to entry 2 releases them.
    f.view.Pick(f.form, t::kCredit, 0);
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_FALSE(f.view.IsEnabled(ids::kPocket));
    f.view.Pick(f.form, t::kCredit, 2);
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.OnCommand(ids::kSend);
    // The sent entry is indexed below, so an empty list has to end the test here.
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.host.sent[0][1], "COMPLEX_TRANSFER");
    // Account, "S", the instrument, the firm, the volume, the comment, the
    // second account, the blanks and the remainder mark.
    EXPECT_EQ(f.host.sent[0][2], "L01+00000F00STRANRUB         TRADER1000000000000100" + std::string(20, ' ') +
                                     "L01-00000F00" + std::string(44, ' ') + " ");
    // The description names the instrument by its short name and the volume as typed, while the
    // text above carries the padded key and a zero-filled number.
    EXPECT_EQ(f.order.GetDescription(), W("Списать RUB со счёта L01+00000F00 на счёт L01-00000F00 объём 100"));
}

// Every account code begins with nothing: a transfer loaded from the pocket
// or a file that names no account in one of its lists takes none there,
// never that list's first account. The form names it, and nothing is sent
// until the trader chooses one. A new transfer's lists take their first
// accounts.
TEST(TransferForms, ALoadedTransferNamingNoAccountChoosesNone)
{
    struct Case {
        const char* debit;
        const char* credit;
        bool loaded;
        int debitShown, creditShown;  // -1: none
        int pick, entry;              // the list the trader chooses in, and the entry
    };
    // In the first case the credit account stands at entry 2 and the trader then picks
    // L02-00000F00 for the debit; in the second the debit stands at 1 and L01+00000F00 is picked
    // for the credit. Both picks give two different accounts, so nothing else blocks sending. The
    // third is a new transfer: its debit falls to entry 0, and its pick fields go unused.
    for (const Case& c :
         {Case{"", "L01-00000F00", true, -1, 2, ids::kFirmAccount, 1},
          Case{"L02-00000F00", "", true, 1, -1, t::kCredit, 0}, Case{"", "L01-00000F00", false, 0, 2, 0, 0}}) {
        SCOPED_TRACE(std::string("debit \"") + c.debit + "\" credit \"" + c.credit + "\"" +
                     (c.loaded ? " loaded" : ""));
        TranFixture f;
        f.order.SetLoaded(c.loaded);
        f.order.SetParam("FirmAccount", std::string_view(c.debit));
        f.order.SetParam("CPAccount", std::string_view(c.credit));
        // With the volume present, the missing account is the one thing left to keep the transfer
        // from going.
        f.order.SetParam("Volume", std::string_view("100"));
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.combos[ids::kFirmAccount].selection, c.debitShown);
        EXPECT_EQ(f.view.combos[t::kCredit].selection, c.creditShown);
        if (!c.loaded) {
            EXPECT_EQ(f.view.problem, "");
            continue;
        }
        EXPECT_EQ(f.view.problem, W("Счет не выбран"));
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
        // The command is given although the button is disabled: the presenter has to refuse it by
        // itself and not rely on the view.
        f.form.OnCommand(ids::kSend);
        EXPECT_TRUE(f.host.sent.empty()) << "a transfer went out from an account nobody chose";
        f.view.Pick(f.form, c.pick, c.entry);
        EXPECT_EQ(f.view.problem, "");
        ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
        f.form.OnCommand(ids::kSend);
        EXPECT_EQ(f.host.sent.size(), 1u);
    }
}

TEST(TransferForms, CommentFromInterface20)
{
    // The two versions lie just below the limit and exactly on it. The fixture's own version is
    // replaced before InitialUpdate, when the form decides on the field.
    for (auto [version, on] : {std::pair{"19.9.0.0", false}, std::pair{"20.0.0.0", true}}) {
        TranFixture f;
        f.services.session["MicexInterface"] = version;
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.IsEnabled(ids::kComment), on) << version;
    }
}

struct PositionFixture {
    test::AllBoardsServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    PositionTransferPresenter form{view, host};

    explicit PositionFixture(const char* version)
    {
        host.order = &order;
        order.SetKind(41);
        services.session["MicexInterface"] = version;
        CTRowSet& accounts = MakeTable(services.referenceSets, "accounts", {{"firmaccount"}, {"etc_type"}});
        AddRow(accounts, "1", {{"firmaccount", "POS1"}, {"etc_type", "C"}});
        // An account of another type between the two positions: it has to be left out, which makes
        // POS1 entry 0 and POS2 entry 1 in the lists.
        AddRow(accounts, "2", {{"firmaccount", "TRD1"}, {"etc_type", "1"}});
        AddRow(accounts, "3", {{"firmaccount", "POS2"}, {"etc_type", "C"}});
        CTRowSet& positions =
            MakeTable(services.serverTables, "MEMBERSPOSITIONS", {{"TAG_SECCODE"}, {"ETC_DESCRIPTION"}});
        // POS2 gets no row here, so its list entry has to fall back to the bare code.
        AddRow(positions, "1", {{"TAG_SECCODE", "POS1"}, {"ETC_DESCRIPTION", "Own money"}});
        CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"etc_seccode"}});
        AddRow(securities, "CETSRUB         ", {{"etc_seccode", "RUB"}});
        services.enumerations["Firms"].SetEntry("MC0002", "Other");
    }
    void Fill()
    {
        form.InitialUpdate();
        view.Pick(form, ids::kFirmAccount, 0);
        view.Pick(form, t::kToPosition, 1);
        view.Type(form, ids::kSum, "1500.5");
        // The remarks and codes are put straight into the view, without telling the form, so it
        // has to read them from there when it sends. They are filled in even where the field is
        // disabled, which lets a test see that such text stays out of the order.
        for (auto [id, text] : {std::pair{t::kRemark, "own"},
                                {t::kClientCode, "C1"},
                                {t::kPartnerRemark, "theirs"},
                                {t::kPartnerClientCode, "C9"}})
            view.texts[id] = text;
    }
};

// The amount takes a sign, sixteen characters and as many decimals as the
// chosen instrument has; more decimals keep "ВВОД" disabled and are named.
TEST(TransferForms, TheAmountFollowsTheInstrumentsDecimals)
{
    for (int decimals : {2, 0}) {
        SCOPED_TRACE(decimals);
        PositionFixture f("24.0.0.0");
        f.services.referenceSets.at("securities")->GetRow(0)->SetDecimals(decimals);
        f.form.InitialUpdate();
        f.view.Pick(f.form, ids::kSecurity, 0);
        f.view.Pick(f.form, ids::kFirmAccount, 0);
        f.view.Pick(f.form, t::kToPosition, 1);
        EXPECT_EQ(f.view.notations[ids::kSum], (orders::NumberNotation{decimals, true, 16}));
        f.view.Type(f.form, ids::kSum, decimals ? "1500.25" : "1500");
        EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
        // One decimal more than the instrument has: three where it has two, one where it has none.
        // The value typed before it was accepted, so the extra digit alone disables the button.
        f.view.Type(f.form, ids::kSum, decimals ? "1500.255" : "1500.5");
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
        EXPECT_EQ(f.view.problem, W("Недопустимое значение в поле \"Сумма\""));
    }
}

// Positions of type "C", described from the positions table or by their bare code.
TEST(TransferForms, PositionsDescribedOrBare)
{
    PositionFixture f("24.0.0.0");
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Items(ids::kFirmAccount), (std::vector<std::string>{"Own money", "POS2"}));
    EXPECT_EQ(f.view.combos[t::kPartner].selection, -1) << "no partner until one is picked";
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    f.view.Pick(f.form, t::kToPosition, 1);
    EXPECT_EQ(f.view.Text(t::kToCode), "POS2");
}

TEST(TransferForms, RemarksAndClientCodesFromInterface24)
{
    struct Case {
        const char* version;
        bool partner;
        std::vector<std::pair<const char*, const char*>> params;
    } cases[] = {
        {"23.0.0.0", true, {{"Remark", ""}, {"ClientCode", ""}, {"CpRemark", ""}, {"CpClientCode", ""}}},
        {"24.0.0.0", false, {{"Remark", "own"}, {"ClientCode", "C1"}, {"CpRemark", ""}, {"Partner", ""}}},
        {"24.0.0.0", true, {{"Remark", "own"}, {"CpRemark", "theirs"}, {"CpClientCode", "C9"}, {"Partner", "MC0002"}}},
    };
    for (const Case& c : cases) {
        PositionFixture f(c.version);
        f.Fill();
        if (c.partner) f.view.Pick(f.form, t::kPartner, 0);
        EXPECT_EQ(f.view.IsEnabled(t::kPartnerRemark), c.partner && std::string(c.version) == "24.0.0.0");
        // Sending has to be possible without a partner too, as in the second case.
        ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
        f.form.OnCommand(ids::kSend);
        ASSERT_EQ(f.host.sent.size(), 1u) << c.version;
        EXPECT_EQ(f.host.sent[0][1], "TRANSFER");
        for (auto [name, value] : c.params)
            EXPECT_EQ(f.order.GetParamValue(name), value) << c.version << " " << name;
        EXPECT_EQ(f.order.GetParamValue("FirmAccount"), "POS1");
        EXPECT_EQ(f.order.GetParamValue("PartnerAccountDesc"), "POS2");
    }
}

}  // namespace
}  // namespace kestra::orderforms
