// The open-table dialog, the instrument choice of a table window, the quick
// actions of the instrument search and the workbook export in the assembled
// terminal: the program's parts logged in to the trading-server double, the
// dialogs opened by their commands and answered as a user would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <optional>

#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/InstrumentSearch.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/SecuritiesQuickActionListCtrl.h"
#include "terminal/shell/SecurityActionToolbar.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tablewindows/FieldFilterDlg.h"
#include "terminal/tablewindows/OpenTablesDlg.h"
#include "terminal/tablewindows/SecuritiesQuickActionDlg.h"
#include "testing/trading/MarketData.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"
#include "tests/terminal/tablewindows/ReloadHeldPartWay.h"

namespace kestra::tablewindows {
namespace {

// Each test here drives the program from its main frame and then looks at what changed in
// documents, row sets, grids or files. Answers to dialogs are queued in a DialogScript before the
// command that opens them, because the handlers run while the dialog is up; script.Problems() is
// compared with an empty list afterwards. The fixture's helpers read the shared row sets under
// their lock and give plain copies, so a test can poll them. Whatever arrives later, such as
// server data, a window's own command or a written workbook, is awaited with qWaitFor up to
// kWaitMs before it is checked.
constexpr unsigned kOpenTablesCommand = 33013;

// One member of a zip file, as the unzip program gives it.
std::string Unzip(const std::filesystem::path& file, const std::string& member)
{
    // A file or member that is not there gives an empty string: the error output of unzip is
    // dropped and its exit status is not looked at. Callers can therefore poll a workbook that has
    // not been written yet. The path stands in single quotes for the shell, so it may hold blanks
    // but must hold no single quote.
    std::string out;
    const std::string command = "unzip -p '" + file.string() + "' " + member + " 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        // Appending by the count read, not as a C string, keeps zero bytes and the short last
        // block intact.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The fixture of all the tests below: it extends the server double's market with instrument names
// and adds lookups over the program's documents, lists and journal. The lookups report "not found"
// as an empty set, a null pointer or -1 instead of failing, so a test decides itself whether to
// wait or to assert.
struct AssembledInstruments : AssembledTerminal {
    // The column goes to the end, so the columns before it keep their numbers; the test of the
    // stored choice expects the name as column 11. The 20 in the definition is the width to which
    // that same test expects the names to be padded.
    void EditMarket(testing::MarketData& market) override
    {
        // The instruments table names each instrument.
        for (testing::TableDef& table : market.tables)
            if (table.name == "SECURITIES")
                table.columns.push_back(testing::ParseColumnDef(W("ETC_SECNAME^Наименование^20^0^0^T")));
    }

    // The values of a column of the table's shown rows.
    std::multiset<std::string> Shown(CTableData& table, std::string_view column)
    {
        // A multiset keeps equal texts apart, so its size is the number of shown rows even where a
        // value repeats. Rows with mark 0 are left out as hidden. Texts are trimmed because cells
        // can be padded: "KDRE" matches whatever blanks follow it.
        std::multiset<std::string> out;
        // Held over the whole loop, so that the row count, the marks and the texts belong to one
        // state of the table.
        std::lock_guard lock(table.GetRowsLock());
        const CTRowSet& rows = *table.GetRowSet();
        const int c = rows.GetHeader().FindColumn(column);
        // A column that is not found has a negative number; testing it in the loop condition gives
        // an empty result without reading a cell.
        for (int i = 0; c >= 0 && i < rows.GetCount(); ++i)
            if (rows.GetRow(i)->GetMark() != 0) out.insert(Trim(rows.GetRow(i)->GetText(c)));
        return out;
    }
    // Finds a further window of a table by its document's name, which begins with "~" and ends
    // with the table's name; the first window's document has no "~" and is passed over. With
    // several copies the first in the template's list is returned, with none a null pointer, so
    // callers assert before use.
    CBrokerDoc* CopyOf(std::string_view table)
    {
        for (ui::Document* d : app->GetTemplate(shell::TemplateKind::Tables)->Documents())
            if (auto* doc = dynamic_cast<CBrokerDoc*>(d);
                doc && doc->TableName().starts_with("~") && doc->TableName().ends_with(table))
                return doc;
        return nullptr;
    }
    // The first row whose first column reads the text (trailing blanks aside).
    static int RowWith(ui::ListView* list, std::string_view text)
    {
        // The whole text is compared, not its beginning, so "Торги - Финансовые инструменты" does
        // not match the entry that goes on with "(Новое окно)". A null list gives -1 like a
        // missing text.
        for (int r = 0; list && r < list->RowCount(); ++r)
            if (TrimRight(list->Text(r, 0)) == text) return r;
        return -1;
    }
    // Counts the journal rows whose second column contains the text. A count rather than a yes or
    // no lets a test tell a message written once from one that is repeated.
    int JournalLinesWith(std::string_view text)
    {
        CTRowSet& rows = Store().GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        int count = 0;
        for (int i = 0; i < rows.GetCount(); ++i)
            if (rows.GetRow(i)->GetText(1).find(text) != std::string::npos) ++count;
        return count;
    }
};

TEST_F(AssembledInstruments, TheOpenTableDialogOpensATableChosenByItsDescription)
{
    // The handler has to be queued before the command: the dialog is opened and answered before
    // ExecuteCommand returns, and the checks after it rely on that.
    ui::testing::DialogScript script;
    script.OnDialog(CDlgOpenTables::kDialogId, [](ui::Dialog& d) {
        auto* groups = d.Control<ui::ListView>(CDlgOpenTables::kGroups);
        auto* tables = d.Control<ui::ListView>(CDlgOpenTables::kTables);
        ASSERT_EQ(groups->RowCount(), 3);
        // The dialog opens with its first group selected but no table chosen, so OK is disabled
        // until a table is picked further down.
        EXPECT_EQ(groups->SelectedRows(), std::vector<int>{0});
        EXPECT_FALSE(d.Control<QWidget>(ui::IDOK)->isEnabled());
        ui::testing::Choose(d, CDlgOpenTables::kGroups, RowWith(groups, W("2. Мои данные")));
        // The tables of the group, sorted by their texts.
        std::vector<std::string> texts;
        for (int r = 0; r < tables->RowCount(); ++r)
            texts.push_back(tables->Text(r, 0));
        // Comparing the whole list checks the order and also that no table of another group is
        // among them.
        EXPECT_EQ(texts, (std::vector<std::string>{W("Мои данные - Денежные позиции"), W("Мои данные - Заявки"),
                                                   W("Мои данные - Ограничения"), W("Мои данные - Позиции"),
                                                   W("Мои данные - Сделки"), W("Мои данные - Стоп-заявки")}));
        ui::testing::Choose(d, CDlgOpenTables::kTables, RowWith(tables, W("Мои данные - Заявки")));
        EXPECT_TRUE(d.Control<QWidget>(ui::IDOK)->isEnabled());
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kOpenTablesCommand));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_NE(Doc("SHORDERS"), nullptr);
    // The opened document is the chosen one; this guards against a neighbouring entry being opened
    // along with it.
    EXPECT_EQ(Doc("DEALS_TIME"), nullptr);
}

TEST_F(AssembledInstruments, TheOtherTableWindowsCloseFirstWhenAsked)
{
    // Two windows are opened beforehand, so that closing "the others" has to reach more than one.
    ASSERT_NE(app->ShowTableWindow("SHORDERS"), nullptr);
    ASSERT_NE(app->ShowTableWindow("MEMBERSPOSITIONS"), nullptr);
    ui::testing::DialogScript script;
    // Cancelled: nothing closes.
    script.OnDialog(CDlgOpenTables::kDialogId, [](ui::Dialog& d) {
        // Ticked even though this dialog is cancelled: the option must take effect with OK, not at
        // the moment it is set.
        d.Control<QCheckBox>(CDlgOpenTables::kCloseOthers)->setChecked(true);
        auto* tables = d.Control<ui::ListView>(CDlgOpenTables::kTables);
        tables->SelectRows({});
        ui::testing::Click(d, ui::IDCANCEL);
    });
    // Handlers queued for the same dialog answer in their order, so this one belongs to the second
    // execution of the command.
    script.OnDialog(CDlgOpenTables::kDialogId, [](ui::Dialog& d) {
        d.Control<QCheckBox>(CDlgOpenTables::kCloseOthers)->setChecked(true);
        auto* tables = d.Control<ui::ListView>(CDlgOpenTables::kTables);
        ui::testing::Choose(d, CDlgOpenTables::kTables, RowWith(tables, W("Торги - Все сделки")));
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kOpenTablesCommand));
    // Checked between the two commands, since after the second one this window is gone and the
    // effect of Cancel could no longer be seen.
    EXPECT_NE(Doc("SHORDERS"), nullptr);
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kOpenTablesCommand));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    // Both earlier windows must be gone while the newly chosen table is open: the closing must not
    // take the new window with it.
    EXPECT_EQ(Doc("SHORDERS"), nullptr);
    EXPECT_EQ(Doc("MEMBERSPOSITIONS"), nullptr);
    EXPECT_NE(Doc("ALL_DEALS"), nullptr);
}

TEST_F(AssembledInstruments, ANewSecuritiesWindowShowsOnlyTheInstrumentsChosenForIt)
{
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    CTableData& all = *Doc("SECURITIES")->GetTable();
    // The choice dialog takes its values from the table's rows, so all 29 have to be in before it
    // opens; the same 29 is expected in its available list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(all, "ETC_SECCODE").size() == 29; }, kWaitMs));

    const std::string kedr = W("Кедр-Энерго"), almaz = W("Алмазный край");
    ui::testing::DialogScript script;
    script.OnDialog(CDlgOpenTables::kDialogId, [](ui::Dialog& d) {
        auto* tables = d.Control<ui::ListView>(CDlgOpenTables::kTables);
        const int fresh = RowWith(tables, W("Торги - Финансовые инструменты (Новое окно)"));
        // Asserted, because the row number is used for the choice that follows and -1 would choose
        // nothing.
        ASSERT_GE(fresh, 0);
        EXPECT_GE(RowWith(tables, W("Торги - Финансовые инструменты")), 0);
        ui::testing::Choose(d, CDlgOpenTables::kTables, fresh);
        ui::testing::Click(d, ui::IDOK);
    });
    script.OnDialog(CDlgFieldFilter::kDialogId, [&](ui::Dialog& d) {
        auto* available = d.Control<ui::ListView>(CDlgFieldFilter::kAvailable);
        EXPECT_EQ(available->RowCount(), 29);
        EXPECT_EQ(d.Control<ui::ListView>(CDlgFieldFilter::kChosen)->RowCount(), 0);
        // Both rows are looked up and selected in one call, before the button moves them. Moving
        // one first would shift the rows below it and make a number found earlier stale. Two of
        // the 29 go over, which leaves 27.
        available->SelectRows({RowWith(available, kedr), RowWith(available, almaz)});
        ui::testing::Click(d, CDlgFieldFilter::kChoose);
        EXPECT_EQ(d.Control<ui::ListView>(CDlgFieldFilter::kChosen)->RowCount(), 2);
        EXPECT_EQ(available->RowCount(), 27);
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kOpenTablesCommand));
    // The instrument choice comes up as the new window's own command.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.Dialogs().size() == 2; }, kWaitMs));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});

    CBrokerDoc* copy = CopyOf("SECURITIES");
    ASSERT_NE(copy, nullptr);
    const std::multiset<std::string> chosen{"ALMZ", "KDRE"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(*copy->GetTable(), "ETC_SECCODE") == chosen; }, kWaitMs));
    // The marks in the row set and the rows in the view are checked apart: a right set of marks
    // does not yet prove that the window has redrawn with two rows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy->GetView()->VisibleRowCount() == 2; }, kWaitMs));
    // The first window keeps every row; the choice is the copy's setting.
    EXPECT_EQ(Shown(all, "ETC_SECCODE").size(), 29u);
    const std::string stored = copy->CollectTableSettings().filterQSec;
    // The values as the filter compares them: the name padded to its column's
    // 20 characters, the board by its name.
    const std::string name = "11=\x03", board = "\x03&0=\x03" + W("Акции") + "\x03)";
    // The groups stand in the order of the sorted values, so "Алмазный край" comes first although
    // it was selected second. Its 13 characters take 7 blanks to reach 20; "Кедр-Энерго" has 11
    // and takes 9. The name, column 11, comes before the board, column 0, as the choice lists its
    // columns name first.
    EXPECT_EQ(stored,
              "(" + name + almaz + std::string(7, ' ') + board + "|(" + name + kedr + std::string(9, ' ') + board)
        << stored;
    // No message box may have come up on the way, for instance about an empty or refused choice.
    EXPECT_TRUE(boxes.calls.empty());
}

// Typed on the keyboard into the main window's search box and ended by
// Enter: a text no instrument holds is told; an instrument's code, which no
// name holds (so the list offers nothing), opens the results with it.
TEST_F(AssembledInstruments, EnterInTheSearchBoxFindsWhatWasTyped)
{
    ui::testing::DialogScript script;
    // Filled by the handler and waited for below: a list that is no longer empty is the sign that
    // the results dialog has opened and been read.
    std::vector<std::string> codes;
    script.OnDialog(DlgSecuritiesQuickAction::kDialogId, [&](ui::Dialog& d) {
        auto* list = d.Control<shell::SecuritiesQuickActionListCtrl>(DlgSecuritiesQuickAction::kList);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            codes.push_back(list->topLevelItem(i)->text(0).toStdString());
        ui::testing::Click(d, ui::IDCANCEL);
    });
    // The windows of the layout come up and take the focus once the data is
    // ready; the trader types after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadyNotices() > 0; }, kWaitMs));
    // Several rounds, since events handled in one round can post others that are handled in the
    // next. A window taking the focus after this point would receive the typed text instead of the
    // box.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    shell::SecurityActionToolbar& search = app->GetMainFrame()->Panels().SearchBox();
    QComboBox* box = search.Box();
    // Asserted before typing, because keys go to whichever widget has the focus and the later
    // checks would then fail for a misleading reason.
    ASSERT_EQ(ui::test::KeyboardFocus(*box), box);
    ui::test::TypeText("QQQ");
    ASSERT_EQ(search.GetSearchText(), "QQQ");
    ui::test::PressKey(Qt::Key_Return);
    // The box is awaited rather than read at once after the key, as the search need not have
    // finished when PressKey returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.calls.empty(); }, kWaitMs));
    EXPECT_EQ(boxes.calls[0].text, W("Инструмент не найден!"));
    EXPECT_EQ(boxes.calls[0].caption, W("Поиск"));

    // The message box took the focus in between, so it is set and checked again before the second
    // text.
    ASSERT_EQ(ui::test::KeyboardFocus(*box), box);
    // Selecting the old text makes the typing replace it; otherwise the box would hold "QQQKDRE".
    box->lineEdit()->selectAll();
    ui::test::TypeText("KDRE");
    ASSERT_EQ(search.GetSearchText(), "KDRE");
    EXPECT_EQ(search.ItemCount(), 0);
    ui::test::PressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !codes.empty(); }, kWaitMs));
    EXPECT_NE(
        std::find_if(codes.begin(), codes.end(), [](const std::string& c) { return c == "KDRE" || c == "*KDRE"; }),
        codes.end());
    // The calls add up over the test, so one means that the second search found its instrument
    // without a message.
    EXPECT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(AssembledInstruments, AQuickActionFindsTheInstrumentsRowInTheOrdersTable)
{
    ui::testing::DialogScript script;
    // The answer to the context menu is queued before the dialog's handler runs, since the menu
    // opens inside that handler, at the right click.
    script.AnswerMenu(shell::ID_SEARCH_FIND_ORDERS);
    script.OnDialog(DlgSecuritiesQuickAction::kDialogId, [](ui::Dialog& d) {
        auto* list = d.Control<shell::SecuritiesQuickActionListCtrl>(DlgSecuritiesQuickAction::kList);
        QTreeWidgetItem* kdre = nullptr;
        // Both found instruments match the searched "Кедр", so the row is picked by its full name.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(1) == QString::fromUtf8("Кедр-Энерго")) kdre = list->topLevelItem(i);
        // Both instruments of the issuer; every instrument is in the filter.
        EXPECT_EQ(list->topLevelItemCount(), 2);
        ASSERT_NE(kdre, nullptr);
        list->setCurrentItem(kdre);
        const QRect at = list->visualItemRect(kdre);
        // The rectangle of an item is given in the viewport's coordinates, so the click must go to
        // the viewport and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at.center());
        // Cancel only ends the results dialog; the menu command was already given by the click,
        // and its effect is checked after the search returns.
        ui::testing::Click(d, ui::IDCANCEL);
    });
    shell::CMainFrame* frame = app->GetMainFrame();
    frame->Panels().SearchBox().SetSearchText(W("Кедр"));
    EXPECT_TRUE(frame->ExecuteCommand(shell::ID_SEARCH_FIND));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});

    CBrokerDoc* orders = Doc("SHORDERS");
    ASSERT_NE(orders, nullptr);
    // The window's grid comes with the table's rows; the row is chosen then.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return orders->GetView()->GetGrid() && orders->GetView()->GetGrid()->currentIndex().isValid(); },
        kWaitMs));
    ui::GridModel* model = Model("SHORDERS");
    int number = -1;
    // The column is found by its caption, so the test does not depend on the order of the grid's
    // columns. Without a match number stays -1 and the assertion below stops the test before the
    // cell is read.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->Header(c) == W("Номер")) number = c;
    ASSERT_GE(number, 0);
    // The order of the instrument (TQBR KDRE) among the three.
    EXPECT_EQ(model->Cell(orders->GetView()->GetGrid()->currentIndex().row(), number).text, "900 001");
}

// A search made while a reload has the reference tables (its side of their
// hold taken, as a reload takes it) waits for the reload to let them go, and
// reads the instruments only then.
TEST_F(AssembledInstruments, TheSearchBoxReadsTheInstrumentsOnlyOnceAReloadHasLetThemGo)
{
    DrainReferenceNotice();
    tables::ReferenceHold& hold = Store().GetReferenceHold();
    // Created before the search, so that the hold is already taken when the search asks for it.
    HeldUntilAReaderWaits<tables::ReferenceHold> reload(Store(), hold);
    ui::testing::DialogScript script;
    // Empty until the dialog opens, which tells a dialog that never came up from one that opened
    // while the reload still had the tables.
    std::optional<bool> reloadHadThem;
    int found = -1;
    script.OnDialog(DlgSecuritiesQuickAction::kDialogId, [&](ui::Dialog& d) {
        // Has to be read before LetGo: afterwards the hold would be free in either case and the
        // check would prove nothing.
        reloadHadThem = hold.ReloadUnderWay();
        // Makes sure the hold is free before the handler goes on, even when the expectation above
        // is about to fail.
        reload.LetGo();
        found = d.Control<shell::SecuritiesQuickActionListCtrl>(DlgSecuritiesQuickAction::kList)->topLevelItemCount();
        ui::testing::Click(d, ui::IDCANCEL);
    });
    shell::CMainFrame* frame = app->GetMainFrame();
    frame->Panels().SearchBox().SetSearchText(W("Кедр"));
    EXPECT_TRUE(frame->ExecuteCommand(shell::ID_SEARCH_FIND));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    // Shows that the search really waited. Without this the test would also pass if the search
    // never asked for the hold.
    EXPECT_TRUE(reload.ReaderWaited());
    EXPECT_EQ(reloadHadThem, std::optional<bool>(false));
    // Both instruments of the issuer.
    EXPECT_EQ(found, 2);
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(AssembledInstruments, AnInstrumentOutsideTheFilterIsAddedAndOpensInAWindowOfItsOwn)
{
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Shown(*Doc("SECURITIES")->GetTable(), "ETC_SECCODE").size() == 29; }, kWaitMs));
    CTRowSet& securities = *Store().GetReferenceSet("securities");
    // Gives the mark of the instrument's row, or -1 when there is no such row, so a missing row is
    // not mistaken for one with mark 0. It takes the rows lock itself and is called below with the
    // lock free.
    auto kdreMark = [&] {
        std::lock_guard lock(securities.GetRowsLock());
        const int code = securities.GetHeader().FindColumn("etc_seccode");
        for (int i = 0; i < securities.GetCount(); ++i)
            if (securities.GetRow(i)->GetText(code) == "KDRE") return securities.GetRow(i)->GetMark();
        return -1;
    };
    {
        // Setting the mark to 0 puts the instrument outside the filter without asking the server.
        // The block ends the lock here, before the command and the dialog it opens get to work on
        // the instruments.
        std::lock_guard lock(securities.GetRowsLock());
        const int code = securities.GetHeader().FindColumn("etc_seccode");
        for (int i = 0; i < securities.GetCount(); ++i)
            if (securities.GetRow(i)->GetText(code) == "KDRE") securities.GetRow(i)->SetMark(0);
    }
    ui::testing::DialogScript script;
    script.AnswerMenu(shell::ID_SEARCH_OPEN_SECURITIES);
    script.OnDialog(DlgSecuritiesQuickAction::kDialogId, [&](ui::Dialog& d) {
        auto* list = d.Control<shell::SecuritiesQuickActionListCtrl>(DlgSecuritiesQuickAction::kList);
        // Asserted, as the items 0 and 1 are used below without a further check.
        ASSERT_EQ(list->topLevelItemCount(), 2);
        // Outside the filter: marked, and first as the search found it. The
        // first column, "Код инструмента", shows the code; the third the board.
        QTreeWidgetItem* kdre = list->topLevelItem(0);
        EXPECT_EQ(kdre->text(0), "* KDRE");
        EXPECT_EQ(kdre->text(1), QString::fromUtf8("Кедр-Энерго"));
        EXPECT_EQ(kdre->text(2), QString::fromUtf8("Акции"));
        EXPECT_EQ(list->topLevelItem(1)->text(0), "KDR01");
        list->setCurrentItem(kdre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(kdre).center());
        // Added to the filter: the item goes to the end without its mark.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItem(1)->text(0) == "KDRE"; }, kWaitMs));
        EXPECT_EQ(list->topLevelItem(1)->text(1), QString::fromUtf8("Кедр-Энерго"));
        // The item is fetched again from its new place at the end; the pointer taken before the
        // double click is not used any more, because the move may have replaced the item.
        QTreeWidgetItem* added = list->topLevelItem(1);
        list->setCurrentItem(added);
        // This right click opens the menu whose answer was queued above, now on an instrument that
        // is inside the filter.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualItemRect(added).center());
        ui::testing::Click(d, ui::IDCANCEL);
    });
    shell::CMainFrame* frame = app->GetMainFrame();
    frame->Panels().SearchBox().SetSearchText(W("Кедр"));
    EXPECT_TRUE(frame->ExecuteCommand(shell::ID_SEARCH_FIND));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    // The double click has set back to 1 the mark that the test had cleared to 0.
    EXPECT_EQ(kdreMark(), 1);
    // The instrument filter goes to the server again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Store().IsFilterAccepted(CDataStorage::kSecuritiesFilter); }, kWaitMs));

    // The new instruments window shows the one instrument.
    CBrokerDoc* copy = CopyOf("SECURITIES");
    // Asserted first, as the wait below reads the copy's table through this pointer.
    ASSERT_NE(copy, nullptr);
    const std::multiset<std::string> one{"KDRE"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(*copy->GetTable(), "ETC_SECCODE") == one; }, kWaitMs))
        << Shown(*copy->GetTable(), "ETC_SECCODE").size();
    // The first window shows every instrument again once the server's
    // answer to the filter sent again is in.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Shown(*Doc("SECURITIES")->GetTable(), "ETC_SECCODE").size() == 29u; }, kWaitMs))
        << Shown(*Doc("SECURITIES")->GetTable(), "ETC_SECCODE").size();
}

TEST_F(AssembledInstruments, AnOrdersWindowExportsToAWorkbookAndFollowsTheTable)
{
    ASSERT_NE(app->ShowTableWindow("SHORDERS"), nullptr);
    CBrokerDoc* doc = Doc("SHORDERS");
    // The cells checked below depend on exactly three orders being there when the export begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(*doc->GetTable(), "ETC_ORDERNO").size() == 3; }, kWaitMs));
    const std::filesystem::path folder = dir / "books";
    std::filesystem::create_directories(folder);
    // The settings are collected, changed and applied as a whole, so the window keeps all that is
    // not about the export.
    STableWindowSettings settings = doc->CollectTableSettings();
    settings.exports.excelExport = true;
    settings.exports.excelDir = folder.string() + "/";
    // Given without an extension, the book is written as orders.xlsx, the name the test looks for.
    settings.exports.excelBook = "orders";
    settings.exports.excelX = 2;
    settings.exports.excelY = 3;
    doc->ApplyTableSettings(settings);

    const std::filesystem::path file = folder / "orders.xlsx";
    // Unpacks the file anew at each call, so that the waits see what the latest export wrote.
    auto sheet = [&] { return Unzip(file, "xl/worksheets/sheet1.xml"); };
    // Captions in sheet row Y + 1 from column X + 1 (C4); three orders below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet().find("r=\"C7\"") != std::string::npos; }, kWaitMs)) << sheet();
    EXPECT_NE(sheet().find("<c r=\"C4\" t=\"inlineStr\">"), std::string::npos);
    // The two absent cells mark the edges of the block: nothing in the column left of C, and
    // nothing in row 8, since the captions take row 4 and the orders rows 5 to 7.
    EXPECT_EQ(sheet().find("r=\"B4\""), std::string::npos);
    EXPECT_EQ(sheet().find("r=\"C8\""), std::string::npos);
    EXPECT_NE(sheet().find("<t>Номер</t>"), std::string::npos);
    EXPECT_NE(sheet().find("<t>900001</t>"), std::string::npos);
    // The sheet is named after the table's caption.
    EXPECT_NE(Unzip(file, "xl/workbook.xml").find("name=\"Заявки\""), std::string::npos)
        << Unzip(file, "xl/workbook.xml");

    // A new order reaches the workbook at a later poll.
    ASSERT_TRUE(group->WithMarket(
        [](testing::Market& m) { return m.BookClientOrder("DEMO", "TQBR", "SVTL", "L01-00000F00", "MC0000100000"); }));
    // The fourth order takes the next row, 7 + 1 = 8, which was checked to be empty before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet().find("r=\"C8\"") != std::string::npos; }, kWaitMs));
}

TEST_F(AssembledInstruments, AForeignWorkbookIsNotOverwrittenAndTheJournalSaysSoOnce)
{
    ASSERT_NE(app->ShowTableWindow("SHORDERS"), nullptr);
    CBrokerDoc* doc = Doc("SHORDERS");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(*doc->GetTable(), "ETC_ORDERNO").size() == 3; }, kWaitMs));
    const std::filesystem::path file = dir / "mine.xlsx";
    // Written before the export is switched on, so its first attempt already meets a file that the
    // terminal did not make.
    test::WriteFile(file, "the user's own workbook");
    STableWindowSettings settings = doc->CollectTableSettings();
    settings.exports.excelExport = true;
    settings.exports.excelDir = dir.path().string() + "/";
    // Here the name carries its extension and is used as it stands, unlike "orders" in the test
    // before.
    settings.exports.excelBook = "mine.xlsx";
    doc->ApplyTableSettings(settings);

    // The message contains the full path, so journal lines about other files do not add to the
    // count.
    const std::string told =
        W("Экспорт в Excel: файл '") + file.string() + W("' создан не терминалом и не будет перезаписан");
    ASSERT_TRUE(QTest::qWaitFor([&] { return JournalLinesWith(told) == 1; }, kWaitMs));
    // Later changes of the table try again, without telling again.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(group->WithMarket([](testing::Market& m) {
            return m.BookClientOrder("DEMO", "TQBR", "SVTL", "L01-00000F00", "MC0000100000");
        }));
    // Three orders and the two new ones make five: the table has changed, which gives the export a
    // reason to try again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(*doc->GetTable(), "ETC_ORDERNO").size() == 5; }, kWaitMs));
    // That something does not happen cannot be awaited as an event, so a fixed time is given in
    // which a second message could still appear.
    QTest::qWait(300);
    EXPECT_EQ(JournalLinesWith(told), 1);
    // The content is compared as a whole, so even a partly written file would be noticed.
    EXPECT_EQ(test::ReadFile(file), "the user's own workbook");
}

TEST_F(AssembledInstruments, QuickActionsOpenTheBookAndTheChartNamedByBoardAndCode)
{
    ChartKeyLog charts;
    // The program's own openers are copied and just the one for charts is replaced, so the book
    // still opens in a real window while chart requests are merely recorded by their key.
    shell::WindowOpeners openers = app->Openers();
    openers.charts = &charts;
    app->SetWindowOpeners(openers);
    ui::testing::DialogScript script;
    // Queues the answers for one search: the menu command and the dialog in which the instrument
    // is right-clicked. They are used up by that search, so this is called again before the next
    // one.
    const auto chooseKdre = [](unsigned command, ui::testing::DialogScript& s) {
        s.AnswerMenu(command);
        s.OnDialog(DlgSecuritiesQuickAction::kDialogId, [](ui::Dialog& d) {
            auto* list = d.Control<shell::SecuritiesQuickActionListCtrl>(DlgSecuritiesQuickAction::kList);
            QTreeWidgetItem* kdre = nullptr;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == "KDRE") kdre = list->topLevelItem(i);
            ASSERT_NE(kdre, nullptr);
            list->setCurrentItem(kdre);
            QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualItemRect(kdre).center());
            ui::testing::Click(d, ui::IDCANCEL);
        });
    };
    shell::CMainFrame* frame = app->GetMainFrame();
    frame->Panels().SearchBox().SetSearchText(W("Кедр"));
    // "Показать котировки": the book of board and code, with its rows.
    chooseKdre(shell::ID_SEARCH_SHOW_QUOTES, script);
    EXPECT_TRUE(frame->ExecuteCommand(shell::ID_SEARCH_FIND));
    // The key is "BIDS", the board "TQBR" and the code padded with blanks to 12 characters: "KDRE"
    // and 8 blanks.
    const std::string book = "BIDSTQBRKDRE        ";
    ASSERT_NE(Doc(book), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Model(book) && Model(book)->rowCount() == 10; }, kWaitMs));
    // No book may be opened under the code alone, without its board.
    EXPECT_EQ(Doc("BIDSKDRE"), nullptr);
    // "Построить график": the chart of the same key.
    chooseKdre(shell::ID_SEARCH_BUILD_CHART, script);
    // The search box still holds the text set above, so the same instruments are found again.
    EXPECT_TRUE(frame->ExecuteCommand(shell::ID_SEARCH_FIND));
    // The whole list is compared: one chart was asked for, by the second action, and showing the
    // quotes asked for none. The key is that of the book without "BIDS".
    EXPECT_EQ(charts.keys, std::vector<std::string>{"TQBRKDRE        "});
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::tablewindows
