/*
 * Tests how chart settings travel between the text of an ini section and the chart's data and its
 * two panes. Most cases build a section by hand, run LoadChartSettings into a new chart, and check
 * both the values held afterwards and the notes returned, one for each stored value or pair that
 * was refused. The notes are compared as exact CP1251 text, so wording, key, section name and
 * limits are all part of what is tested. Saving is covered by a load and save round trip, and by a
 * save made while the windows do not exist. The last two tests feed bars to a chart and check the
 * ranges that RecalcAxes gives the axes. Times depend on the local zone, so the fixtures set it to
 * Moscow before a test reads or writes any.
 */
#include "terminal/charts/ChartSettings.h"

#include "platform/Cp1251.h"
#include "terminal/charts/model/ChartData.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/core/IniFile.h"
#include "terminal/core/Time64.h"
#include "terminal/tables/CTRowSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace kestra::charts;

namespace {

// A chart bound to no instrument, with its panes, enough for settings that do not depend on an
// instrument's decimals. The zone is set for the whole process and stays set after the fixture is
// gone. The members are constructed before the constructor's body runs, so code that needs Moscow
// time has to come after the whole Chart is built.
struct Chart {
    CChartData data{ChartServices{}, ChartSessionRules{}};
    ChartPanes panes;
    Chart()
    {
        ::setenv("TZ", "Europe/Moscow", 1);
        ::tzset();
    }
};

// The keys that a save must write, whatever their values. A new setting belongs both here and in
// the value table of the round trip test: this list proves the key is written, the table proves
// its value survives.
const char* const kEveryKey[] = {"VolR",
                                 "TopVis",
                                 "BottomVis",
                                 "BottomLowVis",
                                 "LeftVis",
                                 "RightVis",
                                 "BkgrText",
                                 "Grid",
                                 "ToolTips",
                                 "ToolTipsLow",
                                 "PriceTrans",
                                 "VolTrans",
                                 "VAxesCombine",
                                 "TimeTopScroll",
                                 "TimeBottomScroll",
                                 "TimeBottomLowScroll",
                                 "PriceScroll",
                                 "VolScroll",
                                 "TimeBottomSize",
                                 "TimeTopSize",
                                 "TimeBottomLowSize",
                                 "HDiv",
                                 "PriceSize",
                                 "VDiv",
                                 "VolSize",
                                 "Type",
                                 "PriceMin",
                                 "PriceMax",
                                 "AutoPriceMinMax",
                                 "AutoPrice",
                                 "AutoVol",
                                 "AutoTime",
                                 "ShowBidOffer",
                                 "TimeStartGood",
                                 "TimeEndGood",
                                 "SplitPos",
                                 "SplitMode",
                                 "Draw",
                                 "DrawLow",
                                 "LastPrice",
                                 "Colors",
                                 "AxeColors",
                                 "AutoScroll",
                                 "DaySeparators",
                                 "ShowToday",
                                 "SplitIndex",
                                 "SplitDays",
                                 "SplitPeriod",
                                 "TimeBegin",
                                 "TimeEnd"};

}  // namespace

// Loads a full section, saves the chart into a fresh one and compares the texts. The stored texts
// must therefore be in exactly the form the save writes: prices and the split position with six
// decimals, colours with a tab after each triple, the last one included.
TEST(ChartSettings, EveryKeyRoundTrips)
{
    // Every key away from its default, written by hand.
    IniSection stored;
    // The values must also agree with each other, or the load replaces some by defaults and the
    // comparison fails. AutoTime 0 needs TimeStartGood before TimeEndGood (10:00 and 18:00 here),
    // AutoPriceMinMax 0 needs PriceMin below PriceMax, and a time axis with its scroll strip needs
    // a height of 8 to 108, which 22 and 23 meet.
    const std::pair<const char*, const char*> values[] = {
        {"VolR", "1"},
        {"TopVis", "1"},
        {"BottomVis", "0"},
        {"BottomLowVis", "0"},
        {"LeftVis", "0"},
        {"RightVis", "0"},
        {"BkgrText", "0"},
        {"Grid", "0"},
        {"ToolTips", "0"},
        {"ToolTipsLow", "0"},
        {"PriceTrans", "1"},
        {"VolTrans", "1"},
        {"VAxesCombine", "1"},
        {"TimeTopScroll", "1"},
        {"TimeBottomScroll", "0"},
        {"TimeBottomLowScroll", "1"},
        {"PriceScroll", "1"},
        {"VolScroll", "1"},
        {"TimeBottomSize", "21"},
        {"TimeTopSize", "22"},
        {"TimeBottomLowSize", "23"},
        {"HDiv", "7"},
        {"PriceSize", "61"},
        {"VDiv", "8"},
        {"VolSize", "71"},
        {"Type", "2"},
        {"PriceMin", "10.500000"},
        {"PriceMax", "20.250000"},
        {"AutoPriceMinMax", "0"},
        {"AutoPrice", "0"},
        {"AutoVol", "0"},
        {"AutoTime", "0"},
        {"ShowBidOffer", "1"},
        {"TimeStartGood", "946710000"},
        {"TimeEndGood", "946738800"},
        {"SplitPos", "0.600000"},
        {"SplitMode", "1"},
        {"Draw", "3"},
        {"DrawLow", "4"},
        {"LastPrice", "0"},
        {"Colors", "1 1 1\t2 2 2\t3 3 3\t4 4 4\t5 5 5\t6 6 6\t7 7 7\t8 8 8\t9 9 9\t10 10 10\t11 11 11\t12 12 12\t"},
        {"AxeColors", "1 2 3\t4 5 6\t7 8 9\t10 11 12\t13 14 15\t16 17 18\t19 20 21\t"},
        {"AutoScroll", "0"},
        {"DaySeparators", "0"},
        {"ShowToday", "0"},
        {"SplitIndex", "6"},  // one day: a start date of any age
        {"SplitDays", "93"},
        {"SplitPeriod", "2"},
        {"TimeBegin", "760000000000"},
        {"TimeEnd", "760086400000"}};
    for (const auto& [k, v] : values)
        stored.values[k] = v;

    Chart chart;
    // No fallback section is given, so a value that differs from its default can only have come
    // from the stored section.
    LoadChartSettings(chart.data, chart.panes, &stored, nullptr);
    IniSection saved;
    SaveChartSettings(chart.data, chart.panes, saved);
    for (const auto& [k, v] : values)
        EXPECT_EQ(IniSectionGet(saved, k), v) << k;
    // Looks for the keys in the map itself and goes by the separate list, so a key dropped from
    // the table above is still required in the saved section.
    for (const char* key : kEveryKey)
        EXPECT_TRUE(saved.values.count(key)) << key;

    // What the lower pane took from the upper one.
    EXPECT_FALSE(chart.panes.lower.axeVisible[0]);
    // Slot 2 of the lower pane is expected to be hidden although TopVis is stored as 1: that key
    // does not reach the lower pane.
    EXPECT_FALSE(chart.panes.lower.axeVisible[2]);
    // The drawing mask is not shared: DrawLow gives 4 here while Draw gives the upper pane 3.
    EXPECT_EQ(chart.panes.lower.drawMask, 4);
    // There is no separate key for the lower pane's colours, so one stored text has to reach both
    // panes.
    EXPECT_EQ(chart.panes.lower.colors.colors[0], chart.panes.upper.colors.colors[0]);
    // The seventh and last triple of AxeColors. Checking the last one on a time axis of the lower
    // pane shows that the whole text was read and given to the axes there too.
    EXPECT_EQ(chart.panes.lower.axes[2].colors[6], MakeRgb(19, 20, 21));
}

// An empty section must give a complete set of defaults, and a key missing from the first section
// must be looked up in the fallback before its default is used.
TEST(ChartSettings, DefaultsOnAnEmptySectionAndFallbackReadSecond)
{
    Chart chart;
    IniSection empty, fallback;
    // Type is 0 in the fallback because its default is 1, so a chart type of 0 after the load
    // proves that the fallback was read.
    fallback.values.emplace(std::string("Type"), std::string(1, '0'));
    LoadChartSettings(chart.data, chart.panes, &empty, &fallback);
    EXPECT_EQ(chart.panes.upper.chartType, 0);
    EXPECT_FALSE(chart.panes.upper.volumeRight);
    EXPECT_FALSE(chart.panes.upper.axeVisible[2]);
    EXPECT_EQ(chart.panes.upper.VolumeAxeSize(), 50);
    EXPECT_EQ(chart.panes.upper.PriceAxeSize(), 40);
    EXPECT_EQ(chart.panes.upper.axes[3].GetDivisions(), 5);
    EXPECT_EQ(chart.panes.upper.drawMask, 255);
    // The two panes have different default masks, 255 above and 2 below, so one default cannot
    // serve for both keys.
    EXPECT_EQ(chart.panes.lower.drawMask, 2);
    // The good day's default is a full local time on 2000-01-01, from 10:15 to 19:00, and not a
    // count of seconds since midnight.
    EXPECT_EQ(chart.data.view.timeStartGood, *MakeLocalTime(2000, 1, 1, 10, 15, 0));
    EXPECT_EQ(chart.data.view.timeEndGood, *MakeLocalTime(2000, 1, 1, 19, 0, 0));
    EXPECT_EQ(chart.data.view.splitPos, 1.0);
    // Empty colour texts keep the colours and still reach the lower pane.
    EXPECT_EQ(chart.panes.upper.colors.colors[4], MakeRgb(220, 220, 220));
    EXPECT_EQ(chart.panes.lower.colors.colors[4], MakeRgb(220, 220, 220));
}

// Sizes, divisions and the other numbers beyond their limits, or not
// numbers at all, are named and their defaults taken.
TEST(ChartSettings, NumbersBeyondTheirLimitsAreNamedAndDefaulted)
{
    Chart chart;
    IniSection stored;
    // Each entry breaks one rule: too large, negative, not a known choice, or not a number at all,
    // as with maybe and the decimal comma in 1,5. AutoPriceMinMax is not stored, so the bounds are
    // automatic and the refused PriceMin does not bring a second note about the pair.
    const std::pair<const char*, const char*> values[] = {
        {"PriceSize", "250"}, {"HDiv", "25"},        {"VDiv", "-1"},    {"TimeBottomSize", "109"},
        {"VolSize", "101"},   {"TimeTopSize", "-5"}, {"Type", "7"},     {"SplitDays", "1000"},
        {"SplitPos", "1.5"},  {"SplitPeriod", "3"},  {"Grid", "maybe"}, {"PriceMin", "1,5"}};
    for (const auto& [k, v] : values)
        stored.values[k] = v;
    chart.panes.upper.volumeRight = false;  // as the stored text (no "VolR") leaves it
    // The 44 here and the 6 divisions below are neither defaults nor stored values. Finding 40 and
    // 5 after the load shows that a refused number is replaced by its default and that the chart's
    // earlier value is not kept.
    chart.panes.upper.PriceAxeSize() = 44;
    chart.panes.upper.axes[3].SetDivisions(6);
    // SplitDays differs from the sizes: its default is the number of days the chart already holds,
    // so that number is remembered before the load for the comparison.
    const int days = chart.data.splitDays;
    const std::vector<std::string> notes = LoadChartSettings(chart.data, chart.panes, &stored, nullptr, "CH_SBER1");
    EXPECT_EQ(chart.panes.upper.PriceAxeSize(), 40);
    EXPECT_EQ(chart.panes.upper.axes[3].GetDivisions(), 5);
    EXPECT_EQ(chart.panes.upper.PriceAxe().GetDivisions(), 5);
    // The stored 109 is one above 108, the largest height of a time axis even with its scroll
    // strip, so the default 30 is used.
    EXPECT_EQ(chart.panes.upper.axeSize[3], 30);
    // The format page takes a value axis of 0 to 100 pixels, a time axis
    // of 0 to 100 and its scroll strip.
    EXPECT_EQ(chart.panes.upper.VolumeAxeSize(), 50);
    EXPECT_EQ(chart.panes.upper.axeSize[2], 30);
    EXPECT_EQ(chart.panes.upper.chartType, 1);
    EXPECT_EQ(chart.data.splitDays, days);
    EXPECT_EQ(chart.data.view.splitPos, 1.0);
    EXPECT_EQ(chart.data.splitPeriod, 1);
    EXPECT_TRUE(chart.panes.upper.grid);
    EXPECT_EQ(chart.data.view.priceMin, 0.0);
    // One line for each value not taken, naming its key, its text and its section.
    ASSERT_EQ(notes.size(), std::size(values));
    // The order of the notes is left open here: each stored pair may be matched by any note.
    // Stopping on a wrong count first means that an extra note cannot hide behind twelve good
    // matches.
    for (const auto& [k, v] : values) {
        const bool named = std::any_of(notes.begin(), notes.end(), [&](const std::string& n) {
            // The value is searched with its quotation marks, because the bare digits could match
            // inside another number: 25 is found in 250, but "25" in quotes is not.
            return n.find(k) != std::string::npos && n.find(std::string("\"") + v + "\"") != std::string::npos &&
                   n.find("[CH_SBER1]") != std::string::npos;
        });
        EXPECT_TRUE(named) << k;
    }
}

// The largest axis sizes the format page can write are taken whole.
TEST(ChartSettings, TheLargestAxisSizesThePageWritesAreTaken)
{
    Chart chart;
    IniSection stored;
    // The upper ends of the ranges, taken together. 108 passes for the bottom axis because
    // TimeBottomScroll is absent and the strip is shown by default. The lower pane's axis has no
    // strip by default, so 0 passes there; with a strip the smallest height would be 8.
    stored.values = {{"VolR", "1"},          {"PriceSize", "100"},      {"VolSize", "100"}, {"TimeBottomSize", "108"},
                     {"TimeTopSize", "100"}, {"TimeBottomLowSize", "0"}};
    const std::vector<std::string> notes = LoadChartSettings(chart.data, chart.panes, &stored, nullptr, "CH_SBER1");
    // The message is built only when the check fails, so front() is not called on an empty vector.
    EXPECT_TRUE(notes.empty()) << notes.front();
    EXPECT_EQ(chart.panes.upper.PriceAxeSize(), 100);
    EXPECT_EQ(chart.panes.upper.VolumeAxeSize(), 100);
    EXPECT_EQ(chart.panes.upper.axeSize[3], 108);
    EXPECT_EQ(chart.panes.upper.axeSize[2], 100);
    EXPECT_EQ(chart.panes.lower.axeSize[3], 0);
}

// A time axis's stored height is the format page's 0 to 100 pixels, and 8
// more on the axis that shows the scroll strip; a height the page would
// refuse is named and the default taken, so "Применить" never refuses a
// height the trader did not type.
TEST(ChartSettings, ATimeAxisHeightIsTakenWithinThePagesLimitsAndItsScrollStrip)
{
    // Both ends of the range move with the strip: 0 to 100 without it, 8 to 108 with it. So 108 is
    // held with the strip and replaced by 30 without it, while 7 is refused only because the strip
    // is on. held is the height after the load, named tells whether a note is expected.
    const struct {
        const char* key;
        const char* scrollKey;
        const char* scroll;
        const char* text;
        int held;
        bool named;
    } cases[] = {
        {"TimeTopSize", "TimeTopScroll", "0", "101", 30, true},
        {"TimeTopSize", "TimeTopScroll", "0", "105", 30, true},
        {"TimeTopSize", "TimeTopScroll", "0", "108", 30, true},
        {"TimeTopSize", "TimeTopScroll", "0", "100", 100, false},
        {"TimeTopSize", "TimeTopScroll", "0", "0", 0, false},
        {"TimeTopSize", "TimeTopScroll", "1", "108", 108, false},
        {"TimeTopSize", "TimeTopScroll", "1", "8", 8, false},
        {"TimeTopSize", "TimeTopScroll", "1", "7", 30, true},
        {"TimeTopSize", "TimeTopScroll", "1", "109", 30, true},
        {"TimeBottomSize", "TimeBottomScroll", "1", "105", 105, false},
        {"TimeBottomSize", "TimeBottomScroll", "0", "105", 30, true},
        {"TimeBottomSize", "TimeBottomScroll", "1", "5", 30, true},
        {"TimeBottomLowSize", "TimeBottomLowScroll", "0", "101", 30, true},
        {"TimeBottomLowSize", "TimeBottomLowScroll", "1", "101", 101, false},
    };
    for (const auto& c : cases) {
        // Each case has its own chart, so a height left by one case cannot pass for the result of
        // the next.
        Chart chart;
        IniSection stored;
        stored.values = {{c.scrollKey, c.scroll}, {c.key, c.text}};
        const std::vector<std::string> notes =
            LoadChartSettings(chart.data, chart.panes, &stored, nullptr, "CHTQBRGRAN        C1");
        const std::string key = c.key;
        // Slot 2 is a pane's top time axis and slot 3 its bottom one; the Low key belongs to the
        // lower pane.
        const int held = key == "TimeTopSize"      ? chart.panes.upper.axeSize[2]
                         : key == "TimeBottomSize" ? chart.panes.upper.axeSize[3]
                                                   : chart.panes.lower.axeSize[3];
        EXPECT_EQ(held, c.held) << c.key << "=" << c.text << " strip " << c.scroll;
        // A wrong count ends the test here, which keeps notes[0] below from reading an empty
        // vector.
        ASSERT_EQ(notes.size(), c.named ? 1u : 0u) << c.key << "=" << c.text << " strip " << c.scroll;
        if (c.named) {
            // The loader's notes are in CP1251, so the UTF-8 literals go through W before the
            // comparison, and ToUtf8 turns the note back for a readable failure message. The
            // section name must appear with its inner spaces unchanged.
            EXPECT_EQ(notes[0], W("Настройки: значение \"") + c.text + W("\" параметра ") + key +
                                    W(" [CHTQBRGRAN        C1] вне пределов от ") + (*c.scroll == '1' ? "8" : "0") +
                                    W(" до ") + (*c.scroll == '1' ? "108" : "100") +
                                    W(", взято значение по умолчанию 30"))
                << kestra::cp1251::ToUtf8(notes[0]);
        }
    }
}

// The format page takes fixed good-day times only with the start before the
// end, and fixed price bounds only with the minimum below the maximum; a
// stored pair it would refuse is named once and the defaults taken (10:15
// to 19:00, automatic price bounds), so "Применить" is not held off by
// values the trader did not type. Pairs the page takes stay as stored.
TEST(ChartSettings, AGoodDayOrPriceRangeThePageWouldRefuseIsNamedAndDefaulted)
{
    // One chart serves all the cases, so a load must also reset what its section does not mention.
    // The fifth case stores no times and expects 10:15 to 19:00, although the case before it left
    // 10:00 to 18:00.
    Chart chart;  // Moscow time: 946710000 is 10:00, 946738800 18:00 on 2000-01-01
    // Equal values count as refused, as the second and fifth cases show. A pair is judged only
    // when its automatic flag is 0: with AutoTime 1 a start of 18:00 and an end of 10:00 stay as
    // stored. With no bounds stored at all both are 0, which is not a minimum below a maximum, and
    // the note quotes two empty texts. The times are seconds of the day: 10:15 is 10 * 3600 + 15 *
    // 60 = 36900.
    const struct {
        std::vector<std::pair<std::string, std::string>> values;
        const char* note;  // UTF-8; empty: none
        int start, end;    // seconds after midnight
        bool autoBounds;
    } cases[] = {
        {{{"AutoTime", "0"}, {"TimeStartGood", "946738800"}, {"TimeEndGood", "946710000"}},
         "Настройки: значение \"946738800\" параметра TimeStartGood [CH1] не раньше конца дня (TimeEndGood "
         "\"946710000\"), взяты значения по умолчанию 10:15:00 и 19:00:00",
         36900,
         68400,
         true},
        {{{"AutoTime", "0"}, {"TimeStartGood", "946710000"}, {"TimeEndGood", "946710000"}},
         "Настройки: значение \"946710000\" параметра TimeStartGood [CH1] не раньше конца дня (TimeEndGood "
         "\"946710000\"), взяты значения по умолчанию 10:15:00 и 19:00:00",
         36900,
         68400,
         true},
        {{{"AutoTime", "1"}, {"TimeStartGood", "946738800"}, {"TimeEndGood", "946710000"}}, "", 64800, 36000, true},
        {{{"AutoTime", "0"}, {"TimeStartGood", "946710000"}, {"TimeEndGood", "946738800"}}, "", 36000, 64800, true},
        {{{"AutoPriceMinMax", "0"}, {"PriceMin", "20.5"}, {"PriceMax", "20.5"}},
         "Настройки: значение \"0\" параметра AutoPriceMinMax [CH1] при PriceMin \"20.5\" не ниже PriceMax "
         "\"20.5\", взято значение по умолчанию 1",
         36900,
         68400,
         true},
        {{{"AutoPriceMinMax", "0"}},
         "Настройки: значение \"0\" параметра AutoPriceMinMax [CH1] при PriceMin \"\" не ниже PriceMax \"\", "
         "взято значение по умолчанию 1",
         36900,
         68400,
         true},
        {{{"AutoPriceMinMax", "0"}, {"PriceMin", "20.4"}, {"PriceMax", "20.5"}}, "", 36900, 68400, false},
        {{{"AutoPriceMinMax", "1"}, {"PriceMin", "21"}, {"PriceMax", "20.5"}}, "", 36900, 68400, true},
    };
    for (const auto& c : cases) {
        IniSection stored;
        for (const auto& [k, v] : c.values)
            stored.values[k] = v;
        const std::vector<std::string> notes = LoadChartSettings(chart.data, chart.panes, &stored, nullptr, "CH1");
        // Names the case in failure messages by its first and last stored values.
        const std::string what = c.values.front().second + " " + c.values.back().second;
        if (*c.note) {
            ASSERT_EQ(notes.size(), 1u) << what;
            EXPECT_EQ(notes[0], W(c.note)) << kestra::cp1251::ToUtf8(notes[0]);
        } else {
            EXPECT_TRUE(notes.empty()) << what << ": " << kestra::cp1251::ToUtf8(notes.front());
        }
        // Reduces a time to its seconds within the local day, so the table need not repeat the
        // date. It relies on the zone set by Chart: 946710000 is 07:00 UTC and becomes 10:00, or
        // 36000.
        const auto secondsOfDay = [](std::time_t t) {
            std::tm parts{};
            localtime_r(&t, &parts);
            return parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
        };
        EXPECT_EQ(secondsOfDay(chart.data.view.timeStartGood), c.start) << what;
        EXPECT_EQ(secondsOfDay(chart.data.view.timeEndGood), c.end) << what;
        EXPECT_EQ(chart.data.view.autoPriceMinMax, c.autoBounds) << what;
    }
}

// "TimeBegin" and "TimeEnd" are milliseconds since 2000-01-01 00:00 local:
// from 0 (the format page takes no start before 2000) to 9999-12-31
// 23:59:59.999. A value outside, or no number, is named once and the chart
// keeps its own time; an empty one keeps it silently; a good one is taken.
TEST(ChartSettings, AHistoryRangeTimeOutsideItsLimitsIsNamedAndTheCurrentTimeKept)
{
    // The moment that 760000000000 stands for, worked out by the calendar: 760000000 seconds are
    // 8796 days and 25600 seconds. 8796 days after 2000-01-01 is 2024-01-31, and 25600 seconds are
    // 7:06:40.
    const std::time_t good = *MakeLocalTime(2024, 1, 31, 7, 6, 40);
    struct Case {
        const char* text;
        bool taken;
        const char* line;  // the note's text; empty: none
    };
    // The upper limit is tested at its first refused value: 2921940 days of 86400000 ms make
    // 252455616000000, the start of the year 10000. Twenty nines do not fit in 64 bits but must
    // still be reported as beyond the limits and not as no number. The %s in a line stands for the
    // key, since both keys follow the same rules.
    const Case cases[] = {
        {"abc", false,
         "Настройки: значение \"abc\" параметра %s [CH_SBER1] не является числом, оставлено текущее значение"},
        {"-1", false,
         "Настройки: значение \"-1\" параметра %s [CH_SBER1] вне пределов от 0 до 252455615999999, "
         "оставлено текущее значение"},
        {"252455616000000", false,
         "Настройки: значение \"252455616000000\" параметра %s [CH_SBER1] вне пределов от 0 до "
         "252455615999999, оставлено текущее значение"},
        {"99999999999999999999", false,
         "Настройки: значение \"99999999999999999999\" параметра %s [CH_SBER1] вне пределов от 0 до "
         "252455615999999, оставлено текущее значение"},
        {"", false, ""},
        {"760000000000", true, ""},
    };
    for (const char* key : {"TimeBegin", "TimeEnd"}) {
        for (const auto& c : cases) {
            Chart chart;
            const std::time_t current = 1000;
            // A time no case stores, so a kept value is easily told from a taken one. Both ends
            // get it, and only the end under test is stored.
            chart.data.timeBegin = chart.data.timeEnd = current;
            IniSection stored;
            stored.values[key] = c.text;
            const std::vector<std::string> notes =
                LoadChartSettings(chart.data, chart.panes, &stored, nullptr, "CH_SBER1");
            const std::time_t held = std::string(key) == "TimeBegin" ? chart.data.timeBegin : chart.data.timeEnd;
            EXPECT_EQ(held, c.taken ? good : current) << key << "=" << c.text;
            std::vector<std::string> expected;
            if (*c.line) {
                char line[512];
                std::snprintf(line, sizeof line, W(c.line).c_str(), key);
                expected.push_back(line);
            }
            // Comparing whole vectors checks the number of notes and their text at once; a silent
            // case expects an empty vector.
            EXPECT_EQ(notes, expected) << key << "=" << c.text;
        }
    }
}

// A colour of "Colors" or "AxeColors" is three numbers 0 to 255, as the
// colour dialog gives them; a colour with any other part keeps the chart's
// own and is named once; the good colours beside it are taken.
TEST(ChartSettings, AColourWhosePartsAreNotTheDialogsIsNamedAndKept)
{
    struct Case {
        const char* second;  // the second colour's text
        const char* line;    // the note; empty: none
    };
    // The bad part stands in a different position from case to case, so all three parts have to be
    // checked. The note quotes the whole triple and gives the colour's place in the text counted
    // from one, hence /2 after the key. A part too large for an integer is beyond the limits,
    // while abc is no number.
    const Case cases[] = {
        {"abc 0 0", "Настройки: значение \"abc 0 0\" параметра %s/2 [CH_SBER1] не является числом, "
                    "оставлено текущее значение"},
        {"0 256 0", "Настройки: значение \"0 256 0\" параметра %s/2 [CH_SBER1] вне пределов от 0 до 255, "
                    "оставлено текущее значение"},
        {"0 0 -1", "Настройки: значение \"0 0 -1\" параметра %s/2 [CH_SBER1] вне пределов от 0 до 255, "
                   "оставлено текущее значение"},
        {"99999999999999999999 0 0", "Настройки: значение \"99999999999999999999 0 0\" параметра %s/2 [CH_SBER1] "
                                     "вне пределов от 0 до 255, оставлено текущее значение"},
        {"9 8 7", ""},
    };
    for (const char* key : {"Colors", "AxeColors"}) {
        for (const auto& c : cases) {
            Chart chart;
            const bool axe = std::string(key) == "AxeColors";
            // The second colour of the text: the chart area's colour 3, the axis's colour 1.
            const Colorref before = axe ? chart.panes.upper.PriceAxe().colors[1] : chart.panes.upper.colors.colors[3];
            IniSection stored;
            // The area's twelve colours, the axis's seven.
            std::string text = std::string("1 2 3\t") + c.second + "\t";
            // Two colours are already in the text, so the filling starts at 2 and brings it to the
            // full count for its key: ten more for the area, five more for the axis.
            for (int i = 2; i < (axe ? 7 : 12); ++i)
                text += "4 5 6\t";
            stored.values[key] = text;
            const std::vector<std::string> notes =
                LoadChartSettings(chart.data, chart.panes, &stored, nullptr, "CH_SBER1");
            // The stored list does not begin at slot 0 for the chart area: its first triple goes
            // to slot 2, while an axis fills its colours from slot 0.
            const Colorref first = axe ? chart.panes.upper.PriceAxe().colors[0] : chart.panes.upper.colors.colors[2];
            const Colorref second = axe ? chart.panes.upper.PriceAxe().colors[1] : chart.panes.upper.colors.colors[3];
            EXPECT_EQ(first, MakeRgb(1, 2, 3)) << key << " " << c.second;
            EXPECT_EQ(second, *c.line ? before : MakeRgb(9, 8, 7)) << key << " " << c.second;
            std::vector<std::string> expected;
            if (*c.line) {
                char line[512];
                std::snprintf(line, sizeof line, W(c.line).c_str(), key);
                expected.push_back(line);
            }
            EXPECT_EQ(notes, expected) << key << " " << c.second;
        }
    }
}

namespace {

// A chart of an instrument of the given decimals.
struct BoundChart {
    // The chart is given the address of rows, so rows must be declared before data: members are
    // destroyed in reverse order, and the chart then goes before the rows. data is a pointer so
    // that it can be built in the constructor's body, after the zone is set and the row has its
    // decimals.
    CTRowSet rows;
    std::unique_ptr<CChartData> data;
    ChartPanes panes;
    explicit BoundChart(int decimals)
    {
        ::setenv("TZ", "Europe/Moscow", 1);
        ::tzset();
        for (const char* column : {"etc_secboard", "etc_seccode", "etc_shortname"})
            rows.GetHeader().AddColumn(column, 12, 0, -1);
        // The same text, padding included, is given to the chart below as its instrument.
        rows.AddRow("TQBRGRAN        ");
        rows.GetRow(0)->SetDecimals(decimals);
        data = std::make_unique<CChartData>(ChartServices{}, ChartSessionRules{}, "TQBRGRAN        ", &rows,
                                            ChartSource::Securities);
    }
};

}  // namespace

// The fixed price bounds are number edits at the instrument's decimals: no
// sign, nine digits at most with the decimals among them. A stored bound
// they would not take (one the axis could not scale in a few marks among
// them) is named and its default "0" taken; both bounds 0 then give the
// automatic bounds, named as well.
TEST(ChartSettings, AStoredPriceBoundTheBoundEditsWouldNotTakeIsNamedAndItsDefaultTaken)
{
    // The upper limit is nine digits split by the decimals: 2 leave seven whole digits,
    // 9999999.99, and 0 give 999999999. 12 are cut to eight and give 9.99999999. A refused bound
    // becomes 0 before the pair is compared, but the pair's note quotes the stored texts. So -5 to
    // 10 becomes 0 to 10 with one note and stays fixed, while 5 to 100000000000000000 becomes 5 to
    // 0 and also turns the automatic bounds on.
    const struct {
        int decimals;
        const char* min;
        const char* max;
        std::vector<const char*> notes;  // UTF-8
        double takenMin, takenMax;
    } cases[] = {
        {2,
         "-1e300",
         "1e300",
         {"Настройки: значение \"-1e300\" параметра PriceMin [CH1] вне пределов от 0 до 9999999.99, взято "
          "значение по умолчанию 0",
          "Настройки: значение \"1e300\" параметра PriceMax [CH1] вне пределов от 0 до 9999999.99, взято "
          "значение по умолчанию 0",
          "Настройки: значение \"0\" параметра AutoPriceMinMax [CH1] при PriceMin \"-1e300\" не ниже PriceMax "
          "\"1e300\", взято значение по умолчанию 1"},
         0,
         0},
        {2,
         "0",
         "1e99",
         {"Настройки: значение \"1e99\" параметра PriceMax [CH1] вне пределов от 0 до 9999999.99, взято "
          "значение по умолчанию 0",
          "Настройки: значение \"0\" параметра AutoPriceMinMax [CH1] при PriceMin \"0\" не ниже PriceMax "
          "\"1e99\", взято значение по умолчанию 1"},
         0,
         0},
        {2,
         "5",
         "100000000000000000",
         {"Настройки: значение \"100000000000000000\" параметра PriceMax [CH1] вне пределов от 0 до 9999999.99, "
          "взято значение по умолчанию 0",
          "Настройки: значение \"0\" параметра AutoPriceMinMax [CH1] при PriceMin \"5\" не ниже PriceMax "
          "\"100000000000000000\", взято значение по умолчанию 1"},
         5,
         0},
        {2, "0.01", "9999999.99", {}, 0.01, 9999999.99},
        {2,
         "-5",
         "10.000000",
         {"Настройки: значение \"-5\" параметра PriceMin [CH1] вне пределов от 0 до 9999999.99, взято значение "
          "по умолчанию 0"},
         0,
         10},
        {0, "1", "999999999", {}, 1, 999999999},
        {0,
         "1",
         "1000000000",
         {"Настройки: значение \"1000000000\" параметра PriceMax [CH1] вне пределов от 0 до 999999999, взято "
          "значение по умолчанию 0",
          "Настройки: значение \"0\" параметра AutoPriceMinMax [CH1] при PriceMin \"1\" не ниже PriceMax "
          "\"1000000000\", взято значение по умолчанию 1"},
         1,
         0},
        // An instrument of more decimals than the edits keep is written at eight.
        {12, "0", "9.99999999", {}, 0, 9.99999999},
        {12,
         "0",
         "10",
         {"Настройки: значение \"10\" параметра PriceMax [CH1] вне пределов от 0 до 9.99999999, взято значение "
          "по умолчанию 0",
          "Настройки: значение \"0\" параметра AutoPriceMinMax [CH1] при PriceMin \"0\" не ниже PriceMax "
          "\"10\", взято значение по умолчанию 1"},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.min) + ".." + c.max + " at " + std::to_string(c.decimals));
        BoundChart chart(c.decimals);
        // Without a bound instrument the decimals, and so the limits in the table, would not
        // apply.
        ASSERT_TRUE(chart.data->IsBound());
        IniSection stored;
        stored.values = {{"AutoPrice", "0"}, {"AutoPriceMinMax", "0"}, {"PriceMin", c.min}, {"PriceMax", c.max}};
        const std::vector<std::string> notes = LoadChartSettings(*chart.data, chart.panes, &stored, nullptr, "CH1");
        std::vector<std::string> expected;
        for (const char* note : c.notes)
            expected.push_back(W(note));
        // The order counts here: the note on PriceMin, then the one on PriceMax, then the one on
        // the pair.
        EXPECT_EQ(notes, expected);
        EXPECT_EQ(chart.data->view.priceMin, c.takenMin);
        EXPECT_EQ(chart.data->view.priceMax, c.takenMax);
        // The bounds turn automatic only when the values taken no longer form a range. A refused
        // minimum alone does not do it, as 0 to 10 shows.
        EXPECT_EQ(chart.data->view.autoPriceMinMax, !c.notes.empty() && c.takenMin >= c.takenMax);
    }
}

// The history's range is read by the format page's rule for the period
// read with it: in the range mode "Количество дней" the days within the
// period's limit (0, 7, 31, 93, 156, 156 and none for a day's bars), in
// "С даты" a start no more days back than that. A value the page would
// refuse on "Применить" is named and the chart keeps its own.
TEST(ChartSettings, AStoredHistoryRangeIsReadByThePagesRuleForItsPeriod)
{
    const std::time_t now = std::time(nullptr);
    // Gives a start date as the stored text: milliseconds since 2000-01-01 local, made by CTime64.
    // Ten days lie well between the limits of 7 and 31, so the hour at which the test runs does
    // not change a result.
    const auto daysAgo = [&](int days) {
        CTime64 t;
        t.SetFromTime(now - static_cast<std::time_t>(days) * 86400);
        return std::to_string(t.GetValue());
    };
    const std::string old = "31622400000";  // 01.01.2001
    // Each rule appears on both sides of its limit: for period 2 in mode 1, 31 days are taken and
    // 500 refused; for a start ten days back in mode 2, period 2 takes it and period 1, limited to
    // 7, does not. Period 6 has no limit. A refused number of days is reported as replaced by its
    // default and a refused start as left unchanged, so the two notes are worded differently.
    const struct {
        const char* period;
        const char* mode;
        const char* days;
        std::string begin;
        const char* note;  // UTF-8, "%s" the stored text; empty: none
        bool daysTaken, beginTaken;
    } cases[] = {
        {"2", "1", "500", "",
         "Настройки: значение \"500\" параметра SplitDays [CH1] вне пределов от 1 до 31, "
         "взято значение по умолчанию 17",
         false, false},
        {"2", "1", "31", "", "", true, false},
        {"1", "1", "8", "",
         "Настройки: значение \"8\" параметра SplitDays [CH1] вне пределов от 1 до 7, взято "
         "значение по умолчанию 17",
         false, false},
        {"6", "1", "500", "", "", true, false},
        {"0", "0", "500", "", "", true, false},
        // Days are not checked against the period from a date, as the page does not.
        {"2", "2", "500", "", "", true, false},
        {"2", "2", "5", old,
         "Настройки: значение \"%s\" параметра TimeBegin [CH1] раньше, чем позволяет шаг графика: допустимый "
         "диапазон дней 1..31, оставлено прежнее значение",
         true, false},
        {"1", "2", "5", daysAgo(10),
         "Настройки: значение \"%s\" параметра TimeBegin [CH1] раньше, чем позволяет шаг графика: допустимый "
         "диапазон дней 1..7, оставлено прежнее значение",
         true, false},
        {"2", "2", "5", daysAgo(10), "", true, true},
        {"6", "2", "5", old, "", true, true},
        // A start date is checked only in the range mode that uses it.
        {"2", "1", "5", old, "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.period) + "/" + c.mode + " days " + c.days + " from " + c.begin);
        Chart chart;
        // 17 appears in no case as stored days, so finding it after the load means the stored
        // number was refused. The note names it as the default because the default is the chart's
        // own value.
        chart.data.splitDays = 17;
        const std::time_t own = 1000;
        chart.data.timeBegin = own;
        IniSection stored;
        // The keys do not match the names in the table: the period is stored as SplitIndex, and
        // the range mode as SplitPeriod.
        stored.values = {{"SplitIndex", c.period}, {"SplitPeriod", c.mode}, {"SplitDays", c.days}};
        if (!c.begin.empty()) stored.values["TimeBegin"] = c.begin;
        const std::vector<std::string> notes = LoadChartSettings(chart.data, chart.panes, &stored, nullptr, "CH1");
        std::vector<std::string> expected;
        if (*c.note) {
            char line[512];
            // The notes about days contain no %s; the extra argument is then simply ignored by
            // snprintf.
            std::snprintf(line, sizeof line, W(c.note).c_str(), c.begin.c_str());
            expected.push_back(line);
        }
        EXPECT_EQ(notes, expected);
        EXPECT_EQ(chart.data.splitDays, c.daysTaken ? std::atoi(c.days) : 17);
        // Only checks whether the start moved away from the chart's own, as some of the stored
        // dates depend on the current time.
        EXPECT_EQ(chart.data.timeBegin != own, c.beginTaken);
    }
}

// While the windows do not exist, the four axis sizes of the upper pane, the lower pane's one and
// the two division counts must be left out of the section, whereas other settings such as Type are
// still written.
TEST(ChartSettings, SizesAreNotSavedBeforeTheWindowsExist)
{
    Chart chart;
    chart.panes.windowsCreated = false;
    IniSection saved;
    SaveChartSettings(chart.data, chart.panes, saved);
    for (const char* key :
         {"TimeBottomSize", "TimeTopSize", "TimeBottomLowSize", "HDiv", "PriceSize", "VDiv", "VolSize"})
        EXPECT_FALSE(saved.values.count(key)) << key;
    EXPECT_TRUE(saved.values.count("Type"));
}

namespace {

// Adds a day of one-minute bars from 10:00 at the given prices.
void AddMinutes(CChartData& chart, int day, std::initializer_list<double> closes)
{
    // Can be called again for the same day: the first new bar is placed after the points already
    // there. Three closes fill 10:00, 10:01 and 10:02, and a later call with one close adds 10:03.
    // The step of 60 seconds has to agree with the period of 1 minute set here.
    chart.WithDays([&](CChartDays& days) {
        days.SetPeriod(1);
        const std::time_t start = *MakeLocalTime(2024, 3, day, 10, 0, 0);
        // The session lasts one hour from 10:00, room for 60 of these bars.
        CChartDay* d = days.AddDay(*LocalMidnight(start), start, start + 3600);
        d->display.SetDropBeforeOpen(false, 0);
        std::time_t t = start + static_cast<std::time_t>(d->display.Points().size()) * 60;
        for (double c : closes) {
            // Open, high, low and close are equal, so the price range of a chart is simply the
            // range of its closes. The volume is 10 for each bar.
            d->display.AddBar(t, c, c, c, c, 10, 0, 0);
            t += 60;
        }
    });
}

}  // namespace

// Follows one time axis through a full recalculation, a zoom and a new bar, then checks that the
// other axes show the same stretch.
TEST(ChartAxes, RightEdgeFollowsNewBarsAndTheLowerPaneFollows)
{
    Chart chart;
    chart.data.view.showToday = false;
    AddMinutes(chart.data, 5, {10, 11, 12});
    // The current time is passed in, so the result does not depend on the clock of the machine.
    const std::time_t now = *MakeLocalTime(2024, 3, 5, 12, 0, 0);
    RecalcAxes(chart.data, chart.panes, true, now);
    // A reference to the axis inside the pane, so the checks after the second recalculation read
    // its updated range.
    CRAxe& T = chart.panes.upper.axes[3];
    const double start = static_cast<double>(*MakeLocalTime(2024, 3, 5, 10, 0, 0));
    EXPECT_EQ(T.GetMin(), start);
    // The last bar fills its whole minute: bars at 10:00, 10:01 and 10:02 end at 10:03, which is
    // start + 180.
    EXPECT_EQ(T.GetMax(), start + 180);
    // Zoom to the last two minutes, then a bar arrives: the view stays on the newest.
    T.SetRange(start + 60, start + 180);
    AddMinutes(chart.data, 5, {13});
    RecalcAxes(chart.data, chart.panes, false, now);
    EXPECT_EQ(T.GetMax(), start + 240);
    // The left edge stays where the zoom put it and only the right one moves, so the view grows
    // from two minutes to three and does not slide.
    EXPECT_EQ(T.GetMin(), start + 60);
    EXPECT_EQ(chart.panes.lower.axes[3].GetMax(), start + 240);
    EXPECT_EQ(chart.panes.upper.axes[2].GetMin(), start + 60);
    // The total price range covers all the bars, not just the visible ones: 10 comes from the
    // 10:00 bar, which the zoom has left out of view.
    EXPECT_EQ(chart.panes.upper.PriceAxe().GetTotalMin(), 10);
    EXPECT_EQ(chart.panes.upper.PriceAxe().GetTotalMax(), 13);
    EXPECT_EQ(chart.panes.lower.PriceAxe().GetTotalMax(), 13);
    // The volume axis follows the largest single bar, 10, and not the sum of the four.
    EXPECT_EQ(chart.panes.upper.VolumeAxe().GetTotalMax(), 10);
}

// A fixed range of zero height could not be scaled, so it is widened by 1 on each side: 5 becomes
// 4 to 6. At 0 the lower end stays at 0, which gives 0 to 1.
TEST(ChartAxes, EqualPriceBoundsAreWidened)
{
    struct Case {
        double price, lo, hi;
    } cases[] = {{0, 0, 1}, {5, 4, 6}};
    for (const auto& c : cases) {
        Chart chart;
        chart.data.view.autoPriceMinMax = false;
        // Set directly on the view, because LoadChartSettings would refuse equal bounds and turn
        // the automatic ones on.
        chart.data.view.priceMin = chart.data.view.priceMax = c.price;
        // The bar's price of 10 lies outside both expected ranges, so the result can only come
        // from the fixed bounds.
        AddMinutes(chart.data, 5, {10});
        RecalcAxes(chart.data, chart.panes, true, *MakeLocalTime(2024, 3, 5, 12, 0, 0));
        EXPECT_EQ(chart.panes.upper.PriceAxe().GetTotalMin(), c.lo) << c.price;
        EXPECT_EQ(chart.panes.upper.PriceAxe().GetTotalMax(), c.hi) << c.price;
    }
}
