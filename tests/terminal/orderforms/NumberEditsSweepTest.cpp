// Every edit of every order form in the terminal as main puts it together,
// for a client and for a firm's staff member: what a trader can type into a
// number field is a number of it. Letters, a "+" and a second decimal
// separator never get in; only the forms' few text fields (the comment, the
// client code, a matched deal's reference) take any text. And a number edit
// that holds its most digits takes a new value typed over its selected text;
// any edit at its limit, number or text, takes no key typed with nothing
// selected, wherever its caret stands.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/LinkPanelView.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "tests/platform/ui/Keyboard.h"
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

// Opens each kind's form with an instrument chosen, so that its price and
// quantity edits are live, and gives it with its kind and form class.
template <class Fixture>
void ForEveryKindsForm(Fixture& f, const std::function<void(OrderFormWidget&, int, const std::string&)>& each)
{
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
        each(*form, kind, formClass);
    }
}

// Types into every edit of each kind's form a trader can type in.
// Returns how many number edits were tried.
template <class Fixture>
int TypeIntoEveryNumberEdit(Fixture& f)
{
    int tried = 0;
    ForEveryKindsForm(f, [&](OrderFormWidget& form, int kind, const std::string& formClass) {
        for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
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
                ui::testing::Type(form, id, typed);
                if (!edit->isEnabled()) break;  // the typing itself made the field not apply
                const QString got = edit->text();
                const std::string said = where + ": typing \"" + typed + "\" left \"" + got.toStdString() + "\"";
                EXPECT_FALSE(got.contains('O') || got.contains('x') || got.contains('+')) << said;
                EXPECT_LE(DecimalSeparators(got), 1) << said;
            }
        }
    });
    return tried;
}

// The number edits a trader can type in, of the form and of the linked
// orders' panel the form opens (kinds 8, 9 and 10), each with what names it.
template <class Form>
void ForEveryNumberEdit(Form& form, const std::string& formClass, const std::string& where,
                        const std::function<void(QLineEdit&, const std::string&)>& each)
{
    for (QLineEdit* edit : form.template findChildren<QLineEdit*>()) {
        if (qobject_cast<QComboBox*>(edit->parentWidget())) continue;
        bool numbered = false;
        const int id = edit->objectName().toInt(&numbered);
        if (!numbered || IsTextField(formClass, id)) continue;
        if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly()) continue;
        each(*edit, where + " edit " + std::to_string(id));
    }
    auto* stock = dynamic_cast<StockOrderForm*>(&form);
    auto* link = form.template Control<QPushButton>(ids::kLink);
    if (!stock || !link || !link->isVisible() || !link->isEnabled()) return;
    if (!stock->OpenPanel()) ui::testing::Click(form, ids::kLink);
    if (LinkPanelView* panel = stock->OpenPanel()) ForEveryNumberEdit(*panel, "LinkPanel", where + " panel", each);
}

// The trader types at the edit's end, as a keyboard sends the keys, until it
// takes no more: its whole digits, then, where it takes a decimal separator,
// its decimals. True when the edit then refuses a digit at its end: it holds
// its most digits.
bool FillToTheLimit(QLineEdit& edit)
{
    edit.setFocus();
    edit.end(false);
    const auto typeUntilRefused = [&edit] {
        for (int i = 0; i < 40; ++i) {
            const QString before = edit.text();
            QTest::keyClick(&edit, '9');
            if (edit.text() == before) return true;
            if (!edit.isEnabled() || edit.isReadOnly()) return false;
        }
        return false;
    };
    if (!typeUntilRefused()) return false;
    const QString whole = edit.text();
    QTest::keyClick(&edit, ',');
    if (edit.text() == whole) return true;
    return typeUntilRefused();
}

// Opens each kind's form as TypeIntoEveryNumberEdit does; fills each number
// edit to its most digits, selects all of it with Ctrl+A and types "1": the
// edit then holds "1". Returns the edits checked, each with the value it held.
template <class Fixture>
std::vector<std::string> TypeOverEveryFullNumberEdit(Fixture& f)
{
    std::vector<std::string> checked;
    ForEveryKindsForm(f, [&](OrderFormWidget& form, int kind, const std::string& formClass) {
        const std::string where = "kind " + std::to_string(kind) + " " + formClass;
        ForEveryNumberEdit(form, formClass, where, [&](QLineEdit& edit, const std::string& which) {
            // Emptied first, as the trader does: all of it selected, Delete.
            edit.setFocus();
            QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&edit, Qt::Key_Delete);
            if (!edit.isEnabled() || edit.isReadOnly()) return;
            const bool full = FillToTheLimit(edit);
            // An edit the typing itself made not apply is not checked.
            if (!edit.isVisible() || !edit.isEnabled() || edit.isReadOnly()) return;
            const QString value = edit.text();
            EXPECT_TRUE(full) << which << ": \"" << value.toStdString() << "\" takes digits without end";
            edit.setFocus();
            QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
            EXPECT_EQ(edit.selectedText(), value) << which << ": Ctrl+A did not select the value";
            QTest::keyClick(&edit, '1');
            EXPECT_EQ(edit.text().toStdString(), "1") << which << ": typed over \"" << value.toStdString() << "\"";
            checked.push_back(which + " \"" + value.toStdString() + "\"");
            // Emptied again: a value held here makes no other edit one the
            // form fills itself (a REPO sum estimated from the quantity).
            QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&edit, Qt::Key_Delete);
        });
    });
    return checked;
}

// The edits of the form's text fields a trader can type in (the comment, the
// client code, a deal's reference), each with what names it.
void ForEveryTextEdit(OrderFormWidget& form, const std::string& formClass, const std::string& where,
                      const std::function<void(QLineEdit&, const std::string&)>& each)
{
    for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
        if (qobject_cast<QComboBox*>(edit->parentWidget())) continue;
        bool numbered = false;
        const int id = edit->objectName().toInt(&numbered);
        if (!numbered || !IsTextField(formClass, id)) continue;
        if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly()) continue;
        each(*edit, where + " text edit " + std::to_string(id));
    }
}

// The keys a keyboard sends to the edit, once it has the keyboard: where
// they go is the widget with the focus, which must be the edit.
bool KeysTo(QLineEdit& edit, const std::function<void()>& keys)
{
    if (ui::test::KeyboardFocus(edit) != &edit) return false;
    keys();
    return true;
}

// Opens each kind's form as TypeIntoEveryNumberEdit does; fills each number
// edit to its most digits, and each text edit to its length, with keys sent
// where the keyboard sends them; then, with nothing selected, Home and a key,
// and the caret moved three characters in and a key: the edit holds what it
// held. With its first character selected (Home, Shift+Right) the key
// replaces that character. Returns the edits checked, each with its value.
template <class Fixture>
std::vector<std::string> TypeIntoEveryFullEdit(Fixture& f)
{
    std::vector<std::string> checked;
    ForEveryKindsForm(f, [&](OrderFormWidget& form, int kind, const std::string& formClass) {
        const std::string where = "kind " + std::to_string(kind) + " " + formClass;
        const auto check = [&](QLineEdit& edit, const std::string& which, const QString& key) {
            const QString held = edit.text();
            ASSERT_TRUE(KeysTo(edit,
                               [] {
                                   ui::test::PressKey(Qt::Key_A, Qt::ControlModifier);
                                   ui::test::PressKey(Qt::Key_Delete);
                               }))
                << which << ": the keyboard did not reach it";
            if (!edit.isEnabled() || edit.isReadOnly()) return;
            // Typed at its end until it takes no more: a number's whole
            // digits, then, where it takes a decimal separator, its decimals.
            const auto typeUntilRefused = [&](const QString& typed) {
                for (int i = 0; i < 40; ++i) {
                    const QString before = edit.text();
                    if (!KeysTo(edit,
                                [&] {
                                    ui::test::PressKey(Qt::Key_End);
                                    ui::test::TypeText(typed);
                                }) ||
                        edit.text() == before)
                        return;
                }
            };
            const bool number = key == "5";
            typeUntilRefused(number ? QStringLiteral("9") : QStringLiteral("A"));
            if (number) {
                const QString whole = edit.text();
                KeysTo(edit, [] { ui::test::TypeText(QStringLiteral(",")); });
                if (edit.text() != whole) typeUntilRefused(QStringLiteral("9"));
            }
            if (!edit.isVisible() || !edit.isEnabled() || edit.isReadOnly()) return;
            const QString full = edit.text();
            ASSERT_TRUE(KeysTo(edit, [&] {
                ui::test::PressKey(Qt::Key_Home);
                ui::test::TypeText(key);
            })) << which;
            EXPECT_EQ(edit.text().toStdString(), full.toStdString())
                << which << ": Home and \"" << key.toStdString() << "\" changed the full edit";
            ASSERT_TRUE(KeysTo(edit, [&] {
                ui::test::PressKey(Qt::Key_Home);
                for (int i = 0; i < 3; ++i)
                    ui::test::PressKey(Qt::Key_Right);
                ui::test::TypeText(key);
            })) << which;
            EXPECT_EQ(edit.text().toStdString(), full.toStdString())
                << which << ": \"" << key.toStdString() << "\" typed inside changed the full edit";
            ASSERT_TRUE(KeysTo(edit, [&] {
                ui::test::PressKey(Qt::Key_Home);
                ui::test::PressKey(Qt::Key_Right, Qt::ShiftModifier);
                ui::test::TypeText(key);
            })) << which;
            EXPECT_EQ(edit.text().toStdString(), (key + full.mid(1)).toStdString())
                << which << ": \"" << key.toStdString() << "\" typed over the first character";
            checked.push_back(which + " \"" + full.toStdString() + "\"");
            // Emptied again, by the keyboard, as before: a value held here
            // makes no other edit one the form fills itself.
            KeysTo(edit, [] {
                ui::test::PressKey(Qt::Key_A, Qt::ControlModifier);
                ui::test::PressKey(Qt::Key_Delete);
            });
            edit.setText(held);
        };
        ForEveryNumberEdit(form, formClass, where,
                           [&](QLineEdit& edit, const std::string& which) { check(edit, which, QStringLiteral("5")); });
        ForEveryTextEdit(form, formClass, where,
                         [&](QLineEdit& edit, const std::string& which) { check(edit, which, QStringLiteral("Z")); });
    });
    return checked;
}

// The edits checked, for the test's record.
void Record(const std::vector<std::string>& checked)
{
    std::string list;
    for (const std::string& edit : checked)
        list += (list.empty() ? "" : "; ") + edit;
    ::testing::Test::RecordProperty("edits", list);
    ::testing::Test::RecordProperty("count", static_cast<int>(checked.size()));
}

struct ClientNumberEdits : OrderFormsOnDouble {};
struct FirmNumberEdits : FirmOrderFormsOnDouble {};

TEST_F(ClientNumberEdits, EveryNumberEditOfEveryFormTakesOnlyANumber) { EXPECT_GT(TypeIntoEveryNumberEdit(*this), 80); }

TEST_F(FirmNumberEdits, EveryNumberEditOfEveryFormTakesOnlyANumber)
{
    // A firm's staff member also has the group orders and the firm's limits.
    EXPECT_GT(TypeIntoEveryNumberEdit(*this), 80);
}

// A price of seven whole digits and two decimals, a sum of fourteen, a risk
// coefficient of sixteen: a value that fills its edit is replaced by a new
// one typed over it, as a trader changes a price.
TEST_F(ClientNumberEdits, AFullNumberEditTakesAValueTypedOverItsSelection)
{
    const std::vector<std::string> checked = TypeOverEveryFullNumberEdit(*this);
    Record(checked);
    EXPECT_GT(checked.size(), 80u);
}

TEST_F(FirmNumberEdits, AFullNumberEditTakesAValueTypedOverItsSelection)
{
    const std::vector<std::string> checked = TypeOverEveryFullNumberEdit(*this);
    Record(checked);
    EXPECT_GT(checked.size(), 80u);
}

// A quantity of ten digits, a price of seven whole digits and two decimals,
// a sum, a limit, a coefficient, a comment, a client code: full, each takes
// no key typed at its start or inside it, and a key typed over its first
// character replaces that character.
TEST_F(ClientNumberEdits, AFullEditTakesAKeyOnlyOverItsSelection)
{
    const std::vector<std::string> checked = TypeIntoEveryFullEdit(*this);
    Record(checked);
    EXPECT_GT(checked.size(), 80u);
}

TEST_F(FirmNumberEdits, AFullEditTakesAKeyOnlyOverItsSelection)
{
    const std::vector<std::string> checked = TypeIntoEveryFullEdit(*this);
    Record(checked);
    EXPECT_GT(checked.size(), 80u);
}

// A broker has the account groups' forms too.
struct BrokerNumberEdits : OrderFormsOnDouble {
    void EditConfig(testing::TradingConfig& config) override { config.group.SetParameter("MemberType", "BROKR"); }
};

TEST_F(BrokerNumberEdits, AFullNumberEditTakesAValueTypedOverItsSelection)
{
    const std::vector<std::string> checked = TypeOverEveryFullNumberEdit(*this);
    Record(checked);
    for (const char* group : {"kind 3 CFormOrderGrp edit", "kind 4 CFormOrderGrpRepoCP edit"})
        EXPECT_TRUE(std::any_of(checked.begin(), checked.end(), [&](const std::string& e) {
            return e.starts_with(group);
        })) << group;
}

}  // namespace
}  // namespace kestra::orderforms
