#include "terminal/orderforms/FormEdit.h"

#include <QKeyEvent>
#include <QValidator>

#include "platform/ui/QtConvert.h"
#include "terminal/core/UntakenValues.h"

namespace kestra::orderforms {

namespace {

// What pasting may leave in a number edit: a number of the notation, or the
// start of one ("", "-", "12.").
class NotationValidator : public QValidator {
public:
    NotationValidator(orders::NumberNotation notation, QObject* parent) : QValidator(parent), m_notation(notation) {}
    State validate(QString& input, int&) const override
    {
        const std::string text = kestra::ui::S(input);
        if (orders::FitsNotation(text, m_notation)) return Acceptable;
        return orders::StartsNotation(text, m_notation) ? Intermediate : Invalid;
    }

private:
    orders::NumberNotation m_notation;
};

// The digits before the separator.
int WholeDigits(std::string_view text)
{
    int digits = 0;
    for (char c : text.substr(0, text.find_first_of(".,")))
        digits += c >= '0' && c <= '9';
    return digits;
}

}  // namespace

FormEdit::FormEdit(QWidget* parent) : RuleEdit(parent) {}

void FormEdit::SetNotation(const orders::NumberNotation& notation)
{
    if (m_notation && *m_notation == notation) return;
    m_notation = notation;
    setValidator(new NotationValidator(notation, this));
}

void FormEdit::keyPressEvent(QKeyEvent* e)
{
    // A paste goes through the edit's rule and limit, whatever the edit holds.
    if (!m_notation && !e->matches(QKeySequence::Paste)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QString before = text();
    RuleEdit::keyPressEvent(e);
    // The rules write the text themselves; to the form it is the user's edit.
    if (text() != before) emit textEdited(text());
}

kestra::KeyOutcome FormEdit::OnChar(const kestra::EditState& before, char c)
{
    // A text edit takes any character a text carries.
    if (!m_notation) {
        if (UntakenByte(c)) return {false, true, before};
        return {true, false, kestra::InsertChar(before, c)};
    }
    const orders::NumberNotation& n = *m_notation;
    kestra::NumEditOptions options;
    options.allowMinus = n.minus;
    options.realMode = n.decimals > 0;
    options.decimals = n.decimals;
    // No limit of digits but the edit's length unless the notation has one.
    options.maxDigits = n.digits > 0 ? n.digits : 64;
    options.readOnly = isReadOnly();
    const kestra::KeyOutcome out = kestra::NumEditKey(before, c, options);
    // The edit rules count digits against a limit only where there are
    // decimals; a whole number as wide as its field takes no more digits, so
    // the field is full in the edit, not refused at the send.
    if (out.accepted && n.digits > 0 && n.decimals <= 0 && WholeDigits(out.state.text) > n.digits &&
        WholeDigits(out.state.text) > WholeDigits(before.text))
        return {false, true, before};
    return out;
}

bool SetEditWhole(QLineEdit* edit, const std::string& text)
{
    const bool whole = EditHolds(*edit, text);
    SetEditText(edit, whole ? kestra::ui::Q(text) : QString());
    return whole;
}

void SetEditReadOnly(QWidget* control, bool on)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setReadOnly(on);
}

bool IsEditReadOnly(const QWidget* control)
{
    auto* edit = qobject_cast<const QLineEdit*>(control);
    return edit && edit->isReadOnly();
}

void FocusControl(QWidget* control)
{
    if (control) control->setFocus(Qt::OtherFocusReason);
}

bool EditHoldsWhole(const QWidget* control, const std::string& text)
{
    auto* edit = qobject_cast<const QLineEdit*>(control);
    return !edit || EditHolds(*edit, text);
}

int EditTextLimit(const QWidget* control)
{
    auto* edit = qobject_cast<const QLineEdit*>(control);
    return edit ? edit->maxLength() : 0;
}

}  // namespace kestra::orderforms
