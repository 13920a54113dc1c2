// The order window: the form pane takes the registered form of the order's
// kind (empty when none is registered), and command 33195 changes the kind
// in place, keeping the values only when told to.
#include <gtest/gtest.h>

#include "tests/common/PocketDataStore.h"

#include <QCoreApplication>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/orderforms/OrderWindow.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

class NoPocket : public kestra::test::PocketDataStore {};

class NoSend : public orders::OrderSendServices {
public:
    bool IsLoggedIn() const override { return false; }
    bool DelayedOrders() const override { return false; }
    bool SubmitFlag() const override { return false; }
    const orders::RiskCheck* Risk() const override { return nullptr; }
    orders::IOrderConfirmation& Confirmation() override { std::abort(); }
    orders::IRiskConfirmation& RiskConfirmation() override { std::abort(); }
    void SendOrderCommand(std::vector<std::string>) override {}
    void ShowInformation(const std::string&) override {}
    void ShowError(const std::string&) override {}
    void AppendToPocket(const std::string&) override {}
};

constexpr int kLimitForm = 236;

struct OrderWindowTest : ::testing::Test {
    OrderWindowTest()
    {
        forms.Register("CFormOrderOrder", [this](IOrderFormHost& host) {
            madeFor = host.Order();
            return std::make_unique<ui::Form>(kLimitForm);
        });
    }
    std::unique_ptr<orders::COrderData> Limit()
    {
        auto o = std::make_unique<orders::COrderData>(services);
        o->SetKind(0);
        o->SetAction(1);
        o->SetParam("Mine", std::string_view("x"));
        return o;
    }
    int ShownForm() const { return frame.GetFormView()->GetForm()->FormId(); }

    orders::test::FakeOrderServices services;
    NoPocket pocket;
    NoSend send;
    ui::testing::FakeFileDialogService files;
    OrderFormRegistry forms;
    orders::COrderData* madeFor = nullptr;
    COrderFrame frame{forms, pocket, services, send, files};
};

TEST_F(OrderWindowTest, RegisteredFormShowsTheWindowsOrder)
{
    frame.ShowOrder(Limit(), "CFormOrderOrder");
    EXPECT_EQ(ShownForm(), kLimitForm);
    EXPECT_EQ(madeFor, frame.Order());
    // A kind whose form is not there yet: the pane is empty, the order kept.
    auto other = Limit();
    other->SetKind(25);
    frame.ShowOrder(std::move(other), "CFormOrderTran");
    EXPECT_EQ(ShownForm(), 0);
    EXPECT_EQ(frame.Order()->GetKind(), 25);
}

TEST_F(OrderWindowTest, KindChangeRunsAfterTheFormAndKeepsValuesWhenTold)
{
    frame.ShowOrder(Limit(), "CFormOrderOrder");
    frame.PostCommand(orders::kChangeKindCommand, 25 | 0x10000);
    EXPECT_EQ(frame.Order()->GetKind(), 0);  // not before the form's handler returns
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.Order()->GetKind(), 25);
    EXPECT_EQ(frame.Order()->GetAction(), 0);
    EXPECT_EQ(frame.Order()->GetParamValue("Mine"), "x");
    EXPECT_EQ(ShownForm(), 0);

    frame.OnChangeKind(0);  // keep flag clear: the values go
    EXPECT_EQ(frame.Order()->GetKind(), 0);
    EXPECT_FALSE(frame.Order()->HasParam("Mine"));
    EXPECT_EQ(ShownForm(), kLimitForm);

    frame.Order()->SetAction(1);
    frame.OnChangeKind(0 | 0x10000);  // the kind it has: nothing
    EXPECT_EQ(frame.Order()->GetAction(), 1);
}

TEST_F(OrderWindowTest, OpenedPocketRowLeavesThePocketForTheForm)
{
    frame.ShowOrder(Limit(), "CFormOrderOrder");
    for (const char* account : {"A1", "A2"}) {
        orders::COrderData o(services);
        o.SetKind(0);
        o.SetParam("FirmAccount", std::string_view(account));
        o.SetParam("BuySell", std::string_view("S"));
        std::string text;
        o.SaveToString(text);
        ASSERT_FALSE(text.empty());
        pocket.texts.push_back(text);
    }
    frame.GetPocketView()->Reload();
    emit frame.GetPocketView()->Grid().RowActivated(1);
    ASSERT_EQ(pocket.texts.size(), 1u);
    EXPECT_EQ(frame.GetPocketView()->Grid().RowCount(), 1);
    EXPECT_EQ(frame.GetPocketView()->Grid().Text(0, 2), "A1");
    EXPECT_EQ(frame.Order()->GetParamValue("FirmAccount"), "A2");
    EXPECT_EQ(ShownForm(), kLimitForm);
}

}  // namespace
}  // namespace kestra::orderforms
