#include "zivozarivid/components/KestraIpEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace kestra::components {
namespace {

// A shown, active window holding the edit, so that keys go where the focus is.
class IpEditWindow {
public:
    IpEditWindow() : host(std::make_unique<QWidget>()), edit(new TKestraIpEdit(host.get()))
    {
        edit->Beep = [this] { ++beeps; };
        host->resize(200, 60);
        host->show();
        host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        edit->IPfield1()->setFocus();
    }

    // Each key goes to the control that has the focus at that moment, as a
    // user's typing does.
    void Type(const QString& keys)
    {
        for (QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    QStringList Fields() const
    {
        return {edit->IPfield1()->text(), edit->IPfield2()->text(), edit->IPfield3()->text(), edit->IPfield4()->text()};
    }
    QWidget* Focus() const { return QApplication::focusWidget(); }

    std::unique_ptr<QWidget> host;
    TKestraIpEdit* edit;
    int beeps = 0;
};

TEST(KestraIpEditTest, AddressesTypedInOneGo)
{
    struct Case {
        const char* keys;
        QStringList fields;
    };
    const Case cases[] = {
        {"192.168.1.1", {"192", "168", "1", "1"}},
        {"10.1.1.1", {"10", "1", "1", "1"}},
        {"255.255.255.255", {"255", "255", "255", "255"}},
        {"1.22.333.4", {"1", "22", "255", "4"}},
        {"999", {"255", "", "", ""}},
        {"1a.b2.-3.4.5x", {"1", "2", "3", "45"}},
    };
    for (const auto& c : cases) {
        IpEditWindow w;
        w.Type(QString::fromLatin1(c.keys));
        EXPECT_EQ(w.Fields(), c.fields) << c.keys;
    }
}

// A paste into a number field, by Ctrl+V, the context menu or a drop, is
// taken whole where the field holds it as digits, and refused with a beep
// otherwise: never cut to the field's three digits, never taken with a letter.
TEST(KestraIpEditTest, APasteIsTakenWholeOrRefused)
{
    struct Case {
        const char* pasted;
        const char* field;
        int beeps;
    };
    const Case cases[] = {{"12", "12", 0}, {"1234", "", 1}, {"1a", "", 1}, {"", "", 0}};
    for (const char* road : {"Ctrl+V", "menu", "drop"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road) + " \"" + c.pasted + "\"");
            IpEditWindow w;
            QLineEdit* field = w.edit->IPfield1();
            const QString text = QString::fromLatin1(c.pasted);
            if (std::string(road) == "Ctrl+V") {
                QGuiApplication::clipboard()->setText(text);
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            } else if (std::string(road) == "menu") {
                QGuiApplication::clipboard()->setText(text);
                QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
                QApplication::sendEvent(field, &menu);
                auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(popup, nullptr);
                for (QAction* a : popup->actions())
                    if (a->text().startsWith(QLineEdit::tr("&Paste"))) a->trigger();
                popup->close();
            } else {
                QMimeData data;
                data.setText(text);
                QDragEnterEvent enter(field->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(field, &enter);
                QDropEvent drop(QPointF(field->rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(field, &drop);
            }
            EXPECT_EQ(field->text().toStdString(), c.field);
            EXPECT_EQ(w.beeps, c.beeps);
        }
    }
}

TEST(KestraIpEditTest, ThirdDigitMovesOnAndDotAfterItIsIgnored)
{
    IpEditWindow w;
    w.Type("192");
    EXPECT_EQ(w.Focus(), w.edit->IPfield2());
    w.Type(".");
    EXPECT_EQ(w.Focus(), w.edit->IPfield2());
    // A "." in a field with text moves on as always.
    w.Type("7.");
    EXPECT_EQ(w.Focus(), w.edit->IPfield3());
    // In the last field a "." does nothing.
    w.Type("1.2.");
    EXPECT_EQ(w.Focus(), w.edit->IPfield4());
    EXPECT_EQ(w.Fields(), (QStringList{"192", "7", "1", "2"}));
}

TEST(KestraIpEditTest, BackspaceAtTheStart)
{
    IpEditWindow w;
    w.Key(Qt::Key_Backspace);
    EXPECT_EQ(w.beeps, 1);
    EXPECT_EQ(w.Focus(), w.edit->IPfield1());

    w.Type("10.20.");
    ASSERT_EQ(w.Focus(), w.edit->IPfield3());
    w.Key(Qt::Key_Backspace);
    EXPECT_EQ(w.Focus(), w.edit->IPfield2());
    EXPECT_EQ(w.edit->IPfield2()->selectedText(), "20");
    EXPECT_EQ(w.beeps, 1);
    // Inside a field Backspace erases as usual.
    w.edit->IPfield2()->setCursorPosition(2);
    w.Key(Qt::Key_Backspace);
    EXPECT_EQ(w.edit->IPfield2()->text(), "2");
}

TEST(KestraIpEditTest, ArrowsMoveOnlyFromTheEdges)
{
    IpEditWindow w;
    w.Type("12");
    // Typing clears the edge: the first right arrow at the end notes it, the
    // next one moves on.
    w.Key(Qt::Key_Right);
    EXPECT_EQ(w.Focus(), w.edit->IPfield1());
    w.Key(Qt::Key_Right);
    EXPECT_EQ(w.Focus(), w.edit->IPfield2());

    w.edit->IPfield4()->setText("34");
    w.edit->IPfield4()->setFocus();
    w.Key(Qt::Key_Home);  // reaches position 0: the edge is noted
    EXPECT_EQ(w.Focus(), w.edit->IPfield4());
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_Left);  // back at 0 with the edge still noted
    EXPECT_EQ(w.Focus(), w.edit->IPfield3());
}

TEST(KestraIpEditTest, DotsSendTheFocusToTheFirstField)
{
    IpEditWindow w;
    w.edit->IPfield3()->setFocus();
    QTest::mouseClick(w.edit->Dot2(), Qt::LeftButton);
    EXPECT_EQ(w.Focus(), w.edit->IPfield1());
    EXPECT_EQ(w.edit->Dot2()->text(), " .");
    EXPECT_TRUE(w.edit->HasComponent("b3"));
    EXPECT_TRUE(w.edit->HasComponent("IPfield4"));
    EXPECT_FALSE(w.edit->HasComponent("Dot3"));
    EXPECT_FALSE(w.edit->HasComponent("ipfield1"));
    EXPECT_EQ(w.edit->geometry(), QRect(39, 26, 125, 23));
    EXPECT_EQ(w.edit->IPfield2()->geometry(), QRect(32, 1, 25, 16));
}

}  // namespace
}  // namespace kestra::components
