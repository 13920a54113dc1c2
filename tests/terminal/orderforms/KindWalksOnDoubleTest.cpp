// Walks through the kind lists in the terminal as main puts it together,
// against the trading double: an order of every kind, typed with a value of
// the trader's own in every edit and check box (KindTrips::FullyTyped), is
// switched through one to four kinds, each one the kind list of the form
// then shown offers, and back to its own kind, and sent. It is shown in its
// own form as the same order typed and sent without the walk was, goes out
// byte for byte as that order went and is confirmed by the same lines; and
// at every kind of the walk the form shows what the order holds as the
// trader's for that kind's text. Walks of the same sort are made of orders
// as their forms show them (KindTrips::Typed), whose defaults and table
// values a kind on the way must not hand back as the trader's. The walks
// are drawn from a seed until every pair of a kind and a kind its form
// lists has been walked; each failing walk is named by its seed and its
// kinds, and the walks found failing are kept as cases.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "terminal/orderforms/OrderPocketView.h"
#include "tests/terminal/orderforms/KindTripsOnDouble.h"

namespace kestra::orderforms::trips {

namespace {

// A walk: the kind an order is typed at, the kinds it is switched to in
// turn, and then its own kind again.
struct Walk {
    int origin = 0;
    std::vector<int> hops;
    std::uint64_t seed = 0;  // the walk's own seed; 0: a kept case
};

std::string Named(const Walk& w)
{
    std::string out = std::to_string(w.origin);
    for (int k : w.hops)
        out += " -> " + std::to_string(k);
    return out + " -> " + std::to_string(w.origin);
}

// The walks drawn from `seed`: each from its own seed, drawn in turn, whose
// generator picks the origin among the kinds with a pair not walked yet,
// then one to four kinds, each among those the form before lists, the pairs
// not walked yet first, the last one a kind whose form lists the origin.
// Drawn until every pair (a kind, a kind its form lists) has been walked,
// the way back included.
struct WalkPlan {
    std::vector<Walk> walks;
    std::size_t pairs = 0;
    std::size_t walked = 0;
};

WalkPlan PlanWalks(const std::map<int, std::vector<int>>& lists, std::uint64_t seed)
{
    std::set<std::pair<int, int>> left;
    for (const auto& [kind, listed] : lists)
        for (int other : listed)
            if (other != kind && lists.count(other)) left.insert({kind, other});
    WalkPlan plan;
    plan.pairs = left.size();
    auto offers = [&](int from, int to) {
        const std::vector<int>& l = lists.at(from);
        return std::find(l.begin(), l.end(), to) != l.end();
    };
    std::mt19937_64 seeds(seed);
    for (int attempt = 0; !left.empty() && attempt < 100000; ++attempt) {
        Walk w;
        w.seed = seeds();
        std::mt19937_64 draw(w.seed);
        auto pick = [&](const std::vector<int>& among) {
            return among[std::uniform_int_distribution<std::size_t>(0, among.size() - 1)(draw)];
        };
        std::vector<int> origins;
        for (const auto& [a, b] : left)
            if (origins.empty() || origins.back() != a) origins.push_back(a);
        w.origin = pick(origins);
        const int length = std::uniform_int_distribution<int>(1, 4)(draw);
        int at = w.origin;
        for (int hop = 1; hop <= length; ++hop) {
            const bool last = hop == length;
            std::vector<int> fresh, any;
            for (int next : lists.at(at)) {
                if (next == at || !lists.count(next) || (last && (next == w.origin || !offers(next, w.origin))))
                    continue;
                any.push_back(next);
                if (left.count({at, next}) || (last && left.count({next, w.origin}))) fresh.push_back(next);
            }
            if (any.empty()) break;
            const int next = pick(fresh.empty() ? any : fresh);
            w.hops.push_back(next);
            at = next;
        }
        if (w.hops.empty() || !offers(w.hops.back(), w.origin)) continue;
        bool walksAnew = false;
        int from = w.origin;
        for (int k : w.hops) {
            walksAnew = left.erase({from, k}) > 0 || walksAnew;
            from = k;
        }
        walksAnew = left.erase({from, w.origin}) > 0 || walksAnew;
        if (walksAnew) plan.walks.push_back(std::move(w));
    }
    plan.walked = plan.pairs - left.size();
    return plan;
}

// The walks of every run: the seed they are drawn from, and how many runs
// (ctest entries, side by side) share them out.
constexpr std::uint64_t kWalkSeed = 0x5eedcafe;
constexpr int kShards = 4;

// A seed to draw from instead (KESTRA_WALK_SEED), or a walk to run alone
// (KESTRA_WALK: its kinds, "7,0,2" for 7 -> 0 -> 2 -> 7).
std::uint64_t WalkSeed()
{
    const char* text = std::getenv("KESTRA_WALK_SEED");
    return text && *text ? std::strtoull(text, nullptr, 0) : kWalkSeed;
}

std::vector<Walk> WalkAsked()
{
    const char* text = std::getenv("KESTRA_WALK");
    if (!text || !*text) return {};
    std::vector<int> kinds;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        kinds.push_back(std::atoi(part.c_str()));
    if (kinds.size() < 2) return {};
    return {Walk{kinds.front(), std::vector<int>(kinds.begin() + 1, kinds.end()), 0}};
}

// What the trader sees of a form, with the controls it greys: a list with
// one entry, a control of a field the kind's text does not carry.
struct Seen {
    reloads::SeenForm seen;
    std::set<int> greyed;
};

Seen SeenOf(OrderFormWidget& form, const std::string& formClass)
{
    Seen s{reloads::See(form, formClass), {}};
    for (auto [id, control] : NumberedControls<QWidget>(form))
        if (!control->isEnabled()) s.greyed.insert(id);
    return s;
}

// How the form differs from the reference in what the trader can give in
// both: the controls either greys aside, and the partner lists' typed text,
// which a form shows again as the code it holds.
std::string GivableDifferences(const Seen& reference, const Seen& walked, OrderFormWidget& form)
{
    auto aside = [&](int id) {
        auto* combo = form.Control<QComboBox>(id);
        return reference.greyed.count(id) || walked.greyed.count(id) || (combo && combo->isEditable());
    };
    reloads::SeenForm a = reference.seen, b = walked.seen;
    for (reloads::SeenForm* f : {&a, &b}) {
        std::erase_if(f->edits, [&](const auto& e) { return aside(e.first); });
        std::erase_if(f->checks, [&](const auto& c) { return aside(c.first); });
        std::erase_if(f->lists, [&](const auto& l) { return aside(l.first); });
    }
    return reloads::Differences(a, b);
}

struct KindWalks : KindTrips {
    // The derivatives market's limits of a second position account, which
    // the declared margin lists too: the money limit is shown for the
    // account chosen.
    void EditMarket(testing::MarketData& market) override
    {
        KindTrips::EditMarket(market);
        if (HasFatalFailure()) return;
        for (testing::TableDef& table : market.tables) {
            if (table.name == "FO_PORTFLIMITS") table.rows.push_back("P02^L01-00000F01^1000^N^Y");
            if (table.name == "FO_DMCASH")
                for (const char* account : {"L01-00000F00", "L01-00000F01"})
                    table.rows.push_back(std::string(account) + "^SUR^40702^1^100000^5000");
        }
    }
    // Every kind the kind list of a new order offers, each with the kinds
    // its own form's list offers.
    std::map<int, std::vector<int>> ListsOfEveryKind()
    {
        std::map<int, std::vector<int>> lists;
        if (!NewOrder()) return lists;
        for (int kind : KindsListed(*Form())) {
            OrderFormWidget* form = Open(kind, true);
            if (form) lists[kind] = KindsListed(*form);
        }
        return lists;
    }
    // The order of a walk as the trader types it: in full (FullyTyped), or
    // with what the form shows of its own left as it is (Typed).
    bool typedFully = true;
    OrderFormWidget* TypedForTheWalks(int kind) { return typedFully ? FullyTyped(kind) : Typed(kind); }
    // An order of the kind typed in full and sent without a walk: the form
    // it was shown in, what the form showed and what went and was confirmed.
    struct Reference {
        int form = 0;
        Seen seen;
        Confirmed confirmed;
    };
    std::optional<Reference> ReferenceOf(int kind)
    {
        const std::string formClass = orders::OrderFormClassForKind(kind, *services);
        const std::string where = "kind " + std::to_string(kind) + " " + formClass;
        OrderFormWidget* form = TypedForTheWalks(kind);
        if (!form || !reloads::See(*form, formClass).sendable) {
            ADD_FAILURE() << where << ": not sendable as typed";
            return std::nullopt;
        }
        // The reference is the order sent again, as the market then stands
        // for every walk: an index order prices its basket from the last
        // price, which its own first sale moved.
        if (Sent(*form, formClass, where + " typed, no walk").text.empty()) return std::nullopt;
        LastPriceSeen();
        form = TypedForTheWalks(kind);
        if (!form) return std::nullopt;
        Reference r;
        r.form = form->FormId();
        r.seen = SeenOf(*form, formClass);
        r.confirmed = SentConfirmed(*form, formClass, where + " no walk");
        LastPriceSeen();
        if (r.confirmed.sent.text.empty()) return std::nullopt;
        return r;
    }
    // The walk, as the trader makes it: what it did otherwise than the order
    // sent without it; empty when nothing.
    std::string RunWalk(const Walk& walk, const Reference& reference)
    {
        const std::string formClass = orders::OrderFormClassForKind(walk.origin, *services);
        const std::string name = Named(walk);
        if (!QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs)) return "work left waiting";
        OrderFormWidget* form = TypedForTheWalks(walk.origin);
        if (!form) return "the form did not open";
        COrderFrame& frame = *window->Window();
        std::string out;
        for (int hop : walk.hops) {
            if (!ToKind(frame, hop)) return out + "\n the kind list does not offer " + std::to_string(hop);
            // Whatever the order holds as the trader's for this kind's
            // text, the form shows: what it would send is what it shows.
            if (OrderFormWidget* at = Form())
                for (const std::string& field : at->Presenter().GivenNotShown())
                    out += "\n at " + std::to_string(hop) + " the form shows " + field;
        }
        if (!ToKind(frame, walk.origin)) return out + "\n the way back is not offered";
        form = Form();
        if (!form) return out + "\n no form on the way back";
        if (form->FormId() != reference.form) out += "\n not shown in the kind's own form";
        for (const std::string& field : form->Presenter().GivenNotShown())
            out += "\n back at " + std::to_string(walk.origin) + " the form shows " + field;
        out += GivableDifferences(reference.seen, SeenOf(*form, formClass), *form);
        const Confirmed sent = SentConfirmed(*form, formClass, name);
        LastPriceSeen();
        if (sent.sent.name != reference.confirmed.sent.name)
            out += "\n sent as " + sent.sent.name + ", not " + reference.confirmed.sent.name;
        if (sent.sent.text != reference.confirmed.sent.text)
            out += "\n wire:" + FieldsDiffering(sent.sent, reference.confirmed.sent) + "\n  sent      \"" +
                   sent.sent.text + "\"\n  reference \"" + reference.confirmed.sent.text + "\"";
        if (sent.lines != reference.confirmed.lines)
            out += "\n confirmed:" + LinesOf(sent.lines) +
                   "\n where without the walk:" + LinesOf(reference.confirmed.lines);
        return out;
    }
    // Runs the walks, grouped by the kind they start from (one reference
    // each); returns how many ran.
    int RunWalks(std::vector<Walk> walks)
    {
        std::stable_sort(walks.begin(), walks.end(), [](const Walk& a, const Walk& b) { return a.origin < b.origin; });
        int ran = 0;
        std::optional<Reference> reference;
        int referenceKind = -1;
        for (const Walk& walk : walks) {
            if (walk.origin != referenceKind) {
                referenceKind = walk.origin;
                if (!NewOrder()) {
                    ADD_FAILURE() << "no order window";
                    return ran;
                }
                reference = ReferenceOf(walk.origin);
            }
            if (!reference) continue;
            ++ran;
            if (const std::string failed = RunWalk(walk, *reference); !failed.empty()) {
                std::printf("failing walk: seed %llu: %s\n", static_cast<unsigned long long>(walk.seed),
                            Named(walk).c_str());
                ADD_FAILURE() << "walk " << Named(walk) << " (seed " << walk.seed << ")" << failed;
            }
        }
        return ran;
    }
};

struct KindWalkShards : KindWalks, ::testing::WithParamInterface<int> {
    // The walks drawn from `seed`, this run's share of `shards`: together
    // the runs walk every pair of kinds the lists offer.
    void RunShare(std::uint64_t seed, int shards, const char* orders)
    {
        if (const std::vector<Walk> asked = WalkAsked(); !asked.empty()) {
            if (GetParam() == 0) RunWalks(asked);
            return;
        }
        const std::map<int, std::vector<int>> lists = ListsOfEveryKind();
        ASSERT_GE(lists.size(), 30u) << "every kind is offered";
        const WalkPlan plan = PlanWalks(lists, seed);
        std::vector<Walk> mine;
        for (std::size_t i = 0; i < plan.walks.size(); ++i)
            if (static_cast<int>(i % shards) == GetParam()) mine.push_back(plan.walks[i]);
        std::size_t hops = 0;
        for (const Walk& w : plan.walks)
            hops += w.hops.size() + 1;
        std::printf("kind walks of orders %s (seed %llu): %zu kinds, %zu walks of 1 to 4 kinds, %zu changes of kind, "
                    "%zu of %zu pairs walked; this run %zu walks\n",
                    orders, static_cast<unsigned long long>(seed), lists.size(), plan.walks.size(), hops, plan.walked,
                    plan.pairs, mine.size());
        EXPECT_EQ(plan.walked, plan.pairs) << "the walks leave pairs of kinds unwalked";
        const int ran = RunWalks(mine);
        ::testing::Test::RecordProperty("walks", ran);
        EXPECT_EQ(ran, static_cast<int>(mine.size())) << "walks whose kind could not be sent without the walk";
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
};

// The walks of orders typed in full, shared out among the runs side by side.
TEST_P(KindWalkShards, EveryWalkSendsTheOrderAsTypedWithoutTheWalk) { RunShare(WalkSeed(), kShards, "typed in full"); }

INSTANTIATE_TEST_SUITE_P(Shards, KindWalkShards, ::testing::Range(0, kShards));

// Walks of orders that hold what their forms showed of their own (a
// default, a table's value, no date, the first condition of execution):
// a kind on the way that gives such a field a value of its own, or shows
// one of its own, hands none of it back.
constexpr int kShownShards = 2;

struct KindWalkShownShards : KindWalkShards {};

TEST_P(KindWalkShownShards, EveryWalkSendsTheOrderAsItsFormShowedItWithoutTheWalk)
{
    typedFully = false;
    RunShare(WalkSeed() + 1, kShownShards, "as their forms show them");
}

INSTANTIATE_TEST_SUITE_P(Shown, KindWalkShownShards, ::testing::Range(0, kShownShards));

// Walks that failed once, kept: two kinds of one form and then another
// form's (the first form kept a value only in a control the second kind
// greyed); a check box of a form that another form's kind has no control
// for; a side, a date or a sum a kind shows otherwise on the way; a field
// named otherwise than its kind names it.
TEST_F(KindWalks, TheWalksThatFailedOnceSendTheOrderAsTyped)
{
    const Walk kept[] = {
        {7, {0, 2}},
        {7, {0, 44}},
        {8, {0, 2}},
        {10, {1, 2}},
        {9, {0, 2}},
        {36, {35, 37}},
        {38, {35, 36}},
        {17, {11, 8}},
        {21, {23, 28}},
        {34, {35, 38}},
        {34, {14, 36}},
        {34, {37}},
        {34, {38}},
        {36, {37}},
        {46, {47}},
        {18, {0}},
        {18, {44}},
        {0, {7}},
        {9, {35, 34, 30}},
        {23, {28, 1, 35, 34}},
        {36, {34, 23, 8}},
        {18, {16, 39, 36, 34}},
        {47, {36, 34, 17, 23}},
        {36, {34, 0, 35, 29}},
        {16, {8, 17}},
        {15, {44, 45, 17}},
        {16, {5, 23, 5}},
        {7, {40, 15, 1}},
        {34, {45, 35}},
        {13, {44}},
        {13, {14, 44, 8}},
        {34, {11}},
    };
    EXPECT_EQ(RunWalks({std::begin(kept), std::end(kept)}), static_cast<int>(std::size(kept)));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// Walks of orders that hold what their form showed of its own (no date, no
// type, the condition of execution the form began with): through a kind
// that gives the field a value of its own (a stop's date, a quotation
// order), and back, the order holds none of it.
TEST_F(KindWalks, TheWalksOfOrdersAsTheirFormsShowThemSendTheOrderAsTyped)
{
    typedFully = false;
    const Walk kept[] = {{34, {14, 36}}, {34, {16, 36}}, {34, {7}}, {34, {36}}, {0, {8}}, {0, {1}}, {7, {10}}};
    EXPECT_EQ(RunWalks({std::begin(kept), std::end(kept)}), static_cast<int>(std::size(kept)));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The activation (at a time or in the closing auction) is offered only at
// a kind whose text carries one: a stop order, a linked, conditional or
// trailing one and a non-competitive order show its boxes grey and clear,
// typed as such or made so in place from a plain order with the closing
// auction ticked; and that plain order, taken back, still enters at the
// closing auction as the trader ticked it.
TEST_F(KindWalks, TheActivationIsOfferedOnlyWhereTheKindsTextCarriesOne)
{
    auto offered = [](OrderFormWidget& form, int id) {
        auto* box = form.Control<QCheckBox>(id);
        return box && box->isVisible() && box->isEnabled();
    };
    auto ticked = [](OrderFormWidget& form, int id) {
        auto* box = form.Control<QCheckBox>(id);
        return box && box->isChecked();
    };
    for (const int kind : {7, 8, 9, 10, 11}) {
        SCOPED_TRACE(kind);
        OrderFormWidget* form = Typed(kind);
        ASSERT_NE(form, nullptr);
        for (int id : {ids::kActivation, ids::kClosingAuction}) {
            EXPECT_FALSE(offered(*form, id)) << "typed as " << kind << ", box " << id;
            EXPECT_FALSE(ticked(*form, id)) << "typed as " << kind << ", box " << id;
        }
        form = Typed(0);
        ASSERT_NE(form, nullptr);
        for (int id : {ids::kActivation, ids::kClosingAuction}) {
            ASSERT_TRUE(offered(*form, id)) << "the plain order offers its activation, box " << id;
            if (!ticked(*form, id)) ui::testing::Click(*form, id);
        }
        COrderFrame& w = *window->Window();
        ASSERT_TRUE(ToKind(w, kind));
        form = Form();
        ASSERT_NE(form, nullptr);
        for (int id : {ids::kActivation, ids::kClosingAuction, ids::kActivationTime}) {
            EXPECT_FALSE(form->Control<QWidget>(id) && form->Control<QWidget>(id)->isVisible() &&
                         form->Control<QWidget>(id)->isEnabled())
                << "made a " << kind << " from 0, control " << id;
            if (id != ids::kActivationTime) {
                EXPECT_FALSE(ticked(*form, id)) << "made a " << kind << ", box " << id;
            }
        }
        ASSERT_TRUE(ToKind(w, 0));
        form = Form();
        ASSERT_NE(form, nullptr);
        for (int id : {ids::kActivation, ids::kClosingAuction}) {
            EXPECT_TRUE(offered(*form, id)) << "back at 0, box " << id;
            EXPECT_TRUE(ticked(*form, id)) << "back at 0, box " << id;
        }
        const testing::Transaction sent =
            Sent(*form, orders::OrderFormClassForKind(0, *services), "0 -> " + std::to_string(kind) + " -> 0");
        EXPECT_EQ(sent.name, "ORDER");
        EXPECT_EQ(sent.Field("ActivationType"), "C") << sent.text;
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A money limit typed for one account, then another account chosen at the
// declared margin: back at the money limit the form shows that account's
// limit and flags from the table, never the limit typed for the first, and
// sends them; chosen again, the first account shows its table's limit.
TEST_F(KindWalks, TheMoneyLimitTypedForOneAccountIsNotTheLimitOfAnother)
{
    OrderFormWidget* form = Typed(47);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kFirmAccount)), "L01-00000F00");
    ui::testing::Type(*form, ids::fo::kMoneyLimit, "12345,67");
    COrderFrame& w = *window->Window();
    ASSERT_TRUE(ToKind(w, 48));
    form = Form();
    ASSERT_NE(form, nullptr);
    reloads::ChooseEntry(*form, ids::fo::kDmAccount, "L01-00000F01");
    ASSERT_TRUE(ToKind(w, 47));
    form = Form();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kFirmAccount)), "L01-00000F01");
    EXPECT_EQ(form->Text(ids::fo::kMoneyLimit), "1000") << "the limit typed for L01-00000F00";
    EXPECT_FALSE(form->Checked(ids::fo::kLimitControl));
    EXPECT_TRUE(form->Checked(ids::fo::kCountMargin));
    const Confirmed sent = SentConfirmed(*form, "FormOrderFoMoneyLimit", "47 -> 48 (L01-00000F01) -> 47");
    EXPECT_EQ(sent.sent.Trimmed("FirmAccount"), "L01-00000F01") << sent.sent.text;
    EXPECT_EQ(sent.sent.Trimmed("Amount"), "0000000000100000") << sent.sent.text;
    EXPECT_EQ(sent.sent.Trimmed("Control"), "N") << sent.sent.text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A money transfer whose order holds a purchase (the trader bought at the
// stock order on the way) sells in its text, and the pocket's row says so.
TEST_F(KindWalks, AMoneyTransferOfAnOrderHoldingAPurchaseIsASaleInThePocket)
{
    OrderFormWidget* form = Typed(25);
    ASSERT_NE(form, nullptr);
    COrderFrame& w = *window->Window();
    ASSERT_TRUE(ToKind(w, 0));
    form = Form();
    ASSERT_NE(form, nullptr);
    ui::testing::Click(*form, ids::kBuy);
    ASSERT_TRUE(ToKind(w, 25));
    form = Form();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(w.Order()->GetParamValue("BuySell"), "B");
    ASSERT_TRUE(form->Control<QPushButton>(ids::kPocket)->isEnabled()) << reloads::ProblemLine(*form);
    ui::SourceListView& pocket = w.GetPocketView()->Grid();
    const int before = pocket.RowCount();
    ui::testing::Click(*form, ids::kPocket);
    ASSERT_EQ(pocket.RowCount(), before + 1);
    int transfers = 0;
    for (int r = 0; r < pocket.RowCount(); ++r)
        if (pocket.Text(r, 0).ends_with(orders::OrderKindName(25))) {
            ++transfers;
            EXPECT_EQ(pocket.Text(r, 6), W("Продать"));
        }
    EXPECT_EQ(transfers, 1);
    const testing::Transaction sent = Sent(*form, "CFormOrderTran", "25 -> 0 (bought) -> 25");
    // The side follows the twelve characters of the debited account.
    EXPECT_EQ(sent.text.substr(12, 1), "S") << sent.text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The forms' own options, which give no field of any text: the index
// order's refresh and correction of its basket, and the transfer's pairing
// of the accounts it chooses.
bool FormOption(const std::string& formClass, int id)
{
    return (formClass == "CFormOrderIdx" && (id == ids::idx::kAutoRefresh || id == ids::idx::kAutoCorrect)) ||
           (formClass == "CFormOrderTran" && id == ids::transfer::kPaired);
}

// Every control a kind's form offers the trader (an enabled check box, an
// edit that takes typing, a side or condition button he has not chosen)
// gives a field of the kind's text: an order of the
// kind typed in full, with that one control set otherwise, goes out
// otherwise than the order without the change. A control the form takes no
// change in (a stop order's date, which it always carries), or whose change
// the form refuses to send, is left aside.
TEST_F(KindWalks, EveryControlAKindsFormOffersGoesIntoItsText)
{
    ASSERT_NE(NewOrder(), nullptr);
    const std::vector<int> kinds = KindsListed(*Form());
    ASSERT_GE(kinds.size(), 30u) << "every kind is offered";
    int controls = 0;
    for (int kind : kinds) {
        const std::string formClass = orders::OrderFormClassForKind(kind, *services);
        const std::string where = "kind " + std::to_string(kind) + " " + formClass;
        const std::optional<Reference> reference = ReferenceOf(kind);
        if (!reference) continue;
        // The controls the form offers the trader at the kind, as FullyTyped leaves it.
        std::vector<int> offered;
        OrderFormWidget* form = FullyTyped(kind);
        ASSERT_NE(form, nullptr) << where;
        for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
            bool numbered = false;
            const int id = button->objectName().toInt(&numbered);
            const bool box = qobject_cast<QCheckBox*>(button) != nullptr;
            if (numbered && button->isVisible() && button->isEnabled() && button->isCheckable() &&
                (box || !button->isChecked()))
                offered.push_back(id);
        }
        for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
            bool numbered = false;
            const int id = edit->objectName().toInt(&numbered);
            if (numbered && !qobject_cast<QComboBox*>(edit->parentWidget()) && edit->isVisible() && edit->isEnabled() &&
                !edit->isReadOnly())
                offered.push_back(id);
        }
        for (int id : offered) {
            if (FormOption(formClass, id)) continue;
            const std::string control = where + ", control " + std::to_string(id);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
            form = FullyTyped(kind);
            ASSERT_NE(form, nullptr) << control;
            const reloads::SeenForm before = reloads::See(*form, formClass);
            if (form->Control<QAbstractButton>(id)) {
                ui::testing::Click(*form, id);
            } else {
                const std::string text = form->Text(id);
                const bool words = reloads::IsTextField(formClass, id);
                ui::testing::Type(*form, id, words ? (text == "CHG" ? "CHH" : "CHG") : (text == "2" ? "3" : "2"));
            }
            const reloads::SeenForm after = reloads::See(*form, formClass);
            if (before.edits == after.edits && before.checks == after.checks) continue;
            if (!after.sendable) continue;
            expected = ReceivedCount(*group);
            reloads::SendThroughTheForm(*this, *form, formClass, control, false);
            if (!QTest::qWaitFor([&] { return ReceivedCount(*group) > expected; }, 2000)) continue;
            const std::vector<testing::Transaction> read = ParsedByDouble(*group, expected);
            expected = ReceivedCount(*group);
            LastPriceSeen();
            ++controls;
            ASSERT_EQ(read.size(), 1u) << control;
            EXPECT_TRUE(read[0].name != reference->confirmed.sent.name ||
                        read[0].text != reference->confirmed.sent.text)
                << control << ": the form offers it, and its kind's text goes as without it: " << read[0].text;
        }
    }
    ::testing::Test::RecordProperty("controls", controls);
    std::printf("controls changed: %d\n", controls);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms::trips
