// An order taken into a form from the order window's pocket, as the trader
// does it (Enter on its row), and what the form then says and offers: its
// problem line, and whether a click on "ВВОД" or Enter sends anything.
#pragma once
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orders/OrderSend.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"

namespace kestra::orderforms {

// The pocket's last entry taken back into the order window's form with Enter
// on its row; the form it is shown in, or null.
inline OrderFormWidget* BackFromThePocket(COrderFrame& window)
{
    ui::SourceListView& grid = window.GetPocketView()->Grid();
    if (grid.RowCount() < 1) return nullptr;
    grid.SetCurrentRow(grid.RowCount() - 1);
    QTest::keyClick(&grid, Qt::Key_Return);
    return window.GetFormView() ? dynamic_cast<OrderFormWidget*>(window.GetFormView()->GetForm()) : nullptr;
}

// The order put into the pocket of the open order window and taken back into
// its form; the form it is shown in, or null.
inline OrderFormWidget* FromThePocket(COrderFrame& window, const orders::COrderData& order,
                                      orders::OrderSendServices& send)
{
    return orders::PutToPocket(order, send) ? BackFromThePocket(window) : nullptr;
}

// What the form's problem line says, in the program's bytes; empty while it is hidden.
inline std::string ProblemSaid(OrderFormWidget& form)
{
    auto* line = form.findChild<QLabel*>(QString::number(kProblemLineId));
    return line && line->isVisible() ? cp1251::FromUtf8(line->text().toStdString()) : std::string();
}

// The trader tries to send anyway: a click on "ВВОД", then Enter on the form.
inline void TryToSend(OrderFormWidget& form)
{
    ui::testing::Click(form, ids::kSend);
    QTest::keyClick(&form, Qt::Key_Return);
}

// The trader tries to send a form that holds its order back: no confirmation
// is asked for (the one the fixture's script would give is left unused, else
// `why` is said) and nothing reaches the double.
template <class Fixture>
void ExpectNothingSent(Fixture& f, OrderFormWidget& form, const char* why)
{
    const std::size_t before = ReceivedCount(*f.group);
    f.script.Answer(IDD_SUBMIT, ui::IDOK);
    TryToSend(form);
    EXPECT_EQ(f.script.DropUnused(IDD_SUBMIT), 1u) << why;
    // Whatever the terminal sent has reached the double by its next command.
    EXPECT_TRUE(f.NextCommandRead());
    EXPECT_EQ(ReceivedCount(*f.group), before);
}

}  // namespace kestra::orderforms
