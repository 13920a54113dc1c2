// Command 33181 ("Непрочитанные оповещения"): the alert sounds stop and the
// unread-notice viewer is brought forward, or opened with the frame's unread
// list; plus the viewer's document template, made on first use.
#pragma once
#include "platform/ui/MenuDef.h"
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::ui {
class DocTemplate;
class Document;
class MainFrame;
class View;
}  // namespace kestra::ui

namespace kestra::shell {

class SpectatorAlerts;

// The view class of the viewer, the key of its template in the application's map.
inline constexpr std::string_view kNotificationsViewClass = "FormSpectatorNotifications";

// What the viewer's view offers the frame.
class INoticeViewer {
public:
    virtual ~INoticeViewer() = default;
    virtual bool HasMessages() const = 0;
    // Attaches the frame's unread list (the frame owns it).
    virtual void SetMessages(const std::vector<std::string>* unread) = 0;
    // Shows the current notice again.
    virtual void ShowCurrent() = 0;
};

// The viewer's template: resource 129, the document (the common document base
// when no factory is given), the terminal's child frame and the viewer's view,
// with the shared menu of the application's first template.
std::unique_ptr<ui::DocTemplate> MakeNotificationsTemplate(
    std::function<ui::View*()> view, ui::MenuDef sharedMenu,
    std::function<std::unique_ptr<ui::Document>()> document = {});

// Brings the viewer forward, or opens it titled "Непрочитанные оповещения";
// then attaches the unread list, or shows the current notice again. The
// viewer's view, null when the template is missing or makes no document.
ui::View* OpenNoticeViewer(ui::DocTemplate* viewerTemplate, ui::MainFrame& main,
                           const std::vector<std::string>& unread);

// The whole command: sounds stop, then the viewer as above.
ui::View* ShowUnreadNotices(SpectatorAlerts& alerts, ui::DocTemplate* viewerTemplate, ui::MainFrame& main);

}  // namespace kestra::shell
