// The terminal's chart as its stored settings, its data and its format page
// drive it, painted offscreen: a chart's stored section ("[CHART]": the keys
// a chart saves), the instrument ("[INSTRUMENT]": decimals=, opentime=,
// closetime=), bars ("[BARS]": day, minute, low, high, open, close and
// volume a line), ranges for a price axis ("[AXIS]": max, min, divisions and
// precision a line) and the format page's values ("[PAGE]": key=value, its
// texts and numbers). The chart is loaded, its axes recomputed, both panes
// and their axes painted at two sizes; each range makes its marks; the
// page's rules judge its values, and what the page would apply is applied
// and painted. Its options give each input a time limit, so an input that
// makes a load or a paint slow is a finding as a crash is; an axis with more
// marks than its divisions allow is one too.
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/Sections.h"
#include "platform/Saturate.h"
#include "terminal/charts/ChartArea.h"
#include "terminal/charts/ChartLimits.h"
#include "terminal/charts/ChartPlot.h"
#include "terminal/charts/ChartSettings.h"
#include "terminal/charts/RAxe.h"
#include "terminal/charts/model/ChartData.h"
#include "terminal/charts/model/ChartDays.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/core/IniFile.h"
#include "terminal/core/StrUtils.h"
#include "terminal/settings/ChartFormatRules.h"
#include "terminal/tables/CTRowSet.h"

using namespace kestra;
using namespace kestra::charts;

namespace {

// The feed's own size is its bars; the target looks for costs that follow
// other values, so it takes few.
constexpr std::size_t kMostBars = 2000;
constexpr int kMostDays = 400;
const std::string kKey = "TQBRFUZZ        ";

struct Lines {
    std::vector<std::string> bars, axis;
};

Lines Split(std::string_view input)
{
    Lines s;
    fuzz::SplitSections(input, [&s](const std::string& head) -> std::vector<std::string>* {
        if (head == "[BARS]") return &s.bars;
        if (head == "[AXIS]") return &s.axis;
        return nullptr;
    });
    return s;
}

// The numbers of a line, as a host's text gives them (any size, any sign).
std::vector<double> Numbers(const std::string& line)
{
    std::vector<double> out;
    const char* p = line.c_str();
    while (*p) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) {
            ++p;
            continue;
        }
        out.push_back(v);
        p = end;
    }
    return out;
}

std::string Value(const IniSection* section, std::string_view key)
{
    if (!section) return {};
    const auto it = section->values.find(key);
    return it == section->values.end() ? std::string() : it->second;
}

int Whole(const IniSection* section, std::string_view key, int def)
{
    const std::string v = Value(section, key);
    return v.empty() ? def : AtoI(v);
}

[[noreturn]] void Finding(const char* what)
{
    std::fprintf(stderr, "chart_settings: %s\n", what);
    std::abort();
}

// A price axis never holds more marks than its divisions and three more.
void CheckMarks(const CRAxe& axe)
{
    if (axe.GetDivisions() >= 0 && axe.Marks().size() > static_cast<std::size_t>(axe.GetDivisions()) + 3)
        Finding("more scale marks than the divisions allow");
}

// Bars of the input, each on its day from 2024-03-05 at its minute.
void AddBars(CChartData& chart, const std::vector<std::string>& lines)
{
    const std::time_t first = *MakeLocalTime(2024, 3, 5, 0, 0, 0);
    chart.WithDays([&](CChartDays& days) {
        std::size_t added = 0;
        for (const std::string& line : lines) {
            const std::vector<double> n = Numbers(line);
            if (n.size() < 7 || added == kMostBars) continue;
            const int day = std::clamp(TruncToInt(n[0]), 0, kMostDays);
            const int minute = std::clamp(TruncToInt(n[1]), 0, 1439);
            const std::time_t midnight = *LocalMidnight(first + static_cast<std::time_t>(day) * 86400 + 43200);
            CChartDay* d = days.FindDay(midnight);
            if (!d) d = days.AddDay(midnight, midnight + 36000, midnight + 68400);
            if (!d) continue;
            d->display.SetDropBeforeOpen(false, 0);
            d->display.AddBar(midnight + minute * 60, n[2], n[3], n[4], n[5], n[6], 0, 0);
            ++added;
        }
        days.BuildAxeParts();
    });
}

// Both panes as the chart window makes them, painted at two sizes.
void PaintPanes(CChartData& chart, ChartPanes& panes)
{
    ChartAreaShared shared;
    shared.chart = &chart;
    auto* upper = new CChartArea(shared, panes.upper);
    auto* lower = new CChartArea(shared, panes.lower);
    upper->SetPartner(lower);
    lower->SetPartner(upper);
    QWidget parent;
    parent.resize(820, 620);
    CRChartPlot plotU(panes.upper, &parent), plotL(panes.lower, &parent);
    if (!plotU.Create(upper) || !plotL.Create(lower)) return;
    panes.windowsCreated = true;
    for (CRChartPlot* plot : {&plotU, &plotL})
        for (int i = 0; i < 4; ++i)
            plot->ShowAxe(i, plot->Pane().axeVisible[i]);
    const std::time_t now = *MakeLocalTime(2024, 3, 20, 12, 0, 0);
    RecalcAxes(chart, panes, true, now);
    for (const QSize size : {QSize(600, 300), QSize(301, 337)}) {
        plotU.resize(size);
        plotL.resize(size.width(), size.height() / 2);
        for (CRChartPlot* plot : {&plotU, &plotL}) {
            plot->RecalcLayout();
            plot->GetArea()->SetModified(true);
            (void)plot->GetArea()->grab();
            for (int i = 0; i < 4; ++i)
                if (CRAxeWnd* axis = plot->GetAxeWnd(i); axis && plot->IsAxeVisible(i)) (void)axis->grab();
            CheckMarks(plot->Pane().PriceAxe());
        }
        RecalcAxes(chart, panes, false, now);
    }
}

// A price axis of the given range, its marks made and its window painted.
void PaintAxis(const std::vector<double>& n)
{
    if (n.size() < 2) return;
    ChartPaneState pane;
    CRAxe& axe = pane.axes[1];
    // The page and the store take 0 to 20 divisions.
    axe.SetDivisions(n.size() > 2 ? static_cast<int>(static_cast<unsigned>(TruncToInt(n[2])) % 21) : 5);
    axe.SetPrecision(n.size() > 3 ? static_cast<int>(static_cast<unsigned>(TruncToInt(n[3])) % 64) : 2);
    axe.MakeScaleMarks(n[0], n[1]);
    CheckMarks(axe);
    if (!axe.SetRange(n[1], n[0])) return;
    axe.valueLabels[&pane] = n.size() > 4 ? n[4] : n[0];
    axe.SetValueMarker(true, n.size() > 5 ? n[5] : n[1]);
    CRChartPlot plot(pane, nullptr);
    if (!plot.Create(new CRChartArea)) return;
    plot.resize(200, 300);
    plot.RecalcLayout();
    (void)plot.GetAxeWnd(1)->grab();
    CheckMarks(axe);
    (void)plot.GetArea()->grab();
}

// The page's values from the input, its rules, and what "Применить" would
// store of the price bounds.
void RunPage(CChartData& chart, ChartPanes& panes, const IniSection* page, int decimals)
{
    if (!page) return;
    settings::ChartFormatValues v;
    v.autoPrice = Whole(page, "autoPrice", 0) != 0;
    v.autoPriceBounds = Whole(page, "autoPriceBounds", 0) != 0;
    v.autoTime = Whole(page, "autoTime", 1) != 0;
    v.priceMin = Value(page, "priceMin");
    v.priceMax = Value(page, "priceMax");
    v.timeStart = Value(page, "timeStart");
    v.timeEnd = Value(page, "timeEnd");
    v.period = Whole(page, "period", 2);
    v.rangeMode = Whole(page, "rangeMode", 1);
    v.days = Whole(page, "days", 1);
    v.priceDecimals = decimals;
    const settings::ChartFormatStates states = settings::ComputeChartFormatStates(v);
    (void)settings::ApplyPeriodRules(v.period, v.rangeMode, Whole(page, "right", 1) != 0);
    (void)settings::CheckDayRange(v.period, v.rangeMode, v.days, Whole(page, "daysBack", 0));
    (void)settings::GoodTimeText(AtoI64(Value(page, "seconds")));
    settings::ChartDayFacts facts;
    facts.hasDay = true;
    facts.lastIsToday = Whole(page, "today", 0) != 0;
    (void)settings::CheckChartApply(v, facts, Whole(page, "fromYear", 2024), 0, 0);
    if (!states.valid) return;
    // What the page stores, as it stores it.
    chart.view.autoPrice = v.autoPrice;
    chart.view.autoPriceMinMax = v.autoPriceBounds;
    for (auto [text, target] :
         {std::pair{&v.priceMin, &chart.view.priceMin}, std::pair{&v.priceMax, &chart.view.priceMax}})
        if (const double bound = ParseDouble(*text); limits::PriceBoundTaken(bound, decimals)) *target = bound;
    PaintPanes(chart, panes);
}

}  // namespace

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libfreetype.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "Europe/Moscow", 1);
    tzset();
    static QApplication app(*argc, *argv);
    // The first paint loads the fonts: done here, so that the first input's
    // time limit counts only what it asks for.
    const char* warm = "[BARS]\n0 600 10 12 11 11.5 100\n[AXIS]\n103.12 101.37 4 2\n";
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(warm), std::strlen(warm));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CIniFile ini;
    ini.LoadText(input);
    const Lines lines = Split(input);
    const IniSection* instrument = ini.FindSection("INSTRUMENT");

    CTRowSet rows;
    for (const char* column : {"etc_secboard", "etc_seccode", "etc_shortname", "opentime", "closetime"})
        rows.GetHeader().AddColumn(column, 12, 0, -1);
    rows.AddRow(kKey);
    CTRow* row = rows.GetRow(0);
    row->SetText(0, "TQBR");
    row->SetText(1, "FUZZ");
    row->SetText(2, "Fuzz");
    row->SetText(3, Value(instrument, "opentime"));
    row->SetText(4, Value(instrument, "closetime"));
    // Decimals as a server sends them, within the row's own type.
    const int decimals = std::clamp(Whole(instrument, "decimals", 2), SHRT_MIN, SHRT_MAX);
    row->SetDecimals(decimals);
    ChartSessionRules rules;
    rules.micexMarket = 2;
    CChartData chart(ChartServices{}, rules, kKey, &rows, ChartSource::Securities);
    if (!chart.IsBound()) return 0;

    ChartPanes panes;
    panes.windowsCreated = true;
    (void)LoadChartSettings(chart, panes, ini.FindSection("CHART"), nullptr, "CHART", {});
    // A bound loaded is one the page takes.
    if (!chart.view.autoPriceMinMax && (!limits::PriceBoundTaken(chart.view.priceMin, chart.GetPriceDecimals()) ||
                                        !limits::PriceBoundTaken(chart.view.priceMax, chart.GetPriceDecimals())))
        Finding("a stored price bound the page would refuse was taken");
    AddBars(chart, lines.bars);
    PaintPanes(chart, panes);
    for (const std::string& line : lines.axis)
        PaintAxis(Numbers(line));
    RunPage(chart, panes, ini.FindSection("PAGE"), chart.GetPriceDecimals());
    return 0;
}
