// Every edit of every order form in the terminal as main puts it together,
// for a client and for a firm's staff member: what a trader can type into a
// number field is a number of it. Letters, a "+" and a second decimal
// separator never get in; only the forms' few text fields (the comment, the
// client code, a matched deal's reference) take any text.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <set>
#include <string>

#include "platform/ui/testing/DialogScript.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"

namespace kestra::orderforms {
namespace {

// The edits that hold text by their forms' descriptions: the comment
// ("Примечание"), the client code of a firm's staff member, and "Ссылка", the
// reference of the deal to match, in the forms of negotiated deals, REPO,
// swaps and addressed derivatives orders (elsewhere 1331 is a number: the
// index order's price correction).
bool IsTextField(const std::string& formClass, int id)
{
    static const std::set<std::string> withReference = {"CFormOrderRps", "CFormOrderRepoM", "CFormOrderRepoBkt",
                                                        "CFormOrderSwapRps", "FormOrderFoAddress"};
    return id == ids::kComment || id == ids::kClientCode || (id == 1331 && withReference.count(formClass));
}

int DecimalSeparators(const QString& text) { return static_cast<int>(text.count('.') + text.count(',')); }

// Opens each kind's form with an instrument chosen (so its price and
// quantity edits are live) and types into every edit a trader can type in.
// Returns how many number edits were tried.
template <class Fixture>
int TypeIntoEveryNumberEdit(Fixture& f)
{
    int tried = 0;
    for (int kind = 0; kind <= orders::kLastOrderKind; ++kind) {
        const std::string formClass = orders::OrderFormClassForKind(kind, *f.services);
        if (formClass.empty()) continue;
        OrderFormWidget* form = f.Open(kind, true);
        if (!form) {
            ADD_FAILURE() << "kind " << kind << ": " << formClass << " did not open";
            continue;
        }
        if (auto* securities = form->template Control<QComboBox>(ids::kSecurity);
            securities && securities->isEnabled() && securities->count() > 1 && securities->currentIndex() <= 0)
            ui::testing::Choose(*form, ids::kSecurity, 1);
        for (QLineEdit* edit : form->template findChildren<QLineEdit*>()) {
            if (qobject_cast<QComboBox*>(edit->parentWidget())) continue;
            bool numbered = false;
            const int id = edit->objectName().toInt(&numbered);
            if (!numbered || IsTextField(formClass, id)) continue;
            if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly()) continue;
            ++tried;
            const std::string where = "kind " + std::to_string(kind) + " " + formClass + " edit " + std::to_string(id);
            // A letter O for a zero, a letter after digits, a plus sign, and
            // a second separator.
            for (const char* typed : {"1O", "7x5", "+3", "1.2.3", "4,5,6"}) {
                ui::testing::Type(*form, id, typed);
                if (!edit->isEnabled()) break;  // the typing itself made the field not apply
                const QString got = edit->text();
                const std::string said = where + ": typing \"" + typed + "\" left \"" + got.toStdString() + "\"";
                EXPECT_FALSE(got.contains('O') || got.contains('x') || got.contains('+')) << said;
                EXPECT_LE(DecimalSeparators(got), 1) << said;
            }
        }
    }
    return tried;
}

struct ClientNumberEdits : OrderFormsOnDouble {};
struct FirmNumberEdits : FirmOrderFormsOnDouble {};

TEST_F(ClientNumberEdits, EveryNumberEditOfEveryFormTakesOnlyANumber) { EXPECT_GT(TypeIntoEveryNumberEdit(*this), 80); }

TEST_F(FirmNumberEdits, EveryNumberEditOfEveryFormTakesOnlyANumber)
{
    // A firm's staff member also has the group orders and the firm's limits.
    EXPECT_GT(TypeIntoEveryNumberEdit(*this), 80);
}

}  // namespace
}  // namespace kestra::orderforms
