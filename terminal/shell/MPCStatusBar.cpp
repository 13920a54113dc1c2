/*
 * Keeps hosted controls over their panes while panes are inserted and resized. HostControl wraps a
 * control in a PaneHost, gives that to the bar and records the pane's identifier. Layout looks the
 * index up again from the identifier each time, because an insertion shifts the indexes of the
 * panes after it.
 */
#include "terminal/shell/MPCStatusBar.h"

#include <QFrame>
#include <QResizeEvent>
#include <algorithm>

namespace kestra::shell {
namespace {

// The pane's place in the bar: keeps the hosted control where
// HostedControlRect puts it whenever the pane changes size.
class PaneHost : public QFrame {
public:
    PaneHost(QWidget* control, bool noBorder) : noBorder_(noBorder), control_(control)
    {
        setFrameShape(noBorder ? QFrame::NoFrame : QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        control->setParent(this);
        // Changing a widget's parent hides it, so it has to be shown again.
        control->show();
    }
    void Place()
    {
        // The pointer turns null if the control is destroyed elsewhere, and placing then does
        // nothing.
        if (control_) control_->setGeometry(HostedControlRect(rect(), noBorder_));
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QFrame::resizeEvent(e);
        Place();
    }

private:
    bool noBorder_;
    QPointer<QWidget> control_;
};

}  // namespace

// With the default borders the side inset is 0 + 2 = 2, so a 50 by 20 pane leaves the control 46
// by 16.
QRect HostedControlRect(const QRect& pane, bool noBorder, const StatusBarBorders& b)
{
    if (noBorder) return pane;
    int side = b.horizontal + b.spacing;
    return pane.adjusted(side, b.vertical, -side, -b.vertical);
}

MPCStatusBar::MPCStatusBar(ui::StatusBar& bar) : bar_(bar) {}

MPCStatusBar::~MPCStatusBar()
{
    // Controls marked for deletion stay children of their PaneHost and go with it; the others pass
    // to the caller, who then owns them.
    for (auto& info : hosted_)
        if (!info->deleteWithBar && info->control) {
            info->control->hide();
            info->control->setParent(nullptr);
        }
}

void MPCStatusBar::SetIndicators(std::vector<ui::StatusPane> panes)
{
    // Dropping the records lets HostControl accept the same pane identifiers again.
    hosted_.clear();
    bar_.SetPanes(std::move(panes));
}

bool MPCStatusBar::InsertPane(int position, unsigned id, bool noBorder)
{
    int count = PaneCount();
    if (CommandToIndex(id) >= 0) return false;
    position = std::max(position, 0);
    if (count == 0)
        position = 0;
    else if (position > count)
        position = count - 1;
    bar_.InsertPane(static_cast<std::size_t>(position), ui::StatusPane(id, kNewPaneWidth, false, noBorder));
    LayoutHostedControls();
    return true;
}

void MPCStatusBar::ResizePane(int index, int width)
{
    bar_.SetPaneWidth(static_cast<std::size_t>(index), width);
    LayoutHostedControls();
}

bool MPCStatusBar::HostControl(QWidget* control, unsigned paneId, bool deleteWithBar)
{
    int index = CommandToIndex(paneId);
    // On refusal the control is untouched and remains the caller's.
    if (index < 0 || FindHostedControl(paneId)) return false;
    auto* host = new PaneHost(control, bar_.Pane(static_cast<std::size_t>(index)).noBorder);
    bar_.HostWidget(static_cast<std::size_t>(index), host);
    auto info = std::make_unique<MPCStatusBarPaneControlInfo>();
    info->control = control;
    info->paneId = paneId;
    info->deleteWithBar = deleteWithBar;
    hosted_.push_back(std::move(info));
    LayoutHostedControls();
    bar_.update();
    return true;
}

const MPCStatusBarPaneControlInfo* MPCStatusBar::FindHostedControl(unsigned paneId) const
{
    for (auto& info : hosted_)
        if (info->paneId == paneId) return info.get();
    // A record outlives its control, so a found one may hold a null control.
    return nullptr;
}

void MPCStatusBar::LayoutHostedControls()
{
    for (auto& info : hosted_) {
        int index = CommandToIndex(info->paneId);
        if (index < 0) continue;
        // A pane holding no widget, or one that is not a PaneHost, is passed over.
        if (auto* host = dynamic_cast<PaneHost*>(bar_.PaneWidget(static_cast<std::size_t>(index)))) host->Place();
    }
}

int MPCStatusBar::CommandToIndex(unsigned id) const
{
    for (std::size_t i = 0; i < bar_.PaneCount(); ++i)
        if (bar_.Pane(i).id == id) return static_cast<int>(i);
    return -1;
}

}  // namespace kestra::shell
