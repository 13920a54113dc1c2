#include "terminal/shell/FormOrderWindow.h"

#include <QMdiArea>

#include "platform/Cp1251.h"
#include "terminal/orderforms/FastOrderForm.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/MainFrame.h"

namespace kestra::shell {

FormOrderWindow::FormOrderWindow(CBrokerApp& app, orders::OrderServices& services, orders::OrderSendServices& sender)
    : app_(app), services_(services), sender_(sender)
{
    orderforms::RegisterStockOrderForm(forms_);
    orderforms::RegisterFastOrderForm(forms_);
}

FormOrderWindow::~FormOrderWindow()
{
    // The order goes first, so that the form's end writes into nothing.
    order_.reset();
    delete frame_.data();
}

ui::Form* FormOrderWindow::CurrentForm() const { return view_ ? view_->GetForm() : nullptr; }

void FormOrderWindow::ShowOrder(std::unique_ptr<orders::COrderData> order, const std::string& formClass)
{
    if (!order) return;
    if (!forms_.Has(formClass)) {
        // A kind whose form is not built yet: the order is kept, and the log says so.
        services_.AddJournalRecord(0, W("Форма заявки не найдена: ") + formClass);
        order_ = std::move(order);
        return;
    }
    // The window's old order goes before its form, so the form writes nothing into it.
    order_.reset();
    order_ = std::move(order);
    ShowForm(formClass);
}

bool FormOrderWindow::ShowForm(const std::string& formClass)
{
    std::unique_ptr<ui::Form> form = forms_.Create(formClass, *this);
    if (!form) return false;
    if (!frame_) {
        CMainFrame* main = app_.GetMainFrame();
        frame_ = new ui::ChildFrame;
        frame_->setAttribute(Qt::WA_DeleteOnClose);
        view_ = new ui::FormView;
        frame_->SetView(view_);
        frame_->setWindowTitle(QString::fromUtf8("Заявка"));
        if (main) main->MdiArea()->addSubWindow(frame_);
        QObject::connect(frame_.data(), &QObject::destroyed, [this] { order_.reset(); });
    }
    view_->SetForm(std::move(form));
    frame_->show();
    return true;
}

void FormOrderWindow::HideWindow()
{
    if (frame_) frame_->hide();
}

void FormOrderWindow::CloseAfterSend()
{
    if (frame_ && !frame_->isVisible()) frame_->close();
}

void FormOrderWindow::Close()
{
    if (frame_) frame_->close();
}

std::string FormOrderWindow::TariffsLink() const { return services_.SessionParameter("tariffs_link"); }

void FormOrderWindow::PostCommand(unsigned id, unsigned argument)
{
    if (id != orders::kChangeKindCommand || !order_ || !view_) return;
    int kind = static_cast<int>(argument & 0xFFFF);
    std::string formClass = orders::OrderFormClassForKind(kind, services_);
    if (!forms_.Has(formClass)) {
        services_.AddJournalRecord(0, W("Форма заявки не найдена: ") + formClass);
        return;
    }
    // Runs after the form's own handler: the form may be replaced from it.
    QPointer<ui::FormView> view = view_;
    view_->GetForm()->Post([this, view, kind, formClass, keep = (argument & orders::kKeepParamsFlag) != 0] {
        if (!view || !order_) return;
        // The values entered so far go with the order to the next form.
        if (auto* old = dynamic_cast<orderforms::OrderFormWidget*>(view->GetForm())) old->Presenter().SaveToOrder();
        order_->SetKind(kind);
        order_->SetAction(0);
        if (!keep) order_->ClearParams();
        ShowForm(formClass);
    });
}

}  // namespace kestra::shell
