// The end of a positions upload, which closes the upload's window by
// itself, while the trader types in the tool bar's search box: what he
// types, as a keyboard gives it, stays in the box before the end, across
// it and after it; the window he worked in before the upload is active
// again, without his keys. While he is in another program meanwhile: when
// he comes back, the window he worked in before the upload is active, the
// title names it, and F2 opens the order form on the row he chose there.
// Logged in as an administrator to the trading double, on a real X server.
#include "tests/common/AnotherProgram.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/ui/Form.h"
#include "platform/ui/Frames.h"
#include "platform/ui/GridView.h"
#include "platform/ui/WinIds.h"
#include "terminal/orderforms/MembersPositionsForms.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/SecurityActionToolbar.h"

namespace kestra::screen {
namespace {

using orderforms::DlgUploadMembersPositions;

struct UploadEnd : ScreenTerminal {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        // Not the user's first start: no layout of windows of its own.
        test::WriteFile("Config/main.icfm", "[Startup]\r\nFirstStart_DEMO=0\r\n");
    }
    void EditConfig(testing::TradingConfig& config) override { config.group.SetParameter("MemberType", "ADMIN"); }

    DlgUploadMembersPositions* Upload()
    {
        ui::DocTemplate* t = app->GetUploadPositionsTemplate();
        for (ui::Document* d : t ? t->Documents() : std::vector<ui::Document*>{})
            if (!d->IsClosing() && !d->GetViews().empty())
                if (auto* view = dynamic_cast<ui::FormView*>(d->GetViews().front()))
                    return dynamic_cast<DlgUploadMembersPositions*>(view->GetForm());
        return nullptr;
    }
    bool Received(std::string_view prefix) const
    {
        for (const std::string& t : server->CommandTexts())
            if (t.starts_with(prefix)) return true;
        return false;
    }
    static QMessageBox* ShownBox()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
        return nullptr;
    }
    // The upload opened from its menu command and the file loaded into the
    // server's temporary table, its path typed into the field the trader
    // clicked into; null when one of these failed.
    DlgUploadMembersPositions* Loaded()
    {
        const std::filesystem::path file = dir.path() / "positions.txt";
        test::WriteFile(file, "MC0000100000^SUR^EUSD^77^5\r\n");
        if (!Main().ExecuteCommand(shell::cmd::kUploadPositions)) return nullptr;
        QPointer<DlgUploadMembersPositions> form = Upload();
        if (!form || !QTest::qWaitForWindowExposed(form, kWaitMs)) return nullptr;
        auto* path = form->Control<QLineEdit>(orderforms::IDC_UPLOAD_FILE);
        QTest::mouseClick(path, Qt::LeftButton);
        if (QApplication::focusWidget() != path) return nullptr;
        ui::test::TypeText(QString::fromStdString(file.string()));
        QTest::mouseClick(form->Control(ui::IDOK), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return form && form->State() == orderforms::kUploadLoaded; }, kWaitMs))
            return nullptr;
        return form;
    }
    // The upload loaded, then "Применить" clicked with the server holding
    // its answer back; null when one of these failed.
    DlgUploadMembersPositions* Applying()
    {
        QPointer<DlgUploadMembersPositions> form = Loaded();
        if (!form) return nullptr;
        server->ScriptHold("m\nac");
        QTest::mouseClick(form->Control(ui::IDOK), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return Received("m\nac"); }, kWaitMs)) return nullptr;
        return form;
    }
    // Every call posted to the main window so far has run.
    void Delivered()
    {
        auto done = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            &Main(), [done] { *done = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([done] { return *done; }, kWaitMs));
    }
};

TEST_F(UploadEnd, LeavesTheKeysInTheSearchBoxWhereTheTraderTypes)
{
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));

    // The window he works in, then the upload opened from the menu command,
    // its file loaded and "Применить" clicked, the server holding its
    // answer back; then a click into the search box and the first letters.
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ui::ChildFrame* securities = app->FindTableDocument("SECURITIES")->GetFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().ActiveChild() == securities; }, kWaitMs));
    QPointer<DlgUploadMembersPositions> form = Applying();
    ASSERT_FALSE(form.isNull()) << "the upload did not open, load its file or send \"Применить\"";
    QComboBox* box = Main().Panels().SearchBox().Box();
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    QWidget* typing = QApplication::focusWidget();
    ASSERT_TRUE(typing == box || typing == box->lineEdit());
    ui::test::TypeText(QString::fromUtf8("абв"));

    // The upload ends: its box comes and its window closes by itself.
    server->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull() && ShownBox(); }, kWaitMs))
        << "the upload's window did not close, or no box came";
    ASSERT_NO_FATAL_FAILURE(Delivered());
    QMessageBox* end = ShownBox();
    EXPECT_EQ(end->text(), QString::fromUtf8("Загрузка позиций завершена"));
    ui::test::TypeText(QString::fromUtf8("где"));

    EXPECT_EQ(box->lineEdit()->text(), QString::fromUtf8("абвгде")) << "the keys went elsewhere";
    EXPECT_EQ(QApplication::focusWidget(), typing) << "the keys left the search box";
    EXPECT_EQ(Main().ActiveChild(), securities) << "the window he worked in before is not active";
    EXPECT_TRUE(end->isVisible()) << "the box did not wait for his click";
    QTest::mouseClick(end->defaultButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ShownBox(); }, kWaitMs));
    EXPECT_EQ(QApplication::focusWidget(), typing) << "closing the box moved the keys";
}

// He typed in the order form, which covers the middle of the main window,
// then applied an upload from its window at the right: when the upload
// ends, its window closes and the form is his window again. The end's box
// stands clear of every field of the form: the upload's window, which it
// would have kept clear of, is gone.
TEST_F(UploadEnd, TheEndsBoxHidesNoFieldOfTheWindowHeHasBack)
{
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    app->CloseAllChildWindows();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownWindows(Area()).empty(); }, kWaitMs));
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kNewOrder));
    orderforms::COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    ui::Form* order = window->GetFormView()->GetForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(order, kWaitMs));
    ui::ChildFrame* his = window->GetParentFrame();
    const QSize room = Area().viewport()->size();
    his->setGeometry(0, 0, room.width() * 2 / 3, room.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().ActiveChild() == his; }, kWaitMs));
    ui::testing::Type(*order, orderforms::ids::kQuantity, "17");

    QPointer<DlgUploadMembersPositions> form = Applying();
    ASSERT_FALSE(form.isNull()) << "the upload did not open, load its file or send \"Применить\"";
    QMdiSubWindow* upload = nullptr;
    for (QWidget* w = form; w && !upload; w = w->parentWidget())
        upload = qobject_cast<QMdiSubWindow*>(w);
    ASSERT_NE(upload, nullptr);
    upload->move(room.width() - upload->width(), 0);
    ASSERT_FALSE(upload->geometry().contains(Area().viewport()->rect().center()));

    server->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull() && ShownBox(); }, kWaitMs))
        << "the upload's window did not close, or no box came";
    ASSERT_NO_FATAL_FAILURE(Delivered());
    QMessageBox* end = ShownBox();
    EXPECT_EQ(end->text(), QString::fromUtf8("Загрузка позиций завершена"));
    EXPECT_EQ(Main().ActiveChild(), his) << "the form is not his window again";
    const QRect box = end->frameGeometry();
    int fields = 0;
    for (QWidget* field : his->findChildren<QWidget*>()) {
        const bool typedIn =
            qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) || qobject_cast<QAbstractButton*>(field);
        if (!typedIn || !field->isVisible()) continue;
        ++fields;
        EXPECT_FALSE(box.intersects(QRect(field->mapToGlobal(QPoint(0, 0)), field->size())))
            << "the box hides the field " << field->objectName().toStdString();
    }
    EXPECT_GT(fields, 5);
    QTest::mouseClick(end->defaultButton(), Qt::LeftButton);
}

// "Предпросмотр" opens the server's temporary table in a window of its own,
// active, which hides none of the upload form's fields and buttons: the
// trader reads it and goes on to click "Применить" without moving it. His
// windows fill the client area but for its lower right corner, where he
// has put the upload's form, and where the toolkit would put the preview.
TEST_F(UploadEnd, ThePreviewHidesNoneOfTheUploadFormsFieldsAndButtons)
{
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    app->CloseAllChildWindows();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownWindows(Area()).empty(); }, kWaitMs));
    QPointer<DlgUploadMembersPositions> form = Loaded();
    ASSERT_FALSE(form.isNull()) << "the upload did not open or load its file";
    QWidget* preview = form->Control(orderforms::IDC_UPLOAD_PREVIEW);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->isVisible(); }, kWaitMs));
    QMdiSubWindow* upload = nullptr;
    for (QWidget* w = form; w && !upload; w = w->parentWidget())
        upload = qobject_cast<QMdiSubWindow*>(w);
    ASSERT_NE(upload, nullptr);

    // His windows, and the free corner with the form in its upper part.
    const QSize room = Area().viewport()->size();
    const QRect corner(room.width() - upload->width() - 20, room.height() - upload->height() - 100,
                       upload->width() + 20, upload->height() + 100);
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_NE(app->ShowTableWindow("SHORDERS"), nullptr);
    app->FindTableDocument("SECURITIES")->GetFrame()->setGeometry(0, 0, corner.left(), room.height());
    app->FindTableDocument("SHORDERS")->GetFrame()->setGeometry(corner.left(), 0, corner.width(), corner.top());
    Area().setActiveSubWindow(upload);
    upload->move(corner.topLeft());

    QTest::mouseClick(preview, Qt::LeftButton);
    const std::string table = orderforms::UploadTableName(false, form->Upload().TableId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Grid(table) != nullptr; }, kWaitMs)) << "no preview came";
    ui::ChildFrame* shown = app->FindTableDocument(table)->GetFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown, kWaitMs));
    EXPECT_TRUE(shown->windowTitle().startsWith(QString::fromUtf8("Предпросмотр позиций пользователей")))
        << shown->windowTitle().toStdString();
    // More than the corner holds below the form.
    ASSERT_GT(shown->height(), 100);
    // The table has come and the window has sized itself to it.
    TellTableWindowsAgain();
    EXPECT_EQ(Area().activeSubWindow(), shown) << "the window he asked for is not the active one";

    const QRect previewRect(shown->mapToGlobal(QPoint(0, 0)), shown->size());
    const int controls[] = {orderforms::IDC_UPLOAD_FILE,
                            orderforms::IDC_UPLOAD_BROWSE,
                            orderforms::IDC_UPLOAD_CLEAR,
                            orderforms::IDC_UPLOAD_PREVIEW,
                            ui::IDOK,
                            ui::IDCANCEL};
    for (int id : controls) {
        QWidget* control = form->Control(id);
        ASSERT_NE(control, nullptr) << id;
        ASSERT_TRUE(control->isVisible()) << id;
        const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
        EXPECT_FALSE(previewRect.intersects(at)) << "the preview hides control " << id;
        // What a click on its middle reaches.
        QWidget* under = QApplication::widgetAt(at.center());
        EXPECT_TRUE(under == control || control->isAncestorOf(under)) << "control " << id << " is under another window";
    }
    EXPECT_TRUE(Area().viewport()->rect().contains(shown->geometry())) << "the preview runs out of the client area";
    EXPECT_EQ(qobject_cast<QPushButton*>(form->Control(ui::IDOK))->text(), QString::fromUtf8("Применить"));
}

// He chose a row in the instruments' window, started the upload and went
// to another program; the upload ended there and its window closed.
TEST_F(UploadEnd, BackFromAnotherProgramTheWindowHeWorkedInIsActiveAndF2TakesHisRow)
{
    test::AnotherProgram other;
    ASSERT_TRUE(other.Shown()) << "no other program on the screen";
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ui::ChildFrame* securities = app->FindTableDocument("SECURITIES")->GetFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().ActiveChild() == securities; }, kWaitMs));
    // His row: not the first, and not the instrument a new form offers first.
    ui::GridView* grid = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (grid = Grid("SECURITIES")) != nullptr; }, kWaitMs));
    const QString name = QString::fromUtf8("Берёза-Лес");
    int row = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QAbstractItemModel* m = grid->model();
            for (int r = 0; r < m->rowCount() && row < 0; ++r)
                for (int c = 0; c < m->columnCount() && row < 0; ++c)
                    if (m->data(m->index(r, c)).toString().trimmed() == name) row = r;
            return row > 0;
        },
        kWaitMs));
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(Main().windowHandle(), Qt::LeftButton, {}, grid->viewport()->mapTo(&Main(), cell.center()));
    ASSERT_EQ(grid->currentIndex().row(), row);
    const QString hisTitle = securities->windowTitle();

    QPointer<DlgUploadMembersPositions> form = Applying();
    ASSERT_FALSE(form.isNull());
    ASSERT_NE(Main().ActiveChild(), securities);
    // He goes to another program; there the upload ends, its box comes and
    // its window closes by itself.
    ASSERT_TRUE(other.TakeKeyboard()) << "the other program did not take the keyboard";
    server->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull() && ShownBox(); }, kWaitMs))
        << "the upload's window did not close, or no box came";
    ASSERT_NO_FATAL_FAILURE(Delivered());
    EXPECT_TRUE(other.HasKeyboard()) << "the terminal took the keyboard from the other program";

    // Back, as a click on the main window's frame brings him.
    ASSERT_TRUE(other.GiveKeyboardTo(Main())) << "the main window did not become active";
    ASSERT_NO_FATAL_FAILURE(Delivered());
    EXPECT_EQ(Area().activeSubWindow(), securities) << "the window he worked in is not active";
    EXPECT_TRUE(Main().windowTitle().endsWith(QStringLiteral(" - ") + hisTitle)) << Main().windowTitle().toStdString();
    EXPECT_TRUE(securities->isAncestorOf(QApplication::focusWidget())) << "his keys went elsewhere";
    EXPECT_EQ(grid->currentIndex().row(), row);

    // F2: the new order's form, on his row's instrument.
    ui::test::PressKey(Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return orders->Window().Window() != nullptr; }, kWaitMs)) << "F2 opened no form";
    ui::Form* order = orders->Window().Window()->GetFormView()->GetForm();
    ASSERT_NE(order, nullptr);
    auto* instruments = order->Control<QComboBox>(orderforms::ids::kSecurity);
    ASSERT_NE(instruments, nullptr);
    EXPECT_TRUE(instruments->currentText().startsWith(name)) << instruments->currentText().toStdString();
    QMessageBox* end = ShownBox();
    if (end) QTest::mouseClick(end->defaultButton(), Qt::LeftButton);
}

}  // namespace
}  // namespace kestra::screen
