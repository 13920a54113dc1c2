// The settings window's page host: a tree of pages on the left, the page
// being edited on the right. Pages are registered by id with a factory; a
// page is made fresh each time it is selected (and deleted when left), so it
// reads its values from the settings model every time it appears.
//
//     ui::PageRegistry pages;
//     pages.Register(PAGE_COLORS, [&] { return std::make_unique<CColorsPage>(model); });
//     ui::PageHost host(pages, {{0, "Таблицы", {{PAGE_COLORS, "Цвета", {}}}}});
//     host.Select(PAGE_COLORS);
//
// Leaving a page asks it first (OnKillActive: by default its data exchange
// reads and validates); a page that refuses stays selected.
#pragma once
#include "platform/ui/Form.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QStackedLayout;

namespace kestra::ui {

class SettingsPage : public Form {
    Q_OBJECT
public:
    explicit SettingsPage(int pageId, QWidget* parent = nullptr) : Form(pageId, parent) {}
    // The page is about to be left; false keeps it (its message shown).
    virtual bool OnKillActive() { return UpdateData(true); }
};

class PageRegistry {
public:
    using Factory = std::function<std::unique_ptr<SettingsPage>()>;
    // Replaces an earlier factory of the same id.
    void Register(int pageId, Factory factory);
    bool Has(int pageId) const { return factories_.count(pageId) > 0; }
    // A new page; null for an unknown id.
    std::unique_ptr<SettingsPage> Make(int pageId) const;

private:
    std::map<int, Factory> factories_;
};

// One node of the tree: a page (pageId != 0) or a heading only (0).
struct PageNode {
    int pageId = 0;
    std::string title;  // Windows-1251
    std::vector<PageNode> children;
};

class PageHost : public QWidget {
    Q_OBJECT
public:
    PageHost(const PageRegistry& registry, std::vector<PageNode> tree, QWidget* parent = nullptr);

    // Shows a fresh page `pageId` and selects its tree item. False when the
    // id has no page or the current page refused to be left.
    bool Select(int pageId);
    // Asks the current page to be left (as on closing the window with OK).
    bool LeaveCurrent();
    SettingsPage* CurrentPage() const { return page_.get(); }
    int CurrentId() const { return page_ ? page_->FormId() : 0; }
    QTreeWidget* Tree() const { return tree_; }

signals:
    void PageChanged(int pageId);

private:
    void AddNodes(QTreeWidgetItem* parent, const std::vector<PageNode>& nodes);
    QTreeWidgetItem* ItemOf(int pageId) const;
    void OnTreeSelection(QTreeWidgetItem* item);

    const PageRegistry& registry_;
    QTreeWidget* tree_;
    QWidget* area_;
    std::unique_ptr<SettingsPage> page_;
    bool selecting_ = false;
};

}  // namespace kestra::ui
