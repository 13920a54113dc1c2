// A stored choice the build refuses, on a form over a fake view: it is
// named as the build names it, kept whole through a save or a reload of the
// lists, and nothing goes until the trader gives one; never another choice
// in its place.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms::test {

// A side, as the text of a table's cell that no pre-fill made a code
// ("К/П"), checks neither direction. `stored` (UTF-8) is the order's side; `ready` opens the form on it with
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

// A way of entering the volume ("ValueEntryType") stored as "X", with a
// volume of `volume`: `ready` opens the form on it with all else but the
// amount. The trader then types `amount` into the control `typed` (the
// quantity or the sum), by which the order then enters its volume: `given`.
template <class Fixture, class Ready>
void ExpectStoredEntryTypeNamedUntilTyped(Fixture& f, const char* volume, Ready ready, int typed, const char* amount,
                                          const char* given)
{
    SCOPED_TRACE(given);
    f.order.SetParam("ValueEntryType", std::string_view("X"));
    f.order.SetParam("Volume", std::string_view(volume));
    ready();
    EXPECT_EQ(f.view.problem, W("Недопустимое значение \"X\" в поле \"Ввод объема\""));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_FALSE(f.form.Pocket());
    f.form.RefillLists();
    EXPECT_EQ(f.order.GetParamValue("ValueEntryType"), "X") << "kept whole";
    f.view.Type(f.form, typed, amount);
    EXPECT_EQ(f.view.problem, "");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("ValueEntryType"), given);
}

}  // namespace kestra::orderforms::test
