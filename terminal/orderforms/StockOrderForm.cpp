#include "terminal/orderforms/StockOrderForm.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "platform/Cp1251.h"
#include "terminal/orderforms/LinkPanelView.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"

namespace kestra::orderforms {

StockOrderForm::StockOrderForm(IOrderFormHost& host) : OrderFormWidget(kStockOrderFormId, host)
{
    int r = AddCompactHead();
    AddLabel(ids::kLotSize, "Размер лота: 1", ++r, 0);
    AddRadio(ids::kBuy, "&Купить", ++r, 0);
    AddRadio(ids::kSell, "&Продать", r, 1);
    AddLabel(ids::kQuantityLabel, "Количество", ++r, 0);
    AddEdit(ids::kQuantity, 10, r, 1);
    AddLabel(ids::kTotalPieces, "= 0 (шт)", ++r, 1);
    AddLabel(ids::kPriceLabel, "Цена", ++r, 0);
    AddEdit(ids::kPrice, 10, r, 1);
    AddLabel(1466, "Сумма", ++r, 0);
    AddEdit(ids::kSum, 16, r, 1);
    AddLabel(1468, "Скрытое кол-во", ++r, 0);
    AddEdit(ids::kHidden, 10, r, 1);
    AddRadio(ids::kLimit, "&Лимитированная", ++r, 0);
    AddRadio(ids::kMarket, "&Рыночная", r, 1);
    AddCheck(ids::kKillBalance, "Сн&ять остаток", ++r, 0);
    AddCheck(ids::kFillOrKill, "&Немедленно или отклонить", r, 1);
    AddCheck(ids::kMarketMaker, "Заявка маркет-мейкера", ++r, 0);
    AddLabel(ids::kStopGroup, "Стоп-заявка", ++r, 0);
    AddCombo(ids::kStopReference, r, 1);
    Combo(ids::kStopReference).AddItem(W("Последняя сделка"), 0);
    Combo(ids::kStopReference).Select(0);
    AddRadio(ids::kStopGreater, "&>=", ++r, 0);
    AddRadio(ids::kStopLess, "&<=", r, 1);
    PairRadios(ids::kStopGreater, ids::kStopLess);
    AddLabel(1384, "Стоп-цена", ++r, 0);
    AddEdit(ids::kStopPrice, 10, r, 1);
    AddLabel(1385, "&Шаг", ++r, 0);
    AddEdit(ids::kStep, 10, r, 1);
    AddLabel(1386, "&Действует по", ++r, 0);
    AddDate(ids::kStopDate, r, 1);
    AddCheck(ids::kActivation, "Время активации", ++r, 0);
    AddTime(ids::kActivationTime, r, 1);
    AddCheck(ids::kClosingAuction, "В аукцион закрытия", ++r, 0);
    AddButton(ids::kLink, "связь >>>", r, 1);
    AddLabel(1387, "Приме&чание", ++r, 0);
    AddEdit(ids::kComment, 8, r, 1);
    AddSendButtons(r);
    AddLink(ids::kTariffs, "Тарифы за обслуживание", ++r, 0);
    SetPresenter(std::make_unique<StockOrderPresenter>(*this, m_host));
}

StockOrderForm::~StockOrderForm()
{
    // The panel hands its values to the form's presenter, which must still be there.
    delete m_panel.data();
}

LinkPanelView* StockOrderForm::OpenPanel() const { return m_panel.data(); }

void StockOrderForm::ControlCommand(int id)
{
    if (id == ids::kLink) {
        OpenLinkPanel();
        return;
    }
    // The panel is made for the order's kind: before another kind is taken
    // it closes, handing its values to the form, so that it never edits an
    // order of a kind it does not show.
    if (id == ids::kKind) delete m_panel.data();
    OrderFormWidget::ControlCommand(id);
}

void StockOrderForm::OpenLinkPanel()
{
    delete m_panel.data();
    orders::COrderData* order = m_host.Order();
    if (!order || !LinkPanelPresenter::HasPanel(order->GetKind())) return;
    auto& form = static_cast<StockOrderPresenter&>(Presenter());
    m_panel = new LinkPanelView(order->GetKind(), form, m_host, this);
    m_panel->OnInitialUpdate();
    QPoint anchor = mapToGlobal(rect().topRight());
    m_panel->move(anchor.x() + 6, anchor.y() - 1);
    // The panel closes itself when another of the terminal's windows is
    // activated, whether or not the trader had worked in it: it belongs to
    // the order window beside it (its values go back to the form).
    QMdiSubWindow* own = nullptr;
    for (QWidget* w = parentWidget(); w && !own; w = w->parentWidget())
        own = qobject_cast<QMdiSubWindow*>(w);
    if (QMdiArea* area = own ? own->mdiArea() : nullptr) {
        QPointer<LinkPanelView> panel = m_panel;
        connect(area, &QMdiArea::subWindowActivated, m_panel, [panel, own](QMdiSubWindow* active) {
            if (panel && active && active != own) panel->close();
        });
    }
    m_panel->show();
}

void RegisterStockOrderForm(OrderFormRegistry& forms)
{
    forms.Register("CFormOrderOrder", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<StockOrderForm>(host);
    });
}

}  // namespace kestra::orderforms
