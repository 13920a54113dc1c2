// The main frame's status bar: text panes addressed by identifier or index,
// panes inserted after creation, and controls hosted over panes (icons, the
// connection-speed indicator) that stay over their panes as the bar changes.
#pragma once
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/ui/StatusBar.h"

namespace kestra::shell {

// One hosted control: the control, the pane that hosts it, and whether the
// bar deletes it.
struct MPCStatusBarPaneControlInfo {
    QPointer<QWidget> control;
    unsigned paneId = 0;
    bool deleteWithBar = true;
};

// The bar's border metrics, in pixels.
struct StatusBarBorders {
    int horizontal = 0;
    int vertical = 2;
    int spacing = 2;
};

// Where a hosted control goes inside its pane: the whole pane without a
// border, else inset by horizontal + spacing at the sides and vertical at
// the top and bottom.
QRect HostedControlRect(const QRect& pane, bool noBorder, const StatusBarBorders& borders = {});

class MPCStatusBar {
public:
    static constexpr int kNewPaneWidth = 50;

    explicit MPCStatusBar(ui::StatusBar& bar);
    // Controls hosted without delete-with-bar are handed back (unparented).
    ~MPCStatusBar();
    MPCStatusBar(const MPCStatusBar&) = delete;
    MPCStatusBar& operator=(const MPCStatusBar&) = delete;

    ui::StatusBar& Bar() { return bar_; }
    // Replaces all panes (text panes, 50 pixels wide unless given otherwise).
    void SetIndicators(std::vector<ui::StatusPane> panes);
    // A new empty pane at `position` (clamped into the bar), 50 pixels wide;
    // false when a pane with that identifier exists.
    bool InsertPane(int position, unsigned id, bool noBorder = false);
    // Keeps the pane's identifier and style, sets its width.
    void ResizePane(int index, int width);
    // False when a control is already hosted for that pane or there is no such pane.
    bool HostControl(QWidget* control, unsigned paneId, bool deleteWithBar = true);
    const MPCStatusBarPaneControlInfo* FindHostedControl(unsigned paneId) const;
    // Moves every hosted control over its pane.
    void LayoutHostedControls();
    // The index of the first pane with that identifier; -1 when none.
    int CommandToIndex(unsigned id) const;
    int PaneCount() const { return static_cast<int>(bar_.PaneCount()); }

private:
    ui::StatusBar& bar_;
    std::vector<std::unique_ptr<MPCStatusBarPaneControlInfo>> hosted_;
};

}  // namespace kestra::shell
