// The shared input controls placed on dialogs, forms and tool bars: a
// number edit, a time edit, a password edit, two auto-completing combo
// boxes and a tool bar's command combo box. The key rules are in
// EditRules.h; these widgets feed them the typed characters.
#pragma once
#include "platform/ui/EditRules.h"
#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <string>

namespace kestra {

// The warning sound of refused input (the desktop's beep unless set).
void SetInputBeep(std::function<void()> beep);
void InputBeep();

// A line edit whose typed characters go through a key rule.
class RuleEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit RuleEdit(QWidget* parent = nullptr);
    EditState State() const;
    void SetState(const EditState& s);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // The outcome of one character typed into `before`.
    virtual KeyOutcome OnChar(const EditState& before, char c) = 0;
};

}  // namespace kestra

class CNumEdit : public kestra::RuleEdit {
    Q_OBJECT
public:
    explicit CNumEdit(QWidget* parent = nullptr);

    // The owners set these after construction.
    bool allowMinus = false;
    int maxDigits = 9;
    bool realMode = false;
    int decimals = 0;
    bool groupDigits = false;

    // Shows the value with the decimals (a negative count keeps the current one).
    void SetValue(double value, double decimals = -1);
    // The text is a positive number.
    bool IsPositive() const;

protected:
    kestra::KeyOutcome OnChar(const kestra::EditState& before, char c) override;
};

class CDateEdit : public kestra::RuleEdit {
    Q_OBJECT
public:
    explicit CDateEdit(QWidget* parent = nullptr);

protected:
    kestra::KeyOutcome OnChar(const kestra::EditState& before, char c) override;
};

// Latin letters and digits only; passwords are not shown.
class CPwdEdit : public kestra::RuleEdit {
    Q_OBJECT
public:
    explicit CPwdEdit(QWidget* parent = nullptr);
    // Accepted letters are upper-cased (as the login dialog's password).
    void SetUpperCase(bool on) { upperCase_ = on; }

protected:
    kestra::KeyOutcome OnChar(const kestra::EditState& before, char c) override;

private:
    bool upperCase_ = false;
};

// An edit-style combo box that completes the typed text from its list.
class CComboBoxAuto : public QComboBox {
    Q_OBJECT
public:
    explicit CComboBoxAuto(QWidget* parent = nullptr);
    int RememberedSelection() const { return remembered_; }

signals:
    // The selection changed as if the user had picked an item (posted).
    void SelChange();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // After a completion that found an item.
    virtual void OnCompleted() {}
    void PostSelChange();

private:
    void OnTextEdited(const QString& text);

    bool completion_ = true;
    int remembered_ = -1;
};

// The same completion, announcing each completing keystroke at once; the
// owner re-selects the remembered item when the box loses the focus.
class CComboBoxCM : public CComboBoxAuto {
    Q_OBJECT
public:
    explicit CComboBoxCM(QWidget* parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void OnCompleted() override { PostSelChange(); }
};

// A tool bar's combo box: Enter in its edit asks for its command, and text
// changes are announced.
class CommandComboBox : public QComboBox {
    Q_OBJECT
public:
    CommandComboBox(unsigned commandId, QWidget* parent = nullptr);
    unsigned CommandId() const { return commandId_; }

signals:
    void Command(unsigned id);
    void EditChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    unsigned commandId_;
};
