// The manager: which panel is active, tabs and the panels they show, moving
// panels between tabs, deleting panels and the errors of broken bindings.
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <cinttypes>
#include <cstdio>

#include "platform/Cp1251.h"
#include "tests/zivozarivid/components/panels/PanelHost.h"
#include "zivozarivid/components/panels/PanelMenuDraw.h"

namespace kestra::components {
namespace {

class PanelManagerTest : public PanelHost {
protected:
    void SetUp() override
    {
        PanelHost::SetUp();
        tabs_ = std::make_unique<TKestraTabControl>();
        tabs_->AddCaption(W("Сделки"));
        tabs_->AddCaption(W("Заявки"));
        PanelManager().SetTabControl(tabs_.get());
        tabs_->SetTabIndex(0);
        PanelManager().SetActiveTab(Tab(0));
    }
    void TearDown() override
    {
        PanelHost::TearDown();
        tabs_.reset();
    }
    TTabItem* Tab(int i) { return PanelManager().Tabs()[static_cast<std::size_t>(i)].get(); }
    std::unique_ptr<TKestraTabControl> tabs_;
};

TEST_F(PanelManagerTest, TabsFollowTheStrip)
{
    TPanelManager& m = PanelManager();
    ASSERT_EQ(m.Tabs().size(), 2u);
    EXPECT_EQ(m.CurrentTab(), Tab(0));
    EXPECT_EQ(m.IndexOfTab(W("  Заявки ")), 1);
    EXPECT_EQ(m.IndexOfTab(W("заявки")), -1);
    EXPECT_EQ(m.IndexOfTab(" "), -1);
    try {
        m.TabByName(W(" Позиции "));
        FAIL();
    } catch (const EPanelError& e) {
        EXPECT_EQ(std::string(e.what()), W("Не существует вкладки \"Позиции\""));
    }
    TTabItem stray("X");
    try {
        m.SetActiveTab(&stray);
        FAIL();
    } catch (const EPanelError& e) {
        EXPECT_EQ(std::string(e.what()), W("Вкладка не найдена."));
    }

    TActivePanel* a = Panel(0, 0, 100, 80);  // on the first tab
    m.SetActiveTab(Tab(1));
    TActivePanel* b = Panel(200, 0, 100, 80);  // on the second
    TActivePanel* main = Panel(400, 0, 100, 80);
    main->ChangeTab(m.MainTab());
    EXPECT_TRUE(a->isHidden());
    EXPECT_EQ(tabs_->TabIndex(), 1);

    // The user picks the first tab on the strip.
    tabs_->setCurrentIndex(0);
    EXPECT_EQ(m.CurrentTab(), Tab(0));
    EXPECT_FALSE(a->isHidden());
    EXPECT_TRUE(b->isHidden());
    EXPECT_FALSE(main->isHidden());

    // No selection: the main tab is current and nothing is shown or hidden.
    tabs_->SetTabIndex(-1);
    ASSERT_TRUE(tabs_->OnChange);
    tabs_->OnChange(tabs_.get());
    EXPECT_EQ(m.CurrentTab(), m.MainTab());
    EXPECT_EQ(m.PreviousTab(), Tab(0));
    EXPECT_FALSE(a->isHidden());
    EXPECT_TRUE(b->isHidden());
}

TEST_F(PanelManagerTest, ActivationAcrossTabs)
{
    TPanelManager& m = PanelManager();
    std::vector<TActivePanel*> changes;
    m.OnActivePanelChanged = [&](TActivePanel* p) { changes.push_back(p); };
    TActivePanel* a = Panel(0, 0, 100, 80);
    m.SetActiveTab(Tab(1));
    TActivePanel* b = Panel(200, 0, 100, 80);
    TActivePanel* c = Panel(300, 100, 100, 80);
    c->Close();  // closed, on the second tab
    EXPECT_FALSE(c->IsOpen());

    // An open panel of another tab switches to its tab.
    m.SetActiveTab(Tab(0));
    ASSERT_TRUE(b->isHidden());
    b->Activate();
    EXPECT_EQ(m.ActivePanel(), b);
    EXPECT_EQ(m.CurrentTab(), Tab(1));
    EXPECT_EQ(tabs_->TabIndex(), 1);
    EXPECT_FALSE(b->isHidden());
    EXPECT_TRUE(a->isHidden());
    EXPECT_TRUE(c->isHidden());

    // A closed panel of another tab comes into the current one.
    m.SetActiveTab(Tab(0));
    c->ChangeTab(Tab(1));
    a->Activate();
    m.ActivatePanel(c);
    EXPECT_EQ(c->Tab(), Tab(0));
    EXPECT_EQ(m.CurrentTab(), Tab(0));
    EXPECT_FALSE(c->isHidden());
    EXPECT_TRUE(c->IsOpen());
    // Hiding b (the active one) with its tab left no panel active.
    EXPECT_EQ(changes, (std::vector<TActivePanel*>{b, nullptr, a, c}));
    // The one that lost activation went back to its inactive colours.
    EXPECT_EQ(a->TitleColor1(), a->ColorInactive1());
    EXPECT_EQ(c->TitleColor1(), c->ColorActive1());

    // Hiding the active panel leaves the manager without one.
    c->hide();
    EXPECT_EQ(m.ActivePanel(), nullptr);
}

TEST_F(PanelManagerTest, DeletingPanels)
{
    TPanelManager& m = PanelManager();
    int changed = 0;
    m.OnPanelsChanged = [&] { ++changed; };
    TActivePanel* a = Panel(0, 0, 100, 80);
    QPointer<TActivePanel> watch(a);
    a->Activate();
    changed = 0;
    m.DeletePanel(a, true);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(m.ActivePanel(), nullptr);
    EXPECT_TRUE(m.Panels().empty());
    EXPECT_TRUE(Tab(0)->Panels.empty());
    EXPECT_EQ(changed, 1);

    // A panel the manager does not hold.
    TActivePanel* b = Panel(0, 0, 100, 80);
    b->SetTitle("");
    m.Forget(b);
    char address[32];
    std::snprintf(address, sizeof address, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(b));
    try {
        m.DeletePanel(b, true);
        FAIL();
    } catch (const EPanelError& e) {
        EXPECT_EQ(std::string(e.what()), W("Удаление несуществующей панели 0x") + address + W(" \"НЕТ ЗАГОЛОВКА\""));
    }
    try {
        m.DeletePanel(nullptr, true);
        FAIL();
    } catch (const EPanelError& e) {
        EXPECT_EQ(std::string(e.what()), W("Удаление несуществующей панели 0x0 \"NULL\""));
    }
    delete b;

    // Held by the manager but by no tab.
    TActivePanel* c = Panel(0, 0, 100, 80);
    Tab(0)->Remove(c);
    try {
        m.DeletePanel(c, false);
        FAIL();
    } catch (const EPanelError& e) {
        EXPECT_EQ(std::string(e.what()), W("Нарушение закладочно-панелевой логики !!!"));
    }
    EXPECT_EQ(m.Panels().size(), 1u);

    // Destroyed otherwise, a panel leaves the lists.
    delete c;
    EXPECT_TRUE(m.Panels().empty());

    // With a synchronising thread the destruction goes through it.
    int synchronised = 0;
    m.SyncThread = [&](const std::function<void()>& call) {
        ++synchronised;
        call();
    };
    QPointer<TActivePanel> d(Panel(0, 0, 100, 80));
    m.DeletePanel(d, false);
    EXPECT_EQ(synchronised, 1);
    EXPECT_TRUE(d.isNull());
}

TEST_F(PanelManagerTest, MoveToTabSubmenu)
{
    TPanelManager& m = PanelManager();
    int moves = 0;
    m.OnMoveToTab = [&] { ++moves; };
    TActivePanel* a = Panel(0, 0, 100, 80);
    QMenu menu;
    int ownHandler = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] { ++ownHandler; });
    a->SetFrame(new QWidget, &menu);
    EXPECT_EQ(a->Menu(), &menu);
    ASSERT_NE(a->TabSubmenu(), nullptr);
    EXPECT_EQ(a->TabSubmenu()->title(), QString::fromUtf8("Переместить на вкладку"));

    emit menu.aboutToShow();
    EXPECT_EQ(ownHandler, 1);
    const QList<QAction*> items = a->TabSubmenu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QString::fromUtf8("Заявки"));
    EXPECT_TRUE(a->TabSubmenu()->isEnabled());
    EXPECT_EQ(a->MenuToTab(items[0]), Tab(1));
    items[0]->trigger();
    EXPECT_EQ(a->Tab(), Tab(1));
    EXPECT_TRUE(a->isHidden());
    EXPECT_EQ(moves, 1);

    // On the main tab every caption qualifies.
    a->ChangeTab(m.MainTab());
    emit menu.aboutToShow();
    EXPECT_EQ(a->TabSubmenu()->actions().size(), 2);
}

// The unit's owner-draw hooks measure and draw the menu items the panels
// make (the move-to-tab item and its tabs), not the host's own items.
TEST_F(PanelManagerTest, PanelMenuItemsAreDrawnByTheUnitsHooks)
{
    QStringList drawn, measured;
    SetMenuOwnerDrawHooks(
        [&](QAction* item, QPainter& canvas, const QRect& rect, unsigned) {
            drawn << item->text();
            canvas.fillRect(rect, QColor(255, 0, 0));
        },
        [&](QAction* item, int&, int& height) {
            measured << item->text();
            height = 30;
        });
    TActivePanel* a = Panel(0, 0, 100, 80);
    QMenu menu;
    menu.addAction(QString::fromUtf8("Обновить"));
    a->SetFrame(new QWidget, &menu);
    emit menu.aboutToShow();
    menu.adjustSize();
    menu.grab();
    const QString moveItem = QString::fromUtf8("Переместить на вкладку");
    EXPECT_TRUE(drawn.contains(moveItem));
    EXPECT_TRUE(measured.contains(moveItem));
    EXPECT_FALSE(drawn.contains(QString::fromUtf8("Обновить")));
    EXPECT_FALSE(measured.contains(QString::fromUtf8("Обновить")));
    EXPECT_EQ(menu.actionGeometry(a->TabSubmenu()->menuAction()).height(), 30);

    QMenu* tabsMenu = a->TabSubmenu();
    tabsMenu->adjustSize();
    const QImage image = tabsMenu->grab().toImage();
    EXPECT_TRUE(drawn.contains(QString::fromUtf8("Заявки")));
    const QRect item = tabsMenu->actionGeometry(tabsMenu->actions().front());
    EXPECT_EQ(item.height(), 30);
    EXPECT_EQ(image.pixelColor(item.center()), QColor(255, 0, 0));

    // Without hooks the panels' items are the menu's own again.
    SetMenuOwnerDrawHooks({}, {});
    drawn.clear();
    TActivePanel* b = Panel(0, 100, 100, 80);
    QMenu plain;
    b->SetFrame(new QWidget, &plain);
    emit plain.aboutToShow();
    plain.adjustSize();
    plain.grab();
    EXPECT_TRUE(drawn.isEmpty());
    EXPECT_NE(plain.actionGeometry(b->TabSubmenu()->menuAction()).height(), 30);
}

TEST_F(PanelManagerTest, SubmenuOfTheOnlyTabIsEmpty)
{
    auto only = std::make_unique<TKestraTabControl>();
    only->AddCaption(W("Сделки"));
    PanelManager().SetTabControl(only.get());
    only->SetTabIndex(0);
    TActivePanel* a = Panel(0, 0, 100, 80);
    QMenu menu;
    a->SetFrame(new QWidget, &menu);
    emit menu.aboutToShow();
    EXPECT_TRUE(a->TabSubmenu()->actions().isEmpty());
    EXPECT_FALSE(a->TabSubmenu()->isEnabled());
    PanelManager().SetTabControl(tabs_.get());
}

TEST_F(PanelManagerTest, TabStripDrawsItsCaptions)
{
    tabs_->SetFontColor(RGBColor(200, 0, 0));
    tabs_->resize(300, 40);
    tabs_->setShape(QTabBar::RoundedWest);
    tabs_->resize(40, 300);
    QImage image(tabs_->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    tabs_->render(&image);
    EXPECT_EQ(tabs_->FontAngle(), 900);
    EXPECT_EQ(tabs_->BoldFont().weight(), QFont::Bold);
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).red() > 150 && QColor(image.pixel(x, y)).green() < 100) ++red;
    EXPECT_GT(red, 10);
    tabs_->setShape(QTabBar::RoundedEast);
    tabs_->render(&image);
    EXPECT_EQ(tabs_->FontAngle(), 2700);
}

// A caption is kept whole, and the strip measures and draws its start only:
// one character more than the strip is long, as no tab shows more of it,
// whatever the caption's length or its characters; the start follows the
// strip's length, and the manager still knows the tab by the whole.
TEST_F(PanelManagerTest, ALongCaptionIsKeptWholeAndTheStripShowsItsStart)
{
    for (const char c : {'W', '\xAD', '\n'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
        const std::string caption = "T" + std::string(200000, c) + "Z";
        TKestraTabControl strip;
        strip.resize(600, 40);
        strip.show();
        strip.AddCaption(W("Сделки"));
        strip.AddCaption(caption);
        // A tab a host adds through the toolkit itself.
        strip.addTab(QString::fromStdString(cp1251::ToUtf8(caption + "2")));
        ASSERT_EQ(strip.count(), 3);
        EXPECT_EQ(strip.Caption(0), W("Сделки"));
        EXPECT_EQ(strip.tabText(0).toStdString(), "Сделки");
        const auto starts = [&](qsizetype length) {
            for (int i : {1, 2}) {
                EXPECT_EQ(strip.Caption(i), i == 1 ? caption : caption + "2");
                EXPECT_EQ(strip.tabText(i).size(), length);
                EXPECT_EQ(strip.tabText(i).left(1).toStdString(), "T");
            }
        };
        starts(601);
        strip.setCurrentIndex(1);
        QImage image(strip.size(), QImage::Format_RGB32);
        strip.render(&image);
        // A resize gives the tabs new starts from the caption kept, not from
        // a copy of it: the strip's resize costs what it shows.
        const char* kept = strip.tabData(1).toByteArray().constData();
        strip.resize(300, 40);
        starts(301);
        EXPECT_EQ(strip.tabData(1).toByteArray().constData(), kept);
        strip.setShape(QTabBar::RoundedWest);
        strip.resize(40, 500);
        starts(501);
        EXPECT_EQ(strip.tabText(0).toStdString(), "Сделки");
        PanelManager().SetTabControl(&strip);
        EXPECT_GE(PanelManager().IndexOfTab(caption), 0);
        PanelManager().SetTabControl(tabs_.get());
    }
}

TEST_F(PanelManagerTest, ScrollBoxLeavesFocusedChildrenWhereTheyAre)
{
    TActivePanel* far = Panel(900, 700, 100, 80);
    host_->AutoScrollInView(far);
    EXPECT_EQ(host_->verticalScrollBar()->value(), 0);
    host_->AutoInView = true;
    host_->AutoScrollInView(far);
    EXPECT_GT(host_->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace kestra::components
