/*
 * Judges typed keys, pastes and drops in line edits, and lets edits and spin boxes show a stored
 * value beyond their limit or range uncut. ShowWhole widens the control, notes the given and
 * widened figures in dynamic properties on it, and a change signal restores the given ones once
 * the content fits. RuleEdit sends typed characters and pasted text through the virtual OnChar,
 * which CNumEdit answers with its number settings. PasteWithinLimit guards plain QLineEdits
 * through an application-wide event filter, so it must be created after the application object.
 */
#include "platform/ui/EditControls.h"

#include "platform/Cp1251.h"
#include "platform/Saturate.h"
#include "terminal/core/StrUtils.h"
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSpinBox>
#include <QVariant>
#include <algorithm>

namespace kestra {
namespace {

QString ToQt(std::string_view cp1251) { return QString::fromStdString(cp1251::ToUtf8(cp1251)); }
std::string FromQt(const QString& text) { return cp1251::FromUtf8(text.toStdString()); }

// What a control was given, kept while a stored value widens it: the limit
// or range given, and the one it was widened to (any other it has since is
// its owner's own).
constexpr char kGivenLimit[] = "kestraGivenLimit";
constexpr char kWidenedLimit[] = "kestraWidenedLimit";
constexpr char kGivenMin[] = "kestraGivenMin";
constexpr char kGivenMax[] = "kestraGivenMax";
constexpr char kWidenedMin[] = "kestraWidenedMin";
constexpr char kWidenedMax[] = "kestraWidenedMax";
constexpr char kWatched[] = "kestraWatchedWhole";

// The edit's given limit again once its text is within it.
void NarrowWhenWithin(QLineEdit* edit)
{
    const QVariant widened = edit->property(kWidenedLimit);
    if (!widened.isValid() || widened.toInt() != edit->maxLength()) return;
    const int given = edit->property(kGivenLimit).toInt();
    // QLineEdit cuts its text when the limit drops below it, so narrowing waits. With a given
    // limit of 10 and 14 characters shown, deleting to 11 keeps 14 and deleting to 10 restores 10.
    if (edit->text().size() > given) return;
    // An invalid QVariant removes the dynamic property, so later text changes stop at the first
    // test.
    edit->setProperty(kWidenedLimit, QVariant());
    edit->setMaxLength(given);
}

// The range to treat as the owner's. While a spin of 1..100 is widened to 1..250, this still
// answers 1..100, so showing a second large value does not make the widened range the given one.
template <class Spin, class T>
std::pair<T, T> GivenRange(const Spin& spin)
{
    const QVariant min = spin.property(kWidenedMin), max = spin.property(kWidenedMax);
    if (min.isValid() && max.isValid() && min.value<T>() == spin.minimum() && max.value<T>() == spin.maximum())
        return {spin.property(kGivenMin).template value<T>(), spin.property(kGivenMax).template value<T>()};
    return {spin.minimum(), spin.maximum()};
}

// The spin's given range again once its value is within it.
template <class Spin, class T>
void NarrowWhenWithin(Spin* spin)
{
    const QVariant min = spin->property(kWidenedMin), max = spin->property(kWidenedMax);
    // Testing one mark for validity is enough here: both are set and removed together.
    if (!min.isValid() || min.value<T>() != spin->minimum() || max.value<T>() != spin->maximum()) return;
    const T givenMin = spin->property(kGivenMin).template value<T>();
    const T givenMax = spin->property(kGivenMax).template value<T>();
    if (spin->value() < givenMin || spin->value() > givenMax) return;
    spin->setProperty(kWidenedMin, QVariant());
    spin->setProperty(kWidenedMax, QVariant());
    spin->setRange(givenMin, givenMax);
}

// Example: 5000 in a range of 1..1000 gives 1..5000, and -3 gives -3..1000; the bound that was not
// crossed stays as given.
template <class Spin, class T>
void ShowWholeIn(Spin* spin, T value, T givenMin, T givenMax)
{
    if (value < givenMin || value > givenMax) {
        const T min = std::min(givenMin, value), max = std::max(givenMax, value);
        spin->setProperty(kGivenMin, givenMin);
        spin->setProperty(kGivenMax, givenMax);
        spin->setProperty(kWidenedMin, min);
        spin->setProperty(kWidenedMax, max);
        spin->setRange(min, max);
        // The connection lasts as long as the spin, so it is made once however often the range is
        // widened. Without marks the handler does nothing.
        if (!spin->property(kWatched).toBool()) {
            spin->setProperty(kWatched, true);
            QObject::connect(spin, &Spin::valueChanged, spin, [spin] { NarrowWhenWithin<Spin, T>(spin); });
        }
    } else {
        spin->setProperty(kWidenedMin, QVariant());
        spin->setProperty(kWidenedMax, QVariant());
        spin->setRange(givenMin, givenMax);
    }
    // The value comes after the range, because a spin box holds setValue to the range in force.
    spin->setValue(value);
}

std::function<void()>& Beeper()
{
    static std::function<void()> beep;
    return beep;
}

// The typed character as one Windows-1251 byte; 0 for keys that type none.
char TypedChar(const QKeyEvent* e)
{
    if (e->key() == Qt::Key_Backspace) return kBackspace;
    // Shortcuts such as Ctrl+C give 0 here, which makes keyPressEvent leave them to QLineEdit.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
    const QString t = e->text();
    if (t.size() != 1 || !t[0].isPrint()) return 0;
    const std::string b = FromQt(t);
    return b.size() == 1 ? b[0] : 0;
}

}  // namespace

// Without a selection both ends are the cursor position. With "34" selected in "12345" they are 2
// and 4. Positions in the edit serve as offsets into the Windows-1251 text, where a character is
// one byte.
EditState StateOf(const QLineEdit* edit)
{
    EditState s;
    s.text = FromQt(edit->text());
    if (edit->hasSelectedText()) {
        s.selStart = edit->selectionStart();
        s.selEnd = s.selStart + static_cast<int>(edit->selectedText().size());
    } else {
        s.selStart = s.selEnd = edit->cursorPosition();
    }
    return s;
}

// setText clears the undo history and moves the cursor to the end, so it is skipped for equal
// text, and the cursor or selection is set after it.
void ApplyState(QLineEdit* edit, const EditState& s)
{
    if (FromQt(edit->text()) != s.text) edit->setText(ToQt(s.text));
    if (s.selStart == s.selEnd)
        edit->setCursorPosition(s.selEnd);
    else
        edit->setSelection(s.selStart, s.selEnd - s.selStart);
}

// Setting equal text again would lose the user's cursor, selection and undo history.
void SetEditText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text) edit->setText(text);
}

bool EditHolds(const QLineEdit& edit, const std::string& text)
{
    // The limit is raised to at least 0 before the cast, since a negative one would turn into a
    // huge unsigned number.
    return text.size() <= static_cast<std::size_t>(std::max(0, edit.maxLength()));
}

int GivenLimit(const QLineEdit& edit)
{
    const QVariant widened = edit.property(kWidenedLimit);
    if (widened.isValid() && widened.toInt() == edit.maxLength()) return edit.property(kGivenLimit).toInt();
    return edit.maxLength();
}

void ShowWhole(QLineEdit* edit, const QString& text, int limit)
{
    // A positive limit becomes the new given one; otherwise the earlier given limit stands, even
    // if the edit is widened at the moment.
    const int given = limit > 0 ? limit : GivenLimit(*edit);
    const int length = static_cast<int>(text.size());
    if (length > given) {
        edit->setProperty(kGivenLimit, given);
        edit->setProperty(kWidenedLimit, length);
        // The limit must grow before setText, which would cut the text to the old one.
        edit->setMaxLength(length);
        if (!edit->property(kWatched).toBool()) {
            edit->setProperty(kWatched, true);
            QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { NarrowWhenWithin(edit); });
        }
    } else {
        edit->setProperty(kWidenedLimit, QVariant());
        edit->setMaxLength(given);
    }
    edit->setText(text);
}

void ShowWhole(QSpinBox* spin, int value)
{
    const auto [min, max] = GivenRange<QSpinBox, int>(*spin);
    ShowWholeIn<QSpinBox, int>(spin, value, min, max);
}

void ShowWhole(QSpinBox* spin, int value, int min, int max) { ShowWholeIn<QSpinBox, int>(spin, value, min, max); }

void ShowWhole(QDoubleSpinBox* spin, double value)
{
    const auto [min, max] = GivenRange<QDoubleSpinBox, double>(*spin);
    ShowWholeIn<QDoubleSpinBox, double>(spin, value, min, max);
}

// An empty function brings back the application's standard beep.
void SetInputBeep(std::function<void()> beep) { Beeper() = std::move(beep); }

void InputBeep()
{
    if (Beeper())
        Beeper()();
    else
        QApplication::beep();
}

namespace {

// Whether the edit holds its text with `pasted` put in, over its selection
// when `overSelection`; a beep when not.
bool HoldsPasted(const QLineEdit& edit, const QString& pasted, bool overSelection)
{
    // Example with a limit of 10, 8 characters of which 3 are selected, and 5 pasted: over the
    // selection 5 + 5 fits, while beside it 8 + 5 is refused.
    const qsizetype kept = edit.text().size() - (overSelection ? edit.selectedText().size() : 0);
    if (kept + pasted.size() <= edit.maxLength()) return true;
    InputBeep();
    return false;
}

}  // namespace

PasteWithinLimit::PasteWithinLimit() { QCoreApplication::instance()->installEventFilter(this); }

PasteWithinLimit::~PasteWithinLimit()
{
    // The application object may already be gone when this is destroyed.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool PasteWithinLimit::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // The exact metaobject test leaves out subclasses that have a metaobject of their own, even
    // though qobject_cast accepts them.
    if (!edit || edit->metaObject() != &QLineEdit::staticMetaObject || edit->isReadOnly()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) return false;
        // Returning true swallows the event, so text that does not fit is refused whole instead of
        // being cut by the edit. False lets QLineEdit do the paste itself.
        return !HoldsPasted(*edit, clipboard->text(), true);
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton || !clipboard->supportsSelection())
            return false;
        // The middle button inserts at the pointer and does not replace the selection, so the
        // whole present text counts, as it does for a drop.
        return !HoldsPasted(*edit, clipboard->text(QClipboard::Selection), false);
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasText() || HoldsPasted(*edit, drop->mimeData()->text(), false)) return false;
        drop->ignore();
        return true;
    }
    case QEvent::ContextMenu: {
        // The menu's paste is judged as the keys' is.
        QMenu* menu = edit->createStandardContextMenu();
        const QString paste = QLineEdit::tr("&Paste");
        for (QAction* action : menu->actions()) {
            if (action->objectName() != QLatin1String("edit-paste") && !action->text().startsWith(paste)) continue;
            // Drops the toolkit's own paste handler, which would otherwise run unchecked beside
            // the one connected next.
            action->disconnect();
            QObject::connect(action, &QAction::triggered, edit, [edit] {
                if (HoldsPasted(*edit, QGuiApplication::clipboard()->text(), true)) edit->paste();
            });
        }
        // popup returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        // Handled here, so the edit does not open a second menu of its own.
        return true;
    }
    default: return false;
    }
}

RuleEdit::RuleEdit(QWidget* parent) : QLineEdit(parent) {}

EditState RuleEdit::State() const { return StateOf(this); }

void RuleEdit::SetState(const EditState& s) { ApplyState(this, s); }

// Works out the result on a copy of the state, with OnChar as the rule for the characters. The
// edit is touched only when the outcome is accepted; false means it was left as it was.
bool RuleEdit::PasteText(const QString& pasted)
{
    if (isReadOnly()) return false;
    const EditState before = State();
    const std::string bytes = FromQt(pasted);
    const KeyOutcome out = PasteThrough(
        before, bytes, [this](const EditState& s, char c) { return OnChar(s, c); }, maxLength(),
        [this](char c) { return PassedOver(c); });
    // The beep and the acceptance are separate answers: an accepted paste may beep too.
    if (out.beep) InputBeep();
    if (!out.accepted) return false;
    // setText emits textChanged but not textEdited, hence the explicit signal that follows.
    SetState(out.state);
    // To its owner the paste is the trader's edit, as a key is.
    emit textEdited(text());
    return true;
}

void RuleEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // The menu's paste takes the rule's road, as Ctrl+V does.
    QMenu* menu = createStandardContextMenu();
    // The toolkit's paste item, by its name or by its words in the
    // toolkit's own translation.
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        if (action->objectName() != QLatin1String("edit-paste") && !action->text().startsWith(paste)) continue;
        action->disconnect();
        // The clipboard is read when the item is chosen, as it may change while the menu is open.
        connect(action, &QAction::triggered, this, [this] { PasteText(QGuiApplication::clipboard()->text()); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
    e->accept();
}

void RuleEdit::mousePressEvent(QMouseEvent* e)
{
    // The middle button pastes the selection, through the rule, on its release.
    if (e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void RuleEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::MiddleButton) {
        e->accept();
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard->supportsSelection() || isReadOnly()) return;
        // Moving the cursor also drops any selection, so the text goes in at the pointer and
        // replaces nothing.
        setCursorPosition(cursorPositionAt(e->position().toPoint()));
        PasteText(clipboard->text(QClipboard::Selection));
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void RuleEdit::dragEnterEvent(QDragEnterEvent* e)
{
    if (isReadOnly() || !e->mimeData()->hasText()) {
        e->ignore();
        return;
    }
    // Any text may hover; whether it is taken is settled in dropEvent, where the rule sees it.
    e->acceptProposedAction();
}

void RuleEdit::dragMoveEvent(QDragMoveEvent* e)
{
    if (isReadOnly() || !e->mimeData()->hasText()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
}

void RuleEdit::dropEvent(QDropEvent* e)
{
    // A drop is text put in where it falls, through the rule.
    if (isReadOnly() || !e->mimeData()->hasText()) {
        e->ignore();
        return;
    }
    // The cursor moves before the rule runs, and stays there even if the text is refused.
    setCursorPosition(cursorPositionAt(e->position().toPoint()));
    if (PasteText(e->mimeData()->text()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void RuleEdit::keyPressEvent(QKeyEvent* e)
{
    // Paste must be caught before TypedChar, which gives 0 for Ctrl+V and would pass it to
    // QLineEdit's own paste, past the rule.
    if (e->matches(QKeySequence::Paste)) {
        e->accept();
        PasteText(QGuiApplication::clipboard()->text());
        return;
    }
    const char c = TypedChar(e);
    // Arrows, Delete and shortcuts keep QLineEdit's behaviour and do not reach OnChar.
    if (c == 0 || isReadOnly()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // The rule judges the key, then the edit inserts it as far as its limit lets it.
    const EditState before = State();
    const KeyOutcome out = WithinLimit(before, c, OnChar(before, c), maxLength());
    if (out.beep) InputBeep();
    if (out.accepted) SetState(out.state);
    // Accepted even when the rule refused the key, so that it does not travel on to the parent
    // widget.
    e->accept();
}

}  // namespace kestra

using namespace kestra;

CNumEdit::CNumEdit(QWidget* parent) : RuleEdit(parent) {}

KeyOutcome CNumEdit::OnChar(const EditState& before, char c)
{
    // The settings are read afresh for each character, so a changed member counts from the next
    // one.
    return NumEditKey(before, c, {allowMinus, maxDigits, realMode, decimals, isReadOnly()});
}

void CNumEdit::SetValue(double value, double newDecimals)
{
    // A negative newDecimals keeps the present number of places. Any other replaces it for good,
    // so SetValue(1.5, 2) also makes later typing follow 2 places.
    if (newDecimals >= 0) decimals = TruncToInt(newDecimals);
    // Set directly, without passing OnChar; the edit's length limit still applies.
    setText(ToQt(FormatNumEditValue(value, decimals, groupDigits)));
}

// Judged from the text now in the edit, since no separate number is consulted.
bool CNumEdit::IsPositive() const { return IsPositiveNumber(FromQt(text())); }
