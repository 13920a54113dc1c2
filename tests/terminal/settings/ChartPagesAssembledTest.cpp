// The "Формат" and "Шрифт и цвет" pages of a chart window in the assembled
// terminal, against the trading-server and archive-server doubles: opened by
// the chart's own commands and driven through their controls. The format
// page refuses what its rules refuse, changes the period, and the chart asks
// the archive for history at the new period; the colour page recolours the
// chart at once, copies its colours to every chart and puts them back on
// Cancel.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/charts/ChartPlot.h"
#include "terminal/charts/model/ChartData.h"
#include "terminal/chartwindows/ChartView.h"
#include "terminal/core/StrUtils.h"
#include "terminal/settings/ChartColorsPage.h"
#include "terminal/settings/ChartFormatPage.h"
#include "terminal/settings/TableColorsPage.h"
#include "terminal/settings/WindowColorsPage.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/tables/CDataStorage.h"
#include "tests/terminal/settings/DoublesTerminal.h"
#include "tests/terminal/shell/LoginReady.h"
#include "tests/terminal/tables/JournalLines.h"

namespace kestra::settings {
namespace {

namespace uit = ui::testing;
using chartwindows::CChartDoc;

const std::string kKey = "TQBRKDRE        ";
const std::string kOtherKey = "TQBRVLZV        ";
constexpr int kFifteenMinuteNumber = 30;  // the downloader's period number of 15-minute bars

struct ChartPages : test::DoublesTerminal {
    CChartDoc* Chart(const std::string& key) { return dynamic_cast<CChartDoc*>(app->FindChartDocument(key)); }
    // The chart of the key open with its archive days (a currency market's
    // chart asks for none: `days` 0).
    CChartDoc* OpenChart(const std::string& key, int days = kArchiveDays)
    {
        for (int i = 0; i < 30; ++i)
            group->Tick();
        if (!app->ShowChart(key)) return nullptr;
        const bool loaded = QTest::qWaitFor(
            [&] {
                CChartDoc* doc = Chart(key);
                return doc && doc->GetChart() &&
                       doc->GetChart()->WithDays([](charts::CChartDays& d) { return d.GetDayCount(); }) >= days;
            },
            kWaitMs);
        return loaded ? Chart(key) : nullptr;
    }
    // The page as the chart's command opens it.
    ui::SettingsPage* RunCommand(CChartDoc& doc, unsigned command, int pageId)
    {
        doc.OnCmdMsg(command);
        return CurrentPage(pageId);
    }
    bool Enabled(ui::SettingsPage& page, int id) { return page.Control(id)->isEnabled(); }
    bool ArchiveAsked(const std::string& code, int period)
    {
        const auto seen = archive->Requests();
        return std::any_of(seen.begin(), seen.end(), [&](const kestra::testing::ArchiveRequestSeen& r) {
            return r.Period == period && r.Code.find(code) != std::string::npos;
        });
    }
};

TEST_F(ChartPages, FormatPageRefusesWhatItsRulesRefuseAndItsPeriodBringsHistory)
{
    CChartDoc* doc = OpenChart(kKey);
    ASSERT_NE(doc, nullptr);
    ui::SettingsPage* page = RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(kestra::ui::S(CConfigSettings::FindSettingsFrame()->Tree()->CurrentItem()->text(0)), W("Формат"));

    // As the chart stands: five minutes, history by a number of days.
    EXPECT_EQ(page->Control<QComboBox>(IDC_CHFMT_PERIOD)->currentIndex(), 2);
    EXPECT_TRUE(page->Control<QRadioButton>(IDC_CHFMT_RANGE_DAYS)->isChecked());
    EXPECT_TRUE(Enabled(*page, IDC_CHFMT_DAYS));
    EXPECT_FALSE(Enabled(*page, IDC_CHFMT_FROM_DATE));
    EXPECT_TRUE(Enabled(*page, IDC_CHFMT_APPLY));

    // The good-day times, checked only while the time bounds are not automatic.
    EXPECT_FALSE(Enabled(*page, IDC_CHFMT_TIME_START));
    uit::Click(*page, IDC_CHFMT_AUTO_TIME);
    EXPECT_TRUE(Enabled(*page, IDC_CHFMT_TIME_START));
    const struct {
        const char* start;
        const char* end;
        bool valid;
    } times[] = {{"19:00:00", "10:15:00", false},
                 {"10:15", "19:00:00", false},
                 {"10:00:00", "24:00:00", false},
                 {"10:00:00", "18:45:00", true}};
    for (const auto& t : times) {
        uit::Type(*page, IDC_CHFMT_TIME_START, t.start);
        uit::Type(*page, IDC_CHFMT_TIME_END, t.end);
        EXPECT_EQ(Enabled(*page, IDC_CHFMT_APPLY), t.valid) << t.start << " " << t.end;
    }

    // The price bounds: cleared automatic bounds take those of the loaded days.
    EXPECT_FALSE(Enabled(*page, IDC_CHFMT_AUTO_BOUNDS));
    uit::Click(*page, IDC_CHFMT_AUTO_PRICE);
    EXPECT_TRUE(Enabled(*page, IDC_CHFMT_AUTO_BOUNDS));
    EXPECT_FALSE(Enabled(*page, IDC_CHFMT_PRICE_MAX));
    uit::Click(*page, IDC_CHFMT_AUTO_BOUNDS);
    EXPECT_TRUE(Enabled(*page, IDC_CHFMT_PRICE_MAX));
    const double highest = doc->GetChart()->WithDays([](charts::CChartDays& d) { return d.GetMaxPrice(); });
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_CHFMT_PRICE_MAX)->text()), FormatStr("%.2f", highest));
    const struct {
        const char* min;
        const char* max;
        bool autoBounds;
        bool valid;
    } bounds[] = {{"100", "100", false, false},
                  {"100,5", "100.6", false, true},
                  {"101", "100.6", false, false},
                  {"101", "100.6", true, true}};
    for (const auto& b : bounds) {
        if (page->Control<QCheckBox>(IDC_CHFMT_AUTO_BOUNDS)->isChecked() != b.autoBounds)
            uit::Click(*page, IDC_CHFMT_AUTO_BOUNDS);
        uit::Type(*page, IDC_CHFMT_PRICE_MIN, b.min);
        uit::Type(*page, IDC_CHFMT_PRICE_MAX, b.max);
        EXPECT_EQ(Enabled(*page, IDC_CHFMT_APPLY), b.valid) << b.min << " " << b.max << " " << b.autoBounds;
    }
    uit::Click(*page, IDC_CHFMT_AUTO_PRICE);
    EXPECT_TRUE(page->Control<QCheckBox>(IDC_CHFMT_AUTO_BOUNDS)->isChecked()) << "automatic scale, automatic bounds";

    // Ticks allow the current day only; one day never the current day.
    boxes.calls.clear();
    uit::Choose(*page, IDC_CHFMT_PERIOD, 0);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls.back().text, W("Для выбранного шага доступен только период \"Текущий день\""));
    EXPECT_TRUE(page->Control<QRadioButton>(IDC_CHFMT_RANGE_TODAY)->isChecked());
    EXPECT_FALSE(Enabled(*page, IDC_CHFMT_RANGE_DAYS));
    uit::Choose(*page, IDC_CHFMT_PERIOD, 6);
    EXPECT_EQ(boxes.calls.back().text, W("Для выбранного шага недоступен период \"Текущий день\""));
    EXPECT_TRUE(page->Control<QRadioButton>(IDC_CHFMT_RANGE_DAYS)->isChecked());
    EXPECT_FALSE(Enabled(*page, IDC_CHFMT_RANGE_TODAY));
    EXPECT_FALSE(Enabled(*page, IDC_CHFMT_SHOW_TODAY));

    // A hundred days of 15-minute bars is more than their 93.
    uit::Choose(*page, IDC_CHFMT_PERIOD, 3);
    uit::Type(*page, IDC_CHFMT_DAYS, "100");
    boxes.calls.clear();
    uit::Click(*page, IDC_CHFMT_APPLY);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls.back().text, W("При выбранном шаге, допустимый диапазон дней 1..93"));
    EXPECT_EQ(doc->GetChart()->GetPeriod(), 2) << "nothing reached the chart";
    EXPECT_FALSE(ArchiveAsked("KDRE", kFifteenMinuteNumber));

    // Ten days: the chart takes the period and the range and asks for its history.
    uit::Type(*page, IDC_CHFMT_DAYS, "10");
    uit::Click(*page, IDC_CHFMT_APPLY);
    EXPECT_EQ(boxes.calls.size(), 1u) << boxes.calls.back().text;
    EXPECT_EQ(doc->GetChart()->GetPeriod(), 3);
    EXPECT_EQ(doc->GetChart()->splitDays, 10);
    EXPECT_EQ(doc->GetChart()->splitPeriod, 1);
    EXPECT_EQ(doc->GetTitle(), W("Кедр-Энерго - Акции (TQBR KDRE) - График (15 минут)"));
    EXPECT_FALSE(doc->GetChart()->view.autoTime);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ArchiveAsked("KDRE", kFifteenMinuteNumber); }, kWaitMs));
}

TEST_F(ChartPages, TheSettingsWindowNamesTheChartByThePeriodChosenOnTheChart)
{
    CChartDoc* doc = OpenChart(kKey);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat), nullptr);
    CConfigFrame* frame = CConfigSettings::FindSettingsFrame();
    const auto caption = [&] { return kestra::ui::S(frame->windowTitle()); };
    const auto chartItem = [&] { return kestra::ui::S(frame->Tree()->CurrentItem()->parent()->text(0)); };
    EXPECT_EQ(caption(), W("Настройки: Кедр-Энерго - Акции (TQBR KDRE) - График (5 минут)"));

    // "1 минута" of the chart's own menu while the page is shown.
    ASSERT_TRUE(doc->GetView()->OnCmdMsg(chartwindows::kPeriodCommands[1]));
    ASSERT_EQ(doc->GetChart()->GetPeriod(), 1);
    EXPECT_EQ(caption(), W("Настройки: Кедр-Энерго - Акции (TQBR KDRE) - График (1 минута)"));
    EXPECT_EQ(chartItem(), W("Кедр-Энерго - Акции (TQBR KDRE) - График (1 минута)"));
    // Another page of the chart and the format page again.
    ASSERT_NE(RunCommand(*doc, chartwindows::ID_CHART_COLORS, page::kChartColors), nullptr);
    ASSERT_NE(RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat), nullptr);
    EXPECT_EQ(caption(), W("Настройки: Кедр-Энерго - Акции (TQBR KDRE) - График (1 минута)"));

    // "1 час" while a page of another window is shown: the chart's item
    // follows, the caption names the page shown.
    frame->Tree()->setCurrentItem(frame->Tree()->topLevelItem(1));
    ASSERT_TRUE(doc->GetView()->OnCmdMsg(chartwindows::kPeriodCommands[5]));
    EXPECT_EQ(caption(), W("Настройки: Интерфейс"));
    ASSERT_NE(RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat), nullptr);
    EXPECT_EQ(chartItem(), W("Кедр-Энерго - Акции (TQBR KDRE) - График (1 час)"));
    EXPECT_EQ(caption(), W("Настройки: Кедр-Энерго - Акции (TQBR KDRE) - График (1 час)"));
}

// The period chosen on the chart stays the chart's and its title's through
// the settings window: its pages visited and the window closed.
TEST_F(ChartPages, ClosingTheSettingsWindowKeepsThePeriodChosenOnTheChart)
{
    CChartDoc* doc = OpenChart(kKey);
    ASSERT_NE(doc, nullptr);
    const std::string oneMinute = W("Кедр-Энерго - Акции (TQBR KDRE) - График (1 минута)");
    ASSERT_TRUE(doc->GetView()->OnCmdMsg(chartwindows::kPeriodCommands[1]));
    ASSERT_EQ(doc->GetTitle(), oneMinute);
    ASSERT_NE(RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat), nullptr);
    EXPECT_EQ(CurrentPage(page::kChartFormat)->Control<QComboBox>(IDC_CHFMT_PERIOD)->currentIndex(), 1);
    ASSERT_NE(RunCommand(*doc, chartwindows::ID_CHART_TECH_LINES, page::kTechAnalysis), nullptr);
    CConfigSettings::CloseSettingsWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return CConfigSettings::FindSettingsFrame() == nullptr; }, kWaitMs));
    EXPECT_EQ(doc->GetChart()->GetPeriod(), 1);
    EXPECT_EQ(doc->GetTitle(), oneMinute);
    EXPECT_EQ(kestra::ui::S(doc->GetFrame()->windowTitle()), oneMinute);

    // The page made at five minutes; the chart's menu then chooses one
    // minute; the trader applies a change of the grid on the page and closes
    // the window: the chart keeps the minute, and its title names it.
    ASSERT_TRUE(doc->GetView()->OnCmdMsg(chartwindows::kPeriodCommands[2]));
    ui::SettingsPage* page = RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Control<QComboBox>(IDC_CHFMT_PERIOD)->currentIndex(), 2);
    ASSERT_TRUE(doc->GetView()->OnCmdMsg(chartwindows::kPeriodCommands[1]));
    uit::Type(*page, IDC_CHFMT_V_DIVISIONS, "7");
    uit::Click(*page, IDC_CHFMT_APPLY);
    CConfigSettings::CloseSettingsWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return CConfigSettings::FindSettingsFrame() == nullptr; }, kWaitMs));
    EXPECT_EQ(doc->ChartPanes().upper.axes[3].GetDivisions(), 7);
    EXPECT_EQ(doc->GetChart()->GetPeriod(), 1);
    EXPECT_EQ(doc->GetTitle(), oneMinute);
    EXPECT_EQ(kestra::ui::S(doc->GetFrame()->windowTitle()), oneMinute);

    // A period the trader chooses on the page is the one the chart takes.
    page = RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat);
    ASSERT_NE(page, nullptr);
    uit::Choose(*page, IDC_CHFMT_PERIOD, 3);
    uit::Click(*page, IDC_CHFMT_APPLY);
    EXPECT_EQ(doc->GetChart()->GetPeriod(), 3);
    EXPECT_EQ(doc->GetTitle(), W("Кедр-Энерго - Акции (TQBR KDRE) - График (15 минут)"));
}

TEST_F(ChartPages, FormatPageWritesItsDateAndItsCalendarsMonthsInRussian)
{
    CChartDoc* doc = OpenChart(kKey);
    ASSERT_NE(doc, nullptr);
    ui::SettingsPage* page = RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat);
    ASSERT_NE(page, nullptr);
    auto* from = page->Control<QDateEdit>(IDC_CHFMT_FROM_DATE);
    const QDate date = from->date();
    EXPECT_EQ(from->text().toStdString(), date.toString(QStringLiteral("dd.MM.yyyy")).toStdString());
    static const char* const kMonths[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                          "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    EXPECT_EQ(from->calendarWidget()->locale().standaloneMonthName(date.month()).toLower().toStdString(),
              kMonths[date.month() - 1]);
}

TEST_F(ChartPages, FormatPageMovesVolumesToTheirOwnPaneAndThePriceAxisToTheLeft)
{
    CChartDoc* doc = OpenChart(kKey);
    ASSERT_NE(doc, nullptr);
    chartwindows::CChartView* view = doc->GetView();
    ASSERT_NE(view, nullptr);
    view->resize(800, 500);
    ui::SettingsPage* page = RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat);
    ASSERT_NE(page, nullptr);
    // Volumes in the price pane: the lower time axis is not offered.
    EXPECT_TRUE(page->Control<QCheckBox>(IDC_CHFMT_COMBINE)->isChecked());
    EXPECT_FALSE(Enabled(*page, IDC_CHFMT_TIME_BOTTOM_LOW));
    EXPECT_TRUE(Enabled(*page, IDC_CHFMT_VOLUME_AXIS));

    // Apart: the volume axis goes with its group, the lower pane's axis comes.
    uit::Click(*page, IDC_CHFMT_COMBINE);
    EXPECT_FALSE(page->Control<QCheckBox>(IDC_CHFMT_VOLUME_AXIS)->isChecked());
    EXPECT_FALSE(Enabled(*page, IDC_CHFMT_VOLUME_AXIS));
    EXPECT_TRUE(Enabled(*page, IDC_CHFMT_TIME_BOTTOM_LOW));
    // The price axis to the left puts the volume side to the right.
    EXPECT_TRUE(page->Control<QRadioButton>(IDC_CHFMT_PRICE_RIGHT)->isChecked());
    uit::Click(*page, IDC_CHFMT_PRICE_LEFT);
    EXPECT_TRUE(page->Control<QRadioButton>(IDC_CHFMT_VOLUME_RIGHT)->isChecked());
    uit::Type(*page, IDC_CHFMT_PRICE_WIDTH, "55");
    uit::Click(*page, IDC_CHFMT_APPLY);
    EXPECT_TRUE(boxes.calls.empty()) << boxes.calls.back().text;

    const charts::ChartPanes& panes = doc->Panes();
    EXPECT_TRUE(panes.upper.volumeRight);
    EXPECT_TRUE(panes.upper.axeVisible[0]);
    EXPECT_FALSE(panes.upper.axeVisible[1]);
    EXPECT_EQ(panes.upper.axeSize[0], 55);
    EXPECT_EQ(panes.upper.drawMask, charts::kDrawPrices);
    EXPECT_EQ(doc->GetChart()->view.splitMode, 1);
    EXPECT_DOUBLE_EQ(doc->GetChart()->view.splitPos, 0.6);
    // The window follows: the price axis strip on the left, the lower pane shown.
    EXPECT_TRUE(view->UpperPlot()->GetAxeWnd(0)->isVisibleTo(view));
    EXPECT_FALSE(view->UpperPlot()->GetAxeWnd(1)->isVisibleTo(view));
    EXPECT_EQ(view->UpperPlot()->GetAxeWnd(0)->width(), 55);
    EXPECT_GT(view->LowerPlot()->height(), 0);

    // "Линии теханализа..." opens the chart's indicators.
    EXPECT_NE(RunCommand(*doc, chartwindows::ID_CHART_TECH_LINES, page::kTechAnalysis), nullptr);
}

TEST_F(ChartPages, ColourPageRecoloursTheChartCopiesToEveryChartAndCancels)
{
    CChartDoc* doc = OpenChart(kKey);
    CChartDoc* other = OpenChart(kOtherKey);
    ASSERT_TRUE(doc && other);
    const charts::SChartColors found = doc->Panes().upper.colors;
    const charts::Colorref foundText = doc->Panes().upper.PriceAxe().colors[0];
    ui::SettingsPage* page = RunCommand(*doc, chartwindows::ID_CHART_COLORS, page::kChartColors);
    ASSERT_NE(page, nullptr);
    auto* colorsPage = dynamic_cast<CFormCfgChColors*>(page);
    ASSERT_NE(colorsPage, nullptr);
    EXPECT_EQ(colorsPage->ButtonColor(IDC_CHCOLORS_BACK), found[4]);

    // The background at once, in both panes; the axis text on every axis.
    const charts::Colorref back = ui::Rgb(12, 34, 56), text = ui::Rgb(1, 2, 3);
    colors.answer = back;
    uit::Click(*page, IDC_CHCOLORS_BACK);
    EXPECT_EQ(doc->Panes().upper.colors[4], back);
    EXPECT_EQ(doc->Panes().lower.colors[4], back);
    EXPECT_EQ(colorsPage->ButtonColor(IDC_CHCOLORS_BACK), back);
    colors.answer = text;
    uit::Click(*page, IDC_CHCOLORS_AXE_TEXT);
    for (const charts::ChartPaneState* pane : {&doc->Panes().upper, &doc->Panes().lower})
        for (const charts::CRAxe& axe : pane->axes)
            EXPECT_EQ(axe.colors[0], text);
    EXPECT_NE(other->Panes().upper.colors[4], back) << "the other chart keeps its colours so far";
    // A cancelled colour dialog changes nothing.
    colors.answer.reset();
    uit::Click(*page, IDC_CHCOLORS_PRICE);
    EXPECT_EQ(doc->Panes().upper.colors[0], found[0]);

    // OK, "Применить ко всем объектам данного типа": every chart window.
    script.AnswerMenu(ID_SETTINGS_APPLY_ALL);
    uit::Click(*page, IDC_CHCOLORS_OK);
    EXPECT_EQ(other->Panes().upper.colors[4], back);
    EXPECT_EQ(other->Panes().lower.colors[4], back);
    EXPECT_EQ(other->Panes().lower.axes[3].colors[0], text);

    // Cancel puts back what the page found and closes the settings window.
    uit::Click(*page, IDC_CHCOLORS_CANCEL);
    EXPECT_EQ(doc->Panes().upper.colors[4], found[4]);
    EXPECT_EQ(doc->Panes().lower.colors[4], found[4]);
    EXPECT_EQ(doc->Panes().upper.PriceAxe().colors[0], foundText);
    EXPECT_EQ(other->Panes().upper.colors[4], back) << "the copies stay";
    EXPECT_TRUE(QTest::qWaitFor([] { return CConfigSettings::FindSettingsFrame() == nullptr; }, kWaitMs));

    // "Сброс настроек" gives the defaults, and a new Cancel copy.
    page = RunCommand(*other, chartwindows::ID_CHART_COLORS, page::kChartColors);
    ASSERT_NE(page, nullptr);
    uit::Click(*page, IDC_CHCOLORS_RESET);
    const charts::SChartColors defaults;
    EXPECT_EQ(other->Panes().upper.colors[4], defaults[4]);
    EXPECT_EQ(other->Panes().upper.PriceAxe().colors[0], charts::CRAxe().colors[0]);
    uit::Click(*page, IDC_CHCOLORS_CANCEL);
    EXPECT_EQ(other->Panes().upper.colors[4], defaults[4]);
    EXPECT_TRUE(QTest::qWaitFor([] { return CConfigSettings::FindSettingsFrame() == nullptr; }, kWaitMs));

    // The chart's frame on "Обрамление окна" under the chart.
    ASSERT_NE(RunCommand(*other, chartwindows::ID_CHART_COLORS, page::kChartColors), nullptr);
    ASSERT_TRUE(CConfigSettings::FindSettingsFrame()->SelectPage(page::kWindowColors));
    page = CurrentPage(page::kWindowColors);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->Control(IDC_FRAME_STRETCH)->isVisibleTo(page));
    auto* frame = dynamic_cast<CDiaMDIChild*>(other->GetFrame());
    ASSERT_NE(frame, nullptr);
    colors.answer = ui::Rgb(9, 8, 7);
    uit::Click(*page, IDC_FRAME_ACTIVE_BACK);
    EXPECT_EQ(frame->GetAppearance().activeCaption, ui::Rgb(9, 8, 7));
}

TEST_F(ChartPages, SessionFillsTheGoodDayFromTheInstrumentsOpeningAndClosing)
{
    // The demo market opens its instruments at 10:00 and closes them at 18:40.
    CChartDoc* doc = OpenChart(kKey);
    ASSERT_NE(doc, nullptr);
    ui::SettingsPage* page = RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat);
    ASSERT_NE(page, nullptr);
    uit::Click(*page, IDC_CHFMT_AUTO_TIME);
    ASSERT_TRUE(Enabled(*page, IDC_CHFMT_SESSION));
    uit::Click(*page, IDC_CHFMT_SESSION);
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_CHFMT_TIME_START)->text()), "10:00:00");
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_CHFMT_TIME_END)->text()), "18:40:00");
    EXPECT_TRUE(Enabled(*page, IDC_CHFMT_APPLY));
    uit::Click(*page, IDC_CHFMT_APPLY);
    std::tm start{}, end{};
    localtime_r(&doc->GetChart()->view.timeStartGood, &start);
    localtime_r(&doc->GetChart()->view.timeEndGood, &end);
    EXPECT_EQ(std::make_pair(start.tm_hour, start.tm_min), std::make_pair(10, 0));
    EXPECT_EQ(std::make_pair(end.tm_hour, end.tm_min), std::make_pair(18, 40));
}

// Every axis the window shows, painted now: the font it painted with.
std::vector<QFont> PaintedAxisFonts(CChartDoc& doc)
{
    std::vector<QFont> out;
    chartwindows::CChartView* view = doc.GetView();
    for (charts::CRChartPlot* plot : {view->UpperPlot(), view->LowerPlot()})
        for (int i = 0; i < 4; ++i) {
            charts::CRAxeWnd* axis = plot->GetAxeWnd(i);
            if (!axis->isVisible()) continue;
            axis->grab();
            out.push_back(axis->PaintedFont());
        }
    EXPECT_GE(out.size(), 2u) << "the price and time axes at least";
    return out;
}

TEST_F(ChartPages, TheFontChosenOnTheColourPageIsTheOneTheAxesPaintWithEverywhereAndAfterTheNextLogin)
{
    CChartDoc* doc = OpenChart(kKey);
    CChartDoc* other = OpenChart(kOtherKey);
    ASSERT_TRUE(doc && other);
    doc->GetView()->resize(800, 500);
    other->GetView()->resize(800, 500);
    // A new chart's axes: Arial, 9 pixels.
    for (const QFont& font : PaintedAxisFonts(*doc)) {
        EXPECT_EQ(font.family(), QStringLiteral("Arial"));
        EXPECT_EQ(font.pixelSize(), 9);
    }

    ui::SettingsPage* page = RunCommand(*doc, chartwindows::ID_CHART_COLORS, page::kChartColors);
    ASSERT_NE(page, nullptr);
    ui::LogFont chosen;
    chosen.face = "DejaVu Sans";
    chosen.height = -14;
    chosen.weight = 700;
    fonts.answer = chosen;
    uit::Click(*page, IDC_CHCOLORS_FONT);
    ASSERT_EQ(fonts.calls.size(), 1u);
    EXPECT_EQ(fonts.calls[0].face, "Arial") << "the dialog starts from the axes' font";
    EXPECT_EQ(fonts.calls[0].height, -9);
    const auto isChosen = [](const QFont& f) {
        return f.family() == QStringLiteral("DejaVu Sans") && f.pixelSize() == 14 && f.bold();
    };
    for (const QFont& font : PaintedAxisFonts(*doc))
        EXPECT_TRUE(isChosen(font)) << font.toString().toStdString();
    for (const QFont& font : PaintedAxisFonts(*other))
        EXPECT_FALSE(isChosen(font)) << "the other chart keeps its font so far";

    // "Применить ко всем объектам данного типа": the other chart takes the font too.
    script.AnswerMenu(ID_SETTINGS_APPLY_ALL);
    uit::Click(*page, IDC_CHCOLORS_OK);
    for (const QFont& font : PaintedAxisFonts(*other))
        EXPECT_TRUE(isChosen(font)) << font.toString().toStdString();
    // Cancel puts the colours back, not the font.
    uit::Click(*page, IDC_CHCOLORS_CANCEL);
    for (const QFont& font : PaintedAxisFonts(*doc))
        EXPECT_TRUE(isChosen(font)) << font.toString().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return CConfigSettings::FindSettingsFrame() == nullptr; }, kWaitMs));

    // The window keeps the font with its settings: after the next login the axes paint with it.
    const unsigned ready = kestra::test::DataReadyNotices(*app);
    app->Logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chart(kKey) == nullptr; }, kWaitMs));
    app->CommandLine().m_bLogin = true;
    app->GetMainFrame()->ExecuteCommand(shell::ID_APP_START);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kestra::test::LoggedInAndReady(*app, ready); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chart(kKey) != nullptr && Chart(kKey)->GetView(); }, kWaitMs));
    Chart(kKey)->GetView()->resize(800, 500);
    for (const QFont& font : PaintedAxisFonts(*Chart(kKey)))
        EXPECT_TRUE(isChosen(font)) << font.toString().toStdString();
}

// A time axis's height stored beyond what the format page takes (edited by
// hand while logged out: 105 on the top axis, which has no scroll strip)
// gives way to the default at the next login; the page then shows a height
// it takes, and "Применить" applies a change made elsewhere.
TEST_F(ChartPages, AStoredTimeAxisHeightThePageWouldRefuseGivesWayAndApplyWorks)
{
    ASSERT_NE(OpenChart(kKey), nullptr);
    app->Logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chart(kKey) == nullptr; }, kWaitMs));
    const std::filesystem::path file = dir / "Config" / "_DEMO_0.icf";
    std::string text = kestra::test::ReadFile(file);
    const std::string stored = "\nTimeTopSize=30";
    const std::size_t at = text.find(stored);
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_TRUE(text[at + stored.size()] == '\r' || text[at + stored.size()] == '\n');
    text.replace(at, stored.size(), "\nTimeTopSize=105");
    kestra::test::WriteFile(file, text);

    const unsigned ready = kestra::test::DataReadyNotices(*app);
    app->CommandLine().m_bLogin = true;
    app->GetMainFrame()->ExecuteCommand(shell::ID_APP_START);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kestra::test::LoggedInAndReady(*app, ready); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chart(kKey) != nullptr && Chart(kKey)->GetView(); }, kWaitMs));
    CChartDoc* doc = Chart(kKey);
    EXPECT_EQ(doc->ChartPanes().upper.axeSize[2], 30);

    ui::SettingsPage* page = RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_CHFMT_TIME_HEIGHT)->text()), "30");
    uit::Type(*page, IDC_CHFMT_H_DIVISIONS, "6");
    boxes.calls.clear();
    uit::Click(*page, IDC_CHFMT_APPLY);
    EXPECT_TRUE(boxes.calls.empty()) << kestra::cp1251::ToUtf8(boxes.calls.front().text);
    EXPECT_EQ(doc->ChartPanes().upper.PriceAxe().GetDivisions(), 6);
}

// The price axis as the chart paints it now: the marks it drew and the
// labels it wrote (the marks are the list the last paint made).
std::pair<std::size_t, std::size_t> PaintedPriceAxis(CChartDoc& doc)
{
    chartwindows::CChartView* view = doc.GetView();
    view->UpperArea()->SetModified(true);
    (void)view->UpperArea()->grab();
    charts::CRChartPlot* plot = view->UpperPlot();
    const int price = plot->Pane().volumeRight ? 0 : 1;
    charts::CRAxeWnd* axis = plot->GetAxeWnd(price);
    (void)axis->grab();
    const std::size_t marks = plot->Pane().axes[price].Marks().size();
    // A paint that drew nothing would prove nothing: the grid and the axis
    // made their marks and wrote labels.
    EXPECT_GE(marks, 2u);
    EXPECT_GE(axis->LastLabels().size(), 1u);
    return {marks, axis->LastLabels().size()};
}

// "Макс:" and "Мин:" are number edits at the instrument's decimals (two
// here): keys that make no such number are refused, so no bound typed makes
// the axis draw more marks than at its defaults: at most the divisions and
// three more.
TEST_F(ChartPages, ThePriceBoundsTakeNumbersAtTheInstrumentsDecimalsAndPaintNoMoreMarksThanTheDefaults)
{
    CChartDoc* doc = OpenChart(kKey);
    ASSERT_NE(doc, nullptr);
    doc->GetView()->resize(800, 500);
    const int divisions = doc->ChartPanes().upper.PriceAxe().GetDivisions();
    const auto [defaultMarks, defaultLabels] = PaintedPriceAxis(*doc);
    ASSERT_LE(defaultMarks, static_cast<std::size_t>(divisions) + 3);

    ui::SettingsPage* page = RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat);
    ASSERT_NE(page, nullptr);
    uit::Click(*page, IDC_CHFMT_AUTO_PRICE);
    uit::Click(*page, IDC_CHFMT_AUTO_BOUNDS);
    ASSERT_TRUE(Enabled(*page, IDC_CHFMT_PRICE_MAX));
    const auto shown = [&](int id) { return kestra::ui::S(page->Control<QLineEdit>(id)->text()); };
    const struct {
        const char* typed;
        const char* held;
    } keys[] = {{"1e99", "199"},      {"-5", "5"},    {"123456789012", "1234567"},
                {"12.3456", "12.34"}, {"1,5", "1,5"}, {"9999999.99", "9999999.99"},
                {"1e+300", "1300"},   {"..5", "0.5"}};
    for (const auto& k : keys) {
        uit::Type(*page, IDC_CHFMT_PRICE_MAX, k.typed);
        EXPECT_EQ(shown(IDC_CHFMT_PRICE_MAX), k.held) << k.typed;
    }

    // The review's bounds as typed: "1e99" over "0", then the largest
    // bound the edit holds; each applied and painted.
    for (const char* max : {"1e99", "9999999.99"}) {
        uit::Type(*page, IDC_CHFMT_PRICE_MIN, "0");
        uit::Type(*page, IDC_CHFMT_PRICE_MAX, max);
        ASSERT_TRUE(Enabled(*page, IDC_CHFMT_APPLY)) << max;
        boxes.calls.clear();
        uit::Click(*page, IDC_CHFMT_APPLY);
        EXPECT_TRUE(boxes.calls.empty()) << max;
        EXPECT_FALSE(doc->GetChart()->view.autoPriceMinMax);
        EXPECT_EQ(doc->GetChart()->view.priceMax, ParseDouble(shown(IDC_CHFMT_PRICE_MAX))) << max;
        const auto [marks, labels] = PaintedPriceAxis(*doc);
        EXPECT_LE(marks, static_cast<std::size_t>(divisions) + 3) << max;
        EXPECT_LE(labels, static_cast<std::size_t>(divisions) + 3 + 2) << max;
    }
}

// A stored chart whose fixed price bounds the axis could not scale
// ("-1e300".."1e300") opens at the next login: each bound is named in the
// journal, the defaults are taken, and the chart paints as at its defaults.
TEST_F(ChartPages, AStoredPriceBoundTheAxisCannotScaleIsNamedAtLoginAndTheChartPaintsAtTheDefaults)
{
    ASSERT_NE(OpenChart(kKey), nullptr);
    app->Logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chart(kKey) == nullptr; }, kWaitMs));
    const std::filesystem::path file = dir / "Config" / "_DEMO_0.icf";
    std::string text = kestra::test::ReadFile(file);
    const auto replace = [&](const std::string& key, const std::string& value) {
        const std::string stored = "\n" + key + "=";
        const std::size_t at = text.find(stored);
        ASSERT_NE(at, std::string::npos) << key;
        const std::size_t end = text.find_first_of("\r\n", at + stored.size());
        text.replace(at + stored.size(), end - at - stored.size(), value);
    };
    replace("AutoPrice", "0");
    replace("AutoPriceMinMax", "0");
    replace("PriceMin", "-1e300");
    replace("PriceMax", "1e300");
    replace("SplitDays", "500");  // five-minute bars by a number of days: 31 at most
    kestra::test::WriteFile(file, text);

    const unsigned ready = kestra::test::DataReadyNotices(*app);
    app->CommandLine().m_bLogin = true;
    app->GetMainFrame()->ExecuteCommand(shell::ID_APP_START);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kestra::test::LoggedInAndReady(*app, ready); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            CChartDoc* d = Chart(kKey);
            return d && d->GetView() && d->GetChart() &&
                   d->GetChart()->WithDays([](charts::CChartDays& days) { return days.GetDayCount(); }) >= kArchiveDays;
        },
        kWaitMs));
    CChartDoc* doc = Chart(kKey);
    // The chart's section as the journal names it (its name without the
    // control byte it joins its parts with).
    const std::size_t key = text.find("\nPriceMin=");
    const std::size_t open = text.rfind('[', key), close = text.find(']', open);
    std::string section;
    for (char c : text.substr(open + 1, close - open - 1))
        if (static_cast<unsigned char>(c) >= 0x20) section += c;
    const auto named = [&](const char* value, const char* name, const char* why) {
        return kestra::test::JournalLines(app->Storage()->GetJournal(), W("Настройки: значение \"") + value +
                                                                            W("\" параметра ") + name + " [" + section +
                                                                            "] " + W(why));
    };
    EXPECT_EQ(named("-1e300", "PriceMin", "вне пределов от 0 до 9999999.99, взято значение по умолчанию 0"), 1u);
    EXPECT_EQ(named("1e300", "PriceMax", "вне пределов от 0 до 9999999.99, взято значение по умолчанию 0"), 1u);
    EXPECT_EQ(named("500", "SplitDays", "вне пределов от 1 до 31, взято значение по умолчанию 31"), 1u);
    EXPECT_EQ(doc->GetChart()->view.priceMin, 0.0);
    EXPECT_EQ(doc->GetChart()->view.priceMax, 0.0);
    EXPECT_TRUE(doc->GetChart()->view.autoPriceMinMax);
    EXPECT_EQ(doc->GetChart()->splitDays, 31);
    doc->GetView()->resize(800, 500);
    const auto [marks, labels] = PaintedPriceAxis(*doc);
    EXPECT_LE(marks, static_cast<std::size_t>(doc->ChartPanes().upper.PriceAxe().GetDivisions()) + 3);

    // The page shows what the chart took, and applies a change elsewhere.
    ui::SettingsPage* page = RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_CHFMT_PRICE_MAX)->text()), "0.00");
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_CHFMT_DAYS)->text()), "31");
    uit::Type(*page, IDC_CHFMT_H_DIVISIONS, "6");
    boxes.calls.clear();
    uit::Click(*page, IDC_CHFMT_APPLY);
    EXPECT_TRUE(boxes.calls.empty()) << kestra::cp1251::ToUtf8(boxes.calls.front().text);
    EXPECT_EQ(doc->ChartPanes().upper.PriceAxe().GetDivisions(), 6);
}

// The double's session is of the currency market ("MicexMarket" 2), where the
// format page offers the bid and offer lines.
struct CurrencyChartPages : ChartPages {
    void SetUp() override
    {
        sessionParameters.emplace_back("MicexMarket", "2");
        ChartPages::SetUp();
    }
};

TEST_F(CurrencyChartPages, BidAndOfferLinesTickedOnTheFormatPageAreDrawnFromTheDoublesQuotes)
{
    CChartDoc* doc = OpenChart(kKey, 0);
    ASSERT_NE(doc, nullptr);
    // Second bars are for today only: the day's first trades come first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            group->Tick();
            return doc->GetChart()->WithDays([](charts::CChartDays& d) { return d.GetDayCount(); }) > 0;
        },
        kWaitMs));
    chartwindows::CChartView* view = doc->GetView();
    view->resize(800, 500);
    ui::SettingsPage* page = RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Enabled(*page, IDC_CHFMT_BID_OFFER));
    EXPECT_FALSE(page->Control<QCheckBox>(IDC_CHFMT_BID_OFFER)->isChecked());
    uit::Click(*page, IDC_CHFMT_BID_OFFER);
    // One-second bars, so that a few seconds of quotes make a line.
    uit::Choose(*page, IDC_CHFMT_PERIOD, 0);
    uit::Click(*page, IDC_CHFMT_APPLY);
    ASSERT_TRUE(doc->GetChart()->view.showBidOffer);
    ASSERT_EQ(doc->GetChart()->GetPeriod(), 0);

    // The double trades and quotes; today's day is the one in view. The
    // settings window still stands over the chart, so the chart is drawn as
    // it shows once uncovered. In the picture: the bid line green, the offer
    // line blue (a line counted may still be a single point, or run under
    // the other line while the quotes are few: the picture is what tells).
    const charts::ChartRenderResult* drawn = nullptr;
    bool green = false, blue = false;
    const bool both = QTest::qWaitFor(
        [&] {
            group->Tick(20);
            view->OnCmdMsg(chartwindows::ID_CHART_TODAY);
            view->UpperArea()->SetModified(true);
            view->UpperArea()->grab();
            drawn = &view->UpperArea()->LastRender();
            if (drawn->quoteSegments[0] == 0 || drawn->quoteSegments[1] == 0) return false;
            const QImage picture = view->UpperArea()->Background().toImage();
            green = blue = false;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    green = green || QColor(picture.pixel(x, y)) == QColor(0, 255, 0);
                    blue = blue || QColor(picture.pixel(x, y)) == QColor(0, 0, 255);
                }
            return green && blue;
        },
        kWaitMs);
    ASSERT_TRUE(both) << "bid " << drawn->quoteSegments[0] << " offer " << drawn->quoteSegments[1] << " green " << green
                      << " blue " << blue << " " << doc->GetChart()->WithDays([&](charts::CChartDays& d) {
                             std::string out;
                             for (const auto& day : d.Days())
                                 out += std::to_string(day->date) + ":" + std::to_string(day->display.Points().size()) +
                                        "/" + std::to_string(day->display.BidLine().Items().size()) + " ";
                             return out;
                         })
                      << " view " << view->UpperPlot()->Pane().axes[3].GetMin() << ".."
                      << view->UpperPlot()->Pane().axes[3].GetMax();

    // Cleared again: no lines.
    page = RunCommand(*doc, chartwindows::ID_CHART_FORMAT, page::kChartFormat);
    ASSERT_NE(page, nullptr);
    uit::Click(*page, IDC_CHFMT_BID_OFFER);
    uit::Click(*page, IDC_CHFMT_APPLY);
    view->UpperArea()->SetModified(true);
    view->UpperArea()->grab();
    EXPECT_EQ(view->UpperArea()->LastRender().quoteSegments[0], 0);
    EXPECT_EQ(view->UpperArea()->LastRender().quoteSegments[1], 0);
}

}  // namespace
}  // namespace kestra::settings
