/*
 * Checks how the command rules answer for a given session state: whether a command is enabled or
 * checked, what its caption says, and which kind of order an order command opens. A Ctx is built
 * up by chained calls and owns a CommandContext together with the row counts that the context's
 * callback reads. Tables of cases pair a command id with such a context and the expected answer.
 * The rules are called directly, without an application or a window. Because the callback points
 * back into its Ctx, that Ctx has to be alive whenever a rule is evaluated.
 */
#include "terminal/shell/AppCommandRules.h"

#include <gtest/gtest.h>
#include <map>

#include "platform/Cp1251.h"

namespace {

using namespace kestra::shell;
using R = UserRight;

// A context built up by the cases.
struct Ctx {
    CommandContext c;
    // The transparent comparison lets the callback look up a string_view without building a string
    // first.
    std::map<std::string, int, std::less<>> rows;

    Ctx()
    {
        // A table that was not set counts as having no rows. The lambda keeps the address of this
        // Ctx, which is why copying needs the constructor below.
        c.rowCount = [this](std::string_view t) {
            auto it = rows.find(t);
            return it == rows.end() ? 0 : it->second;
        };
    }
    // A memberwise copy would leave rowCount reading the rows of the source, often a temporary
    // that is gone by the time the case runs. Delegating to the default constructor first binds a
    // callback to the new object. Declaring this constructor also suppresses the implicit move, so
    // initialising from an rvalue comes through here too.
    Ctx(const Ctx& o) : Ctx()
    {
        CommandContext keep = o.c;
        // The new object's own callback has to be put into the copy before the assignment;
        // assigning o.c directly would overwrite it with the one bound to the source.
        keep.rowCount = c.rowCount;
        c = keep;
        rows = o.rows;
    }
    Ctx& In(bool on = true)
    {
        c.loggedIn = on;
        return *this;
    }
    Ctx& Role(std::string r)
    {
        c.role = std::move(r);
        return *this;
    }
    // Calls add up: the right's enum value is its index in the array, and rights set earlier stay
    // set, so two chained calls grant two rights.
    Ctx& Right(R r)
    {
        c.rights[static_cast<std::size_t>(r)] = 1;
        return *this;
    }
    // One row is enough for rules that ask whether a table has content. The extra account command
    // compares the count itself, so its cases pass the number.
    Ctx& Rows(std::string t, int n = 1)
    {
        rows[std::move(t)] = n;
        return *this;
    }
    Ctx& Market(int m)
    {
        c.marketMode = m;
        return *this;
    }
    Ctx& Version(SVersion v)
    {
        c.interfaceVersion = v;
        return *this;
    }
    Ctx& Firm(std::string f)
    {
        c.derivativesFirm = std::move(f);
        return *this;
    }
    Ctx& Repo()
    {
        c.repo = true;
        return *this;
    }
    Ctx& Rts()
    {
        c.rtsAvailable = true;
        return *this;
    }
    Ctx& Forts()
    {
        c.fortsAvailable = true;
        return *this;
    }
    Ctx& Account(std::string a)
    {
        c.accountType = std::move(a);
        return *this;
    }
    Ctx& SubBroker()
    {
        c.subBroker = true;
        return *this;
    }
};

// Takes the Ctx by reference, so a temporary in the argument lives until the rule has answered and
// its row callback stays valid during the call.
bool Enabled(unsigned id, const Ctx& ctx) { return EvaluateCommand(id, ctx.c).enabled; }

// Holds its Ctx by value. The chained setters return a reference to a temporary, so filling a row
// copies that Ctx and binds the callback to the row's own counts.
struct Case {
    const char* what;
    unsigned id;
    Ctx ctx;
    bool enabled;
};

// The smallest state in which a client may enter an ordinary order: logged in, with at least one
// account row. Cases add the right or table they are about.
Ctx Client() { return Ctx().In().Role("CLIEN").Rows("accounts"); }
// REPO access is included because the firm cases are largely about REPO commands. The version is
// left out, so a case that depends on one has to set it.
Ctx Firm() { return Ctx().In().Role("FIRMA").Rows("accounts").Repo(); }

// Being logged in is a separate condition for each rule and is not implied by the others.
// Uploading limits is enabled for a logged-out firm that has a derivatives firm, and SMS for a
// logged-out user with the right, while the settings command is grey without a login.
TEST(AppCommandRules, EnabledOverRolesRightsAndVersions)
{
    // Rows for one command vary the condition under test. For 32882 a broker with two accounts
    // gets the command, one account is too few, and a client or guest is refused even with five.
    // The chart commands count the rows of their own table: 33036 accepts rts_securities and
    // ignores rows in securities.
    const Case cases[] = {
        {"reconnect needs a login", 33017, Ctx(), false},
        {"reconnect while logged in", 33017, Ctx().In(), true},
        {"disconnect always", 33228, Ctx(), true},
        {"messages need a login", 32784, Ctx(), false},
        {"news while logged out, market 0", 32922, Ctx(), true},
        {"news while logged out, last market 2", 32922, Ctx().Market(2), false},
        {"news logged in, market 1", 32922, Ctx().In().Market(1), true},
        {"extra account: two accounts, broker", 32882, Ctx().Role("BROKR").Rows("accounts", 2), true},
        {"extra account: one account", 32882, Ctx().Role("BROKR").Rows("accounts", 1), false},
        {"extra account: client", 32882, Ctx().Role("CLIEN").Rows("accounts", 5), false},
        {"extra account: guest", 32882, Ctx().Role("GUEST").Rows("accounts", 5), false},
        {"change position: admin", 33224, Ctx().Role("ADMIN"), true},
        {"change position: broker without right", 33224, Ctx().Role("BROKR"), false},
        {"change position: broker with change_pos", 33224, Ctx().Role("BROKR").Right(R::ChangePos), true},
        {"upload positions: admin only", 33144, Ctx().Role("BROKR"), false},
        {"upload limits: firm with derivatives firm, logged out", 33212, Ctx().Role("FIRMA").Firm("F1"), true},
        {"upload limits: firm without derivatives firm", 33212, Ctx().Role("FIRMA"), false},
        {"accounts filter needs rows", 32798, Ctx().In(), false},
        {"accounts filter", 32798, Ctx().In().Rows("accounts"), true},
        {"RTS securities filter without RTS", 32901, Ctx().In().Rows("rts_securities"), false},
        {"RTS securities filter", 32901, Ctx().In().Rts().Rows("rts_securities"), true},
        {"RTS accounts filter does not need RTS", 32914, Ctx().In().Rows("rts_accounts"), true},
        {"FORTS accounts filter needs FORTS", 33060, Ctx().In().Rows("forts_accounts"), false},
        {"FORTS securities filter", 33059, Ctx().In().Forts().Rows("forts_securities"), true},
        {"account groups follow portfolio orders", 33047, Ctx().In().Role("BROKR").Rows("accounts"), true},
        {"account groups: firm", 33047, Ctx().In().Role("FIRMA").Rows("accounts"), false},
        {"settings need a login", 32854, Ctx(), false},
        {"sms needs its right", 33230, Ctx().In(), false},
        {"sms with right, logged out", 33230, Ctx().Right(R::SmsNotifications), true},
        {"import: only_confirmrecv", 33044, Ctx().Role("CLIEN").Right(R::OnlyConfirmRecv), false},
        {"import: back office", 33044, Ctx().Role("BKOFC"), false},
        {"import: client, logged out", 33044, Ctx().Role("CLIEN"), true},
        {"chart by market: rows of its table", 33036, Ctx().In().Rows("rts_securities"), true},
        {"chart by market: other table's rows", 33036, Ctx().In().Rows("securities"), false},
        {"chart of the derivatives market", 33038, Ctx().In().Rows("fo_secinfo"), true},
        {"stop-order table: FUND+", 32898, Ctx().In().Account("FUND+"), true},
        {"stop-order table: FO", 32898, Ctx().In().Account("FO"), false},
        {"limits table: FO", 32904, Ctx().In().Account("FO"), true},
        {"RTS securities table needs RTS", 32900, Ctx().In(), false},
        {"cascade without windows", 33243, Ctx(), false},
        {"open tables: its rule sets nothing", 33013, Ctx(), true},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports the whole
    // set of wrong rows by their text.
    for (const Case& k : cases)
        EXPECT_EQ(Enabled(k.id, k.ctx), k.enabled) << k.what;

    Ctx windows;
    // One chart or table window is enough to enable this command; the table above has the
    // counterpart, the cascade command staying grey with none.
    windows.c.chartAndTableWindows = 1;
    EXPECT_TRUE(Enabled(33241, windows));
    windows.c.extraAccountOpen = true;
    // A broker with two accounts is accepted in the table above, so three accounts satisfy the
    // role and row conditions here and the refusal comes from the window already being open.
    EXPECT_FALSE(Enabled(32882, windows.Role("BROKR").Rows("accounts", 3)));
}

TEST(AppCommandRules, LoginTextAndOnlyActiveCheck)
{
    // The caption is optional and is dereferenced because this command sets one in both login
    // states. Logging out lengthens the caption but leaves the command enabled.
    EXPECT_EQ(*EvaluateCommand(32771, Ctx().In().c).text, W("Закончить"));
    EXPECT_EQ(*EvaluateCommand(32771, Ctx().c).text, W("Закончить сеанс"));
    EXPECT_TRUE(EvaluateCommand(32771, Ctx().c).enabled);

    Ctx on;
    on.c.onlyActiveOrders = true;
    EXPECT_EQ(EvaluateCommand(32896, on.c).checked, true);
    // The check mark is optional too. Comparing with false fails for an empty value, so this
    // requires the rule to clear the mark explicitly and not merely leave it unset.
    EXPECT_EQ(EvaluateCommand(32896, Ctx().c).checked, false);
    EXPECT_TRUE(EvaluateCommand(32896, Ctx().c).enabled);
}

TEST(AppCommandRules, ProfilesNeedTheScreensRight)
{
    // The ids run on from 32867 but have gaps, so the profile is not simply the distance from the
    // first id. 32873 is 6 further on and gives "6"; 32874 has no profile, so 32875, which is 8
    // further on, gives "7". After the second gap at 32878 the letters begin with "A".
    EXPECT_EQ(ProfileForCommand(32867), "0");
    EXPECT_EQ(ProfileForCommand(32873), "6");
    EXPECT_EQ(ProfileForCommand(32874), std::nullopt);
    EXPECT_EQ(ProfileForCommand(32875), "7");
    EXPECT_EQ(ProfileForCommand(32877), "9");
    EXPECT_EQ(ProfileForCommand(32878), std::nullopt);
    EXPECT_EQ(ProfileForCommand(32879), "A");

    Ctx noRight = Ctx().In().Role("BROKR");
    // Profile "3" belongs to command 32870, the one evaluated next, so a rule that ignored the
    // missing right would set the check mark here.
    noRight.c.currentProfile = "3";
    auto ui = EvaluateCommand(32870, noRight.c);
    EXPECT_FALSE(ui.enabled);
    EXPECT_FALSE(ui.checked.has_value()) << "the check mark is left alone";

    Ctx with = Ctx().In().Role("BROKR").Right(R::VirtualScr);
    with.c.currentProfile = "3";
    ui = EvaluateCommand(32870, with.c);
    EXPECT_TRUE(ui.enabled);
    EXPECT_EQ(ui.checked, true);
    // With the right granted, the commands of other profiles get an explicit false, which moves
    // the mark when the current profile changes.
    EXPECT_EQ(EvaluateCommand(32867, with.c).checked, false);
    EXPECT_TRUE(EvaluateCommand(32879, with.c).enabled);

    EXPECT_FALSE(EvaluateCommand(32870, Ctx().Right(R::VirtualScr).c).enabled) << "logged out";
    // The right does not open the whole range: 32879 stays grey for clients and guests, while
    // 32868 is available to the same client.
    EXPECT_FALSE(EvaluateCommand(32879, Ctx().In().Role("CLIEN").Right(R::VirtualScr).c).enabled);
    EXPECT_FALSE(EvaluateCommand(32879, Ctx().In().Role("GUEST").Right(R::VirtualScr).c).enabled);
    EXPECT_TRUE(EvaluateCommand(32868, Ctx().In().Role("CLIEN").Right(R::VirtualScr).c).enabled);
}

TEST(NewOrderRules, EnabledByRolesRightsMarketAndVersion)
{
    // The two confirm rights act differently. OnlyConfirmRecv greys the ordinary order,
    // OnlyConfirmTrans leaves it enabled but greys stop, linked, floating and execution orders,
    // and the RTS order ignores both. For transfer 33197 the market mode picks the conditions:
    // mode 2 accepts a client, mode 0 wants a firm at version 18, and mode 1 accepts even a guest.
    const Case cases[] = {
        {"F2 for a client", 32980, Client(), true},
        {"F2 never for back office", 32980, Ctx().In().Role("BKOFC").Rows("accounts"), false},
        {"F2 never for a guest", 32980, Ctx().In().Role("GUEST").Rows("accounts"), false},
        {"F2 needs accounts", 32980, Ctx().In().Role("CLIEN"), false},
        {"F2 with only_confirmtrans", 32980, Client().Right(R::OnlyConfirmTrans), true},
        {"F2 with only_confirmrecv", 32980, Client().Right(R::OnlyConfirmRecv), false},
        {"stop order needs its right", 32983, Client(), false},
        {"stop order", 32983, Client().Right(R::StopOrders), true},
        {"stop order with only_confirmtrans", 32983, Client().Right(R::StopOrders).Right(R::OnlyConfirmTrans), false},
        {"linked with only_confirmtrans", 32981, Client().Right(R::StopOrders).Right(R::OnlyConfirmTrans), false},
        {"floating with only_confirmtrans", 32975, Client().Right(R::StopOrders).Right(R::OnlyConfirmTrans), false},
        {"execution with only_confirmtrans", 32982, Client().Right(R::StopOrders).Right(R::OnlyConfirmTrans), false},
        {"RTS order ignores rights", 32918,
         Ctx().In().Role("CLIEN").Rows("rts_accounts").Right(R::OnlyConfirmRecv).Right(R::OnlyConfirmTrans), true},
        {"RTS stop order needs RTS accounts", 32979, Client(), false},
        {"portfolio order: broker", 33048, Ctx().In().Role("BROKR").Rows("accounts"), true},
        {"portfolio order: client", 33048, Client(), false},
        {"negotiated needs REPO", 32977, Client(), false},
        {"negotiated with REPO", 32977, Client().Repo(), true},
        {"by sum at 15.1.9.9", 33238, Firm().Version({15, 1, 9, 9}), false},
        {"by sum at 15.2.0.0", 33238, Firm().Version({15, 2}), true},
        {"by sum in market 2", 33238, Firm().Version({15, 2}).Market(2), false},
        {"by sum for a broker", 33238, Ctx().In().Role("BROKR").Rows("accounts").Repo().Version({16}), false},
        {"REPO with CCP: firm at 18.4", 33248, Firm().Version({18, 4}), true},
        {"REPO with CCP: broker at 18.4", 33248, Ctx().In().Role("BROKR").Rows("accounts").Repo().Version({18, 4}),
         false},
        {"REPO with CCP: broker at 20", 33249, Ctx().In().Role("BROKR").Rows("accounts").Repo().Version({20}), true},
        {"REPO with CCP: firm at 17.9", 33248, Firm().Version({17, 9}), false},
        {"basket REPO at 23", 33272, Firm().Version({23}), true},
        {"basket REPO at 22.9", 33272, Firm().Version({22, 9}), false},
        {"refuse execution: client", 33273, Client().Repo(), false},
        {"refuse execution: broker", 33273, Ctx().In().Role("BROKR").Rows("accounts").Repo(), true},
        {"non-competitive: firm", 33122, Firm(), false},
        {"non-competitive: client", 33122, Client(), true},
        {"transfer in market 2", 33197, Client().Market(2), true},
        {"transfer in market 2, back office", 33197, Ctx().In().Role("BKOFC").Rows("accounts").Market(2), false},
        {"transfer in market 0, client", 33197, Client().Version({18}), false},
        {"transfer in market 0, firm at 18", 33197, Firm().Version({18}), true},
        {"transfer in market 0, firm at 17", 33197, Firm().Version({17}), false},
        {"transfer in market 0, sub-broker", 33197, Ctx().In().Role("BROKR").Rows("accounts").Version({18}).SubBroker(),
         false},
        {"transfer in market 1, guest", 33197, Ctx().In().Role("GUEST").Rows("accounts").Market(1), true},
        {"swap order in market 2", 33201, Client().Market(2), true},
        {"swap order in market 0", 33201, Client(), false},
        {"firm limits at 23 with currency and tags", 33283, Firm().Version({23}).Rows("currency").Rows("tags"), true},
        {"firm limits without tags", 33283, Firm().Version({23}).Rows("currency"), false},
        {"firm limits in market 1", 33283, Firm().Version({23}).Rows("currency").Rows("tags").Market(1), false},
        {"uncovered buys need bankaccid", 33284, Firm().Version({23}).Rows("bankaccid"), true},
        {"uncovered sells only market 0", 33285, Firm().Version({23}).Market(2), false},
        {"risk parameters need assetinfo", 33287, Firm().Version({23}).Rows("assetinfo"), true},
        {"FORTS order", 33014, Ctx().In().Role("CLIEN").Forts().Rows("forts_accounts"), true},
        {"FORTS order without FORTS", 33014, Ctx().In().Role("CLIEN").Rows("forts_accounts"), false},
        {"FORTS money limits: no logged-in test", 33015, Ctx().Role("FIRMA").Forts(), true},
        {"FORTS delete by kind: broker", 33016, Ctx().Role("BROKR").Forts(), false},
        {"derivatives order", 33209, Ctx().In().Role("CLIEN").Rows("fo_accounts"), true},
        {"derivatives order without fo_accounts", 33209, Ctx().In().Role("CLIEN"), false},
        {"derivatives address order: client", 33210, Ctx().In().Role("CLIEN").Rows("fo_accounts"), false},
        {"limits: no logged-in test", 33222, Ctx().Role("ADMIN").Firm("F"), true},
        {"limits without derivatives firm", 33221, Ctx().Role("ADMIN"), false},
        {"limits: broker", 33220, Ctx().Role("BROKR").Firm("F"), false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Enabled(k.id, k.ctx), k.enabled) << k.what;
}

// A new order of a kind the session's kind lists do not offer would open a
// form with no kind chosen and nothing to send: every command of the family
// is grey then, whatever its own rule says; where the kind is offered its
// rule decides.
TEST(NewOrderRules, AKindTheSessionDoesNotOfferIsGrey)
{
    for (const NewOrderDef& def : NewOrderTable()) {
        for (const bool offered : {true, false}) {
            SCOPED_TRACE(std::to_string(def.id) + (offered ? " offered" : " not offered"));
            // Grants enough for many of the rules to say yes. Commands that still refuse are
            // covered as well, because the expectation is built from the rule's own answer.
            Ctx open = Client().Right(R::StopOrders).Repo().Forts().Rows("rts_accounts").Rows("forts_accounts");
            // Without a callback the kind filter is out of play, so the next call gives the
            // baseline verdict of the rule alone.
            open.c.kindOffered = nullptr;
            const bool byItsRule = EvaluateCommand(def.id, open.c).enabled;
            Ctx ctx = open;
            const NewOrderAction action = ResolveNewOrder(def.id, ctx.c);
            // Refuses just the kind this command would open. An action without a kind is treated
            // as kind 0, the default kind of a fresh order. The captured references stay valid
            // because the callback is used within this iteration.
            ctx.c.kindOffered = [&](int kind) { return offered || kind != action.kind.value_or(0); };
            const bool opens = action.what == NewOrderAction::Kind::Open;
            // A command that shows a pop-up or does nothing has no kind to refuse, so its verdict
            // must be the same whether or not the kind is offered.
            EXPECT_EQ(EvaluateCommand(def.id, ctx.c).enabled, byItsRule && (offered || !opens));
        }
    }
    // The non-competitive order of a client, whose kind lists never offer it.
    Ctx client = Client();
    // Refusing kind 11 greys the non-competitive order and leaves the ordinary one alone, so the
    // filter works by kind and does not shut the whole family.
    client.c.kindOffered = [](int kind) { return kind != 11; };
    EXPECT_FALSE(EvaluateCommand(33122, client.c).enabled);
    EXPECT_TRUE(EvaluateCommand(32980, client.c).enabled);
}

// One command can lead to different kinds. Transfer 33197 opens kind 41 in market mode 2 and kind
// 25 in mode 0, while mode 1 opens a form without choosing a kind. Grain mode turns the ordinary
// order from kind 0 into 31 and makes the pop-up button 32964 open that kind directly.
TEST(NewOrderRules, KindsByMarketModeAndGrainMode)
{
    using K = NewOrderAction::Kind;
    struct KindCase {
        unsigned id;
        int market;
        bool grain;
        K what;
        std::optional<int> kind;
    } cases[] = {
        {33197, 2, false, K::Open, 41},
        {33197, 0, false, K::Open, 25},
        {33197, 1, false, K::Open, std::nullopt},
        {33201, 2, false, K::Open, 42},
        {33201, 0, false, K::Nothing, std::nullopt},
        {33231, 1, false, K::Nothing, std::nullopt},
        {33231, 2, false, K::Open, 43},
        {32980, 0, false, K::Open, 0},
        {32980, 0, true, K::Open, 31},
        {32964, 0, false, K::Popup, std::nullopt},
        {32964, 2, true, K::Open, 31},
        {32983, 0, false, K::Open, 7},
        {33220, 0, false, K::Open, 48},
        {12345, 0, false, K::Nothing, std::nullopt},
    };
    for (const KindCase& k : cases) {
        // No login, role or rights are set: resolving says what a command would open, and whether
        // it may is left to EvaluateCommand.
        Ctx ctx;
        ctx.c.marketMode = k.market;
        ctx.c.grainMode = k.grain;
        NewOrderAction a = ResolveNewOrder(k.id, ctx.c);
        EXPECT_EQ(a.what, k.what) << k.id << " market " << k.market;
        // Compared as optionals, so an action without a kind does not pass for one with kind 0.
        EXPECT_EQ(a.kind, k.kind) << k.id << " market " << k.market;
    }
}

// Counts ids over both tables together, so an order command that is also defined among the general
// commands shows up as 2.
TEST(AppCommandRules, EveryCommandHasOneDefinitionAndATextWhereItIsShown)
{
    std::map<unsigned, int> seen;
    for (const auto& d : AppCommandTable())
        ++seen[d.id];
    for (const auto& d : NewOrderTable())
        ++seen[d.id];
    for (auto [id, n] : seen)
        EXPECT_EQ(n, 1) << id;
    // Pins the size of the order table; adding or removing an order command means changing this
    // number too.
    EXPECT_EQ(NewOrderTable().size(), 40u);
    EXPECT_EQ(CommandText(32879), W("&A - Информация по клиенту\tF3"));
    // Index 1 is the character after the ampersand, the one the menu uses as its access key. The
    // Cyrillic letter of the same shape would look right on screen and not answer to the Latin
    // key.
    EXPECT_EQ(CommandText(32879)[1], 'A') << "a Latin letter";
    // Gives the table the instrument is chosen from and the suffix that ends the chart key, as in
    // FUTRIZ5^F.
    auto market = ChartMarketForCommand(33035);
    ASSERT_TRUE(market);
    EXPECT_EQ(market->table, "forts_securities");
    EXPECT_EQ(market->suffix, "^F");
}

}  // namespace
