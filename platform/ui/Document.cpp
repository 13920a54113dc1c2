#include "platform/ui/Document.h"

#include "platform/ui/Application.h"
#include "platform/ui/Frames.h"
#include <QEvent>
#include <QMdiArea>
#include <algorithm>

namespace kestra::ui {

Document::~Document()
{
    for (View* v : views_)
        v->document_ = nullptr;
}

void Document::SetTitle(std::string title)
{
    title_ = std::move(title);
    for (ChildFrame* f : GetFrames())
        f->OnUpdateFrameTitle();
}

ChildFrame* Document::GetFrame() const { return views_.empty() ? nullptr : views_.front()->GetParentFrame(); }

std::vector<ChildFrame*> Document::GetFrames() const
{
    std::vector<ChildFrame*> frames;
    for (View* v : views_) {
        ChildFrame* f = v->GetParentFrame();
        if (f && std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
    }
    return frames;
}

void Document::OnCloseDocument()
{
    closing_ = true;
    for (ChildFrame* f : GetFrames()) {
        f->hide();
        f->deleteLater();
    }
    // Without views nothing else will release the document.
    if (views_.empty() && template_) template_->RemoveDocument(this);
}

void Document::UpdateAllViews(View* sender, long hint)
{
    for (View* v : std::vector<View*>(views_))
        if (v != sender) v->OnUpdate(sender, hint);
}

void Document::AddView(View* view)
{
    if (view->document_) view->document_->RemoveView(view);
    view->document_ = this;
    views_.push_back(view);
}

void Document::RemoveView(View* view)
{
    auto it = std::find(views_.begin(), views_.end(), view);
    if (it == views_.end()) return;
    views_.erase(it);
    view->document_ = nullptr;
    // A document lives as long as its views; this may delete `this`.
    if (views_.empty() && template_) template_->RemoveDocument(this);
}

View::View(QWidget* parent) : QWidget(parent)
{
    // A view covers its frame's client area and the frames paint only their
    // border and caption: the view fills all of its area first, so that no
    // pixel of what was there before (another window, this window's earlier
    // place) shows where its children leave gaps.
    setAutoFillBackground(true);
}

View::~View()
{
    if (document_) document_->RemoveView(this);
}

ChildFrame* View::GetParentFrame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = qobject_cast<ChildFrame*>(w)) return f;
    return nullptr;
}

void View::OnUpdate(View*, long) { update(); }

bool View::event(QEvent* e)
{
    // The pop-up's items are brought up to date by the rules of the active
    // child's chain. A click into a main window that is not the active window
    // of the screen activates the clicked child only once the window system
    // hands the main window the focus, after the menu is up: the menu of the
    // window and row that were clicked needs that child active now.
    if (e->type() == QEvent::ContextMenu)
        if (ChildFrame* frame = GetParentFrame())
            if (QMdiArea* area = frame->mdiArea(); area && area->currentSubWindow() != frame)
                area->setActiveSubWindow(frame);
    return QWidget::event(e);
}

}  // namespace kestra::ui
