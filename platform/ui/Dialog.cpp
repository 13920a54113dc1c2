/*
 * Moves values between controls and the caller's variables, in the direction saving_ gives, and
 * runs dialogs on top of that. An exchange function makes its calls on one DataExchange; the first
 * failure is recorded, later calls then do nothing, and ExchangeData reports it and focuses the
 * control. Variables exchanged before the failure have already been overwritten. Controls are
 * found by number, which SetControlId stores as the object name. Dialog runs its initialisation
 * once before showing, and OK closes it only when the values were read back without a failure.
 */
#include "platform/ui/Dialog.h"

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/EditRules.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/TradersWindow.h"
#include "platform/ui/WinIds.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <cmath>

namespace kestra::ui {
namespace {

std::string Trimmed(std::string t)
{
    // Only spaces are removed: "  12 " becomes "12 " here and "12" on the next line. Text of
    // nothing but spaces is emptied here; the next search then finds nothing, and npos + 1 wraps
    // to 0, which is a valid position.
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

std::optional<long long> ParseInt(const std::string& text)
{
    std::string t = Trimmed(text);
    if (t.empty()) return std::nullopt;
    std::size_t used = 0;
    try {
        long long v = std::stoll(t, &used, 10);
        // stoll stops at the first character that is no digit: "12a" gives 12 with used 2 of 3,
        // and is refused. Text without digits and numbers too large for long long throw and end in
        // the catch.
        if (used != t.size()) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<double> ParseDouble(const std::string& text)
{
    bool ok = false;
    // A comma counts as the decimal point, so "3,5" reads as 3.5, while "1,234,5" turns into
    // "1.234.5" and is refused.
    double v = QString::fromStdString(text).trimmed().replace(',', '.').toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Our own wording of the refusals (Windows-1251).
std::string NeedInteger() { return cp1251::FromUtf8("Введите целое число."); }
std::string NeedNumber() { return cp1251::FromUtf8("Введите число."); }
std::string NeedChoice() { return cp1251::FromUtf8("Выберите значение из списка."); }

// Fifteen significant digits show 0.1 as "0.1"; seventeen would bring out its binary rounding.
std::string FormatDouble(double v) { return S(QString::number(v, 'g', 15)); }

QDate ToQDate(const platform::CivilDate& d) { return QDate(d.year, d.month, d.day); }
platform::CivilDate FromQDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

}  // namespace

void SetControlId(QWidget* control, int id) { control->setObjectName(QString::number(id)); }

QWidget* FindControl(const QWidget* root, int id)
{
    // The search covers all nested levels and returns one match, so a number has to be unique
    // beneath its root.
    return root ? root->findChild<QWidget*>(QString::number(id)) : nullptr;
}

QWidget* DataExchange::Control(int id)
{
    QWidget* w = FindControl(&root_, id);
    if (!w) Fail(id);
    return w;
}

void DataExchange::Fail(int id, std::string message)
{
    // The first failure stands. Callers such as Check call Fail again after Control has already
    // failed for the same number, and that second call changes nothing.
    if (failedId_) return;
    failedId_ = id;
    message_ = std::move(message);
}

void DataExchange::Text(int id, std::string& value, int maxLength)
{
    // maxLength is used only when showing text in a line edit or an editable combo. Saving ignores
    // it; MaxChars is the call that refuses text that is too long.
    if (Failed()) return;
    QWidget* w = Control(id);
    if (!w) return;
    // A value is shown whole, whatever the edit lets the user type, and read
    // back as the control holds it: never cut to the limit.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (saving_)
            value = S(e->text());
        else
            ShowWhole(e, Q(value), maxLength);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A listed value is read and found whole (FillCombo shows its start).
        if (saving_) {
            value = c->isEditable() ? S(c->currentText()) : ComboText(c, c->currentIndex());
        } else if (c->isEditable()) {
            ShowWhole(c->lineEdit(), Q(value), maxLength);
        } else {
            // A value that is not listed leaves nothing chosen, because FindComboText then gives
            // -1.
            c->setCurrentIndex(FindComboText(c, value));
        }
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        if (saving_)
            value = S(p->toPlainText());
        else
            p->setPlainText(Q(value));
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        if (saving_)
            value = S(t->toPlainText());
        else
            t->setPlainText(Q(value));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        if (saving_)
            value = S(l->text());
        else
            l->setText(Q(value));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (saving_)
            value = S(b->text());
        else
            b->setText(Q(value));
    } else {
        Fail(id);
    }
}

template <class Spin, class T, class Format, class Parse>
void DataExchange::NumberIn(int id, T& value, Format format, Parse parse, const std::string& message)
{
    if (Failed()) return;
    QWidget* w = Control(id);
    if (!w) return;
    // A spin box of the matching kind already holds a number, so nothing is parsed. Any other
    // control is handled by Text, with format and parse converting on the way.
    if (auto* s = qobject_cast<Spin*>(w)) {
        if (saving_)
            value = static_cast<T>(s->value());
        else
            ShowWhole(s, value);
        return;
    }
    std::string text;
    if (!saving_) text = format(value);
    Text(id, text);
    if (!saving_ || Failed()) return;
    // On a refusal the caller's value stays as it was.
    if (auto v = parse(text))
        value = *v;
    else
        Fail(id, message);
}

void DataExchange::Int(int id, int& value)
{
    NumberIn<QSpinBox>(
        id, value, [](int v) { return std::to_string(v); },
        [](const std::string& text) -> std::optional<int> {
            auto v = ParseInt(text);
            // The wider type is parsed first so that a number beyond int is seen and refused:
            // 3000000000 fits long long but exceeds 2147483647.
            if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
            return static_cast<int>(*v);
        },
        NeedInteger());
}

void DataExchange::Double(int id, double& value)
{
    NumberIn<QDoubleSpinBox>(id, value, FormatDouble, ParseDouble, NeedNumber());
}

void DataExchange::Number(int id, double& value, int decimals, bool groupDigits)
{
    NumberIn<QDoubleSpinBox>(
        id, value, [&](double v) { return FormatNumEditValue(v, decimals, groupDigits); },
        [](const std::string& text) {
            // Spaces may group the digits, so they are dropped wherever they stand: "1 234 567,5"
            // becomes "1234567,5" and reads as 1234567.5.
            std::string t;
            for (char c : text)
                if (c != ' ') t += c;
            return ParseDouble(t);
        },
        NeedNumber());
}

void DataExchange::Check(int id, bool& value)
{
    if (Failed()) return;
    auto* b = qobject_cast<QAbstractButton*>(Control(id));
    if (!b) {
        Fail(id);
        return;
    }
    if (saving_)
        value = b->isChecked();
    else
        b->setChecked(value);
}

void DataExchange::Check(int id, CheckState& value)
{
    if (Failed()) return;
    auto* c = qobject_cast<QCheckBox*>(Control(id));
    if (!c) {
        Fail(id);
        return;
    }
    // Lets the user click through to the third state too; otherwise a box loaded as checked or
    // unchecked would offer just those two.
    c->setTristate(true);
    if (saving_) {
        switch (c->checkState()) {
        case Qt::Unchecked: value = CheckState::Unchecked; break;
        case Qt::Checked: value = CheckState::Checked; break;
        case Qt::PartiallyChecked: value = CheckState::Indeterminate; break;
        }
    } else {
        c->setCheckState(value == CheckState::Checked         ? Qt::Checked
                         : value == CheckState::Indeterminate ? Qt::PartiallyChecked
                                                              : Qt::Unchecked);
    }
}

void DataExchange::Radio(std::initializer_list<int> ids, int& index)
{
    if (Failed()) return;
    // All buttons are collected before anything is read or set, so a missing one fails with index
    // and the buttons unchanged.
    std::vector<QAbstractButton*> buttons;
    for (int id : ids) {
        auto* b = qobject_cast<QAbstractButton*>(Control(id));
        if (!b) {
            Fail(id);
            return;
        }
        buttons.push_back(b);
    }
    if (saving_) {
        // The result is a position in ids, not a control number: for ids 10, 11, 12 with 11
        // checked it is 1. It stays -1 when none is checked, and the last one counts if several
        // are.
        index = -1;
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) index = static_cast<int>(i);
        return;
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Exclusivity would keep one checked; "none" must be possible.
        bool exclusive = buttons[i]->autoExclusive();
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(static_cast<int>(i) == index);
        buttons[i]->setAutoExclusive(exclusive);
    }
}

void DataExchange::Index(int id, int& value)
{
    if (Failed()) return;
    QWidget* w = Control(id);
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (saving_)
            value = c->currentIndex();
        else
            c->setCurrentIndex(value);
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        if (saving_)
            value = l->currentRow();
        else
            l->setCurrentRow(value);
    } else if (auto* v = qobject_cast<ListView*>(w)) {
        if (saving_)
            value = v->CurrentRow();
        else
            v->SetCurrentRow(value);
    } else if (w) {
        // Reached for a control of an unsuitable kind; for a missing one Control has already
        // recorded the failure.
        Fail(id);
    }
}

void DataExchange::ComboData64(int id, std::int64_t& value)
{
    if (Failed()) return;
    auto* c = qobject_cast<QComboBox*>(Control(id));
    if (!c) {
        Fail(id);
        return;
    }
    if (!saving_) {
        c->setCurrentIndex(FindComboData(c, value));
        return;
    }
    // An item without a number is refused like no choice at all, since toLongLong would turn it
    // into 0. Loading a number that is not listed leaves nothing chosen, so saving then ends here
    // unless the user picks an item.
    if (c->currentIndex() < 0 || !c->currentData().isValid()) {
        Fail(id, NeedChoice());
        return;
    }
    value = c->currentData().toLongLong();
}

void DataExchange::Date(int id, platform::CivilDate& value)
{
    if (Failed()) return;
    // QDateEdit derives from QDateTimeEdit, so the cast accepts it as well.
    auto* e = qobject_cast<QDateTimeEdit*>(Control(id));
    if (!e) {
        Fail(id);
        return;
    }
    if (saving_)
        value = FromQDate(e->date());
    else
        e->setDate(ToQDate(value));
}

void DataExchange::Time(int id, int& secondsOfDay)
{
    if (Failed()) return;
    auto* e = qobject_cast<QDateTimeEdit*>(Control(id));
    if (!e) {
        Fail(id);
        return;
    }
    // Saving cuts off the milliseconds. Loading wraps a count of a day or more into the day: 90000
    // % 86400 is 3600, shown as 01:00.
    if (saving_)
        secondsOfDay = e->time().msecsSinceStartOfDay() / 1000;
    else
        e->setTime(QTime::fromMSecsSinceStartOfDay((secondsOfDay % 86400) * 1000));
}

void DataExchange::DateTime(int id, std::int64_t& msSince2000)
{
    if (Failed()) return;
    auto* e = qobject_cast<QDateTimeEdit*>(Control(id));
    if (!e) {
        Fail(id);
        return;
    }
    if (saving_) {
        // Date and time are taken as the field shows them, without a time zone conversion.
        const QDateTime dt = e->dateTime();
        const platform::CivilDate d = FromQDate(dt.date());
        msSince2000 =
            platform::DaysFrom2000(d.year, d.month, d.day) * platform::kMsPerDay + dt.time().msecsSinceStartOfDay();
        return;
    }
    std::int64_t days = msSince2000 / platform::kMsPerDay;
    std::int64_t ms = msSince2000 % platform::kMsPerDay;
    // Division rounds toward zero, so a moment before 2000 leaves a negative rest. For -1 the
    // split gives day 0 and rest -1, which becomes day -1 and kMsPerDay - 1, the last millisecond
    // of the day before.
    if (ms < 0) {
        ms += platform::kMsPerDay;
        --days;
    }
    e->setDateTime(
        QDateTime(ToQDate(platform::DateFromDays(days)), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms))));
}

void DataExchange::Selection(int id, std::vector<std::int64_t>& data)
{
    if (Failed()) return;
    auto* v = qobject_cast<ListView*>(Control(id));
    if (!v) {
        Fail(id);
        return;
    }
    if (saving_) {
        // Saving lists the numbers in row order, whatever order they were loaded in.
        data.clear();
        for (int row : v->SelectedRows())
            data.push_back(v->RowData(row));
        return;
    }
    std::vector<int> rows;
    // Numbers that no row has are left out. The order matters: SelectRows makes the first row
    // found current, and in a one-row list selects only that one.
    for (std::int64_t d : data)
        if (int row = v->FindData(d); row >= 0) rows.push_back(row);
    v->SelectRows(rows);
}

void DataExchange::MinMax(int id, int value, int min, int max)
{
    // Checks the variable, not the control, so the call has to follow the one that reads the same
    // control. A value out of range can still be shown; it is refused only on saving.
    if (!saving_ || Failed()) return;
    if (value < min || value > max)
        Fail(id, cp1251::FromUtf8("Введите целое число от ") + std::to_string(min) + cp1251::FromUtf8(" до ") +
                     std::to_string(max) + ".");
}

void DataExchange::MinMax(int id, double value, double min, double max)
{
    if (!saving_ || Failed()) return;
    // Asking for "not inside" rather than "outside" also refuses NaN, for which both comparisons
    // are false.
    if (!(value >= min && value <= max))
        Fail(id, cp1251::FromUtf8("Введите число от ") + FormatDouble(min) + cp1251::FromUtf8(" до ") +
                     FormatDouble(max) + ".");
}

void DataExchange::MaxChars(int id, const std::string& value, int maxChars)
{
    if (!saving_ || Failed()) return;
    // The size is in bytes, which equals characters because the text is Windows-1251.
    if (value.size() > static_cast<std::size_t>(maxChars))
        Fail(id, cp1251::FromUtf8("Введите не более ") + std::to_string(maxChars) + cp1251::FromUtf8(" символов."));
}

std::optional<std::string> TextWithin(QWidget& root, int id, int maxChars)
{
    std::string text;
    // On nullopt ExchangeData has already reported the failure, so the caller has only to stop.
    if (!ExchangeData(root, true, [&](DataExchange& dx) {
            dx.Text(id, text);
            dx.MaxChars(id, text, maxChars);
        }))
        return std::nullopt;
    return text;
}

bool ExchangeData(QWidget& root, bool saving, const std::function<void(DataExchange&)>& exchange)
{
    DataExchange dx(root, saving);
    exchange(dx);
    if (!dx.Failed()) return true;
    if (!dx.FailureMessage().empty()) {
        MessageBoxRequest box;
        box.text = dx.FailureMessage();
        box.icon = MbIcon::Warning;
        ModalRunner::Modal(box, &root);
    }
    // Failed is true here, so FailedControl has a value. The focus is moved after the message box,
    // which takes it while open, and a line edit's text is selected so that typing replaces it. A
    // missing control leaves the focus alone.
    if (QWidget* w = FindControl(&root, *dx.FailedControl())) {
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    }
    return false;
}

Dialog::Dialog(QWidget* parent) : QDialog(parent) {}

Dialog::Dialog(int dialogId, QWidget* parent) : QDialog(parent), dialogId_(dialogId) {}

void Dialog::InitOnce()
{
    if (initialised_) return;
    // Set before the call, so OnInitDialog cannot be entered again from within itself. A dialog
    // run a second time is not filled anew and keeps what its controls hold.
    initialised_ = true;
    OnInitDialog();
}

int Dialog::DoModal()
{
    InitOnce();
    return ModalRunner::Modal(*this);
}

void Dialog::CreateModeless()
{
    // Comes before the window is shown, so the user never sees unfilled controls.
    InitOnce();
    GiveTradersWindowAsParent(*this);
    show();
}

bool Dialog::UpdateData(bool saveAndValidate)
{
    return ExchangeData(*this, saveAndValidate, [this](DataExchange& dx) { DoDataExchange(dx); });
}

bool Dialog::OnInitDialog()
{
    // Controls and combo lists have to be in place by now: a value looked up in an empty list
    // selects nothing.
    UpdateData(false);
    return true;
}

void Dialog::OnOK()
{
    if (UpdateData(true)) EndDialog(IDOK);
}

// Reads no control, so the caller's variables keep their values.
void Dialog::OnCancel() { EndDialog(IDCANCEL); }

// done hides the dialog and stores the result, so modal and modeless dialogs both close this way.
void Dialog::EndDialog(int result) { done(result); }

}  // namespace kestra::ui
