// Line edits whose typed characters go through the shared key rules of
// EditRules.h, and the number edit that forms and dialogs use for prices and
// quantities (read and written by DataExchange::Number or Double).
#pragma once
#include "platform/ui/EditRules.h"
#include <QLineEdit>
#include <functional>
#include <string>

class QSpinBox;
class QDoubleSpinBox;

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

// A stored value (a setting, a dialog's field) shown whole, never cut or held
// to what the control lets the trader enter. A text longer than the edit's
// limit widens the limit to it; the limit the edit was given holds again
// once the trader's edits bring the text within it, so what he types stays
// within it. `limit` is the limit the edit is given now; 0 keeps the one it
// was given.
void ShowWhole(QLineEdit* edit, const QString& text, int limit = 0);
// The limit the edit was given, whatever a stored text widened it to.
int GivenLimit(const QLineEdit& edit);
// A stored number outside the range a spin box was given widens the range to
// it; the range given holds again once the trader's value is back within it.
// The range given is `min` to `max`, or without them the one it was given.
void ShowWhole(QSpinBox* spin, int value);
void ShowWhole(QSpinBox* spin, int value, int min, int max);
void ShowWhole(QDoubleSpinBox* spin, double value);

// The warning sound of refused input (the desktop's beep unless set).
void SetInputBeep(std::function<void()> beep);
void InputBeep();

// Text put into a plain line edit at once (the keys' paste, its context
// menu's, the middle button's selection, a drop) that the edit cannot hold
// whole is refused with a beep, never cut to the edit's limit by the
// toolkit; what it holds goes in as the toolkit puts it. It watches every
// plain line edit of the application while it lives (a rule edit, or any
// other edit of a class of its own, judges its own pastes); the program's
// composition root keeps one.
class PasteWithinLimit final : public QObject {
public:
    PasteWithinLimit();
    ~PasteWithinLimit() override;
    PasteWithinLimit(const PasteWithinLimit&) = delete;
    PasteWithinLimit& operator=(const PasteWithinLimit&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A line edit whose typed characters go through a key rule. Text put in at
// once (Ctrl+V or Shift+Insert, the context menu's paste, the middle
// button's selection, a drop) goes through the same rule and limit, one
// character after another, and is taken whole or refused whole with a
// beep (PasteThrough): the toolkit never cuts it to the limit or takes it
// unjudged.
class RuleEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit RuleEdit(QWidget* parent = nullptr);
    EditState State() const;
    void SetState(const EditState& s);
    // Puts `text` in at the selection as the rule takes it; false, the edit
    // as it was and a beep, when the rule or the limit refuses it.
    bool PasteText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // The outcome of one character typed into `before`.
    virtual KeyOutcome OnChar(const EditState& before, char c) = 0;
    // A character pasted text may hold that the edit writes itself, left
    // out as typing it leaves it out (a time's ":", a number's digit groups).
    virtual bool PassedOver(char) const { return false; }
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
    // Digit groups are how numbers are shown, no part of them.
    bool PassedOver(char c) const override { return c == ' '; }
};
