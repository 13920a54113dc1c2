/*
 * Builds the small window of a linked order for kinds 8, 9 and 10 and joins its controls to a
 * LinkPanelPresenter. The constructor lays out the controls of the kind; OnInitialUpdate has the
 * presenter load their values and then fits the window to them. From then on commands and text
 * changes go to the presenter, except the two commands that close the window.
 */
#include "terminal/orderforms/LinkPanelView.h"

#include <QComboBox>
#include <QLayout>
#include <QScrollArea>

#include "platform/Cp1251.h"

namespace kestra::orderforms {

namespace link = ids::link;

int LinkPanelView::TemplateOf(int kind)
{
    switch (kind) {
    case 8: return 242;
    case 9: return 244;
    case 10: return 276;
    default: return 0;
    }
}

LinkPanelView::LinkPanelView(int kind, StockOrderPresenter& form, IOrderFormHost& host, QWidget* parent)
    : OrderFormWidget(TemplateOf(kind), host), m_panel(*this, form, kind)
{
    // Qt::Tool keeps the panel a window of its own although it has a parent; the parent still
    // deletes it if it goes first.
    setParent(parent, Qt::Tool);
    // Closing deletes the object, so it must be made with `new`, and a plain pointer kept
    // elsewhere goes stale once the panel has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    int r = 0;
    auto reference = [this](int id, int row) {
        AddCombo(id, row, 1);
        Combo(id).AddItem(W("Последняя сделка"), 0);
    };
    if (kind == 8) {
        AddLabel(1, "Заявка 2 - Рыночная", r, 0);
        AddRadio(link::kBuy, "&Купить", ++r, 0);
        AddRadio(link::kSell, "&Продать", r, 1);
        AddLabel(2, "К&оличество", ++r, 0);
        AddEdit(link::kVolume, 10, r, 1);
        reference(link::kReference, ++r);
        AddRadio(link::kGreater, "&>=", ++r, 0);
        AddRadio(link::kLess, "&<=", r, 1);
        // Qt makes the ungrouped radio buttons of one parent exclude one another, so without a
        // pairing of its own this choice could clear the buy or sell one.
        PairRadios(link::kGreater, link::kLess);
        AddEdit(link::kStopPrice, 10, ++r, 1);
    } else if (kind == 9) {
        AddLabel(1, "Заявка 2 - Рыночная", r, 0);
        AddRadio(link::kBuy2, "&Купить", ++r, 0);
        AddRadio(link::kSell2, "&Продать", r, 1);
        PairRadios(link::kBuy2, link::kSell2);
        AddEdit(link::kVolume2, 10, ++r, 1);
        reference(link::kReference2, ++r);
        AddRadio(link::kGreater2, "&>=", ++r, 0);
        AddRadio(link::kLess2, "&<=", r, 1);
        PairRadios(link::kGreater2, link::kLess2);
        AddEdit(link::kStopPrice2, 10, ++r, 1);
        AddCheck(link::kThird, "Заявка 3 - Рыночная", ++r, 0);
        AddRadio(link::kBuy3, "&Купить", ++r, 0);
        AddRadio(link::kSell3, "&Продать", r, 1);
        AddEdit(link::kVolume3, 10, ++r, 1);
        reference(link::kReference3, ++r);
        AddRadio(link::kGreater3, "&>=", ++r, 0);
        AddRadio(link::kLess3, "&<=", r, 1);
        AddEdit(link::kStopPrice3, 10, ++r, 1);
    } else {
        AddLabel(1, "Заявка 2 - Плавающий стоп", r, 0);
        reference(link::kReference, ++r);
        AddRadio(link::kGreater, "&>=", ++r, 0);
        AddRadio(link::kLess, "&<=", r, 1);
        PairRadios(link::kGreater, link::kLess);
        AddEdit(link::kStopPrice, 10, ++r, 1);
        AddLabel(2, "&Шаг", ++r, 0);
        AddEdit(link::kStep, 10, r, 1);
    }
    AddButton(link::kClose, "<<<", ++r, 1);
    // Enter closes the panel, as its default button does.
    SetDefaultButton(link::kClose);
    setWindowTitle(QString::fromStdString(cp1251::ToUtf8(LinkPanelPresenter::Caption(kind))));
}

// Destroy runs in the destructor's body, while the view and its controls still exist; the members
// and the base class go only afterwards.
LinkPanelView::~LinkPanelView() { m_panel.Destroy(); }

void LinkPanelView::OnInitialUpdate()
{
    m_panel.LoadFromHost();
    // The window fits the panel. It is sized before it is shown, when its
    // layouts still hold what they measured while the rows were being added
    // (they hear of the rest only by events to come): they measure afresh.
    for (QLayout* each : findChildren<QLayout*>())
        each->invalidate();
    if (auto* pane = findChild<QScrollArea*>()) pane->updateGeometry();
    adjustSize();
}

// close() leaves the deletion to the event loop, so the object is still there when the command
// returns.
void LinkPanelView::ControlCommand(int id)
{
    // "<<<" and Esc close the panel.
    if (id == link::kClose || id == static_cast<int>(ids::kCancelCommand))
        close();
    else
        m_panel.OnCommand(id);
}

}  // namespace kestra::orderforms
