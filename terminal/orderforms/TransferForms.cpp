/*
 * Lays out the two transfer forms control by control and registers a factory for each. A
 * constructor adds its controls under their ids, sets which of them start hidden or disabled, and
 * only then attaches the presenter that works the form through those ids. The forms hold no
 * transfer logic themselves.
 */
#include "terminal/orderforms/TransferForms.h"

#include "terminal/orderforms/presenters/TransferPresenter.h"

namespace kestra::orderforms {

AccountTransferForm::AccountTransferForm(IOrderFormHost& host) : OrderFormWidget(kAccountTransferFormId, host)
{
    namespace t = ids::transfer;
    // Here and in the other form, ++row opens a new grid line and a plain row stays on the current
    // one, so a control inserted between two others must keep that pairing or it lands on a
    // neighbour's cell.
    int row = 0;
    AddCombo(ids::kKind, row, 0);
    AddCombo(ids::kAction, row, 1);
    AddCombo(ids::kSecurity, ++row, 0);
    AddCombo(ids::kClient, ++row, 0);
    AddEdit(ids::kClientCode, 5, row, 1);
    AddLabel(1820, "&Списать со счета:", ++row, 0);
    AddCombo(ids::kFirmAccount, row, 1);
    AddLabel(1821, "Код позиции:", ++row, 0);
    AddLabel(t::kDebitCode, "", row, 1);
    AddLabel(1822, "&Зачислить на счет:", ++row, 0);
    AddCombo(t::kCredit, row, 1);
    AddLabel(1823, "Код позиции:", ++row, 0);
    AddLabel(t::kCreditCode, "", row, 1);
    AddCheck(t::kPaired, "Показывать только парные счета", ++row, 0);
    AddLabel(1824, "Количество", ++row, 0);
    AddEdit(ids::kQuantity, 10, row, 1);
    AddLabel(1825, "Лот", ++row, 0);
    AddLabel(t::kLot, "", row, 1);
    AddLabel(1826, "Примечание", ++row, 0);
    AddEdit(ids::kComment, 20, row, 1);
    AddCheck(t::kRemainder, "Перевести остаток не больше указанного", ++row, 0);
    AddSendButtons(row);
    // The client list and code are created but kept out of sight, so a lookup by their ids still
    // finds a control.
    Show(ids::kClient, false);
    Show(ids::kClientCode, false);
    // Comes last because the presenter is given this form as its view: every control is in place
    // by the time it is constructed.
    SetPresenter(std::make_unique<AccountTransferPresenter>(*this, m_host));
}

PositionTransferForm::PositionTransferForm(IOrderFormHost& host) : OrderFormWidget(kPositionTransferFormId, host)
{
    namespace t = ids::transfer;
    int row = 0;
    AddCombo(ids::kKind, row, 0);
    AddCombo(ids::kAction, row, 1);
    AddLabel(1830, "&Инструмент", ++row, 0);
    AddCombo(ids::kSecurity, row, 1);
    AddLabel(1831, "Сумма", ++row, 0);
    AddEdit(ids::kSum, 16, row, 1);
    AddLabel(1832, "С позиции", ++row, 0);
    AddCombo(ids::kFirmAccount, row, 1);
    AddEdit(t::kFromCode, 12, ++row, 1);
    AddLabel(1833, "На позицию", ++row, 0);
    AddCombo(t::kToPosition, row, 1);
    AddEdit(t::kToCode, 12, ++row, 1);
    AddLabel(1834, "Примечание", ++row, 0);
    AddEdit(t::kRemark, 20, row, 1);
    AddLabel(1835, "Код клиента", ++row, 0);
    AddEdit(t::kClientCode, 12, row, 1);
    AddLabel(1836, "Партнеру", ++row, 0);
    // Shown, unlike in the old template, so that a partner can be chosen at all.
    AddCombo(t::kPartner, ++row, 0);
    AddLabel(1837, "Примечание", ++row, 0);
    AddEdit(t::kPartnerRemark, 20, row, 1);
    AddLabel(1838, "Код клиента", ++row, 0);
    AddEdit(t::kPartnerClientCode, 12, row, 1);
    AddButton(ids::kSend, "ВВОД", ++row, 0);
    // Both code fields start closed to typing, before the presenter takes over.
    Enable(t::kFromCode, false);
    Enable(t::kToCode, false);
    SetPresenter(std::make_unique<PositionTransferPresenter>(*this, m_host));
}

// Registration builds no form. Each factory makes a new one, owned by the caller, for the host
// passed at that time.
void RegisterTransferForms(OrderFormRegistry& forms)
{
    forms.Register("CFormOrderTran", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<AccountTransferForm>(host);
    });
    forms.Register("CFormOrderTransfer", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<PositionTransferForm>(host);
    });
}

}  // namespace kestra::orderforms
