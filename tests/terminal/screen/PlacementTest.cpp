// Where windows open on a real screen: every dialog the main window's
// commands open lies wholly on the screen even when the main window sits at
// its right edge, and the settings window stays inside the main window
// whichever page it shows.
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QMessageBox>
#include <QTreeWidget>

#include "platform/ui/Dialog.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/QtServices.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"

namespace kestra::screen {
namespace {

// Shows each dialog and message box the program runs, notes where it came
// up and closes it again.
class PlacementRecorder : public ui::ModalRunner {
public:
    struct Seen {
        std::string what;
        QRect frame;
    };

    int RunDialog(ui::Dialog& dialog) override
    {
        Note(dialog, "dialog " + std::to_string(dialog.DialogId()) + " " + dialog.metaObject()->className());
        return ui::IDCANCEL;
    }
    ui::MessageBoxResult RunMessageBox(const ui::MessageBoxRequest& request, QWidget* parent) override
    {
        std::unique_ptr<QMessageBox> box = ui::QtMessageBoxService::Make(request, parent);
        Note(*box, "box " + box->text().toStdString());
        ui::MessageBoxResult result;
        result.button = request.buttons == ui::MbButtons::Ok ? ui::IDOK : ui::IDCANCEL;
        if (request.buttons == ui::MbButtons::YesNo) result.button = ui::IDNO;
        return result;
    }
    unsigned RunPopupMenu(QMenu&, const QPoint&) override { return 0; }

    std::vector<Seen> seen;

private:
    void Note(QWidget& window, std::string what)
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, ui::test::kWindowSystemWaitMs)) << what;
        seen.push_back({std::move(what), window.frameGeometry()});
        window.hide();
    }
};

struct PlacementTest : ScreenTerminal {};

TEST_F(PlacementTest, DialogsOpenedFromAWindowAtTheScreensRightEdgeLieOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Most of the main window is past the right edge.
    Main().setGeometry(screen.right() - 350, screen.top() + 150, 1000, 700);
    PlacementRecorder recorder;
    ui::ModalRunnerScope scope(recorder);
    for (unsigned command :
         {shell::cmd::kOpenTables, shell::cmd::kFilterAccounts, shell::cmd::kFilterSecurities, shell::cmd::kChatMessage,
          shell::cmd::kAlerts, shell::cmd::kAccountGroups, shell::cmd::kExportList, shell::cmd::kExportAdd,
          shell::cmd::kExportStopAll, shell::cmd::kChartStock, shell::cmd::kAbout}) {
        const std::size_t before = recorder.seen.size();
        Main().ExecuteCommand(command);
        EXPECT_GT(recorder.seen.size(), before) << "command " << command << " opened nothing";
    }
    // A table window's own dialog: the search in its grid.
    auto* securities = dynamic_cast<tablewindows::CBrokerDoc*>(app->ShowTableWindow("SECURITIES"));
    ASSERT_NE(securities, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return securities->GetView()->GetGrid() != nullptr; }, kWaitMs));
    app->ActivateDocument(securities);
    const std::size_t before = recorder.seen.size();
    Main().ExecuteCommand(tablewindows::ID_GRID_SEARCH);
    EXPECT_GT(recorder.seen.size(), before) << "the grid search opened nothing";
    ASSERT_FALSE(recorder.seen.empty());
    for (const PlacementRecorder::Seen& s : recorder.seen)
        EXPECT_TRUE(screen.contains(s.frame)) << s.what << " at " << s.frame.x() << "," << s.frame.y() << " "
                                              << s.frame.width() << "x" << s.frame.height();
}

TEST_F(PlacementTest, SettingsWindowStaysInsideTheMainWindowOnEveryPage)
{
    Main().resize(900, 650);
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kSettings));
    settings::CConfigFrame* frame = settings::CConfigSettings::FindSettingsFrame();
    ASSERT_NE(frame, nullptr);
    // Put where a small page left it, close to the right edge.
    frame->move(Area().viewport()->width() - frame->width() - 5, 10);
    QTreeWidget* tree = frame->Tree();
    ASSERT_NE(tree, nullptr);
    std::vector<QTreeWidgetItem*> pages;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, settings::kPageRole).toInt() != 0) pages.push_back(*it);
    ASSERT_GE(pages.size(), 8u);
    const QRect area(QPoint(0, 0), Area().viewport()->size());
    for (QTreeWidgetItem* page : pages) {
        tree->setCurrentItem(page);
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(frame->geometry())) << page->text(0).toStdString() << ": " << frame->x() << ","
                                                      << frame->y() << " " << frame->width() << "x" << frame->height();
    }
}

}  // namespace
}  // namespace kestra::screen
