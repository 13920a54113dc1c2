// The FORTS forms on screen: the counterparty list that takes a typed code,
// and the command forms that refuse while on screen but not at their end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/FortsOrderForms.h"
#include "terminal/orderforms/presenters/FortsOrderPresenters.h"
#include "tests/terminal/orderforms/presenters/DerivativesFormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::test::AddRow;
using orders::test::MakeTable;
namespace f = ids::forts;

struct FortsServices : orders::test::FakeOrderServices {
    explicit FortsServices(bool withAccount = true)
    {
        CTRowSet& securities = MakeTable(referenceSets, "forts_securities", {{"etc_seccode", 25}, {"etc_shortname"}});
        AddRow(securities, "KDZ4", {{"etc_seccode", "KDZ4"}, {"etc_shortname", "KDRE-12.24"}}).SetMark(1);
        CTRowSet& accounts = MakeTable(referenceSets, "forts_accounts", {{"member_account", 3}});
        if (withAccount) AddRow(accounts, "D01", {{"member_account", "D01"}}).SetMark(1);
        enumerations["FutFirms"].SetEntry("F0001", W("Брокер-Один"));
        enumerations["FutFirms"].SetEntry("F0002", W("Брокер-Два"));
    }
};

// The address form of kind 37 on screen, over an order of its own.
struct AddressFormOnScreen {
    FortsServices services;
    orders::COrderData order{services};
    fakes::Host host;
    OrderFormRegistry forms;
    std::unique_ptr<ui::Form> made;

    // The form made on the order whose counterparty is `partner`, loaded and
    // shown; null, with a failure, where none was made.
    FortsAddressForm* Open(const char* partner)
    {
        order.SetKind(37);
        order.SetParam("Partner", std::string_view(partner));
        host.order = &order;
        RegisterFortsOrderForms(forms);
        made = forms.Create("FormOrderFortsAddress", host);
        if (!made) {
            ADD_FAILURE() << "no address form was made";
            return nullptr;
        }
        auto* form = static_cast<FortsAddressForm*>(made.get());
        form->OnInitialUpdate();
        form->show();
        return form;
    }
};

TEST(FortsAddressFormView, ACounterpartyIsChosenOrTyped)
{
    AddressFormOnScreen screen;
    orders::COrderData& order = screen.order;
    FortsAddressForm* form = screen.Open("ABC");
    ASSERT_NE(form, nullptr);
    auto* partner = form->Control<QComboBox>(f::kPartner);
    ASSERT_EQ(partner->count(), 2);
    EXPECT_EQ(partner->itemText(0), QString::fromUtf8("Брокер-Один (F0001)"));
    EXPECT_EQ(partner->currentIndex(), -1);
    EXPECT_EQ(partner->currentText(), "ABC");

    ui::testing::Choose(*form, f::kPartner, 1);
    form->Presenter().SaveToOrder();
    EXPECT_EQ(order.GetParamValue("Partner"), "F0002");
    partner->lineEdit()->selectAll();
    QTest::keyClicks(partner->lineEdit(), "ZZ9");
    EXPECT_EQ(partner->currentIndex(), -1);
    form->Presenter().SaveToOrder();
    EXPECT_EQ(order.GetParamValue("Partner"), "ZZ9");
}

// The counterparty's text is the order's or the trader's: focus passing
// through the list, or Enter, never makes it an entry the text only
// resembles (a code in other letters' case).
TEST(FortsAddressFormView, FocusLeavesTheCounterpartysTextAsItIs)
{
    AddressFormOnScreen screen;
    screen.services.enumerations["FutFirms"].SetEntry("F0003", "");
    orders::COrderData& order = screen.order;
    FortsAddressForm* form = screen.Open("f0003");
    ASSERT_NE(form, nullptr);
    form->activateWindow();
    auto* partner = form->Control<QComboBox>(f::kPartner);
    ASSERT_EQ(partner->itemText(2).toStdString(), "F0003");
    ASSERT_EQ(partner->currentText().toStdString(), "f0003");
    auto* quantity = form->Control<QWidget>(f::kQuantity);
    partner->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClick(partner->lineEdit(), Qt::Key_End);
    quantity->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(partner->currentText().toStdString(), "f0003") << "focus in and out";
    EXPECT_EQ(partner->currentIndex(), -1);
    form->Presenter().SaveToOrder();
    EXPECT_EQ(order.GetParamValue("Partner"), "f0003");
}

TEST(FortsCommandFormView, RefusesOnScreenButNotAtItsEnd)
{
    FortsServices services(false);
    orders::COrderData order(services);
    order.SetKind(39);
    fakes::Host host;
    host.order = &order;
    auto form = std::make_unique<FortsCommandForm>(host, false);
    form->OnInitialUpdate();
    form->show();
    EXPECT_EQ(form->Control<QComboBox>(f::kOperation)->currentText(), QString::fromUtf8("Установить лимит"));
    ui::testing::Click(*form, ids::kSend);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(services.warnings, std::vector<std::string>{W("Необходимо заполнить все поля!")});
    form.reset();
    EXPECT_EQ(services.warnings.size(), 1u) << "the form's end asks nothing";
    EXPECT_FALSE(order.HasParam("FutMoneyOper"));
}

}  // namespace
}  // namespace kestra::orderforms
