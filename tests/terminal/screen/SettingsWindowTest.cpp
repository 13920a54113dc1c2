// The settings window as a trader sees it on a real display: every page it
// shows is shown whole, in a window opened from the menu, after a swap and
// after the window is maximised and restored; the tree keeps its width; its
// current item alone is bold; and no window's contents take the bold font
// of the window's caption.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include "platform/ui/MdiWindows.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/DiaMDIChild.h"

namespace kestra::screen {
namespace {

using settings::CConfigFrame;
using settings::CConfigParamsView;
using settings::CConfigSettings;

// A widget the page itself places: its parents up to the page are the page
// and the boxes that group its controls, not the insides of a control.
bool PlacedByThePage(const QWidget* w, const QWidget* page)
{
    for (const QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget()) {
        const QMetaObject* kind = p->metaObject();
        if (!qobject_cast<const QGroupBox*>(p) && kind != &QWidget::staticMetaObject &&
            kind != &QFrame::staticMetaObject)
            return false;
    }
    return true;
}

std::string Describe(const QWidget& w, const QRect& r)
{
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(&w)) text = b->text();
    if (auto* l = qobject_cast<const QLabel*>(&w)) text = l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(&w)) text = g->title();
    return std::string(w.metaObject()->className()) + " \"" + text.toStdString() + "\" at " + std::to_string(r.x()) +
           "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height()) +
           " needs " + std::to_string(w.minimumSizeHint().width()) + "x" + std::to_string(w.minimumSizeHint().height());
}

// What a trader cannot read of the shown page: each control or group that
// reaches outside what the window shows of the page (inside its border and
// caption, inside the main window), or that is smaller than its contents.
std::vector<std::string> CutWidgets(CConfigFrame& frame)
{
    QWidget* page = frame.Panes()->Page();
    if (!page) return {"no page"};
    QRect shown = frame.contentsRect();
    if (QMdiArea* area = frame.mdiArea()) shown &= QRect(-frame.pos(), area->viewport()->size());
    shown &= QRect(page->mapTo(&frame, QPoint(0, 0)), page->size());
    std::vector<std::string> cut;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || !PlacedByThePage(w, page)) continue;
        const QRect r(w->mapTo(&frame, QPoint(0, 0)), w->size());
        const QSize need = w->minimumSizeHint();
        const bool squeezed = need.isValid() && (r.width() < need.width() || r.height() < need.height());
        if (!shown.contains(r) || squeezed) cut.push_back(Describe(*w, r));
    }
    return cut;
}

// The item's font as the tree draws it: the item's own font over the tree's.
QFont DrawnFont(const QTreeWidgetItem& item, const QTreeWidget& tree)
{
    const QVariant own = item.data(0, Qt::FontRole);
    return own.isValid() ? own.value<QFont>().resolve(tree.font()) : tree.font();
}

std::string Path(const QTreeWidgetItem* item)
{
    std::string path;
    for (; item; item = item->parent())
        path = item->text(0).toStdString() + (path.empty() ? "" : " / ") + path;
    return path;
}

struct SettingsWindowTest : ScreenTerminal {
    void SetUp() override
    {
        ScreenTerminal::SetUp();
        if (HasFatalFailure()) return;
        Main().resize(1250, 980);
        ASSERT_TRUE(QTest::qWaitFor([this] { return Area().viewport()->height() > 800; }, kWaitMs));
    }

    CConfigFrame* Frame() { return CConfigSettings::FindSettingsFrame(); }
    CConfigParamsView* Tree() { return Frame() ? Frame()->Tree() : nullptr; }

    // A click on the item, as a trader chooses a page.
    void Click(QTreeWidgetItem* item)
    {
        CConfigParamsView* tree = Tree();
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree->scrollToItem(item);
        // Where the item shows: a row wider than the pane (a long window
        // title) reaches beyond its right edge.
        const QRect shown = tree->visualItemRect(item).intersected(tree->viewport()->rect());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, shown.center());
        QCoreApplication::processEvents();
    }
    QTreeWidgetItem* Item(const char* utf8Text, QTreeWidgetItem* under = nullptr)
    {
        const QString text = QString::fromUtf8(utf8Text);
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
            if ((*it)->text(0) == text && (!under || (*it)->parent() == under)) return *it;
        return nullptr;
    }
    // Chooses a command of the main menu bar's menu by their texts, with the mouse.
    void ChooseFromMenu(const char* menuText, const char* itemText)
    {
        QMenuBar* bar = Main().menuBar();
        for (QAction* a : bar->actions()) {
            if (a->text().remove(QLatin1Char('&')) != QString::fromUtf8(menuText)) continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center());
            QMenu* menu = a->menu();
            ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, kWaitMs));
            for (QAction* item : menu->actions())
                if (item->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) ==
                    QString::fromUtf8(itemText)) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                    QCoreApplication::processEvents();
                    return;
                }
            FAIL() << "no item " << itemText;
        }
        FAIL() << "no menu " << menuText;
    }
    void ExpectWhole(const std::string& where)
    {
        CConfigFrame* frame = Frame();
        ASSERT_NE(frame, nullptr);
        for (const std::string& w : CutWidgets(*frame))
            ADD_FAILURE() << where << ": " << w << " (window " << frame->width() << "x" << frame->height() << ")";
    }
};

TEST_F(SettingsWindowTest, EveryPageIsShownWholeWhenChosenInTheTree)
{
    // A table and a chart, so that their pages are in the tree.
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_TRUE(app->ShowChart("TQBRKDRE        "));
    ChooseFromMenu("Настройка", "Параметры...");
    ASSERT_NE(Frame(), nullptr);
    ExpectWhole("opened");
    std::vector<QTreeWidgetItem*> pages;
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
        if ((*it)->data(0, settings::kPageRole).toInt() != 0) pages.push_back(*it);
    ASSERT_GE(pages.size(), 6u + 6u + 5u);  // the global pages, a table's and a chart's
    for (QTreeWidgetItem* page : pages) {
        Click(page);
        ASSERT_EQ(Tree()->CurrentItem(), page) << Path(page);
        ExpectWhole(Path(page));
    }
    // And back, each after another page.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        Click(*it);
        ExpectWhole(Path(*it) + " again");
    }
}

TEST_F(SettingsWindowTest, TheWindowOpenedFromATablesFontAndColourShowsItsPageWhole)
{
    ui::Document* securities = app->ShowTableWindow("SECURITIES");
    ASSERT_NE(securities, nullptr);
    Area().setActiveSubWindow(securities->GetFrame());
    ChooseFromMenu("Настройка", "Шрифт/цвет...");
    ASSERT_NE(Frame(), nullptr);
    QTreeWidgetItem* current = Tree()->CurrentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(Path(current), "Таблицы / Финансовые инструменты / Шрифт и цвет");
    ExpectWhole("Шрифт/цвет...");
}

TEST_F(SettingsWindowTest, TheTreeKeepsItsWidthAndThePageShowsWholeAfterTheWindowIsMaximisedAndRestored)
{
    ChooseFromMenu("Настройка", "Параметры...");
    CConfigFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Tree()->width(), 150);

    // The caption's maximise button, then a higher page chosen while the
    // window fills the main window.
    WinRect max;
    ASSERT_TRUE(frame->GetCaptionButtonRect(kMaxButton, max));
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(max.left + max.Width() / 2, max.top + max.Height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isMaximized(); }, kWaitMs));
    EXPECT_EQ(Tree()->width(), 150);
    Click(Item("Состояние"));
    Click(Item("Интерфейс"));
    ExpectWhole("maximised");
    EXPECT_EQ(Tree()->width(), 150);

    // Restored with the menu bar's button.
    auto* restore = Main().menuBar()->findChild<QToolButton*>(QString::fromLatin1(ui::MdiWindows::kRestoreButton));
    ASSERT_NE(restore, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return restore->isVisible(); }, kWaitMs));
    QTest::mouseClick(restore, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->isMaximized(); }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(Tree()->width(), 150);
    ExpectWhole("restored");

    // Once more, with a lower page shown when it is restored.
    frame->showMaximized();
    Click(Item("Соединение"));
    frame->showNormal();
    QTest::qWait(50);
    EXPECT_EQ(Tree()->width(), 150);
    ExpectWhole("restored on another page");
}

TEST_F(SettingsWindowTest, OnlyTheItemWhosePageIsShownIsBold)
{
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ChooseFromMenu("Настройка", "Параметры...");
    ASSERT_NE(Frame(), nullptr);
    const auto bold = [this] {
        std::vector<std::string> items;
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
            if (DrawnFont(**it, *Tree()).bold()) items.push_back(Path(*it));
        return items;
    };
    EXPECT_EQ(bold(), std::vector<std::string>{"Соединение"});
    Click(Item("Состояние"));
    Click(Item("Оповещения"));
    EXPECT_EQ(bold(), std::vector<std::string>{"Оповещения"});
    // A group or a document item leaves the page and its marker as they are.
    Click(Item("Таблицы"));
    Click(Item("Финансовые инструменты"));
    EXPECT_EQ(bold(), std::vector<std::string>{"Оповещения"});
    Click(Item("Фильтр", Item("Финансовые инструменты")));
    EXPECT_EQ(bold(), std::vector<std::string>{"Таблицы / Финансовые инструменты / Фильтр"});
}

TEST_F(SettingsWindowTest, NoWindowsContentsTakeTheBoldFontOfItsCaption)
{
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_TRUE(app->ShowChart("TQBRKDRE        "));
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kNewOrder));
    ChooseFromMenu("Настройка", "Параметры...");
    int frames = 0;
    for (QMdiSubWindow* sub : Area().subWindowList()) {
        auto* frame = qobject_cast<CDiaMDIChild*>(sub);
        if (!frame || !frame->widget()) continue;
        ++frames;
        QWidget* view = frame->widget();
        const std::string title = frame->windowTitle().toStdString();
        EXPECT_EQ(view->font(), QApplication::font(view)) << title;
        EXPECT_FALSE(view->font().bold()) << title;
        for (auto* label : view->findChildren<QLabel*>())
            if (!label->text().isEmpty()) {
                EXPECT_NE(label->font(), frame->CaptionFont()) << title;
            }
    }
    EXPECT_GE(frames, 5);  // the journal, a table, a chart, the order window, the settings
    // The settings tree and its page.
    ASSERT_NE(Tree(), nullptr);
    EXPECT_FALSE(Tree()->font().bold());
    EXPECT_FALSE(Frame()->Panes()->Page()->font().bold());
}

// The main window as it first opens on a 1600x900 screen, lower than the
// Interface page: the page keeps what each of its controls needs, and what
// does not fit in the window is scrolled to, not squeezed out of sight.
struct SettingsInALowMainWindow : SettingsWindowTest {
    QSize MainWindowSize() const override { return {1066, 600}; }
    void SetUp() override
    {
        ScreenTerminal::SetUp();
        if (HasFatalFailure()) return;
        Main().resize(MainWindowSize());
        ASSERT_TRUE(QTest::qWaitFor([this] { return Main().height() == MainWindowSize().height(); }, kWaitMs))
            << Main().height();
    }
};

TEST_F(SettingsInALowMainWindow, TheInterfacePageScrollsAndSqueezesNoControl)
{
    ChooseFromMenu("Настройка", "Параметры...");
    ASSERT_NE(Frame(), nullptr);
    Click(Item("Интерфейс"));
    QWidget* page = Frame()->Panes()->Page();
    ASSERT_NE(page, nullptr);
    // Every radio of "Всплывающие сообщения:" and every control the page
    // places has at least the room its text needs.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || !PlacedByThePage(w, page)) continue;
        const QSize need = w->minimumSizeHint();
        if (!need.isValid()) continue;
        EXPECT_GE(w->height(), need.height()) << Describe(*w, w->geometry());
        EXPECT_GE(w->width(), need.width()) << Describe(*w, w->geometry());
    }
    auto* pane = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
    ASSERT_NE(pane, nullptr) << "the page stands in a pane that scrolls";
    ASSERT_GT(pane->verticalScrollBar()->maximum(), 0) << "the page is higher than the window";
    // Scrolled to the end, the page's last button shows whole in the window.
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QPushButton* last = nullptr;
    for (auto* button : page->findChildren<QPushButton*>())
        if (!last || button->mapTo(page, QPoint()).y() > last->mapTo(page, QPoint()).y()) last = button;
    ASSERT_NE(last, nullptr);
    const QRect shown(pane->viewport()->mapTo(Frame(), QPoint()), pane->viewport()->size());
    EXPECT_TRUE(shown.contains(QRect(last->mapTo(Frame(), QPoint()), last->size())))
        << Describe(*last, last->geometry());
}

}  // namespace
}  // namespace kestra::screen
