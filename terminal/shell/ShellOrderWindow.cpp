#include "terminal/shell/ShellOrderWindow.h"

#include <QLayout>
#include <QMdiArea>
#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/ui/Application.h"
#include "platform/ui/Frames.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/MainFrame.h"

namespace kestra::shell {

orderforms::COrderFrame* ShellOrderWindow::Open()
{
    if (window_) {
        // A window on its way out (its frame goes later) takes no new order.
        const ui::Document* doc = window_->GetDocument();
        if (!doc || !doc->IsClosing()) return window_;
        window_ = nullptr;
    }
    // The pocket is the one the settings store saves and reads back.
    auto* settings = dynamic_cast<ConfigSettingsStore*>(app_.Settings());
    CMainFrame* main = app_.GetMainFrame();
    kestra::IConfigDataStore* pocket = settings ? settings->Config().Services().data : nullptr;
    if (!pocket || !main) return nullptr;
    auto* view = new orderforms::COrderFrame(forms_, *pocket, services_, send_, app_.FileDialogs(), app_.Shell());
    auto* frame = new CChildFrame;
    frame->setMinimumSize(200, 100);
    // The document of the order-window template keys the window's layout.
    ui::DocTemplate* orders = app_.GetTemplate(TemplateKind::Orders);
    ui::Document* doc = orders ? orders->CreateDocument() : nullptr;
    if (doc) doc->AddView(view);
    frame->SetView(view);
    main->AddChild(frame);
    window_ = view;
    const std::string title = app_.GetCommandContext().grainMode ? W("Ввод заявки") : W("Операции");
    sized_ = false;
    placed_ = false;
    if (doc) {
        // A placement kept from an earlier window is restored here; without
        // one the window has the 300 by 200 pixels of a new child frame.
        const QSize before = frame->size();
        doc->OnNewDocument();
        doc->SetTitle(title);
        placed_ = frame->size() != QSize(300, 200) && frame->size() != before;
    } else {
        frame->setWindowTitle(QString::fromStdString(cp1251::ToUtf8(title)));
    }
    // A window placed by the layout keeps its height; its forms scroll.
    view->SetGrowHeight(!placed_);
    frame->show();
    return view;
}

void ShellOrderWindow::ShowOrder(std::unique_ptr<orders::COrderData> order, const std::string& formClass)
{
    orderforms::COrderFrame* window = Open();
    if (!window) return;
    window->ShowOrder(std::move(order), formClass);
    Present(*window);
}

void ShellOrderWindow::ShowPocket()
{
    orderforms::COrderFrame* window = Open();
    if (!window) return;
    Present(*window);
    ShowPocketPane();
}

void ShellOrderWindow::Present(orderforms::COrderFrame& window)
{
    if (ui::ChildFrame* frame = window.GetParentFrame()) {
        // A new window takes the room its form and the pocket ask for, within the main window.
        if (!sized_ && !placed_) {
            QSize size = frame->sizeHint().expandedTo(QSize(760, 420));
            QMdiArea* area = frame->mdiArea();
            if (area) size = size.boundedTo(area->viewport()->size());
            frame->resize(size);
            // Wholly inside the main window: a cascaded place may run off its right edge.
            if (area) {
                const QSize room = area->viewport()->size() - size;
                frame->move(std::clamp(frame->x(), 0, std::max(room.width(), 0)),
                            std::clamp(frame->y(), 0, std::max(room.height(), 0)));
            }
            window.FitPanes();
        } else if (!sized_ && !window.Order()) {
            // The layout gave the window its place: the pane left of the
            // pocket is the placeholder's until a form comes.
            window.FitPanes();
        }
        sized_ = true;
        // A window hidden for a send that then failed comes back.
        if (frame->isHidden()) frame->show();
        if (frame->isMinimized()) frame->showNormal();
        if (frame->mdiArea()) frame->mdiArea()->setActiveSubWindow(frame);
    }
}

ShellOrderWindow::~ShellOrderWindow()
{
    if (!window_) return;
    if (ui::ChildFrame* frame = window_->GetParentFrame())
        delete frame;
    else
        delete window_.data();
}

void ShellOrderWindow::PocketChanged()
{
    changed_ = true;
    if (held_ == 0) ListPocketChanges();
}

void ShellOrderWindow::ListPocketChanges()
{
    if (!changed_) return;
    changed_ = false;
    if (!window_) return;
    window_->GetPocketView()->ShowAppended();
    ShowPocketPane();
}

void ShellOrderWindow::LetGoPocketChanges()
{
    if (held_ > 0) --held_;
    if (held_ == 0) ListPocketChanges();
}

void ShellOrderWindow::ShowPocketPane()
{
    if (!window_) return;
    const int pane = window_->GetPocketView()->width();
    if (pane >= 10) return;
    QWidget* frame = window_->GetParentFrame();
    if (!frame) frame = window_;
    frame->resize(frame->width() + 450 - pane, frame->height());
    // The panes are given their widths in the widened window, not after it.
    for (QWidget* w : {frame, static_cast<QWidget*>(window_.data())})
        if (w->layout()) w->layout()->activate();
    window_->OpenPocketPane(450);
    if (ui::ChildFrame* child = window_->GetParentFrame()) child->KeepInsideClientArea();
}

}  // namespace kestra::shell
