// A stock order form in the terminal as main puts it together, on an
// instrument and a client that the trading double's next reference answer
// no longer has. The trader drops the kind list down, the double is
// reconnected meanwhile (the reload's refill waits while the list is open),
// and the trader picks a kind in it with the keys: a kind of another form
// family or one the form serves in place. The form the kind comes in names
// what left and chooses nothing in its place; nothing reaches the double
// until the trader chooses again, and then what was chosen goes out.
#include <QAbstractItemView>

#include "platform/ui/WorkAtTop.h"
#include "tests/terminal/orderforms/ReferenceReloadsOnDouble.h"

namespace kestra::orderforms::reloads {
namespace {

struct KindChosen {
    const char* what;
    int kind;
    const char* formClass;
    // The form it comes in is the one the kind was chosen in.
    bool inPlace;
};

const KindChosen kKinds[] = {{"TheFastOrder", 2, "CFormOrderFast", false},
                             {"TheStopOrder", 7, "CFormOrderOrder", true}};

struct KindListDuringReload : ReferenceReloadsOnDouble, ::testing::WithParamInterface<KindChosen> {};

TEST_P(KindListDuringReload, TheKindComesOnTheReloadedListsAndNothingGoesOutUntilTheTraderChoosesAgain)
{
    const KindChosen& c = GetParam();
    // The answer with the newcomers, which the form is opened on.
    Reconnect(true);
    ASSERT_FALSE(HasFatalFailure());
    OrderFormWidget* form = Open(0, true);
    ASSERT_NE(form, nullptr);
    const std::string instrument = EntryStarting(*form, ids::kSecurity, "Новинка - ");
    const std::string client = EntryStarting(*form, ids::kClient, "MN0000900000 - ");
    ASSERT_FALSE(instrument.empty());
    ASSERT_FALSE(client.empty());
    ChooseEntry(*form, ids::kSecurity, instrument);
    ChooseEntry(*form, ids::kClient, client);
    const std::set<int> lists = {ids::kSecurity, ids::kClient, ids::kFirmAccount};
    FillTheRest(*form, "CFormOrderOrder", lists);
    ASSERT_TRUE(See(*form, "CFormOrderOrder").sendable) << ProblemLine(*form);
    DrainReferenceNotice();

    // The kind list dropped down, and the answer without the newcomers
    // loaded while it is: its refill waits for the list.
    auto* kinds = form->Control<QComboBox>(ids::kKind);
    ASSERT_NE(kinds, nullptr);
    const int from = kinds->currentIndex(), to = kinds->findData(c.kind);
    ASSERT_GE(to, 0) << "the kind list offers no kind " << c.kind;
    kinds->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kWaitMs));
    Reconnect(false, true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_LT(app->ReferenceLoadRefilled(), Store().GetReferenceLoad()) << "the refill did not wait for the list";
    ASSERT_EQ(reloads::Shown(form->Control<QComboBox>(ids::kSecurity)), instrument);

    // The kind picked in the list with the keys, as the trader does.
    QAbstractItemView* view = kinds->view();
    for (int i = from; i != to; i += to > from ? 1 : -1)
        QTest::keyClick(view, to > from ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    if (c.inPlace) {
        // The form changed its kind on the lists as reloaded: what left is
        // named as the kind comes, not by a refill after it.
        ASSERT_EQ(window->Window()->Order()->GetKind(), c.kind);
        ASSERT_EQ(Form(), form);
        EXPECT_NE(ProblemLine(*form).find(GoneText(Role::Client, client)), std::string::npos) << ProblemLine(*form);
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form() && Form() != form; }, kWaitMs)) << "no form of kind " << c.kind;
        form = Form();
    }
    ASSERT_EQ(window->Window()->Order()->GetKind(), c.kind);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::WorkWaiting(); }, kWaitMs));
    const SeenForm seen = See(*form, c.formClass);
    for (int id : lists)
        EXPECT_EQ(seen.lists.at(id), "") << "list " << id << " chose an entry in place of one that left";
    EXPECT_NE(seen.problem.find(GoneText(Role::Instrument, instrument)), std::string::npos) << seen.problem;
    EXPECT_NE(seen.problem.find(GoneText(Role::Client, client)), std::string::npos) << seen.problem;
    EXPECT_FALSE(seen.sendable);
    FillTheRest(*form, c.formClass, lists, c.kind);
    // The trader tries anyway: a click, and Enter where the focus is; a
    // question, should one come, is answered yes.
    {
        ConfirmationAnswer answer(script, *form, c.formClass);
        ui::testing::Click(*form, SendButtonOf(c.formClass));
        if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_FALSE(answer.Done()) << "a send was asked for on the choices that left";
    }

    // Chosen again: that order goes out, and it is the first the double
    // gets. A stop order's text gives the client five characters: its client
    // is one whose code fits.
    const bool five = ClientFieldOfFive(c.kind);
    ChooseEntry(*form, ids::kSecurity, EntryStarting(*form, ids::kSecurity, "Гранит - "));
    ChooseEntry(*form, ids::kClient, EntryStarting(*form, ids::kClient, five ? "MK005 - " : "MC0000100000 - "));
    FillTheRest(*form, c.formClass, lists, c.kind);
    EXPECT_EQ(ProblemLine(*form), "");
    const std::vector<testing::Transaction> sent =
        SendThroughTheForm(*this, *form, c.formClass, std::string(c.what) + " chosen again", true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Trimmed("Code"), "GRAN") << sent[0].text;
    EXPECT_EQ(sent[0].Trimmed("Client").substr(0, 5), five ? "MK005" : "MC000") << sent[0].text;
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EachWay, KindListDuringReload, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindChosen>& info) { return info.param.what; });

}  // namespace
}  // namespace kestra::orderforms::reloads
