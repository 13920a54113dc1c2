#include "terminal/orderforms/OrderWindow.h"

#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

namespace kestra::orderforms {

COrderFrame::COrderFrame(const OrderFormRegistry& forms, IConfigDataStore& pocket, orders::OrderServices& services,
                         orders::OrderSendServices& send, ui::FileDialogService& files, QWidget* parent)
    : View(parent), forms_(forms), services_(services), splitter_(new QSplitter(Qt::Horizontal, this))
{
    formView_ = new ui::FormView;
    formView_->setMinimumWidth(150);
    pocket_ = new COrderPortfolioView(pocket, services, send, files);
    splitter_->addWidget(formView_);
    splitter_->addWidget(pocket_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    setMinimumSize(200, 100);
    // A pocket row opened goes back into the form, out of the pocket.
    connect(&pocket_->Grid(), &ui::ListView::RowActivated, this, [this](int row) {
        auto order = pocket_->TakeEntry(row);
        if (!order) return;
        const std::string formClass = orders::OrderFormClassForKind(order->GetKind(), services_);
        ShowOrder(std::move(order), formClass);
    });
}

COrderFrame::~COrderFrame()
{
    // The form saves into its order as it goes: it goes first.
    delete formView_;
}

std::unique_ptr<ui::Form> COrderFrame::MakeForm(orders::COrderData& order) const
{
    return forms_.Create(orders::OrderFormClassForKind(order.GetKind(), services_), order);
}

void COrderFrame::SetFormView(std::unique_ptr<ui::Form> form, std::unique_ptr<orders::COrderData> order)
{
    // The replaced form is deleted later and saves into its order then, so
    // that order outlives it until the next replacement.
    formView_->SetForm(form ? std::move(form) : std::make_unique<ui::Form>(0));
    previous_ = std::move(order_);
    order_ = std::move(order);
}

void COrderFrame::ReloadForm()
{
    if (!order_) return;
    auto form = MakeForm(*order_);
    formView_->SetForm(form ? std::move(form) : std::make_unique<ui::Form>(0));
}

void COrderFrame::ShowOrder(std::unique_ptr<orders::COrderData> order, const std::string& formClass)
{
    if (!order) return;
    auto form = forms_.Create(formClass, *order);
    SetFormView(std::move(form), std::move(order));
}

void COrderFrame::PostCommand(unsigned id, unsigned argument)
{
    QPointer<COrderFrame> self(this);
    QTimer::singleShot(0, this, [self, id, argument] {
        if (self && id == orders::kChangeKindCommand) self->OnChangeKind(argument);
    });
}

void COrderFrame::OnChangeKind(unsigned argument)
{
    if (!order_) return;
    const int kind = static_cast<int>(argument & 0xFFFF);
    if (kind == order_->GetKind()) return;
    if (!(argument & 0x10000)) order_->ClearParams();
    order_->SetAction(0);
    order_->SetKind(kind);
    order_->FillFromTableRow(nullptr, true);
    ReloadForm();
}

bool COrderFrame::OnCmdMsg(unsigned id)
{
    if (pocket_->OnCommand(id)) return true;
    return View::OnCmdMsg(id);
}

}  // namespace kestra::orderforms
