// The settings window: one MDI child "Настройки" with the page tree on the
// left and the selected page on the right. Pages register by id (the number
// of their dialog template) with a factory; the tree shows only registered
// pages, so the pages of later work appear as soon as they register. A page
// is made fresh each time its item is selected and reads its values then;
// it writes each change at once, so the window has no apply step.
#pragma once
#include "platform/ui/SettingsHost.h"
#include "terminal/settings/ConfigTree.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/DocumentBase.h"

#include <QTreeWidget>
#include <memory>

class QScrollArea;
class QSplitter;
class QTreeWidgetItem;

namespace kestra::ui {
class DocTemplate;
}

namespace kestra::settings {

class CConfigFrame;

// The settings window's document; it holds no data of its own.
class CConfigDoc : public CDocumentBase {
public:
    bool OnNewDocument() override;
};

// The page tree. Item data: the page id (pages), the document (document
// items), nothing (group items).
class CConfigParamsView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CConfigParamsView(QWidget* parent = nullptr);
    void SetFrame(CConfigFrame* frame) { frame_ = frame; }
    QTreeWidgetItem* CurrentItem() const { return current_; }
    // The tree forgets an item that is about to be deleted.
    void Forget(QTreeWidgetItem* item);

private:
    void OnSelChanged(QTreeWidgetItem* item);

    CConfigFrame* frame_ = nullptr;
    QTreeWidgetItem* current_ = nullptr;
};

// The view of the settings window's frame: the splitter with the tree and
// the page.
class CConfigPanes : public ui::View {
    Q_OBJECT
public:
    explicit CConfigPanes(QWidget* parent = nullptr);
    CConfigParamsView* Tree() const { return tree_; }
    ui::SettingsPage* Page() const { return page_.get(); }
    // Replaces the page by a fresh one of that id (nothing for 0) and runs
    // its first update; a page that cannot be made leaves the pane empty.
    // The window fits the new page but never becomes lower.
    void ShowPage(int pageId);
    // A window restored from maximised grows to show its page whole.
    void FitRestoredFrame();

    // The tree's width when the window opens.
    static constexpr int kTreeWidth = 150;

private:
    CDiaMDIChild* Frame() const;
    // The frame's size that shows the page's form whole beside the tree.
    QSize FittedFrameSize() const;
    // The splitter gives the tree its width back and the page the rest.
    void KeepTreeWidth();

    QSplitter* splitter_;
    CConfigParamsView* tree_;
    QScrollArea* pane_;  // holds the page
    int treeWidth_ = kTreeWidth;
    std::unique_ptr<ui::SettingsPage> page_;
};

class CConfigFrame : public CDiaMDIChild {
    Q_OBJECT
public:
    CConfigFrame();

    CConfigPanes* Panes() const;
    CConfigParamsView* Tree() const;

    void BuildTree();
    void AddOpenDocs();
    void AddDocItem(CDocumentBase& doc);
    void RemoveDocItem(CDocumentBase& doc);
    // The document's item takes its new title, and so does the caption
    // while one of its pages is shown.
    void RetitleDocItem(CDocumentBase& doc);
    // Deletes every descendant of the item; true when the selected item was
    // among them.
    bool DeleteChildren(QTreeWidgetItem* item);
    // Selects the item of the page (under the settings object's own item for
    // a per-document page); always true.
    bool SelectPage(int pageId);

    QTreeWidgetItem* TablesItem() const { return tables_; }
    QTreeWidgetItem* ChartsItem() const { return charts_; }
    QTreeWidgetItem* GroupItem(ConfigGroup group) const;

private:
    QTreeWidgetItem* Insert(QTreeWidgetItem* parent, const ConfigTreeNode& node);
    // The document's item under its group, or null.
    QTreeWidgetItem* DocItem(const CDocumentBase& doc) const;
    ConfigTreeRules Rules() const;

    QTreeWidgetItem* tables_ = nullptr;
    QTreeWidgetItem* charts_ = nullptr;
};

// Item data roles of the tree.
inline constexpr int kPageRole = Qt::UserRole;
inline constexpr int kDocumentRole = Qt::UserRole + 1;

// The settings store's side of the window: the page registry, the settings
// object and the opening of the window. UI thread only.
class CConfigSettings final : public ISettingsDocumentHook {
public:
    using PageFactory = ui::PageRegistry::Factory;

    // Pages register here, once, before the window opens.
    static void RegisterPage(int pageId, PageFactory factory);
    static const ui::PageRegistry& Pages();

    // The table or chart document whose pages are shown, or null. Held
    // weakly: a document that has closed, or is closing, is never returned.
    static CDocumentBase* SettingsObject();
    static void SetSettingsObject(CDocumentBase* doc);

    // Opens the window (or raises the open one) and selects the page.
    static bool ShowSettingsWindow(int pageId);
    // Brings the open window to the top, restored when minimised and
    // active, on the page it shows; nothing when it is not open.
    static void BringSettingsWindowToTop();
    static CConfigFrame* FindSettingsFrame();
    // Closes the open window once the current event is handled: the page
    // whose command asks it goes with the window.
    static void CloseSettingsWindow();

    // The document template of the settings window.
    static std::unique_ptr<ui::DocTemplate> MakeTemplate();

    // Installs the document hook for its lifetime.
    CConfigSettings();
    ~CConfigSettings() override;
    void AddDocItem(CDocumentBase& doc) override;
    void RemoveDocItem(CDocumentBase& doc) override;
    void RetitleDocItem(CDocumentBase& doc) override;

    // The settings template's first document, the group of a document.
    static CConfigDoc* FindSettingsDoc();
    static ConfigGroup GroupOf(const CDocumentBase& doc);
};

}  // namespace kestra::settings
