#include "terminal/shell/ShellOrderWindow.h"

#include <QMdiArea>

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
