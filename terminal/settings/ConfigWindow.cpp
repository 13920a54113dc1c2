/*
 * Ties the page tree to the pane beside it, so that choosing an item replaces the shown page.
 * OnSelChanged first sets the shared settings object, then the caption, and only then calls
 * ShowPage, so the object is in place when the page is made. ShowSettingsWindow creates the
 * document and its frame, builds the tree and selects a page; with a window already open it goes
 * straight to the selection. Documents that open, close or change title reach the tree through the
 * hook methods at the end, which find the frame anew on each call.
 */
#include "terminal/settings/ConfigWindow.h"

#include "platform/Cp1251.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Frames.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/MainFrame.h"

#include "platform/ui/QtConvert.h"
#include <QHeaderView>
#include <QMdiArea>
#include <QMetaObject>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <functional>

namespace kestra::settings {

namespace {

using shell::CBrokerApp;
using shell::TemplateKind;

using kestra::ui::Q;
// Qt holds the text as Unicode, while document titles are Windows-1251, so it is converted back
// before the two are compared or joined.
std::string Text(const QTreeWidgetItem* item) { return cp1251::FromUtf8(item->text(0).toStdString()); }

int PageOf(const QTreeWidgetItem* item) { return item->data(0, kPageRole).toInt(); }
CDocumentBase* DocOf(const QTreeWidgetItem* item)
{
    // The number must have been made from a CDocumentBase pointer, since no cast here adjusts the
    // address. The item does not keep the document alive.
    return reinterpret_cast<CDocumentBase*>(item->data(0, kDocumentRole).value<quintptr>());
}

constexpr TemplateKind kAllKinds[] = {TemplateKind::Tables,       TemplateKind::Charts, TemplateKind::News,
                                      TemplateKind::Settings,     TemplateKind::Orders, TemplateKind::GrainBids,
                                      TemplateKind::GrainPurchase};

// True while the document belongs to one of the application's templates.
bool IsOpenDocument(const CDocumentBase* doc)
{
    // The pointer may be stale, so this function reads the document itself only after a template
    // has said that it holds it.
    CBrokerApp* app = CBrokerApp::Get();
    if (!app || !doc) return false;
    for (TemplateKind kind : kAllKinds)
        if (ui::DocTemplate* t = app->GetTemplate(kind); t && t->Holds(doc)) return !doc->IsClosing();
    return false;
}

ui::PageRegistry& Registry()
{
    // Created on the first call, so registering a page does not depend on the order in which
    // globals are initialised.
    static ui::PageRegistry pages;
    return pages;
}

// Not owned. SettingsObject clears it once the document is no longer open, and RemoveDocItem
// clears it when that document goes.
const CDocumentBase* g_settingsObject = nullptr;

}  // namespace

// ---- CConfigDoc

bool CConfigDoc::OnNewDocument()
{
    SetDocumentKey(SettingsDocumentKey());
    return CDocumentBase::OnNewDocument();
}

// ---- CConfigParamsView

CConfigParamsView::CConfigParamsView(QWidget* parent) : QTreeWidget(parent)
{
    ui::KeepNoRowOnFocus(*this);
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // An item wider than the pane (a deep page under a long window title)
    // shows whole: the column is as wide as its widest item and the pane
    // scrolls sideways, never cutting a text to "...".
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { OnSelChanged(item); });
}

void CConfigParamsView::Forget(QTreeWidgetItem* item)
{
    // OnSelChanged takes the bold font off current_ at the next selection, so a pointer to a
    // deleted item must not stay here.
    if (item == current_) current_ = nullptr;
}

void CConfigParamsView::OnSelChanged(QTreeWidgetItem* item)
{
    // A null item, as when the current item is cleared, leaves the page and the settings object as
    // they were.
    if (!item || !frame_) return;
    QTreeWidgetItem* parent = item->parent();
    const auto isGroup = [this](const QTreeWidgetItem* i) {
        return i && (i == frame_->TablesItem() || i == frame_->ChartsItem());
    };
    // Groups and documents have no page of their own, so choosing one keeps the last page on show
    // and current_ on that page's item.
    if (isGroup(item) || isGroup(parent)) return;
    // A document's page lies two levels below its group: group, document, page. A global page has
    // no parent, and its settings object becomes null.
    const bool perDocument = parent && isGroup(parent->parent());
    CConfigSettings::SetSettingsObject(perDocument ? DocOf(parent) : nullptr);
    // Choosing the shown page again still sets the settings object above, but does not make the
    // page anew.
    if (item == current_) return;
    QFont bold = item->font(0);
    bold.setBold(true);
    if (current_) {
        QFont plain = current_->font(0);
        plain.setBold(false);
        current_->setFont(0, plain);
    }
    item->setFont(0, bold);
    // The caption names the document for a document's page and the page itself for a global one,
    // as in "Настройки: Интерфейс".
    if (CConfigDoc* doc = CConfigSettings::FindSettingsDoc())
        doc->SetTitle(W("Настройки: ") + (perDocument ? Text(parent) : Text(item)));
    current_ = item;
    if (CConfigPanes* panes = frame_->Panes()) panes->ShowPage(PageOf(item));
}

// ---- CConfigPanes

CConfigPanes::CConfigPanes(QWidget* parent) : ui::View(parent)
{
    splitter_ = new QSplitter(Qt::Horizontal, this);
    tree_ = new CConfigParamsView(splitter_);
    // A page is never squeezed below what its controls need: in a main
    // window too low for it, the page scrolls instead.
    pane_ = new QScrollArea(splitter_);
    pane_->setWidgetResizable(true);
    pane_->setFrameShape(QFrame::NoFrame);
    splitter_->addWidget(tree_);
    splitter_->addWidget(pane_);
    splitter_->setCollapsible(0, false);
    // The tree keeps its width when the window is resized; the page takes the rest.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({kTreeWidth, 300});
    // The width the user gives the tree is the one it keeps, whatever the
    // window's size squeezes it to for a while.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { treeWidth_ = splitter_->sizes().value(0); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
}

// Walks up the widget parents to the nearest MDI window. The result is null while the view is in
// none, or when that window is of another class, so callers test it.
CDiaMDIChild* CConfigPanes::Frame() const
{
    QWidget* frame = parentWidget();
    while (frame && !qobject_cast<QMdiSubWindow*>(frame))
        frame = frame->parentWidget();
    return qobject_cast<CDiaMDIChild*>(frame);
}

void CConfigPanes::ShowPage(int pageId)
{
    if (pageId == 0) return;
    std::unique_ptr<ui::SettingsPage> page = CConfigSettings::Pages().Make(pageId);
    if (page_) {
        page_->Retire();
        // takeWidget releases the page from the scroll area, which leaves page_ as its only owner
        // for the reset below.
        pane_->takeWidget();
    }
    page_.reset();
    // A page that cannot be made (its window has lost what it edits) leaves
    // the pane empty: no page of another item stays in its place.
    if (!page) return;
    // The scroll area now owns the page as its child, and page_ owns it too. When the view is
    // destroyed, page_ goes before the child widgets and takes the page out of the scroll area, so
    // it is deleted once.
    pane_->setWidget(page.get());
    page_ = std::move(page);
    page_->show();
    // Runs before the frame is measured, so the size hints read below take in what the page sets
    // up here.
    page_->OnInitialUpdate();
    CDiaMDIChild* frame = Frame();
    if (!frame) return;
    // The tree keeps its width; the window is fitted around it and the page.
    const QSize before = frame->size();
    const QSize fitted = FittedFrameSize();
    const FrameSize size = FrameSizeAfterPageSwap({before.width(), before.height()}, {fitted.width(), fitted.height()},
                                                  frame->isMaximized());
    if (size.width != before.width() || size.height != before.height()) frame->resize(size.width, size.height);
    // The resize may have changed the tree's share, so its width is put back.
    KeepTreeWidth();
    // A larger page moves the window back inside the main window.
    frame->KeepInsideClientArea();
}

void CConfigPanes::FitRestoredFrame()
{
    CDiaMDIChild* frame = Frame();
    // A maximised or minimised frame has no size of its own to fit, and without a page there is
    // nothing to show whole.
    if (!frame || !page_ || frame->isMaximized() || frame->IsFrameMinimized()) return;
    // The page may have been swapped while the window was maximised: the
    // window grows to show it whole, and is never made smaller.
    const QSize size = frame->size().expandedTo(FittedFrameSize());
    if (size != frame->size()) frame->resize(size);
    KeepTreeWidth();
    frame->KeepInsideClientArea();
}

QSize CConfigPanes::FittedFrameSize() const
{
    // The frame's own border and caption around the two panes: the page's
    // form beside the tree as it stands.
    const CDiaMDIChild* frame = Frame();
    const QSize borders = frame ? frame->NonClientSize() : QSize();
    const QSize form = page_ ? page_->sizeHint().expandedTo(page_->minimumSizeHint()) : QSize();
    // With borders of 10x30, a tree of 150, a handle of 5 and a form of 400x300 the frame is
    // 565x330.
    return {borders.width() + treeWidth_ + splitter_->handleWidth() + form.width(), borders.height() + form.height()};
}

void CConfigPanes::KeepTreeWidth()
{
    QList<int> sizes = splitter_->sizes();
    if (sizes.isEmpty() || sizes[0] == treeWidth_) return;
    int rest = 0;
    for (int i = 1; i < sizes.size(); ++i)
        rest += sizes[i];
    // The page gives or takes the difference: sizes {100, 400} with a wanted tree width of 150
    // leave 350, so {150, 350} is set.
    rest += sizes[0] - treeWidth_;
    sizes[0] = treeWidth_;
    // A splitter narrower than the wanted tree would make the rest negative, hence the floor at
    // zero.
    for (int i = 1; i < sizes.size(); ++i)
        sizes[i] = std::max(0, rest);
    // setSizes does not emit splitterMoved, so treeWidth_ remains the width the user chose.
    splitter_->setSizes(sizes);
}

// ---- CConfigFrame

CConfigFrame::CConfigFrame() : CDiaMDIChild(true)
{
    setMinimumSize(200, 70);
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        // Only a change out of the maximised state goes on. Going from maximised to minimised can
        // pass too; FitRestoredFrame then returns early.
        if (!before.testFlag(Qt::WindowMaximized) || now.testFlag(Qt::WindowMaximized)) return;
        // Once the restored geometry is in place.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The frame is the context of this queued call, so the call is dropped if the
                // frame is deleted first.
                if (CConfigPanes* panes = Panes()) panes->FitRestoredFrame();
            },
            Qt::QueuedConnection);
    });
}

CConfigPanes* CConfigFrame::Panes() const { return dynamic_cast<CConfigPanes*>(GetActiveView()); }

CConfigParamsView* CConfigFrame::Tree() const
{
    CConfigPanes* panes = Panes();
    return panes ? panes->Tree() : nullptr;
}

QTreeWidgetItem* CConfigFrame::GroupItem(ConfigGroup group) const
{
    // Also null for a known group until BuildTree has inserted its item.
    return group == ConfigGroup::Tables ? tables_ : group == ConfigGroup::Charts ? charts_ : nullptr;
}

ConfigTreeRules CConfigFrame::Rules() const
{
    ConfigTreeRules rules;
    rules.isRegistered = [](int pageId) { return CConfigSettings::Pages().Has(pageId); };
    rules.hasRight = [](UserRight right) {
        CBrokerApp* app = CBrokerApp::Get();
        const UserRights* rights = app ? app->GetUserRights() : nullptr;
        // The rights are looked up at each check, indexed by the enum's number, and zero means not
        // held. Without an application or a rights table every right counts as held.
        return !rights || (*rights)[static_cast<std::size_t>(right)] != 0;
    };
    return rules;
}

QTreeWidgetItem* CConfigFrame::Insert(QTreeWidgetItem* parent, const ConfigTreeNode& node)
{
    CConfigParamsView* tree = Tree();
    // The constructor appends the item to its parent, which then owns it, so siblings keep the
    // order of the nodes.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, Q(node.text));
    item->setData(0, kPageRole, node.pageId);
    item->setData(0, kDocumentRole, QVariant::fromValue(reinterpret_cast<quintptr>(node.document)));
    for (const ConfigTreeNode& child : node.children)
        Insert(item, child);
    // The kind is not stored in the item. OnSelChanged recognises groups by comparing with these
    // two pointers, so they must be set before a document's page can be chosen.
    if (node.kind == ConfigTreeNode::Kind::Group) {
        if (node.group == ConfigGroup::Tables) tables_ = item;
        if (node.group == ConfigGroup::Charts) charts_ = item;
    }
    return item;
}

void CConfigFrame::BuildTree()
{
    // The tree ignores selections until it knows its frame, so this comes before the items.
    if (CConfigParamsView* tree = Tree()) tree->SetFrame(this);
    // Built without documents, which creates the two group items that AddOpenDocs then fills.
    for (const ConfigTreeNode& node : BuildConfigTree({}, Rules()))
        Insert(nullptr, node);
    AddOpenDocs();
}

void CConfigFrame::AddOpenDocs()
{
    CBrokerApp* app = CBrokerApp::Get();
    if (!app) return;
    const ConfigTreeRules rules = Rules();
    // Each group goes through every template, because a document's group follows from its kind and
    // not from the template that holds it.
    for (ConfigGroup group : {ConfigGroup::Tables, ConfigGroup::Charts})
        for (TemplateKind kind : kAllKinds) {
            ui::DocTemplate* t = app->GetTemplate(kind);
            if (!t) continue;
            for (ui::Document* d : t->Documents()) {
                auto* doc = dynamic_cast<CDocumentBase*>(d);
                if (!doc || doc->IsClosing() || CConfigSettings::GroupOf(*doc) != group) continue;
                const std::string title = doc->GetTitleText();
                if (title.empty()) continue;
                Insert(GroupItem(group), DocumentNode({doc, title, group}, rules));
            }
        }
}

void CConfigFrame::AddDocItem(CDocumentBase& doc)
{
    const ConfigGroup group = CConfigSettings::GroupOf(doc);
    if (group == ConfigGroup::None || !GroupItem(group)) return;
    // The item goes last in its group, and its pages are filtered by the rights and registrations
    // of this moment.
    Insert(GroupItem(group), DocumentNode({&doc, doc.GetTitleText(), group}, Rules()));
}

bool CConfigFrame::DeleteChildren(QTreeWidgetItem* item)
{
    CConfigParamsView* tree = Tree();
    bool selected = false;
    // Deleting a child takes it out of its parent and moves the others up, so the first one is
    // taken until none is left.
    while (item->childCount() > 0) {
        QTreeWidgetItem* child = item->child(0);
        // The call stands left of the || so that it runs even when selected is already true; the
        // other way round, later subtrees would be skipped.
        selected = DeleteChildren(child) || selected;
        if (tree && tree->currentItem() == child) selected = true;
        if (tree) tree->Forget(child);
        delete child;
    }
    return selected;
}

QTreeWidgetItem* CConfigFrame::DocItem(const CDocumentBase& doc) const
{
    QTreeWidgetItem* group = GroupItem(CConfigSettings::GroupOf(doc));
    // Only addresses are compared, so the documents of the other items are not read.
    for (int i = 0; group && i < group->childCount(); ++i)
        if (DocOf(group->child(i)) == &doc) return group->child(i);
    return nullptr;
}

void CConfigFrame::RetitleDocItem(CDocumentBase& doc)
{
    QTreeWidgetItem* item = DocItem(doc);
    if (!item) return;
    const std::string title = doc.GetTitleText();
    if (Text(item) == title) return;
    item->setText(0, Q(title));
    CConfigParamsView* tree = Tree();
    // CurrentItem is the item of the shown page, not Qt's highlighted one. The caption therefore
    // follows the title even while a group or document item is highlighted.
    if (!tree || !tree->CurrentItem() || tree->CurrentItem()->parent() != item) return;
    if (CConfigDoc* settings = CConfigSettings::FindSettingsDoc()) settings->SetTitle(W("Настройки: ") + title);
}

void CConfigFrame::RemoveDocItem(CDocumentBase& doc)
{
    QTreeWidgetItem* group = GroupItem(CConfigSettings::GroupOf(doc));
    QTreeWidgetItem* item = DocItem(doc);
    if (!item) return;
    CConfigParamsView* tree = Tree();
    // SettingsObject answers null for a document that is already closing, so the two tests during
    // the deletion below are needed as well.
    bool reselect = CConfigSettings::SettingsObject() == &doc;
    {
        // Deleting items moves Qt's own selection; only the choice below counts.
        const QSignalBlocker block(tree);
        reselect = DeleteChildren(item) || reselect;
        if (tree && tree->currentItem() == item) reselect = true;
        if (tree) tree->Forget(item);
        delete item;
        // Qt may have moved its current item to the very one chosen below, and setCurrentItem
        // would then send no signal and show no page. Clearing it first makes the choice a real
        // change.
        if (reselect && tree) tree->setCurrentItem(nullptr);
    }
    if (CConfigSettings::SettingsObject() == &doc) CConfigSettings::SetSettingsObject(nullptr);
    if (!reselect || !tree) return;
    QTreeWidgetItem* next = tree->topLevelItem(0);
    // Prefers the first page of the group's first remaining document. Without one, the first root
    // item is taken.
    if (group->childCount() > 0 && group->child(0)->childCount() > 0) next = group->child(0)->child(0);
    if (next) tree->setCurrentItem(next);
}

bool CConfigFrame::SelectPage(int pageId)
{
    CConfigParamsView* tree = Tree();
    if (!tree || tree->topLevelItemCount() == 0) return true;
    // The search for a global page starts here, and so does that for a document's page when the
    // settings object is null or has no item.
    QTreeWidgetItem* start = tree->topLevelItem(0);
    if (!IsGlobalPage(pageId)) {
        CDocumentBase* object = CConfigSettings::SettingsObject();
        QTreeWidgetItem* group = object && CConfigSettings::GroupOf(*object) == ConfigGroup::Charts ? charts_ : tables_;
        if (group && object)
            for (int i = 0; i < group->childCount(); ++i)
                if (DocOf(group->child(i)) == object) {
                    start = group->child(i);
                    break;
                }
    }
    // The start item, its children, then its following siblings.
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> search = [&](QTreeWidgetItem* from) -> QTreeWidgetItem* {
        QTreeWidgetItem* parent = from->parent();
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        // Items before the start are not visited at its level. With the second of three tables as
        // the settings object, its own pages are tried first, then the third table's, and never
        // the first's.
        int index = parent ? parent->indexOfChild(from) : tree->indexOfTopLevelItem(from);
        for (; index < count; ++index) {
            QTreeWidgetItem* item = parent ? parent->child(index) : tree->topLevelItem(index);
            // A document item is passed over because it carries a document; its pages carry none
            // and are matched by id.
            if (PageOf(item) == pageId && !DocOf(item)) return item;
            if (item->childCount() > 0)
                if (QTreeWidgetItem* found = search(item->child(0))) return found;
        }
        return nullptr;
    };
    if (QTreeWidgetItem* match = search(start)) {
        // setCurrentItem sends nothing for an item that is already current, so the signal is
        // emitted by hand and OnSelChanged sets the settings object again.
        if (tree->currentItem() == match)
            emit tree->currentItemChanged(match, match);
        else
            tree->setCurrentItem(match);
    }
    return true;
}

// ---- CConfigSettings

void CConfigSettings::RegisterPage(int pageId, PageFactory factory) { Registry().Register(pageId, std::move(factory)); }
const ui::PageRegistry& CConfigSettings::Pages() { return Registry(); }

CDocumentBase* CConfigSettings::SettingsObject()
{
    auto* doc = const_cast<CDocumentBase*>(g_settingsObject);
    // The check is made on each read, so a document that closed without notice is dropped here.
    if (doc && !IsOpenDocument(doc)) {
        g_settingsObject = nullptr;
        return nullptr;
    }
    return doc;
}

void CConfigSettings::SetSettingsObject(CDocumentBase* doc) { g_settingsObject = doc; }

ConfigGroup CConfigSettings::GroupOf(const CDocumentBase& doc) { return GroupOfDocumentKind(doc.GetKind()); }

CConfigDoc* CConfigSettings::FindSettingsDoc()
{
    CBrokerApp* app = CBrokerApp::Get();
    ui::DocTemplate* t = app ? app->GetTemplate(TemplateKind::Settings) : nullptr;
    if (!t) return nullptr;
    // A closing document is passed over, so a request made while the old window goes away opens a
    // new one instead of reaching for it.
    for (ui::Document* d : t->Documents())
        if (auto* doc = dynamic_cast<CConfigDoc*>(d); doc && !doc->IsClosing()) return doc;
    return nullptr;
}

CConfigFrame* CConfigSettings::FindSettingsFrame()
{
    CConfigDoc* doc = FindSettingsDoc();
    return doc ? dynamic_cast<CConfigFrame*>(doc->GetFrame()) : nullptr;
}

void CConfigSettings::CloseSettingsWindow()
{
    if (CConfigFrame* frame = FindSettingsFrame()) QMetaObject::invokeMethod(frame, "close", Qt::QueuedConnection);
}

void CConfigSettings::BringSettingsWindowToTop()
{
    CBrokerApp* app = CBrokerApp::Get();
    CConfigFrame* frame = FindSettingsFrame();
    if (!app || !app->GetMainFrame() || !frame) return;
    // Only a minimised window is restored; calling showNormal on a maximised one would shrink it.
    if (frame->isMinimized()) frame->showNormal();
    frame->raise();
    app->GetMainFrame()->MdiArea()->setActiveSubWindow(frame);
}

bool CConfigSettings::ShowSettingsWindow(int pageId)
{
    CBrokerApp* app = CBrokerApp::Get();
    if (!app || !app->GetMainFrame()) return true;
    CConfigFrame* frame = FindSettingsFrame();
    if (frame) {
        BringSettingsWindowToTop();
    } else {
        ui::DocTemplate* t = app->GetTemplate(TemplateKind::Settings);
        if (!t) return true;
        ui::Document* doc = t->CreateDocument();
        frame = dynamic_cast<CConfigFrame*>(t->CreateFrame(*doc, *app->GetMainFrame()));
        // The document already exists at this point, so it is closed rather than left without a
        // window.
        if (!frame) {
            doc->OnCloseDocument();
            return true;
        }
        t->InitialUpdateFrame(frame, *doc, true);
        doc->OnNewDocument();
        doc->SetTitle(W("Настройки"));
        // The tree is filled last, because it is reached through the frame's active view. It must
        // come before SelectPage, which does nothing on an empty tree.
        frame->BuildTree();
    }
    return frame->SelectPage(pageId);
}

std::unique_ptr<ui::DocTemplate> CConfigSettings::MakeTemplate()
{
    ui::DocTemplate::Factories f;
    f.document = [] { return std::make_unique<CConfigDoc>(); };
    f.frame = [] { return new CConfigFrame; };
    f.view = [] { return new CConfigPanes; };
    return std::make_unique<ui::DocTemplate>(shell::kDocTemplateResource, std::move(f));
}

CConfigSettings::CConfigSettings() { SetSettingsDocumentHook(this); }

CConfigSettings::~CConfigSettings()
{
    // A hook installed by another object in the meantime is left in place.
    if (GetSettingsDocumentHook() == this) SetSettingsDocumentHook(nullptr);
}

void CConfigSettings::AddDocItem(CDocumentBase& doc)
{
    if (GroupOf(doc) == ConfigGroup::None) return;
    if (CConfigFrame* frame = FindSettingsFrame()) frame->AddDocItem(doc);
}

void CConfigSettings::RetitleDocItem(CDocumentBase& doc)
{
    if (GroupOf(doc) == ConfigGroup::None) return;
    if (CConfigFrame* frame = FindSettingsFrame()) frame->RetitleDocItem(doc);
}

void CConfigSettings::RemoveDocItem(CDocumentBase& doc)
{
    // The frame comes first, since it compares the settings object with this document to decide
    // whether another page must be selected.
    if (GroupOf(doc) != ConfigGroup::None)
        if (CConfigFrame* frame = FindSettingsFrame()) frame->RemoveDocItem(doc);
    // Covers the case where no settings window is open, in which the frame has cleared nothing.
    if (g_settingsObject == &doc) g_settingsObject = nullptr;
}

}  // namespace kestra::settings
