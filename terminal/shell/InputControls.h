// The shared input controls placed on dialogs, forms and tool bars: a
// time edit, a password edit, two auto-completing combo boxes and a tool
// bar's command combo box. The key rules are in EditRules.h; these widgets
// feed them the typed characters. The number edit and the rule-edit base
// are in the window layer (EditControls.h), for the forms.
#pragma once
#include "platform/ui/EditControls.h"
#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <string>

class CDateEdit : public kestra::RuleEdit {
    Q_OBJECT
public:
    explicit CDateEdit(QWidget* parent = nullptr);

protected:
    kestra::KeyOutcome OnChar(const kestra::EditState& before, char c) override;
    // The edit writes the separators of HH:MM:SS itself.
    bool PassedOver(char c) const override { return c == ':'; }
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

// A tool bar's combo box: Enter in its edit asks for its command (at the
// key's release), and text changes are announced.
class CommandComboBox : public QComboBox {
    Q_OBJECT
public:
    CommandComboBox(unsigned commandId, QWidget* parent = nullptr);
    unsigned CommandId() const { return commandId_; }

signals:
    void Command(unsigned id);
    void EditChanged();

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    unsigned commandId_;
    bool enterDown_ = false;  // an Enter pressed in the edit, not yet released
};
