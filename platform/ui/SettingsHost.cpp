/*
 * Builds a tree of settings pages beside an area that holds one live page, and swaps that page as
 * the selection moves. A click arrives through OnTreeSelection, which calls Select; code may call
 * Select directly. Select asks the old page to be left, retires it, has the registry make the new
 * one and then moves the tree to match. While Select moves the tree itself, selecting_ keeps the
 * tree's signal from starting another switch.
 */
#include "platform/ui/SettingsHost.h"

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtConvert.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace kestra::ui {
namespace {

// The item data slot where AddNodes stores the page id, read back by ItemOf and OnTreeSelection.
constexpr int kPageRole = Qt::UserRole + 1;

}  // namespace

void PageRegistry::Register(int pageId, Factory factory) { factories_[pageId] = std::move(factory); }

std::unique_ptr<SettingsPage> PageRegistry::Make(int pageId) const
{
    auto it = factories_.find(pageId);
    return it == factories_.end() ? nullptr : it->second();
}

PageHost::PageHost(const PageRegistry& registry, std::vector<PageNode> tree, QWidget* parent)
    : QWidget(parent), registry_(registry), tree_(new QTreeWidget), area_(new QWidget)
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    tree_->header()->hide();
    KeepNoRowOnFocus(*tree_);
    tree_->setColumnCount(1);
    splitter->addWidget(tree_);
    new QVBoxLayout(area_);
    area_->layout()->setContentsMargins(0, 0, 0, 0);
    splitter->addWidget(area_);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    AddNodes(nullptr, tree);
    tree_->expandAll();
    // Connected after the tree is filled, so nothing done while building it can open a page.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { OnTreeSelection(item); });
}

void PageHost::AddNodes(QTreeWidgetItem* parent, const std::vector<PageNode>& nodes)
{
    for (const PageNode& n : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, Q(n.title));
        item->setData(0, kPageRole, n.pageId);
        AddNodes(item, n.children);
    }
}

QTreeWidgetItem* PageHost::ItemOf(int pageId) const
{
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, kPageRole).toInt() == pageId) return *it;
    return nullptr;
}

bool PageHost::LeaveCurrent() { return !page_ || page_->OnKillActive(); }

bool PageHost::Select(int pageId)
{
    // Checked before the current page is asked to leave, so an unknown id costs the user nothing.
    if (pageId == 0 || !registry_.Has(pageId)) return false;
    if (!LeaveCurrent()) {
        // The tree goes back to the page still being edited.
        selecting_ = true;
        tree_->setCurrentItem(ItemOf(CurrentId()));
        selecting_ = false;
        return false;
    }
    if (page_) {
        // A page may ask to be left from its own handler: delete it later.
        SettingsPage* old = page_.release();
        old->Retire();
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    page_ = registry_.Make(pageId);
    // The layout makes area_ the page's Qt parent while page_ still owns it. As a member, page_ is
    // destroyed before the base class deletes its child widgets, so the page is deleted only once.
    area_->layout()->addWidget(page_.get());
    page_->show();
    page_->OnInitialUpdate();
    selecting_ = true;
    tree_->setCurrentItem(ItemOf(pageId));
    selecting_ = false;
    // Sent last, when CurrentId and the tree already agree on the new page.
    emit PageChanged(pageId);
    return true;
}

void PageHost::OnTreeSelection(QTreeWidgetItem* item)
{
    if (selecting_ || !item) return;
    int id = item->data(0, kPageRole).toInt();
    // A heading leaves the page as it is, and choosing the current page again does not rebuild it,
    // which would lose its edits.
    if (id == 0 || id == CurrentId()) return;
    Select(id);
}

}  // namespace kestra::ui
