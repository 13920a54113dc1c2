#include "platform/ui/Application.h"

#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/WindowPolicy.h"
#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiArea>
#include <QPointer>
#include <QTranslator>
#include <algorithm>

namespace kestra::ui {
namespace {
Application* g_current = nullptr;
}

DocTemplate::DocTemplate(unsigned resourceId, Factories factories, MenuDef sharedMenu)
    : resourceId_(resourceId), factories_(std::move(factories)), menu_(std::move(sharedMenu))
{
}

DocTemplate::~DocTemplate() { CloseAllDocuments(); }

Document* DocTemplate::CreateDocument()
{
    if (!factories_.document) return nullptr;
    auto doc = factories_.document();
    if (!doc) return nullptr;
    doc->template_ = this;
    docs_.push_back(std::move(doc));
    return docs_.back().get();
}

ChildFrame* DocTemplate::CreateFrame(Document& doc, MainFrame& main)
{
    ChildFrame* frame = factories_.frame ? factories_.frame() : new ChildFrame;
    View* view = factories_.view ? factories_.view() : new View;
    doc.AddView(view);
    frame->SetView(view);
    main.AddChild(frame);
    return frame;
}

void DocTemplate::InitialUpdateFrame(ChildFrame* frame, Document& doc, bool activate)
{
    for (View* v : std::vector<View*>(doc.GetViews()))
        if (v->GetParentFrame() == frame) v->OnInitialUpdate();
    frame->OnUpdateFrameTitle();
    frame->show();
    if (activate && frame->mdiArea()) frame->mdiArea()->setActiveSubWindow(frame);
}

Document* DocTemplate::OpenNew(MainFrame& main)
{
    Document* doc = CreateDocument();
    if (!doc) return nullptr;
    // The hidden frame exists while the document opens, so the document can
    // give it its stored placement.
    ChildFrame* frame = CreateFrame(*doc, main);
    if (!doc->OnNewDocument()) {
        // The view goes with its frame, and the document with its last view.
        std::unique_ptr<ChildFrame> refused(frame);
        return nullptr;
    }
    InitialUpdateFrame(frame, *doc, true);
    return doc;
}

std::vector<Document*> DocTemplate::Documents() const
{
    std::vector<Document*> out;
    for (auto& d : docs_)
        out.push_back(d.get());
    return out;
}

void DocTemplate::CloseAllDocuments()
{
    std::vector<QPointer<ChildFrame>> frames;
    std::vector<Document*> closed;
    for (Document* d : Documents()) {
        if (!Holds(d) || d->IsClosing()) continue;
        for (ChildFrame* f : d->GetFrames())
            frames.emplace_back(f);
        d->OnCloseDocument();
        closed.push_back(d);
    }
    // The frames were scheduled for deletion; finish that now, for these
    // frames only, so the documents go with their views before this
    // returns. Other objects waiting for deletion are left to the event loop.
    if (QCoreApplication::instance())
        for (const QPointer<ChildFrame>& f : frames)
            if (f) QCoreApplication::sendPostedEvents(f, QEvent::DeferredDelete);
    for (Document* d : closed)
        if (Holds(d)) RemoveDocument(d);
}

bool DocTemplate::Holds(const Document* doc) const
{
    return std::any_of(docs_.begin(), docs_.end(), [&](auto& p) { return p.get() == doc; });
}

void DocTemplate::RemoveDocument(Document* doc)
{
    auto it = std::find_if(docs_.begin(), docs_.end(), [&](auto& p) { return p.get() == doc; });
    if (it == docs_.end()) return;
    // Move it out first: the document's destructor must not see itself listed.
    std::unique_ptr<Document> gone = std::move(*it);
    docs_.erase(it);
}

QLocale RussianLocale() { return QLocale(QLocale::Russian, QLocale::Russia); }

std::unique_ptr<QTranslator> LoadToolkitTranslation()
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(RussianLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

Application::Application() : messages_(std::make_unique<MessageSink>()), policy_(std::make_unique<QObject>())
{
    g_current = this;
    if (QCoreApplication::instance()) {
        translator_ = LoadToolkitTranslation();
        if (translator_) QCoreApplication::installTranslator(translator_.get());
        // Dates, month and day names in the toolkit's own widgets (date
        // edits, calendars) read as Russian whatever the system's language.
        // Numbers never go through the locale: the program formats them.
        localeBefore_ = std::make_unique<QLocale>();
        QLocale::setDefault(RussianLocale());
        InstallWindowPolicy(*policy_);
    }
}

Application::~Application()
{
    CloseAllDocuments();
    templates_.clear();
    if (translator_ && QCoreApplication::instance()) QCoreApplication::removeTranslator(translator_.get());
    if (localeBefore_) QLocale::setDefault(*localeBefore_);
    if (g_current == this) g_current = nullptr;
}

Application* Application::Current() { return g_current; }

DocTemplate* Application::AddDocTemplate(std::unique_ptr<DocTemplate> t)
{
    templates_.push_back(std::move(t));
    return templates_.back().get();
}

void Application::RemoveDocTemplate(DocTemplate* t)
{
    auto it = std::find_if(templates_.begin(), templates_.end(), [&](auto& p) { return p.get() == t; });
    if (it != templates_.end()) templates_.erase(it);
}

void Application::CloseAllDocuments()
{
    for (auto& t : templates_)
        t->CloseAllDocuments();
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace kestra::ui
