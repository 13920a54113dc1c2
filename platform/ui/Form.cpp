#include "platform/ui/Form.h"

#include "platform/ui/Frames.h"
#include <QPointer>
#include <QVBoxLayout>

namespace kestra::ui {

Form::Form(int formId, QWidget* parent) : QWidget(parent), formId_(formId) {}

Form::~Form() = default;

bool Form::UpdateData(bool saveAndValidate)
{
    return ExchangeData(*this, saveAndValidate, [this](DataExchange& dx) { DoDataExchange(dx); });
}

void Form::PostCommand(unsigned id)
{
    Post([this, id] {
        // As a command to the window: the form, its view, the document and
        // the frame, in that order.
        auto* view = qobject_cast<FormView*>(parentWidget());
        if (!view) {
            OnCmdMsg(id);
            return;
        }
        CommandTarget* chain[] = {view, view->GetDocument(), view->GetParentFrame()};
        RouteCommand(chain, id);
    });
}

void Form::Post(std::function<void()> call)
{
    // Queued on this object: dropped with it; the retired check drops it
    // once the form has been replaced but not yet deleted.
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
            if (!retired_) call();
        },
        Qt::QueuedConnection);
}

FormView::FormView(QWidget* parent) : View(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
}

Form* FormView::SetForm(std::unique_ptr<Form> form)
{
    Form* old = form_;
    form_ = form.release();
    if (old) {
        old->Retire();
        old->hide();
        layout_->removeWidget(old);
        // Out of the view at once, so its controls are no longer found here.
        old->setParent(nullptr);
        old->deleteLater();
    }
    layout_->addWidget(form_);
    form_->show();
    form_->OnInitialUpdate();
    return form_;
}

bool FormView::OnCmdMsg(unsigned id)
{
    if (form_ && form_->OnCmdMsg(id)) return true;
    return View::OnCmdMsg(id);
}

bool FormView::OnUpdateCmdUI(CmdUI& ui)
{
    if (form_ && form_->OnUpdateCmdUI(ui)) return true;
    return View::OnUpdateCmdUI(ui);
}

bool FormView::HasHandler(unsigned id) const { return (form_ && form_->HasHandler(id)) || View::HasHandler(id); }

}  // namespace kestra::ui
