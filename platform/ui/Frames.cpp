#include "platform/ui/Frames.h"

#include "platform/Cp1251.h"
#include "platform/ui/Application.h"
#include "platform/ui/ChildWindowArea.h"
#include "platform/ui/Document.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TimerHost.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/WindowPolicy.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kestra::ui {
namespace {

constexpr std::chrono::milliseconds kToolBarUpdatePeriod{250};

}  // namespace

std::string FrameTitle(std::string_view appTitle, std::string_view docTitle)
{
    std::string t(appTitle);
    if (!docTitle.empty()) {
        t += " - ";
        t += docTitle;
    }
    return t;
}

QRect SelfSizedRect(const QRect& now, QSize wanted, const std::vector<QRect>& over, QSize area, SelfSizing how)
{
    // Growth stays inside the client area: it goes right and down from
    // where the window is, and where the area's edge stops it the window
    // moves left or up, as far as the area lets it, to show all it holds;
    // one that keeps its corner grows only to the edge.
    const bool moves = how == SelfSizing::MovesToShowAll;
    const int roomRight = moves ? area.width() : area.width() - now.left();
    const int roomDown = moves ? area.height() : area.height() - now.top();
    const int width =
        wanted.width() > now.width() ? std::max(now.width(), std::min(wanted.width(), roomRight)) : wanted.width();
    const int height =
        wanted.height() > now.height() ? std::max(now.height(), std::min(wanted.height(), roomDown)) : wanted.height();
    const int left = width > now.width() ? std::max(0, std::min(now.left(), area.width() - width)) : now.left();
    const int top = height > now.height() ? std::max(0, std::min(now.top(), area.height() - height)) : now.top();
    QRect to(left, top, width, height);
    for (const QRect& o : over) {
        if (o.intersects(now) || !o.intersects(to)) continue;
        // It lies on a side the window grows to: stop at its near edge;
        // when it lies two ways, keep the more of the room wanted.
        struct Cut {
            bool lies;
            QRect keeps;
        };
        const Cut cuts[] = {
            {o.left() > now.right(), QRect(QPoint(to.left(), to.top()), QPoint(o.left() - 1, to.bottom()))},
            {o.right() < now.left(), QRect(QPoint(o.right() + 1, to.top()), QPoint(to.right(), to.bottom()))},
            {o.top() > now.bottom(), QRect(QPoint(to.left(), to.top()), QPoint(to.right(), o.top() - 1))},
            {o.bottom() < now.top(), QRect(QPoint(to.left(), o.bottom() + 1), QPoint(to.right(), to.bottom()))},
        };
        const Cut* best = nullptr;
        for (const Cut& c : cuts)
            if (c.lies && (!best || c.keeps.width() * c.keeps.height() > best->keeps.width() * best->keeps.height()))
                best = &c;
        if (best) to = best->keeps;
    }
    return to;
}

ChildFrame::ChildFrame(QWidget* parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The toolkit's own menu of every child window gives its close the key
    // Ctrl+F4, live in the main window for all of them at once, so that the
    // key closes none: the main window's one key closes the active window.
    if (QMenu* own = systemMenu())
        for (QAction* a : own->actions())
            a->setShortcuts({});
    messages_ = new MessageSink(this);
    messages_->On(WM_CLOSE, [this](Message&) { close(); });
}

ChildFrame::~ChildFrame() = default;

void ChildFrame::SetView(View* view)
{
    view_ = view;
    setWidget(view);
}

Document* ChildFrame::GetActiveDocument() const { return view_ ? view_->GetDocument() : nullptr; }

void ChildFrame::OnUpdateFrameTitle()
{
    if (Document* d = GetActiveDocument()) setWindowTitle(Q(d->GetTitle()));
    // The main frame's caption shows the active document's title.
    if (QMdiArea* area = mdiArea(); area && area->currentSubWindow() == this)
        if (auto* main = qobject_cast<MainFrame*>(area->window())) main->OnUpdateFrameTitle();
}

void ChildFrame::KeepInsideClientArea()
{
    if (isMaximized() || IsFrameMinimized()) return;
    const QRect g = InsideClientArea(geometry());
    if (g != geometry()) setGeometry(g);
}

QRect ChildFrame::InsideClientArea(QRect g) const
{
    QMdiArea* area = mdiArea();
    if (!area) return g;
    return InsideRoom(g, area->viewport()->size());
}

QRect ChildFrame::InsideRoom(QRect g, QSize room) const
{
    if (room.isEmpty()) return g;
    g.setSize(g.size().boundedTo(room).expandedTo(minimumSize()));
    g.moveLeft(std::clamp(g.left(), 0, std::max(0, room.width() - g.width())));
    g.moveTop(std::clamp(g.top(), 0, std::max(0, room.height() - g.height())));
    return g;
}

void ChildFrame::ResizeItself(QSize wanted, SelfSizing how)
{
    QMdiArea* area = mdiArea();
    if (!area || isMaximized() || IsFrameMinimized()) return;
    std::vector<QRect> over;
    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    for (qsizetype i = stack.indexOf(this) + 1; i > 0 && i < stack.size(); ++i)
        if (stack[i]->isVisible()) over.push_back(stack[i]->geometry());
    const QRect to = SelfSizedRect(geometry(), wanted, over, area->viewport()->size(), how);
    if (to != geometry()) setGeometry(to);
}

void ChildFrame::showEvent(QShowEvent* e)
{
    QMdiSubWindow::showEvent(e);
    if (shownOnce_ || e->spontaneous()) return;
    shownOnce_ = true;
    KeepInsideClientArea();
}

void ChildFrame::closeEvent(QCloseEvent* e)
{
    Document* doc = GetActiveDocument();
    if (doc && !doc->IsClosing() && doc->GetFrames().size() == 1) doc->OnCloseDocument();
    QMdiSubWindow::closeEvent(e);
}

MainFrame::MainFrame(QWidget* parent) : QMainWindow(parent)
{
    mdi_ = new ChildWindowArea(this);
    mdi_->setBackground(QColor(128, 128, 128));
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { OnUpdateFrameTitle(); });
    windows_ = new MdiWindows(*mdi_, *this, *menuBar());

    actions_ = new ActionRegistry(this);
    actions_->SetDispatch([this](unsigned id) { ExecuteCommand(id); });
    actions_->SetUpdate([this](unsigned id) { return UpdateCommand(id); });
    keys_ = new AcceleratorKeys(this);

    status_ = new StatusBar(this);
    setStatusBar(status_);

    messages_ = new MessageSink(this);
    messages_->On(WM_COMMAND, [this](Message& m) { ExecuteCommand(static_cast<unsigned>(m.wparam & 0xFFFF)); });
    messages_->On(WM_CLOSE, [this](Message&) { close(); });

    timers_ = new TimerHost([this](unsigned id) { OnTimer(id); }, this);

    toolBarUpdates_ = new QTimer(this);
    connect(toolBarUpdates_, &QTimer::timeout, this, [this] { UpdateToolBars(); });
}

MainFrame::~MainFrame()
{
    if (Application* app = Application::Current(); app && app->GetMainWnd() == this) app->SetMainWnd(nullptr);
}

QSize MainFrame::ClientAreaSize() const { return mdi_->contentsRect().size(); }

void MainFrame::AddChild(ChildFrame* frame)
{
    mdi_->addSubWindow(frame);
    windows_->Watch(*frame);
}

void MainFrame::SetWindowMenu(std::string_view cp1251Text)
{
    windows_->SetWindowMenu(Q(SplitMenuText(cp1251Text).label));
}

ChildFrame* MainFrame::ActiveChild() const
{
    // currentSubWindow also answers while the application is not active.
    return qobject_cast<ChildFrame*>(mdi_->currentSubWindow());
}

// Keeps the frames a stored layout placed inside the client area while the
// main window's place settles, and while its menus, tool bars and status
// bar settle at that place after. Each frame is kept at the place it was
// given as far as the area lets it, not at one a smaller area squeezed it
// into on the way. A change of the window's size once its place has
// settled is the trader's own (or the window manager's late answer to a
// place asked before, which a frame may have been placed for): a frame
// still squeezed goes back towards its place as far as the area lets it,
// none is squeezed, and it ends. It ends too at the trader's own hand in
// the program.
class MainFrame::Settling : public QObject {
public:
    Settling(MainFrame& main, const std::vector<ChildFrame*>& placed) : QObject(&main), main_(main)
    {
        for (ChildFrame* f : placed)
            placed_.push_back({f, f->LayoutPlace().value_or(f->geometry()), f->geometry()});
        if (PlaceSettled(main_)) settledSize_ = main_.size();
        main_.MdiArea()->viewport()->installEventFilter(this);
        main_.installEventFilter(this);
        qApp->installEventFilter(this);
    }
    ~Settling() override { qApp->removeEventFilter(this); }
    Settling(const Settling&) = delete;
    Settling& operator=(const Settling&) = delete;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == PlaceSettledEvent() && watched == &main_) {
            // The window shows as it was asked to. The client area may take
            // the window's last size only once the toolkit has laid it out
            // anew: the frames are fitted once more then.
            settledSize_ = main_.size();
            if (!ended_ && !finishing_) {
                finishing_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        finishing_ = false;
                        if (!ended_) Fit(main_.MdiArea()->viewport()->size());
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
        switch (e->type()) {
        case QEvent::Resize:
            if (watched == main_.MdiArea()->viewport() && !ended_) Fit(static_cast<QResizeEvent*>(e)->oldSize());
            break;
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            // The trader's own hand in the program, in any of its windows.
            if (e->spontaneous() && watched->isWidgetType()) End();
            break;
        default: break;
        }
        return false;
    }

private:
    // Each frame at the place it was given as far as the client area lets
    // it. `before` is the room the area gave until now: a frame that stands
    // where that room squeezed its place is still kept from the place it
    // was given; one that changed otherwise since (its contents sized it)
    // is kept from where it is now.
    void Fit(QSize before)
    {
        // The window's size changed since its place settled.
        const bool resized = settledSize_ && main_.size() != *settledSize_;
        for (Placed& p : placed_) {
            if (!p.frame || !p.frame->isVisible() || p.frame->isMaximized() || p.frame->IsFrameMinimized()) continue;
            const QRect now = p.frame->geometry();
            if (now != p.kept && now != p.frame->InsideRoom(p.asked, before)) p.asked = now;
            const QRect to = p.frame->InsideClientArea(p.asked);
            if (to != now && (!resized || Nearer(to, now, p.asked))) p.frame->setGeometry(to);
            p.kept = p.frame->geometry();
        }
        if (resized) End();
    }

    // `to` is no farther from `place` than `now` on any side.
    static bool Nearer(const QRect& to, const QRect& now, const QRect& place)
    {
        const auto nearer = [](int a, int b, int want) { return std::abs(a - want) <= std::abs(b - want); };
        return nearer(to.left(), now.left(), place.left()) && nearer(to.top(), now.top(), place.top()) &&
               nearer(to.width(), now.width(), place.width()) && nearer(to.height(), now.height(), place.height());
    }

    void End()
    {
        if (ended_) return;
        ended_ = true;
        deleteLater();
    }

    struct Placed {
        QPointer<ChildFrame> frame;
        QRect asked;  // where the layout placed it
        QRect kept;   // where it was kept last
    };
    MainFrame& main_;
    std::vector<Placed> placed_;
    std::optional<QSize> settledSize_;  // the window's size when its place settled
    bool ended_ = false;
    bool finishing_ = false;  // the fit after the place settled is on its way
};

void MainFrame::KeepPlacedInsideWhileSettling(const std::vector<ChildFrame*>& placed)
{
    delete settling_.data();
    // A window already shown as it was asked may have had another client
    // area when the frames were placed (a late answer of the window manager
    // to a place asked before), and its bars may still settle.
    if (placed.empty()) return;
    settling_ = new Settling(*this, placed);
}

void MainFrame::BringUpLayout(const std::vector<ChildFrame*>& bottomFirst)
{
    std::vector<QPointer<ChildFrame>> frames;
    for (ChildFrame* f : bottomFirst)
        if (f && !f->isHidden()) {
            f->raise();
            frames.emplace_back(f);
        }
    if (frames.empty()) return;
    // The window he works in, when it is not one of these, stays on top.
    const auto his = [this, frames]() -> QMdiSubWindow* {
        QMdiSubWindow* w = mdi_->currentSubWindow();
        if (!w || w->isHidden() || std::find(frames.begin(), frames.end(), w) != frames.end()) return nullptr;
        return w;
    };
    if (QMdiSubWindow* w = his()) {
        w->raise();
        return;
    }
    // The top one becomes active once what opened the windows is done (it
    // may hold them from taking the keys meanwhile); keys he has elsewhere
    // in the main window stay there.
    QMetaObject::invokeMethod(
        this,
        [this, frames, his] {
            const QPointer<ChildFrame>& top = frames.back();
            if (!top || top->isHidden() || !top->isEnabled() || his()) return;
            QWidget* keys = QApplication::focusWidget();
            const bool keysElsewhere = keys && isAncestorOf(keys) && !mdi_->isAncestorOf(keys);
            mdi_->setActiveSubWindow(top);
            // The toolkit may have brought up one of them meanwhile (the
            // first it lists, as it does when windows can be activated
            // again), and brings up the one it takes the activation from:
            // the stacking is laid again.
            for (const QPointer<ChildFrame>& f : frames)
                if (f && !f->isHidden()) f->raise();
            static_cast<ChildWindowArea*>(mdi_)->ActivateWhenActivated(top);
            if (keysElsewhere && keys->isVisible() && keys->isEnabled() && QApplication::focusWidget() != keys)
                keys->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

std::vector<ChildFrame*> MainFrame::Children() const
{
    std::vector<ChildFrame*> out;
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::StackingOrder))
        if (auto* f = qobject_cast<ChildFrame*>(w)) out.push_back(f);
    return out;
}

std::vector<CommandTarget*> MainFrame::CommandChainNow() const { return CommandChainOf(ActiveChild()); }

std::vector<CommandTarget*> MainFrame::CommandChainOf(ChildFrame* child) const
{
    std::vector<CommandTarget*> chain;
    if (child) {
        if (View* v = child->GetActiveView()) {
            chain.push_back(v);
            if (Document* d = v->GetDocument()) chain.push_back(d);
        }
        chain.push_back(child);
    }
    chain.push_back(const_cast<MainFrame*>(this));
    if (Application* app = Application::Current()) chain.push_back(app);
    return chain;
}

bool MainFrame::ExecuteCommand(unsigned id)
{
    auto chain = CommandChainNow();
    return RouteCommand(chain, id);
}

CmdUI MainFrame::UpdateCommand(unsigned id) const
{
    auto chain = CommandChainNow();
    return ui::UpdateCommand(chain, id);
}

bool MainFrame::ExecuteCommandIn(ChildFrame* child, unsigned id)
{
    auto chain = CommandChainOf(child);
    return RouteCommand(chain, id);
}

CmdUI MainFrame::UpdateCommandIn(ChildFrame* child, unsigned id) const
{
    auto chain = CommandChainOf(child);
    return ui::UpdateCommand(chain, id);
}

std::vector<std::string> MainFrame::SetAccelerators(const AcceleratorTable& table)
{
    return keys_->Install(table, [this](unsigned id) { RunAccelerator(id); });
}

bool MainFrame::RunAccelerator(unsigned id)
{
    // A disabled command's key does nothing, as its greyed menu item would.
    if (!UpdateCommand(id).enabled) return false;
    return ExecuteCommand(id);
}

void MainFrame::SetMenu(const MenuDef& menu)
{
    menu_ = menu;
    BuildMenuBar(menuBar(), menu_, *actions_);
    windows_->AttachWindowMenu();
}

QToolBar* MainFrame::AddToolBar(const ToolBarDef& def)
{
    auto* bar = new QToolBar(this);
    BuildToolBar(bar, def, *actions_);
    bar->setAllowedAreas(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, bar);
    std::vector<unsigned> ids;
    for (unsigned id : def.ids)
        if (id != 0) ids.push_back(id);
    toolBars_.emplace_back(bar, std::move(ids));
    if (!toolBarUpdates_->isActive()) toolBarUpdates_->start(kToolBarUpdatePeriod);
    return bar;
}

std::shared_ptr<platform::MessageTarget> MainFrame::Target() const { return messages_->Target(); }

void MainFrame::SetTimer(unsigned id, std::chrono::milliseconds period) { timers_->SetTimer(id, period); }

bool MainFrame::KillTimer(unsigned id) { return timers_->KillTimer(id); }

bool MainFrame::IsTimerRunning(unsigned id) const { return timers_->IsRunning(id); }

void MainFrame::OnUpdateFrameTitle()
{
    Application* app = Application::Current();
    std::string appTitle = app ? app->Title() : std::string();
    Document* doc = ActiveChild() ? ActiveChild()->GetActiveDocument() : nullptr;
    setWindowTitle(Q(FrameTitle(appTitle, doc ? doc->GetTitle() : std::string())));
}

void MainFrame::UpdateToolBars()
{
    for (auto& [bar, ids] : toolBars_)
        if (bar->isVisible()) actions_->UpdateActions(ids);
}

}  // namespace kestra::ui
