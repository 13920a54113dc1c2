/*
 * Drives the float spin edit as a user would, with keys, mouse clicks, the clipboard and the
 * context menu, inside a shown and active window. Each test builds its own window, acts on the
 * edit and then reads back the text and, where they matter, the caret, the value, the selection
 * and the counts of changes and beeps. The tests run as sequences: a step starts from the text and
 * caret the step before left, so reordering steps changes the expected results.
 */
#include "zivozarivid/components/FloatEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace kestra::components {
namespace {

// Hosts one edit and counts its callbacks. The callbacks hold this object's address, so it must
// stay where it was built. The counts run from construction and are not reset between steps.
class SpinEditWindow {
public:
    // The comma expression sets the C locale before the first widget is made, so both widgets
    // start under a locale whose decimal separator is a point, whatever the machine uses.
    SpinEditWindow()
        : host((QLocale::setDefault(QLocale::c()), std::make_unique<QWidget>())), edit(new TFloatSpinEdit(host.get()))
    {
        edit->OnChange = [this](TFloatSpinEdit* sender) {
            EXPECT_EQ(sender, edit);
            ++changes;
        };
        edit->Beep = [this] { ++beeps; };
        edit->setGeometry(5, 5, 120, 24);
        host->resize(200, 60);
        host->show();
        host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        edit->setFocus();
    }

    void Type(const char* keys) { QTest::keyClicks(edit, QString::fromLatin1(keys)); }

    // Declared before the edit because members are initialised in this order and the edit needs
    // its parent; the host then deletes the edit.
    std::unique_ptr<QWidget> host;
    TFloatSpinEdit* edit;
    int changes = 0;
    int beeps = 0;
};

TEST(FloatEditTest, TypingGoesThroughTheModel)
{
    SpinEditWindow w;
    EXPECT_EQ(w.edit->text(), "0.0");
    w.edit->setCursorPosition(1);
    // The digit takes the place of the lone leading zero, giving 5.0 and not 50.0.
    w.Type("5");
    EXPECT_EQ(w.edit->text(), "5.0");
    EXPECT_EQ(w.edit->cursorPosition(), 1);
    w.Type("2");
    EXPECT_EQ(w.edit->text(), "52.0");
    // Decimals full with the caret at the end: typing is blocked.
    w.edit->setCursorPosition(4);
    w.Type("7");
    EXPECT_EQ(w.edit->text(), "52.0");
    // In front of the only decimal, 7 overwrites the 0; the letter and the minus sign are refused.
    // Only the accepted 5, 2 and 7 count as changes, which makes three.
    w.edit->setCursorPosition(3);
    w.Type("7x-");
    EXPECT_EQ(w.edit->text(), "52.7");
    EXPECT_DOUBLE_EQ(w.edit->Value(), 52.7);
    EXPECT_EQ(w.changes, 3);
    // Home is swallowed; Delete in front of the point jumps it.
    QTest::keyClick(w.edit, Qt::Key_Home);
    EXPECT_EQ(w.edit->cursorPosition(), 4);
    w.edit->setCursorPosition(2);
    QTest::keyClick(w.edit, Qt::Key_Delete);
    EXPECT_EQ(w.edit->text(), "52.7");
    EXPECT_EQ(w.edit->cursorPosition(), 3);
}

TEST(FloatEditTest, PasteAndCutUseTheClipboard)
{
    SpinEditWindow w;
    w.edit->SetDigits(2);
    QClipboard* clip = QGuiApplication::clipboard();

    struct Case {
        const char* clipboard;
        const char* text;
    };
    // A comma is read as the point, a missing whole part becomes 0, and decimals are brought to
    // two places. The refused "abc" leaves the 1.25 of the case before it.
    const Case cases[] = {{"1,25", "1.25"}, {"abc", "1.25"}, {"-.5", "-0.50"}, {"3.14159", "3.14"}};
    for (const auto& c : cases) {
        clip->setText(QString::fromLatin1(c.clipboard));
        w.edit->selectAll();
        QTest::keyClick(w.edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(w.edit->text(), c.text) << c.clipboard;
    }

    // Cutting the 3 from 3.14 would leave no whole part, so a 0 fills it.
    w.edit->setSelection(0, 1);
    QTest::keyClick(w.edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w.edit->text(), "0.14");
    EXPECT_EQ(clip->text(), "3");

    // With the editor disabled, paste leaves the text alone and cut leaves the clipboard alone, so
    // the 9 survives.
    w.edit->SetEditorEnabled(false);
    clip->setText("9");
    w.edit->selectAll();
    QTest::keyClick(w.edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(w.edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w.edit->text(), "0.14");
    EXPECT_EQ(clip->text(), "9");
}

// The context menu's paste takes the road Ctrl+V takes, through the model:
// what it refuses changes nothing, and the menu holds no entry that would
// change the text behind the model's back.
TEST(FloatEditTest, TheMenusPasteGoesThroughTheModel)
{
    SpinEditWindow w;
    w.edit->SetDigits(2);
    const auto paste = [&](const char* text) {
        w.edit->selectAll();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), w.edit->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w.edit, &menu);
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failed assertion leaves only this lambda, not the test around it.
        ASSERT_NE(popup, nullptr);
        for (QAction* a : popup->actions()) {
            // Texts are compared by their beginning because an entry can carry its shortcut after
            // the name, and through QLineEdit's own translation so that they match in other
            // languages.
            EXPECT_FALSE(a->text().startsWith(QLineEdit::tr("&Undo")) || a->text().startsWith(QLineEdit::tr("&Redo")) ||
                         a->text().startsWith(QLineEdit::tr("Delete")))
                << a->text().toStdString();
            if (a->text().startsWith(QLineEdit::tr("&Paste"))) a->trigger();
        }
        popup->close();
    };
    paste("1,25");
    EXPECT_EQ(w.edit->text(), "1.25");
    paste("abc");
    EXPECT_EQ(w.edit->text(), "1.25");
    paste("3.14159");
    EXPECT_EQ(w.edit->text(), "3.14");
    // Nothing is dropped into it.
    EXPECT_FALSE(w.edit->acceptDrops());
}

TEST(FloatEditTest, UpAndDownAtTheBounds)
{
    SpinEditWindow w;
    w.edit->SetIncrement(0.5);
    w.edit->SetMinValue(-1);
    w.edit->SetUseMinValue(true);
    w.edit->SetMaxValue(1.2);
    w.edit->SetUseMaxValue(true);

    struct Step {
        Qt::Key key;  // Qt::Key_unknown: the up button; Qt::Key_Escape: the down button
        const char* text;
    };
    // Steps are held at a bound and go on from there: 1.0 + 0.5 stops at 1.2, and the next step
    // down gives 0.7, not 0.5.
    const Step steps[] = {
        {Qt::Key_Up, "0.5"},    {Qt::Key_unknown, "1.0"}, {Qt::Key_Up, "1.2"},    {Qt::Key_Up, "1.2"},
        {Qt::Key_Down, "0.7"},  {Qt::Key_Escape, "0.2"},  {Qt::Key_Down, "-0.3"}, {Qt::Key_Down, "-0.8"},
        {Qt::Key_Down, "-1.0"}, {Qt::Key_Escape, "-1.0"},
    };
    for (const auto& s : steps) {
        if (s.key == Qt::Key_unknown)
            QTest::mouseClick(w.edit->UpButton(), Qt::LeftButton);
        else if (s.key == Qt::Key_Escape)
            QTest::mouseClick(w.edit->DownButton(), Qt::LeftButton);
        else
            QTest::keyClick(w.edit, s.key);
        EXPECT_EQ(w.edit->text(), s.text);
    }
    // Ten steps make eight changes: the second one at 1.2 and the second one at -1.0 move nothing
    // and are not reported.
    EXPECT_EQ(w.changes, 8);

    w.edit->SetReadOnly(true);
    QTest::mouseClick(w.edit->UpButton(), Qt::LeftButton);
    QTest::keyClick(w.edit, Qt::Key_Down);
    w.Type("5");
    // This total covers the whole test, so it also takes in the two steps that stayed at a bound.
    EXPECT_EQ(w.beeps, 2);
    EXPECT_EQ(w.edit->text(), "-1.0");
}

TEST(FloatEditTest, ClickSelectsAllKeyboardFocusDoesNot)
{
    SpinEditWindow w;
    auto* other = new QWidget(w.host.get());
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    // Focus must be elsewhere first, or the click would not be what brings it to the edit.
    other->setFocus();
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(w.edit->selectedText(), "0.0");

    other->setFocus();
    // Placing the caret clears the selection the click made, so a selection seen afterwards could
    // only come from the Tab focus, on which a plain QLineEdit selects its text.
    w.edit->setCursorPosition(1);
    w.edit->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(w.edit->hasSelectedText());
}

}  // namespace
}  // namespace kestra::components
