/*
 * Lays out the FORTS order windows in code, row by row, and joins each one to the presenter that
 * runs it. Every constructor adds its controls by numeric id first and creates the presenter last,
 * because the presenter is given the form itself and works through those controls. Two of the
 * classes serve two templates each, with a constructor flag choosing the id, the rows and, for the
 * command forms, the presenter. The registration function at the end ties class names to factories
 * that fix those flags.
 */
#include "terminal/orderforms/FortsOrderForms.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "terminal/orderforms/presenters/FortsOrderPresenters.h"

namespace kestra::orderforms {

namespace f = ids::forts;

FortsOrderForm::FortsOrderForm(IOrderFormHost& host) : OrderFormWidget(kFortsOrderFormId, host)
{
    // The running grid row: ++r opens a new row, a bare r puts the control beside the one before.
    // Here the two lists share row 0, the number stands in row 1, and the account label and its
    // list share row 2. A row can thus be inserted without renumbering those below it.
    int r = 0;
    AddCombo(ids::kKind, r, 0);
    AddCombo(ids::kAction, r, 1);
    AddLabel(ids::kNumber, "№", ++r, 0);
    AddLabel(1660, "&Торговый счет", ++r, 0);
    AddCombo(ids::kFirmAccount, r, 1);
    AddCombo(ids::kSecurity, ++r, 0);
    AddRadio(ids::kBuy, "&Купить", ++r, 0);
    AddRadio(ids::kSell, "&Продать", r, 1);
    AddLabel(1661, "Кол-во контрактов", ++r, 0);
    AddEdit(f::kQuantity, 10, r, 1);
    AddLabel(1662, "&Цена контракта", ++r, 0);
    AddEdit(f::kPrice, 17, r, 1);
    AddLabel(f::kDepositLabel, "ГО", ++r, 0);
    AddLabel(f::kDeposit, "", r, 1);
    AddCheck(f::kCounter, "Встречная заявка", ++r, 0);
    AddCheck(f::kFillOrKill, "&Немедленно или отклонить", r, 1);
    AddLabel(f::kStopGroup, "Стоп-заявка", ++r, 0);
    AddCombo(f::kStopReference, r, 1);
    Combo(f::kStopReference).AddItem(W("Последняя сделка"), 0);
    AddRadio(f::kStopGreater, "&>=", ++r, 0);
    AddRadio(f::kStopLess, "&<=", r, 1);
    // Buy and sell are radios of the same form, so the stop comparison is paired on its own:
    // choosing a stop side must not touch the direction of the order.
    PairRadios(f::kStopGreater, f::kStopLess);
    AddLabel(1663, "Стоп-цена", ++r, 0);
    AddEdit(f::kStopPrice, 17, r, 1);
    AddCheck(f::kHasDate, "Действует по", ++r, 0);
    AddDate(f::kDate, r, 1);
    AddLabel(1664, "Приме&чание", ++r, 0);
    AddEdit(ids::kComment, 20, r, 1);
    AddSendButtons(r);
    SetPresenter(std::make_unique<FortsOrderPresenter>(*this, m_host));
}

// The flag picks the template id here and the extra rate row further down; the presenter class is
// the same for both forms.
FortsAddressForm::FortsAddressForm(IOrderFormHost& host, bool multiLeg)
    : OrderFormWidget(multiLeg ? kFortsMultiLegFormId : kFortsAddressFormId, host)
{
    int r = 0;
    AddCombo(ids::kKind, r, 0);
    AddCombo(ids::kAction, r, 1);
    AddLabel(ids::kNumber, "№", ++r, 0);
    AddLabel(1660, "&Торговый счет", ++r, 0);
    AddCombo(ids::kFirmAccount, r, 1);
    AddCombo(ids::kSecurity, ++r, 0);
    AddLabel(1665, "Контрагент", ++r, 0);
    AddCombo(f::kPartner, r, 1);
    // Used without a null check, so it has to stay after the AddCombo call for the same id.
    // QComboBox::lineEdit() is null for a list that is not editable, so typing has to be allowed
    // before the connect as well.
    auto* partner = Control<QComboBox>(f::kPartner);
    // Typing completes nothing: a code typed or loaded stays as it is, never
    // made an entry it resembles when the focus leaves or Enter is pressed.
    ui::SetValueTyping(partner, true);
    // A typed code is the counterparty as typed, whatever entry was chosen before.
    connect(partner->lineEdit(), &QLineEdit::textEdited, this, [this, partner](const QString& text) {
        // Dropping the choice clears the edit of an editable QComboBox, hence the text is put back
        // afterwards. With entry "AB" chosen and "ABC" typed, the index becomes -1, the edit goes
        // empty, then holds "ABC" again. Text equal to the entry keeps the choice. textEdited is
        // emitted for the user's edits only, so setEditText does not bring us back here.
        if (partner->currentIndex() >= 0 && partner->itemText(partner->currentIndex()) != text) {
            partner->setCurrentIndex(-1);
            partner->setEditText(text);
        }
        // Told last and on every edit, so whoever handles it finds index and text already in
        // agreement.
        ControlTextChanged(f::kPartner);
    });
    AddRadio(ids::kBuy, "&Купить", ++r, 0);
    AddRadio(ids::kSell, "&Продать", r, 1);
    AddLabel(1661, "К-в&о контрактов", ++r, 0);
    AddEdit(f::kQuantity, 10, r, 1);
    AddLabel(1662, "&Цена контракта", ++r, 0);
    AddEdit(f::kPrice, 17, r, 1);
    // The rows below follow the running number: the date stands in row 8 of the addressed form and
    // in row 9 of the multi-leg one.
    if (multiLeg) {
        AddLabel(1666, "Ставка РЕПО", ++r, 0);
        AddEdit(f::kRate, 17, r, 1);
    }
    AddCheck(f::kHasDate, "Действует по", ++r, 0);
    AddDate(f::kDate, r, 1);
    AddLabel(1664, "Приме&чание", ++r, 0);
    AddEdit(ids::kComment, 20, r, 1);
    AddButton(ids::kSend, "ВВОД", ++r, 0);
    AddButton(ids::kWithdraw, "СНЯТЬ", r, 1);
    AddButton(ids::kPocket, "В карман >>", ++r, 1);
    SetPresenter(std::make_unique<FortsAddressPresenter>(*this, m_host));
}

// The flag is also kept in m_cancelAll, since the show and hide handlers must know later which
// presenter type was created.
FortsCommandForm::FortsCommandForm(IOrderFormHost& host, bool cancelAll)
    : OrderFormWidget(cancelAll ? kFortsCancelAllFormId : kFortsMoneyLimitFormId, host), m_cancelAll(cancelAll)
{
    int r = 0;
    AddCombo(ids::kKind, r, 0);
    AddCombo(ids::kAction, r, 1);
    if (cancelAll) {
        AddRadio(f::kFutures, "Фьючерсы", ++r, 0);
        AddRadio(f::kOptions, "Опционы", r, 1);
        AddLabel(1667, "Тип удаляемых заявок:", ++r, 0);
        AddCheck(f::kBuyOrders, "на покупку", ++r, 0);
        AddCheck(f::kSellOrders, "на продажу", r, 1);
    } else {
        AddLabel(1668, "Операция", ++r, 0);
        AddCombo(f::kOperation, r, 1);
        // The second argument is the number of entries already in the list, so the texts are
        // numbered 0 to 3 in the order written: deleting the rouble limit is 0, setting a limit is
        // 3. Reordering the texts changes these numbers.
        for (const char* text : {"Удалить рублевый лимит", "Удалить залоговый лимит",
                                 "Удалить рублевый и залоговый лимиты", "Установить лимит"})
            Combo(f::kOperation).AddItem(W(text), Combo(f::kOperation).Count());
        AddLabel(1669, "Код клиентского счета", ++r, 0);
        AddCombo(f::kClientAccount, r, 1);
        AddLabel(1670, "Лимит денежных средств", ++r, 0);
        AddEdit(f::kAmountMoney, 17, r, 1);
        AddLabel(1671, "Лимит залоговых средств", ++r, 0);
        AddEdit(f::kAmountPledge, 17, r, 1);
        AddLabel(1672, "Коэфф. ликвидности по фьючерсам", ++r, 0);
        AddEdit(f::kLiquidity, 17, r, 1);
    }
    AddButton(ids::kSend, "ВВОД", ++r, 0);
    AddButton(ids::kPocket, "В карман >>", r, 1);
    // This choice must agree with m_cancelAll, because the casts in showEvent and hideEvent are
    // unchecked.
    if (cancelAll)
        SetPresenter(std::make_unique<FortsCancelAllPresenter>(*this, m_host));
    else
        SetPresenter(std::make_unique<FortsMoneyLimitPresenter>(*this, m_host));
}

// A destructor body runs before the base class is torn down, so the presenter can still be
// reached. The static_cast is unchecked too: a presenter set in the constructor has to derive from
// FortsCommandPresenter.
FortsCommandForm::~FortsCommandForm()
{
    // The save at the end may not ask the user anything.
    static_cast<FortsCommandPresenter&>(Presenter()).Quiet();
}

void FortsCommandForm::showEvent(QShowEvent* event)
{
    // Only the cancel-all presenter is told about visibility, and it is told before the base class
    // handles the event; hideEvent mirrors this with false.
    if (m_cancelAll) static_cast<FortsCancelAllPresenter&>(Presenter()).SetOnScreen(true);
    OrderFormWidget::showEvent(event);
}

void FortsCommandForm::hideEvent(QHideEvent* event)
{
    if (m_cancelAll) static_cast<FortsCancelAllPresenter&>(Presenter()).SetOnScreen(false);
    OrderFormWidget::hideEvent(event);
}

// The names are lookup keys and must match what callers ask for, mixed prefixes included. The
// flags decide the template: false and true give 417 and 418 for the addressed forms, 374 and 375
// for the command forms.
void RegisterFortsOrderForms(OrderFormRegistry& forms)
{
    forms.Register("CFormOrderForts", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<FortsOrderForm>(host);
    });
    forms.Register("FormOrderFortsAddress", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<FortsAddressForm>(host, false);
    });
    forms.Register("FormOrderFortsMultiLeg", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<FortsAddressForm>(host, true);
    });
    forms.Register("CFormOrderFutChngMoney", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<FortsCommandForm>(host, false);
    });
    forms.Register("CFormOrderFutDelOrders", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<FortsCommandForm>(host, true);
    });
}

}  // namespace kestra::orderforms
