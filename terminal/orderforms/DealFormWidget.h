// The window side the deal forms share: the numeric edits' rules, the term's
// spin button, the warning with OK and Cancel, and the rows of the partner,
// the settlement code and the deal's reference.
#pragma once
#include <functional>
#include <string>

#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/presenters/NegotiatedDealPresenters.h"

class QSpinBox;

namespace kestra::orderforms {

class DealFormWidget : public OrderFormWidget, public IDealFormControls {
public:
    using OrderFormWidget::OrderFormWidget;

    void SetSpinPosition(int days) override;
    void SetNumberRule(int id, int digits, int decimals, bool minus) override;
    bool AskToGoOn(const std::string& text, const std::string& caption) override;

protected:
    // The term edit's spin button; its steps go to `onStep` as the fall of its position.
    void AddTermSpin(int id, int row, int column, std::function<void(int)> onStep);
    // The head of the negotiated-deal forms: the action and kind lists, the
    // client rows, the instrument, the partner, the direction and the
    // quantity; returns the last row used.
    int AddDealHead();
    // The partner firm's list on the next row, captioned by label `labelId`.
    void AddPartnerRow(int labelId, int& row);
    // The settlement code's list and the reference edit on the next two rows,
    // captioned by labels `labelId` and `labelId + 1`.
    void AddSettleRows(int labelId, int& row);
    // The comment on the next row; a firm's staff may write a longer one: it
    // takes the client field's place too.
    void AddFirmComment(int labelId, int& row);

private:
    QSpinBox* m_spin = nullptr;
    int m_spinAt = 0;
    bool m_movingSpin = false;
};

}  // namespace kestra::orderforms
