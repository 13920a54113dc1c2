#include "zivozarivid/components/KestraIpEdit.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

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
