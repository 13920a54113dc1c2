// The edit of an order form. A plain edit takes any text up to its length;
// once told a notation it is a number edit: typed characters go through the
// number edit's key rules, and so does pasted text, so a letter, a second
// separator, a sign where the field has none or more decimals than it takes
// cannot get in by the keyboard or the clipboard. Pasted text longer than
// the edit holds is refused whole, never cut to fit.
#pragma once
#include <QCalendarWidget>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <optional>
#include <string>
#include <utility>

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
    // A number's digit groups are how it is shown, no part of it.
    bool PassedOver(char c) const override { return m_notation && c == ' '; }

private:
    std::optional<orders::NumberNotation> m_notation;
};

// A date or time picker of an order form. It holds a date or time that
// exists, or none: it shows none for a value it cannot hold, never another
// (today's) in its place. Focus changes nothing: a picker that shows none
// shows none still when the trader clicks or tabs into it. Only his pick
// gives it a value (a day of its calendar, a step of the arrow keys, the
// wheel or its arrows, from none today's date or the time now, or a digit
// typed), and each value he gives is told (OnPicked), a pick of the value
// it held before it showed none too; what the program writes is not.
template <class Picker>
class FormPicker : public Picker {
public:
    template <class... Args>
    explicit FormPicker(Args&&... args) : Picker(std::forward<Args>(args)...)
    {
        QObject::connect(this, &Picker::dateTimeChanged, this, [this] { Changed(); });
    }
    bool IsNone() const { return m_none; }
    // What is told of each value the trader gives.
    void OnPicked(std::function<void()> picked) { m_picked = std::move(picked); }
    // A day he clicks, or chooses with Enter, in the calendar the picker
    // pops up is his pick too (opening the calendar is none).
    void WatchCalendar()
    {
        QCalendarWidget* calendar = this->calendarWidget();
        if (!calendar) return;
        const auto picked = [this](QDate day) {
            if (m_none) Give(QDateTime(day, this->time()));
        };
        QObject::connect(calendar, &QCalendarWidget::clicked, this, picked);
        QObject::connect(calendar, &QCalendarWidget::activated, this, picked);
    }
    // Shows none, or the value (leaving none). The program's, never told.
    void SetNone()
    {
        const bool quiet = std::exchange(m_quiet, true);
        m_none = true;
        // Where the trader starts from, should he step or open the calendar.
        this->setDateTime(Now());
        this->lineEdit()->setText(QString());
        m_quiet = quiet;
    }
    void SetValue(const QDateTime& value)
    {
        const bool quiet = std::exchange(m_quiet, true);
        m_none = false;
        this->setDateTime(value);
        // The same value as before is shown again too.
        this->lineEdit()->setText(Picker::textFromDateTime(this->dateTime()));
        m_quiet = quiet;
    }

protected:
    QString textFromDateTime(const QDateTime& value) const override
    {
        return m_none ? QString() : Picker::textFromDateTime(value);
    }
    // From none the first step gives today's date or the time now, whatever
    // the value the picker starts from allows (a time of 23:xx allows no
    // step up its hours).
    QAbstractSpinBox::StepEnabled stepEnabled() const override
    {
        if (m_none) return QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        return Picker::stepEnabled();
    }
    void stepBy(int steps) override
    {
        if (m_none) {
            Give(Now());
            return;
        }
        Picker::stepBy(steps);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // A digit typed into none starts from today's date or the time now.
        if (m_none && !e->text().isEmpty() && e->text().front().isDigit()) Give(Now());
        Picker::keyPressEvent(e);
    }

private:
    // Today's date, or the time now on the day a time picker keeps.
    QDateTime Now() const
    {
        const bool timeOnly = this->minimumDate() == this->maximumDate();
        return QDateTime(timeOnly ? this->date() : QDate::currentDate(), QTime::currentTime());
    }
    // The trader gives the value: shown, and told.
    void Give(const QDateTime& value)
    {
        SetValue(value);
        if (m_picked) m_picked();
    }
    void Changed()
    {
        // While it shows none, what the toolkit sets by itself (the calendar
        // opened on a day) is no value: only his pick leaves none.
        if (m_quiet || m_none) return;
        if (m_picked) m_picked();
    }

    std::function<void()> m_picked;
    bool m_none = false;
    bool m_quiet = false;  // the program writes the value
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
