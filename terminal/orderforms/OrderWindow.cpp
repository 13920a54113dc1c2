#include "terminal/orderforms/OrderWindow.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Frames.h"
#include "platform/ui/Services.h"
#include "platform/ui/SourceListView.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/OrderFormWidget.h"

namespace kestra::orderforms {

// The window as one form sees it: bound to the order the form edits, and a
// child of the form, so that it lasts exactly as long as the form does.
class COrderFrame::FormHost final : public QObject, public IOrderFormHost {
public:
    FormHost(COrderFrame& frame, orders::COrderData& order, orders::OrderSendServices& send)
        : frame_(&frame), order_(&order), send_(send)
    {
    }
    // The form has left the pane: it is deleted later and, on its way out,
    // must neither write into an order nor act on the window.
    void Detach()
    {
        order_ = nullptr;
        frame_ = nullptr;
    }

    orders::COrderData* Order() override { return order_; }
    orders::OrderSendServices& SendServices() override { return send_; }
    orders::IOrderWindowCommands& WindowCommands() override
    {
        if (frame_) return *frame_;
        return none_;
    }
    void HideWindow() override
    {
        if (frame_) frame_->HideWindow();
    }
    void CloseAfterSend() override
    {
        if (frame_) frame_->CloseAfterSend();
    }
    void Close() override
    {
        if (frame_) frame_->CloseWindow();
    }
    std::string TariffsLink() const override
    {
        // Only a web address is offered: the server names it, and nothing else may be started from it.
        const std::string link = frame_ ? frame_->services_.SessionParameter("tariffs_link") : std::string();
        return ui::IsWebAddress(link) ? link : std::string();
    }
    bool OpenAddress(const std::string& address) override
    {
        return frame_ && ui::IsWebAddress(address) && frame_->shell_.OpenUrl(address);
    }

private:
    // Where a detached form's kind choice goes: nowhere.
    class NoCommands final : public orders::IOrderWindowCommands {
    public:
        void PostCommand(unsigned, unsigned) override {}
    };

    QPointer<COrderFrame> frame_;
    orders::COrderData* order_;
    orders::OrderSendServices& send_;
    NoCommands none_;
};

COrderFrame::COrderFrame(const OrderFormRegistry& forms, IConfigDataStore& pocket, orders::OrderServices& services,
                         orders::OrderSendServices& send, ui::FileDialogService& files, ui::ShellService& shell,
                         QWidget* parent)
    : View(parent), forms_(forms), services_(services), send_(send), shell_(shell),
      splitter_(new QSplitter(Qt::Horizontal, this))
{
    // A form scrolls its rows itself where the window is too small for them,
    // its buttons below them; it never squeezes a row.
    formView_ = new ui::FormView;
    formView_->setMinimumWidth(kPlaceholderWidth);
    pocket_ = new COrderPortfolioView(pocket, services, send, files);
    splitter_->addWidget(formView_);
    splitter_->addWidget(pocket_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    setMinimumSize(200, 100);
    // A pocket row opened goes back into the form, out of the pocket.
    connect(&pocket_->Grid(), &ui::SourceListView::RowActivated, this, [this](int row) {
        auto order = pocket_->TakeEntry(row);
        if (!order) return;
        const std::string formClass = orders::OrderFormClassForKind(order->GetKind(), services_);
        ShowOrder(std::move(order), formClass);
        formView_->setFocus();
    });
    pocket_->SetCloseWindow([this] { CloseWindow(); });
    // The pocket's commands apply to the selected entries only.
    for (unsigned id : {ID_POCKET_EXECUTE, ID_POCKET_DELETE, ID_POCKET_SAVE}) {
        OnCommand(id, [this, id] { pocket_->OnCommand(id); });
        CommandTarget::OnUpdate(id, [this](ui::CmdUI& ui) { ui.Enable(pocket_->HasSelection()); });
    }
}

COrderFrame::~COrderFrame()
{
    // The form saves into its order as it goes: it goes first.
    delete formView_;
}

void COrderFrame::DetachForm()
{
    if (host_) host_->Detach();
    host_ = nullptr;
}

void COrderFrame::ShowForm(const std::string& formClass)
{
    DetachForm();
    std::unique_ptr<ui::Form> form;
    if (order_) {
        auto host = std::make_unique<FormHost>(*this, *order_, send_);
        form = forms_.Create(formClass, *host);
        if (form) {
            host_ = host.release();
            host_->setParent(form.get());
        }
    }
    formView_->SetForm(form ? std::move(form) : std::make_unique<ui::Form>(0));
    // The width kept with the window's settings is the forms': the first
    // form takes it.
    if (order_ && keptFormWidth_ > 0) SetFormPaneWidth(std::exchange(keptFormWidth_, 0));
    // Once more when the form has filled itself (its lists and texts come
    // in after its first update).
    FitFormPane();
    QTimer::singleShot(0, this, [this] { FitFormPane(); });
}

void COrderFrame::FitFormPane()
{
    ui::ChildFrame* frame = GetParentFrame();
    // A window the program sized grows by the height the form lacks, within
    // the main window; in one the user placed, and for what still does not
    // fit, the form's rows scroll.
    const int lacking = FormHeightNeeded() - formView_->height();
    if (growHeight_ && frame && isVisible() && formView_->height() > 0 && lacking > 0) {
        frame->resize(frame->width(), frame->height() + lacking);
        frame->KeepInsideClientArea();
        for (QWidget* w : {static_cast<QWidget*>(frame), static_cast<QWidget*>(this)})
            if (w->layout()) w->layout()->activate();
    }
    const int needed = FormWidthNeeded();
    const int pane = FormPaneWidth();
    // Not laid out yet, or the form shows whole.
    if (pane <= 0 || pane >= needed) return;
    // The window widens by what the form lacks, as far as the main window
    // lets it; then the form takes its width, and the pocket what is left.
    if (frame && isVisible()) {
        frame->resize(frame->width() + needed - pane, frame->height());
        frame->KeepInsideClientArea();
        for (QWidget* w : {static_cast<QWidget*>(frame), static_cast<QWidget*>(this)})
            if (w->layout()) w->layout()->activate();
    }
    SetFormPaneWidth(needed);
}

void COrderFrame::FitPanes()
{
    // The widths are shared out in the window as it now stands.
    for (QWidget* w : {static_cast<QWidget*>(GetParentFrame()), static_cast<QWidget*>(this)})
        if (w && w->layout()) w->layout()->activate();
    // Without an order the form pane is the empty placeholder.
    const int formWidth = order_ ? std::max(FormWidthNeeded(), 300) : kPlaceholderWidth;
    splitter_->setSizes({formWidth, std::max(splitter_->width() - formWidth, 200)});
}

void COrderFrame::OpenPocketPane(int width)
{
    const int total = splitter_->width();
    splitter_->setSizes({std::max(total - width - splitter_->handleWidth(), 0), width});
}

int COrderFrame::FormPaneWidth() const
{
    if (!order_ && keptFormWidth_ > 0) return keptFormWidth_;
    if (pendingFormWidth_ > 0) return pendingFormWidth_;
    return splitter_->width() > 0 ? splitter_->sizes().value(0) : 0;
}

void COrderFrame::SetFormPaneWidth(int width)
{
    if (width <= 0) return;
    // The empty placeholder keeps its own width; the first form takes this one.
    if (!order_) {
        keptFormWidth_ = width;
        return;
    }
    pendingFormWidth_ = width;
    if (isVisible()) ApplyFormPaneWidth();
}

void COrderFrame::ApplyFormPaneWidth()
{
    if (pendingFormWidth_ <= 0 || splitter_->width() <= 0) return;
    const int width = std::exchange(pendingFormWidth_, 0);
    splitter_->setSizes({width, std::max(splitter_->width() - width - splitter_->handleWidth(), 0)});
}

int COrderFrame::FormWidthNeeded() const
{
    // A form just made has not met the style yet, which sizes its controls.
    formView_->ensurePolished();
    int width = formView_->sizeHint().width();
    // A form higher than its pane shares the width with the scroll bar.
    if (formView_->height() > 0 && formView_->height() < FormHeightNeeded())
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return width;
}

int COrderFrame::FormHeightNeeded() const
{
    formView_->ensurePolished();
    return formView_->sizeHint().height();
}

void COrderFrame::keyPressEvent(QKeyEvent* e)
{
    // Esc anywhere in the window closes it: the form's controls and the
    // pocket hand the key on to here when they do not close it themselves.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // After the key's own handling: the window takes the form with it.
        QTimer::singleShot(0, this, [this] { CloseWindow(); });
        return;
    }
    View::keyPressEvent(e);
}

void COrderFrame::resizeEvent(QResizeEvent* e)
{
    View::resizeEvent(e);
    // The layout has given the splitter its size already.
    ApplyFormPaneWidth();
}

void COrderFrame::ReloadForm()
{
    if (!order_) return;
    // What the form holds goes into the order before the form goes.
    if (auto* form = dynamic_cast<OrderFormWidget*>(formView_->GetForm()); form && host_) form->Presenter().Destroy();
    ShowForm(orders::OrderFormClassForKind(order_->GetKind(), services_));
}

void COrderFrame::RefillForm()
{
    if (auto* form = dynamic_cast<OrderFormWidget*>(formView_->GetForm()); form && host_ && order_)
        form->Presenter().RefillLists();
}

void COrderFrame::ShowOrder(std::unique_ptr<orders::COrderData> order, const std::string& formClass)
{
    if (!order) return;
    // The previous order goes with its form's hold on it.
    DetachForm();
    order_ = std::move(order);
    ShowForm(formClass);
}

void COrderFrame::PostCommand(unsigned id, unsigned argument)
{
    QPointer<COrderFrame> self(this);
    QTimer::singleShot(0, this, [self, id, argument] {
        if (self && id == orders::kChangeKindCommand) self->OnChangeKind(argument);
    });
}

namespace {

// The choices of the order's lists that a change of kind keeps, by key,
// whatever list the new kind fills (another market's, a dictionary's): the
// new kind's defaults (the client and account last used) take none of them.
// A choice the new kind's list offers stays chosen; one it lacks is named
// there and held for the way back, where it is chosen again: a choice the
// kind before named as not in its list (or gone), by its key and the entry
// it was named as, or one it held aside while it showed none or its own
// default in its place (the declared margin's first account, a basket where
// a kind lists linked instruments, a partner of another market), is the
// order's again, for the new kind's lists to settle. A choice named with no
// key stays so.
std::vector<std::pair<std::string, std::string>> ChoicesKept(orders::COrderData& order)
{
    std::vector<std::pair<std::string, std::string>> kept;
    for (const char* param : {"SecurityKey", "Account", "FirmAccount", "ISIN", "ClientCode", "IssueId", "ExtId",
                              "SettlPair", "LSecCode", "Partner", "PartnerFirmAccount", "SettleCode"}) {
        std::string value = order.GetParamValue(param);
        if (std::optional<std::string> held = order.TakeHeldForTheWayBack(param)) {
            value = std::move(*held);
            order.ChoiceMade(param);
        } else if (const std::string gone = order.GoneKey(param); !gone.empty()) {
            if (const std::string_view shownParam = orders::ShownParamOf(param); !shownParam.empty())
                kept.emplace_back(std::string(shownParam), *order.GoneEntry(param));
            value = gone;
            order.ChoiceMade(param);
        }
        if (!value.empty() || order.NothingChosen(param)) kept.emplace_back(param, std::move(value));
    }
    return kept;
}

}  // namespace

void COrderFrame::OnChangeKind(unsigned argument)
{
    if (!order_) return;
    const int kind = static_cast<int>(argument & 0xFFFF);
    const int before = order_->GetKind();
    if (kind == before) return;
    // The kind change finishes the trader's choice in the kind list: the
    // form it leaves is brought to the newest reference load first, so that
    // what it hands on names every choice that left as gone.
    services_.RefillBeforeCommand();
    if (!order_ || order_->GetKind() != before) return;
    // The values entered so far go into the order before its kind changes,
    // in the forms that hand them on when they go.
    if (auto* form = dynamic_cast<OrderFormWidget*>(formView_->GetForm()); form && host_) form->Presenter().Destroy();
    DetachForm();
    const bool keep = (argument & 0x10000) != 0;
    if (!keep) order_->ClearParams();
    order_->SetAction(0);
    order_->SetKind(kind);
    std::vector<std::pair<std::string, std::string>> kept;
    if (keep) kept = ChoicesKept(*order_);
    std::vector<std::string> keptNames;
    {
        // The new kind's figures are taken from one reference answer.
        const tables::ReferenceReading reading = services_.HoldReferenceSets(true);
        order_->FillFromTableRow(nullptr, true);
        for (const auto& [param, value] : kept) {
            order_->SetValue(param, value);
            keptNames.push_back(param);
        }
        if (keep) order_->NameAsItsKindDoes();
    }
    // The choices kept are the trader's: a list of the new kind that does not
    // offer one names it and chooses none, as for a choice gone.
    order_->KeepChoices(std::move(keptNames));
    order_->SetChangingKind(true);
    ReloadForm();
    if (order_) {
        order_->KeepChoices({});
        order_->SetChangingKind(false);
    }
}

void COrderFrame::HideWindow()
{
    if (ui::ChildFrame* frame = GetParentFrame())
        frame->hide();
    else
        hide();
}

void COrderFrame::CloseAfterSend()
{
    // A window hidden for the send of a validated order closes whatever the
    // setting: it was never shown, and nothing would show it again.
    ui::ChildFrame* frame = GetParentFrame();
    if (send_.AutoCloseOrder() || (frame ? frame->isHidden() : isHidden())) CloseWindow();
}

orders::COrderData* COrderFrame::PrepareTestOrders()
{
    auto* form = dynamic_cast<OrderFormWidget*>(formView_->GetForm());
    return form && host_ ? form->Presenter().PrepareTestOrders() : nullptr;
}

void COrderFrame::CloseWindow()
{
    if (ui::ChildFrame* frame = GetParentFrame())
        frame->close();
    else
        close();
}

}  // namespace kestra::orderforms
