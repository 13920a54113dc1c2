// Rules every window follows: labels' access keys and windows kept on the
// screen.
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowPolicy.h"
#include "tests/platform/ui/UiTestSupport.h"
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace kestra::ui {
namespace {

// Checks texts, labels and placement by building small windows and reading back what the rules
// made of them. The stripping of marks is called directly; the other tests first create an
// Application, which installs the rules, and then make their widgets. The Cyrillic texts pass
// through one helper that reads them as UTF-8, so expected and actual strings are decoded alike.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(Mnemonics, MarksAreTakenOutOfTheShownText)
{
    // A single mark goes, a doubled one becomes one sign, and one with nothing after it stays. In
    // "&&&Да" the first two give "&" and the third is the mark of "Д", which leaves "&Да".
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"&Шаг", "Шаг"},
        {"Приме&чание", "Примечание"},
        {"Сетк&а", "Сетка"},
        {"Купля && продажа", "Купля & продажа"},
        {"&&&Да", "&Да"},
        {"Без знаков", "Без знаков"},
        {"В конце &", "В конце &"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripMnemonics(U(c.text)), U(c.shown)) << c.text;
}

// A dialog as the templates make them: a caption, then its control.
struct LabelledForm : QWidget {
    // The order of the children is what the test relies on: two captions each have their edit
    // next, while the last two labels stand together before the check box.
    LabelledForm()
    {
        auto* layout = new QVBoxLayout(this);
        step = new QLabel(U("&Шаг"), this);
        layout->addWidget(step);
        stepEdit = new QLineEdit(this);
        layout->addWidget(stepEdit);
        note = new QLabel(U("Приме&чание"), this);
        layout->addWidget(note);
        noteEdit = new QLineEdit(this);
        layout->addWidget(noteEdit);
        both = new QLabel(U("Купля && продажа"), this);
        layout->addWidget(both);
        rich = new QLabel(U("<b>&amp;Жирный</b>"), this);
        layout->addWidget(rich);
        check = new QCheckBox(U("Сетк&а"), this);
        layout->addWidget(check);
    }
    // All of these are children of the form, which deletes them; the pointers only give the test a
    // way in.
    QLabel* step;
    QLineEdit* stepEdit;
    QLabel* note;
    QLineEdit* noteEdit;
    QLabel* both;
    QLabel* rich;
    QCheckBox* check;
};

TEST(Mnemonics, LabelsPassTheFocusToTheirControlAndShowNoMark)
{
    Application app;  // installs the rules
    LabelledForm form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.step->buddy(), form.stepEdit);
    EXPECT_EQ(form.note->buddy(), form.noteEdit);
    // The next control after the last captions is the check box.
    EXPECT_EQ(form.both->buddy(), form.check);
    // The sign in rich text begins an HTML entity and is no access mark, so this label is neither
    // paired nor rewritten.
    EXPECT_EQ(form.rich->buddy(), nullptr);
    EXPECT_EQ(form.rich->text(), U("<b>&amp;Жирный</b>"));

    // Alt and the marked letter reach the control.
    form.check->setFocus();
    // The sequence made from the caption is Alt with the marked letter; key() drops the Alt, which
    // is passed separately below.
    const Qt::Key che = QKeySequence::mnemonic(U("Приме&чание"))[0].key();
    QTest::sendKeyEvent(QTest::Click, &form, che, U("ч"), Qt::AltModifier);
    EXPECT_TRUE(form.noteEdit->hasFocus());
}

TEST(Mnemonics, ALabelWithNothingAfterItShowsItsTextWithoutMarks)
{
    Application app;
    QWidget pane;
    auto* layout = new QVBoxLayout(&pane);
    auto* edit = new QLineEdit(&pane);
    layout->addWidget(edit);
    auto* last = new QLabel(U("&Итого && всё"), &pane);
    layout->addWidget(last);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    // A QLabel without a buddy draws its marks as plain signs, so here the text itself has to
    // change: the first mark goes and the doubled one becomes a single "&".
    EXPECT_EQ(last->buddy(), nullptr);
    EXPECT_EQ(last->text(), U("Итого & всё"));
}

TEST(Placement, AWindowPlacedPastTheScreenEdgeOpensInsideIt)
{
    Application app;
    // The area may not begin at zero, so the cases are reckoned from its edges. QRect::right() is
    // the last column inside: in a room 1920 wide from 0 it is 1919, so the first case starts at
    // 1819 and runs to 2118, 199 too far.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QRect placed;
        bool right, bottom, wide;  // which edge it crossed, whether it was too wide
    } cases[] = {
        {QRect(room.right() - 100, room.top() + 20, 300, 200), true, false, false},
        {QRect(room.left() - 50, room.bottom() - 10, 300, 200), false, true, false},
        {QRect(room.left() + 10, room.top() + 10, room.width() + 100, 200), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placed.x());
        Dialog dlg;
        dlg.setGeometry(c.placed);
        dlg.show();
        // Read straight after show() with no wait, so the window must already have been moved by
        // then. The frame is measured, not just the contents.
        const QRect frame = dlg.frameGeometry();
        EXPECT_TRUE(room.contains(frame));
        if (c.right) {
            // Flush with the edge: the window is moved no further than it has to be.
            EXPECT_EQ(frame.right(), room.right());
        }
        if (c.bottom) {
            EXPECT_EQ(frame.bottom(), room.bottom());
        }
        if (c.wide) {
            EXPECT_EQ(frame.width(), room.width());
        } else {
            // A window that fits is moved, not shrunk.
            EXPECT_EQ(dlg.width(), 300);
        }
        EXPECT_EQ(dlg.height(), 200);
        dlg.hide();
    }
}

TEST(StandardDialogs, MessageBoxesAndToolkitTextsSpeakRussian)
{
    Application app;
    QMessageBox box;
    box.addButton(QMessageBox::Save);
    // The toolkit's own button, translated.
    EXPECT_EQ(box.button(QMessageBox::Save)->text().remove(QLatin1Char('&')), U("Сохранить"));
}

}  // namespace
}  // namespace kestra::ui
