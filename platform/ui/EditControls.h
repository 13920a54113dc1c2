// Line edits whose typed characters go through the shared key rules of
// EditRules.h, and the number edit that forms and dialogs use for prices and
// quantities (read and written by DataExchange::Number or Double).
#pragma once
#include "platform/ui/EditRules.h"
#include <QLineEdit>
#include <functional>
#include <string>

namespace kestra {

// An edit's text and selection, and setting them (the text is replaced
// only when it differs).
EditState StateOf(const QLineEdit* edit);
void ApplyState(QLineEdit* edit, const EditState& s);

// Shows `text` in the edit. An unchanged text is left alone, so a caret or
// selection the user placed inside it stays where it is.
void SetEditText(QLineEdit* edit, const QString& text);
// Whether the edit shows the Windows-1251 `text` whole (a character a byte):
// a text longer than it holds is never cut to fit, it shows none.
bool EditHolds(const QLineEdit& edit, const std::string& text);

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
