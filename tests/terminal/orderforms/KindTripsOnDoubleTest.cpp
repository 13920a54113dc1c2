// A change of order kind in the terminal as main puts it together, logged in
// to the trading double as a firm's staff member in a session that offers
// every market's kinds (the derivatives market's among them), with every
// family's forms and every family's orders tables open (which the new kind's
// form takes its defaults from): an order taken from the pocket, or typed,
// switched to a kind of another family and back, keeps every value it holds
// and goes out with them, byte for byte the order sent without the trip; no
// value last used stands in for one it had, and a choice the other kind's
// list lacks is named there and chosen again on the way back.
#include "tests/terminal/orderforms/KindTripsOnDouble.h"

namespace kestra::orderforms::trips {

// Sells loaded from the pocket: a stop order with its stop condition "<="
// and fill or kill, and a limit order that kills its balance and holds a
// stop condition "<=" its kind does not write, each with its client's code,
// instrument, trade account and a comment; the values last used are all
// others. Each is switched to one kind of every other family the stock
// form's kind list offers, the derivatives market's among them, and back,
// and sent.
TEST_F(KindTrips, ALoadedSellGoesOutAsItWasThroughEveryOtherFamilysKind)
{
    OtherValuesLastUsed();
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
        for (const auto& [name, value] : std::map<std::string, std::string>{{"SecurityKey", "TQBRALMZ        "},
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
        const std::vector<int> kinds = OneKindOfEachFamily(*form);
        ASSERT_GE(kinds.size(), 20u) << "every family's kind is offered";
        for (int derivatives : {44, 45, 46, 47, 48})
            ASSERT_NE(std::find(kinds.begin(), kinds.end(), derivatives), kinds.end()) << derivatives;
        for (int kind : kinds) {
            if (orders::OrderFormClassForKind(kind, *services) == orders::OrderFormClassForKind(l.kind, *services))
                continue;
            SCOPED_TRACE(std::to_string(l.kind) + " -> " + std::to_string(kind) + " -> " + std::to_string(l.kind));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
            form = FromThePocket(*w, loaded, orders->Sender());
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(ToKind(*w, kind));
            ASSERT_TRUE(ToKind(*w, l.kind));
            form = Form();
            EXPECT_TRUE(form->Checked(ids::kSell));
            EXPECT_TRUE(form->Checked(ids::kStopLess));
            EXPECT_TRUE(form->Checked(l.immCancelBox));
            EXPECT_EQ(reloads::ProblemLine(*form), "");
            const std::vector<testing::Transaction> sent = [&] {
                expected = ReceivedCount(*group);
                return reloads::SendThroughTheForm(*this, *form, "CFormOrderOrder", "", true);
            }();
            if (sent.size() != 1u) continue;
            const testing::Transaction& t = sent[0];
            EXPECT_EQ(t.name, l.name) << t.text;
            EXPECT_EQ(t.Field("BuySell"), "S") << t.text;
            if (l.kind == 7) {
                EXPECT_EQ(t.Field("StopCondition"), "L") << t.text;
            }
            EXPECT_EQ(t.Trimmed("FirmAccount"), "L01-00000F00") << t.text;
            EXPECT_EQ(t.Trimmed("Code"), "ALMZ") << t.text;
            EXPECT_EQ(t.Trimmed("Client"), "MK005/MK005") << t.text;
            EXPECT_EQ(t.Field("MarketLimit"), "L") << t.text;
            EXPECT_EQ(t.Field("ImmCancel"), l.immCancel) << t.text;
            EXPECT_EQ(t.Trimmed("Comment"), "NOTE1") << t.text;
        }
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// At a kind whose list lacks the instrument the order holds (a stock
// instrument at the derivatives market's order), the form names it as not
// traded in that kind, never as a row gone, and chooses no other; back at
// the stock kind it is chosen again, with the trade account the order had.
TEST_F(KindTrips, AStockInstrumentIsNamedAtADerivativesKindAndChosenAgainOnTheWayBack)
{
    OtherValuesLastUsed();
    orders::COrderData loaded(*services);
    loaded.SetKind(0);
    for (const auto& [name, value] : std::map<std::string, std::string>{{"SecurityKey", "TQBRALMZ        "},
                                                                        {"FirmAccount", "L01-00000F00"},
                                                                        {"Account", "MK005"},
                                                                        {"BuySell", "S"},
                                                                        {"Price", PriceText(Last("ALMZ"))},
                                                                        {"Volume", "2"},
                                                                        {"BrokerRef", "NOTE1"}})
        loaded.SetParam(name, value);
    COrderFrame* w = NewOrder();
    ASSERT_NE(w, nullptr);
    OrderFormWidget* form = FromThePocket(*w, loaded, orders->Sender());
    ASSERT_NE(form, nullptr);
    const std::string almz = reloads::Shown(form->Control<QComboBox>(ids::kSecurity));
    ASSERT_FALSE(almz.empty());
    ASSERT_TRUE(ToKind(*w, 44));
    form = Form();
    EXPECT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kSecurity)), "");
    EXPECT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kFirmAccount)), "L01-00000F00")
        << "the trade account the derivatives list holds too is not the one chosen";
    EXPECT_EQ(reloads::ProblemLine(*form), W("Инструмент ") + almz + W(" не торгуется в этом виде заявки"));
    ASSERT_TRUE(ToKind(*w, 0));
    form = Form();
    EXPECT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kSecurity)), almz);
    EXPECT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kFirmAccount)), "L01-00000F00");
    EXPECT_EQ(reloads::ProblemLine(*form), "");
}

// Every family's order, loaded from the pocket and typed anew, switched to
// one kind of every other family the kind list offers (the derivatives
// market's kinds among them) and back, goes out byte for byte as the same
// order sent without the trip: its side, instrument, trade account,
// client, flags and comment. `loaded`: the orders come from the pocket.
template <class Fixture>
void EveryFamilyThroughEveryOther(Fixture& f, bool loaded)
{
    COrderFrame* w = f.NewOrder();
    ASSERT_NE(w, nullptr);
    const std::vector<int> kinds = f.OneKindOfEachFamily(*f.Form());
    ASSERT_GE(kinds.size(), 20u) << "every family's kind is offered";
    int trips = 0, origins = 0;
    std::string notSent, notHeld;
    for (int kind : kinds) {
        const std::string formClass = orders::OrderFormClassForKind(kind, *f.services);
        const std::string where = "kind " + std::to_string(kind) + " " + formClass;
        // The pocket holds no order of the fast form nor of the limit forms:
        // no order of theirs is ever loaded, only typed.
        if (loaded && orders::PocketKindCode(kind).empty()) {
            notHeld += " " + std::to_string(kind);
            continue;
        }
        // The order as the trader types it, and as the pocket keeps it once sent.
        OrderFormWidget* form = f.Typed(kind);
        ASSERT_NE(form, nullptr) << where;
        if (!reloads::See(*form, formClass).sendable) {
            notSent += " " + std::to_string(kind);
            continue;
        }
        const testing::Transaction typed = f.Sent(*form, formClass, where + " typed, no trip");
        if (typed.text.empty()) continue;
        f.LastPriceSeen();
        const orders::COrderData kept(*f.window->Window()->Order());
        const auto again = [&]() -> OrderFormWidget* {
            if (!loaded) return f.Typed(kind);
            COrderFrame* frame = f.window->Window();
            OrderFormWidget* back = frame ? FromThePocket(*frame, kept, f.orders->Sender()) : nullptr;
            if (back) reloads::FillTheRest(*back, formClass, {}, kind);
            return back;
        };
        // The reference is the order sent again without the trip, as the
        // market then stands for every trip: an index order prices its
        // basket from the last price, which its own first sale moved.
        form = again();
        ASSERT_NE(form, nullptr) << where;
        const testing::Transaction reference =
            f.Sent(*form, formClass, where + (loaded ? " loaded, no trip" : " typed again, no trip"));
        if (reference.text.empty()) continue;
        f.LastPriceSeen();
        ++origins;
        for (int other : kinds) {
            if (other == kind) continue;
            const std::string trip = where + " -> " + std::to_string(other) + " -> " + std::to_string(kind) +
                                     (loaded ? " (loaded)" : " (typed)");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, f.kWaitMs));
            form = again();
            ASSERT_NE(form, nullptr) << trip;
            COrderFrame& frame = *f.window->Window();
            if (!f.ToKind(frame, other)) {
                ADD_FAILURE() << trip << ": the kind list does not offer " << other;
                continue;
            }
            ASSERT_TRUE(f.ToKind(frame, kind)) << trip << ": the way back is not offered";
            form = f.Form();
            const testing::Transaction sent = f.Sent(*form, formClass, trip);
            f.LastPriceSeen();
            ++trips;
            EXPECT_EQ(sent.text, reference.text) << trip << FieldsDiffering(sent, reference);
        }
    }
    ::testing::Test::RecordProperty("origins", origins);
    ::testing::Test::RecordProperty("trips", trips);
    ::testing::Test::RecordProperty("kinds not sendable as typed", notSent);
    ::testing::Test::RecordProperty("kinds the pocket does not hold", notHeld);
    EXPECT_GE(origins, loaded ? 15 : 22) << "kinds whose typed order the sweep could not complete:" << notSent;
    EXPECT_EQ(f.script.Problems(), std::vector<std::string>{});
}

TEST_F(KindTrips, EveryFamilysLoadedOrderGoesOutAsItWasThroughEveryOtherFamilysKind)
{
    EveryFamilyThroughEveryOther(*this, true);
}

TEST_F(KindTrips, EveryFamilysTypedOrderGoesOutAsItWasThroughEveryOtherFamilysKind)
{
    EveryFamilyThroughEveryOther(*this, false);
}

// A stock order with a hidden quantity, switched to the derivatives
// market's order and back to the stock kind through the derivatives form's
// own kind list, is shown again in the stock form, which shows the hidden
// quantity: the trader confirms the hidden lots that go, and the order goes
// out as the same order sent without the trip.
TEST_F(KindTrips, AHiddenQuantityComesBackInTheStockFormFromTheDerivativesKindList)
{
    OrderFormWidget* form = Typed(0);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->Control<QLineEdit>(ids::kHidden)->isEnabled()) << "the session offers hidden lots";
    ui::testing::Type(*form, ids::kHidden, "2");
    const int stockForm = form->FormId();
    const Confirmed reference = SentConfirmed(*form, "CFormOrderOrder", "no trip");
    ASSERT_FALSE(reference.sent.text.empty());
    EXPECT_EQ(reference.sent.Trimmed("Hidden"), "0000000002") << reference.sent.text;
    LastPriceSeen();
    form = Typed(0);
    ASSERT_NE(form, nullptr);
    ui::testing::Type(*form, ids::kHidden, "2");
    COrderFrame& w = *window->Window();
    ASSERT_TRUE(ToKind(w, 44));
    ASSERT_TRUE(ToKind(w, 0));
    form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), stockForm) << "the stock kind is shown in a form without its hidden quantity";
    EXPECT_EQ(form->Text(ids::kHidden), "2");
    const Confirmed sent = SentConfirmed(*form, "CFormOrderOrder", "0 -> 44 -> 0");
    EXPECT_EQ(sent.sent.text, reference.sent.text) << FieldsDiffering(sent.sent, reference.sent);
    EXPECT_EQ(sent.lines, reference.lines) << LinesOf(sent.lines);
    EXPECT_NE(std::find(sent.lines.begin(), sent.lines.end(), W("Скрытое количество") + "\t2"), sent.lines.end())
        << LinesOf(sent.lines);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// What the trader typed where his form fills a value from a table (the
// derivatives money limit and declared margin, the limit of uncovered
// sales), or into an edit another kind of the same form hides (the hidden
// quantity at a stop, quantity and price at an order by sum or a
// non-competitive one), comes back from a change of kind and back, and goes
// out as typed, confirmed by the lines of the order sent without the trip.
TEST_F(KindTrips, WhatWasTypedComesBackFromAChangeOfKindAndGoesOutAsTyped)
{
    struct Case {
        int kind;
        int edit;
        const char* typed;
        int via;
    } const cases[] = {
        {47, ids::fo::kMoneyLimit, "12345,67", 44},
        {47, ids::fo::kMoneyLimit, "12345,67", 48},
        {48, ids::fo::kDmRequested, "1000,5", 44},
        {48, ids::fo::kDmRequested, "1000,5", 47},
        {28, ids::limits::kLimit, "12345", 0},
        {28, ids::limits::kLimit, "12345", 29},
        {0, ids::kHidden, "2", 7},
        {0, ids::kHidden, "2", 10},
        {0, ids::kHidden, "2", 11},
        {0, ids::kQuantity, "3", 1},
        {0, ids::kPrice, "3", 1},
        {0, ids::kQuantity, "3", 11},
        {0, ids::kPrice, "3", 11},
    };
    for (const Case& c : cases) {
        const std::string formClass = orders::OrderFormClassForKind(c.kind, *services);
        const std::string trip = std::to_string(c.kind) + " -> " + std::to_string(c.via) + " -> " +
                                 std::to_string(c.kind) + ", " + std::to_string(c.edit) + " typed " + c.typed;
        SCOPED_TRACE(trip);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
        OrderFormWidget* form = Typed(c.kind);
        ASSERT_NE(form, nullptr);
        ui::testing::Type(*form, c.edit, c.typed);
        ASSERT_EQ(form->Text(c.edit), c.typed);
        const Confirmed reference = SentConfirmed(*form, formClass, trip + ", no trip");
        if (reference.sent.text.empty()) continue;
        LastPriceSeen();
        form = Typed(c.kind);
        ASSERT_NE(form, nullptr);
        ui::testing::Type(*form, c.edit, c.typed);
        COrderFrame& w = *window->Window();
        ASSERT_TRUE(ToKind(w, c.via));
        ASSERT_TRUE(ToKind(w, c.kind));
        form = Form();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Text(c.edit), c.typed);
        const Confirmed sent = SentConfirmed(*form, formClass, trip);
        LastPriceSeen();
        EXPECT_EQ(sent.sent.text, reference.sent.text) << FieldsDiffering(sent.sent, reference.sent);
        EXPECT_EQ(sent.lines, reference.lines) << LinesOf(sent.lines);
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// Every kind the kind list offers, typed with a value of the trader's own
// in every edit and check box (FullyTyped), switched to every kind its
// form's kind list offers (the kinds the same form shows in place among
// them) and back: it is shown in its own form again, goes out byte for byte
// as the same order sent without the trip, and is confirmed by the same
// lines, which name every value the trader typed.
void KindTrips::TripEveryKind(std::optional<int> through)
{
    COrderFrame* w = NewOrder();
    ASSERT_NE(w, nullptr);
    const std::vector<int> kinds = KindsListed(*Form());
    ASSERT_GE(kinds.size(), 30u) << "every kind is offered";
    int pairs = 0, origins = 0;
    std::string notSent;
    for (int kind : kinds) {
        const std::string formClass = orders::OrderFormClassForKind(kind, *services);
        const std::string where = "kind " + std::to_string(kind) + " " + formClass;
        OrderFormWidget* form = FullyTyped(kind);
        ASSERT_NE(form, nullptr) << where;
        if (!reloads::See(*form, formClass).sendable) {
            notSent += " " + std::to_string(kind);
            continue;
        }
        const std::vector<int> listed = KindsListed(*form);
        if (through && std::find(listed.begin(), listed.end(), *through) == listed.end()) continue;
        if (Sent(*form, formClass, where + " typed, no trip").text.empty()) continue;
        LastPriceSeen();
        // The reference is the order sent again without the trip, as the
        // market then stands for every trip (an index order's own sale moves
        // the last price its basket is priced from).
        form = FullyTyped(kind);
        ASSERT_NE(form, nullptr) << where;
        const int ownForm = form->FormId();
        std::vector<std::string> typed;
        for (const auto& [id, text] : reloads::See(*form, formClass).edits) {
            auto* edit = form->Control<QLineEdit>(id);
            if (edit && edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && !NoBlanks(text).empty() &&
                !reloads::IsTextField(formClass, id) && id != ids::kSum)
                typed.push_back(NoBlanks(text));
        }
        const Confirmed reference = SentConfirmed(*form, formClass, where + " no trip");
        if (reference.sent.text.empty()) continue;
        LastPriceSeen();
        ++origins;
        // Every number the trader typed that goes is one the trader confirmed,
        // as its field carries it (the index order's correction decides how
        // many lots each of its orders takes: it is no field of their texts).
        for (const std::string& value : formClass == "CFormOrderIdx" ? std::vector<std::string>{} : typed) {
            const bool shown = std::any_of(reference.lines.begin(), reference.lines.end(), [&](const std::string& l) {
                const std::size_t tab = l.find('\t');
                const std::string number = tab == std::string::npos ? std::string() : NoBlanks(l.substr(tab + 1));
                return !number.empty() && number.find_first_not_of("0123456789,.-") == std::string::npos &&
                       ExactNumber::Parse(number) == ExactNumber::Parse(value);
            });
            EXPECT_TRUE(shown) << where << ": " << value << " typed is not confirmed" << LinesOf(reference.lines);
        }
        for (int other : listed) {
            if (other == kind || (through && other != *through)) continue;
            const std::string trip = where + " -> " + std::to_string(other) + " -> " + std::to_string(kind);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
            form = FullyTyped(kind);
            ASSERT_NE(form, nullptr) << trip;
            COrderFrame& frame = *window->Window();
            if (!ToKind(frame, other)) {
                ADD_FAILURE() << trip << ": the kind list does not offer " << other;
                continue;
            }
            ASSERT_TRUE(ToKind(frame, kind)) << trip << ": the way back is not offered";
            form = Form();
            ++pairs;
            EXPECT_EQ(form->FormId(), ownForm) << trip << ": not shown in the kind's own form";
            const Confirmed sent = SentConfirmed(*form, formClass, trip);
            LastPriceSeen();
            EXPECT_EQ(sent.sent.text, reference.sent.text) << trip << FieldsDiffering(sent.sent, reference.sent);
            EXPECT_EQ(ValuesOf(sent.lines), ValuesOf(reference.lines)) << trip << LinesOf(sent.lines);
        }
    }
    ::testing::Test::RecordProperty("kinds", static_cast<int>(kinds.size()));
    ::testing::Test::RecordProperty("origins", origins);
    ::testing::Test::RecordProperty("pairs", pairs);
    ::testing::Test::RecordProperty("kinds not sendable as typed", notSent);
    std::printf("kind trips%s: %zu kinds listed, %d sent, %d pairs tripped; not sendable as typed:%s\n",
                buys ? " (buying)" : "", kinds.size(), origins, pairs, notSent.c_str());
    EXPECT_EQ(notSent, "");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(KindTrips, EveryKindsOrderComesBackThroughEveryKindItsFormLists) { TripEveryKind(std::nullopt); }

// A buy keeps its side through the money transfer, whose text writes a
// side of its own: every kind whose form lists the transfer, bought,
// switched to it and back, goes out as the same order bought without the
// trip.
TEST_F(KindTrips, EveryKindsBuyComesBackABuyThroughTheMoneyTransfer)
{
    buys = true;
    TripEveryKind(25);
}

}  // namespace kestra::orderforms::trips
