// A stored side the build refuses, as the text of a table's cell that no
// pre-fill made a code ("К/П"), on a form over a fake view: it checks
// neither direction, is named as the build names it, is kept whole, and
// nothing goes until the trader clicks one; never a purchase in its place.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms::test {

// `stored` (UTF-8) is the order's side; `ready` opens the form on it with
// all else it needs. The trader then clicks a sale: the side is named no
// more, `clicked` checks what else the form shows then, and the order holds
// the sale once saved.
template <class Fixture, class Ready>
void ExpectStoredSideNamedUntilClicked(Fixture& f, const char* stored, Ready ready,
                                       const std::function<void()>& clicked = {})
{
    SCOPED_TRACE(stored);
    const std::string side = W(stored);
    f.order.SetParam("BuySell", std::string_view(side));
    ready();
    EXPECT_FALSE(f.view.Checked(ids::kBuy));
    EXPECT_FALSE(f.view.Checked(ids::kSell));
    EXPECT_EQ(f.view.problem, W("Недопустимое значение \"") + side + W("\" в поле \"Операция\""));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_FALSE(f.form.Pocket());
    EXPECT_EQ(f.order.GetParamValue("BuySell"), side) << "kept whole";
    f.view.checks[ids::kSell] = true;
    f.form.OnUserCommand(ids::kSell);
    EXPECT_EQ(f.view.problem, "");
    if (clicked) clicked();
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("BuySell"), "S");
}

}  // namespace kestra::orderforms::test
