// The order window's form on the screen while its problem line comes and
// goes: a price with more decimals than the instrument chosen next takes,
// the line naming the field, and the price typed again. No row of the form
// moves meanwhile: what the trader reaches for stays where it was.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <map>

#include "platform/ui/Form.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "terminal/shell/AppCommandRules.h"

namespace kestra::screen {
namespace {

struct OrderFormRows : ScreenTerminal {
    static int IndexOf(ui::Form& form, int id, const char* utf8)
    {
        auto* combo = form.Control<QComboBox>(id);
        return combo ? combo->findText(QString::fromUtf8(utf8)) : -1;
    }
    // Where each shown control of the form is, but the problem line: its
    // top and height by its number.
    static std::map<int, std::pair<int, int>> Places(ui::Form& form)
    {
        std::map<int, std::pair<int, int>> out;
        for (QWidget* w : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            bool numbered = false;
            const int id = w->objectName().toInt(&numbered);
            if (numbered && w->isVisible() && id != orderforms::kProblemLineId) out[id] = {w->y(), w->height()};
        }
        return out;
    }
    static std::string Problem(ui::Form& form)
    {
        auto* line = form.Control<QLabel>(orderforms::kProblemLineId);
        return line && line->isVisible() ? cp1251::FromUtf8(line->text().toStdString()) : std::string();
    }
};

TEST_F(OrderFormRows, StayWhereTheyAreWhenTheProblemLineComesAndGoes)
{
    Main().resize(1100, 800);
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kNewOrder));
    orderforms::COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ui::Form* form = window->GetFormView()->GetForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // SVTL has three decimals, KDRE two.
    const int svtl = IndexOf(*form, orderforms::ids::kSecurity, "Светлый путь - Акции");
    const int kdre = IndexOf(*form, orderforms::ids::kSecurity, "Кедр-Энерго - Акции");
    ASSERT_TRUE(svtl >= 0 && kdre >= 0);
    ui::testing::Choose(*form, orderforms::ids::kSecurity, svtl);
    ui::testing::Type(*form, orderforms::ids::kQuantity, "1");
    ui::testing::Type(*form, orderforms::ids::kPrice, "12.345");
    QCoreApplication::processEvents();
    ASSERT_EQ(Problem(*form), "");
    const auto before = Places(*form);
    ASSERT_GE(before.size(), 20u) << "the form's numbered controls";

    ui::testing::Choose(*form, orderforms::ids::kSecurity, kdre);
    QCoreApplication::processEvents();
    ASSERT_EQ(Problem(*form), W("Недопустимое значение в поле \"Цена\""));
    EXPECT_FALSE(form->Control<QPushButton>(orderforms::ids::kSend)->isEnabled());
    EXPECT_EQ(Places(*form), before) << "with the line";

    ui::testing::Type(*form, orderforms::ids::kPrice, "12.34");
    QCoreApplication::processEvents();
    ASSERT_EQ(Problem(*form), "");
    EXPECT_EQ(Places(*form), before) << "without it again";
}

}  // namespace
}  // namespace kestra::screen
