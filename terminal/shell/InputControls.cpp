#include "terminal/shell/InputControls.h"

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/DialogParts.h"
#include <QApplication>
#include <QKeyEvent>

namespace kestra {
namespace {

std::function<void()>& Beeper()
{
    static std::function<void()> beep;
    return beep;
}

// The typed character as one Windows-1251 byte; 0 for keys that type none.
char TypedChar(const QKeyEvent* e)
{
    if (e->key() == Qt::Key_Backspace) return kBackspace;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
    const QString t = e->text();
    if (t.size() != 1 || !t[0].isPrint()) return 0;
    const std::string b = FromQt(t);
    return b.size() == 1 ? b[0] : 0;
}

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

void ApplyState(QLineEdit* edit, const EditState& s)
{
    if (FromQt(edit->text()) != s.text) edit->setText(ToQt(s.text));
    if (s.selStart == s.selEnd)
        edit->setCursorPosition(s.selEnd);
    else
        edit->setSelection(s.selStart, s.selEnd - s.selStart);
}

}  // namespace

void SetInputBeep(std::function<void()> beep) { Beeper() = std::move(beep); }

void InputBeep()
{
    if (Beeper())
        Beeper()();
    else
        QApplication::beep();
}

RuleEdit::RuleEdit(QWidget* parent) : QLineEdit(parent) {}

EditState RuleEdit::State() const { return StateOf(this); }

void RuleEdit::SetState(const EditState& s) { ApplyState(this, s); }

void RuleEdit::keyPressEvent(QKeyEvent* e)
{
    const char c = TypedChar(e);
    if (c == 0 || isReadOnly()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const KeyOutcome out = OnChar(State(), c);
    if (out.beep) InputBeep();
    if (out.accepted) SetState(out.state);
    e->accept();
}

}  // namespace kestra

using namespace kestra;

CNumEdit::CNumEdit(QWidget* parent) : RuleEdit(parent) {}

KeyOutcome CNumEdit::OnChar(const EditState& before, char c)
{
    return NumEditKey(before, c, {allowMinus, maxDigits, realMode, decimals, isReadOnly()});
}

void CNumEdit::SetValue(double value, double newDecimals)
{
    if (newDecimals >= 0) decimals = static_cast<int>(newDecimals);
    setText(ToQt(FormatNumEditValue(value, decimals, groupDigits)));
}

bool CNumEdit::IsPositive() const { return IsPositiveNumber(FromQt(text())); }

CDateEdit::CDateEdit(QWidget* parent) : RuleEdit(parent) {}

KeyOutcome CDateEdit::OnChar(const EditState& before, char c) { return DateEditKey(before, c); }

CPwdEdit::CPwdEdit(QWidget* parent) : RuleEdit(parent) { setEchoMode(QLineEdit::Password); }

KeyOutcome CPwdEdit::OnChar(const EditState& before, char c)
{
    if (!PwdEditAccepts(c)) return {false, true, before};
    return {true, false, InsertChar(before, upperCase_ ? cp1251::ToUpper(c) : c)};
}

CComboBoxAuto::CComboBoxAuto(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &CComboBoxAuto::OnTextEdited);
    connect(this, &QComboBox::activated, this, [this](int index) { remembered_ = index; });
}

bool CComboBoxAuto::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lineEdit() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Deleting must not be undone by completing again.
        completion_ = key != Qt::Key_Delete && key != Qt::Key_Backspace;
        if (!completion_) remembered_ = -1;
    }
    return QComboBox::eventFilter(watched, e);
}

void CComboBoxAuto::OnTextEdited(const QString&)
{
    if (!completion_) return;
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i)
        items.push_back(FromQt(itemText(i)));
    const EditState typed = StateOf(lineEdit());
    const Completion found = CompleteComboText(items, typed);
    if (found.index < 0) {
        remembered_ = -1;
        return;
    }
    remembered_ = found.index;
    {
        const QSignalBlocker quiet(lineEdit());
        setCurrentIndex(found.index);
        ApplyState(lineEdit(), found.state);
    }
    OnCompleted();
}

void CComboBoxAuto::PostSelChange()
{
    QMetaObject::invokeMethod(
        this, [this] { emit SelChange(); }, Qt::QueuedConnection);
}

void CComboBoxAuto::focusOutEvent(QFocusEvent* e)
{
    if (remembered_ >= 0) {
        setCurrentIndex(remembered_);
        setEditText(itemText(remembered_));
    } else {
        remembered_ = currentIndex();
    }
    PostSelChange();
    QComboBox::focusOutEvent(e);
}

CComboBoxCM::CComboBoxCM(QWidget* parent) : CComboBoxAuto(parent) {}

void CComboBoxCM::focusOutEvent(QFocusEvent* e) { QComboBox::focusOutEvent(e); }

CommandComboBox::CommandComboBox(unsigned commandId, QWidget* parent) : QComboBox(parent), commandId_(commandId)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { emit EditChanged(); });
}

bool CommandComboBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lineEdit() && e->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            QMetaObject::invokeMethod(
                this, [this] { emit Command(commandId_); }, Qt::QueuedConnection);
    }
    return QComboBox::eventFilter(watched, e);
}
