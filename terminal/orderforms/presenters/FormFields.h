// Readings and writings of a form's fields that many order forms share.
#pragma once
#include <algorithm>
#include <string>

#include "terminal/core/ExactNumber.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"

namespace kestra::orderforms::fields {

// An estimate is shown with a tilde before it, so it never counts as typed.
inline std::string Estimate(std::string text)
{
    text.insert(text.begin(), '~');
    return text;
}

inline bool Positive(const IOrderFormView& view, int id) { return IsPositiveNumber(view.Text(id)); }

inline bool Chosen(IOrderFormView& view, int id) { return view.Combo(id).Selection() >= 0; }

// Writes a whole number into the field; an invalid one leaves the field as it is.
inline void SetWhole(IOrderFormView& view, int id, const ExactNumber& x)
{
    if (x.Valid()) view.SetText(id, x.WholeText());
}

}  // namespace kestra::orderforms::fields
