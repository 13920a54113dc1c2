// The indicator list in the chart's settings: the keys written, the defaults
// and fall-back read back, entries of unknown type skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "terminal/charts/IndicatorList.h"
#include "terminal/core/IniFile.h"

namespace {

// The whole map is compared, so an extra key, a missing one or a number in another format fails
// the test just as a wrong value does.
TEST(IndicatorSettings, SaveWritesTheKeysOfEveryKind)
{
    CIndicatorList list;
    // The arguments are periods, upper deviation, lower deviation, colour and width. The two
    // deviations differ so that a swap of their keys would show.
    list.Add(std::make_unique<CBollingerBandsIndicator>(20, 2.5, 1.75, 255, 2));
    list.Add(std::make_unique<CEnvelopesIndicator>(5, 5.5, 16711680, 1));
    // A MACD has three lengths of its own and no single period, yet the common "periods" key is
    // still written, as 0. The parabolic SAR below does the same.
    list.Add(std::make_unique<CMacdIndicator>(12, 26, 9, 0, 1));
    list.Add(std::make_unique<CParabolicSarIndicator>(0.02, 0.2, 65280, 3));
    // An RSI has nothing beyond the four common keys: type, periods, width and color.
    list.Add(std::make_unique<CRsiIndicator>(14, 128, 1));
    IniSection section;
    list.SaveSettings(section);
    // The number in a key is the zero-based place in the list, and deviations and steps are
    // written with six decimals, so 2.5 becomes "2.500000". std::less<> is part of the map's type
    // and has to match that of section.values for the comparison below to compile.
    const std::map<std::string, std::string, std::less<>> want = {
        {"IndicatorsCount", "5"},
        {"Indicator0_type", "103"},
        {"Indicator0_periods", "20"},
        {"Indicator0_width", "2"},
        {"Indicator0_color", "255"},
        {"Indicator0_updeviation", "2.500000"},
        {"Indicator0_downdeviation", "1.750000"},
        {"Indicator1_type", "104"},
        {"Indicator1_periods", "5"},
        {"Indicator1_width", "1"},
        {"Indicator1_color", "16711680"},
        {"Indicator1_avgdeviation", "5.500000"},
        {"Indicator2_type", "105"},
        {"Indicator2_periods", "0"},
        {"Indicator2_width", "1"},
        {"Indicator2_color", "0"},
        {"Indicator2_fast", "12"},
        {"Indicator2_slow", "26"},
        {"Indicator2_signal", "9"},
        {"Indicator3_type", "106"},
        {"Indicator3_periods", "0"},
        {"Indicator3_width", "3"},
        {"Indicator3_color", "65280"},
        {"Indicator3_acc", "0.020000"},
        {"Indicator3_max", "0.200000"},
        {"Indicator4_type", "109"},
        {"Indicator4_periods", "14"},
        {"Indicator4_width", "1"},
        {"Indicator4_color", "128"},
    };
    EXPECT_EQ(section.values, want);
}

// Entry 0 is dropped, so what is loaded moves up by one: entry 1 is loaded[0], entry 2 is
// loaded[1] and entry 3 is loaded[2].
TEST(IndicatorSettings, LoadSkipsUnknownTypesAndFillsDefaults)
{
    IniSection values;
    values.values = {
        {"IndicatorsCount", "4"},
        {"Indicator0_type", "110"},  // no such kind
        {"Indicator0_periods", "5"},
        {"Indicator1_type", "105"},  // MACD without "slow"
        {"Indicator1_fast", "10"},
        {"Indicator1_color", "77"},
        {"Indicator2_type", "103"},  // bands without deviations
        {"Indicator2_periods", "20"},
        // entry 3: its type comes from the fall-back map
        {"Indicator3_periods", "8"},
    };
    // The fall-back is asked key by key, not entry by entry: entry 1 takes "fast" from the first
    // map and "signal" from this one.
    IniSection fallback;
    fallback.values = {{"Indicator3_type", "106"}, {"Indicator3_acc", "0.05"}, {"Indicator1_signal", "4"}};

    CIndicatorList list;
    list.Add(std::make_unique<CRsiIndicator>(14, 0, 1));  // replaced by the load
    list.LoadSettings(&values, &fallback);
    const auto& loaded = list.GetIndicators();
    // Four entries counted less the one of unknown type. The check is fatal because the lines
    // below index up to 2.
    ASSERT_EQ(loaded.size(), 3u);

    const auto* macd = dynamic_cast<const CMacdIndicator*>(loaded[0].get());
    ASSERT_NE(macd, nullptr);
    EXPECT_EQ(macd->GetFast(), 10);
    // "slow" is in neither map, so this is the list's default; the signal of 4 comes from the
    // fall-back and wins over the default of 9.
    EXPECT_EQ(macd->GetSlow(), 24);
    EXPECT_EQ(macd->GetSignal(), 4);
    EXPECT_EQ(macd->GetColor(), 77);
    // A width that is not stored reads as 0, which lies outside the 1 to 10 accepted from a stored
    // value.
    EXPECT_EQ(macd->GetWidth(), 0);

    const auto* bands = dynamic_cast<const CBollingerBandsIndicator*>(loaded[1].get());
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(bands->GetPeriods(), 20);
    EXPECT_EQ(bands->GetUpDeviation(), 2.1);
    EXPECT_EQ(bands->GetDownDeviation(), 2.1);

    const auto* sar = dynamic_cast<const CParabolicSarIndicator*>(loaded[2].get());
    ASSERT_NE(sar, nullptr);
    // The comparison is exact: "0.05" has to parse to the very double that the literal gives.
    EXPECT_EQ(sar->GetAcceleration(), 0.05);
    EXPECT_EQ(sar->GetMaximum(), 0.2);
}

TEST(IndicatorSettings, SaveThenLoadGivesTheSameIndicatorsWithNewSerials)
{
    CIndicatorList list;
    list.Add(std::make_unique<CEnvelopesIndicator>(5, 5.5, 3, 2));
    list.Add(std::make_unique<CAdxIndicator>(14, 4, 1));
    IniSection section;
    list.SaveSettings(section);

    CIndicatorList loaded;
    // A null fall-back is allowed; the keys then come from the first section alone.
    loaded.LoadSettings(&section, nullptr);
    ASSERT_EQ(loaded.GetIndicators().size(), 2u);
    const auto* envelopes = dynamic_cast<const CEnvelopesIndicator*>(loaded.GetIndicators()[0].get());
    ASSERT_NE(envelopes, nullptr);
    EXPECT_EQ(envelopes->GetDeviation(), 5.5);
    EXPECT_EQ(envelopes->GetPeriods(), 5);
    EXPECT_EQ(envelopes->GetColor(), 3);
    EXPECT_EQ(envelopes->GetWidth(), 2);
    // The ADX was created after the envelopes, so it has the later serial of the two originals.
    // Being above it shows that a load makes new indicators and does not bring back old serials.
    EXPECT_GT(envelopes->GetSerial(), list.GetIndicators()[1]->GetSerial());
    EXPECT_EQ(loaded.GetIndicators()[1]->GetType(), CCustomIndicator::kAdx);

    // A damaged count reads the entries there are, in order, and no others.
    IniSection damaged;
    // Both plain numbers, 7 and 1500000000, are below the count and must load in numeric order,
    // although as text "15..." sorts before "7". "07" is not how a save writes 7, so that key is
    // ignored. Trying each number up to the count would take two billion steps.
    damaged.values = {{"IndicatorsCount", "2000000000"},
                      {"Indicator1500000000_type", "101"},
                      {"Indicator7_type", "109"},
                      {"Indicator7_periods", "9"},
                      {"Indicator07_type", "108"}};
    loaded.LoadSettings(&damaged, nullptr);
    // The list held two indicators before this load; they are replaced, not added to, or there
    // would be four.
    ASSERT_EQ(loaded.GetIndicators().size(), 2u);
    EXPECT_EQ(loaded.GetIndicators()[0]->GetType(), CCustomIndicator::kRsi);
    EXPECT_EQ(loaded.GetIndicators()[0]->GetPeriods(), 9);
    EXPECT_EQ(loaded.GetIndicators()[1]->GetType(), CCustomIndicator::kSma);

    // No count: no indicators.
    loaded.LoadSettings(nullptr, nullptr);
    // With both sections null the two indicators of the previous load still have to go.
    EXPECT_TRUE(loaded.GetIndicators().empty());
}

// An indicator's numbers are read by the limits of the technical-analysis
// page: a parameter beyond 0 to 999, a width beyond 1 to 10 or a text that
// is no number takes the list's default and is named; an unknown kind is
// named and skipped.
TEST(IndicatorSettings, NumbersThePageWouldRefuseAreNamedAndDefaulted)
{
    IniSection values;
    // 1000 and 11 lie one past their upper limits, -4 lies below 0 and "nine" is no number. 1e400
    // is written as a number but is too large for a double, so it is refused as well, while the
    // 0.3 beside it is kept.
    values.values = {
        {"IndicatorsCount", "3"},     {"Indicator0_type", "105"},    {"Indicator0_fast", "1000"},
        {"Indicator0_slow", "-4"},    {"Indicator0_signal", "nine"}, {"Indicator0_width", "11"},
        {"Indicator1_type", "106"},   {"Indicator1_acc", "1e400"},   {"Indicator1_max", "0.3"},
        {"Indicator2_type", "bands"}, {"Indicator2_periods", "20"},
    };
    CIndicatorList list;
    // The third argument is put in brackets after the key in each note, which tells the reader
    // whose settings were at fault.
    const std::vector<std::string> notes = list.LoadSettings(&values, nullptr, "CH_SBER1");
    ASSERT_EQ(list.GetIndicators().size(), 2u);
    const auto* macd = dynamic_cast<const CMacdIndicator*>(list.GetIndicators()[0].get());
    ASSERT_NE(macd, nullptr);
    EXPECT_EQ(macd->GetFast(), 12);
    EXPECT_EQ(macd->GetSlow(), 24);
    EXPECT_EQ(macd->GetSignal(), 9);
    EXPECT_EQ(macd->GetWidth(), 0);
    const auto* sar = dynamic_cast<const CParabolicSarIndicator*>(list.GetIndicators()[1].get());
    ASSERT_NE(sar, nullptr);
    EXPECT_EQ(sar->GetAcceleration(), 0.02);
    EXPECT_EQ(sar->GetMaximum(), 0.3);
    // Six notes and no more: keys that are merely absent, such as Indicator0_color, take their
    // defaults without a note.
    const std::vector<std::string> named = {"Indicator0_fast",  "Indicator0_slow", "Indicator0_signal",
                                            "Indicator0_width", "Indicator1_acc",  "Indicator2_type"};
    ASSERT_EQ(notes.size(), named.size());
    for (const std::string& key : named)
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const std::string& n) {
            return n.find(key + " [CH_SBER1]") != std::string::npos;
        })) << key;
}

}  // namespace
