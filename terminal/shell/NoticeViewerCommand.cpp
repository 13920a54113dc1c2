/*
 * Opens the viewer of unread alert notices, or brings an open one to the front, so that one live
 * viewer is reused. The template owns the search: its documents are scanned first, and a new
 * document and frame are made only when none has a usable view. Both paths then meet at the view,
 * which either receives the caller's unread list or shows its current notice again. Sounds are
 * stopped before any of this, so they stop even if no viewer can be opened.
 */
#include "terminal/shell/NoticeViewerCommand.h"

#include "platform/Cp1251.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "terminal/shell/AlertNotices.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/DocumentBase.h"
#include <QMdiArea>

namespace kestra::shell {

std::unique_ptr<ui::DocTemplate> MakeNotificationsTemplate(std::function<ui::View*()> view, ui::MenuDef sharedMenu,
                                                           std::function<std::unique_ptr<ui::Document>()> document)
{
    ui::DocTemplate::Factories f;
    f.document = document ? std::move(document) : [] { return std::make_unique<CDocumentBase>(); };
    f.frame = [] { return new CChildFrame; };
    f.view = std::move(view);
    return std::make_unique<ui::DocTemplate>(kDocTemplateResource, std::move(f), std::move(sharedMenu));
}

ui::View* OpenNoticeViewer(ui::DocTemplate* viewerTemplate, ui::MainFrame& main, const std::vector<std::string>& unread)
{
    if (!viewerTemplate) return nullptr;
    ui::View* view = nullptr;
    // A closing document, or one without views, is passed over, so the command opens a new viewer
    // instead of raising one about to vanish.
    for (ui::Document* doc : viewerTemplate->Documents()) {
        if (!doc->IsClosing() && !doc->GetViews().empty()) {
            view = doc->GetViews().front();
            if (ui::ChildFrame* shown = view->GetParentFrame()) {
                shown->raise();
                if (shown->mdiArea()) shown->mdiArea()->setActiveSubWindow(shown);
            }
            break;
        }
    }
    if (!view) {
        ui::Document* doc = viewerTemplate->CreateDocument();
        if (!doc) return nullptr;
        doc->SetTitle(W("Непрочитанные оповещения"));
        ui::ChildFrame* shown = viewerTemplate->CreateFrame(*doc, main);
        viewerTemplate->InitialUpdateFrame(shown, *doc, true);
        view = doc->GetViews().empty() ? nullptr : doc->GetViews().front();
    }
    // The cast gives null both for a missing view and for a view of another kind, and the list is
    // then not attached. The viewer receives the vector's address, so the vector must outlive the
    // viewer's use of it.
    if (auto* viewer = dynamic_cast<INoticeViewer*>(view)) {
        if (!viewer->HasMessages())
            viewer->SetMessages(&unread);
        else
            viewer->ShowCurrent();
    }
    return view;
}

ui::View* ShowUnreadNotices(SpectatorAlerts& alerts, ui::DocTemplate* viewerTemplate, ui::MainFrame& main)
{
    alerts.StopSounds();
    return OpenNoticeViewer(viewerTemplate, main, alerts.Unread());
}

}  // namespace kestra::shell
