// The order forms in the terminal as main puts it together, logged in to the
// trading-server double: a form opened on a new order of a kind, its lists
// searched by caption, the order texts the double received, and the double's
// market and log-in changed before it starts.
#pragma once
#include <QComboBox>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/shell/ShellOrderForms.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"

namespace kestra::orderforms {

// The market's reference block of the name, added empty when it has none.
inline testing::ReferenceBlock& Reference(testing::MarketData& market, const std::string& name)
{
    for (auto& ref : market.references)
        if (ref.name == name) return ref;
    market.references.push_back({name, {}, {}});
    return market.references.back();
}

// Lists a client of the demo trading account whose code fits the five
// characters a stop order's text gives it: the demo client's own code has
// twelve, which a stop order refuses rather than cut.
inline void ListShortClient(testing::MarketData& market)
{
    Reference(market, "accounts")
        .rows.push_back(kestra::cp1251::FromUtf8("MK005^Клиент с кратким кодом^L01-00000F00^1^^^"));
}

// The double's user logs in as a firm's staff member.
inline void AsFirmUser(testing::TradingConfig& config) { config.group.SetParameter("MemberType", "FIRMA"); }

struct OrderFormsOnDouble : OrdersOnDouble {
    void SetUp() override
    {
        OrdersOnDouble::SetUp();
        if (HasFatalFailure()) return;
        // As main puts them together.
        services = &orders->Services();
        window = &orders->Window();
    }

    // The order window on a new order of the kind, with the form the kind's
    // class names; with `blank`, the order first takes the values a new
    // order takes from no table row.
    template <class Form = OrderFormWidget>
    Form* Open(int kind, bool blank = false)
    {
        auto order = std::make_unique<orders::COrderData>(*services);
        order->SetKind(kind);
        if (blank) order->FillFromTableRow(nullptr, false);
        const std::string formClass = orders::OrderFormClassForKind(kind, *services);
        EXPECT_TRUE(window->Forms().Has(formClass)) << formClass;
        window->ShowOrder(std::move(order), formClass);
        COrderFrame* frame = window->Window();
        return frame && frame->GetFormView() ? dynamic_cast<Form*>(frame->GetFormView()->GetForm()) : nullptr;
    }
    // The place of a caption in one of the form's lists; -1 when it is not listed.
    static int IndexOf(OrderFormWidget& form, int id, const char* utf8)
    {
        auto* combo = form.Control<QComboBox>(id);
        return combo ? combo->findText(QString::fromUtf8(utf8)) : -1;
    }
    bool WaitForOrders(std::size_t n)
    {
        return QTest::qWaitFor([&] { return OrderTexts().size() >= n; }, kWaitMs);
    }

    shell::ShellOrderServices* services = nullptr;
    shell::ShellOrderWindow* window = nullptr;
};

// Logged in as a firm's staff member.
struct FirmOrderFormsOnDouble : OrderFormsOnDouble {
    void EditConfig(testing::TradingConfig& config) override { AsFirmUser(config); }
};

}  // namespace kestra::orderforms
