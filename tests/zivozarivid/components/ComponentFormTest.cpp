// The form holding every component, compiled by uic into this program: each
// component is made as its own class with the values the form gives it, and
// the panels, once shown, take the frame and the table placed on them.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "tests/zivozarivid/components/palette/AllComponentsForm.h"
#include "ui_AllComponents.h"
#include "zivozarivid/components/panels/PanelManager.h"

namespace kestra::components {
namespace {

TEST(ComponentFormTest, UicBuildsEveryComponentOfTheForm)
{
    {
        QWidget form;
        Ui::AllComponents ui;
        ui.setupUi(&form);
        test::ExpectFormComponents(&form);
        // A program's form: the chart runs its paint thread.
        EXPECT_TRUE(ui.chart->Data().HasPaintThread());
        EXPECT_EQ(ui.tradesPanel->Title(), W("Сделки [SBER]"));
        EXPECT_EQ(ui.folderList->frameShape(), QFrame::NoFrame);

        // Shown, each panel joins the current tab and takes its only child as
        // its frame and the first table on that frame; the frame fills the
        // body below the 16-pixel title.
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(ui.tradesPanel->Frame(), ui.tradesFrame);
        EXPECT_EQ(ui.tradesPanel->Table(), ui.tradesTable);
        EXPECT_EQ(ui.tradesFrame->geometry(), QRect(3, 19, 294, 178));
        EXPECT_EQ(ui.chartPanel->Frame(), ui.chart);
        EXPECT_EQ(ui.chartPanel->Table(), nullptr);
        const TTabItem* tab = PanelManager().CurrentTab();
        EXPECT_EQ(ui.tradesPanel->Tab(), tab);
        EXPECT_EQ(tab->Panels, (std::vector<TActivePanel*>{ui.tradesPanel, ui.chartPanel}));
        EXPECT_EQ(ui.filterEditor->widget(), ui.filterEditorContents);
        EXPECT_EQ(ui.panelHost->Client(), ui.panelHostContents);
    }
    FinalizePanelUnit();
}

}  // namespace
}  // namespace kestra::components
