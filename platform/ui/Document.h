// Documents and views: a Document holds the data of one window kind and knows
// its views; a View is the widget that shows it inside a ChildFrame. A
// document belongs to its DocTemplate and goes away with its last view.
#pragma once
#include "platform/ui/Commands.h"
#include <QWidget>
#include <string>
#include <vector>

namespace kestra::ui {

class ChildFrame;
class DocTemplate;
class View;

class Document : public CommandTarget {
public:
    Document() = default;
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::string& GetTitle() const { return title_; }
    // Windows-1251; the frames' captions follow.
    virtual void SetTitle(std::string title);

    DocTemplate* GetDocTemplate() const { return template_; }
    const std::vector<View*>& GetViews() const { return views_; }
    // The frame of the first view; null without views.
    ChildFrame* GetFrame() const;
    // Distinct frames of all views, in view order.
    std::vector<ChildFrame*> GetFrames() const;

    // Called when the document is made as a new one; false refuses it.
    virtual bool OnNewDocument() { return true; }
    // Closes the document: the base closes every frame (the frames go when
    // control returns to the event loop) and the document follows its last
    // view. Derived documents save their state first, then call the base.
    virtual void OnCloseDocument();
    bool IsClosing() const { return closing_; }

    void UpdateAllViews(View* sender, long hint = 0);
    void AddView(View* view);
    void RemoveView(View* view);

private:
    friend class DocTemplate;
    std::string title_;
    DocTemplate* template_ = nullptr;
    std::vector<View*> views_;
    bool closing_ = false;
};

// A view paints all of its area: its background is filled before its
// children paint. A context menu asked for anywhere in it makes its frame the
// active child first.
class View : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    Document* GetDocument() const { return document_; }
    // The child frame holding this view; null when it has none.
    ChildFrame* GetParentFrame() const;

    // First update after the frame is made; the base calls OnUpdate.
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0); }
    // The document changed; the base repaints.
    virtual void OnUpdate(View* sender, long hint);

protected:
    bool event(QEvent* e) override;

private:
    friend class Document;
    Document* document_ = nullptr;
};

}  // namespace kestra::ui
