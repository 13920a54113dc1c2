// The words in which the terminal names a value an order carries: the
// caption of the field a form shows it in. A number that does not fit its
// field is named so wherever it is refused (the forms, the order-file
// import, the transaction builder), never by the parameter's own name.
#pragma once
#include <string>
#include <string_view>

namespace kestra::orders {

// The caption of the field that holds `param` on the form of `kind`
// (Windows-1251); empty when no form shows it.
std::string FieldCaption(int kind, std::string_view param);

}  // namespace kestra::orders
