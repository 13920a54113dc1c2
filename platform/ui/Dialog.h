// Dialogs and forms whose controls are found by number: a control's
// objectName is its id as decimal text. DoDataExchange moves values between
// the controls and plain members (UpdateData(true) reads the controls and
// validates, false fills them), so a dialog's rules work on the members.
//
// A dialog in short:
//
//     class CDlgVolume : public ui::Dialog {
//     public:
//         CDlgVolume() : Dialog(IDD_VOLUME) { ...make controls, SetControlId(edit, 1001)... }
//         int volume = 1;
//         void DoDataExchange(ui::DataExchange& dx) override
//         {
//             dx.Int(1001, volume);
//             dx.MinMax(1001, volume, 1, 1000);
//         }
//     };
//     CDlgVolume dlg;
//     if (dlg.DoModal() == ui::IDOK) use(dlg.volume);
//
// DoModal runs through the current ModalRunner, so tests script the dialog
// by its id (testing/DialogScript.h) and the calling code stays as it is.
#pragma once
#include "platform/Calendar.h"
#include <QDialog>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

class QWidget;

namespace kestra::ui {

// Gives a control its id.
void SetControlId(QWidget* control, int id);
// The control with that id under `root` (any depth); null when absent.
QWidget* FindControl(const QWidget* root, int id);

// A control of type T on parent with the number id and, where T takes one,
// the text utf8 (a literal of this source).
template <class T>
T* MakeControl(QWidget* parent, int id, const char* utf8 = nullptr)
{
    T* control = nullptr;
    if constexpr (std::is_constructible_v<T, QString, QWidget*>)
        control = utf8 ? new T(QString::fromUtf8(utf8), parent) : new T(parent);
    else
        control = new T(parent);
    SetControlId(control, id);
    return control;
}

// A check box's three states, numbered as the settings keep them.
enum class CheckState { Unchecked = 0, Checked = 1, Indeterminate = 2 };

// One transfer pass over the controls under a dialog or form. Each call names
// a control and a member. When reading, a value that does not fit (a number
// that does not parse, a failed MinMax or MaxChars) stops the pass at that
// control: UpdateData then shows the one message of that failure and puts
// the focus on the control. Validation calls do nothing when filling.
// A value refused by MinMax or MaxChars has already reached its member:
// dialogs and pages work on a copy that the caller takes only after OK.
class DataExchange {
public:
    DataExchange(QWidget& root, bool saving) : root_(root), saving_(saving) {}
    bool Saving() const { return saving_; }
    bool Failed() const { return failedId_.has_value(); }
    std::optional<int> FailedControl() const { return failedId_; }
    // The message for the failed control (Windows-1251; empty: none).
    const std::string& FailureMessage() const { return message_; }

    // Line edit, plain text edit, combo box text, label or button text
    // (Windows-1251). maxLength > 0 limits what the user types into an
    // edit; a longer value is shown whole and read back whole, never cut
    // (ShowWhole), for MaxChars to name.
    void Text(int id, std::string& value, int maxLength = 0);
    // Integer in a line edit or spin box; a spin box shows a value outside
    // its range whole (ShowWhole), never held to the range.
    void Int(int id, int& value);
    // Decimal number in a line edit or double spin box; a comma is read as
    // the decimal point.
    void Double(int id, double& value);
    // A number edit of the shared edit rules: shown with `decimals` places,
    // blanks between groups of three digits when `groupDigits`; blanks are
    // ignored when reading.
    void Number(int id, double& value, int decimals, bool groupDigits = false);
    // Check box or radio button.
    void Check(int id, bool& value);
    // A three-state check box (made three-state by this call).
    void Check(int id, CheckState& value);
    // A group of radio buttons: index into `ids` of the checked one, -1 none.
    void Radio(std::initializer_list<int> ids, int& index);
    // Current index of a combo box or list (-1: none).
    void Index(int id, int& value);
    // Combo box by item data (see FillCombo): the item whose data equals the
    // value is selected (none when absent); reading with nothing selected
    // fails with a message.
    template <std::integral T>
    void ComboData(int id, T& value)
    {
        std::int64_t v = static_cast<std::int64_t>(value);
        ComboData64(id, v);
        if (saving_ && !Failed()) value = static_cast<T>(v);
    }
    // Date, time-of-day and date-time edits (QDateEdit, QTimeEdit,
    // QDateTimeEdit). Times are seconds since midnight; date-times are
    // milliseconds since 2000-01-01 00:00 local time.
    void Date(int id, platform::CivilDate& value);
    void Time(int id, int& secondsOfDay);
    void DateTime(int id, std::int64_t& msSince2000);
    // Selected rows of a ListView by their row data (several when the view
    // allows many), in row order.
    void Selection(int id, std::vector<std::int64_t>& data);

    // Validation of a value just read; call right after its transfer.
    void MinMax(int id, int value, int min, int max);
    void MinMax(int id, double value, double min, double max);
    // At most `maxChars` characters.
    void MaxChars(int id, const std::string& value, int maxChars);

    // Stops the pass at control `id` with a message of the caller's own.
    void Fail(int id, std::string message = {});

private:
    QWidget* Control(int id);
    void ComboData64(int id, std::int64_t& value);
    template <class Spin, class T, class Format, class Parse>
    void NumberIn(int id, T& value, Format format, Parse parse, const std::string& message);

    QWidget& root_;
    bool saving_;
    std::optional<int> failedId_;
    std::string message_;
};

// One UpdateData pass over `root` with `exchange`: on failure the message is
// shown (through the current ModalRunner) and the failing control gets the
// focus. False when it failed.
bool ExchangeData(QWidget& root, bool saving, const std::function<void(DataExchange&)>& exchange);
// The text of control `id` of `root`, read whole in one such pass; none when
// it is longer than `maxChars` characters, once the message named it.
std::optional<std::string> TextWithin(QWidget& root, int id, int maxChars);

class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);
    // `dialogId`: the template number scripts answer the dialog by.
    explicit Dialog(int dialogId, QWidget* parent = nullptr);

    int DialogId() const { return dialogId_; }
    void SetDialogId(int id) { dialogId_ = id; }

    QWidget* Control(int id) const { return FindControl(this, id); }
    template <class T>
    T* Control(int id) const
    {
        return qobject_cast<T*>(Control(id));
    }

    // Runs modally through the current ModalRunner: IDOK or IDCANCEL (or what
    // EndDialog was given). The first update runs first.
    int DoModal();
    // Shows without blocking (the first update runs as for DoModal).
    void CreateModeless();
    // Runs OnInitDialog once (DoModal and CreateModeless call it).
    void InitOnce();

    // Moves values: true reads the controls into the members. False when a
    // control's value was refused (its message shown, the focus on it).
    bool UpdateData(bool saveAndValidate = true);

    // Overridables, as the dialogs expect them.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(DataExchange& dx) {}

protected:
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    // Ends the dialog with a result, bypassing OnOK / OnCancel.
    void EndDialog(int result);

private:
    int dialogId_ = 0;
    bool initialised_ = false;
};

}  // namespace kestra::ui
