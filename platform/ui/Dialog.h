// Dialogs whose controls are found by number: a control's objectName is its
// id as decimal text. DoDataExchange moves values between the controls and
// plain members (UpdateData(true) reads the controls, false fills them), so a
// dialog's rules can work on the members alone.
#pragma once
#include <QDialog>
#include <optional>
#include <string>

class QWidget;

namespace kestra::ui {

// Gives a control its id.
void SetControlId(QWidget* control, int id);
// The control with that id under `root` (any depth); null when absent.
QWidget* FindControl(const QWidget* root, int id);

class Dialog;

// One transfer pass. Each call names a control and a member; a value that
// does not fit (a number that does not parse) stops the pass at that control.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}
    bool Saving() const { return saving_; }
    bool Failed() const { return failedId_.has_value(); }
    std::optional<int> FailedControl() const { return failedId_; }

    // Line edit, plain text edit, label or button text (Windows-1251).
    // maxLength > 0 limits what the control accepts and what is read.
    void Text(int id, std::string& value, int maxLength = 0);
    // Integer in a line edit or spin box.
    void Int(int id, int& value);
    // Decimal number in a line edit or double spin box.
    void Double(int id, double& value);
    // Check box or radio button.
    void Check(int id, bool& value);
    // Current index of a combo box or list (-1: none).
    void Index(int id, int& value);

private:
    QWidget* Control(int id);
    void Fail(int id);
    template <class Spin, class T, class Format, class Parse>
    void Number(int id, T& value, Format format, Parse parse);

    Dialog& dialog_;
    bool saving_;
    std::optional<int> failedId_;
};

class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);

    QWidget* Control(int id) const { return FindControl(this, id); }
    template <class T>
    T* Control(int id) const
    {
        return qobject_cast<T*>(Control(id));
    }

    // Runs modally: IDOK or IDCANCEL.
    int DoModal();
    // Shows without blocking (the first update runs as for DoModal).
    void CreateModeless();

    // Moves values: true reads the controls into the members. False when a
    // control's value was refused (that control then has the focus).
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
    bool initialised_ = false;
};

}  // namespace kestra::ui
