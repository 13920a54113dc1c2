// Every order form in the terminal as main puts it together, for a client and
// for a firm's staff member, kept open across reconnects of the trading
// double whose reference answer changes underneath it. A refill changes the
// lists only:
//  (a) a reconnect that keeps every choice leaves the whole form as it was
//      (every edit, radio and check box, every list, the problem line), and
//      the order then sent is byte for byte the one the form sent before;
//  (b) a reconnect that drops the chosen rows blanks just those lists and
//      names them; values typed wrong, sides, radios and check boxes stay;
//  (c) a change of kind after that still has nothing chosen and sends
//      nothing, until the trader chooses: then the new choice goes out.
// And the transfer between trade accounts, whose accounts the trader may
// choose paired or not: a reconnect keeps them as the trader chose them.
#include <QLabel>

#include "terminal/orderforms/presenters/GrainOrderPresenter.h"
#include "terminal/orderforms/presenters/RtsOrderPresenter.h"
#include "tests/terminal/orderforms/ReferenceReloadsOnDouble.h"

namespace kestra::orderforms::reloads {
namespace {

// What the trader changes before the rows go: a zero (no quantity a form
// takes) in the first number edit filled, every check box the form lets
// them click turned over, and the other side.
void ChangeTheRest(OrderFormWidget& form, const std::string& formClass, int kind)
{
    for (auto [id, edit] : NumberedControls<QLineEdit>(form)) {
        if (qobject_cast<QComboBox*>(edit->parentWidget()) || IsTextField(formClass, id) ||
            LeftEmpty(formClass, kind, id) || !edit->isVisible() || !edit->isEnabled() || edit->isReadOnly() ||
            edit->text().isEmpty())
            continue;
        ui::testing::Type(form, id, "0");
        break;
    }
    for (auto [id, check] : NumberedControls<QCheckBox>(form))
        if (check->isVisible() && check->isEnabled()) ui::testing::Click(form, id);
    auto* sell = form.Control<QAbstractButton>(ids::kSell);
    auto* buy = form.Control<QAbstractButton>(ids::kBuy);
    if (sell && buy && sell->isVisible() && sell->isEnabled() && buy->isEnabled())
        ui::testing::Click(form, sell->isChecked() ? ids::kBuy : ids::kSell);
}

// The market whose reference sets a form lists: a choice gone from one
// market's list says nothing of another market's.
std::string MarketOf(const std::string& formClass)
{
    if (formClass == "CFormOrderForts" || formClass.starts_with("FormOrderFortsA") ||
        formClass == "FormOrderFortsMultiLeg" || formClass == "CFormOrderFutChngMoney")
        return "forts";
    if (formClass == "CFormOrderRts") return "rts";
    // The position transfer lists the client's positions, not trade accounts.
    if (formClass == "CFormOrderTransfer") return "positions";
    if (formClass.starts_with("FormOrderFo")) return "derivatives";
    return "stock";
}

// The edits in which a form shows figures of its chosen instrument (the RTS
// settlement code and currencies, the grain lot): none while the instrument
// is gone.
std::set<int> InstrumentFigures(const std::string& formClass)
{
    if (formClass == "CFormOrderRts") return {ids::rts::kCurrency, ids::rts::kDepository, ids::rts::kCurrencyPrice};
    if (formClass == "CFormOrderZerno") return {ids::grain::kLot};
    return {};
}

// `sentAfter`: the kinds whose form, after the change of kind, sent the
// trader's new choice.
template <class Fixture>
void RefillKind(Fixture& f, int kind, std::set<int>& swept, std::set<int>& sentAfter)
{
    if (f.serving) f.Reconnect(false);
    if (::testing::Test::HasFatalFailure()) return;
    std::string formClass = orders::OrderFormClassForKind(kind, *f.services);
    const std::string where = "kind " + std::to_string(kind) + " " + formClass;
    OrderFormWidget* form = f.Open(kind, true);
    ASSERT_NE(form, nullptr) << where;
    const std::vector<ListUnderTest> lists = ListsOf(formClass, kind);
    const auto combo = [&](int id) { return form->template Control<QComboBox>(id); };
    const auto listed = [&](const ListUnderTest& l) {
        QComboBox* c = combo(l.id);
        return c && c->isVisible() && c->count() > 0;
    };
    const auto choosable = [&](const ListUnderTest& l) { return listed(l) && combo(l.id)->isEnabled(); };
    const auto choose = [&](int id, const std::string& text) {
        const auto texts = Texts(combo(id));
        const auto at = std::find(texts.begin(), texts.end(), text);
        ASSERT_NE(at, texts.end()) << where << ": no entry " << text;
        ui::testing::Choose(*form, id, static_cast<int>(at - texts.begin()));
    };
    swept.insert(kind);
    if (formClass == "CFormOrderTran" && form->Checked(ids::transfer::kPaired))
        ui::testing::Click(*form, ids::transfer::kPaired);
    std::set<int> listIds;
    for (const ListUnderTest& l : lists)
        listIds.insert(l.id);

    // The last entry of each list, which the reversed answer moves.
    std::set<std::string> taken;
    std::map<int, std::vector<std::string>> first;
    for (const ListUnderTest& l : lists) {
        if (!choosable(l)) continue;
        const auto texts = Texts(combo(l.id));
        auto choice = std::find_if(texts.rbegin(), texts.rend(), [&](const std::string& t) { return !taken.count(t); });
        if (choice == texts.rend()) choice = texts.rbegin();
        choose(l.id, *choice);
        taken.insert(*choice);
    }
    for (const ListUnderTest& l : lists)
        if (listed(l)) first[l.id] = Texts(combo(l.id));
    const auto complete = [&](int k) {
        ChooseWhereNone(*form, listIds);
        FillTheRest(*form, formClass, listIds, k);
        CompleteTheForm(*form, formClass);
    };
    complete(kind);
    const bool sends = SendsFromItsLists(formClass) && See(*form, formClass).sendable;

    // (a) Every choice kept. The form shows its order again after a send,
    // so the order it sends from then on is the one to compare with.
    std::vector<testing::Transaction> before;
    if (sends) {
        SendThroughTheForm(f, *form, formClass, where + " (a) first", true);
        complete(kind);
        before = SendThroughTheForm(f, *form, formClass, where + " (a) before", true);
        if (before.empty()) return;
        complete(kind);
    }
    const SeenForm kept = See(*form, formClass);
    f.Reconnect(true);
    if (::testing::Test::HasFatalFailure()) return;
    // The reconnect returns once the form has refilled from its load: the
    // new entries are listed.
    if (!first.empty()) {
        EXPECT_TRUE(
            std::any_of(first.begin(), first.end(), [&](const auto& l) { return Texts(combo(l.first)) != l.second; }))
            << where << ": the form did not refill its lists";
    }
    EXPECT_EQ(Differences(kept, See(*form, formClass)), "") << where << ": (a) the reconnect changed the form";
    if (sends) {
        complete(kind);
        const std::vector<testing::Transaction> after = SendThroughTheForm(f, *form, formClass, where + " (a)", true);
        if (!before.empty() && !after.empty()) {
            EXPECT_EQ(after[0].name, before[0].name) << where;
            EXPECT_EQ(after[0].text, before[0].text) << where << ": not what the form sent without the reconnect";
        }
    }
    if (first.empty()) return;  // no list of rows: nothing can go

    // (b) The new entries chosen, the rest changed as a trader might, and the
    // new rows gone at the next reconnect.
    for (const ListUnderTest& l : lists) {
        if (!choosable(l)) continue;
        const auto texts = Texts(combo(l.id));
        const auto fresh = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
            return std::find(first[l.id].begin(), first[l.id].end(), t) == first[l.id].end();
        });
        if (fresh != texts.end()) choose(l.id, *fresh);
    }
    // The lists that show a new entry now: those chosen, and those that
    // follow them (a new client's only account).
    std::set<int> gone;
    std::vector<std::string> named;
    for (const ListUnderTest& l : lists) {
        if (!listed(l) || !first.count(l.id)) continue;
        const std::string shown = Shown(combo(l.id));
        if (shown.empty() || std::find(first[l.id].begin(), first[l.id].end(), shown) != first[l.id].end()) continue;
        gone.insert(l.id);
        named.push_back(GoneText(l.role, shown));
    }
    if (gone.empty()) return;
    complete(kind);
    ChangeTheRest(*form, formClass, kind);
    const SeenForm changed = See(*form, formClass);
    f.Reconnect(false);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ProblemLine(*form).empty(); }, f.kWaitMs))
        << where << ": the form did not name the entries that are gone";
    const SeenForm blanked = See(*form, formClass);
    for (int id : gone)
        EXPECT_EQ(blanked.lists.at(id), "") << where << ": list " << id << " chose another entry";
    for (const std::string& text : named)
        EXPECT_NE(blanked.problem.find(text), std::string::npos) << where << ": " << blanked.problem;
    // The figures of an instrument that left go with it; nothing else changes.
    SeenForm changedElse = changed, blankedElse = blanked;
    if (gone.count(ids::kSecurity))
        for (int id : InstrumentFigures(formClass)) {
            EXPECT_EQ(blanked.edits.at(id), "") << where << ": edit " << id << " shows a figure of what left";
            changedElse.edits.erase(id);
            blankedElse.edits.erase(id);
        }
    EXPECT_EQ(Differences(changedElse, blankedElse, gone, false), "") << where << ": (b) the reconnect changed more";
    EXPECT_FALSE(blanked.sendable) << where;

    // (c) Another kind: nothing chosen still, nothing sent.
    const std::string market = MarketOf(formClass);
    std::string there = where;
    const auto changeTo = [&](int to) {
        ui::testing::Choose(*form, ids::kKind, combo(ids::kKind)->findData(to));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                orders::COrderData* order = f.window->Window() ? f.window->Window()->Order() : nullptr;
                return order && order->GetKind() == to;
            },
            f.kWaitMs))
            << there << ": the kind did not change to " << to;
        // A form of another family comes after the current event.
        QApplication::processEvents();
        form = dynamic_cast<OrderFormWidget*>(f.window->Window()->GetFormView()->GetForm());
        ASSERT_NE(form, nullptr) << there;
        formClass = orders::OrderFormClassForKind(to, *f.services);
        there += " then kind " + std::to_string(to) + " " + formClass;
    };
    const auto stillGoneOn = [&](int k) {
        std::set<int> out;
        for (const ListUnderTest& l : ListsOf(formClass, k))
            if (gone.count(l.id) && listed(l) && MarketOf(formClass) == market) out.insert(l.id);
        return out;
    };
    int next = AnotherKind(f, *form, kind);
    if (next < 0) return;
    changeTo(next);
    if (::testing::Test::HasFatalFailure()) return;
    std::set<int> stillGone = stillGoneOn(next);
    for (int id : stillGone)
        EXPECT_EQ(Shown(combo(id)), "") << there << ": list " << id << " chose an entry by itself";
    // A form without some of the lists that went (another market's) is left
    // again for the kind they were on, whose form then comes anew on the order.
    if (stillGone.size() < gone.size() && combo(ids::kKind) && combo(ids::kKind)->isEnabled() &&
        combo(ids::kKind)->findData(kind) >= 0) {
        changeTo(kind);
        if (::testing::Test::HasFatalFailure()) return;
        next = kind;
        stillGone = stillGoneOn(kind);
        for (int id : stillGone)
            EXPECT_EQ(Shown(combo(id)), "") << there << ": list " << id << " chose an entry by itself";
    }
    if (stillGone.empty()) return;
    EXPECT_FALSE(See(*form, formClass).sendable) << there << ": " << ProblemLine(*form);
    // The trader tries anyway.
    ui::testing::Click(*form, SendButtonOf(formClass));
    if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
    if (!SendsFromItsLists(formClass)) return;

    // Now chosen: the first entries, and the form made whole again.
    if (formClass == "CFormOrderTran" && form->Checked(ids::transfer::kPaired))
        ui::testing::Click(*form, ids::transfer::kPaired);
    std::map<int, std::string> chosen;
    for (const ListUnderTest& l : ListsOf(formClass, next)) {
        if (!listed(l)) continue;
        if (Shown(combo(l.id)).empty()) ui::testing::Choose(*form, l.id, 0);
        chosen[l.id] = Shown(combo(l.id));
    }
    for (auto [id, edit] : NumberedControls<QLineEdit>(*form))
        if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && edit->text() == "0")
            ui::testing::Type(*form, id, "1");
    FillTheRest(*form, formClass, listIds, next);
    CompleteTheForm(*form, formClass);
    // A form the sweep cannot complete here (a transfer needs two accounts
    // of one kind) sent nothing, as it should; enough others are sent.
    if (!See(*form, formClass).sendable) return;
    const std::vector<testing::Transaction> sent = SendThroughTheForm(f, *form, formClass, there, true);
    if (sent.empty()) return;
    sentAfter.insert(kind);
    for (const ListUnderTest& l : ListsOf(formClass, next)) {
        if (!chosen.count(l.id)) continue;
        const std::vector<const char*> fields = l.fields.empty() ? UsualFields(l.role) : l.fields;
        const auto field =
            std::find_if(fields.begin(), fields.end(), [&](const char* n) { return sent[0].fields.count(n) != 0; });
        if (field == fields.end()) continue;
        std::string got = sent[0].Trimmed(*field), want = f.Wire(l, chosen[l.id]);
        if (std::string(*field) == "IssueId" || std::string(*field) == "ExtId")
            got.erase(0, got.find_first_not_of('0'));
        if (std::string(*field) == "Client" || std::string(*field) == "Account") {
            got = got.substr(0, 5);
            want = want.substr(0, 5);
        }
        EXPECT_EQ(got, want) << there << ": list " << l.id << " showed \"" << chosen[l.id] << "\"";
    }
}

template <class Fixture>
void RefillEveryKind(Fixture& f)
{
    std::set<int> swept, changed;
    for (int kind = 0; kind <= orders::kLastOrderKind; ++kind) {
        if (orders::OrderFormClassForKind(kind, *f.services).empty()) continue;
        if (kind == 24 && !f.Firm()) continue;  // only a firm's staff member can complete it
        if (ClientFieldOfFive(kind) && !f.Firm()) continue;
        RefillKind(f, kind, swept, changed);
        if (::testing::Test::HasFatalFailure()) return;
    }
    // The forms of the stock, FORTS, derivatives, RTS, REPO and transfer markets were among them.
    for (int kind : {0, 2, 7, 13, 22, 25, 34, 37, 39, 44})
        if (f.Firm() || !ClientFieldOfFive(kind)) {
            EXPECT_TRUE(swept.count(kind)) << kind;
        }
    // After a change of kind the new choice went out from the forms of the
    // stock and FORTS markets at least.
    std::string sentAfterChange;
    for (int kind : changed)
        sentAfterChange += " " + std::to_string(kind);
    for (int kind : {0, 2, 7, 34, 36})
        if (f.Firm() || !ClientFieldOfFive(kind)) {
            EXPECT_TRUE(changed.count(kind)) << kind << " (sent after the change:" << sentAfterChange << ")";
        }
    // One more order after the last kind's gone entries: the double receives
    // it and nothing before it.
    if (f.serving) f.Reconnect(false);
    OrderFormWidget* last = f.Open(0, true);
    ASSERT_NE(last, nullptr);
    FillTheRest(*last, "CFormOrderOrder", {});
    SendThroughTheForm(f, *last, "CFormOrderOrder", "the closing order", true);
    EXPECT_EQ(f.script.Problems(), std::vector<std::string>{});
}

struct ClientRefills : ReferenceReloadsOnDouble {};
struct FirmRefills : ReferenceReloadsOnDouble {
    bool Firm() const override { return true; }
};

TEST_F(ClientRefills, AReloadChangesOnlyTheListsOfEveryForm) { RefillEveryKind(*this); }

TEST_F(FirmRefills, AReloadChangesOnlyTheListsOfEveryForm) { RefillEveryKind(*this); }

// A broker is offered the group forms, whose strategies are the chosen
// instrument's: a strategy gone stays unchosen on the other group form too.
struct BrokerRefills : ReferenceReloadsOnDouble {
    void EditConfig(testing::TradingConfig& config) override
    {
        ReferenceReloadsOnDouble::EditConfig(config);
        config.group.SetParameter("MemberType", "BROKR");
    }
};

TEST_F(BrokerRefills, AReloadChangesOnlyTheListsOfTheGroupForms)
{
    std::set<int> swept, sentAfter;
    for (int kind : {3, 4}) {
        RefillKind(*this, kind, swept, sentAfter);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(swept, (std::set<int>{3, 4}));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The client has two pairs of trade accounts (a "+" and a "-" as the fourth
// character, one position code to a pair) and may transfer euros, which
// move only between the two of a pair unless the trader says otherwise.
struct PairedAccountRefills : ReferenceReloadsOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        auto& accounts = Reference(market, "accounts").rows;
        for (std::string& row : accounts)
            if (FieldsOf(row).at(2) == "L01-00000F00")
                row = FromUtf8("MC0000100000^Демонстрационный клиент^L01-00000F00^1^P1^Д-001^20240102");
        for (const char* row : {"MC0000100000^Демонстрационный клиент^L01+00000F00^1^P1^^",
                                "MC0000100000^Демонстрационный клиент^L02-00000F00^1^P2^^",
                                "MC0000100000^Демонстрационный клиент^L02+00000F00^1^P2^^"})
            accounts.push_back(FromUtf8(row));
        Reference(market, "securities").rows.push_back(FromUtf8("TRAN^Перевод средств^EUR^Евро^1^1^0^36000^67200^1^1"));
        // The answers served are those with the rows above.
        ReferenceReloadsOnDouble::EditMarket(market);
    }
    // The entry a list of the form shows; empty: none.
    static std::string Chosen(OrderFormWidget& form, int id) { return reloads::Shown(form.Control<QComboBox>(id)); }
    static std::string Label(OrderFormWidget& form, int id)
    {
        auto* label = form.Control<QLabel>(id);
        return label ? FromUtf8(label->text().toStdString()) : std::string();
    }
};

// The trader chooses euros, clears "Показывать только парные счета" and
// transfers 100 from an account of one pair to an account of the other.
OrderFormWidget* EnterTheTransfer(PairedAccountRefills& f)
{
    namespace t = ids::transfer;
    OrderFormWidget* form = f.Open(25, true);
    if (!form) return nullptr;
    const auto choose = [&](int id, const char* utf8) {
        const int at = f.IndexOf(*form, id, utf8);
        EXPECT_GE(at, 0) << utf8;
        if (at >= 0) ui::testing::Choose(*form, id, at);
    };
    choose(ids::kSecurity, "Евро - Перевод средств");
    EXPECT_TRUE(form->Checked(t::kPaired)) << "euros move between the accounts of a pair";
    ui::testing::Click(*form, t::kPaired);
    choose(ids::kFirmAccount, "L01+00000F00");
    choose(t::kCredit, "L02-00000F00");
    ui::testing::Type(*form, ids::kQuantity, "100");
    EXPECT_FALSE(form->Checked(t::kPaired));
    EXPECT_EQ(f.Chosen(*form, ids::kFirmAccount), "L01+00000F00");
    EXPECT_EQ(f.Chosen(*form, t::kCredit), "L02-00000F00");
    EXPECT_EQ(f.Label(*form, t::kDebitCode), "P1");
    EXPECT_EQ(f.Label(*form, t::kCreditCode), "P2");
    return form;
}

// A reconnect whose reference answer lists the accounts in another order
// keeps both accounts, the box cleared and the quantity typed, shows each
// account's position code, and the transfer then sent is from and to the
// accounts the trader chose.
TEST_F(PairedAccountRefills, ATransferKeepsTheAccountsOfTwoPairsAndTheBoxClearedAcrossAReconnect)
{
    namespace t = ids::transfer;
    OrderFormWidget* form = EnterTheTransfer(*this);
    ASSERT_NE(form, nullptr);
    if (HasFailure()) return;
    const std::vector<std::string> accounts = Texts(form->Control<QComboBox>(ids::kFirmAccount));

    Reconnect(true);
    if (HasFatalFailure()) return;
    EXPECT_NE(Texts(form->Control<QComboBox>(ids::kFirmAccount)), accounts) << "the form did not refill its lists";
    EXPECT_EQ(Chosen(*form, ids::kSecurity), W("Евро - Перевод средств"));
    EXPECT_EQ(Chosen(*form, ids::kFirmAccount), "L01+00000F00");
    EXPECT_EQ(Chosen(*form, t::kCredit), "L02-00000F00");
    EXPECT_FALSE(form->Checked(t::kPaired));
    EXPECT_EQ(form->Text(ids::kQuantity), "100");
    EXPECT_EQ(Label(*form, t::kDebitCode), "P1");
    EXPECT_EQ(Label(*form, t::kCreditCode), "P2");
    EXPECT_EQ(ProblemLine(*form), "");

    const std::vector<testing::Transaction> sent =
        SendThroughTheForm(*this, *form, "CFormOrderTran", "the transfer after the reconnect", true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "COMPLEX_TRANSFER");
    EXPECT_EQ(sent[0].Trimmed("FirmAccount"), "L01+00000F00");
    EXPECT_EQ(sent[0].Trimmed("CPAccount"), "L02-00000F00");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The credited account leaves at a reconnect: its list shows none and the
// form names it; the debited account stays with its code, the credited
// list's code is none, and the box stays cleared.
TEST_F(PairedAccountRefills, ACreditedAccountThatLeftShowsNoPositionCode)
{
    namespace t = ids::transfer;
    OrderFormWidget* form = EnterTheTransfer(*this);
    ASSERT_NE(form, nullptr);
    if (HasFailure()) return;
    std::vector<std::string> rows = v1.at("accounts");
    std::erase_if(rows, [](const std::string& row) { return FieldsOf(row).at(2) == "L02-00000F00"; });
    ASSERT_TRUE(group->WithMarket([&](testing::Market& m) { return m.ReplaceReferenceRows("accounts", rows); }));
    ReconnectAndRefill();
    if (HasFatalFailure()) return;

    EXPECT_EQ(Chosen(*form, ids::kFirmAccount), "L01+00000F00");
    EXPECT_EQ(Chosen(*form, t::kCredit), "");
    EXPECT_NE(ProblemLine(*form).find(GoneText(Role::Account, "L02-00000F00")), std::string::npos)
        << ProblemLine(*form);
    EXPECT_FALSE(form->Checked(t::kPaired));
    EXPECT_EQ(form->Text(ids::kQuantity), "100");
    EXPECT_EQ(Label(*form, t::kDebitCode), "P1");
    EXPECT_EQ(Label(*form, t::kCreditCode), "");
    EXPECT_FALSE(form->Control<QPushButton>(ids::kSend)->isEnabled());
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms::reloads
