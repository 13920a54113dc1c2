#include "platform/ui/EditControls.h"

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

namespace kestra {
namespace {

QString ToQt(std::string_view cp1251) { return QString::fromStdString(cp1251::ToUtf8(cp1251)); }
std::string FromQt(const QString& text) { return cp1251::FromUtf8(text.toStdString()); }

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

}  // namespace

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

void SetEditText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text) edit->setText(text);
}

bool EditHolds(const QLineEdit& edit, const std::string& text)
{
    return text.size() <= static_cast<std::size_t>(std::max(0, edit.maxLength()));
}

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
