// The trader's keys after a dialog or a box of the terminal goes, in the
// terminal as main puts it together, against the trading double, on an X
// server without a window manager: his keys and clicks are X events, and
// where the X server has the keyboard is read from the X server. After
// "Подтверждение" closes by his Enter (the order goes) or his Esc (it does
// not), the confirmation having stood over the main window, the X server's
// keyboard is in the main window: Esc closes the order form and F2 opens it
// again, with no click and the pointer away from every window of the
// terminal. The same after his click on the OK of a box an event brought,
// whether he worked in a table window or typed a price in the form. (The
// same tests run under a window manager too, tests/terminal/screen/CMakeLists.txt.)
#include "tests/common/RealInput.h"
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <ostream>

#include "platform/ui/Dialog.h"
#include "platform/ui/Form.h"
#include "platform/ui/Frames.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/shell/MPCStatusBar.h"

namespace kestra::screen {
namespace {

using test::RealInput;
namespace keysym = test::keysym;

// Runs `act` on a top-level window that `matches` once it has shown, from
// whatever event loop runs then: a modal dialog runs one of its own, out of
// which the test cannot look.
class HandsOnShown final : public QObject {
public:
    HandsOnShown(std::function<bool(QWidget&)> matches, std::function<void(QWidget&)> act)
        : matches_(std::move(matches)), act_(std::move(act))
    {
        qApp->installEventFilter(this);
    }
    // The window it acted on, while it is there.
    QWidget* Shown() const { return shown_; }
    bool Acted() const { return acted_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !object->isWidgetType() || acted_) return false;
        auto* w = static_cast<QWidget*>(object);
        if (!w->isWindow() || !matches_(*w)) return false;
        acted_ = true;
        shown_ = w;
        QTimer::singleShot(0, this, [this] {
            if (shown_) act_(*shown_);
        });
        return false;
    }

private:
    std::function<bool(QWidget&)> matches_;
    std::function<void(QWidget&)> act_;
    QPointer<QWidget> shown_;
    bool acted_ = false;
};

struct KeysBackInTheTerminal : ScreenTerminal {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        // Not the user's first start: no layout of windows of its own.
        test::WriteFile("Config/main.icfm", "[Startup]\r\nFirstStart_DEMO=0\r\n");
    }
    // Smaller than the screen: its lower right corner shows no window of
    // the terminal.
    QSize MainWindowSize() const override { return {900, 680}; }

    // He is in the main window: the X server's keyboard is there.
    void HeIsInTheTerminal()
    {
        ASSERT_TRUE(input.Ready()) << "the X server takes no fake input";
        Main().activateWindow();
        ASSERT_TRUE(input.WaitForKeyboardIn(Main(), kWaitMs)) << "the main window did not get the keyboard";
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    }
    // The pointer on a point of the screen where no window of the terminal
    // is: a key goes where the X server has the keyboard, never to the
    // window under the pointer.
    void PointerAway()
    {
        const QPoint away(input.ScreenSize().width() - 3, input.ScreenSize().height() - 3);
        for (QWidget* w : QApplication::topLevelWidgets())
            ASSERT_FALSE(w->isVisible() && w->frameGeometry().contains(away))
                << "a window of the terminal lies under " << away.x() << "," << away.y();
        input.MovePointer(away);
    }
    orderforms::COrderFrame* OrderWindow() { return orders->Window().Window(); }
    ui::Form* OrderForm()
    {
        orderforms::COrderFrame* window = OrderWindow();
        return window ? window->GetFormView()->GetForm() : nullptr;
    }
    // F2, as his keyboard gives it: the order window opens on a new order.
    void F2OpensTheOrderWindow()
    {
        ASSERT_EQ(OrderWindow(), nullptr);
        ASSERT_NO_FATAL_FAILURE(PointerAway());
        ASSERT_TRUE(input.Press(keysym::kF2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return OrderForm() != nullptr; }, kWaitMs)) << "F2 opened no order window";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(OrderForm(), kWaitMs));
    }
    // Esc, as his keyboard gives it: the order window closes.
    void EscClosesTheOrderWindow()
    {
        ASSERT_NE(OrderWindow(), nullptr);
        ASSERT_NO_FATAL_FAILURE(PointerAway());
        ASSERT_TRUE(input.Press(keysym::kEscape));
        ASSERT_TRUE(QTest::qWaitFor([&] { return OrderWindow() == nullptr; }, kWaitMs)) << "Esc left the order window";
    }
    // The new order: one lot of KDRE at `price`, the keys in the price.
    QLineEdit* OneLotOfKdreAt(const char* price)
    {
        ui::Form* form = OrderForm();
        if (!form) return nullptr;
        auto* instruments = form->Control<QComboBox>(orderforms::ids::kSecurity);
        const int kdre = instruments ? instruments->findText(QString::fromUtf8("Кедр-Энерго - Акции")) : -1;
        if (kdre < 0) return nullptr;
        ui::testing::Choose(*form, orderforms::ids::kSecurity, kdre);
        ui::testing::Type(*form, orderforms::ids::kQuantity, "1");
        ui::testing::Type(*form, orderforms::ids::kPrice, price);
        auto* edit = form->Control<QLineEdit>(orderforms::ids::kPrice);
        return edit && QApplication::focusWidget() == edit ? edit : nullptr;
    }
    std::size_t OrdersOnTheWire() const
    {
        const std::vector<std::string> texts = server->CommandTexts();
        return static_cast<std::size_t>(
            std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("o"); }));
    }
    // Every call posted to the main window so far has run.
    void Handled()
    {
        auto done = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            &Main(), [done] { *done = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([done] { return *done; }, kWaitMs));
    }
    // (A window manager gives it on its own time.)
    void KeyboardInTheMainWindow(const char* after)
    {
        EXPECT_TRUE(input.WaitForKeyboardIn(Main(), kWaitMs))
            << "after " << after << " the X server's keyboard is in window " << input.KeyboardWindow()
            << ", not in the main window " << Main().winId();
    }

    RealInput input;
};

struct ConfirmationClosedBy {
    const char* how;
    std::uint32_t key;
    bool sent;
};

void PrintTo(const ConfirmationClosedBy& closing, std::ostream* out) { *out << closing.how; }

struct ConfirmationCloses : KeysBackInTheTerminal, ::testing::WithParamInterface<ConfirmationClosedBy> {};

TEST_P(ConfirmationCloses, TheKeysAreBackInTheMainWindowAndF2OpensTheOrderWindow)
{
    const ConfirmationClosedBy closing = GetParam();
    // From here on the dialogs are the toolkit's, as the trader sees them.
    script.reset();
    ASSERT_NO_FATAL_FAILURE(HeIsInTheTerminal());
    ASSERT_NO_FATAL_FAILURE(F2OpensTheOrderWindow());
    ASSERT_NE(OneLotOfKdreAt("51.00"), nullptr) << "the order form did not take one lot of KDRE at 51.00";
    const std::size_t before = OrdersOnTheWire();

    // Enter sends the form's order: "Подтверждение" comes, takes the
    // keyboard, and his Enter or Esc closes it.
    QWidget* confirmationParent = nullptr;
    bool confirmationHadTheKeyboard = false;
    HandsOnShown hands(
        [](QWidget& w) {
            auto* dialog = qobject_cast<ui::Dialog*>(&w);
            return dialog && dialog->DialogId() == orderforms::IDD_SUBMIT;
        },
        [&](QWidget& w) {
            confirmationParent = w.parentWidget();
            confirmationHadTheKeyboard = input.WaitForKeyboardIn(w, kWaitMs);
            if (confirmationHadTheKeyboard) input.Press(closing.key);
        });
    ASSERT_TRUE(input.Press(keysym::kReturn));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hands.Acted() && !hands.Shown(); }, kWaitMs))
        << "no confirmation came, or it stayed";
    ASSERT_TRUE(confirmationHadTheKeyboard) << "the confirmation did not get the keyboard";
    EXPECT_EQ(confirmationParent, &Main()) << "the confirmation stood over no window";
    if (closing.sent) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return OrdersOnTheWire() == before + 1; }, kWaitMs))
            << "the order did not go";
    }
    ASSERT_NO_FATAL_FAILURE(Handled());
    KeyboardInTheMainWindow(closing.how);

    // A sent order's form closes by itself; a declined one he closes by Esc.
    if (closing.sent) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return OrderWindow() == nullptr; }, kWaitMs)) << "the form stayed";
    } else {
        EXPECT_EQ(OrdersOnTheWire(), before) << "a declined order went";
        ASSERT_NO_FATAL_FAILURE(EscClosesTheOrderWindow());
    }
    ASSERT_NO_FATAL_FAILURE(Handled());
    F2OpensTheOrderWindow();
}

INSTANTIATE_TEST_SUITE_P(ByEnterOrEsc, ConfirmationCloses,
                         ::testing::Values(ConfirmationClosedBy{"Enter", keysym::kReturn, true},
                                           ConfirmationClosedBy{"Esc", keysym::kEscape, false}),
                         [](const auto& info) { return std::string(info.param.how); });

// ---- a box an event brought, closed by his click on its OK

struct BoxClickedAway : KeysBackInTheTerminal {
    void SeedProgramFolder() override
    {
        KeysBackInTheTerminal::SeedProgramFolder();
        // Every message line comes in a box.
        test::WriteFile("Config/_DEMO_0.icf", "[MainWindow]\r\nLastMsgShow=2\r\n");
    }
    static QMessageBox* ShownBox()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
        return nullptr;
    }
    // The login's line has shown, in a box of its own or in the status bar:
    // the boxes so far are read and closed.
    void BoxesOfTheLoginClosed()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return LoginLineShown(); }, kWaitMs));
        ASSERT_NO_FATAL_FAILURE(Handled());
        while (QMessageBox* box = ShownBox()) {
            QTest::mouseClick(box->defaultButton(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !box->isVisible(); }, kWaitMs));
        }
    }
    // A line the server sends comes in a box, over the main window and
    // without the keyboard; he clicks its OK.
    void ABoxComesAndHeClicksItsOk()
    {
        app->AddMessage(W("Сервер недоступен."));
        QMessageBox* box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = ShownBox()) != nullptr; }, kWaitMs)) << "no box came";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box, kWaitMs));
        EXPECT_EQ(box->parentWidget(), &Main()) << "the box stood over no window";
        KeyboardInTheMainWindow("the box came");
        QPointer<QMessageBox> shown = box;
        input.Click(*box->defaultButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, kWaitMs))
            << "his click did not close the box";
        ASSERT_NO_FATAL_FAILURE(Handled());
        KeyboardInTheMainWindow("his click on the box's OK");
    }
};

TEST_F(BoxClickedAway, TheKeysAreBackInTheWindowAndTheFieldHeWorkedIn)
{
    ASSERT_NO_FATAL_FAILURE(BoxesOfTheLoginClosed());
    script.reset();

    // In the instruments' window: F2 then opens the order window.
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_NO_FATAL_FAILURE(HeIsInTheTerminal());
    ASSERT_NO_FATAL_FAILURE(ABoxComesAndHeClicksItsOk());
    ASSERT_NO_FATAL_FAILURE(F2OpensTheOrderWindow());

    // Typing a price in the form: the digit he types next goes on into it.
    QLineEdit* price = OneLotOfKdreAt("51");
    ASSERT_NE(price, nullptr) << "the order form did not take one lot of KDRE at 51";
    ASSERT_NO_FATAL_FAILURE(ABoxComesAndHeClicksItsOk());
    ASSERT_NO_FATAL_FAILURE(PointerAway());
    ASSERT_TRUE(input.Press('7'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return price->text() == QStringLiteral("517"); }, kWaitMs))
        << "his key went elsewhere: " << price->text().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), price);
}

}  // namespace
}  // namespace kestra::screen
