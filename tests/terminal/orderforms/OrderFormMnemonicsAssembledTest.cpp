// Access keys of the order form in the running terminal: a caption's "&"
// never shows, and Alt with its letter takes the focus to the caption's
// field.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/Form.h"
#include "platform/ui/WindowPolicy.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"

namespace kestra::orderforms {
namespace {

using OrderFormMnemonics = OrdersOnDouble;

TEST_F(OrderFormMnemonics, CaptionsShowNoMarkAndTheirKeysReachTheirFields)
{
    COrderFrame* window = NewOrder();
    ASSERT_NE(window, nullptr);
    ui::Form* form = window->GetFormView()->GetForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QLabel* note = nullptr;
    int marked = 0;
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (!label->isVisible() || ui::StripMnemonics(label->text()) == label->text()) continue;
        ++marked;
        // A caption with a mark shows it as an access key: it has a field to go to.
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        if (label->text() == QString::fromUtf8("Приме&чание")) note = label;
    }
    EXPECT_GE(marked, 3);
    ASSERT_NE(note, nullptr);
    ASSERT_NE(qobject_cast<QLineEdit*>(note->buddy()), nullptr);

    // Once the data are in the splash has gone, and the main window takes the keys.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app->GetMainFrame()->IsTimerRunning(shell::CMainFrame::kTimerTables); }, kWaitMs));
    app->GetMainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->GetMainFrame()));
    const Qt::Key key = QKeySequence::mnemonic(note->text())[0].key();
    QTest::sendKeyEvent(QTest::Click, form, key, QString::fromUtf8("ч"), Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->buddy()->hasFocus(); }, kWaitMs));
}

}  // namespace
}  // namespace kestra::orderforms
