/*
 * Runs a chart's indicators over its bars and keeps the indicator set in the chart's settings. A
 * calculation walks the bars newest first to gather prices, turns them round into the shared
 * inputs, then gives each indicator the whole inputs and writes its result back on the bars under
 * its serial. The inputs and the bars' calculated marks must agree between runs: an incremental
 * run takes the inputs' newest value to belong to the newest marked bar. Loading rebuilds the
 * indicators from numbered entries and leaves inputs and bars alone, so a calculation has to
 * follow before the new ones have values.
 */
#include "terminal/charts/IndicatorList.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>

#include "terminal/core/Config.h"
#include "terminal/core/StoredSettings.h"
#include "terminal/core/StrUtils.h"

namespace {

// One past kRsi, so outside the range accepted for a type: as the default it lands in the switch's
// default case and the entry is skipped.
constexpr int kUnknownType = 110;
constexpr double kMaxParameter = kMaxIndicatorParameter;
constexpr double kMinWidth = kMinIndicatorWidth;
constexpr double kMaxWidth = kMaxIndicatorWidth;

// Builds an entry's key: index 3 with "type" gives "Indicator3_type".
std::string Key(int index, const char* suffix)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Indicator%d_", index);
    return std::string(prefix) + suffix;
}

// The entry numbers below count that have a "type" key, in order. An entry
// without one has no kind and is skipped anyway; going by the keys keeps a
// damaged count (say 2000000000) from looping over numbers that hold nothing.
std::set<int> StoredEntries(const IniSection* values, const IniSection* fallback, int count)
{
    // A set, so an entry present in both sections is loaded once, and the entries come out in
    // ascending order.
    std::set<int> entries;
    for (const IniSection* section : {values, fallback}) {
        if (!section) continue;
        for (const auto& [key, value] : section->values) {
            int i = 0;
            char tail[8] = {};
            // The scan alone is too lenient: "Indicator03_type" also yields 3 and "type".
            // Comparing with the rebuilt key rejects it, as later reads would look for
            // "Indicator3_type".
            if (std::sscanf(key.c_str(), "Indicator%d_%7s", &i, tail) == 2 && i >= 0 && i < count &&
                key == Key(i, "type"))
                entries.insert(i);
        }
    }
    return entries;
}

// Six decimals are kept: 0.02 becomes "0.020000", and anything finer is rounded away on saving.
std::string RealText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}  // namespace

// ---- bars as columns

void CIndicatorBarColumns::AddBar(double o, double h, double l, double c, bool isPlaceholder)
{
    // All seven columns grow together, since the walk takes its size from close and indexes the
    // others by it.
    open.push_back(o);
    high.push_back(h);
    low.push_back(l);
    close.push_back(c);
    placeholder.push_back(isPlaceholder);
    values.emplace_back();
    calculated.push_back(false);
}

void CIndicatorBarColumns::WalkNewestFirst(const std::function<bool(const SIndicatorBar&)>& visit)
{
    for (std::size_t i = close.size(); i-- > 0;) {
        // The bar carries pointers into the columns so a visitor can change them. The one into
        // values may go stale when a bar is added, so visitors must not keep it.
        const SIndicatorBar bar{open[i], high[i], low[i], close[i], placeholder[i], &values[i], &calculated[i]};
        if (!visit(bar)) return;
    }
}

// ---- the list

CCustomIndicator* CIndicatorList::Add(std::unique_ptr<CCustomIndicator> indicator)
{
    // The indicator must not be null, as the other methods dereference each element. The returned
    // pointer survives growth of the vector, which moves the owning pointers and not the objects.
    indicators_.push_back(std::move(indicator));
    return indicators_.back().get();
}

void CIndicatorList::Remove(const CCustomIndicator* indicator)
{
    // Matched by address; a pointer that is not in the list removes nothing.
    std::erase_if(indicators_, [indicator](const auto& own) { return own.get() == indicator; });
}

CCustomIndicator* CIndicatorList::GetPaneIndicator() const
{
    for (const auto& indicator : indicators_)
        if (indicator->IsOwnPane()) return indicator.get();
    return nullptr;
}

int CIndicatorList::GetLineCount() const
{
    int lines = 0;
    for (const auto& indicator : indicators_)
        lines += indicator->GetLineCount();
    return lines;
}

void CIndicatorList::Calculate(IIndicatorBars& days, bool all)
{
    // Without indicators no bar is marked, so bars added meanwhile are still collected by the
    // first run that has one.
    if (indicators_.empty()) return;
    if (all) inputs_.Clear();

    // Newest first: the new bars, then the newest bar of the last run, whose
    // values go as its prices may have changed since.
    std::vector<std::array<double, 4>> collected;
    bool metCalculated = false;
    days.WalkNewestFirst([&](const SIndicatorBar& bar) {
        if (bar.placeholder) return true;
        // The order low, high, open, close is that of Append's parameters, which take these by
        // position below.
        collected.push_back({bar.low, bar.high, bar.open, bar.close});
        // Example: of bars 1 to 5, 1 to 3 are marked. The walk collects 5, 4 and 3 and stops at 3;
        // the inputs drop their old value for 3 and receive 3, 4 and 5.
        if (all || !*bar.calculated) {
            *bar.calculated = true;
            bar.values->Reserve(indicators_.size());
            return true;
        }
        // Emptied because an incremental Store passes over a bar that already has a value, which
        // would leave this one with results of its old prices.
        bar.values->RemoveAll();
        metCalculated = true;
        return false;
    });
    // The bar met last replaces the inputs' newest value. When no bar had
    // been calculated before, the collection holds every real bar and
    // replaces the inputs whole, so no bar is counted twice.
    if (metCalculated)
        inputs_.DropLast();
    else
        inputs_.Clear();
    // Reversed, as the collection is newest first and the inputs are oldest first.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
        inputs_.Append((*it)[0], (*it)[1], (*it)[2], (*it)[3]);

    for (const auto& indicator : indicators_) {
        const CIndicatorResult result = indicator->Calculate(inputs_);
        // A failed calculation writes nothing and does not keep the other indicators from being
        // stored.
        if (!result.error) Store(days, *indicator, result, all);
    }
}

void CIndicatorList::Store(IIndicatorBars& days, const CCustomIndicator& indicator, const CIndicatorResult& result,
                           bool all)
{
    // Outputs are aligned on the newest real bar: the bar at position p
    // (newest = 1) takes output count - p.
    const long serial = indicator.GetSerial();
    const int lines = indicator.GetLineCount();
    int position = 0;
    days.WalkNewestFirst([&](const SIndicatorBar& bar) {
        if (bar.placeholder) return true;
        // Counts real bars alone, as the inputs do; counting placeholders would shift the values
        // onto wrong bars.
        ++position;
        if (all)
            bar.values->RemoveKey(serial);
        else if (bar.values->Lookup(serial))
            return true;
        const int index = result.count - position;
        // With 3 outputs, positions 1, 2 and 3 take outputs 2, 1 and 0; position 4 gives -1, and
        // bars from there back have no output, so the walk ends.
        if (index < 0) return false;
        CIndicatorValue value;
        value.first = result.lines[0][index];
        // Lines an indicator lacks are empty vectors, so its line count must be checked before
        // indexing them.
        if (lines >= 2) {
            value.hasSecond = true;
            value.second = result.lines[1][index];
        }
        if (lines >= 3) {
            value.hasThird = true;
            value.third = result.lines[2][index];
        }
        bar.values->SetAt(serial, value);
        return true;
    });
}

// ---- settings

void CIndicatorList::SaveSettings(IniSection& values) const
{
    // Loading ignores entries numbered from this count on, so any left in the section by a longer
    // list do no harm.
    CConfig::PutInt(values, "IndicatorsCount", static_cast<int>(indicators_.size()));
    int i = 0;
    for (const auto& indicator : indicators_) {
        CConfig::PutInt(values, Key(i, "type"), indicator->GetType());
        CConfig::PutInt(values, Key(i, "periods"), indicator->GetPeriods());
        CConfig::PutInt(values, Key(i, "width"), indicator->GetWidth());
        CConfig::PutInt(values, Key(i, "color"), indicator->GetColor());
        // Parameters beyond the common four depend on the kind; the suffixes must match those
        // LoadSettings reads.
        if (const auto* bands = dynamic_cast<const CBollingerBandsIndicator*>(indicator.get())) {
            CConfig::PutString(values, Key(i, "updeviation"), RealText(bands->GetUpDeviation()));
            CConfig::PutString(values, Key(i, "downdeviation"), RealText(bands->GetDownDeviation()));
        } else if (const auto* envelopes = dynamic_cast<const CEnvelopesIndicator*>(indicator.get())) {
            CConfig::PutString(values, Key(i, "avgdeviation"), RealText(envelopes->GetDeviation()));
        } else if (const auto* macd = dynamic_cast<const CMacdIndicator*>(indicator.get())) {
            CConfig::PutInt(values, Key(i, "fast"), macd->GetFast());
            CConfig::PutInt(values, Key(i, "slow"), macd->GetSlow());
            CConfig::PutInt(values, Key(i, "signal"), macd->GetSignal());
        } else if (const auto* sar = dynamic_cast<const CParabolicSarIndicator*>(indicator.get())) {
            CConfig::PutString(values, Key(i, "acc"), RealText(sar->GetAcceleration()));
            CConfig::PutString(values, Key(i, "max"), RealText(sar->GetMaximum()));
        }
        ++i;
    }
}

std::vector<std::string> CIndicatorList::LoadSettings(const IniSection* values, const IniSection* fallback,
                                                      std::string_view valuesName, std::string_view fallbackName)
{
    // The replacements take new serials, so values still on the bars under the old ones are not
    // mistaken for theirs.
    RemoveAll();
    using kestra::SettingType;
    // The limits of the technical-analysis page; the defaults are the list's own.
    kestra::StoredValueReader numbers(values, valuesName, fallback, fallbackName);
    auto read = [&](int i, const char* suffix, SettingType type, double min, double max, double def) {
        const std::string key = Key(i, suffix);
        return numbers.Read({key, type, min, max, def});
    };
    auto readInt = [&](int i, const char* suffix, int def) {
        return static_cast<int>(read(i, suffix, SettingType::Integer, 0, kMaxParameter, def));
    };
    auto readReal = [&](int i, const char* suffix, double def) {
        return read(i, suffix, SettingType::Real, 0, kMaxParameter, def);
    };
    const int count = numbers.Int({"IndicatorsCount", SettingType::Integer, 0, 2147483647.0, 0});
    for (const int i : StoredEntries(values, fallback, count)) {
        const int type = static_cast<int>(
            read(i, "type", SettingType::Integer, CCustomIndicator::kSma, CCustomIndicator::kRsi, kUnknownType));
        const int periods = readInt(i, "periods", 0);
        const int width = static_cast<int>(read(i, "width", SettingType::Integer, kMinWidth, kMaxWidth, 0));
        const int color = static_cast<int>(read(i, "color", SettingType::Integer, 0, 0xFFFFFF, 0));
        std::unique_ptr<CCustomIndicator> indicator;
        switch (type) {
        case CCustomIndicator::kSma:
            indicator = std::make_unique<CSimpleMovingAverageIndicator>(periods, color, width);
            break;
        case CCustomIndicator::kEma:
            indicator = std::make_unique<CExponentialMovingAverageIndicator>(periods, color, width);
            break;
        case CCustomIndicator::kBollinger:
            indicator = std::make_unique<CBollingerBandsIndicator>(periods, readReal(i, "updeviation", 2.1),
                                                                   readReal(i, "downdeviation", 2.1), color, width);
            break;
        case CCustomIndicator::kEnvelopes:
            indicator = std::make_unique<CEnvelopesIndicator>(periods, readReal(i, "avgdeviation", 0.0), color, width);
            break;
        case CCustomIndicator::kMacd:
            indicator = std::make_unique<CMacdIndicator>(readInt(i, "fast", 12), readInt(i, "slow", 24),
                                                         readInt(i, "signal", 9), color, width);
            break;
        case CCustomIndicator::kSar:
            indicator = std::make_unique<CParabolicSarIndicator>(readReal(i, "acc", 0.02), readReal(i, "max", 0.2),
                                                                 color, width);
            break;
        case CCustomIndicator::kMomentum:
            indicator = std::make_unique<CMomentumIndicator>(periods, color, width);
            break;
        case CCustomIndicator::kAdx: indicator = std::make_unique<CAdxIndicator>(periods, color, width); break;
        case CCustomIndicator::kRsi: indicator = std::make_unique<CRsiIndicator>(periods, color, width); break;
        // Continues the loop over entries, so the Add below is not reached with a null indicator.
        default: continue;  // no such kind (named)
        }
        Add(std::move(indicator));
    }
    return numbers.TakeNotes();
}
