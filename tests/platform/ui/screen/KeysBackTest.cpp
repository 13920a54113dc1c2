// Dialogs and boxes made without a parent stand over the window the trader
// works in, and every dialog and box that goes, closed by his Enter or Esc
// or by his click on its button, leaves the X server's keyboard in that
// window: what he types next, as X key events, reaches the field he left
// there, whatever lies under the pointer. On a real X server without a
// window manager (and under one, tests/platform/ui/screen/CMakeLists.txt),
// the keys and clicks given as X events and the keyboard's window read
// from the X server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/WinIds.h"
#include "tests/common/RealInput.h"
#include "tests/platform/ui/TradersWindows.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::ui {
namespace {

using kestra::test::RealInput;
namespace keysym = kestra::test::keysym;

class HisDocument final : public Document {};

// Runs `act` on a top-level window that `matches` once it has shown, from
// whatever event loop runs then: a modal dialog runs one of its own, out of
// which the test cannot look.
class WhenShown final : public QObject {
public:
    WhenShown(std::function<bool(QWidget&)> matches, std::function<void(QWidget&)> act)
        : matches_(std::move(matches)), act_(std::move(act))
    {
        qApp->installEventFilter(this);
    }
    bool Acted() const { return acted_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !object->isWidgetType() || acted_) return false;
        auto* w = static_cast<QWidget*>(object);
        if (!w->isWindow() || !matches_(*w)) return false;
        acted_ = true;
        QPointer<QWidget> shown = w;
        QTimer::singleShot(0, this, [this, shown] {
            if (shown) act_(*shown);
        });
        return false;
    }

private:
    std::function<bool(QWidget&)> matches_;
    std::function<void(QWidget&)> act_;
    bool acted_ = false;
};

struct KeysBack : ::testing::Test {
    KeysBack()
    {
        app.SetTitle("Ruzore");
        main.setGeometry(40, 100, 700, 500);
        main.show();
        auto* view = test::ViewWithAField();
        doc.AddView(view);
        doc.SetTitle(W("Финансовые инструменты"));
        his = new ChildFrame;
        his->SetView(view);
        main.AddChild(his);
        his->setGeometry(10, 10, 300, 200);
        test::ShowOpened(main, his, false);
        field = his->findChild<QLineEdit*>();
    }
    ~KeysBack() override
    {
        for (ChildFrame* f : main.Children())
            f->close();
        test::FlushDeletes();
    }
    // He works in his window: the X server's keyboard is in the main
    // window, the keys in his field, which holds "ab".
    void HeTypesInHisWindow()
    {
        ASSERT_TRUE(input.Ready()) << "the X server takes no fake input";
        main.activateWindow();
        ASSERT_TRUE(input.WaitForKeyboardIn(main, kWaitMs)) << "the main window did not get the keyboard";
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main, kWaitMs));
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), field);
        field->setText(QStringLiteral("ab"));
    }
    // A key pressed once the X server's keyboard is in `window`.
    void PressIn(QWidget& window, std::uint32_t key)
    {
        ASSERT_TRUE(input.WaitForKeyboardIn(window, kWaitMs)) << "the dialog did not get the keyboard";
        ASSERT_TRUE(input.Press(key));
    }
    // After the dialog or box went: the X server's keyboard is in the main
    // window, and a digit he types, with the pointer away from every window
    // of the program, reaches his field.
    void HisKeysAreBack()
    {
        test::FlushDeletes();
        EXPECT_TRUE(input.WaitForKeyboardIn(main, kWaitMs))
            << "the X server's keyboard is in window " << input.KeyboardWindow() << ", not in the main window "
            << main.winId();
        input.MovePointer(QPoint(input.ScreenSize().width() - 2, input.ScreenSize().height() - 2));
        ASSERT_TRUE(input.Press('7'));
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("ab7"); }, kWaitMs))
            << "his key went elsewhere: " << field->text().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), field);
    }

    static constexpr int kWaitMs = 10000;
    Application app;
    MainFrame main;
    HisDocument doc;
    ChildFrame* his = nullptr;
    QLineEdit* field = nullptr;
    RealInput input;
};

// A dialog of the program's, made without a parent, with a default button.
class PlainDialog final : public Dialog {
public:
    PlainDialog() : Dialog(4242)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLineEdit);
        auto* ok = new QPushButton(QStringLiteral("OK"));
        ok->setDefault(true);
        SetControlId(ok, IDOK);
        connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
        layout->addWidget(ok);
    }
};

struct ClosedBy {
    const char* how;
    std::uint32_t key;
    int result;
};
const ClosedBy kKeys[] = {{"Enter", keysym::kReturn, IDOK}, {"Esc", keysym::kEscape, IDCANCEL}};

TEST_F(KeysBack, ADialogMadeWithoutAParentStandsOverHisWindowAndGivesTheKeysBackWhenHisKeyClosesIt)
{
    for (const ClosedBy& closed : kKeys) {
        SCOPED_TRACE(closed.how);
        ASSERT_NO_FATAL_FAILURE(HeTypesInHisWindow());
        PlainDialog dialog;
        QWidget* parentWhenShown = nullptr;
        WhenShown hand([&](QWidget& w) { return &w == &dialog; },
                       [&](QWidget& w) {
                           parentWhenShown = w.parentWidget();
                           PressIn(w, closed.key);
                       });
        EXPECT_EQ(dialog.DoModal(), closed.result);
        ASSERT_TRUE(hand.Acted()) << "the dialog did not show";
        EXPECT_EQ(parentWhenShown, &main) << "the dialog stood over no window";
        HisKeysAreBack();
    }
}

TEST_F(KeysBack, ABoxMadeWithoutAParentStandsOverHisWindowAndGivesTheKeysBackWhenHisKeyClosesIt)
{
    for (const ClosedBy& closed : kKeys) {
        SCOPED_TRACE(closed.how);
        ASSERT_NO_FATAL_FAILURE(HeTypesInHisWindow());
        QWidget* parentWhenShown = nullptr;
        WhenShown hand([](QWidget& w) { return qobject_cast<QMessageBox*>(&w) != nullptr; },
                       [&](QWidget& w) {
                           parentWhenShown = w.parentWidget();
                           PressIn(w, closed.key);
                       });
        MessageBoxRequest request;
        request.text = W("Заявка не отправлена");
        request.buttons = MbButtons::OkCancel;
        EXPECT_EQ(ModalRunner::Modal(request, nullptr).button, closed.result);
        ASSERT_TRUE(hand.Acted()) << "the box did not show";
        EXPECT_EQ(parentWhenShown, &main) << "the box stood over no window";
        HisKeysAreBack();
    }
}

// A box an event brings stands without the keyboard; his click on its OK
// gives it the keyboard for as long as the click lasts, and closes it.
TEST_F(KeysBack, ABoxAnEventBroughtGivesTheKeysBackWhenHisClickClosesIt)
{
    QtMessageBoxService boxes;
    for (QWidget* named : {static_cast<QWidget*>(&main), static_cast<QWidget*>(nullptr)}) {
        SCOPED_TRACE(named ? "shown over the main window" : "shown without a window named");
        ASSERT_NO_FATAL_FAILURE(HeTypesInHisWindow());
        bool closed = false;
        boxes.ShowAside(W("Сервер недоступен."), MbIcon::Information, named, [&] { closed = true; });
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), &main) << "the box stood over no window";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box, kWaitMs));
        EXPECT_TRUE(input.KeyboardIn(main)) << "the box took the keyboard as it came";

        input.Click(*box->defaultButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, kWaitMs)) << "his click did not close the box";
        HisKeysAreBack();
    }
}

}  // namespace
}  // namespace kestra::ui
