// Every order form in the terminal as main puts it together, for a client and
// for a firm's staff member, with the trading double reconnected while the
// confirmation of an order is open (the dialog runs the main window's
// messages, the reference reload's among them). What goes out is byte for
// byte what was confirmed; a row that left meanwhile is named and nothing
// goes out. The received FORTS addressed and multi-leg orders, of both
// sides, go out with the side the trader confirmed.
#include "tests/terminal/orderforms/ReferenceReloadsOnDouble.h"

namespace kestra::orderforms::reloads {
namespace {

// The reconnect while the confirmation is open: its notice comes inside the
// question, and the refill it asks for waits until the send is done.
template <class Fixture>
void ReconnectAndRefill(Fixture& f, bool second)
{
    f.Reconnect(second, true);
}

template <class Fixture>
void ConfirmKind(Fixture& f, int kind, std::set<int>& swept)
{
    if (f.serving) f.Reconnect(false);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string formClass = orders::OrderFormClassForKind(kind, *f.services);
    const std::string where = "kind " + std::to_string(kind) + " " + formClass;
    if (!SendsFromItsLists(formClass)) return;
    OrderFormWidget* form = f.Open(kind, true);
    ASSERT_NE(form, nullptr) << where;
    const std::vector<ListUnderTest> lists = ListsOf(formClass, kind);
    const auto combo = [&](int id) { return form->template Control<QComboBox>(id); };
    const auto choosable = [&](const ListUnderTest& l) {
        QComboBox* c = combo(l.id);
        return c && c->isVisible() && c->isEnabled() && c->count() > 0;
    };
    if (formClass == "CFormOrderTran" && form->Checked(ids::transfer::kPaired))
        ui::testing::Click(*form, ids::transfer::kPaired);
    std::set<int> listIds;
    for (const ListUnderTest& l : lists)
        listIds.insert(l.id);
    std::map<int, std::vector<std::string>> first;
    for (const ListUnderTest& l : lists) {
        if (!choosable(l)) continue;
        const auto texts = Texts(combo(l.id));
        ui::testing::Choose(*form, l.id, static_cast<int>(texts.size()) - 1);
    }
    for (const ListUnderTest& l : lists)
        if (choosable(l)) first[l.id] = Texts(combo(l.id));
    const auto complete = [&] {
        ChooseWhereNone(*form, listIds);
        FillTheRest(*form, formClass, listIds, kind);
        CompleteTheForm(*form, formClass);
    };
    complete();
    if (!See(*form, formClass).sendable) return;  // a form that needs what the double does not serve
    swept.insert(kind);

    // What the form sends with nothing in between, and then with the
    // reconnect while the trader reads the confirmation. The form shows its
    // order again after a send: the second send on is the one to compare.
    std::vector<std::string> confirmedBefore, confirmed;
    SendThroughTheForm(f, *form, formClass, where + " (first)", true);
    complete();
    const auto before = SendThroughTheForm(f, *form, formClass, where, true, {}, &confirmedBefore);
    if (before.empty()) return;
    complete();
    ASSERT_TRUE(See(*form, formClass).sendable) << where << ": " << ProblemLine(*form);
    const auto after = SendThroughTheForm(
        f, *form, formClass, where + " (reconnect in the confirmation)", true, [&] { ReconnectAndRefill(f, true); },
        &confirmed);
    if (after.empty()) return;
    EXPECT_EQ(confirmed, confirmedBefore) << where;
    EXPECT_EQ(after[0].name, before[0].name) << where;
    EXPECT_EQ(after[0].text, before[0].text) << where << ": not what was confirmed";
    // The lists are refilled once the send is done, the choices kept.
    if (first.empty()) return;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(first.begin(), first.end(),
                               [&](const auto& l) { return Texts(combo(l.first)) != l.second; });
        },
        f.kWaitMs))
        << where << ": the form did not refill its lists after the send";

    // A new entry chosen, gone while its confirmation is open: nothing goes
    // out, and the trader is told which.
    std::vector<std::string> named;
    for (const ListUnderTest& l : lists) {
        if (!choosable(l)) continue;
        const auto texts = Texts(combo(l.id));
        const auto fresh = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
            return std::find(first[l.id].begin(), first[l.id].end(), t) == first[l.id].end();
        });
        if (fresh == texts.end()) continue;
        ui::testing::Choose(*form, l.id, static_cast<int>(fresh - texts.begin()));
        named.push_back(GoneText(l.role, *fresh));
    }
    if (named.empty()) return;
    complete();
    ASSERT_TRUE(See(*form, formClass).sendable) << where << ": " << ProblemLine(*form);
    const std::size_t boxes = f.boxes.calls.size();
    SendThroughTheForm(f, *form, formClass, where + " (rows gone in the confirmation)", false,
                       [&] { ReconnectAndRefill(f, false); });
    ASSERT_GT(f.boxes.calls.size(), boxes) << where << ": the trader was not told";
    const std::string told = f.boxes.calls.back().text;
    EXPECT_EQ(told.rfind(W("Заявка не отправлена: "), 0), 0u) << where << ": " << told;
    EXPECT_TRUE(std::any_of(named.begin(), named.end(),
                            [&](const std::string& n) { return told.find(n) != std::string::npos; }))
        << where << ": " << told;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ProblemLine(*form).empty(); }, f.kWaitMs))
        << where << ": the form did not name the entries that are gone";
}

// A FORTS addressed (37) or multi-leg (38) order received for confirmation
// with `received` ("S" or "B"): the form shows the other side, and that side
// goes out, with or without a reconnect while the confirmation is open.
template <class Fixture>
void ConfirmReceived(Fixture& f, int kind, const char* received)
{
    if (f.serving) f.Reconnect(false);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string formClass = orders::OrderFormClassForKind(kind, *f.services);
    const std::string where = "kind " + std::to_string(kind) + " received " + received;
    ASSERT_FALSE(formClass.empty()) << where << ": no form";
    const auto open = [&]() -> OrderFormWidget* {
        auto order = std::make_unique<orders::COrderData>(*f.services);
        order->SetKind(kind);
        order->FillFromTableRow(nullptr, false);
        order->SetAction(orders::kActionConfirm);
        for (auto [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"BuySell", received}, {"Volume", "2"}, {"Price", "95000"}, {"Partner", "F0002"}, {"OrderNum", "55"}})
            order->SetParam(name, std::string_view(value));
        f.window->ShowOrder(std::move(order), formClass);
        COrderFrame* frame = f.window->Window();
        auto* form =
            frame && frame->GetFormView() ? dynamic_cast<OrderFormWidget*>(frame->GetFormView()->GetForm()) : nullptr;
        if (!form) return nullptr;
        for (int id : {ids::kSecurity, ids::kFirmAccount})
            if (auto* c = form->Control<QComboBox>(id); c && c->isEnabled() && c->count() > 0)
                ui::testing::Choose(*form, id, c->count() - 1);
        FillTheRest(*form, formClass, {ids::kSecurity, ids::kFirmAccount}, kind);
        return form;
    };
    const bool shownBuy = std::string(received) == "S";
    const char* direction = shownBuy ? "0000000001" : "0000000002";

    OrderFormWidget* form = open();
    ASSERT_NE(form, nullptr) << where;
    ASSERT_EQ(form->Checked(ids::kBuy), shownBuy) << where;
    ASSERT_TRUE(See(*form, formClass).sendable) << where << ": " << ProblemLine(*form);
    const auto before = SendThroughTheForm(f, *form, formClass, where, true);
    ASSERT_FALSE(before.empty()) << where;
    EXPECT_EQ(before[0].Field("Direction"), direction) << where;

    form = open();
    ASSERT_NE(form, nullptr) << where;
    ASSERT_EQ(form->Checked(ids::kBuy), shownBuy) << where;
    const auto after = SendThroughTheForm(f, *form, formClass, where + " (reconnect in the confirmation)", true,
                                          [&] { ReconnectAndRefill(f, true); });
    ASSERT_FALSE(after.empty()) << where;
    EXPECT_EQ(after[0].Field("Direction"), direction) << where << ": not the side confirmed";
    EXPECT_EQ(after[0].text, before[0].text) << where;
}

template <class Fixture>
void ConfirmEveryKind(Fixture& f)
{
    std::set<int> swept;
    for (int kind = 0; kind <= orders::kLastOrderKind; ++kind) {
        if (orders::OrderFormClassForKind(kind, *f.services).empty()) continue;
        if (kind == 24 && !f.Firm()) continue;  // only a firm's staff member can complete it
        if (ClientFieldOfFive(kind) && !f.Firm()) continue;
        ConfirmKind(f, kind, swept);
        if (::testing::Test::HasFatalFailure()) return;
    }
    for (int kind : {0, 2, 7, 13, 34, 37, 38, 39, 44})
        if (f.Firm() || !ClientFieldOfFive(kind)) {
            EXPECT_TRUE(swept.count(kind)) << kind;
        }
    for (int kind : {37, 38})
        for (const char* received : {"S", "B"}) {
            ConfirmReceived(f, kind, received);
            if (::testing::Test::HasFatalFailure()) return;
        }
    EXPECT_EQ(f.script.Problems(), std::vector<std::string>{});
}

struct ClientConfirmations : ReferenceReloadsOnDouble {};
struct FirmConfirmations : ReferenceReloadsOnDouble {
    bool Firm() const override { return true; }
};

TEST_F(ClientConfirmations, AReloadWhileTheConfirmationIsOpenSendsWhatWasConfirmed) { ConfirmEveryKind(*this); }

TEST_F(FirmConfirmations, AReloadWhileTheConfirmationIsOpenSendsWhatWasConfirmed) { ConfirmEveryKind(*this); }

}  // namespace
}  // namespace kestra::orderforms::reloads
