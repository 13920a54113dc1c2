// The choices a trader made on a stock order form stay the trader's, in the
// terminal as main puts it together against the trading double: a change of
// kind whose instrument list does not offer the chosen instrument (in place,
// or in the form the kind comes in) chooses none in its place and names it,
// and nothing reaches the double until the trader chooses; a client picked
// in a list left open through a reload brings that client's own account,
// and nothing is named gone that is not.
#include <QAbstractItemView>

#include "platform/ui/WorkAtTop.h"
#include "tests/terminal/orderforms/ReferenceReloadsOnDouble.h"

namespace kestra::orderforms::reloads {
namespace {

struct ChoicesTheTraderMade : ReferenceReloadsOnDouble {
    // The entry `to` picked in the list dropped down, with the keys, as the trader does.
    static void PickWithKeys(QComboBox& list, int to)
    {
        QAbstractItemView* view = list.view();
        const int from = std::max(0, list.currentIndex());
        for (int i = from; i != to; i += to > from ? 1 : -1)
            QTest::keyClick(view, to > from ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(view, Qt::Key_Return);
    }
};

struct KindOffering {
    const char* what;
    int kind;
    bool inPlace;         // the stock form serves it itself
    const char* market;   // the session's "MicexMarket"
    const char* offered;  // the start of an instrument the kind offers
    const char* code;     // its code on the wire
};

// A kind whose list lacks the stock shares chosen: the auction's
// non-competitive order (its own form) and the deposit (in place, on the
// market that has deposits).
const KindOffering kOfferings[] = {{"TheNonCompetitiveOrder", 11, false, "0", "OFZ30 - ", "OFZ30"},
                                   {"TheDeposit", 12, true, "3", "Депозит-1 - ", "DEP1"}};

// A firm's staff member, to whom the stock form offers both kinds.
struct KindChange : ChoicesTheTraderMade, ::testing::WithParamInterface<KindOffering> {
    bool Firm() const override { return true; }
    void EditConfig(testing::TradingConfig& config) override
    {
        ChoicesTheTraderMade::EditConfig(config);
        config.group.SetParameter("MicexMarket", GetParam().market);
    }
};

TEST_P(KindChange, AnInstrumentTheNewKindDoesNotOfferIsNoneAndNamedUntilTheTraderChooses)
{
    const KindOffering& c = GetParam();
    OrderFormWidget* form = Open(0, true);
    ASSERT_NE(form, nullptr);
    const std::string shares = EntryStarting(*form, ids::kSecurity, "Кедр-Энерго - ");
    ASSERT_FALSE(shares.empty());
    ChooseEntry(*form, ids::kSecurity, shares);
    FillTheRest(*form, "CFormOrderOrder", {ids::kSecurity});
    ASSERT_TRUE(See(*form, "CFormOrderOrder").sendable) << ProblemLine(*form);

    auto* kinds = form->Control<QComboBox>(ids::kKind);
    const int to = kinds->findData(c.kind);
    ASSERT_GE(to, 0) << "the kind list offers no kind " << c.kind;
    kinds->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kWaitMs));
    PickWithKeys(*kinds, to);
    if (c.inPlace) {
        ASSERT_EQ(Form(), form);
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form() && Form() != form; }, kWaitMs)) << "no form of kind " << c.kind;
        form = Form();
    }
    ASSERT_EQ(window->Window()->Order()->GetKind(), c.kind);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));

    // None chosen in its place, and the form says why.
    EXPECT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kSecurity)), "") << "the kind's first entry was taken";
    const SeenForm seen = See(*form, "CFormOrderOrder");
    EXPECT_NE(seen.problem.find(shares + W(" не торгуется в этом виде заявки")), std::string::npos) << seen.problem;
    EXPECT_FALSE(seen.sendable);
    FillTheRest(*form, "CFormOrderOrder", {ids::kSecurity}, c.kind);
    {
        ConfirmationAnswer answer(script, *form, "CFormOrderOrder");
        ui::testing::Click(*form, ids::kSend);
        QTest::keyClick(form, Qt::Key_Return);
        EXPECT_FALSE(answer.Done()) << "a send was asked for on an instrument the trader never chose";
    }
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(ReceivedCount(*group), 0u);

    // The trader chooses one the kind offers: that one goes out.
    ChooseEntry(*form, ids::kSecurity, EntryStarting(*form, ids::kSecurity, c.offered));
    FillTheRest(*form, "CFormOrderOrder", {ids::kSecurity}, c.kind);
    EXPECT_EQ(ProblemLine(*form), "");
    const std::vector<testing::Transaction> sent =
        SendThroughTheForm(*this, *form, "CFormOrderOrder", std::string(c.what) + " chosen", true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Trimmed("Code"), c.code) << sent[0].text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// And back: the kind the trader changes back to offers the instrument he
// chose, which is his choice again, named gone no more, with the sum of its
// lot as before; in the kind that did not offer it the form showed no sum
// of an instrument it had not. The order goes out on it.
TEST_P(KindChange, BackInTheKindThatOffersItTheInstrumentIsTheChoiceAgain)
{
    const KindOffering& c = GetParam();
    OrderFormWidget* form = Open(0, true);
    ASSERT_NE(form, nullptr);
    const std::string shares = EntryStarting(*form, ids::kSecurity, "Кедр-Энерго - ");
    ASSERT_FALSE(shares.empty());
    ChooseEntry(*form, ids::kSecurity, shares);
    ui::testing::Type(*form, ids::kQuantity, "3");
    ui::testing::Type(*form, ids::kPrice, PriceText(Last("KDRE")));
    FillTheRest(*form, "CFormOrderOrder", {ids::kSecurity});
    const std::string sum = form->Text(ids::kSum);
    ASSERT_FALSE(sum.empty());
    ASSERT_TRUE(See(*form, "CFormOrderOrder").sendable) << ProblemLine(*form);

    const auto changeKind = [&](int kind, bool inPlace) {
        auto* kinds = form->Control<QComboBox>(ids::kKind);
        const int to = kinds->findData(kind);
        ASSERT_GE(to, 0) << "the kind list offers no kind " << kind;
        kinds->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kWaitMs));
        PickWithKeys(*kinds, to);
        if (!inPlace) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Form() && Form() != form; }, kWaitMs))
                << "no form of kind " << kind;
            form = Form();
        }
        ASSERT_EQ(window->Window()->Order()->GetKind(), kind);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
    };
    changeKind(c.kind, c.inPlace);
    if (HasFatalFailure()) return;
    ASSERT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kSecurity)), "");
    if (c.inPlace) {
        EXPECT_EQ(form->Text(ids::kSum), "") << "a sum of no instrument";
    }

    // The stock form serves the plain order itself, whatever kind it shows.
    changeKind(0, true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kSecurity)), shares) << "the trader's choice was lost";
    EXPECT_EQ(ProblemLine(*form), "");
    if (c.inPlace) {
        EXPECT_EQ(form->Text(ids::kSum), sum);
    }
    FillTheRest(*form, "CFormOrderOrder", {ids::kSecurity});
    const std::vector<testing::Transaction> sent =
        SendThroughTheForm(*this, *form, "CFormOrderOrder", std::string(c.what) + " and back", true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Trimmed("Code"), "KDRE") << sent[0].text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EachWay, KindChange, ::testing::ValuesIn(kOfferings),
                         [](const ::testing::TestParamInfo<KindOffering>& info) { return info.param.what; });

// The client list dropped down, the double reconnected with the lists in
// another order meanwhile (the refill waits for the list), and another
// client picked in it with the keys: the form takes that client's account,
// and names no account gone.
TEST_F(ChoicesTheTraderMade, AClientPickedInAListOpenThroughAReloadBringsItsOwnAccount)
{
    OrderFormWidget* form = Open(0, true);
    ASSERT_NE(form, nullptr);
    ChooseEntry(*form, ids::kSecurity, EntryStarting(*form, ids::kSecurity, "Кедр-Энерго - "));
    ChooseEntry(*form, ids::kClient, EntryStarting(*form, ids::kClient, "MC0000100000 - "));
    ASSERT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kFirmAccount)), "L01-00000F00");
    FillTheRest(*form, "CFormOrderOrder", {ids::kSecurity, ids::kClient, ids::kFirmAccount});
    ASSERT_TRUE(See(*form, "CFormOrderOrder").sendable) << ProblemLine(*form);
    DrainReferenceNotice();

    auto* clients = form->Control<QComboBox>(ids::kClient);
    const std::vector<std::string> listed = Texts(clients);
    const int other = static_cast<int>(
        std::find(listed.begin(), listed.end(), EntryStarting(*form, ids::kClient, "MB0000200000 - ")) -
        listed.begin());
    ASSERT_LT(other, clients->count());
    clients->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kWaitMs));
    Reconnect(true, true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_LT(app->ReferenceLoadRefilled(), Store().GetReferenceLoad()) << "the refill did not wait for the list";
    PickWithKeys(*clients, other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));

    EXPECT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kClient)).rfind("MB0000200000 - ", 0), 0u);
    EXPECT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kFirmAccount)), "L01-00000F01");
    EXPECT_EQ(ProblemLine(*form), "");
    ASSERT_TRUE(See(*form, "CFormOrderOrder").sendable);
    const std::vector<testing::Transaction> sent =
        SendThroughTheForm(*this, *form, "CFormOrderOrder", "the client picked", true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Trimmed("FirmAccount"), "L01-00000F01") << sent[0].text;
    EXPECT_EQ(sent[0].Trimmed("Client").substr(0, 5), "MB000") << sent[0].text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms::reloads
