// The edit of an order form. A plain edit takes any text up to its length;
// once told a notation it is a number edit: typed characters go through the
// number edit's key rules and pasted text must fit the notation, so a letter,
// a second separator, a sign where the field has none or more decimals than
// it takes cannot get in by the keyboard or the clipboard.
#pragma once
#include <optional>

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

// What the views of the forms do to a control of theirs by its number: an
// edit made read-only (it shows its text and stays enabled), and the focus.
void SetEditReadOnly(QWidget* control, bool on);
bool IsEditReadOnly(const QWidget* control);
void FocusControl(QWidget* control);

}  // namespace kestra::orderforms
