// The command table walked in the running terminal: every command that the
// menus, tool bars, pop-up menus and keys of the program's windows are
// described with is reachable from a menu, a tool bar, a pop-up or a key,
// and the items carry their commands' texts.
#include <QAction>
#include <QMenuBar>
#include <QToolBar>

#include <set>

#include "platform/Cp1251.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/ModalRunner.h"
#include "terminal/chartwindows/ChartView.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/settings/TableColorsPage.h"
#include "terminal/shell/AppMenus.h"
#include "terminal/shell/InstrumentSearch.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/NewsViewer.h"
#include "terminal/shell/UserRoles.h"
#include "tests/terminal/chartwindows/WholeTerminal.h"

namespace kestra::chartwindows::test {
namespace {

struct CommandTable : WholeTerminal {
    void EditConfig(testing::TradingConfig& config) override
    {
        // A broker: the administration menu is shown to brokers.
        config.group.SetParameter("MemberType", "BROKR");
        for (const char* right : {"right_stop_orders", "right_alerts", "right_export", "right_color_schemes",
                                  "right_virtual_scr", "right_tech_analysis", "right_news"})
            config.group.parameters.emplace_back(right, "1");
    }

    // The commands of the frame's menu bar as it is now.
    void TakeMenuBar(std::set<unsigned>& into)
    {
        for (QAction* a : app->GetMainFrame()->menuBar()->actions())
            if (a->menu())
                for (unsigned id : ui::MenuCommandIds(a->menu()))
                    into.insert(id);
    }
    // The commands of every item of the pop-ups shown so far.
    void TakeShownPopups(std::set<unsigned>& into)
    {
        for (const auto& menu : script->Menus())
            for (const auto& entry : menu)
                into.insert(entry.id);
    }
    static void TakeDef(const ui::MenuDef& def, std::set<unsigned>& into)
    {
        for (unsigned id : ui::CommandIds(def))
            into.insert(id);
    }
};

// The commands the windows of the terminal are described with, by where
// they are offered.
const std::vector<unsigned> kPartCommands = {
    // The application's connection, help, window, table, filter, settings,
    // export and alert commands.
    32771,
    33017,
    33228,
    33119,
    33168,
    33076,
    33245,
    57664,
    32836,
    32784,
    32921,
    32922,
    32840,
    33013,
    32882,
    32923,
    32896,
    32819,
    57651,
    33243,
    33241,
    32786,
    33034,
    33035,
    33036,
    33037,
    33038,
    33224,
    33144,
    33212,
    32798,
    32797,
    32914,
    32901,
    33060,
    33059,
    33047,
    32854,
    32814,
    32867,
    32868,
    32869,
    32870,
    32871,
    32872,
    32873,
    32875,
    32876,
    32877,
    32879,
    33155,
    33156,
    33157,
    33158,
    33162,
    33178,
    33230,
    33044,
    32781,
    32919,
    32898,
    32900,
    32904,
    32906,
    // The new-order commands.
    32980,
    32964,
    33063,
    33242,
    33048,
    33289,
    33055,
    32983,
    32981,
    32982,
    32975,
    33122,
    32918,
    32979,
    32977,
    32976,
    33238,
    32978,
    33273,
    33066,
    33248,
    33249,
    33272,
    33197,
    33283,
    33284,
    33285,
    33286,
    33287,
    33014,
    33057,
    33015,
    33016,
    33201,
    33231,
    33209,
    33210,
    33222,
    33221,
    33220,
    32907,
    // The main frame's own commands and its bars (33090, 33182 and 33185 are
    // the places of the search box and the alert labels, not commands).
    32782,
    32952,
    33079,
    33116,
    33192,
    33181,
    33091,
    // The instrument search and its results.
    33106,
    33095,
    33096,
    33097,
    33101,
    33104,
    33102,
    33112,
    // Table windows and their pop-up.
    32789,
    32960,
    32959,
    32961,
    32818,
    57652,
    33087,
    32823,
    33189,
    32899,
    32884,
    32885,
    32805,
    33208,
    33073,
    33074,
    33046,
    33194,
    32791,
    32792,
    33175,
    33176,
    33171,
    33180,
    33056,
    33274,
    33233,
    32845,
    32958,
    32955,
    32956,
    // Charts: the pop-up, the tool bar, the period and Fibonacci pop-ups, the keys.
    33024,
    33025,
    33020,
    33021,
    33022,
    33018,
    33123,
    32986,
    32987,
    32988,
    33012,
    33081,
    33040,
    33130,
    32902,
    33027,
    32998,
    33003,
    33002,
    33001,
    33004,
    33257,
    33259,
    33260,
    33009,
    33011,
    33006,
    33007,
    33008,
    33125,
    33140,
    33142,
    33032,
    33190,
    // The order window's pocket and the test-order generator's key.
    32925,
    32926,
    33058,
    33214,
    // The news viewer's buttons and the colour pages' OK menu.
    33053,
    33049,
    33050,
    33054,
    33052,
    33262,
    33266,
    33265,
};

TEST_F(CommandTable, EveryCommandIsOnAMenuABarAPopupOrAKey)
{
    std::set<unsigned> reachable;
    // The menus without a window and with a table window active.
    TakeMenuBar(reachable);
    // What this broker's menus leave out, other users have in theirs: a
    // firm's staff member on the derivatives market, and a user of the
    // market that trades swaps. The same menu, trimmed as the program trims
    // it at login, for each of them.
    for (const int marketMode : {0, 2}) {
        shell::CommandContext user;
        user.loggedIn = user.hasSession = true;
        user.role = std::string(shell::kRoleFirm);
        user.derivativesFirm = "FIRM01";
        user.interfaceVersion = SVersion(15, 2);
        user.marketMode = marketMode;
        ui::MenuDef menu = shell::MainMenu();
        shell::ApplyRightsToMenu(menu, user);
        TakeDef(menu, reachable);
    }
    tablewindows::CBrokerDoc* securities = OpenWithRows("SECURITIES");
    ASSERT_NE(securities, nullptr);
    app->ActivateDocument(securities);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->GetMainFrame()->ActiveChild() == securities->GetFrame(); }, kWaitMs));
    TakeMenuBar(reachable);
    // The tool bars and the keys of the frame.
    shell::CMainFrame* frame = app->GetMainFrame();
    for (QToolBar* bar : {frame->MainToolBar(), frame->ChartToolBar(), frame->SearchBar(), frame->AlertsBar()})
        for (QAction* a : bar->actions())
            if (unsigned id = ui::CommandIdOf(a)) reachable.insert(id);
    for (QAction* key : frame->Keys().Actions())
        reachable.insert(frame->Keys().CommandFor(key->shortcut()));
    // The pop-ups the program shows: the table windows', the chart's and
    // the new-order button's.
    for (const char* table :
         {"SECURITIES", "SHORDERS", "MEMBERSPOSITIONS", "RECVCONFIRMORDERS", "HISTORDERS", "BIDSTQBRKDRE        "}) {
        script->AnswerMenu(0);
        app->TrackPopupMenu(app->TablePopupMenuFor(table), 10, 10);
    }
    script->AnswerMenu(0);
    app->TrackPopupMenu(app->ChartPopupMenuFor(), 10, 10);
    script->AnswerMenu(0);
    EXPECT_TRUE(frame->ExecuteCommand(shell::cmd::kNewOrderButton));
    TakeShownPopups(reachable);
    // Pop-ups and bars of windows opened elsewhere: the search's and its
    // results', the chart's period and Fibonacci choices, the pocket's, the
    // colour pages' OK menu and the news viewer's buttons.
    TakeDef(shell::SearchMenuTemplate(), reachable);
    TakeDef(shell::QuickActionMenu("KDRE", false), reachable);
    TakeDef(ChartPeriodMenu(), reachable);
    TakeDef(ChartFibonacciMenu(), reachable);
    TakeDef(orderforms::PocketPopupMenu(), reachable);
    for (unsigned id :
         {settings::ID_SETTINGS_APPLY_CLOSE, settings::ID_SETTINGS_APPLY_ALL, settings::ID_SETTINGS_APPLY_NEW,
          shell::ID_NEWS_FIRST, shell::ID_NEWS_PREV, shell::ID_NEWS_NEXT, shell::ID_NEWS_LAST, shell::ID_NEWS_WRAP})
        reachable.insert(id);

    std::vector<unsigned> missing;
    for (unsigned id : kPartCommands)
        if (!reachable.contains(id)) missing.push_back(id);
    EXPECT_EQ(missing, std::vector<unsigned>{});
    EXPECT_EQ(script->Problems(), std::vector<std::string>{});
}

TEST_F(CommandTable, TheItemsCarryTheirCommandsTexts)
{
    tablewindows::CBrokerDoc* securities = OpenWithRows("SECURITIES");
    ASSERT_NE(securities, nullptr);
    script->AnswerMenu(0);
    app->TrackPopupMenu(app->TablePopupMenuFor("SECURITIES"), 10, 10);
    ASSERT_EQ(script->Menus().size(), 1u);
    const auto text = [&](unsigned id) {
        for (const auto& entry : script->Menus().back())
            if (entry.id == id) return entry.text;
        return std::string("<none>");
    };
    EXPECT_EQ(text(32959), W("Выровнять по &заголовку"));
    EXPECT_EQ(text(32960), W("Выровнять по &данным"));
    EXPECT_EQ(text(32961), W("Выровнять по данным &и заголовку"));
    EXPECT_EQ(text(33087), W("Поиск...\tCtrl+F"));
    EXPECT_EQ(text(33046), W("&Снять выделенные заявки\tF8"));
    EXPECT_EQ(text(32885), W("Формат...\tF9"));
    // The open-table command of the menu bar, its key shown as written.
    QAction* open = app->GetMainFrame()->Actions().Find(shell::cmd::kOpenTables);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QString::fromUtf8("Открыть...\tCtrl + O"));
    EXPECT_EQ(script->Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::chartwindows::test
