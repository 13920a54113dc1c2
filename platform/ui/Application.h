// The application object (last in the command chain; owns the document
// templates and knows the main frame) and the document templates that make a
// document, its child frame and its view for one kind of window.
#pragma once
#include "platform/ui/Commands.h"
#include "platform/ui/MenuDef.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocale;
class QObject;
class QTranslator;

namespace kestra::ui {

class ChildFrame;
class Document;
class MainFrame;
class MessageSink;
class View;

class DocTemplate {
public:
    struct Factories {
        std::function<std::unique_ptr<Document>()> document;
        std::function<ChildFrame*()> frame;  // null factory: a plain ChildFrame
        std::function<View*()> view;
    };

    DocTemplate(unsigned resourceId, Factories factories, MenuDef sharedMenu = {});
    ~DocTemplate();  // closes its documents
    DocTemplate(const DocTemplate&) = delete;
    DocTemplate& operator=(const DocTemplate&) = delete;

    unsigned ResourceId() const { return resourceId_; }
    const MenuDef& SharedMenu() const { return menu_; }

    // A new document owned by the template (no frame yet).
    Document* CreateDocument();
    // A hidden child frame with a new view of `doc`, added to the main frame.
    ChildFrame* CreateFrame(Document& doc, MainFrame& main);
    // Runs the views' first update and shows the frame, activating it if asked.
    void InitialUpdateFrame(ChildFrame* frame, Document& doc, bool activate = true);
    // Document, hidden frame, OnNewDocument and first update; null when
    // refused (the frame is gone then).
    Document* OpenNew(MainFrame& main);

    // Documents in opening order.
    std::vector<Document*> Documents() const;
    // Closes every document; their frames and views are gone when this
    // returns. Nothing else waiting for deletion is freed here.
    void CloseAllDocuments();
    // True while `doc` belongs to this template.
    bool Holds(const Document* doc) const;
    // Deletes a document of this template (its views must be gone).
    void RemoveDocument(Document* doc);

private:
    unsigned resourceId_;
    Factories factories_;
    MenuDef menu_;
    std::vector<std::unique_ptr<Document>> docs_;
};

// The application also sets up what every window shares while it lives: the
// toolkit's own texts (standard dialogs and buttons) in Russian, from the
// system's Qt translations, and the window rules of WindowPolicy.h.
class Application : public CommandTarget {
public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one application object, null when none exists.
    static Application* Current();

    // Windows-1251; captions and message boxes use it.
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

    MainFrame* GetMainWnd() const { return mainFrame_; }
    void SetMainWnd(MainFrame* frame) { mainFrame_ = frame; }

    DocTemplate* AddDocTemplate(std::unique_ptr<DocTemplate> t);
    void RemoveDocTemplate(DocTemplate* t);  // closes its documents
    const std::vector<std::unique_ptr<DocTemplate>>& Templates() const { return templates_; }
    void CloseAllDocuments();

    // Messages to the application thread itself.
    MessageSink& Messages() { return *messages_; }

private:
    std::string title_;
    MainFrame* mainFrame_ = nullptr;
    std::vector<std::unique_ptr<DocTemplate>> templates_;
    std::unique_ptr<MessageSink> messages_;
    std::unique_ptr<QTranslator> translator_;
    std::unique_ptr<QLocale> localeBefore_;  // the default locale put back at the end
    std::unique_ptr<QObject> policy_;
};

// The language and country the program speaks, whatever the system's.
QLocale RussianLocale();

// Loads the toolkit's Russian texts from the system's Qt translations; null
// when they are not installed.
std::unique_ptr<QTranslator> LoadToolkitTranslation();

// Shows the busy cursor while it lives.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace kestra::ui
