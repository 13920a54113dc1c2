/*
 * Tracks the titled panels, which one is active and which tab is current. Presses and focus
 * changes inside a panel lead to ActivatePanel, which may switch tabs through SetActiveTab; a
 * change on the strip arrives by TabSelectionChanged and ends in SetActiveTab as well. The main
 * tab lives outside tabs_, so lookups by name do not find it, and current_ falls back to it when
 * the strip has no selection. deleting_ and activating_ stop calls that come back while a panel is
 * being destroyed or focused.
 */
#include "zivozarivid/components/panels/PanelManager.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "platform/Cp1251.h"
#include "zivozarivid/components/ControlHelpers.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/KestraTabControl.h"

namespace kestra::components {

namespace {

TPanelManager* gManager = nullptr;

constexpr char kMainTab[] = "MAIN_TAB";

// Strips spaces and control bytes at both ends. The cast matters: Cyrillic letters in Windows-1251
// lie above 127 and, as signed chars, would be negative and trimmed as blanks.
std::string Trim(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return std::string(s);
}

std::string TabsBroken() { return W("Нарушение закладочно-панелевой логики !!!"); }

}  // namespace

bool TTabItem::Holds(const TActivePanel* p) const { return std::find(Panels.begin(), Panels.end(), p) != Panels.end(); }

// Compares addresses only, and a panel not in the list changes nothing; Forget relies on that when
// it goes through every tab.
void TTabItem::Remove(const TActivePanel* p) { std::erase(Panels, p); }

// current_ is declared after mainTab_, so the tab already exists when its pointer is taken. The
// timer is only prepared here; RestartSnapTimer starts it.
TPanelManager::TPanelManager() : mainTab_(std::make_unique<TTabItem>(kMainTab)), current_(mainTab_.get())
{
    snapTimer_.setInterval(400);
    connect(&snapTimer_, &QTimer::timeout, this, [this] { OnSnapTimer(); });
    WatchInput();
}

void TPanelManager::WatchInput()
{
    // Without an application there is nothing to hook yet, so AddPanel tries again. The flag keeps
    // the focus handler from being connected twice.
    if (watching_ || !qApp) return;
    watching_ = true;
    // A press reaches the application's filters before the toolkit hands the
    // keyboard to the control under the mouse, so the panel is active first
    // and the control clicked keeps the keys.
    qApp->installEventFilter(this);
    // The keyboard moving into a panel's child (Tab) makes the panel the
    // active one and stays where it went.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus on the panel itself is passed over; only a child counts. A null widget, as when
        // the application loses the focus, yields no panel.
        if (TActivePanel* p = PanelOf(now); p && p != now) ActivatePanel(p, false);
    });
}

bool TPanelManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    // Clicking an edit field in an inactive panel activates the panel but leaves the keyboard to
    // the field; clicking a spot that takes no focus gives it to the panel. Returning false lets
    // the press go on to its target.
    if (TActivePanel* p = PanelOf(w); p && p != active_) ActivatePanel(p, !PressTakesKeys(w, p));
    return false;
}

TActivePanel* TPanelManager::PanelOf(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (auto* p = dynamic_cast<TActivePanel*>(w)) return p;
        // Tested after the cast, so a panel that is itself a window is still found, while a dialog
        // opened from a panel does not count as part of it.
        if (w->isWindow()) return nullptr;
    }
    return nullptr;
}

bool TPanelManager::PressTakesKeys(QWidget* w, const TActivePanel* panel)
{
    // The toolkit gives the keyboard to the first enabled widget from the one
    // pressed up to its window that takes the focus on a click.
    for (; w && w != panel; w = w->parentWidget()) {
        // A focus proxy receives the focus in the widget's place, so its state decides. The full
        // mask comparison accepts StrongFocus and WheelFocus, which include ClickFocus, but not
        // TabFocus.
        const QWidget* target = w->focusProxy() ? w->focusProxy() : w;
        if (target->isEnabled() && (target->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) return true;
    }
    return false;
}

// The tab items belong to the manager and go with it, so surviving panels must drop their
// pointers.
TPanelManager::~TPanelManager()
{
    // The panels still alive stay; they no longer know a tab.
    for (TActivePanel* p : panels_)
        p->tab_ = nullptr;
}

void TPanelManager::SetTabControl(TKestraTabControl* tabs)
{
    tabControl_ = tabs;
    if (!tabs) return;
    // A caption already found keeps its item and the panels in it; items are added here, not
    // removed.
    for (const std::string& caption : tabs->Captions())
        if (IndexOfTab(caption) < 0) tabs_.push_back(std::make_unique<TTabItem>(caption));
}

QWidget* TPanelManager::HostClient() const { return Host ? Host->Client() : nullptr; }

void TPanelManager::AddPanel(TActivePanel* p)
{
    WatchInput();
    if (OnPanelsChanged) OnPanelsChanged();
    panels_.push_back(p);
}

void TPanelManager::ActivatePanel(TActivePanel* p) { ActivatePanel(p, true); }

void TPanelManager::ActivatePanel(TActivePanel* p, bool takeKeys)
{
    // A panel under destruction must not become active again; at most its states are ended.
    if (p && p == deleting_) {
        if (p == active_) {
            p->KillAllStates();
            active_ = nullptr;
        }
        return;
    }
    if (p == active_) return;
    // Focusing the panel below brings its activation back here.
    if (p && p == activating_) return;
    // A null p gets this far too: it deactivates the old panel and activates none.
    if (TActivePanel* old = active_) {
        old->KillAllStates();
        old->SetTitleColors(old->ColorInactive1(), old->ColorInactive2());
    }
    if (OnActivePanelChanged) OnActivePanelChanged(p);
    if (p) {
        activating_ = p;
        p->SetTitleColors(p->ColorActive1(), p->ColorActive2());
        p->SetZOrder(true);
        // Read before open_ is set, as it decides below: an open panel of another tab brings its
        // tab forward, a closed one moves to the current tab.
        const bool wasOpen = p->open_;
        p->open_ = true;
        if (p->tab_ && p->tab_ != current_) {
            if (wasOpen)
                SetActiveTab(p->tab_);
            else
                p->ChangeTab(current_);
        }
        if (p->isHidden()) {
            p->show();
            p->update();
        }
        if (takeKeys && Host && Host->isVisible() && p->isVisible() && p->isEnabled()) FocusControl(p);
        activating_ = nullptr;
    }
    // Set last, so until here active_ still names the old panel, also for the OnActivePanelChanged
    // handler; activating_ catches repeated calls for p meanwhile.
    active_ = p;
}

void TPanelManager::DeletePanel(TActivePanel* p, bool notify)
{
    if (!p || std::find(panels_.begin(), panels_.end(), p) == panels_.end()) {
        char address[32];
        std::snprintf(address, sizeof address, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(p));
        const std::string title = !p ? std::string("NULL") : p->Title().empty() ? W("НЕТ ЗАГОЛОВКА") : p->Title();
        throw EPanelError(W("Удаление несуществующей панели 0x") + address + " \"" + title + "\"");
    }
    // Checked before anything is changed, so a throw leaves the lists as they were.
    if (!p->tab_ || !p->tab_->Holds(p)) throw EPanelError(TabsBroken());
    p->tab_->Remove(p);
    // Set before the destruction, during which ActivatePanel may be called for this panel.
    deleting_ = p;
    if (active_ == p) active_ = nullptr;
    std::erase(panels_, p);
    const auto destroy = [p] {
        // Inside one of its own event handlers the panel goes once the
        // handler has returned.
        if (p->inEvent_ > 0) {
            // In this case the panel outlives the call, hidden and already off the lists.
            p->hide();
            p->deleteLater();
        } else {
            delete p;
        }
    };
    if (SyncThread)
        SyncThread(destroy);
    else
        destroy();
    if (notify && OnPanelsChanged) OnPanelsChanged();
    deleting_ = nullptr;
}

void TPanelManager::SetActiveTab(TTabItem* t)
{
    // Also ends the round when the strip reports a tab that is current already.
    if (t == current_) return;
    if (t != mainTab_.get()) {
        if (std::none_of(tabs_.begin(), tabs_.end(), [t](const auto& item) { return item.get() == t; }))
            throw EPanelError(W("Вкладка не найдена."));
        if (tabControl_) {
            const std::vector<std::string> captions = tabControl_->Captions();
            const auto it = std::find(captions.begin(), captions.end(), t->Title);
            const int index = it == captions.end() ? -1 : static_cast<int>(it - captions.begin());
            // SetTabIndex does not run OnChange, so the strip does not call back into this method.
            if (index != tabControl_->TabIndex()) tabControl_->SetTabIndex(index);
        }
    }
    // Panels are swapped only between two ordinary tabs. Going to or from the main tab leaves them
    // shown as they are.
    if (current_ != mainTab_.get() && t != mainTab_.get()) {
        SetPanelsVisible(current_, false);
        SetPanelsVisible(t, true);
    }
    // The current tab is read back from the strip rather than taken from t: no strip or no
    // selection means the main tab.
    if (!tabControl_ || tabControl_->TabIndex() < 0)
        current_ = mainTab_.get();
    else
        current_ = TabByName(tabControl_->Caption(tabControl_->TabIndex()));
    if (OnPanelsChanged) OnPanelsChanged();
}

void TPanelManager::SetPanelsVisible(TTabItem* t, bool visible)
{
    if (!t) return;
    // A copy, because handlers run by setVisible may change the tab's list during the loop.
    const std::vector<TActivePanel*> panels = t->Panels;
    // A closed panel stays hidden even when its tab is shown.
    for (TActivePanel* p : panels)
        p->setVisible(visible && p->open_);
}

// Blank names give -1 at once. TabByName throws where this returns -1.
int TPanelManager::IndexOfTab(const std::string& name) const
{
    const std::string n = Trim(name);
    if (n.empty()) return -1;
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i]->Title == n) return static_cast<int>(i);
    return -1;
}

TTabItem* TPanelManager::TabByName(const std::string& name) const
{
    const int i = IndexOfTab(name);
    if (i < 0) throw EPanelError(W("Не существует вкладки ") + "\"" + Trim(name) + "\"");
    return tabs_[static_cast<std::size_t>(i)].get();
}

void TPanelManager::TabSelectionChanged()
{
    if (!tabControl_) return;
    if (tabControl_->TabIndex() < 0) {
        // Remembers the tab left behind; its panels are not hidden.
        previous_ = current_;
        current_ = mainTab_.get();
        return;
    }
    const int i = IndexOfTab(tabControl_->Caption(tabControl_->TabIndex()));
    // A caption without an item is ignored, where TabByName would throw.
    if (i >= 0) SetActiveTab(tabs_[static_cast<std::size_t>(i)].get());
}

void TPanelManager::RestartSnapTimer()
{
    // Stopping first gives a full 400 ms until the next tick.
    snapTimer_.stop();
    snapTimer_.setInterval(400);
    snapTimer_.start();
}

void TPanelManager::StopSnapTimer()
{
    if (snapTimer_.isActive()) snapTimer_.stop();
}

void TPanelManager::OnSnapTimer()
{
    TActivePanel* a = active_;
    // Ticks matter only while the active panel is being moved at its normal size.
    if (!a || !a->Moving() || a->IsMinimized() || a->IsMaximized()) return;
    std::vector<TSnap> pulls;
    for (TActivePanel* p : panels_)
        if (p != a && !p->isHidden() && !p->IsMinimized() && !p->IsMaximized() && p->SnapSide() != 0)
            pulls.push_back({p->SnapSide(), p->SnapDistance()});
    // The pulls of all neighbours in reach go into one step, so the cursor is shifted once per
    // tick.
    const TSnapStep step = SnapStep(pulls);
    if (step.Dx != 0 || step.Dy != 0) a->ShiftCursor(step.Dx, step.Dy);
}

int TPanelManager::HostClientWidth() const { return Host ? Host->viewport()->width() : 0; }

int TPanelManager::HostClientHeight() const { return Host ? Host->viewport()->height() : 0; }

void TPanelManager::SuspendAutoScroll()
{
    if (!Host || !Host->AutoScroll()) return;
    // The ranges must be read before automatic scrolling goes off, as that shrinks the client to
    // the view. The early return keeps a second call from overwriting them with zeros: a maximum
    // of 250 is saved, set to 0, and put back by RestoreAutoScroll.
    savedHorzRange_ = HorzScrollBar ? HorzScrollBar->maximum() : 0;
    savedVertRange_ = VertScrollBar ? VertScrollBar->maximum() : 0;
    Host->SetAutoScroll(false);
    if (HorzScrollBar) HorzScrollBar->setRange(0, 0);
    if (VertScrollBar) VertScrollBar->setRange(0, 0);
}

void TPanelManager::RestoreAutoScroll()
{
    if (!Host || Host->AutoScroll()) return;
    if (HorzScrollBar) HorzScrollBar->setRange(0, savedHorzRange_);
    if (VertScrollBar) VertScrollBar->setRange(0, savedVertRange_);
    Host->SetAutoScroll(true);
}

void TPanelManager::Log(const std::string&, const std::string&) {}

void TPanelManager::Forget(TActivePanel* p)
{
    // Comes before the removal, since deactivation still calls into the panel to end its states
    // and recolour its title.
    if (p == active_) ActivatePanel(nullptr);
    std::erase(panels_, p);
    // Other panels coupled to this one would otherwise keep a dangling pointer.
    for (TActivePanel* q : panels_)
        if (q->coupled_ == p) q->coupled_ = nullptr;
    mainTab_->Remove(p);
    for (const auto& t : tabs_)
        t->Remove(p);
}

void InitPanelUnit()
{
    if (!gManager) gManager = new TPanelManager;
}

void FinalizePanelUnit()
{
    // The pointer is cleared after the destructor, so PanelUnitReady still answers true while it
    // runs. Deleting null does nothing, which makes a second call harmless.
    delete gManager;
    gManager = nullptr;
}

bool PanelUnitReady() { return gManager != nullptr; }

TPanelManager& PanelManager()
{
    // Callers that may run outside the manager's lifetime ask PanelUnitReady first, as the strip's
    // default OnChange does.
    if (!gManager) throw std::logic_error("the panel unit is not initialised");
    return *gManager;
}

}  // namespace kestra::components
