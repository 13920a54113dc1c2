#include "terminal/orderforms/NegotiatedDealForms.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "platform/ui/QtServices.h"
#include "terminal/orderforms/NumberRules.h"

namespace kestra::orderforms {

namespace d = ids::deal;

void DealFormWidget::SetSpinPosition(int days)
{
    if (!m_spin) return;
    m_movingSpin = true;
    m_spin->setValue(days);
    m_spinAt = m_spin->value();
    m_movingSpin = false;
}

void DealFormWidget::SetNumberRule(int id, int digits, int decimals, bool minus)
{
    auto* edit = Control<QLineEdit>(id);
    if (!edit) return;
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
        const int delta = m_spinAt - value;
        m_spinAt = value;
        onStep(delta);
    });
}

RepoMForm::RepoMForm(IOrderFormHost& host) : DealFormWidget(kRepoMFormId, host)
{
    int row = 0;
    AddCombo(ids::kAction, row, 0);
    AddCombo(ids::kKind, row, 1);
    AddLabel(ids::kNumber, "№", ++row, 0);
    AddLabel(1800, "&Клиент", ++row, 0);
    AddCombo(ids::kClient, row, 1);
    AddEdit(ids::kClientCode, 5, ++row, 1);
    AddLabel(1801, "&Торг. счет", ++row, 0);
    AddCombo(ids::kFirmAccount, row, 1);
    AddCombo(ids::kSecurity, ++row, 0);
    AddLabel(1802, "&Партнер", ++row, 0);
    AddCombo(deal::kPartner, row, 1);
    AddRadio(ids::kBuy, "&Купить", ++row, 0);
    AddRadio(ids::kSell, "&Продать", row, 1);
    AddLabel(1803, "К&оличество", ++row, 0);
    AddEdit(ids::kQuantity, 10, row, 1);
    AddLabel(1804, "Сумма РЕПО", ++row, 0);
    AddEdit(d::kRepoValue, 16, row, 1);
    AddLabel(1805, "Срок", ++row, 0);
    AddEdit(d::kTerm, 4, row, 1);
    auto presenter = std::make_unique<RepoMPresenter>(*this, m_host, *this);
    RepoMPresenter* form = presenter.get();
    AddTermSpin(d::kTermSpin, ++row, 1, [form](int delta) { form->OnSpinStep(delta); });
    AddLabel(1806, "Ставка", ++row, 0);
    AddEdit(d::kRate, 10, row, 1);
    AddLabel(1807, "Возмещение", ++row, 0);
    AddEdit(d::kCompensation, 10, row, 1);
    AddLabel(1808, "Код расчетов", ++row, 0);
    AddCombo(deal::kSettleCode, row, 1);
    AddLabel(1809, "Ссылка", ++row, 0);
    AddEdit(deal::kMatchRef, 10, row, 1);
    AddLabel(1810, "Дисконт, %", ++row, 0);
    AddLabel(1811, "Начальный", ++row, 0);
    AddEdit(d::kDiscount, 10, row, 1);
    AddLabel(1812, "Мин.", ++row, 0);
    AddEdit(d::kDiscountMin, 10, row, 1);
    AddLabel(1813, "Макс.", ++row, 0);
    AddEdit(d::kDiscountMax, 10, row, 1);
    AddCheck(d::kBlockSecurities, "Блокировать обеспечение", ++row, 0);
    AddLabel(1814, "Приме&чание:", ++row, 0);
    // A firm's staff may write a longer comment: it takes the client field's place too.
    const bool firm = host.Order() && host.Order()->Services().UserRole() == "FIRMA";
    AddEdit(ids::kComment, firm ? 20 : 8, row, 1);
    AddButton(ids::kSend, "ВВОД", ++row, 0);
    AddButton(ids::kWithdraw, "&СНЯТЬ", row, 1);
    AddButton(ids::kPocket, "В карман >>", ++row, 1);
    AddLabel(ids::kTariffs, "Тарифы за обслуживание", ++row, 0);
    AcceptDigits(Control<QLineEdit>(ids::kQuantity));
    AcceptDigits(Control<QLineEdit>(d::kTerm));
    AcceptNumber(Control<QLineEdit>(d::kRepoValue), 2, false);
    AcceptNumber(Control<QLineEdit>(d::kCompensation), 2, false);
    for (int id : {d::kRate, d::kDiscount, d::kDiscountMin, d::kDiscountMax})
        SetNumberRule(id, 9, 0, true);
    SetPresenter(std::move(presenter));
}

NegotiatedDealForm::NegotiatedDealForm(IOrderFormHost& host) : DealFormWidget(kNegotiatedDealFormId, host)
{
    int row = 0;
    AddCombo(ids::kAction, row, 0);
    AddCombo(ids::kKind, row, 1);
    AddLabel(ids::kNumber, "№", ++row, 0);
    AddLabel(1800, "&Клиент", ++row, 0);
    AddCombo(ids::kClient, row, 1);
    AddEdit(ids::kClientCode, 5, ++row, 1);
    AddLabel(1801, "&Торг. счет", ++row, 0);
    AddCombo(ids::kFirmAccount, row, 1);
    AddCombo(ids::kSecurity, ++row, 0);
    AddLabel(1802, "&Партнер", ++row, 0);
    AddCombo(deal::kPartner, row, 1);
    AddRadio(ids::kBuy, "&Купить", ++row, 0);
    AddRadio(ids::kSell, "&Продать", row, 1);
    AddLabel(1803, "К&оличество", ++row, 0);
    AddEdit(ids::kQuantity, 10, row, 1);
    AddLabel(1804, "&Цена", ++row, 0);
    AddEdit(ids::kPrice, 10, row, 1);
    AddLabel(1805, "Су&мма", ++row, 0);
    AddEdit(ids::kSum, 16, row, 1);
    AddLabel(1806, "Лот", ++row, 0);
    AddLabel(d::kLot, "", row, 1);
    AddLabel(1807, "Возмещение", ++row, 0);
    AddEdit(d::kCompensation, 10, row, 1);
    AddLabel(1808, "Ставка", ++row, 0);
    AddEdit(d::kRate, 10, row, 1);
    AddLabel(1809, "Код расчетов", ++row, 0);
    AddCombo(deal::kSettleCode, row, 1);
    AddLabel(1810, "Ссылка", ++row, 0);
    AddEdit(deal::kMatchRef, 10, row, 1);
    AddLabel(1811, "Приме&чание", ++row, 0);
    AddEdit(ids::kComment, 8, row, 1);
    AddButton(ids::kSend, "ВВОД", ++row, 0);
    AddButton(ids::kWithdraw, "&СНЯТЬ", row, 1);
    AddButton(ids::kPocket, "В карман >>", ++row, 1);
    AddLabel(ids::kTariffs, "Тарифы за обслуживание", ++row, 0);
    AcceptDigits(Control<QLineEdit>(ids::kQuantity));
    AcceptNumber(Control<QLineEdit>(ids::kPrice), 2, false);
    AcceptNumber(Control<QLineEdit>(ids::kSum), 2, false);
    AcceptNumber(Control<QLineEdit>(d::kCompensation), 2, false);
    SetNumberRule(d::kRate, 9, 2, true);
    SetPresenter(std::make_unique<NegotiatedDealPresenter>(*this, m_host, *this));
}

void RegisterNegotiatedDealForms(OrderFormRegistry& forms)
{
    forms.Register("CFormOrderRepoM",
                   [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> { return std::make_unique<RepoMForm>(host); });
    forms.Register("CFormOrderRps", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<NegotiatedDealForm>(host);
    });
}

}  // namespace kestra::orderforms
