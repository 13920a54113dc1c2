// A child window that goes by itself (a form whose job ended, a window an
// event closes) hands the keys back to the window the trader worked in
// before it, whether he stays in the program or is in another program while
// it goes: the main frame's title names that window, and what he types,
// as a keyboard gives it, goes where his keys were. On a real X server,
// where another X client takes the keyboard as a click into another program
// does and gives it back as a window manager does on a click on the frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "platform/ui/WorkAtTop.h"
#include "tests/common/AnotherProgram.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/platform/ui/TradersWindows.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::ui {
namespace {

class Titled final : public Document {};

struct WindowGoesByItself : ::testing::Test {
    WindowGoesByItself()
    {
        app.SetTitle("Ruzore");
        main.addToolBar(QStringLiteral("search"))->addWidget(search);
        main.setGeometry(40, 200, 900, 600);
        main.show();
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main, kestra::ui::test::kWindowSystemWaitMs));
    }
    ~WindowGoesByItself() override
    {
        for (ChildFrame* f : main.Children())
            f->close();
        test::FlushDeletes();
    }
    // A window with one field, opened by the trader's command (he clicks
    // into its field) or by an event, behind his window.
    ChildFrame* Open(const char* title, bool byAnEvent = false)
    {
        View* view = test::ViewWithAField();
        auto& doc = docs.emplace_back(std::make_unique<Titled>());
        doc->AddView(view);
        doc->SetTitle(W(title));
        auto* frame = new ChildFrame;
        frame->SetView(view);
        main.AddChild(frame);
        frame->OnUpdateFrameTitle();
        frame->setGeometry(20 * static_cast<int>(docs.size()), 10, 300, 200);
        test::ShowOpened(main, frame, byAnEvent);
        return frame;
    }
    static QLineEdit* Field(QMdiSubWindow* w) { return w->findChild<QLineEdit*>(); }
    static std::string Title(QMdiSubWindow* w) { return w ? cp1251::FromUtf8(w->windowTitle().toStdString()) : "none"; }

    Application app;
    MainFrame main;
    QLineEdit* search = new QLineEdit;
    std::vector<std::unique_ptr<Document>> docs;
};

using test::Going;
using test::kGoings;

// Where the trader's keys are when it goes.
enum class Keys { InTheWindowThatGoes, InTheSearchBox, InHisWindow };
// Where the trader is when it goes: in the program, or in another one
// (he comes back afterwards).
enum class Trader { InTheProgram, InAnotherProgram };

struct Moment {
    Keys keys;
    Trader where;
};

std::string Described(const Moment& c)
{
    const char* keys = c.keys == Keys::InTheWindowThatGoes ? "keys in the window that goes"
                       : c.keys == Keys::InTheSearchBox    ? "keys in the search box"
                                                           : "keys in his window, the one that goes opened by an event";
    return std::string(keys) + (c.where == Trader::InTheProgram ? ", in the program" : ", in another program");
}

TEST_F(WindowGoesByItself, TheWindowHeWorkedInIsActiveAgainAndHisKeysGoWhereTheyWere)
{
    const Moment cases[] = {
        {Keys::InTheWindowThatGoes, Trader::InTheProgram}, {Keys::InTheWindowThatGoes, Trader::InAnotherProgram},
        {Keys::InTheSearchBox, Trader::InTheProgram},      {Keys::InTheSearchBox, Trader::InAnotherProgram},
        {Keys::InHisWindow, Trader::InTheProgram},         {Keys::InHisWindow, Trader::InAnotherProgram},
    };
    kestra::test::AnotherProgram other;
    ASSERT_TRUE(other.Shown()) << "no other program on the screen";
    for (const Going& going : kGoings)
        for (const Moment& c : cases) {
            SCOPED_TRACE(std::string(going.how) + ", " + Described(c));
            for (ChildFrame* f : main.Children())
                f->close();
            test::FlushDeletes();
            search->clear();
            ASSERT_TRUE(test::WaitFor([&] { return search->isVisible(); }));
            // He works in the instruments' window, then in the window that
            // goes (or one an event brings up behind his).
            ChildFrame* his = Open("Финансовые инструменты");
            ChildFrame* other1 = Open("Сделки");
            ChildFrame* going1 = Open("Загрузка позиций пользователей", c.keys == Keys::InHisWindow);
            main.MdiArea()->setActiveSubWindow(other1);
            main.MdiArea()->setActiveSubWindow(his);
            if (c.keys != Keys::InHisWindow) main.MdiArea()->setActiveSubWindow(going1);
            QWidget* typing = c.keys == Keys::InTheSearchBox ? static_cast<QWidget*>(search)
                              : c.keys == Keys::InHisWindow  ? Field(his)
                                                             : Field(going1);
            QTest::mouseClick(typing, Qt::LeftButton);
            ASSERT_EQ(QApplication::focusWidget(), typing);
            test::TypeText(QStringLiteral("ab"));
            if (c.where == Trader::InAnotherProgram) {
                ASSERT_TRUE(other.TakeKeyboard()) << "the other program did not take the keyboard";
            }

            going.go(*going1);
            test::FlushDeletes();
            QCoreApplication::processEvents();

            if (c.where == Trader::InAnotherProgram) {
                EXPECT_TRUE(other.HasKeyboard()) << "the program took the keyboard back";
                ASSERT_TRUE(other.GiveKeyboardTo(main)) << "the main window did not become active";
            }
            EXPECT_EQ(Title(main.ActiveChild()), W("Финансовые инструменты"));
            EXPECT_EQ(Title(main.MdiArea()->activeSubWindow()), W("Финансовые инструменты"));
            EXPECT_EQ(main.windowTitle(), QString::fromUtf8("Ruzore - Финансовые инструменты"));
            const QWidget* keys = c.keys == Keys::InTheSearchBox ? static_cast<QWidget*>(search) : Field(his);
            EXPECT_EQ(QApplication::focusWidget(), keys) << "the keys went elsewhere";
            test::TypeText(QStringLiteral("cd"));
            const QLineEdit* typed = c.keys == Keys::InTheSearchBox ? search : Field(his);
            EXPECT_EQ(typed->text().right(2), QStringLiteral("cd")) << typed->text().toStdString();
            if (c.keys == Keys::InTheSearchBox) {
                EXPECT_EQ(Field(his)->text(), QString());
            }
        }
}

// With no window of his left, none is active when he comes back, and his
// keys are in no window an event opened.
TEST_F(WindowGoesByItself, WithNoneOfHisLeftNoneIsActiveWhenHeComesBack)
{
    kestra::test::AnotherProgram other;
    ASSERT_TRUE(other.Shown()) << "no other program on the screen";
    for (const Going& going : kGoings) {
        SCOPED_TRACE(going.how);
        for (ChildFrame* f : main.Children())
            f->close();
        test::FlushDeletes();
        ChildFrame* form = Open("Загрузка позиций пользователей");
        ChildFrame* viewer = Open("Непрочитанные оповещения", true);
        ASSERT_EQ(QApplication::focusWidget(), Field(form));
        ASSERT_TRUE(other.TakeKeyboard());
        going.go(*form);
        test::FlushDeletes();
        ASSERT_TRUE(other.GiveKeyboardTo(main));
        EXPECT_EQ(Title(main.MdiArea()->activeSubWindow()), "none");
        EXPECT_EQ(main.windowTitle(), QStringLiteral("Ruzore"));
        EXPECT_FALSE(viewer->isAncestorOf(QApplication::focusWidget())) << "the viewer has the keys";
        test::TypeText(QStringLiteral("51"));
        EXPECT_EQ(Field(viewer)->text(), QString());
    }
}

// A dialog over the main window, which has the keys, goes: closed by his Esc
// or by an event, while he is in the program or in another one. The keys
// go back to the main window, to the field he left in the window he worked
// in; when he is in another program they stay there until he comes back.
TEST_F(WindowGoesByItself, ADialogThatGoesHandsTheKeysBackToTheWindowItStoodOver)
{
    struct Closing {
        const char* how;
        bool byHisKey;
        Trader where;
    };
    const Closing closings[] = {
        {"closed by his Esc", true, Trader::InTheProgram},
        {"closed by an event", false, Trader::InTheProgram},
        {"closed by an event while he is in another program", false, Trader::InAnotherProgram},
    };
    kestra::test::AnotherProgram other;
    ASSERT_TRUE(other.Shown()) << "no other program on the screen";
    ChildFrame* his = Open("Финансовые инструменты");
    Open("Сделки");
    main.MdiArea()->setActiveSubWindow(his);
    for (const Closing& closing : closings) {
        SCOPED_TRACE(closing.how);
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main, kestra::ui::test::kWindowSystemWaitMs));
        QTest::mouseClick(Field(his), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), Field(his));
        Field(his)->clear();
        test::TypeText(QStringLiteral("ab"));

        QDialog dialog(&main);
        auto* layout = new QVBoxLayout(&dialog);
        auto* field = new QLineEdit;
        layout->addWidget(field);
        dialog.setGeometry(500, 400, 200, 80);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 10000));
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), field);
        test::TypeText(QStringLiteral("xy"));
        ASSERT_EQ(field->text(), QStringLiteral("xy"));
        if (closing.where == Trader::InAnotherProgram) {
            ASSERT_TRUE(other.TakeKeyboard()) << "the other program did not take the keyboard";
        }
        if (closing.byHisKey)
            test::PressKey(Qt::Key_Escape);
        else
            dialog.done(QDialog::Rejected);
        ASSERT_FALSE(dialog.isVisible());

        if (closing.where == Trader::InAnotherProgram) {
            // Whatever the program asked of the window system is done.
            QGuiApplication::sync();
            QCoreApplication::processEvents();
            QGuiApplication::sync();
            EXPECT_TRUE(other.HasKeyboard()) << "the program took the keyboard from the other program";
            EXPECT_FALSE(main.isActiveWindow());
            ASSERT_TRUE(other.GiveKeyboardTo(main));
        }
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main, kestra::ui::test::kWindowSystemWaitMs))
            << "the main window did not get the keys back";
        EXPECT_EQ(Title(main.MdiArea()->activeSubWindow()), W("Финансовые инструменты"));
        EXPECT_EQ(QApplication::focusWidget(), Field(his)) << "the keys went elsewhere";
        test::TypeText(QStringLiteral("cd"));
        EXPECT_EQ(Field(his)->text(), QStringLiteral("abcd"));
    }
}

}  // namespace
}  // namespace kestra::ui
