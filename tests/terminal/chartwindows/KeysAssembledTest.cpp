// The keys of the terminal, pressed on its main window as a trader presses
// them, with the window they act on active and after pop-up menus have come
// and gone: each runs its command through the command table and its rule
// (F8 withdraws the active order of the row at the trading double, a key
// whose command is disabled does nothing).
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMdiArea>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/charts/model/ChartData.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/chartwindows/BuildChartDlg.h"
#include "terminal/chartwindows/ChartDoc.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/TestOrdersDlg.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/settings/ConfigTree.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/AppMenus.h"
#include "terminal/shell/ChatMsgDlg.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/OpenTablesDlg.h"
#include "terminal/tablewindows/SelectAccountDlg.h"
#include "terminal/tablewindows/TableDialogs.h"
#include "tests/common/MessageWatch.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/terminal/chartwindows/WholeTerminal.h"

namespace kestra::chartwindows::test {
namespace {

using ui::testing::DialogScript;

const std::string kKdre = "TQBRKDRE        ";

struct TerminalKeys : WholeTerminal {
    void EditConfig(testing::TradingConfig& config) override
    {
        // A broker with the rights the keys' commands ask for.
        config.group.SetParameter("MemberType", "BROKR");
        for (const char* right : {"right_stop_orders", "right_virtual_scr", "right_export", "right_color_schemes"})
            config.group.parameters.emplace_back(right, "1");
    }
    void EditMarket(testing::MarketData& market) override
    {
        // Clients to choose among in the extra-account window.
        for (testing::ReferenceBlock& block : market.references)
            if (block.name == "accounts")
                block.rows.push_back(W("MC0000200000^Второй клиент^L01-00000F01^1^^Д-002^20240103"));
    }

    shell::CMainFrame* Frame() { return app->GetMainFrame(); }
    // The poll answers the terminal has read, as its main window is told of
    // each; made before the login, it counts every one.
    kestra::test::MessageWatch pollAnswersRead{
        ::CDataStorage::kServerMessage,
        [](const QObject&, const platform::Message& m) { return m.wparam == ::CDataStorage::kPollHeaderRead; }};
    // A pop-up menu shown and dismissed, as a right click and Esc leave it:
    // the table window's, the chart's or, without either, the new-order one.
    void PopupComesAndGoes()
    {
        script->AnswerMenu(0);
        ui::ChildFrame* active = Frame()->ActiveChild();
        ui::Document* doc = active ? active->GetActiveDocument() : nullptr;
        if (auto* table = dynamic_cast<tablewindows::CBrokerDoc*>(doc))
            app->TrackPopupMenu(app->TablePopupMenuFor(table->TableName()), 20, 20);
        else if (dynamic_cast<CChartDoc*>(doc))
            app->TrackPopupMenu(app->ChartPopupMenuFor(), 20, 20);
        else
            app->TrackPopupMenu(shell::NewStopOrderPopup(), 20, 20);
    }
    // The key pressed on the main window, after a pop-up came and went: on
    // the widget with the keyboard focus (the active table's grid), as a
    // keyboard sends it.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        PopupComesAndGoes();
        QApplication::setActiveWindow(Frame());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        ui::ChildFrame* active = Frame()->ActiveChild();
        if (active && active->GetActiveView()) active->GetActiveView()->setFocus();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == Frame() ? focus : Frame(), static_cast<Qt::Key>(key), modifiers);
    }
    void Activate(ui::Document* doc)
    {
        ASSERT_NE(doc, nullptr);
        app->ActivateDocument(doc);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Frame()->ActiveChild() == doc->GetFrame(); }, kWaitMs));
    }
    // One cell of the row of a table window whose column holds the text.
    int SelectCellOf(std::string_view table, std::string_view column, std::string_view text)
    {
        tablewindows::CBrokerDoc* doc = TableDoc(table);
        CTableData* t = doc ? doc->GetTable() : nullptr;
        if (!t) return -1;
        int found = -1;
        {
            std::lock_guard lock(t->GetRowsLock());
            for (int line = 0; line < t->GetView().GetCount() && found < 0; ++line) {
                const CTRow* row = t->GetRowSet()->GetRow(t->GetView().GetRowIndex(line));
                const std::string* cell = row->GetTextByName(column);
                if (cell && Trim(*cell) == text) found = line;
            }
        }
        if (found >= 0) Grid(table)->setCurrentIndex(Grid(table)->model()->index(found, 1));
        return found;
    }
    orders::COrderData* Order() { return orders->Window().CurrentOrder(); }
    int SettingsPageShown()
    {
        settings::CConfigFrame* frame = settings::CConfigSettings::FindSettingsFrame();
        ui::SettingsPage* page = frame ? frame->Panes()->Page() : nullptr;
        return page ? page->FormId() : 0;
    }
};

TEST_F(TerminalKeys, TableWindowKeysRunTheirCommandsOnTheRowInFocus)
{
    tablewindows::CBrokerDoc* securities = OpenWithRows("SECURITIES", 20);
    tablewindows::CBrokerDoc* shorders = OpenWithRows("SHORDERS", 3);
    ASSERT_TRUE(securities && shorders);

    // Ctrl + O: the open-table dialog.
    script->Answer(tablewindows::CDlgOpenTables::kDialogId, ui::IDCANCEL);
    Activate(securities);
    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_FALSE(script->Dialogs().empty());
    EXPECT_EQ(script->Dialogs().back().dialogId, tablewindows::CDlgOpenTables::kDialogId);

    // Ctrl+F: the grid search over the active window; without a focus cell
    // it starts at the first data row and takes the focus to the match.
    Grid("SECURITIES")->setCurrentIndex({});
    script->OnDialog(tablewindows::DlgGridSearch::kDialogId, [](ui::Dialog& d) {
        ui::testing::Type(d, tablewindows::DlgGridSearch::kTextId, W("кедр-энерго"));
        ui::testing::Click(d, tablewindows::DlgGridSearch::kFindNextId);
        ui::testing::Click(d, tablewindows::DlgGridSearch::kCancelId);
    });
    Press(Qt::Key_F, Qt::ControlModifier);
    const QModelIndex found = Grid("SECURITIES")->currentIndex();
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(found.data().toString(), QString::fromUtf8("Кедр-Энерго"));
    EXPECT_TRUE(script->Boxes().empty()) << "found: no box";

    // Ctrl+P: the print dialog of the grid kit's print.
    bool printDialog = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->inherits("QPrintDialog")) {
            printDialog = true;
            dialog->reject();
        }
    });
    Press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(printDialog);

    // F2 and Ctrl+F2 on an instrument's row: new orders pre-filled from it.
    Activate(securities);
    ASSERT_GE(SelectCellOf("SECURITIES", "ETC_SECCODE", "KDRE"), 0);
    Press(Qt::Key_F2);
    ASSERT_NE(Order(), nullptr);
    EXPECT_EQ(Order()->GetKind(), 0);
    EXPECT_EQ(Order()->GetAction(), orders::kActionEnter);
    EXPECT_EQ(Order()->GetParamValue("SecurityKey"), kKdre);
    Activate(securities);
    ASSERT_GE(SelectCellOf("SECURITIES", "ETC_SECCODE", "KDRE"), 0);
    Press(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(Order()->GetKind(), 7);

    // F9: the window's own "Формат" page.
    Activate(securities);
    Press(Qt::Key_F9);
    EXPECT_EQ(SettingsPageShown(), settings::page::kTableFormat);

    // F4 on the active order's row: its change in the order window; then the
    // order window's own keys: the test-order generator over its form.
    Activate(shorders);
    ASSERT_GE(SelectCellOf("SHORDERS", "ETC_ORDERNO", "900001"), 0);
    Press(Qt::Key_F4);
    ASSERT_NE(Order(), nullptr);
    EXPECT_EQ(Order()->GetAction(), orders::kActionChange);
    EXPECT_EQ(Order()->GetParamValue("OrderNum"), "900001");
    ASSERT_NE(orders->Window().Window(), nullptr);
    Activate(orders->Window().Window()->GetDocument());
    script->Answer(orderforms::IDD_TEST_ORDERS, ui::IDCANCEL);
    Press(Qt::Key_O, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(script->Dialogs().back().dialogId, orderforms::IDD_TEST_ORDERS);

    // F8 on it: asked once, then withdrawn at the double.
    Activate(shorders);
    ASSERT_GE(SelectCellOf("SHORDERS", "ETC_ORDERNO", "900001"), 0);
    script->AnswerBox(ui::IDYES);
    const std::size_t boxes = script->Boxes().size();
    Press(Qt::Key_F8);
    ASSERT_EQ(script->Boxes().size(), boxes + 1);
    EXPECT_EQ(script->Boxes().back().text, W("Снять 1 выбранных заявок?\n№900001, цена 144.00"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const std::string& text : OrderTexts())
                if (text.find("WD_ORDER_BY_NUMBER") != std::string::npos && text.find("900001") != std::string::npos)
                    return true;
            return false;
        },
        kWaitMs));
    EXPECT_EQ(script->Problems(), std::vector<std::string>{});
}

TEST_F(TerminalKeys, MainWindowKeysRunTheirCommandsWhenTheirRulesAllowThem)
{
    // F1: the help file, missing from the program folder.
    Press(Qt::Key_F1);
    ASSERT_FALSE(script->Boxes().empty());
    EXPECT_EQ(script->Boxes().back().text.rfind(W("Файл справки "), 0), 0u) << script->Boxes().back().text;

    // F5 wakes the storage worker: a poll goes out at once although the
    // refresh period is ten minutes.
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config();
    config.SetRefreshTime(600000);
    const auto polls = [&] {
        std::size_t n = 0;
        for (const std::string& text : server->CommandTexts())
            n += !text.empty() && text[0] == 'x' ? 1 : 0;
        return n;
    };
    // With two polls unanswered a wake sends none (the poll limit): each F5
    // comes once the terminal has read the answer to every poll the double
    // has had. Polls still on their way to the double are left: were they
    // two, that F5 would bring none, but they reach the double all the same.
    const auto answersRead = [&] {
        return QTest::qWaitFor([&] { return pollAnswersRead.Count() >= polls(); }, kWaitMs);
    };
    // The worker may already be waiting with the new period, or still be in a
    // cycle of the old one: a first F5 (or that cycle's poll) brings a poll,
    // after which the worker waits ten minutes.
    ASSERT_TRUE(answersRead()) << pollAnswersRead.Count() << " of " << polls();
    const std::size_t before = polls();
    Press(Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return polls() > before; }, kWaitMs));
    ASSERT_TRUE(answersRead()) << pollAnswersRead.Count() << " of " << polls();
    const std::size_t waiting = polls();
    Press(Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return polls() > waiting; }, kWaitMs));

    // F7: the chart of a stock-market instrument, through the build-chart dialog.
    script->Answer(CBuildChartDlg::kDialogId, ui::IDCANCEL);
    Press(Qt::Key_F7);
    EXPECT_EQ(script->Dialogs().back().dialogId, CBuildChartDlg::kDialogId);

    // Ctrl+F9: the settings window on its connection page.
    Press(Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(SettingsPageShown(), settings::page::kConnection);

    // Ctrl+M: the message to another user.
    script->Answer(IDD_CHAT_MESSAGE, ui::IDCANCEL);
    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(script->Dialogs().back().dialogId, IDD_CHAT_MESSAGE);

    // Ctrl+A: the extra-account window of a broker with two clients.
    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(tables->IsExtraAccountWindowOpen());
    auto* extra = Frame()->findChild<tablewindows::CDlgSelectAccount*>();
    ASSERT_NE(extra, nullptr);
    // The terminal's keys work while that window has the focus.
    script->Answer(IDD_CHAT_MESSAGE, ui::IDCANCEL);
    QApplication::setActiveWindow(extra);
    QTest::keyClick(extra, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(script->Dialogs().back().dialogId, IDD_CHAT_MESSAGE);
    EXPECT_EQ(std::count_if(script->Dialogs().begin(), script->Dialogs().end(),
                            [](const auto& d) { return d.dialogId == IDD_CHAT_MESSAGE; }),
              2);
    ui::testing::Click(*extra, ui::IDCANCEL);
    EXPECT_FALSE(tables->IsExtraAccountWindowOpen());

    // Ctrl+T: a money transfer (kind 25 on the stock market); Ctrl+S, a swap
    // order, only on the market of mode 2: its key does nothing here.
    Press(Qt::Key_T, Qt::ControlModifier);
    ASSERT_NE(Order(), nullptr);
    EXPECT_EQ(Order()->GetKind(), 25);
    const std::size_t dialogs = script->Dialogs().size();
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Order()->GetKind(), 25);
    EXPECT_EQ(script->Dialogs().size(), dialogs);

    // F3: the screen profile "A".
    Press(Qt::Key_F3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->Settings()->CurrentProfile() == "A"; }, kWaitMs))
        << app->Settings()->CurrentProfile();
    EXPECT_EQ(script->Problems(), std::vector<std::string>{});
}

// Ctrl+M, then the addressee typed on the keyboard: a remembered nick that
// begins with it is offered, Backspace takes the offer back, and the server
// gets the message for the addressee as typed.
TEST_F(TerminalKeys, AMessageGoesToTheAddresseeAsTypedThoughARememberedNickBeginsWithIt)
{
    dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config().UseNickName("IVANOV");
    std::string offered;
    script->OnDialog(IDD_CHAT_MESSAGE, [&](ui::Dialog& d) {
        auto* addressee = d.Control<QComboBox>(IDC_CHAT_ADDRESSEE);
        ASSERT_EQ(ui::test::KeyboardFocus(*addressee), addressee);
        ui::test::TypeText("IVAN");
        offered = addressee->currentText().toStdString();
        ui::test::PressKey(Qt::Key_Backspace);
        ui::test::PressKey(Qt::Key_Tab);
        ui::test::TypeText("hello");
        ui::test::PressKey(Qt::Key_Return);
    });
    QApplication::setActiveWindow(Frame());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    ui::test::PressKey(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(script->Problems(), std::vector<std::string>{});
    EXPECT_EQ(offered, "IVANO");  // the box holds five characters
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> texts = server->CommandTexts();
            return std::find(texts.begin(), texts.end(), "cIVAN hello") != texts.end();
        },
        kWaitMs));
}

TEST_F(TerminalKeys, ChartKeysActOnTheActiveChart)
{
    ui::Document* doc = app->ShowChart(kKdre);
    auto* chart = dynamic_cast<CChartDoc*>(doc);
    ASSERT_NE(chart, nullptr);
    const auto lastDayPlaceholders = [&] {
        return chart->GetChart()->WithDays([](charts::CChartDays& d) -> std::optional<bool> {
            if (d.GetDayCount() == 0) return std::nullopt;
            return d.Days().back()->display.GetPlaceholdersOn();
        });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastDayPlaceholders().has_value(); }, kWaitMs));
    const bool at = *lastDayPlaceholders();

    // Ctrl+D adds the last day's placeholder bars, and the second takes them away.
    Activate(doc);
    Press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(lastDayPlaceholders(), std::optional<bool>(!at));
    Activate(doc);
    Press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(lastDayPlaceholders(), std::optional<bool>(at));

    // F2 in a chart: a new order of the chart's instrument.
    Activate(doc);
    Press(Qt::Key_F2);
    ASSERT_NE(Order(), nullptr);
    EXPECT_EQ(Order()->GetParamValue("SecurityKey"), kKdre);
    // Keys of table windows have no command in a chart.
    Activate(doc);
    const std::size_t boxes = script->Boxes().size();
    Press(Qt::Key_F8);
    EXPECT_EQ(script->Boxes().size(), boxes);
    EXPECT_EQ(script->Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::chartwindows::test
