// The toolkit's standard dialogs, as the running terminal shows them, speak
// Russian: the file, colour and font dialogs and the question a file dialog
// asks before replacing a file; and a message box of the program's own
// names its buttons in Russian.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include "platform/ui/ModalRunner.h"
#include "platform/ui/QtServices.h"
#include "terminal/shell/AppCommandRules.h"

namespace kestra::screen {
namespace {

// The texts of a window's buttons, without their access-key marks.
std::set<std::string> ButtonTexts(QWidget& window)
{
    std::set<std::string> texts;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty()) texts.insert(b->text().remove(QLatin1Char('&')).toStdString());
    return texts;
}

// Runs `run`, which shows modal windows one after the other; each in turn
// goes to the next of `steps`, which looks at it and closes it.
void WithModals(const std::function<void()>& run, std::vector<std::function<void(QWidget&)>> steps)
{
    std::size_t next = 0;
    QWidget* last = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last || next >= steps.size()) return;
        last = modal;
        steps[next++](*modal);
    });
    poll.start(5);
    run();
    poll.stop();
    EXPECT_EQ(next, steps.size()) << "not every window came up";
}

using StandardDialogs = ScreenTerminal;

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
    save.initialPath = (std::filesystem::current_path() / "orders.txt").string();
    std::optional<std::string> chosen;
    WithModals([&] { chosen = ui::QtFileDialogService().Choose(save, &Main()); },
               {[](QWidget& dialog) {
                    EXPECT_EQ(dialog.windowTitle().toStdString(), "Сохранить как");
                    EXPECT_TRUE(ButtonTexts(dialog).contains("Сохранить"));
                    QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
                },
                [](QWidget& question) {
                    auto* box = qobject_cast<QMessageBox*>(&question);
                    ASSERT_NE(box, nullptr);
                    EXPECT_TRUE(box->text().contains(QString::fromUtf8("уже существует"))) << box->text().toStdString();
                    const std::set<std::string> buttons = ButtonTexts(*box);
                    EXPECT_EQ(buttons, (std::set<std::string>{"Да", "Нет"}));
                    box->button(QMessageBox::No)->click();
                },
                [](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); }});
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

TEST_F(StandardDialogs, TheProgramsQuestionsAnswerYesOrNoInRussian)
{
    // The program's own boxes, not the fixture's script.
    ui::QtModalRunner qt;
    ui::ModalRunnerScope real(qt);
    // "Остановить экспорт всех настроенных инструментов" asks first.
    WithModals([&] { Main().ExecuteCommand(shell::cmd::kExportStopAll); }, {[](QWidget& question) {
                   auto* box = qobject_cast<QMessageBox*>(&question);
                   ASSERT_NE(box, nullptr);
                   EXPECT_TRUE(box->text().startsWith(QString::fromUtf8("Прекратить экспорт в MetaStock")));
                   EXPECT_EQ(ButtonTexts(*box), (std::set<std::string>{"Да", "Нет"}));
                   box->button(QMessageBox::No)->click();
               }});
}

}  // namespace
}  // namespace kestra::screen
