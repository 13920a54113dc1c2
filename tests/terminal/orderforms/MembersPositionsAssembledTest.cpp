// The member-position windows in the terminal as main puts it together,
// logged in as an administrator to the trading-server double: a file of
// positions uploaded and applied, the upload window closed while the server
// keeps silent, and one client's opening position corrected from its row.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <memory>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/Form.h"
#include "platform/ui/Frames.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/MembersPositionsForms.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/WindowRules.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/AccountGroups.h"
#include "terminal/tablewindows/GroupPositionsWindows.h"
#include "tests/common/MenuClicks.h"
#include "tests/common/MessageWatch.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::orderforms {
namespace {

namespace tw = kestra::tablewindows;

constexpr const char* kClient = "MC0000100000";

struct MembersOnDouble : tw::AssembledTerminal {
    void EditMarket(testing::MarketData& market) override
    {
        for (auto& table : market.tables) {
            if (table.name != "MEMBERSPOSITIONS") continue;
            table.columns.clear();
            for (const char* line :
                 {"MEMBERID^Client^5^0^1^T", "MEMBERNAME^Name^20^0^0^T", "CURRCODE^Code^12^0^1^T",
                  "ETC_SECCODE^Security^12^0^1^T", "OPENBAL^Opening^16^0^0^T", "LIMIT1^Credit^16^0^0^T"})
                table.columns.push_back(testing::ParseColumnDef(line));
            table.rows = {std::string(kClient) + "^Demo^SUR^EQTV^123 456 789.12^500",
                          std::string(kClient) + "^Demo^SUR^EUSD^10^0"};
        }
    }
    void EditConfig(testing::TradingConfig& config) override { config.group.SetParameter("MemberType", "ADMIN"); }

    template <class F>
    F* Form(ui::DocTemplate* t)
    {
        for (ui::Document* d : t ? t->Documents() : std::vector<ui::Document*>{})
            if (!d->IsClosing() && !d->GetViews().empty())
                if (auto* view = dynamic_cast<ui::FormView*>(d->GetViews().front()))
                    return dynamic_cast<F*>(view->GetForm());
        return nullptr;
    }
    DlgUploadMembersPositions* Upload() { return Form<DlgUploadMembersPositions>(app->GetUploadPositionsTemplate()); }
    FormSetupMembersPositions* SetupForm()
    {
        return Form<FormSetupMembersPositions>(app->GetMembersPositionsTemplate());
    }

    // The positions window opened and its two rows come, a click on the
    // roubles row, which opens the form that corrects it. The grid's first
    // row is the roubles row: the rows keep the server's order.
    void ClickTheRoublesRow()
    {
        app->ShowTableWindow("MEMBERSPOSITIONS");
        ASSERT_TRUE(QTest::qWaitFor([&] { return TerminalPositions().size() == 2; }, kWaitMs));
        tw::CBrokerDoc* doc = Doc("MEMBERSPOSITIONS");
        ASSERT_NE(doc, nullptr);
        int roubles = 0;
        for (int row = 1; row <= 2 && !roubles; ++row) {
            doc->OnGridClick(row, 0);
            if (FormSetupMembersPositions* form = SetupForm())
                if (form->Control<QRadioButton>(IDC_SETUP_ROUBLES)->isChecked()) roubles = row;
        }
        ASSERT_NE(roubles, 0);
    }
    // The terminal's "MEMBERSPOSITIONS" rows as "member code security opening credit".
    std::vector<std::string> TerminalPositions()
    {
        std::vector<std::string> out;
        const auto table = Store().FindTable("MEMBERSPOSITIONS");
        CTRowSet* rows = table ? table->GetRowSet() : nullptr;
        if (!rows) return out;
        std::lock_guard lock(rows->GetRowsLock());
        rows->ForEachRow([&](const CTRow& row) {
            std::string line;
            for (const char* name : {"MEMBERID", "CURRCODE", "ETC_SECCODE", "OPENBAL", "LIMIT1"}) {
                const std::string* text = row.GetTextByName(name);
                if (!line.empty()) line += ' ';
                line += Trim(text ? *text : std::string());
            }
            out.push_back(line);
        });
        std::sort(out.begin(), out.end());
        return out;
    }
    bool Received(const std::string& payload)
    {
        const auto texts = server->CommandTexts();
        return std::find(texts.begin(), texts.end(), payload) != texts.end();
    }
    // Every control the window shows is whole in it: none is squeezed
    // below the room its text needs.
    static void ShownWhole(QWidget& form)
    {
        for (QWidget* control : form.findChildren<QWidget*>()) {
            const bool text = qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control);
            if (!text || !control->isVisible()) continue;
            EXPECT_GE(control->width(), control->minimumSizeHint().width())
                << control->metaObject()->className() << " " << control->property("text").toString().toStdString();
            EXPECT_TRUE(form.rect().contains(QRect(control->mapTo(&form, QPoint(0, 0)), control->size())));
        }
    }
    std::string Shown(QWidget& form, int id)
    {
        auto* label = qobject_cast<QLabel*>(ui::FindControl(&form, id));
        return label ? cp1251::FromUtf8(label->text().toStdString()) : std::string();
    }
    // The file in a folder named in Cyrillic, as the user types its path.
    std::string WritePositions()
    {
        const std::filesystem::path folder = dir / "Документы";
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / "positions.txt";
        kestra::test::WriteFile(file,
                                std::string(kClient) + "^SUR^EUSD^77^5\r\n" + kClient + "^L01-00000F00^SBER^10^0\n");
        return platform::PathText(file);
    }
};

TEST_F(MembersOnDouble, UploadedPositionsAreApplied)
{
    ASSERT_TRUE(app->OnCmdMsg(33144));
    DlgUploadMembersPositions* form = Upload();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(app->GetUploadPositionsTemplate()->Documents().front()->GetTitle(), W("Загрузка позиций пользователей"));
    EXPECT_TRUE(form->Control<QCheckBox>(IDC_UPLOAD_CLEAR)->isChecked());
    EXPECT_TRUE(form->Control<QCheckBox>(IDC_UPLOAD_CLEAR)->isEnabled());

    // A file that is not there, or a pipe, never waited on: told, and
    // nothing sent.
    const auto pipe = dir / "pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::filesystem::path& file : {dir / "missing.txt", pipe}) {
        const std::size_t told = boxes.calls.size();
        ui::testing::Type(*form, IDC_UPLOAD_FILE, file.string());
        ui::testing::Click(*form, ui::IDOK);
        ASSERT_EQ(boxes.calls.size(), told + 1);
        EXPECT_EQ(boxes.calls.back().text, W("Невозможно открыть файл \"") + file.string() + "\"");
        EXPECT_EQ(form->State(), kUploadChoosing);
    }

    ui::testing::Type(*form, IDC_UPLOAD_FILE, WritePositions());
    ui::testing::Click(*form, ui::IDOK);
    EXPECT_FALSE(form->Control(ui::IDCANCEL)->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->State() == kUploadLoaded; }, kWaitMs));
    EXPECT_EQ(Shown(*form, IDC_UPLOAD_PROGRESS), W("Загрузка данных во временную таблицу завешена (2 из 2)"));
    EXPECT_TRUE(form->Control(IDC_UPLOAD_PREVIEW)->isVisible());
    EXPECT_EQ(form->Control<QPushButton>(ui::IDOK)->text(), QString::fromUtf8("Применить"));
    ui::test::Drain();
    ShownWhole(*form);
    EXPECT_TRUE(Received(std::string("m\nt\n") + kClient + "^SUR^EUSD^77^5\n" + kClient + "^L01-00000F00^SBER^10^0\n"));
    EXPECT_TRUE(Received("m\np1\n"));

    // "Предпросмотр": the temporary table's window, under the title the
    // program gives it, with its row count once the rows came.
    ui::testing::Click(*form, IDC_UPLOAD_PREVIEW);
    ui::Document* preview = app->FindTableDocument("tmpMembersPositions_" + form->Upload().TableId());
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->GetTitle().find('[') != std::string::npos; }, kWaitMs));
    EXPECT_TRUE(preview->GetTitle().starts_with(W("Предпросмотр позиций пользователей ["))) << preview->GetTitle();

    ui::testing::Click(*form, ui::IDOK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Upload(); }, kWaitMs));  // closed once applied
    ASSERT_EQ(boxes.calls.size(), 3u);
    EXPECT_EQ(boxes.calls[2].text, W("Загрузка позиций завершена"));
    // The trader's own question is answered in a box that has the keys; the
    // end of the upload, which comes by itself, leaves them where they are.
    ASSERT_EQ(boxes.asideCalls.size(), 1u) << "the box of the upload's end takes the keyboard";
    EXPECT_EQ(boxes.asideCalls[0].text, W("Загрузка позиций завершена"));
    EXPECT_TRUE(Received("m\nac1\n"));
    EXPECT_TRUE(Received("m\ns1\n"));
    // The existing positions were cleared first.
    const std::vector<std::string> applied = {std::string(kClient) + " L01-00000F00 SBER 10 0",
                                              std::string(kClient) + " SUR EUSD 77 5"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return TerminalPositions() == applied; }, kWaitMs));
    EXPECT_EQ(TerminalPositions(), applied);
}

// The upload ends while the trader has a menu of the menu bar open: its box
// and the window's close wait until the menu is closed.
TEST_F(MembersOnDouble, AnUploadThatEndsUnderAnOpenMenuTellsItOnceTheMenuIsClosed)
{
    shell::CMainFrame* frame = app->GetMainFrame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    ASSERT_TRUE(app->OnCmdMsg(33144));
    DlgUploadMembersPositions* form = Upload();
    ASSERT_NE(form, nullptr);
    ui::testing::Type(*form, IDC_UPLOAD_FILE, WritePositions());
    ui::testing::Click(*form, ui::IDOK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->State() == kUploadLoaded; }, kWaitMs));
    server->ScriptHold("m\nac");
    ui::testing::Click(*form, ui::IDOK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received("m\nac1\n"); }, kWaitMs));

    // "Файл", opened by a click on its title.
    QMenu* file = kestra::test::OpenBarMenu(*frame->menuBar(), "Файл", kWaitMs);
    ASSERT_NE(file, nullptr);
    const std::size_t shown = boxes.calls.size();
    server->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Upload().State() == kUploadApplied; }, kWaitMs));
    // The worker's end has reached the window's queue and been handled.
    auto delivered = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        frame, [delivered] { *delivered = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([delivered] { return *delivered; }, kWaitMs));
    EXPECT_EQ(boxes.calls.size(), shown) << "a box came over the open menu";
    EXPECT_EQ(Upload(), form) << "the window closed under the open menu";

    QTest::keyClick(file, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Upload(); }, kWaitMs));
    ASSERT_EQ(boxes.calls.size(), shown + 1);
    EXPECT_EQ(boxes.calls.back().text, W("Загрузка позиций завершена"));
}

// The upload window stands against the child window area's right edge, its
// bottom edge or both when the trader loads his file: it grows to show its
// progress line, its file's label and "Предпросмотр" whole, moving left or
// up where the area ends, and stays inside the area.
TEST_F(MembersOnDouble, AnUploadWindowAtTheAreasEdgeShowsAllItHolds)
{
    const struct {
        const char* what;
        bool right;
        bool bottom;
    } cases[] = {
        {"the right edge", true, false}, {"the bottom edge", false, true}, {"the lower right corner", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(app->OnCmdMsg(33144));
        DlgUploadMembersPositions* form = Upload();
        ASSERT_NE(form, nullptr);
        ui::ChildFrame* frame = app->GetUploadPositionsTemplate()->Documents().front()->GetFrame();
        ASSERT_NE(frame, nullptr);
        const QSize room = frame->mdiArea()->viewport()->size();
        frame->move(c.right ? room.width() - frame->width() : 100, c.bottom ? room.height() - frame->height() : 50);
        const QSize before = frame->size();
        ui::testing::Type(*form, IDC_UPLOAD_FILE, WritePositions());
        ui::testing::Click(*form, ui::IDOK);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->State() == kUploadLoaded; }, kWaitMs));
        ui::test::Drain();
        EXPECT_TRUE(form->Control(IDC_UPLOAD_PREVIEW)->isVisible());
        EXPECT_NE(frame->size(), before) << "the window did not grow";
        ShownWhole(*form);
        EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(frame->geometry()))
            << frame->geometry().x() << "," << frame->geometry().y() << " " << frame->width() << "x" << frame->height();
        ui::testing::Click(*form, ui::IDCANCEL);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Upload(); }, kWaitMs));
    }
}

TEST_F(MembersOnDouble, LimitsUploadCarriesItsLetter)
{
    ASSERT_TRUE(app->OnCmdMsg(33212));
    DlgUploadMembersPositions* form = Upload();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->LimitsMode());
    EXPECT_FALSE(form->Control<QCheckBox>(IDC_UPLOAD_CLEAR)->isEnabled());
    EXPECT_TRUE(form->Control<QCheckBox>(IDC_UPLOAD_CLEAR)->isChecked());
    ui::testing::Type(*form, IDC_UPLOAD_FILE, WritePositions());
    ui::testing::Click(*form, ui::IDOK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->State() == kUploadLoaded; }, kWaitMs));
    EXPECT_TRUE(Received("m\ndp1\n"));
    // The one window: the positions command brings it back without changing its mode.
    ASSERT_TRUE(app->OnCmdMsg(33144));
    EXPECT_EQ(Upload(), form);
    EXPECT_TRUE(form->LimitsMode());
}

// Closing the window while the server holds back its answer to the load
// returns at once; the late answer finds nothing to write into.
TEST_F(MembersOnDouble, ClosedWhileTheServerIsSilent)
{
    server->ScriptHold("m\nt\n");
    ASSERT_TRUE(app->OnCmdMsg(33144));
    DlgUploadMembersPositions* form = Upload();
    ASSERT_NE(form, nullptr);
    ui::testing::Type(*form, IDC_UPLOAD_FILE, WritePositions());
    ui::testing::Click(*form, ui::IDOK);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const std::string& p : server->CommandTexts())
                if (p.starts_with("m\nt\n")) return true;
            return false;
        },
        kWaitMs));
    EXPECT_TRUE(form->Upload().Running());
    app->GetUploadPositionsTemplate()->Documents().front()->GetFrame()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Upload(); }, kWaitMs));
    // The late answer goes first on its connection: once the terminal has
    // read a poll's answer after it, the late one was handled, and whatever
    // that made the terminal send has reached the double by its next command.
    kestra::test::MessageWatch answersRead(
        CDataStorage::kServerMessage,
        [](const QObject&, const platform::Message& m) { return m.wparam == CDataStorage::kPollHeaderRead; });
    server->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answersRead.Count() > 0; }, kWaitMs));
    ASSERT_TRUE(NextCommandRead());
    EXPECT_EQ(boxes.calls.size(), 0u);
    EXPECT_FALSE(Received("m\np1\n"));
}

TEST_F(MembersOnDouble, OpeningCorrectedFromItsRow)
{
    ASSERT_NO_FATAL_FAILURE(ClickTheRoublesRow());
    FormSetupMembersPositions* form = SetupForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(app->GetMembersPositionsTemplate()->Documents().front()->GetTitle(), W("Изменение позиций пользователя"));
    EXPECT_EQ(form->Control<QComboBox>(IDC_SETUP_CLIENT)->currentText(),
              QString::fromUtf8("Демонстрационный клиент - (MC0000100000)"));
    EXPECT_EQ(form->Control<QLineEdit>(IDC_SETUP_OPENING)->text(), "123456789.12");
    EXPECT_EQ(form->Control<QLineEdit>(IDC_SETUP_CREDIT)->text(), "500");
    EXPECT_FALSE(form->Control(IDC_SETUP_INSTRUMENT)->isEnabled());

    ui::testing::Type(*form, IDC_SETUP_CHANGE, "1.00");
    EXPECT_EQ(form->Control<QLineEdit>(IDC_SETUP_OPENING)->text(), "123456790.12");
    ui::testing::Click(*form, ui::IDOK);
    const std::string golden = std::string("m\nc") + kClient + "^SUR^EQTV^123456790.12^500\n";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received(golden); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !SetupForm(); }, kWaitMs));  // closed after sending
    const std::string changed = std::string(kClient) + " SUR EQTV 123456790.12 500";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto rows = TerminalPositions();
            return std::find(rows.begin(), rows.end(), changed) != rows.end();
        },
        kWaitMs));

    // Opened from the menu: dollars chosen by hand show that row.
    ASSERT_TRUE(app->OnCmdMsg(33224));
    form = SetupForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->Control(ui::IDOK)->isEnabled());  // no client yet
    ui::testing::Choose(*form, IDC_SETUP_CLIENT, 0);
    ui::testing::Click(*form, IDC_SETUP_DOLLARS);
    EXPECT_EQ(form->Control<QLineEdit>(IDC_SETUP_OPENING)->text(), "10");
    ui::testing::Type(*form, IDC_SETUP_OPENING, "10.5");
    EXPECT_EQ(form->Control<QLineEdit>(IDC_SETUP_CHANGE)->text(), "0.50");
    EXPECT_TRUE(form->Control(ui::IDOK)->isEnabled());
}

// A position whose credit is longer than its edit holds: the edit shows
// none, never the credit's first characters, and OK waits until the trader
// types one, which is what goes out.
struct MembersWithALongCredit : MembersOnDouble {
    void EditMarket(testing::MarketData& market) override
    {
        MembersOnDouble::EditMarket(market);
        for (auto& table : market.tables)
            if (table.name == "MEMBERSPOSITIONS")
                table.rows.front() = std::string(kClient) + "^Demo^SUR^EQTV^123 456 789.12^12 345 678 901 234 567.00";
    }
};

TEST_F(MembersWithALongCredit, ACreditTheEditCannotHoldIsNeverCut)
{
    ASSERT_NO_FATAL_FAILURE(ClickTheRoublesRow());
    FormSetupMembersPositions* form = SetupForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Control<QLineEdit>(IDC_SETUP_OPENING)->text(), "123456789.12");
    EXPECT_EQ(form->Control<QLineEdit>(IDC_SETUP_CREDIT)->text(), "") << "the credit cut";
    EXPECT_FALSE(form->Control(ui::IDOK)->isEnabled());
    // The form names the credit it could not take, whole.
    auto* problem = form->Control<QLabel>(IDC_SETUP_PROBLEM);
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisibleTo(form));
    EXPECT_EQ(cp1251::FromUtf8(problem->text().toStdString()),
              W("Значение \"12345678901234567.00\" не помещается в поле \"Кредит\" (16 знаков)"));
    ui::testing::Type(*form, IDC_SETUP_CREDIT, "600");
    ASSERT_TRUE(form->Control(ui::IDOK)->isEnabled());
    EXPECT_FALSE(problem->isVisibleTo(form)) << cp1251::FromUtf8(problem->text().toStdString());
    ui::testing::Click(*form, ui::IDOK);
    const std::string golden = std::string("m\nc") + kClient + "^SUR^EQTV^123456789.12^600\n";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Received(golden); }, kWaitMs));
    for (const std::string& text : server->CommandTexts())
        EXPECT_EQ(text.find("1234567890123456"), std::string::npos) << text;
}

// The trade accounts of the chosen client stand in their list by their
// codes, the accounts table's keys, never by their places in the table,
// which a reload changes.
TEST_F(MembersOnDouble, TheAccountListHoldsEachAccountsCode)
{
    ASSERT_TRUE(app->OnCmdMsg(33224));
    FormSetupMembersPositions* form = SetupForm();
    ASSERT_NE(form, nullptr);
    ui::testing::Choose(*form, IDC_SETUP_CLIENT, 0);
    ui::testing::Click(*form, IDC_SETUP_BY_INSTRUMENT);
    auto* accounts = form->Control<QComboBox>(IDC_SETUP_ACCOUNT);
    ASSERT_GT(accounts->count(), 0);
    for (int i = 0; i < accounts->count(); ++i)
        EXPECT_EQ(accounts->itemData(i).toByteArray().toStdString(), accounts->itemText(i).toStdString()) << i;
}

TEST_F(MembersOnDouble, ChangePositionOfATableWindowFillsTheFormFromTheSelectedRow)
{
    app->ShowTableWindow("MEMBERSPOSITIONS");
    ASSERT_TRUE(QTest::qWaitFor([&] { return TerminalPositions().size() == 2; }, kWaitMs));
    tw::CBrokerDoc* doc = Doc("MEMBERSPOSITIONS");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Model("MEMBERSPOSITIONS") && Model("MEMBERSPOSITIONS")->rowCount() == 2; },
                                kWaitMs));
    // The dollars row selected, "Изменить позицию..." of the window.
    ui::GridView* grid = doc->GetView()->GetGrid();
    int dollars = -1;
    for (int r = 0; r < 2; ++r) {
        std::lock_guard lock(doc->GetTable()->GetRowsLock());
        const CTRow* row = doc->GetTable()->GetRowSet()->GetRow(doc->GetTable()->GetView().GetRowIndex(r));
        if (Trim(*row->GetTextByName("ETC_SECCODE")) == "EUSD") dollars = r;
    }
    ASSERT_GE(dollars, 0);
    grid->setCurrentIndex(grid->model()->index(dollars, 0));
    app->ActivateDocument(doc);
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(33224));
    FormSetupMembersPositions* form = SetupForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Control<QComboBox>(IDC_SETUP_CLIENT)->currentText(),
              QString::fromUtf8("Демонстрационный клиент - (MC0000100000)"));
    EXPECT_TRUE(form->Control<QRadioButton>(IDC_SETUP_DOLLARS)->isChecked());
    EXPECT_EQ(form->Control<QLineEdit>(IDC_SETUP_OPENING)->text(), "10");
}

TEST_F(MembersOnDouble, TheGroupSumsFillAndFollowThePositions)
{
    // One group of the demo client's trade account, which also takes the
    // client's money positions.
    {
        CTRowSet& set = *Store().GetReferenceSet("AccountGroups");
        std::lock_guard lock(set.GetRowsLock());
        tw::AccountGroupsTable groups(set);
        const auto made = groups.Create("G1", "L01-00000F00");
        ASSERT_GE(made.row, 0);
        groups.SetClients(made.row, std::string(kClient) + "@L01-00000F00");
    }
    app->ShowTableWindow(shell::kGroupPositionsTable);
    tw::CBrokerDoc* sums = Doc(shell::kGroupPositionsTable);
    ASSERT_NE(sums, nullptr);
    const auto rows = [&] {
        std::vector<std::string> out;
        const CTRowSet& set = *sums->GetTable()->GetRowSet();
        std::lock_guard lock(set.GetRowsLock());
        set.ForEachRow([&](const CTRow& row) {
            out.push_back(Trim(*row.GetTextByName("GROUPNAME")) + " " + Trim(*row.GetTextByName("ETC_SECCODE")) + " " +
                          Trim(*row.GetTextByName("OPENBAL")));
        });
        std::sort(out.begin(), out.end());
        return out;
    };
    // Money positions ("SUR") with two decimals.
    const std::vector<std::string> expected = {"G1 EQTV 123456789.12", "G1 EUSD 10.00"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows() == expected; }, kWaitMs)) << rows().size();
    EXPECT_EQ(sums->GetTitle().rfind(W("Суммарные позиции по общим счетам"), 0), 0u) << sums->GetTitle();

    // The opening changed at the server: the sums follow the positions' merge.
    app->ShowTableWindow("MEMBERSPOSITIONS");
    tw::CBrokerDoc* positions = Doc("MEMBERSPOSITIONS");
    int roubles = 0;
    for (int row = 1; row <= 2 && !roubles; ++row) {
        positions->OnGridClick(row, 0);
        if (FormSetupMembersPositions* form = SetupForm())
            if (form->Control<QLineEdit>(IDC_SETUP_OPENING)->text() == "123456789.12") roubles = row;
    }
    ASSERT_NE(roubles, 0);
    ui::testing::Type(*SetupForm(), IDC_SETUP_CHANGE, "1.00");
    ui::testing::Click(*SetupForm(), ui::IDOK);
    const std::vector<std::string> changed = {"G1 EQTV 123456790.12", "G1 EUSD 10.00"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows() == changed; }, kWaitMs));
}

// The rows a table window shows (those its filters let through), sorted.
std::vector<std::string> VisibleMembers(tw::CBrokerDoc& doc)
{
    std::vector<std::string> out;
    const CTRowSet& rows = *doc.GetTable()->GetRowSet();
    std::lock_guard lock(rows.GetRowsLock());
    rows.ForEachRow([&](const CTRow& row) {
        const std::string* member = row.GetTextByName("MEMBERID");
        const std::string* code = row.GetTextByName("ETC_SECCODE");
        if (row.GetMark() != 0 && member && code) out.push_back(Trim(*member) + " " + Trim(*code));
    });
    std::sort(out.begin(), out.end());
    return out;
}

// The rows a table window holds, shown or not.
int HeldRows(tw::CBrokerDoc& doc)
{
    const CTRowSet& rows = *doc.GetTable()->GetRowSet();
    std::lock_guard lock(rows.GetRowsLock());
    return rows.GetCount();
}

TEST_F(MembersOnDouble, GroupWindowShowsOnlyItsClients)
{
    group->WithMarket([](testing::Market& m) { return m.MembersCommand("\ncMC0000200000^SUR^EQTV^1^0\n"); });
    app->ShowTableWindow("MEMBERSPOSITIONS");
    ASSERT_TRUE(QTest::qWaitFor([&] { return TerminalPositions().size() == 3; }, kWaitMs));
    CTRowSet* groups = Store().GetReferenceSet("AccountGroups");
    ASSERT_NE(groups, nullptr);
    auto setGroup = [&](const char* name, const char* clients) {
        std::lock_guard lock(groups->GetRowsLock());
        CTRow* row = groups->FindRow(name);
        if (!row) row = groups->GetRow(groups->AddRow(name));
        row->SetTextByName("group", name);
        row->SetTextByName("clients", clients);
    };
    setGroup("G2", "MC0000200000");
    setGroup("G1", "MC0000100000@USD");

    // Two groups: chosen in the dialog, whose list is sorted.
    ui::testing::DialogScript script;
    script.OnDialog(tw::IDD_SELECT_GROUP_ACCOUNT, [](ui::Dialog& d) {
        ui::testing::Choose(d, tw::IDC_GROUP_ACCOUNT_LIST, 1);
        ui::testing::Click(d, ui::IDOK);
    });
    ASSERT_TRUE(tw::ChooseGroupAndOpenPositions(*app, Store()));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    tw::CBrokerDoc* doc = tw::FindGroupPositionsDocument(*app, "G2");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), W("Позиции по общему счету - G2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return VisibleMembers(*doc) == std::vector<std::string>{"MC0000200000 EQTV"}; },
                                kWaitMs));
    EXPECT_EQ(VisibleMembers(*doc), std::vector<std::string>{"MC0000200000 EQTV"});
    // Opening the same group again brings the same window.
    EXPECT_EQ(tw::OpenGroupPositionsWindow(*app, Store(), "G2"), doc);

    // The group changed: its window follows.
    setGroup("G2", "MC0000100000@USD");
    tw::RefreshGroupPositionsWindows(*app, Store(), "G2");
    EXPECT_EQ(VisibleMembers(*doc), (std::vector<std::string>{"MC0000100000 EQTV", "MC0000100000 EUSD"}));
    // After the groups dialog every group window follows its group.
    setGroup("G2", "MC0000200000");
    tw::RefreshOpenGroupPositionsWindows(*app, Store());
    EXPECT_EQ(VisibleMembers(*doc), std::vector<std::string>{"MC0000200000 EQTV"});
    // A group nobody has: the window gets the positions and shows none of them.
    tw::CBrokerDoc* none = tw::OpenGroupPositionsWindow(*app, Store(), "Missing");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return HeldRows(*none) == 3 && VisibleMembers(*none).empty(); }, kWaitMs))
        << HeldRows(*none) << " rows, " << VisibleMembers(*none).size() << " shown";
}

// The group window is saved with its group filter and comes back with it
// when the screen is restored: still only its group's clients, and still
// found by its group when the group changes.
TEST_F(MembersOnDouble, GroupWindowComesBackWithItsGroup)
{
    group->WithMarket([](testing::Market& m) { return m.MembersCommand("\ncMC0000200000^SUR^EQTV^1^0\n"); });
    app->ShowTableWindow("MEMBERSPOSITIONS");
    ASSERT_TRUE(QTest::qWaitFor([&] { return TerminalPositions().size() == 3; }, kWaitMs));
    CTRowSet* groups = Store().GetReferenceSet("AccountGroups");
    ASSERT_NE(groups, nullptr);
    {
        std::lock_guard lock(groups->GetRowsLock());
        CTRow* row = groups->GetRow(groups->AddRow("G2"));
        row->SetTextByName("group", "G2");
        row->SetTextByName("clients", "MC0000200000");
    }
    tw::CBrokerDoc* doc = tw::OpenGroupPositionsWindow(*app, Store(), "G2");
    ASSERT_NE(doc, nullptr);
    // The rows its opening asked the server to send again have come before
    // the window closes: an answer still on its way would refill the
    // restored window after it showed its group, and the checks below, which
    // read its rows at once, could find that refill half done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return VisibleMembers(*doc) == std::vector<std::string>{"MC0000200000 EQTV"}; },
                                kWaitMs));
    const std::string name = doc->TableName();
    const std::string section = doc->OwnSection();
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config();
    const std::string filter = doc->GetTable()->GetGroupFilter();
    ASSERT_NE(filter.find("MC0000200000"), std::string::npos) << filter;
    doc->SaveSettings(false, false);
    EXPECT_EQ(config.GetUserFile().GetValue(section, "FilterGroupOrders", "<none>"), filter);
    EXPECT_EQ(config.GetUserFile().GetValue(section, "OrderGroup", "<none>"), "G2");

    doc->OnCloseDocument();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tw::FindGroupPositionsDocument(*app, "G2") == nullptr; }, kWaitMs));
    config.OpenLayoutDocument("TBL", name);
    tw::CBrokerDoc* restored = tw::FindGroupPositionsDocument(*app, "G2");
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetTable()->GetGroupFilter(), filter);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return VisibleMembers(*restored) == std::vector<std::string>{"MC0000200000 EQTV"}; }, kWaitMs));
    EXPECT_EQ(VisibleMembers(*restored), std::vector<std::string>{"MC0000200000 EQTV"});

    // The group changes: the restored window follows it.
    {
        std::lock_guard lock(groups->GetRowsLock());
        groups->FindRow("G2")->SetTextByName("clients", "MC0000100000@USD");
    }
    tw::RefreshGroupPositionsWindows(*app, Store(), "G2");
    EXPECT_EQ(VisibleMembers(*restored), (std::vector<std::string>{"MC0000100000 EQTV", "MC0000100000 EUSD"}));
}

}  // namespace
}  // namespace kestra::orderforms
