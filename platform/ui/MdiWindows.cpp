/*
 * Keeps the menu bar, the window menu and the window keys in step with the child frames of an MDI
 * area. The constructor makes the keys and two corner widgets for the bar; from then on signals
 * drive the work: an activation, or a state change or the end of a watched frame, leads to
 * UpdateMenuBarButtons, and opening the window menu rebuilds its list. The set of windows is not
 * cached: the handlers ask the area anew through MaximizedChild and ListedChildren. A frame must
 * be given to Watch for its state changes to reach the buttons, and the window menu must be in the
 * bar before AttachWindowMenu can find it.
 */
#include "platform/ui/MdiWindows.h"

#include "platform/ui/CellTextDelegate.h"
#include "platform/ui/Frames.h"
#include <QAction>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

namespace kestra::ui {
namespace {

// Marks two kinds of object: a menu already connected to FillWindowList, and the actions that
// FillWindowList added and may remove again.
const char* const kListedProperty = "kestraWindowListItem";

// "&1 Title" for the first nine windows, "10 Title" after them; an "&" of
// the title shows as itself.
QString ListText(int number, QString title)
{
    // Doubled before the prefix is joined on, so that the prefix keeps its single "&" as the
    // mnemonic: window 3 titled "A&B" gives "&3 A&&B". From 10 on there is no mnemonic, as "&10"
    // would claim the key 1 a second time.
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const QString prefix = number <= 9 ? QStringLiteral("&%1 ").arg(number) : QStringLiteral("%1 ").arg(number);
    return prefix + title;
}

// The child frames' system button: a triangle pointing right.
QIcon SystemButtonIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before the triangle is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const QPointF corners[] = {{5, 3}, {5, 13}, {12, 8}};
    p.drawPolygon(corners, 3);
    return QIcon(pixmap);
}

}  // namespace

// The area is the parent and deletes this object; the window and the menu bar are held by
// reference and must live as long as it does.
MdiWindows::MdiWindows(QMdiArea& area, QWidget& window, QMenuBar& menuBar)
    : QObject(&area), area_(area), window_(window), menuBar_(menuBar)
{
    // The program brings windows forward after actions (the journal after
    // an order, a table asked for again): the maximised window stays the
    // one the user maximised.
    area_.setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    area_.setActivationOrder(QMdiArea::CreationOrder);
    connect(&area_, &QMdiArea::subWindowActivated, this, [this] { UpdateMenuBarButtons(); });

    // Ctrl+Tab and, as the window system's keys of MDI windows have it,
    // Ctrl+F6 go to the next window; Ctrl+F4 closes the active one as its
    // close button does.
    auto* next = new QAction(&window_);
    next->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_F6)});
    next->setShortcutContext(Qt::WindowShortcut);
    connect(next, &QAction::triggered, this, [this] { ActivateNext(true); });
    auto* previous = new QAction(&window_);
    // With Shift held, Qt usually reports Tab as Backtab; both forms are listed so that either one
    // goes back.
    previous->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    previous->setShortcutContext(Qt::WindowShortcut);
    connect(previous, &QAction::triggered, this, [this] { ActivateNext(false); });
    auto* closeActive = new QAction(&window_);
    closeActive->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    closeActive->setShortcutContext(Qt::WindowShortcut);
    connect(closeActive, &QAction::triggered, this, [this] {
        // The current window may be a hidden frame, which the list and Ctrl+Tab pass over too; it
        // is left alone here.
        if (auto* active = qobject_cast<ChildFrame*>(area_.currentSubWindow()); active && !active->isHidden())
            active->close();
    });
    // A shortcut works once its action belongs to a widget; being a child of the window is not
    // enough.
    window_.addAction(next);
    window_.addAction(previous);
    window_.addAction(closeActive);

    auto* left = new QWidget(&menuBar_);
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    QToolButton* system = MakeButton(kSystemButton, QStyle::SP_TitleBarMenuButton, QString::fromUtf8("Системное меню"));
    system->setIcon(SystemButtonIcon(window_.palette().color(QPalette::WindowText)));
    leftLayout->addWidget(system);
    // The maximised child is looked up at the click, not when the button is made, since it changes
    // over time. The menu opens at the button's lower left corner.
    connect(system, &QToolButton::clicked, this, [this, system] {
        if (ChildFrame* child = MaximizedChild())
            child->ShowSystemMenu(system->mapToGlobal(QPoint(0, system->height())));
    });
    auto* right = new QWidget(&menuBar_);
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    QToolButton* minimize = MakeButton(kMinimizeButton, QStyle::SP_TitleBarMinButton, QString::fromUtf8("Свернуть"));
    QToolButton* restore =
        MakeButton(kRestoreButton, QStyle::SP_TitleBarNormalButton, QString::fromUtf8("Восстановить"));
    QToolButton* close = MakeButton(kCloseButton, QStyle::SP_TitleBarCloseButton, QString::fromUtf8("Закрыть"));
    for (QToolButton* b : {minimize, restore, close})
        rightLayout->addWidget(b);
    connect(minimize, &QToolButton::clicked, this, [this] {
        if (ChildFrame* child = MaximizedChild()) child->MinimizeFrame();
    });
    connect(restore, &QToolButton::clicked, this, [this] {
        if (ChildFrame* child = MaximizedChild()) child->RestoreFrame();
    });
    connect(close, &QToolButton::clicked, this, [this] {
        if (ChildFrame* child = MaximizedChild()) child->close();
    });
    left_ = left;
    right_ = right;
    menuBar_.setCornerWidget(left_, Qt::TopLeftCorner);
    menuBar_.setCornerWidget(right_, Qt::TopRightCorner);
    // Hidden until UpdateMenuBarButtons finds a maximised child.
    left_->hide();
    right_->hide();
}

// The button is made without a parent; the layout it is added to gives it one. The icon is a
// QStyle::StandardPixmap value passed as an int, because the header doesn't include QStyle.
QToolButton* MdiWindows::MakeButton(const char* name, int icon, const QString& tip)
{
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(window_.style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // A click must not take the keyboard focus away from the child it acts on.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void MdiWindows::SetWindowMenu(const QString& text)
{
    windowMenuText_ = text;
    AttachWindowMenu();
}

void MdiWindows::AttachWindowMenu()
{
    if (windowMenuText_.isEmpty()) return;
    for (QAction* a : menuBar_.actions()) {
        QMenu* menu = a->menu();
        // The mark keeps a menu from being connected twice when this is called again; a menu made
        // by a rebuild has no mark yet and is connected.
        if (!menu || a->text() != windowMenuText_ || menu->property(kListedProperty).toBool()) continue;
        menu->setProperty(kListedProperty, true);
        QPointer<QMenu> guard(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, guard] {
            if (guard) FillWindowList(*guard);
        });
    }
}

void MdiWindows::Watch(ChildFrame& frame)
{
    connect(&frame, &QMdiSubWindow::windowStateChanged, this, [this] { UpdateMenuBarButtons(); });
    // Queued, so that the area is asked after the frame's destructor has finished, not from within
    // it.
    connect(
        &frame, &QObject::destroyed, this, [this] { UpdateMenuBarButtons(); }, Qt::QueuedConnection);
}

ChildFrame* MdiWindows::MaximizedChild() const
{
    const QList<QMdiSubWindow*> stack = area_.subWindowList(QMdiArea::StackingOrder);
    // Stacking order runs from the bottom window to the top one, so the walk starts at the end.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (auto* frame = qobject_cast<ChildFrame*>(*it); frame && frame->isVisible() && frame->isMaximized())
            return frame;
    return nullptr;
}

std::vector<ChildFrame*> MdiWindows::ListedChildren() const
{
    std::vector<ChildFrame*> out;
    for (QMdiSubWindow* w : area_.subWindowList(QMdiArea::CreationOrder))
        if (auto* frame = qobject_cast<ChildFrame*>(w); frame && !frame->isHidden()) out.push_back(frame);
    return out;
}

void MdiWindows::ActivateNext(bool forward)
{
    const std::vector<ChildFrame*> listed = ListedChildren();
    if (listed.empty()) return;
    // The current window is missing from the list when it is hidden or there is none; going
    // forward then starts at the first window, going back at the last.
    const auto at = std::find(listed.begin(), listed.end(), area_.currentSubWindow());
    std::size_t i = 0;
    if (at != listed.end()) {
        const std::size_t now = static_cast<std::size_t>(at - listed.begin());
        // Adding the size before subtracting 1 keeps the unsigned index from wrapping below zero:
        // of three windows, back from 0 gives (0 + 3 - 1) % 3 = 2, and forward from 2 gives 0.
        i = forward ? (now + 1) % listed.size() : (now + listed.size() - 1) % listed.size();
    } else if (!forward) {
        i = listed.size() - 1;
    }
    GoTo(*listed[i]);
}

void MdiWindows::GoTo(ChildFrame& frame)
{
    // Going from a maximised window to another, the user keeps seeing one
    // window over the whole area: the maximised state goes with him. All of
    // it happens before anything is painted again.
    auto* from = qobject_cast<ChildFrame*>(area_.currentSubWindow());
    if (from && from != &frame && from->isVisible() && from->isMaximized()) {
        // The old window leaves the maximised state first, so that two frames are not maximised at
        // once. A minimised target is restored before it is maximised.
        from->showNormal();
        if (frame.IsFrameMinimized()) frame.RestoreFrame();
        frame.showMaximized();
    }
    Activate(frame);
}

// Changes no maximised state itself, which is why program code can call it directly while the
// user's moves go through GoTo.
void MdiWindows::Activate(ChildFrame& frame)
{
    if (frame.IsFrameMinimized()) frame.RestoreFrame();
    frame.show();
    frame.raise();
    area_.setActiveSubWindow(&frame);
    // Puts the keyboard into the frame's content, not merely on the frame.
    if (QWidget* focus = frame.widget()) focus->setFocus();
}

void MdiWindows::UpdateMenuBarButtons()
{
    // Several signals can arrive for one change; comparing first makes the repeated calls do
    // nothing.
    const bool show = MaximizedChild() != nullptr;
    if (left_->isVisible() != show) left_->setVisible(show);
    if (right_->isVisible() != show) right_->setVisible(show);
}

void MdiWindows::FillWindowList(QMenu& menu)
{
    // Entries of the last showing go first. They are deleted later, not at once, because one of
    // them may still be in use by Qt.
    for (QAction* a : menu.actions())
        if (a->property(kListedProperty).toBool()) {
            menu.removeAction(a);
            a->deleteLater();
        }
    const std::vector<ChildFrame*> listed = ListedChildren();
    if (listed.empty()) return;
    QAction* separator = menu.addSeparator();
    separator->setProperty(kListedProperty, true);
    const QMdiSubWindow* active = area_.currentSubWindow();
    int number = 0;
    for (ChildFrame* frame : listed) {
        // A title of any length (a table's caption) as far as the screen shows it.
        QAction* a = menu.addAction(ListText(++number, ShownOnScreen(frame->windowTitle(), menu)));
        a->setProperty(kListedProperty, true);
        a->setCheckable(true);
        a->setChecked(frame == active);
        // The frame may be closed while its entry still exists; the guarded pointer is null then
        // and the choice does nothing.
        QPointer<ChildFrame> target(frame);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) GoTo(*target);
        });
    }
}

}  // namespace kestra::ui
