// The edit of an order form. A plain edit takes any text up to its length;
// once told a notation it is a number edit: typed characters go through the
// number edit's key rules and pasted text must fit the notation, so a letter,
// a second separator, a sign where the field has none or more decimals than
// it takes cannot get in by the keyboard or the clipboard.
#pragma once
#include <QDateTime>
#include <QLineEdit>
#include <optional>
#include <string>

#include "platform/ui/EditControls.h"
#include "terminal/orders/NumberNotation.h"

namespace kestra::orderforms {

class FormEdit : public kestra::RuleEdit {
    Q_OBJECT
public:
    explicit FormEdit(QWidget* parent = nullptr);

    void SetNotation(const orders::NumberNotation& notation);
    const std::optional<orders::NumberNotation>& Notation() const { return m_notation; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    kestra::KeyOutcome OnChar(const kestra::EditState& before, char c) override;

private:
    std::optional<orders::NumberNotation> m_notation;
};

// A date or time picker of an order form. It holds a date or time that
// exists, or none: it shows none for a value it cannot hold, never another
// (today's) in its place. The trader who starts on a picker that shows none
// (clicks or tabs into it) starts from the current date or time, which it
// then shows as his.
template <class Picker>
class FormPicker : public Picker {
public:
    using Picker::Picker;
    bool IsNone() const { return m_none; }
    // Shows none, or the value (leaving none).
    void SetNone()
    {
        m_none = true;
        this->lineEdit()->setText(QString());
    }
    void SetValue(const QDateTime& value)
    {
        m_none = false;
        this->setDateTime(value);
        // The same value as before is shown again too.
        this->lineEdit()->setText(Picker::textFromDateTime(this->dateTime()));
    }

protected:
    QString textFromDateTime(const QDateTime& value) const override
    {
        return m_none ? QString() : Picker::textFromDateTime(value);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        if (m_none) SetValue(Now());
        Picker::focusInEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (m_none) SetValue(Now());
        Picker::mousePressEvent(e);
    }

private:
    // Today's date, or the time now on the day a time picker keeps.
    QDateTime Now() const
    {
        const bool timeOnly = this->minimumDate() == this->maximumDate();
        return QDateTime(timeOnly ? this->date() : QDate::currentDate(), QTime::currentTime());
    }

    bool m_none = false;
};

// Shows the text in the edit whole (EditHolds); a text longer than the edit
// holds is never cut to fit: the edit shows none. False when it did not fit.
bool SetEditWhole(QLineEdit* edit, const std::string& text);

// What the views of the forms do to a control of theirs by its number: an
// edit made read-only (it shows its text and stays enabled), and the focus.
void SetEditReadOnly(QWidget* control, bool on);
bool IsEditReadOnly(const QWidget* control);
void FocusControl(QWidget* control);
// Whether the control shows `text` whole: an edit as EditHolds says, any
// other control whatever it is given.
bool EditHoldsWhole(const QWidget* control, const std::string& text);
// The most characters the edit holds; 0 for a control that is no edit.
int EditTextLimit(const QWidget* control);

}  // namespace kestra::orderforms
