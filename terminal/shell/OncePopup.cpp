/*
 * Shows a single pop-up frame inside the MDI area and takes it down again. Each showing first
 * closes the previous template with its documents, then builds a template from the caller's
 * factories, creates the frame, links it back to its COncePopup, places it and only then runs the
 * view's initial update. Two triggers dismiss the frame, an application-wide Esc filter and the
 * area's activation signal, and both end in the same posted close message.
 */
#include "terminal/shell/OncePopup.h"

#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/WinIds.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DocumentBase.h"
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>

namespace kestra::shell {
namespace {

// Walks up the widget parents, the frame itself included. An object that is not a widget, such as
// a QWindow, gives false.
bool IsInside(QObject* o, const QWidget* frame)
{
    for (auto* w = qobject_cast<QWidget*>(o); w; w = w->parentWidget())
        if (w == frame) return true;
    return false;
}

}  // namespace

// Sees key presses before any widget does, as a message loop's translation
// step would: Esc anywhere inside the pop-up closes it, whichever child has
// the focus and whether or not it takes the key itself.
class COncePopupFrame::EscapeWatcher : public QObject {
public:
    // The frame is the QObject parent, so the watcher is deleted with it and takes itself off the
    // application then.
    explicit EscapeWatcher(COncePopupFrame* frame) : QObject(frame), frame_(frame) { qApp->installEventFilter(this); }
    ~EscapeWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            IsInside(watched, frame_))
            frame_->PostClose();
        // The key is not consumed: the focused widget still receives Esc after the close is
        // posted.
        return false;
    }

private:
    COncePopupFrame* frame_;
};

COncePopupFrame::COncePopupFrame(QWidget* parent) : CDiaMDIChild(true, parent) { new EscapeWatcher(this); }

COncePopupFrame::~COncePopupFrame() = default;

// Posting instead of closing in place keeps the frame from being destroyed inside the event filter
// or signal handler that called this.
void COncePopupFrame::PostClose()
{
    platform::Message m;
    m.id = ui::WM_CLOSE;
    Messages().Target()->Post(std::move(m));
}

void COncePopupFrame::WatchActivation(QMdiArea& area)
{
    // The unique connection keeps a second call for the same area from adding a duplicate handler.
    connect(&area, &QMdiArea::subWindowActivated, this, &COncePopupFrame::OnSubWindowActivated, Qt::UniqueConnection);
}

// Activations before the pop-up's own first one are ignored, since opening it may shuffle the
// others. A null frame, sent when no sub-window is active, is ignored too.
void COncePopupFrame::OnSubWindowActivated(QMdiSubWindow* active)
{
    // Another child frame became active: the pop-up has lost its turn.
    if (active == this)
        wasActive_ = true;
    else if (active && wasActive_)
        PostClose();
}

COncePopup::~COncePopup() { CloseCurrent(); }

void COncePopup::CloseCurrent()
{
    if (!template_) return;
    template_->CloseAllDocuments();
    template_.reset();
}

COncePopupFrame* COncePopup::Show(ui::MainFrame* main)
{
    // The old pop-up goes first, so it is closed even when this call then finds no main window and
    // returns null.
    CloseCurrent();
    if (!main) {
        ui::Application* app = ui::Application::Current();
        main = app ? app->GetMainWnd() : nullptr;
    }
    if (!main) return nullptr;

    ui::DocTemplate::Factories f;
    // The factories are copied, not moved, so the same object can show its pop-up again.
    f.document = documentFactory ? documentFactory : [] { return std::make_unique<CDocumentBase>(); };
    f.frame = [] { return new COncePopupFrame; };
    f.view = viewFactory;
    template_ = std::make_unique<ui::DocTemplate>(kDocTemplateResource, std::move(f));

    ui::Document* doc = template_->CreateDocument();  // no OnNewDocument: it keeps no layout
    if (!doc) return nullptr;
    auto* frame = static_cast<COncePopupFrame*>(template_->CreateFrame(*doc, *main));
    // Set before the initial update below, so that a view can already reach its caller through the
    // frame while it initialises.
    frame->SetPopup(this);
    if (QMdiArea* area = frame->mdiArea()) {
        frame->WatchActivation(*area);
        // An unset anchor counts as 0. With anchorX 100 and offsetX 5 the left edge is at screen x
        // 105, which is then mapped to the viewport's own coordinates, as child frames are placed
        // in those.
        QPoint screen(anchorX.value_or(0) + offsetX, anchorY.value_or(0) + offsetY);
        frame->setUpdatesEnabled(false);
        frame->move(area->viewport()->mapFromGlobal(screen));
        frame->setUpdatesEnabled(true);
    }
    frame_ = frame;
    template_->InitialUpdateFrame(frame, *doc, true);
    return frame;
}

}  // namespace kestra::shell
