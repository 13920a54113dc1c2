// The technical-analysis page in the terminal as main puts it together,
// logged in to the trading-server double of the demo market, over the chart
// window of a demo instrument: opened by the chart's command, an
// indicator added, changed and removed through its controls, the own-pane
// rule and the lower pane, and the indicator found in the chart's saved
// settings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "platform/Cp1251.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/charts/Indicator.h"
#include "terminal/chartwindows/ChartDoc.h"
#include "terminal/chartwindows/ChartView.h"
#include "terminal/chartwindows/ChartWindows.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/settings/SettingsWindows.h"
#include "terminal/settings/TechAnalysisPage.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/shell/LoginReady.h"

namespace kestra::settings {
namespace {

namespace uit = ui::testing;
using chartwindows::CChartDoc;
// An upper limit in milliseconds: the wait ends as soon as its condition holds.
constexpr int kTechWaitMs = 20000;

// Runs the whole application against a server in the same process. The server, the fake services
// and the temporary directory are declared before app, so they outlive it even when members are
// destroyed without the resets in TearDown().
struct AssembledTechPage : ::testing::Test {
    kestra::test::TempDir dir;
    std::filesystem::path before;
    std::shared_ptr<testing::TradingGroup> group;
    std::unique_ptr<testing::TradingServer> server;
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeFileDialogService files;
    ui::testing::FakeColorDialogService colors;
    std::unique_ptr<shell::CBrokerApp> app;
    std::unique_ptr<SettingsWindows> settings;
    std::unique_ptr<shell::CLoginFlow> login;
    std::unique_ptr<chartwindows::ChartWindowOpener> charts;

    // The order matters: the server must run before the profile can name its port, the parts must
    // be complete before they are moved into the application, and the openers must be set before
    // InitInstance(). A failed ASSERT leaves this method early, and TearDown() still runs.
    void SetUp() override
    {
        before = std::filesystem::current_path();
        testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(
            testing::LoadTradingConfig(kestra::test::SourceDir() / "testing/market/demo-server.ini", &config, &error))
            << error;
        testing::MarketData market;
        ASSERT_TRUE(testing::LoadMarketData(config.market, &market, &error)) << error;
        config.hello.advertised.clear();
        group = std::make_shared<testing::TradingGroup>(config.group, std::move(market));
        server = std::make_unique<testing::TradingServer>(group, config.hello);
        ASSERT_TRUE(server->Start());
        std::filesystem::create_directories(dir / "NetProfiles");
        // The file name matches the /netprofile argument given below, and the port is read from
        // the server already started.
        kestra::test::WriteFile(dir / "NetProfiles/demo.netprof",
                                "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) + "\n");
        // From here relative paths resolve inside the temporary directory. The old directory was
        // stored in before, so that TearDown() can return to it.
        std::filesystem::current_path(dir.path());

        shell::BrokerAppParts parts = shell::DefaultParts();
        tablewindows::InstallTableWindows(parts);
        InstallSettingsTemplate(parts);
        chartwindows::InstallChartWindows(parts);
        parts.installCrashHandler = false;
        // The fakes answer in place of real message boxes and file dialogs, which would otherwise
        // wait for a user.
        parts.messageBoxes = &boxes;
        parts.fileDialogs = &files;
        app = std::make_unique<shell::CBrokerApp>(std::move(parts));
        settings = std::make_unique<SettingsWindows>(*app);
        settings->SetColorDialogs(&colors);
        shell::LoginFlowServices loginServices;
        // The login flow is given a pointer to settings, so settings is created first and released
        // after it.
        loginServices.netProfileEditor = settings.get();
        login = std::make_unique<shell::CLoginFlow>(*app, std::move(loginServices));
        charts = std::make_unique<chartwindows::ChartWindowOpener>(*app);
        shell::WindowOpeners openers;
        openers.settings = settings.get();
        openers.charts = charts.get();
        app->SetWindowOpeners(openers);
        kestra::test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
        // InitInstance() returning true does not yet mean that the login is finished. qWaitFor
        // keeps the event loop running while it polls, so the login can go on, and a test body
        // starts with a ready application.
        ASSERT_TRUE(QTest::qWaitFor([this] { return kestra::test::LoggedInAndReady(*app); }, kTechWaitMs));
    }
    void TearDown() override
    {
        // app is null when SetUp() stopped before creating it. Then there is nothing to shut down,
        // and just the working directory is restored.
        if (app) {
            if (app->GetMainFrame()) app->GetMainFrame()->close();
            // The main frame is closed and the instance exited while the chart opener, login flow
            // and settings still exist. Afterwards login is released before settings, whose
            // pointer it was given, and settings outlives app.
            app->ExitInstance();
            charts.reset();
            login.reset();
            app.reset();
            settings.reset();
        }
        // Leaves the temporary directory before dir is destroyed, which happens after TearDown().
        std::filesystem::current_path(before);
    }
    // The cast is to a reference, so a settings store of another type throws std::bad_cast instead
    // of yielding null.
    CConfig& Config() { return dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config(); }

    // The chart window of the key, as the chart menu opens it.
    CChartDoc* OpenChart(const std::string& key)
    {
        auto* doc = dynamic_cast<CChartDoc*>(app->ShowChart(key));
        // A fixed size gives the panes room, so that a lower plot height of zero means a hidden
        // pane and not a window too small to show one.
        if (doc && doc->GetView()) doc->GetView()->resize(800, 500);
        // A document without a view counts as a failure too, so callers check one pointer and may
        // then use GetView() freely.
        return doc && doc->GetView() ? doc : nullptr;
    }
    // The page as the chart's "Линии теханализа..." command opens it.
    ui::SettingsPage* OpenPage(CChartDoc& doc)
    {
        // The command goes through the document, as from the menu, and the frame is then looked
        // up. The result is null when no frame is open, when it shows no page, or when the page is
        // a different one.
        doc.OnCmdMsg(chartwindows::ID_CHART_TECH_LINES);
        CConfigFrame* frame = CConfigSettings::FindSettingsFrame();
        ui::SettingsPage* page = frame ? frame->Panes()->Page() : nullptr;
        return page && page->FormId() == page::kTechAnalysis ? page : nullptr;
    }
    static void ChooseKind(ui::SettingsPage& page, const std::string& name)
    {
        auto* kind = page.Control<QComboBox>(IDC_TECH_KIND);
        // The name arrives in code page 1251 and is converted to UTF-8 and then to a QString
        // before the search. findText gives -1 for a name that is not in the list.
        uit::Choose(page, IDC_TECH_KIND, kind->findText(QString::fromStdString(cp1251::ToUtf8(name))));
    }
    static std::vector<std::string> Entries(ui::SettingsPage& page)
    {
        std::vector<std::string> out;
        auto* list = page.Control<QListWidget>(IDC_TECH_LIST);
        for (int i = 0; i < list->count(); ++i)
            out.push_back(kestra::ui::S(list->item(i)->text()));
        return out;
    }
    static std::vector<int> Types(charts::CChartData& chart)
    {
        // The indicator list is read under the chart lock. The codes come back in list order,
        // which lets the tests check positions as well as contents.
        std::lock_guard lock(chart.ChartLock());
        std::vector<int> out;
        for (const auto& i : chart.GetIndicators().GetIndicators())
            out.push_back(i->GetType());
        return out;
    }
};

TEST_F(AssembledTechPage, IndicatorsAddedThroughThePageReachTheChartsSavedSettings)
{
    // Refused values are told through a message box: the script answers it.
    uit::DialogScript script;
    CChartDoc* doc = OpenChart("TQBRKDRE        ");
    ASSERT_NE(doc, nullptr);
    chartwindows::CChartView* view = doc->GetView();
    charts::CChartData& chart = *doc->GetChart();
    ui::SettingsPage* page = OpenPage(*doc);
    ASSERT_NE(page, nullptr);
    // The tree holds the chart under "Графики" with its "Теханализ" item selected.
    EXPECT_EQ(kestra::ui::S(CConfigSettings::FindSettingsFrame()->Tree()->CurrentItem()->text(0)), W("Теханализ"));

    // A chart without indicators: the first kind, its one parameter, nothing chosen.
    EXPECT_EQ(kestra::ui::S(page->Control<QComboBox>(IDC_TECH_KIND)->currentText()), W("Простое скользящее среднее"));
    EXPECT_EQ(kestra::ui::S(page->Control<QLabel>(IDC_TECH_LABEL1)->text()), W("Период:"));
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_TECH_PARAM1)->text()), "5");
    // The parameter edits have consecutive ids, so adding 1 gives the second edit. isVisibleTo
    // asks whether the control would show if the page did, so the result does not depend on the
    // state of the windows above it.
    EXPECT_FALSE(page->Control(IDC_TECH_PARAM1 + 1)->isVisibleTo(page));
    EXPECT_FALSE(page->Control(IDC_TECH_APPLY)->isEnabled());
    EXPECT_FALSE(page->Control(IDC_TECH_REMOVE)->isEnabled());

    // Bollinger bands with their defaults: over the prices, the lower pane as it was.
    ChooseKind(*page, W("Ленты Боллинджера"));
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_TECH_PARAM1 + 1)->text()), "2.1");
    uit::Click(*page, IDC_TECH_ADD);
    // 103 is the type code of the Bollinger bands. An indicator drawn over the prices leaves
    // splitMode at 0.
    EXPECT_EQ(Types(chart), std::vector<int>{103});
    EXPECT_EQ(chart.view.splitMode, 0);
    EXPECT_TRUE(page->Control(IDC_TECH_REMOVE)->isEnabled());

    // RSI opens the lower pane at 0.6 of the height.
    ChooseKind(*page, W("Индикатор RSI"));
    // Picking another kind makes the edits describe a new indicator, so they cannot be applied to
    // the Bollinger entry, which is still selected in the list.
    EXPECT_FALSE(page->Control(IDC_TECH_APPLY)->isEnabled());
    EXPECT_EQ(page->Control<QListWidget>(IDC_TECH_LIST)->currentRow(), 0) << "the list keeps its selection";
    uit::Type(*page, IDC_TECH_PARAM1, "14");
    uit::Click(*page, IDC_TECH_ADD);
    EXPECT_EQ(Types(chart), (std::vector<int>{103, 109}));
    EXPECT_EQ(chart.view.splitMode, 1);
    EXPECT_DOUBLE_EQ(chart.view.splitPos, 0.6);
    // The mask is 4 while the RSI has the lower pane. The end of this test finds 2 again once no
    // pane indicator is left.
    EXPECT_EQ(doc->Panes().lower.drawMask, 4);
    EXPECT_GT(view->LowerPlot()->height(), 0) << "the window shows the lower pane";

    // MACD would take the RSI's pane: No keeps everything, Yes replaces it.
    ChooseKind(*page, W("Индикатор MACD"));
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    boxes.Script(ui::IDNO);
    uit::Click(*page, IDC_TECH_ADD);
    EXPECT_EQ(Types(chart), (std::vector<int>{103, 109}));
    ASSERT_FALSE(boxes.calls.empty());
    EXPECT_EQ(boxes.calls.back().text, W("Данный индикатор заменит 'Индикатор RSI'. Продолжить?"));
    boxes.Script(ui::IDYES);
    uit::Click(*page, IDC_TECH_ADD);
    // The new indicator takes the place of the RSI, code 109, while the Bollinger bands stay
    // first. The chart holds one own-pane indicator at a time.
    EXPECT_EQ(Types(chart), (std::vector<int>{103, 105}));
    EXPECT_EQ(Entries(*page), (std::vector<std::string>{W("Ленты Боллинджера"), W("Индикатор MACD")}));

    // A width of 11 is refused and changes nothing.
    uit::Type(*page, IDC_TECH_WIDTH, "11");
    uit::Click(*page, IDC_TECH_APPLY);
    // The two replacement questions went to the fake service in boxes, so this refusal is the
    // first box the script sees.
    EXPECT_EQ(script.Boxes().size(), 1u);
    {
        std::lock_guard lock(chart.ChartLock());
        // Index 1 is the MACD just added, which is also the entry that Apply works on. Its width
        // is still the initial 1.
        EXPECT_EQ(chart.GetIndicators().GetIndicators()[1]->GetWidth(), 1);
    }
    uit::Type(*page, IDC_TECH_WIDTH, "3");
    uit::Click(*page, IDC_TECH_APPLY);
    {
        // The braces release the chart lock before the page is driven again.
        std::lock_guard lock(chart.ChartLock());
        EXPECT_EQ(chart.GetIndicators().GetIndicators()[1]->GetWidth(), 3);
    }

    // The chart's saved settings hold both indicators.
    doc->SaveSettings(false, false);
    // The section is looked up by the document's own name. The keys inside are numbered from zero
    // in list order, so Indicator1 is the MACD with its width of 3.
    const IniSection* saved = Config().GetUserFile().FindSection(doc->OwnSection());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(IniSectionGet(*saved, "IndicatorsCount"), "2");
    EXPECT_EQ(IniSectionGet(*saved, "Indicator0_type"), "103");
    EXPECT_EQ(IniSectionGet(*saved, "Indicator1_type"), "105");
    EXPECT_EQ(IniSectionGet(*saved, "Indicator1_width"), "3");

    // Removing the only pane indicator hides the lower pane again.
    uit::Click(*page, IDC_TECH_REMOVE);
    // The removal took the chosen entry, the MACD, and not the first in the list. With no pane
    // indicator left, splitPos goes back to 1.0 and the prices have the full height.
    EXPECT_EQ(Types(chart), std::vector<int>{103});
    EXPECT_EQ(chart.view.splitMode, 0);
    EXPECT_DOUBLE_EQ(chart.view.splitPos, 1.0);
    EXPECT_EQ(doc->Panes().lower.drawMask, 2);
    EXPECT_EQ(view->LowerPlot()->height(), 0);
    EXPECT_FALSE(page->Control(IDC_TECH_REMOVE)->isEnabled());
    // The entry removed takes its choice along: the one left is neither
    // current nor highlighted until the trader clicks it, which chooses it.
    auto* list = page->Control<QListWidget>(IDC_TECH_LIST);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentRow(), -1) << "the entry left became current by the removal";
    EXPECT_TRUE(list->selectedItems().isEmpty()) << "the entry left was highlighted by the removal";
    // The click goes to the viewport, which receives a list's mouse events. visualItemRect is in
    // viewport coordinates too, so its centre hits the entry.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_TRUE(page->Control(IDC_TECH_REMOVE)->isEnabled()) << "a click on the entry left did not choose it";
}

// A chart's indicators whose parameters are longer than the page's edits
// let the trader type (a period of 1000 in three digits, a deviation of
// 12.345678 in seven characters) show whole; "Применить" keeps the deviation
// whole and names the period, which stays 1000: never the cut 100.
TEST_F(AssembledTechPage, ParametersLongerThanTheirEditsShowWholeAndAreNeverCut)
{
    uit::DialogScript script;
    CChartDoc* doc = OpenChart("TQBRKDRE        ");
    ASSERT_NE(doc, nullptr);
    charts::CChartData& chart = *doc->GetChart();
    {
        std::lock_guard lock(chart.ChartLock());
        // The indicators are put straight into the chart, because a period of 1000 cannot be typed
        // into the three-digit edit. This happens before OpenPage(), so the page finds them when
        // it loads.
        chart.GetIndicators().Add(std::make_unique<CSimpleMovingAverageIndicator>(1000, 0, 1));
        chart.GetIndicators().Add(std::make_unique<CBollingerBandsIndicator>(5, 12.345678, 2.1, 0, 1));
    }
    ui::SettingsPage* page = OpenPage(*doc);
    ASSERT_NE(page, nullptr);
    auto* list = page->Control<QListWidget>(IDC_TECH_LIST);
    ASSERT_EQ(list->count(), 2);
    // The first indicator is already chosen when the page opens, so its period shows without a
    // click.
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_TECH_PARAM1)->text()), "1000");
    // Just the width is changed, but Apply checks the period in its edit as well. 1000 is above
    // 999, so the whole change is refused and the width stays 1 along with the period.
    uit::Type(*page, IDC_TECH_WIDTH, "2");
    uit::Click(*page, IDC_TECH_APPLY);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, W("Введите число от 0 до 999."));
    {
        std::lock_guard lock(chart.ChartLock());
        EXPECT_EQ(chart.GetIndicators().GetIndicators()[0]->GetPeriods(), 1000);
        EXPECT_EQ(chart.GetIndicators().GetIndicators()[0]->GetWidth(), 1);
    }

    // Choosing the second entry loads its values into the same edits. The second edit now holds
    // the upper deviation.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_TECH_PARAM1 + 1)->text()), "12.345678");
    uit::Type(*page, IDC_TECH_WIDTH, "2");
    uit::Click(*page, IDC_TECH_APPLY);
    // The count is still the one box from the refused period, so this Apply raised no new one.
    EXPECT_EQ(script.Boxes().size(), 1u) << "the whole deviation was refused";
    std::lock_guard lock(chart.ChartLock());
    // The upper deviation is read through the concrete class, hence the cast. The pointer belongs
    // to the chart's list and is used while the lock taken above is held.
    const auto* bands = dynamic_cast<const CBollingerBandsIndicator*>(chart.GetIndicators().GetIndicators()[1].get());
    ASSERT_NE(bands, nullptr);
    EXPECT_DOUBLE_EQ(bands->GetUpDeviation(), 12.345678);
    EXPECT_EQ(bands->GetWidth(), 2);
}

TEST(TechAnalysisRules, KindsShowTheirParametersAndDefaults)
{
    // One expected layout: how many parameters a kind shows, their default values, and which of
    // them may have a fraction. Slots beyond count hold 0 and false, as for 104, where the third
    // is unused.
    struct Row {
        int type;
        int count;
        std::array<double, 3> defaults;
        std::array<bool, 3> real;
    };
    const Row rows[] = {
        {101, 1, {5, 0, 0}, {false, false, false}},   {102, 1, {5, 0, 0}, {false, false, false}},
        {103, 3, {5, 2.1, 2.1}, {false, true, true}}, {104, 2, {5, 5.5, 0}, {false, true, false}},
        {105, 3, {12, 24, 9}, {false, false, false}}, {106, 2, {0.02, 0.2, 0}, {true, true, false}},
        {107, 1, {5, 0, 0}, {false, false, false}},   {108, 1, {5, 0, 0}, {false, false, false}},
        {109, 1, {5, 0, 0}, {false, false, false}},
    };
    for (const Row& r : rows) {
        const IndicatorKindLayout k = KindLayout(r.type);
        EXPECT_EQ(k.count, r.count) << r.type;
        EXPECT_EQ(k.defaults, r.defaults) << r.type;
        EXPECT_EQ(k.real, r.real) << r.type;
        // Each kind is also built from its defaults and read back, so KindLayout, MakeIndicator
        // and IndicatorParameters must agree on the order of the slots. For 106 that means 0.02
        // and 0.2 return in the same places, followed by 0.
        auto made = MakeIndicator(r.type, r.defaults, 0, 1);
        // Stops the test here, since the next checks dereference the pointer.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetType(), r.type);
        EXPECT_EQ(made->GetName(), IndicatorKindName(r.type));
        EXPECT_EQ(IndicatorParameters(*made), r.defaults) << r.type;
    }
    // 110 is the first code past the known kinds: the name falls back to a fixed text and no
    // object is made, so callers of MakeIndicator have to handle null.
    EXPECT_EQ(IndicatorKindName(110), W("Неизвестный индикатор!"));
    EXPECT_EQ(MakeIndicator(110, {}, 0, 1), nullptr);
}

TEST(TechAnalysisRules, ApplyTruncatesIntegerParametersAndSetsTheKindsOwn)
{
    auto macd = MakeIndicator(105, {12, 24, 9}, 0, 1);
    // All three MACD parameters are integers and lose their fraction without rounding: 10.9
    // becomes 10, 20.5 becomes 20 and 7.2 becomes 7. The last two arguments are the colour and the
    // width.
    ApplyIndicatorParameters(*macd, {10.9, 20.5, 7.2}, 255, 2);
    EXPECT_EQ(IndicatorParameters(*macd), (std::array<double, 3>{10, 20, 7}));
    // For the MACD the first parameter is also what GetPeriods() reports.
    EXPECT_EQ(macd->GetPeriods(), 10);
    EXPECT_EQ(macd->GetColor(), 255);
    EXPECT_EQ(macd->GetWidth(), 2);
    auto sar = MakeIndicator(106, {0.02, 0.2, 0}, 0, 1);
    // Both parameters of 106 are real, so 0.025 and 0.3 are kept whole. This kind has no period,
    // and GetPeriods() stays 0 after the change.
    ApplyIndicatorParameters(*sar, {0.025, 0.3, 0}, 0, 1);
    EXPECT_EQ(IndicatorParameters(*sar), (std::array<double, 3>{0.025, 0.3, 0}));
    EXPECT_EQ(sar->GetPeriods(), 0);
}

}  // namespace
}  // namespace kestra::settings
