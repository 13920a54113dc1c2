// The windows a saved layout names, opened by their document kind, and the
// child windows as the settings store lists and closes them.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/MainFrame.h"

namespace kestra::shell {

// Installs or replaces the restorer for a window kind; an empty function removes it, after which
// RestoreLayoutWindow falls back to its built-in handling.
void CBrokerApp::SetLayoutRestorer(std::string kind, LayoutRestorer restorer)
{
    if (restorer)
        layoutRestorers_[std::move(kind)] = std::move(restorer);
    else
        layoutRestorers_.erase(kind);
}

// Returns whether the kind is known, not whether a window opened. An installed restorer comes
// before the built-in "TBL" and "CH" handling.
bool CBrokerApp::RestoreLayoutWindow(const std::string& kind, const std::string& name)
{
    if (const auto it = layoutRestorers_.find(kind); it != layoutRestorers_.end()) {
        it->second(name);
        return true;
    }
    // The table and chart services open these kinds until a window subsystem
    // installs a restorer of its own.
    if (kind == "TBL") {
        // "!LOG!" means the event log, a leading "~" means a table copy, and any other name is an
        // ordinary table.
        if (name == "!LOG!")
            ShowEventLog();
        else if (name.starts_with('~'))
            OpenTableCopyWindow(name);
        else
            ShowTableWindow(name);
        return true;
    }
    if (kind == "CH") {
        ShowChart(name);
        return true;
    }
    return false;
}

std::vector<ui::Document*> CBrokerApp::OpenDocuments() const
{
    std::vector<ui::Document*> out;
    for (const auto& t : Templates())
        for (ui::Document* doc : t->Documents())
            out.push_back(doc);
    return out;
}

// Lists each open document once, at the place of its topmost window.
std::vector<ui::Document*> CBrokerApp::ChildDocumentsTopFirst() const
{
    std::vector<ui::Document*> out;
    if (!frame_) return out;
    // Qt returns the stacking order from bottom to top, so the list is walked backwards.
    const QList<QMdiSubWindow*> stack = frame_->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        auto* child = dynamic_cast<ui::ChildFrame*>(*it);
        if (!child) continue;
        for (ui::Document* doc : OpenDocuments()) {
            if (doc->IsClosing()) continue;
            const std::vector<ui::ChildFrame*> frames = doc->GetFrames();
            // A document with several frames matches more than once; the second search keeps the
            // first, topmost entry.
            if (std::find(frames.begin(), frames.end(), child) != frames.end() &&
                std::find(out.begin(), out.end(), doc) == out.end())
                out.push_back(doc);
        }
    }
    return out;
}

// Walks a list made beforehand, because closing changes the templates' own lists.
void CBrokerApp::CloseAllChildWindows()
{
    for (ui::Document* doc : ChildDocumentsTopFirst())
        if (!doc->IsClosing()) doc->OnCloseDocument();
}

}  // namespace kestra::shell
