/*
 * Builds the two repo order forms, lays out their controls and registers how each is made. A
 * constructor adds its rows from top to bottom, sets input rules on the edits and then hands the
 * form a presenter, which gets the form itself and the host bound to the order. From then on the
 * rate rule and the read-only state of edits can be changed through two small setters on each
 * form.
 */
#include "terminal/orderforms/RepoOrderForms.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "terminal/orderforms/NumberRules.h"

namespace kestra::orderforms {

namespace r = ids::repo;

namespace {

void ReadOnly(QLineEdit* edit, bool on)
{
    if (edit) edit->setReadOnly(on);
}

void AcceptRate(QLineEdit* edit, int digits, int decimals)
{
    // A null field is passed over, so callers need not check what the lookup by id gave them.
    if (!edit) return;
    // With 2 digits and 2 decimals the pattern takes "-12,5" and "3.75" but not "123". Each count
    // starts at zero, so an empty field or a lone minus also passes, and a value can be typed from
    // nothing.
    QString pattern = QString("-?\\d{0,%1}").arg(digits);
    // Without decimals the separator itself is refused, not just the digits after it.
    if (decimals > 0) pattern += QString("([.,]\\d{0,%1})?").arg(decimals);
    // The edit is made the validator's parent because setValidator does not take ownership.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

}  // namespace

RepoBasketForm::RepoBasketForm(IOrderFormHost& host) : DealFormWidget(kRepoBasketFormId, host)
{
    // An argument of ++row starts the next line; a plain row with column 1 puts a control beside
    // the one before it.
    int row = 0;
    AddCombo(ids::kAction, row, 0);
    AddCombo(ids::kKind, row, 1);
    AddClientRows(row);
    AddCombo(ids::kSecurity, ++row, 0);
    AddLabel(1802, "&Приоритетное обеспечение:", ++row, 0);
    AddCombo(r::kBasket, row, 1);
    AddPartnerRow(1803, row);
    AddRadio(ids::kBuy, "&Купить", ++row, 0);
    AddRadio(ids::kSell, "&Продать", row, 1);
    AddLabel(1804, "Сумма РЕПО", ++row, 0);
    AddEdit(r::kRepoValue, 16, row, 1);
    AddLabel(1805, "Срок", ++row, 0);
    AddEdit(r::kTerm, 4, row, 1);
    // Made before the term's spin, whose callback needs its address.
    auto presenter = std::make_unique<RepoBasketPresenter>(*this, m_host, *this);
    RepoBasketPresenter* basket = presenter.get();
    AddTermSpin(r::kTermSpin, ++row, 1, [basket](int delta) { basket->OnSpinStep(delta); });
    AddLabel(1806, "Ставка", ++row, 0);
    AddEdit(r::kRate, 10, row, 1);
    AddSettleRows(1807, row);
    AddFirmComment(1809, row);
    AddSendButtons(row);
    AcceptDigits(Control<QLineEdit>(r::kTerm));
    AcceptNumber(Control<QLineEdit>(r::kRepoValue), 2, false);
    AcceptRate(Control<QLineEdit>(r::kRate), 9, 0);
    // The move passes on ownership but leaves the object where it is, so the pointer held by the
    // spin's callback stays good.
    SetPresenter(std::move(presenter));
}

void RepoBasketForm::SetRateRule(int digits, int decimals)
{
    // Replaces the constructor's starting rule of up to nine digits and no decimals.
    AcceptRate(Control<QLineEdit>(r::kRate), digits, decimals);
}

void RepoBasketForm::SetReadOnly(int id, bool on) { ReadOnly(Control<QLineEdit>(id), on); }

RepoCcpForm::RepoCcpForm(IOrderFormHost& host) : OrderFormWidget(kRepoCcpFormId, host)
{
    int row = 0;
    AddCombo(ids::kAction, row, 0);
    AddCombo(ids::kKind, row, 1);
    AddClientRows(row);
    AddCombo(ids::kSecurity, ++row, 0);
    AddLabel(1802, "Актив корзины", ++row, 0);
    AddCombo(r::kBasket, row, 1);
    AddRadio(ids::kBuy, "&Купить", ++row, 0);
    AddRadio(ids::kSell, "&Продать", row, 1);
    AddLabel(1803, "К&оличество", ++row, 0);
    AddEdit(ids::kQuantity, 10, row, 1);
    AddLabel(1804, "Су&мма", ++row, 0);
    AddEdit(ids::kSum, 16, row, 1);
    AddLabel(1805, "Лот", ++row, 0);
    AddLabel(r::kLot, "", row, 1);
    AddLabel(1806, "Расч.цена", ++row, 0);
    AddLabel(r::kBasePrice, "", row, 1);
    AddLabel(1807, "Ставка, %", ++row, 0);
    AddEdit(r::kRate, 9, row, 1);
    AddRadio(r::kLimit, "&Лимитированная", ++row, 0);
    AddRadio(r::kMarket, "&Рыночная", row, 1);
    AddCheck(r::kKillBalance, "Сн&ять остаток", ++row, 0);
    AddCheck(r::kImmediate, "&Немедленно или отклонить", row, 1);
    AddCheck(r::kMarketMaker, "Заявка маркет-мейкера", ++row, 0);
    // Starts disabled, so the trader cannot tick it unless it is enabled later.
    Enable(r::kMarketMaker, false);
    AddLabel(1808, "Приме&чание", ++row, 0);
    AddEdit(ids::kComment, 8, row, 1);
    AddSendButtons(row);
    AddLink(ids::kTariffs, "Тарифы за обслуживание", ++row, 0);
    AcceptDigits(Control<QLineEdit>(ids::kQuantity));
    AcceptNumber(Control<QLineEdit>(ids::kSum), 2, false);
    AcceptRate(Control<QLineEdit>(r::kRate), 9, 0);
    SetPresenter(std::make_unique<RepoCcpPresenter>(*this, m_host, *this));
}

void RepoCcpForm::SetRateRule(int digits, int decimals) { AcceptRate(Control<QLineEdit>(r::kRate), digits, decimals); }

void RepoCcpForm::SetReadOnly(int id, bool on) { ReadOnly(Control<QLineEdit>(id), on); }

void RegisterRepoOrderForms(OrderFormRegistry& forms)
{
    // The order window looks a form up by this exact text, and a name not found leaves its pane
    // empty. Each call makes a new form on the host given.
    forms.Register("FormOrderRepoCP", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<RepoCcpForm>(host);
    });
    forms.Register("CFormOrderRepoBkt", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<RepoBasketForm>(host);
    });
}

}  // namespace kestra::orderforms
