// The one manager of all titled panels of the process: the panel list, the
// active panel, the tabs that group the panels, the host the panels live in
// and the timer that snaps a dragged panel to its neighbours. It exists
// between InitPanelUnit and FinalizePanelUnit.
#pragma once
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QScrollBar;
class QWidget;

namespace kestra::components {

class TActivePanel;
class TKestraScrollBox;
class TKestraTabControl;

// An inconsistency of panels and tabs; the message is Windows-1251.
class EPanelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A group of panels shown together, named by a caption of the tab strip.
class TTabItem {
public:
    explicit TTabItem(std::string title) : Title(std::move(title)) {}
    std::string Title;  // Windows-1251
    std::vector<TActivePanel*> Panels;
    bool Holds(const TActivePanel* p) const;
    void Remove(const TActivePanel* p);
};

class TPanelManager : public QObject {
public:
    TPanelManager();
    ~TPanelManager() override;

    // Panels get no rounded window when set.
    bool NoRegion = false;
    // The container the panels live in; its scroll bars.
    TKestraScrollBox* Host = nullptr;
    QScrollBar* HorzScrollBar = nullptr;
    QScrollBar* VertScrollBar = nullptr;
    // Runs a panel's destruction on the window thread; direct when unset.
    std::function<void(const std::function<void()>&)> SyncThread;
    std::function<void()> OnPanelsChanged;
    std::function<void()> OnMoveToTab;
    std::function<void(TActivePanel*)> OnActivePanelChanged;

    // The tab strip whose captions name the tabs: one tab per caption.
    void SetTabControl(TKestraTabControl* tabs);
    TKestraTabControl* TabControl() const { return tabControl_; }
    // Where panels are placed: the host's client, or none.
    QWidget* HostClient() const;

    void AddPanel(TActivePanel* p);
    void ActivatePanel(TActivePanel* p);
    // takeKeys false: the keyboard stays where it is (a control of the panel
    // that a click or Tab gave it to).
    void ActivatePanel(TActivePanel* p, bool takeKeys);
    void DeletePanel(TActivePanel* p, bool notify);
    void SetActiveTab(TTabItem* t);
    void SetPanelsVisible(TTabItem* t, bool visible);
    int IndexOfTab(const std::string& name) const;
    TTabItem* TabByName(const std::string& name) const;
    void RestartSnapTimer();
    void StopSnapTimer();
    void OnSnapTimer();
    int HostClientWidth() const;
    int HostClientHeight() const;
    void SuspendAutoScroll();
    void RestoreAutoScroll();
    // Panels and tables report here; nothing is kept.
    void Log(const std::string& label, const std::string& text);

    // The change of the tab strip's selection as the strip reports it: no
    // selection keeps the panels and makes the main tab current; a caption
    // makes its tab current.
    void TabSelectionChanged();

    // A panel destroyed without DeletePanel leaves the lists here, so that
    // nothing points at it.
    void Forget(TActivePanel* p);

    TActivePanel* ActivePanel() const { return active_; }
    const std::vector<TActivePanel*>& Panels() const { return panels_; }
    const std::vector<std::unique_ptr<TTabItem>>& Tabs() const { return tabs_; }
    TTabItem* MainTab() const { return mainTab_.get(); }
    TTabItem* CurrentTab() const { return current_; }
    TTabItem* PreviousTab() const { return previous_; }
    const QTimer& SnapTimer() const { return snapTimer_; }

protected:
    // Presses into panels' children, seen before the control pressed gets the
    // keyboard.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchInput();
    // The panel holding the widget (or the widget itself), within its window.
    static TActivePanel* PanelOf(QWidget* w);
    // Whether a press on `w` hands the keyboard to a control of the panel.
    static bool PressTakesKeys(QWidget* w, const TActivePanel* panel);

    bool watching_ = false;
    std::vector<TActivePanel*> panels_;
    TActivePanel* deleting_ = nullptr;
    TActivePanel* activating_ = nullptr;
    QTimer snapTimer_;
    TKestraTabControl* tabControl_ = nullptr;
    std::vector<std::unique_ptr<TTabItem>> tabs_;
    std::unique_ptr<TTabItem> mainTab_;
    TTabItem* current_;
    TTabItem* previous_ = nullptr;
    int savedHorzRange_ = 0;
    int savedVertRange_ = 0;
    TActivePanel* active_ = nullptr;
};

// Sets the manager up (once; again after FinalizePanelUnit).
void InitPanelUnit();
// Destroys it: the tabs and the timer, not the panels still alive.
void FinalizePanelUnit();
bool PanelUnitReady();
// The manager; InitPanelUnit must have run.
TPanelManager& PanelManager();

}  // namespace kestra::components
