/*
 * Builds the rows that deal forms share and handles their term spin, number fields and go-on
 * question. The row helpers step to a new row before placing controls, so the row passed in is the
 * last one used, and on return it is again the last one used. The spin's last position is kept so
 * that each change can be passed on as a difference.
 */
#include "terminal/orderforms/DealFormWidget.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "platform/ui/QtServices.h"

namespace kestra::orderforms {

void DealFormWidget::SetSpinPosition(int days)
{
    if (!m_spin) return;
    m_movingSpin = true;
    m_spin->setValue(days);
    // Read back because the spin clamps to its range; keeping the raw days would make the next
    // step's difference wrong.
    m_spinAt = m_spin->value();
    m_movingSpin = false;
}

void DealFormWidget::SetNumberRule(int id, int digits, int decimals, bool minus)
{
    auto* edit = Control<QLineEdit>(id);
    if (!edit) return;
    // With 5 digits, 2 decimals and minus allowed, "-12,5" and ".5" pass. Empty text passes too,
    // so the rule does not ensure a filled field.
    QString pattern = QString(minus ? "-?\\d{0,%1}" : "\\d{0,%1}").arg(digits);
    if (decimals > 0) pattern += QString("([.,]\\d{0,%1})?").arg(decimals);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

bool DealFormWidget::AskToGoOn(const std::string& text, const std::string& caption)
{
    ui::MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.icon = ui::MbIcon::Warning;
    request.buttons = ui::MbButtons::OkCancel;
    request.defaultButton = ui::IDCANCEL;
    return ui::QtMessageBoxService().Show(request, this).button == ui::IDOK;
}

void DealFormWidget::AddTermSpin(int id, int row, int column, std::function<void(int)> onStep)
{
    m_spin = new QSpinBox;
    m_spin->setRange(0, deal::kMaxTerm);
    AddControl(id, m_spin, row, column);
    // The spin reports a step as the position's fall: the day count moves the other way.
    connect(m_spin, &QSpinBox::valueChanged, this, [this, onStep = std::move(onStep)](int value) {
        if (m_movingSpin) return;
        // Going from 5 to 6 gives -1, and typing 9 over 5 gives -4. The new position is stored
        // before onStep runs, so a SetSpinPosition call made there is not overwritten afterwards.
        const int delta = m_spinAt - value;
        m_spinAt = value;
        onStep(delta);
    });
}

int DealFormWidget::AddDealHead()
{
    int row = 0;
    AddCombo(ids::kAction, row, 0);
    AddCombo(ids::kKind, row, 1);
    AddClientRows(row);
    AddCombo(ids::kSecurity, ++row, 0);
    AddPartnerRow(1802, row);
    AddRadio(ids::kBuy, "&Купить", ++row, 0);
    AddRadio(ids::kSell, "&Продать", row, 1);
    AddLabel(1803, "К&оличество", ++row, 0);
    AddEdit(ids::kQuantity, 10, row, 1);
    return row;
}

void DealFormWidget::AddPartnerRow(int labelId, int& row)
{
    AddLabel(labelId, "&Партнер", ++row, 0);
    AddCombo(deal::kPartner, row, 1);
}

// Uses labelId and labelId + 1, so the caller must keep both free.
void DealFormWidget::AddSettleRows(int labelId, int& row)
{
    AddLabel(labelId, "Код расчетов", ++row, 0);
    AddCombo(deal::kSettleCode, row, 1);
    AddLabel(labelId + 1, "Ссылка", ++row, 0);
    AddEdit(deal::kMatchRef, 10, row, 1);
}

void DealFormWidget::AddFirmComment(int labelId, int& row)
{
    AddLabel(labelId, "Приме&чание:", ++row, 0);
    const bool firm = m_host.Order() && m_host.Order()->Services().UserRole() == "FIRMA";
    AddEdit(ids::kComment, firm ? 20 : 8, row, 1);
}

}  // namespace kestra::orderforms
