// The shared form and host fakes under the names the derivatives and FORTS
// presenter tests use, with the two ways those forms are driven.
#pragma once
#include <string>

#include "tests/terminal/orderforms/presenters/FormFakes.h"

namespace kestra::orderforms::fakes {

using FakeCombo = test::FakeCombo;
using Host = test::FakeHost;

class View : public test::FakeView {
public:
    // The user types into an editable list: no entry is chosen any more.
    void TypeInList(OrderFormPresenter& form, int id, const std::string& text)
    {
        typedLists.insert(id);
        combos[id].selection = -1;
        Type(form, id, text);
    }
    void Choose(OrderFormPresenter& form, int id, int index) { Pick(form, id, index); }
};

}  // namespace kestra::orderforms::fakes
