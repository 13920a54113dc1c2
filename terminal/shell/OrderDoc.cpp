/*
 * Ties the order window to the document framework and lets other code find it. The document stores
 * no pane position: it looks the window up among its views on each call and passes the splitter
 * width through. The free functions search the application's order template for the first live
 * window, and the reload and refill requests do nothing when there is none.
 */
#include "terminal/shell/OrderDoc.h"

#include "platform/ui/Application.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/shell/BrokerApp.h"

namespace kestra::shell {

bool COrderDoc::OnNewDocument()
{
    // The key is set before the base class runs, so the base's new-document work already sees it.
    SetDocumentKey(OrdersDocumentKey());
    return CDocumentBase::OnNewDocument();
}

orderforms::COrderFrame* COrderDoc::Window() const
{
    for (ui::View* view : GetViews())
        if (auto* window = dynamic_cast<orderforms::COrderFrame*>(view)) return window;
    return nullptr;
}

// Without an order window among the views the result is 0, and applying a position is then
// ignored.
int COrderDoc::GetSplitterPos() const
{
    const orderforms::COrderFrame* window = Window();
    return window ? window->FormPaneWidth() : 0;
}

void COrderDoc::ApplySplitterPos(int pixels)
{
    if (orderforms::COrderFrame* window = Window()) window->SetFormPaneWidth(pixels);
}

std::unique_ptr<ui::DocTemplate> MakeOrderTemplate()
{
    ui::DocTemplate::Factories f;
    f.document = [] { return std::make_unique<COrderDoc>(); };
    f.view = [] { return new CDummyView; };
    return std::make_unique<ui::DocTemplate>(kDocTemplateResource, std::move(f));
}

orderforms::COrderFrame* OpenOrderWindow(const CBrokerApp& app)
{
    ui::DocTemplate* orders = app.GetTemplate(TemplateKind::Orders);
    if (!orders) return nullptr;
    for (ui::Document* doc : orders->Documents()) {
        // A window whose document is closing does not count as open, so requests are not sent to
        // it.
        if (doc->IsClosing()) continue;
        for (ui::View* view : doc->GetViews())
            if (auto* window = dynamic_cast<orderforms::COrderFrame*>(view)) return window;
    }
    return nullptr;
}

void ReloadOrderForm(const CBrokerApp& app)
{
    if (orderforms::COrderFrame* window = OpenOrderWindow(app)) window->ReloadForm();
}

void RefillOrderForm(const CBrokerApp& app)
{
    if (orderforms::COrderFrame* window = OpenOrderWindow(app)) window->RefillForm();
}

}  // namespace kestra::shell
