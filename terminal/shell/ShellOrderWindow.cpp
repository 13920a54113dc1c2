#include "terminal/shell/ShellOrderWindow.h"

#include <QMdiArea>
#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/ui/Frames.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/MainFrame.h"

namespace kestra::shell {

orderforms::COrderFrame* ShellOrderWindow::Open()
{
    if (window_) return window_;
    // The pocket is the one the settings store saves and reads back.
    auto* settings = dynamic_cast<ConfigSettingsStore*>(app_.Settings());
    CMainFrame* main = app_.GetMainFrame();
    kestra::IConfigDataStore* pocket = settings ? settings->Config().Services().data : nullptr;
    if (!pocket || !main) return nullptr;
    auto* view = new orderforms::COrderFrame(forms_, *pocket, services_, send_, app_.FileDialogs());
    auto* frame = new ui::ChildFrame;
    frame->SetView(view);
    frame->setWindowTitle(QString::fromUtf8("Операции"));
    main->AddChild(frame);
    frame->show();
    window_ = view;
    return view;
}

void ShellOrderWindow::ShowOrder(std::unique_ptr<orders::COrderData> order, const std::string& formClass)
{
    orderforms::COrderFrame* window = Open();
    if (!window) return;
    window->ShowOrder(std::move(order), formClass);
    if (ui::ChildFrame* frame = window->GetParentFrame()) {
        // A new window takes the room its form and the pocket ask for, within the main window.
        if (!sized_) {
            sized_ = true;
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
            window->FitPanes();
        }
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
    if (window_) window_->GetPocketView()->Reload();
}

}  // namespace kestra::shell
