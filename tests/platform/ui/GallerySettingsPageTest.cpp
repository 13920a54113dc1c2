// Gallery: settings pages registered by id in the page host, a fresh page on
// every selection, and a page that refuses to be left while its value is
// wrong. New settings pages copy this pattern.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/SettingsHost.h"
#include "platform/ui/testing/DialogScript.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kestra::ui {
namespace {

enum : int {
    PAGE_GENERAL = 8001,
    PAGE_TABLES = 8002,
    PAGE_COLORS = 8003,
    IDC_SOUND = 1301,
    IDC_REFRESH = 1302,
};

// What the pages edit: the settings window's working copy, stored only when
// the window closes with OK (a refused value may sit in it meanwhile).
struct SettingsModel {
    bool sound = true;
    int refresh = 5;
    int pagesMade = 0;
};

class GeneralPage : public SettingsPage {
public:
    explicit GeneralPage(SettingsModel& m) : SettingsPage(PAGE_GENERAL), m_(m)
    {
        ++m_.pagesMade;
        auto* layout = new QVBoxLayout(this);
        auto* sound = new QCheckBox(QString::fromUtf8("Звук"));
        SetControlId(sound, IDC_SOUND);
        layout->addWidget(sound);
    }
    void DoDataExchange(DataExchange& dx) override { dx.Check(IDC_SOUND, m_.sound); }

private:
    SettingsModel& m_;
};

class TablesPage : public SettingsPage {
public:
    explicit TablesPage(SettingsModel& m) : SettingsPage(PAGE_TABLES), m_(m)
    {
        ++m_.pagesMade;
        auto* layout = new QVBoxLayout(this);
        auto* refresh = new QLineEdit;
        SetControlId(refresh, IDC_REFRESH);
        layout->addWidget(refresh);
    }
    void DoDataExchange(DataExchange& dx) override
    {
        dx.Int(IDC_REFRESH, m_.refresh);
        dx.MinMax(IDC_REFRESH, m_.refresh, 1, 60);
    }

private:
    SettingsModel& m_;
};

struct SettingsWindow {
    SettingsModel model;
    PageRegistry pages;
    std::unique_ptr<PageHost> host;
    SettingsWindow()
    {
        pages.Register(PAGE_GENERAL, [this] { return std::make_unique<GeneralPage>(model); });
        pages.Register(PAGE_TABLES, [this] { return std::make_unique<TablesPage>(model); });
        host = std::make_unique<PageHost>(
            pages,
            std::vector<PageNode>{{PAGE_GENERAL, W("Общие"), {}},
                                  {0, W("Окна"), {{PAGE_TABLES, W("Таблицы"), {}}, {PAGE_COLORS, W("Цвета"), {}}}}});
        host->resize(600, 400);
        host->show();
    }
};

QTreeWidgetItem* Item(QTreeWidget* tree, const char* utf8)
{
    auto found = tree->findItems(QString::fromUtf8(utf8), Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

TEST(GallerySettingsPage, TreeClickShowsAFreshPageAndKeepsWhatWasEdited)
{
    SettingsWindow w;
    PageHost& host = *w.host;
    EXPECT_EQ(host.CurrentPage(), nullptr);
    ASSERT_EQ(host.Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(host.Tree()->topLevelItem(1)->childCount(), 2);

    host.Tree()->setCurrentItem(Item(host.Tree(), "Общие"));
    ASSERT_EQ(host.CurrentId(), PAGE_GENERAL);
    EXPECT_TRUE(host.CurrentPage()->Control<QCheckBox>(IDC_SOUND)->isChecked());
    testing::Click(*host.CurrentPage(), IDC_SOUND);

    host.Tree()->setCurrentItem(Item(host.Tree(), "Таблицы"));
    EXPECT_EQ(host.CurrentId(), PAGE_TABLES);
    EXPECT_FALSE(w.model.sound);
    EXPECT_EQ(host.CurrentPage()->Control<QLineEdit>(IDC_REFRESH)->text(), "5");

    // Back again: a new page, filled from the model.
    host.Tree()->setCurrentItem(Item(host.Tree(), "Общие"));
    EXPECT_EQ(w.model.pagesMade, 3);
    EXPECT_FALSE(host.CurrentPage()->Control<QCheckBox>(IDC_SOUND)->isChecked());

    // A heading or a page nobody registered leaves the page as it is.
    host.Tree()->setCurrentItem(Item(host.Tree(), "Окна"));
    EXPECT_EQ(host.CurrentId(), PAGE_GENERAL);
    EXPECT_FALSE(host.Select(PAGE_COLORS));
    EXPECT_EQ(host.CurrentId(), PAGE_GENERAL);
}

TEST(GallerySettingsPage, WrongValueKeepsThePage)
{
    SettingsWindow w;
    testing::DialogScript script;
    ASSERT_TRUE(w.host->Select(PAGE_TABLES));
    testing::Type(*w.host->CurrentPage(), IDC_REFRESH, "99");
    w.host->Tree()->setCurrentItem(Item(w.host->Tree(), "Общие"));
    EXPECT_EQ(w.host->CurrentId(), PAGE_TABLES);
    EXPECT_EQ(w.host->Tree()->currentItem(), Item(w.host->Tree(), "Таблицы"));
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, W("Введите целое число от 1 до 60."));

    testing::Type(*w.host->CurrentPage(), IDC_REFRESH, "15");
    EXPECT_TRUE(w.host->Select(PAGE_GENERAL));
    EXPECT_EQ(w.model.refresh, 15);
}

}  // namespace
}  // namespace kestra::ui
