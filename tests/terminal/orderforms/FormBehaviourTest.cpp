// Every order form as the program registers it: what each keeps of the
// common behaviour of the forms (the order sent at once when it carries the
// validated mark, the values handed on when the form goes, Esc closing the
// window, the test-order command) and where the keyboard focus is when it
// is shown; and the keys of a form (Esc, and Enter pressing "ВВОД").
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/orderforms/DealReportForm.h"
#include "terminal/orderforms/DerivativesOrderForms.h"
#include "terminal/orderforms/FastOrderForm.h"
#include "terminal/orderforms/FirmLimitForms.h"
#include "terminal/orderforms/FortsOrderForms.h"
#include "terminal/orderforms/GrainOrderForm.h"
#include "terminal/orderforms/GroupOrderForms.h"
#include "terminal/orderforms/IndexOrderForm.h"
#include "terminal/orderforms/LinkPanelView.h"
#include "terminal/orderforms/NegotiatedDealForms.h"
#include "terminal/orderforms/RepoOrderForms.h"
#include "terminal/orderforms/RtsOrderForm.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SwapOrderForms.h"
#include "terminal/orderforms/TransferForms.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/TransactionsNotation.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"

namespace kestra::orderforms {
namespace {

class NoIndexSettings : public IIndexOrderSettings {
public:
    double PriceCorrection() const override { return 1; }
    void SetPriceCorrection(double) override {}
    int RefreshMs() const override { return 1000; }
    std::vector<std::pair<std::string, std::string>> IssueVolumes() const override { return {}; }
    void SetIssueVolume(const std::string&, const std::string&) override {}
    bool DefaultWeight(const std::string&, std::string&) const override { return false; }
    std::string FindSecurityKey(const std::string&, int) const override { return {}; }
};

struct Keeps {
    int kind;
    bool sendsMarkedAtOnce;
    bool savesOnDestruction;
    bool closesOnCancel;
    bool testOrders;
    int focus;
};

constexpr int kKindList = ids::kKind;
constexpr int kQuantity = ids::kQuantity;

// One kind of each form family, as each form's own description states it
// against the common behaviour.
// clang-format off
constexpr Keeps kFamilies[] = {
    // kind  at once  saves  Esc    test   focus
    {0,     true,    true,  true,  true,  kKindList},  // stock market: the whole common pattern
    {2,     false,   true,  true,  false, kQuantity},  // fast: no validated mark, focus on the quantity
    {3,     false,   true,  true,  false, kKindList},  // account-group portfolio
    {4,     false,   true,  true,  false, kKindList},  // account-group REPO with the CCP
    {5,     false,   true,  true,  false, kKindList},  // index
    {13,    false,   true,  true,  false, kKindList},  // RTS: the mark is not used
    {15,    true,    true,  true,  false, kKindList},  // negotiated deals
    {18,    false,   true,  true,  false, kKindList},  // deal report: no sending at once
    {21,    true,    true,  true,  false, kKindList},  // REPO-M
    {22,    true,    true,  true,  false, kKindList},  // REPO with the CCP
    {24,    true,    true,  true,  false, kKindList},  // REPO with a basket
    {25,    true,    true,  true,  false, kKindList},  // transfer between trade accounts
    {26,    false,   true,  false, false, kKindList},  // firm limits
    {30,    false,   true,  false, false, kKindList},  // risk parameters
    {31,    true,    true,  true,  false, kKindList},  // grain
    {34,    false,   true,  true,  false, kKindList},  // FORTS
    {37,    false,   true,  true,  false, kKindList},  // FORTS addressed
    {38,    false,   true,  true,  false, kKindList},  // FORTS multi-leg
    {39,    false,   true,  true,  false, kKindList},  // FORTS money limits
    {40,    false,   true,  true,  false, kKindList},  // FORTS cancel-all
    {41,    true,    true,  true,  false, kKindList},  // transfer between positions
    {42,    true,    true,  false, false, kKindList},  // swap
    {43,    true,    true,  false, false, kKindList},  // addressed swap
    {44,    true,    true,  true,  true,  kKindList},  // derivatives market
    {45,    false,   true,  true,  false, kKindList},  // derivatives market, addressed
    {46,    false,   true,  false, false, kKindList},  // derivatives market limits
    {48,    false,   true,  false, false, kKindList},
};
// clang-format on

struct FormBehaviour : ::testing::Test {
    FormBehaviour()
    {
        RegisterStockOrderForm(forms);
        RegisterFastOrderForm(forms);
        RegisterRtsOrderForm(forms);
        RegisterFirmLimitForms(forms);
        RegisterSwapOrderForms(forms);
        RegisterTransferForms(forms);
        RegisterDerivativesOrderForms(forms);
        RegisterFortsOrderForms(forms);
        RegisterRepoOrderForms(forms);
        RegisterNegotiatedDealForms(forms);
        RegisterDealReportForm(forms);
        RegisterGrainOrderForm(forms);
        RegisterGroupOrderForms(forms, [] {});
        RegisterIndexOrderForm(forms, index, files);
        services.switches.indexOrders = services.switches.portfolioOrders = true;
    }
    // The forms replaced in the view go now, while the host they save into is here.
    ~FormBehaviour() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The form of the kind shown in a view, on an order of that kind.
    OrderFormWidget* Show(int kind, bool validated = false)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        order = std::make_unique<orders::COrderData>(services);
        order->SetKind(kind);
        order->SetValidatedMark(validated);
        host.order = order.get();
        std::unique_ptr<ui::Form> form = forms.Create(orders::OrderFormClassForKind(kind, services), host);
        if (!form) return nullptr;
        auto* shown = dynamic_cast<OrderFormWidget*>(view.SetForm(std::move(form)));
        view.show();
        return shown;
    }

    test::AllBoardsServices services;
    test::FakeHost host;
    NoIndexSettings index;
    ui::testing::FakeFileDialogService files;
    OrderFormRegistry forms;
    std::unique_ptr<orders::COrderData> order;
    ui::FormView view;
};

// The client code the swap form shows from the order stays as the order
// names it, in the letters it has; what the trader types comes out in capitals.
TEST(SwapFormView, TheClientCodeShownIsTheOrdersAndWhatIsTypedComesInCapitals)
{
    test::AllBoardsServices services;
    services.role = "FIRMA";
    orders::COrderData order(services);
    order.SetKind(42);
    order.SetParam("Account", std::string_view("ab12"));
    test::FakeHost host;
    host.order = &order;
    OrderFormRegistry forms;
    RegisterSwapOrderForms(forms);
    ui::FormView view;
    auto* form = dynamic_cast<OrderFormWidget*>(view.SetForm(forms.Create("FormOrderSwap", host)));
    ASSERT_NE(form, nullptr);
    view.show();
    auto* code = form->Control<QLineEdit>(ids::kClientCode);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text().toStdString(), "ab12");
    form->Presenter().SaveToOrder();
    EXPECT_EQ(order.GetParamValue("Account"), "ab12");
    code->setFocus();
    code->end(false);
    QTest::keyClicks(code, "z");
    EXPECT_EQ(code->text().toStdString(), "AB12Z");
    form->Presenter().SaveToOrder();
    EXPECT_EQ(order.GetParamValue("Account"), "AB12Z");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FormBehaviour, EachFormKeepsWhatItsDescriptionKeepsOfTheCommonBehaviour)
{
    for (const Keeps& k : kFamilies) {
        SCOPED_TRACE("kind " + std::to_string(k.kind));
        OrderFormWidget* form = Show(k.kind);
        ASSERT_NE(form, nullptr);
        const FormTraits traits = form->Presenter().Traits();
        EXPECT_EQ(traits.sendsMarkedAtOnce, k.sendsMarkedAtOnce);
        EXPECT_EQ(traits.closesOnCancel, k.closesOnCancel);
        EXPECT_EQ(traits.testOrders, k.testOrders);
        // The keyboard focus as the form is shown.
        ASSERT_NE(form->focusWidget(), nullptr);
        EXPECT_EQ(form->focusWidget(), form->Control(k.focus));

        // Esc closes the window once the key has been handled, in the forms that do so.
        const int before = host.cancels;
        QTest::keyClick(form->focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(host.cancels, before);
        QApplication::processEvents();
        EXPECT_EQ(host.cancels - before, k.closesOnCancel ? 1 : 0);

        // A form that goes (a change of kind) hands on the comment typed
        // (the RTS form's is its "Memo").
        if (auto* comment = form->Control<QLineEdit>(ids::kComment);
            comment && comment->isVisible() && comment->isEnabled()) {
            const char* param = k.kind == 13 ? "Memo" : "BrokerRef";
            order->SetValue(param, "");
            ui::testing::Type(*form, ids::kComment, "KEPT");
            form->Presenter().Destroy();
            EXPECT_EQ(order->GetParamValue(param) == "KEPT", k.savesOnDestruction);
        }
    }
}

TEST_F(FormBehaviour, OnlyTheFormsThatSendAValidatedOrderAtOnceSendIt)
{
    for (const Keeps& k : kFamilies) {
        SCOPED_TRACE("kind " + std::to_string(k.kind));
        host.sent.clear();
        host.hidden = 0;
        ASSERT_NE(Show(k.kind, true), nullptr);
        // A send at once hides the window first, whatever the send then comes to.
        EXPECT_EQ(host.hidden, k.sendsMarkedAtOnce ? 1 : 0);
    }
}

// The swap forms' client code edit writes capitals; the other forms' edit
// keeps what is typed.
TEST_F(FormBehaviour, TheSwapFormsClientCodeIsInCapitals)
{
    for (auto [kind, shown] : {std::pair{42, "AB1C"}, std::pair{43, "AB1C"}, std::pair{0, "ab1C"}}) {
        SCOPED_TRACE(kind);
        OrderFormWidget* form = Show(kind);
        ASSERT_NE(form, nullptr);
        auto* code = form->Control<QLineEdit>(ids::kClientCode);
        ASSERT_NE(code, nullptr);
        code->clear();
        QTest::keyClicks(code, "ab1C");
        EXPECT_EQ(code->text().toStdString(), shown);
    }
}

// A TAB or line break pasted into an edit is no part of the value the order takes.
TEST_F(FormBehaviour, PastedControlBytesAreNoPartOfAValue)
{
    OrderFormWidget* form = Show(0);
    ASSERT_NE(form, nullptr);
    form->Control<QLineEdit>(ids::kComment)->setText("a\tb\nc");
    form->Presenter().SaveToOrder();
    EXPECT_EQ(order->GetParamValue("BrokerRef"), "abc");
}

// The linked order's panel: Enter presses its default button "<<<", and Esc
// closes it as it closes every pop-up.
TEST_F(FormBehaviour, TheLinkPanelClosesByEnterAndEsc)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        auto* form = dynamic_cast<StockOrderForm*>(Show(8));
        ASSERT_NE(form, nullptr);
        ui::testing::Click(*form, ids::kLink);
        LinkPanelView* panel = form->OpenPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->Control<QPushButton>(ids::link::kClose)->isDefault());
        auto* volume = panel->Control<QLineEdit>(ids::link::kVolume);
        ASSERT_NE(volume, nullptr);
        QTest::keyClick(volume, key);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(form->OpenPanel(), nullptr) << key;
        EXPECT_EQ(host.cancels, 0) << "the order window stays";
    }
}

TEST_F(FormBehaviour, EnterInAnEditPressesTheSendButtonOnlyWhileItIsEnabled)
{
    OrderFormWidget* form = Show(0);
    ASSERT_NE(form, nullptr);
    auto* send = form->Control<QPushButton>(ids::kSend);
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->isDefault());
    int pressed = 0;
    QObject::connect(send, &QPushButton::clicked, [&] { ++pressed; });
    auto* quantity = form->Control<QLineEdit>(ids::kQuantity);
    ASSERT_NE(quantity, nullptr);
    quantity->setFocus();
    send->setEnabled(false);
    QTest::keyClick(quantity, Qt::Key_Return);
    EXPECT_EQ(pressed, 0);
    send->setEnabled(true);
    QTest::keyClick(quantity, Qt::Key_Return);
    EXPECT_EQ(pressed, 1);
    // Enter on another button presses that button, not "ВВОД".
    auto* pocket = form->Control<QPushButton>(ids::kPocket);
    ASSERT_NE(pocket, nullptr);
    int pocketed = 0;
    QObject::connect(pocket, &QPushButton::clicked, [&] { ++pocketed; });
    pocket->setEnabled(true);
    pocket->setFocus();
    QTest::keyClick(pocket, Qt::Key_Enter);
    EXPECT_EQ(pocketed, 1);
    EXPECT_EQ(pressed, 1);
}

// Every list a form shows whose entry stands for a reference row or a
// dictionary's code, and whose choice the kind's transaction text carries,
// names a row the builder looks up, whatever sends the order: an order from
// the pocket, a file or a table row, which no form chose, is refused by the
// same rows the form would have named gone.
TEST_F(FormBehaviour, EveryListedRowAnOrderCarriesIsOneTheBuilderLooksUp)
{
    // The linked instrument of REPO with the central counterparty is listed
    // from the market's own instruments table, not the reference answer; so
    // are the declared margin's account and currency, from its own table.
    const std::set<std::pair<int, std::string>> fromTheMarketsTables = {
        {22, "LSecCode"}, {48, "FirmAccount"}, {48, "Curr"}};
    int tried = 0;
    for (int kind = 0; kind <= orders::kLastOrderKind; ++kind) {
        if (orders::OrderFormClassForKind(kind, services).empty()) continue;
        SCOPED_TRACE("kind " + std::to_string(kind));
        OrderFormWidget* form = Show(kind);
        ASSERT_NE(form, nullptr);
        std::vector<RowList> lists = form->Presenter().RowLists();
        for (RowList& list : form->Presenter().CodeLists())
            lists.push_back(std::move(list));
        for (const RowList& list : lists) {
            QWidget* control = form->Control(list.id);
            if (list.param.empty() || !control || !control->isVisibleTo(form)) continue;
            if (fromTheMarketsTables.contains({kind, list.param})) continue;
            bool written = false, named = false;
            for (const orders::FieldRow& row : orders::FieldRows()) {
                if (row.param != list.param || !orders::InKinds(row.kinds, kind)) continue;
                written = true;
                named = named || row.names.list != orders::Lookup::None;
            }
            if (!written) continue;
            EXPECT_TRUE(named) << list.param << " of the list " << list.id << " is not looked up";
            ++tried;
        }
    }
    EXPECT_GT(tried, 40);
}

}  // namespace
}  // namespace kestra::orderforms
