// The toolkit's standard dialogs, as the running terminal shows them, speak
// Russian: the file, colour and font dialogs and the question a file dialog
// asks before replacing a file; and a message box of the program's own
// names its buttons in Russian.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

#include "platform/ui/ModalRunner.h"
#include "platform/ui/QtServices.h"
#include "terminal/shell/AppCommandRules.h"

namespace kestra::screen {
namespace {

// The texts of a window's buttons, without their access-key marks.
std::set<std::string> ButtonTexts(QWidget& window)
{
    // A set, so buttons with equal texts count once and their order does not matter. `text()`
    // returns a copy, so stripping the marks leaves the button itself unchanged. Hidden buttons
    // are skipped, so this must be called while the window is on the screen.
    std::set<std::string> texts;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty()) texts.insert(b->text().remove(QLatin1Char('&')).toStdString());
    return texts;
}

// Runs `run`, which shows modal windows one after the other; each in turn
// goes to the next of `steps`, which looks at it and closes it.
void WithModals(const std::function<void()>& run, std::vector<std::function<void(QWidget&)>> steps)
{
    // Index of the step that the next window goes to; after the run it is also the number of steps
    // started.
    std::size_t next = 0;
    // The window handed over last. The timer keeps ticking while that window is still open, and
    // without this check the same window would use up the following steps too.
    QWidget* last = nullptr;
    QTimer poll;
    // `run` blocks in the modal window's own event loop, so the steps can only be started from a
    // timer that ticks inside that loop. Capturing by reference is fine because `poll` is
    // destroyed before the other locals.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last || next >= steps.size()) return;
        last = modal;
        steps[next++](*modal);
    });
    poll.start(5);
    run();
    poll.stop();
    // A window that never opened leaves `next` short, so its checks cannot be passed over in
    // silence.
    EXPECT_EQ(next, steps.size()) << "not every window came up";
}

using StandardDialogs = ScreenTerminal;

// Each dialog gets its own `WithModals` run, and each step must end by closing its window or
// moving it on, since `run` returns only when the modal loop has ended.
TEST_F(StandardDialogs, FileColourAndFontDialogsSpeakRussian)
{
    // "Загрузить из файла...": the file dialog to open an order file.
    WithModals([&] { Main().ExecuteCommand(shell::cmd::kImportOrders); }, {[](QWidget& dialog) {
                   const std::set<std::string> buttons = ButtonTexts(dialog);
                   EXPECT_TRUE(buttons.contains("Открыть")) << ::testing::PrintToString(buttons);
                   EXPECT_TRUE(buttons.contains("Отмена")) << ::testing::PrintToString(buttons);
                   static_cast<QDialog&>(dialog).reject();
               }});

    // Saving over a file that exists: the dialog asks first.
    test::WriteFile("orders.txt", "x");
    ui::FileDialogRequest save;
    save.save = true;
    // The path names the file just written, so accepting the dialog unchanged is what brings up
    // the question about replacing it.
    save.initialPath = (std::filesystem::current_path() / "orders.txt").string();
    std::optional<std::string> chosen;
    WithModals([&] { chosen = ui::QtFileDialogService().Choose(save, &Main()); },
               {[](QWidget& dialog) {
                    EXPECT_EQ(dialog.windowTitle().toStdString(), "Сохранить как");
                    EXPECT_TRUE(ButtonTexts(dialog).contains("Сохранить"));
                    // Queued, so that this step returns before `accept` opens the question. Called
                    // directly, the question's loop would run inside the timer's slot, which Qt
                    // does not enter again, and the next step would never get the question.
                    QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
                },
                [](QWidget& question) {
                    auto* box = qobject_cast<QMessageBox*>(&question);
                    ASSERT_NE(box, nullptr);
                    EXPECT_TRUE(box->text().contains(QString::fromUtf8("уже существует"))) << box->text().toStdString();
                    const std::set<std::string> buttons = ButtonTexts(*box);
                    // The whole set is compared, so an extra button or one left in English fails
                    // as well.
                    EXPECT_EQ(buttons, (std::set<std::string>{"Да", "Нет"}));
                    // "No" closes the question alone and the file dialog becomes the active modal
                    // window again. It differs from `last`, now the question, so it goes to the
                    // third step: dialog, question, dialog makes three steps for two windows.
                    box->button(QMessageBox::No)->click();
                },
                [](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); }});
    // The replacement was refused and the dialog then cancelled, so no path may come back.
    EXPECT_FALSE(chosen);

    WithModals([&] { ui::QtColorDialogService().Choose(ui::Rgb(10, 20, 30), &Main()); }, {[](QWidget& dialog) {
                   EXPECT_EQ(dialog.windowTitle().toStdString(), "Выбор цвета");
                   EXPECT_TRUE(ButtonTexts(dialog).contains("Отмена"));
                   static_cast<QDialog&>(dialog).reject();
               }});
    WithModals(
        [&] {
            ui::QtFontDialogService().Choose(ui::LogFont{"Tahoma", -12}, &Main());
        },
        {[](QWidget& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Выбор шрифта");
            EXPECT_TRUE(ButtonTexts(dialog).contains("Отмена"));
            static_cast<QDialog&>(dialog).reject();
        }});
}

// Reads the rows from the model behind the dialog's detailed list, where the columns are name,
// size, type and date, in that order.
TEST_F(StandardDialogs, TheFileDialogListsAFoldersTypeAndEverySizeAndDateInRussian)
{
    std::filesystem::create_directories("orders/old");
    test::WriteFile("orders/today.txt", "PRICE=285.5\n");
    const QString folder = QString::fromStdString((std::filesystem::current_path() / "orders").string());
    // Read back from the file instead of the clock, so midnight passing before the comparison does
    // no harm. The folder "old", made just before the file, is checked against the same date.
    const QDate made = QFileInfo(folder + "/today.txt").lastModified().date();
    // "Загрузить из файла...", and the folder of order files chosen in it.
    WithModals([&] { Main().ExecuteCommand(shell::cmd::kImportOrders); }, {[&](QWidget& window) {
                   auto& dialog = static_cast<QFileDialog&>(window);
                   dialog.setDirectory(folder);
                   // "treeView" is the object name Qt gives the detailed list in its own file
                   // dialog; a native dialog would have no such child.
                   auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
                   ASSERT_NE(list, nullptr);
                   QAbstractItemModel* model = list->model();
                   const auto row = [&](const char* name) -> std::vector<std::string> {
                       // Asked for at each call, because the rows are filled in while the test
                       // waits.
                       const QModelIndex root = list->rootIndex();
                       for (int r = 0; r < model->rowCount(root); ++r)
                           if (model->index(r, 0, root).data().toString() == QLatin1String(name)) {
                               std::vector<std::string> cells;
                               for (int c = 0; c < model->columnCount(root); ++c)
                                   cells.push_back(model->index(r, c, root).data().toString().toStdString());
                               return cells;
                           }
                       // Empty means that the name is not listed yet, which the wait below relies
                       // on.
                       return {};
                   };
                   // Qt's file system model gathers a folder's entries in the background, so the
                   // rows appear some time after `setDirectory`.
                   ASSERT_TRUE(
                       QTest::qWaitFor([&] { return !row("old").empty() && !row("today.txt").empty(); }, kWaitMs));
                   const std::string date = made.toString(QStringLiteral("dd.MM.yyyy")).toStdString();
                   const std::vector<std::string> sub = row("old"), file = row("today.txt");
                   ASSERT_EQ(sub.size(), 4u);
                   EXPECT_EQ(sub[2], "Папка");
                   // Only the beginning is compared, as the cell may go on after the date.
                   EXPECT_TRUE(sub[3].starts_with(date)) << sub[3];
                   ASSERT_EQ(file.size(), 4u);
                   // "PRICE=285.5" is 11 characters and the line end makes 12.
                   EXPECT_EQ(file[1], "12 байт");
                   EXPECT_TRUE(file[3].starts_with(date)) << file[3];
                   // The name column is left out because "old" and "today.txt" are Latin
                   // themselves; the folder's type has been compared exactly above.
                   for (const std::string& cell : {sub[3], file[1], file[2], file[3]})
                       EXPECT_FALSE(QString::fromStdString(cell).contains(QRegularExpression("[A-Za-z]")))
                           << cell << " is not Russian";
                   dialog.reject();
               }});
}

TEST_F(StandardDialogs, TheProgramsQuestionsAnswerYesOrNoInRussian)
{
    // The program's own boxes, not the fixture's script.
    ui::QtModalRunner qt;
    // `qt` is declared before the scope that is built from it, so it is destroyed after it.
    ui::ModalRunnerScope real(qt);
    // "Остановить экспорт всех настроенных инструментов" asks first.
    WithModals([&] { Main().ExecuteCommand(shell::cmd::kExportStopAll); }, {[](QWidget& question) {
                   auto* box = qobject_cast<QMessageBox*>(&question);
                   ASSERT_NE(box, nullptr);
                   EXPECT_TRUE(box->text().startsWith(QString::fromUtf8("Прекратить экспорт в MetaStock")));
                   EXPECT_EQ(ButtonTexts(*box), (std::set<std::string>{"Да", "Нет"}));
                   // Declining closes the box, which lets `ExecuteCommand` return and the run end.
                   box->button(QMessageBox::No)->click();
               }});
}

}  // namespace
}  // namespace kestra::screen
