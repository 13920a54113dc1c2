// Key rules of the number, time and password edits and the completion of
// the combo boxes; then the widgets driven by typed keys.
#include "terminal/shell/InputControls.h"
#include "platform/Cp1251.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/platform/ui/UiTestSupport.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace kestra;

namespace {

struct Typed {
    std::string text;
    int beeps = 0;
};

// Types the characters one by one at the end of an initially empty edit.
Typed TypeNumber(std::string_view keys, const NumEditOptions& o)
{
    Typed t;
    EditState s;
    for (char c : keys) {
        KeyOutcome out = NumEditKey(s, c, o);
        t.beeps += out.beep;
        if (out.accepted)
            s = out.state;
        else
            EXPECT_EQ(out.state, s);
    }
    t.text = s.text;
    return t;
}

NumEditOptions Real() { return {false, 9, true, 2, false}; }
NumEditOptions Whole() { return {false, 9, false, 0, false}; }
NumEditOptions Signed() { return {true, 9, true, 2, false}; }

struct Beeps {
    int count = 0;
    Beeps()
    {
        SetInputBeep([this] { ++count; });
    }
    ~Beeps() { SetInputBeep(nullptr); }
};

}  // namespace

TEST(NumEditKeys, Table)
{
    struct Case {
        const char* keys;
        NumEditOptions options;
        const char* text;
        int beeps;
    };
    const Case cases[] = {
        {"1234567", Real(), "1234567", 0},
        {"12345678", Real(), "1234567", 1},  // seven digits plus two decimals reach nine
        {"1234567.12", Real(), "1234567.12", 0},
        {"12.345", Real(), "12.34", 1},
        {"12.3.", Real(), "12.3", 1},
        {"12,3,", Real(), "12,3", 1},
        {"12,.", Real(), "12,", 1},
        {".5", Real(), "0.5", 0},
        {"1.2", Whole(), "12", 1},
        {"1,2", Whole(), "12", 1},
        {"1a", Real(), "1", 1},
        {"05", Real(), "5", 0},
        {"00", Real(), "0", 0},
        {"1234567890123", Whole(), "1234567890123", 0},  // whole numbers have no digit limit
        // More digits than a double keeps: the number typed, not its nearest double.
        {"12345678901234567", Whole(), "12345678901234567", 0},
        {"99999999999999999", Whole(), "99999999999999999", 0},
        {"0010000000000000001", Whole(), "10000000000000001", 0},
        {"12345678901234567.5", {false, 64, true, 2, false}, "12345678901234567.5", 0},
        {"-5", Real(), "5", 1},  // no minus without allow-minus
        {"-0", Signed(), "-0", 0},
        {"-", Signed(), "-", 0},
        {"-12.5", Signed(), "-12.5", 0},
        {"5-", Signed(), "5", 0},  // a minus after the start is refused silently
        {"--5", Signed(), "-5", 0},
    };
    for (const Case& c : cases) {
        const Typed t = TypeNumber(c.keys, c.options);
        EXPECT_EQ(t.text, c.text) << c.keys;
        EXPECT_EQ(t.beeps, c.beeps) << c.keys;
    }
}

TEST(NumEditKeys, BackspaceAndEditingInside)
{
    const NumEditOptions o = Real();
    KeyOutcome out = NumEditKey({"12", 2, 2}, kBackspace, o);
    EXPECT_TRUE(out.accepted);
    EXPECT_EQ(out.state, (EditState{"1", 1, 1}));
    out = NumEditKey({"1", 1, 1}, kBackspace, o);
    EXPECT_EQ(out.state.text, "");
    // A full fraction refuses digits after the separator, not before it.
    out = NumEditKey({"12.34", 5, 5}, '5', o);
    EXPECT_FALSE(out.accepted);
    EXPECT_TRUE(out.beep);
    out = NumEditKey({"12.34", 1, 1}, '5', o);
    EXPECT_TRUE(out.accepted);
    EXPECT_EQ(out.state, (EditState{"152.34", 2, 2}));
    // A minus only at the start, only once.
    EXPECT_FALSE(NumEditKey({"5", 1, 1}, '-', Signed()).beep);
    EXPECT_EQ(NumEditKey({"5", 0, 0}, '-', Signed()).state, (EditState{"-5", 1, 1}));
}

// A value shown with digit groups is the number without its blanks: a key
// typed into it keeps every digit, and the caret stays where it was typed.
TEST(NumEditKeys, AGroupedValueKeepsItsDigits)
{
    const NumEditOptions wide{false, 64, true, 2, false};
    struct Case {
        EditState before;
        char key;
        NumEditOptions options;
        EditState after;
    };
    const Case cases[] = {
        {{"1 234 567.89", 3, 3}, '5', wide, {"12534567.89", 3, 3}},
        {{"1 234 567", 9, 9}, '0', Whole(), {"12345670", 8, 8}},
        {{"1 234 567", 9, 9}, kBackspace, Whole(), {"123456", 6, 6}},
        {{"12 345", 0, 0}, '9', Whole(), {"912345", 1, 1}},
        {{"1'234.5", 7, 7}, '1', wide, {"1234.51", 7, 7}},
    };
    for (const Case& c : cases) {
        const KeyOutcome out = NumEditKey(c.before, c.key, c.options);
        EXPECT_TRUE(out.accepted) << c.before.text << " + " << c.key;
        EXPECT_EQ(out.state, c.after) << c.before.text << " + " << c.key;
    }
}

// A key typed over selected text replaces it, and is judged by the text it
// makes: an edit that holds its most digits takes a new value typed over
// them; what the replaced text would still refuse, it refuses.
TEST(NumEditKeys, AKeyOverASelectionIsJudgedByTheTextItMakes)
{
    struct Case {
        EditState before;
        char key;
        NumEditOptions options;
        bool accepted;
        std::string text;
    };
    const Case cases[] = {
        // Seven whole digits and two decimals are the nine digits of the edit.
        {{"1234567", 0, 7}, '1', Real(), true, "1"},
        {{"1234567.12", 0, 10}, '5', Real(), true, "5"},
        {{"1234567,12", 0, 10}, '9', Real(), true, "9"},
        {{"1234567", 6, 7}, '8', Real(), true, "1234568"},
        {{"1234567", 0, 3}, '9', Real(), true, "94567"},
        {{"1234567.12", 8, 10}, '3', Real(), true, "1234567.3"},
        // A separator typed over the one selected, a minus over the one selected.
        {{"12.34", 2, 3}, ',', Real(), true, "12,34"},
        {{"-1234567", 0, 8}, '-', Signed(), true, "-"},
        // The same keys where no selection makes room.
        {{"1234567", 7, 7}, '1', Real(), false, "1234567"},
        {{"1234567", 0, 0}, '1', Real(), false, "1234567"},
        {{"1234567.12", 10, 10}, '3', Real(), false, "1234567.12"},
        // What the replaced text still refuses.
        {{"1234567", 0, 7}, 'x', Real(), false, "1234567"},
        {{"1234567", 1, 3}, '-', Signed(), false, "1234567"},
        {{"12.34", 0, 1}, '.', Real(), false, "12.34"},
    };
    for (const Case& c : cases) {
        const KeyOutcome out = NumEditKey(c.before, c.key, c.options);
        const std::string where = c.before.text + " [" + std::to_string(c.before.selStart) + "," +
                                  std::to_string(c.before.selEnd) + ") + " + c.key;
        EXPECT_EQ(out.accepted, c.accepted) << where;
        EXPECT_EQ(out.state.text, c.text) << where;
        if (!c.accepted) {
            EXPECT_EQ(out.state, c.before) << where;
        }
    }
}

// An edit at its limit inserts nothing: with no selection a full edit takes
// no character, wherever its caret stands, and keeps every digit it holds; a
// key typed over selected text replaces it. The same for every rule: digits,
// a price, a sum and a coefficient, a signed number, a password and a time.
TEST(EditLimit, AFullEditTakesAKeyOnlyOverASelection)
{
    const NumEditOptions price = Real();
    const NumEditOptions sum{false, 64, true, 2, false};
    const NumEditOptions coefficient{false, 64, true, 6, false};
    const NumEditOptions signedWhole{true, 9, false, 0, false};
    enum class Rule { Number, Password, Time };
    struct Case {
        const char* what;
        Rule rule;
        NumEditOptions options;
        int limit;
        EditState before;
        char key;
        std::string text;  // the edit's text afterwards
    };
    const Case cases[] = {
        {"digits, at the start", Rule::Number, Whole(), 10, {"1234567890", 0, 0}, '5', "1234567890"},
        {"digits, inside", Rule::Number, Whole(), 10, {"1234567890", 3, 3}, '5', "1234567890"},
        {"digits, at the end", Rule::Number, Whole(), 10, {"1234567890", 10, 10}, '5', "1234567890"},
        {"digits, over the first", Rule::Number, Whole(), 10, {"1234567890", 0, 1}, '5', "5234567890"},
        {"digits, over all", Rule::Number, Whole(), 10, {"1234567890", 0, 10}, '5', "5"},
        {"digits, one short", Rule::Number, Whole(), 10, {"123456789", 0, 0}, '5', "5123456789"},
        {"digits, backspace", Rule::Number, Whole(), 10, {"1234567890", 10, 10}, kBackspace, "123456789"},
        {"a minus before full digits", Rule::Number, signedWhole, 10, {"1234567890", 0, 0}, '-', "1234567890"},
        {"a minus over the first digit", Rule::Number, signedWhole, 10, {"1234567890", 0, 1}, '-', "-234567890"},
        {"a price, at the start", Rule::Number, price, 10, {"1234567.89", 0, 0}, '5', "1234567.89"},
        {"a price, over its decimals", Rule::Number, price, 10, {"1234567.89", 8, 10}, '5', "1234567.5"},
        {"a sum, at the start", Rule::Number, sum, 16, {"1234567890123.45", 0, 0}, '5', "1234567890123.45"},
        {"a sum, before its separator", Rule::Number, sum, 16, {"1234567890123.45", 13, 13}, '5', "1234567890123.45"},
        {"a sum, over its first digit", Rule::Number, sum, 16, {"1234567890123.45", 0, 1}, '5', "5234567890123.45"},
        {"whole digits, a separator at the end", Rule::Number, sum, 10, {"1234567890", 10, 10}, ',', "1234567890"},
        {"a coefficient, inside", Rule::Number, coefficient, 16, {"123456789.123456", 4, 4}, '7', "123456789.123456"},
        {"a coefficient, over two digits",
         Rule::Number,
         coefficient,
         16,
         {"123456789.123456", 4, 6},
         '7',
         "12347789.123456"},
        {"a password, at the start", Rule::Password, {}, 12, {"ABCDEFGHIJKL", 0, 0}, 'Z', "ABCDEFGHIJKL"},
        {"a password, over the first", Rule::Password, {}, 12, {"ABCDEFGHIJKL", 0, 1}, 'Z', "ZBCDEFGHIJKL"},
        {"a time, at the start", Rule::Time, {}, 8, {"12:34:56", 0, 0}, '9', "12:34:56"},
        {"a time without a limit", Rule::Time, {}, 0, {"12:34:56", 0, 0}, '9', "91:23:45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyOutcome ruled;
        switch (c.rule) {
        case Rule::Number: ruled = NumEditKey(c.before, c.key, c.options); break;
        case Rule::Password: ruled = {PwdEditAccepts(c.key), false, InsertChar(c.before, c.key)}; break;
        case Rule::Time: ruled = DateEditKey(c.before, c.key); break;
        }
        const KeyOutcome out = WithinLimit(c.before, c.key, ruled, c.limit);
        EXPECT_EQ(out.accepted ? out.state.text : c.before.text, c.text);
        if (!out.accepted) {
            EXPECT_EQ(out.state, c.before);
        }
    }
}

TEST(NumEditKeys, ValueText)
{
    EXPECT_EQ(FormatNumEditValue(1234567.891, 2, false), "1234567.89");
    EXPECT_EQ(FormatNumEditValue(1234567.891, 2, true), "1 234 567.89");
    EXPECT_EQ(FormatNumEditValue(-5, 0, true), "-5");
}

TEST(DateEditKeys, DigitsOneToSix)
{
    struct Step {
        char c;
        const char* text;
        int caret;
    };
    const Step steps[] = {
        {'1', "1::", 1},     {'2', "12::", 3},     {'3', "12:3:", 4},    {'4', "12:34:", 6},
        {'5', "12:34:5", 7}, {'6', "12:34:56", 8}, {'7', "12:34:56", 8}, {'x', "12:34:56", 8},
    };
    EditState s;
    for (const Step& step : steps) {
        KeyOutcome out = DateEditKey(s, step.c);
        EXPECT_FALSE(out.beep) << step.c;
        if (out.accepted) s = out.state;
        EXPECT_EQ(s.text, step.text) << step.c;
        EXPECT_EQ(s.selStart, step.caret) << step.c;
        EXPECT_EQ(s.selEnd, step.caret) << step.c;
    }
    KeyOutcome back = DateEditKey(s, kBackspace);
    EXPECT_EQ(back.state.text, "12:34:5");  // backspace is not rebuilt
}

TEST(PwdEditKeys, LatinLettersAndDigitsOnly)
{
    for (char c : std::string("AZaz09") + kBackspace)
        EXPECT_TRUE(PwdEditAccepts(c)) << c;
    for (char c : W("Жж") + " -._@")
        EXPECT_FALSE(PwdEditAccepts(c)) << c;
}

TEST(ComboCompletion, Table)
{
    const std::vector<std::string> items{"ABC", "ABCD", "XY"};
    struct Case {
        EditState typed;
        int index;
        EditState shown;
    };
    const Case
        cases[] =
            {
                {{"A", 1, 1}, 0, {"ABC", 1, 3}},     {{"AB", 2, 2}, 0, {"ABC", 2, 3}},
                {{"ABCD", 4, 4}, 1, {"ABCD", 4, 4}}, {{"abc", 3, 3}, 0, {"ABC", 3, 3}},
                {{"AB", 1, 1}, 0, {"ABC", 1, 1}},  // caret inside the typed text: selection kept
                {{"Q", 1, 1}, -1, {"Q", 1, 1}},      {{"", 0, 0}, -1, {"", 0, 0}},
            };
    for (const Case& c : cases) {
        Completion got = CompleteComboText(items, c.typed);
        EXPECT_EQ(got.index, c.index) << c.typed.text;
        EXPECT_EQ(got.state, c.shown) << c.typed.text;
    }
}

TEST(InputWidgets, NumberEditTyped)
{
    Beeps beeps;
    CNumEdit edit;
    edit.realMode = true;
    edit.decimals = 2;
    QTest::keyClicks(&edit, "12.345");
    EXPECT_EQ(edit.text(), "12.34");
    EXPECT_EQ(beeps.count, 1);
    EXPECT_TRUE(edit.IsPositive());
    edit.groupDigits = true;
    edit.SetValue(98765.4321, 1);
    EXPECT_EQ(edit.text().toStdString(), "98 765.4");
    EXPECT_EQ(edit.decimals, 1);
}

TEST(InputWidgets, TimeEditTyped)
{
    CDateEdit edit;
    QTest::keyClicks(&edit, "1234567");
    EXPECT_EQ(edit.text(), "12:34:56");
}

TEST(InputWidgets, PasswordEditRefusesCyrillicAndSpace)
{
    Beeps beeps;
    CPwdEdit edit;
    QTest::keyClick(&edit, 'a');
    QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("Ж"));
    QApplication::sendEvent(&edit, &cyrillic);
    QTest::keyClicks(&edit, " 1");
    EXPECT_EQ(edit.text(), "a1");
    EXPECT_EQ(beeps.count, 2);
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    edit.SetUpperCase(true);
    QTest::keyClicks(&edit, "b");
    EXPECT_EQ(edit.text(), "a1B");
}

// A number edit of ten characters and a password edit of twelve, full, as a
// keyboard reaches them: Home and a digit change nothing, the digit typed
// over the first character selected replaces it; a plain edit of five
// characters behaves the same.
TEST(InputWidgets, AFullEditTakesAKeyOnlyOverASelection)
{
    struct Case {
        const char* what;
        std::function<QLineEdit*(QWidget&)> make;
        const char* full;
        const char* key;
        const char* replaced;
    };
    const Case cases[] = {
        {"digits",
         [](QWidget& w) {
             auto* e = new CNumEdit(&w);
             e->setMaxLength(10);
             return e;
         },
         "1234567890", "5", "5234567890"},
        {"a price",
         [](QWidget& w) {
             auto* e = new CNumEdit(&w);
             e->realMode = true;
             e->decimals = 2;
             e->maxDigits = 64;
             e->setMaxLength(10);
             return e;
         },
         "1234567.89", "5", "5234567.89"},
        {"a password",
         [](QWidget& w) {
             auto* e = new CPwdEdit(&w);
             e->setMaxLength(12);
             return e;
         },
         "ABCDEFGHIJKL", "z", "zBCDEFGHIJKL"},
        {"a text",
         [](QWidget& w) {
             auto* e = new QLineEdit(&w);
             e->setMaxLength(5);
             return e;
         },
         "MK005", "Z", "ZK005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        QLineEdit* edit = c.make(window);
        ASSERT_EQ(ui::test::KeyboardFocus(*edit), edit);
        ui::test::TypeText(QString::fromLatin1(c.full));
        ASSERT_EQ(edit->text().toStdString(), c.full);
        ui::test::PressKey(Qt::Key_Home);
        ui::test::TypeText(QString::fromLatin1(c.key));
        EXPECT_EQ(edit->text().toStdString(), c.full) << "at the start";
        ui::test::PressKey(Qt::Key_Right);
        ui::test::PressKey(Qt::Key_Right);
        ui::test::TypeText(QString::fromLatin1(c.key));
        EXPECT_EQ(edit->text().toStdString(), c.full) << "inside";
        ui::test::PressKey(Qt::Key_Home);
        ui::test::PressKey(Qt::Key_Right, Qt::ShiftModifier);
        ui::test::TypeText(QString::fromLatin1(c.key));
        EXPECT_EQ(edit->text().toStdString(), c.replaced) << "over the first character";
    }
}

// Text put in at once goes through the edit's rule and limit as the same
// characters typed one after another would, and is taken whole or refused
// whole: never cut to the limit, never taken unjudged.
TEST(EditPaste, GoesThroughTheRuleAndTheLimitWhole)
{
    const NumEditOptions digits{false, 10, false, 0, false};
    const NumEditOptions price{false, 64, true, 2, false};
    const auto number = [](const NumEditOptions& o) {
        return [o](const EditState& s, char c) { return NumEditKey(s, c, o); };
    };
    const auto time = [](const EditState& s, char c) { return DateEditKey(s, c); };
    const auto groups = [](char c) { return c == ' '; };
    const auto colons = [](char c) { return c == ':'; };
    struct Case {
        const char* what;
        EditState before;
        const char* pasted;
        std::function<KeyOutcome(const EditState&, char)> rule;
        int limit;
        std::function<bool(char)> passedOver;
        bool taken;
        const char* after;
    };
    const Case cases[] = {
        {"eleven digits into ten", {}, "12345678901", number(digits), 10, groups, false, ""},
        {"letters after digits", {}, "123abc", number(digits), 10, groups, false, ""},
        {"ten digits", {}, "1234567890", number(digits), 10, groups, true, "1234567890"},
        {"digit groups", {}, "1 234 567", number(digits), 10, groups, true, "1234567"},
        {"a price with a comma", {}, "285,5", number(price), 10, groups, true, "285,5"},
        {"a decimal too many", {}, "285.555", number(price), 10, groups, false, ""},
        {"over a selection", {"1234", 1, 3}, "99", number(digits), 10, groups, true, "1994"},
        {"a full edit's selection replaced", {"1234567890", 0, 10}, "55", number(digits), 10, groups, true, "55"},
        {"past the limit after what is there",
         {"12345678", 8, 8},
         "123",
         number(digits),
         10,
         groups,
         false,
         "12345678"},
        {"a line break", {}, "12\n3", number(digits), 10, groups, false, ""},
        {"a time with its colons", {}, "12:34:56", time, 8, colons, true, "12:34:56"},
        {"a time with a letter", {}, "12:3x", time, 8, colons, false, ""},
        {"a password of Latin letters",
         {},
         "abc1",
         [](const EditState& s, char c) {
             return PwdEditAccepts(c) ? KeyOutcome{true, false, InsertChar(s, c)} : KeyOutcome{false, true, s};
         },
         12,
         {},
         true,
         "abc1"},
        {"a password with a blank",
         {},
         "ab c",
         [](const EditState& s, char c) {
             return PwdEditAccepts(c) ? KeyOutcome{true, false, InsertChar(s, c)} : KeyOutcome{false, true, s};
         },
         12,
         {},
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyOutcome out = PasteThrough(c.before, c.pasted, c.rule, c.limit, c.passedOver);
        EXPECT_EQ(out.accepted, c.taken);
        EXPECT_EQ(out.beep, !c.taken);
        EXPECT_EQ(out.state.text, c.taken ? std::string(c.after) : c.before.text);
    }
}

// The roads a paste takes into a number edit of ten digits: Ctrl+V and
// Shift+Insert at the focus, the context menu's "Paste", the middle button's
// selection, a drop. Each is
// judged as keys are: the eleventh digit and the letters refuse the paste
// with a beep, and the edit keeps what it had.
TEST(InputWidgets, APasteIsJudgedWhateverItsRoad)
{
    Beeps beeps;
    QWidget window;
    auto* edit = new CNumEdit(&window);
    edit->maxDigits = 10;
    edit->setMaxLength(10);
    ASSERT_EQ(ui::test::KeyboardFocus(*edit), edit);
    const auto paste = [&](const char* road, const QString& text) {
        QApplication::clipboard()->setText(text);
        if (std::string(road) == "Ctrl+V") {
            ui::test::PressKey(Qt::Key_V, Qt::ControlModifier);
        } else if (std::string(road) == "Shift+Insert") {
            ui::test::PressKey(Qt::Key_Insert, Qt::ShiftModifier);
        } else if (std::string(road) == "menu") {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(edit, &menu);
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(popup, nullptr) << "no context menu";
            QAction* action = nullptr;
            for (QAction* a : popup->actions())
                if (a->text().startsWith(QLineEdit::tr("&Paste"))) action = a;
            ASSERT_NE(action, nullptr) << "no paste in the context menu";
            action->trigger();
            popup->close();
        } else if (std::string(road) == "middle button") {
            QApplication::clipboard()->setText(text, QClipboard::Selection);
            QTest::mouseClick(edit, Qt::MiddleButton, Qt::NoModifier, edit->rect().center());
        } else {
            QMimeData data;
            data.setText(text);
            const QPoint at = edit->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
        }
    };
    for (const char* road : {"Ctrl+V", "Shift+Insert", "menu", "middle button", "drop"}) {
        SCOPED_TRACE(road);
        // The selection's paste where the window system keeps a selection.
        if (std::string(road) == "middle button" && !QApplication::clipboard()->supportsSelection()) continue;
        edit->clear();
        const int before = beeps.count;
        paste(road, "12345678901");
        EXPECT_EQ(edit->text().toStdString(), "") << "cut to the limit";
        paste(road, "123abc");
        EXPECT_EQ(edit->text().toStdString(), "") << "taken unjudged";
        EXPECT_EQ(beeps.count, before + 2);
        paste(road, "1 234 567");
        EXPECT_EQ(edit->text().toStdString(), "1234567");
        EXPECT_EQ(beeps.count, before + 2);
    }
}

// A plain edit of five characters, while the program's guard lives: a
// paste it cannot hold whole, by the keys, the context menu or a drop, is
// refused with a beep and leaves it as it was; one it holds goes in.
TEST(InputWidgets, APlainEditRefusesAPasteItCannotHoldWhole)
{
    Beeps beeps;
    PasteWithinLimit guard;
    QWidget window;
    auto* edit = new QLineEdit(&window);
    edit->setMaxLength(5);
    ASSERT_EQ(ui::test::KeyboardFocus(*edit), edit);
    const auto paste = [&](const char* road, const char* text) {
        QApplication::clipboard()->setText(QString::fromLatin1(text));
        if (std::string(road) == "Ctrl+V") {
            ui::test::PressKey(Qt::Key_V, Qt::ControlModifier);
        } else if (std::string(road) == "menu") {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(edit, &menu);
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(popup, nullptr) << "no context menu";
            for (QAction* a : popup->actions())
                if (a->text().startsWith(QLineEdit::tr("&Paste"))) a->trigger();
            popup->close();
        } else {
            QMimeData data;
            data.setText(QString::fromLatin1(text));
            const QPoint at = edit->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
        }
    };
    for (const char* road : {"Ctrl+V", "menu", "drop"}) {
        SCOPED_TRACE(road);
        edit->setText("AB");
        edit->setCursorPosition(2);
        const int before = beeps.count;
        paste(road, "1234");
        EXPECT_EQ(edit->text().toStdString(), "AB") << "cut to the limit";
        EXPECT_EQ(beeps.count, before + 1);
        paste(road, "123");
        EXPECT_EQ(edit->text().toStdString().size(), 5u);
        EXPECT_NE(edit->text().toStdString().find("123"), std::string::npos);
        EXPECT_EQ(beeps.count, before + 1);
    }
}

// The keys below go where a keyboard sends them: through the active window
// to the widget with the focus, which for an editable combo box is the box.
TEST(InputWidgets, AutoCompletionThenBackspaceOrDelete)
{
    for (Qt::Key deleting : {Qt::Key_Backspace, Qt::Key_Delete}) {
        QWidget window;
        auto* box = new CComboBoxAuto(&window);
        box->addItems({"ABC", "ABCD"});
        box->setEditText("");
        ASSERT_EQ(ui::test::KeyboardFocus(*box), box);
        ui::test::TypeText("AB");
        EXPECT_EQ(box->currentText(), "ABC");
        EXPECT_EQ(box->lineEdit()->selectedText(), "C");
        EXPECT_EQ(box->RememberedSelection(), 0);
        // The selected completion goes and is not completed again.
        ui::test::PressKey(deleting);
        EXPECT_EQ(box->currentText(), "AB") << deleting;
        EXPECT_EQ(box->RememberedSelection(), -1);
        ui::test::TypeText("CD");
        EXPECT_EQ(box->currentText(), "ABCD");
        EXPECT_EQ(box->RememberedSelection(), 1);
    }
}

TEST(InputWidgets, CommandBoxCompletingAnnouncesAtOnceAndKeepsADeletedPrefix)
{
    QWidget window;
    auto* box = new CComboBoxCM(&window);
    box->addItems({"IVANOV", "PETROV"});
    box->setEditText("");
    QSignalSpy spy(box, &CComboBoxAuto::SelChange);
    ASSERT_NE(ui::test::KeyboardFocus(*box), nullptr);
    ui::test::TypeText("IVAN");
    EXPECT_TRUE(ui::test::WaitFor([&] { return spy.count() == 4; }));  // each key completed
    EXPECT_EQ(box->currentText(), "IVANOV");
    ui::test::PressKey(Qt::Key_Backspace);
    EXPECT_EQ(box->currentText(), "IVAN");
    ui::test::TypeText("Q");
    EXPECT_EQ(box->currentText(), "IVANQ");
    EXPECT_EQ(box->RememberedSelection(), -1);
}

TEST(InputWidgets, EnterInAToolBarBoxAsksForItsCommandOnceReleased)
{
    QWidget window;
    auto* box = new CommandComboBox(1529, &window);
    QSignalSpy commands(box, &CommandComboBox::Command);
    ASSERT_NE(ui::test::KeyboardFocus(*box), nullptr);
    ui::test::TypeText("SBER");
    ui::test::PressKey(Qt::Key_Return);
    ASSERT_TRUE(ui::test::WaitFor([&] { return commands.count() == 1; }));
    EXPECT_EQ(commands.at(0).at(0).toUInt(), 1529u);
    ui::test::PressKey(Qt::Key_Enter);  // the keypad's
    ASSERT_TRUE(ui::test::WaitFor([&] { return commands.count() == 2; }));

    // The release of an Enter pressed elsewhere (on a message box the command
    // showed, which closed at the press) asks for nothing.
    QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(commands.count(), 2);
}
