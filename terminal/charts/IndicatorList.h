// A chart's list of indicators: it owns them, keeps the inputs (one value per
// real bar of all days, oldest first), calculates every indicator and stores
// the values on the bars, and saves itself into the chart's settings.
//
// The chart model hands the list its bars through IIndicatorBars: every bar of
// every day's display series, walked from the newest to the oldest,
// placeholders included. The list reads the prices and placeholder flag of each
// bar, keeps its values in the bar's CIndicatorValueMap and sets the bar's
// values-calculated mark. Used under the chart's lock; no lock of its own.
#pragma once

#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/charts/Indicator.h"
#include "terminal/charts/IndicatorValue.h"

struct IniSection;

// One bar as the list sees it.
struct SIndicatorBar {
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    bool placeholder = false;              // an empty bar that only extends the day: skipped
    CIndicatorValueMap* values = nullptr;  // the bar's stored values
    // Set when the bar took part in a calculation since its series was built,
    // so that a live tick only collects the bars added since then.
    bool* calculated = nullptr;
};

// The bars of a chart's days.
class IIndicatorBars {
public:
    virtual ~IIndicatorBars() = default;
    // Calls visit for every bar, the newest first (last day's last bar first),
    // until visit returns false.
    virtual void WalkNewestFirst(const std::function<bool(const SIndicatorBar&)>& visit) = 0;
};

// Visits a series of bar structures, newest first, as IIndicatorBars walks
// them: each point has open, high, low, close, placeholder, indicatorValues (a
// CIndicatorValueMap) and valuesCalculated (bool). False when visit stopped.
template <typename Points>
bool VisitPointsNewestFirst(Points& points, const std::function<bool(const SIndicatorBar&)>& visit)
{
    for (auto it = std::rbegin(points); it != std::rend(points); ++it) {
        auto& p = *it;
        const SIndicatorBar bar{p.open, p.high, p.low, p.close, p.placeholder, &p.indicatorValues, &p.valuesCalculated};
        if (!visit(bar)) return false;
    }
    return true;
}

// Bars kept as columns, oldest first: the simplest IIndicatorBars.
class CIndicatorBarColumns : public IIndicatorBars {
public:
    std::vector<double> open;
    std::vector<double> high;
    std::vector<double> low;
    std::vector<double> close;
    std::vector<bool> placeholder;
    std::vector<CIndicatorValueMap> values;
    std::deque<bool> calculated;

    std::size_t GetCount() const { return close.size(); }
    void AddBar(double o, double h, double l, double c, bool isPlaceholder = false);
    void WalkNewestFirst(const std::function<bool(const SIndicatorBar&)>& visit) override;
};

// The technical-analysis page's limits of a line's width and of an
// indicator's parameter: the list reads its stored values by them.
inline constexpr int kMinIndicatorWidth = 1;
inline constexpr int kMaxIndicatorWidth = 10;
inline constexpr double kMaxIndicatorParameter = 999;

class CIndicatorList {
public:
    // Appends an indicator; the list owns it from then on. Returns it.
    CCustomIndicator* Add(std::unique_ptr<CCustomIndicator> indicator);
    // Unlinks and deletes one indicator (its stored values are the model's to remove).
    void Remove(const CCustomIndicator* indicator);
    void RemoveAll() { indicators_.clear(); }

    const std::vector<std::unique_ptr<CCustomIndicator>>& GetIndicators() const { return indicators_; }
    // The first indicator drawn in a pane of its own, or null.
    CCustomIndicator* GetPaneIndicator() const;
    // The lines of all indicators together.
    int GetLineCount() const;
    const CIndicatorInputs& GetInputs() const { return inputs_; }

    // Brings the inputs up to date and stores every indicator's values on the
    // bars. With all, every real bar is collected again and every value
    // replaced; otherwise only the bars added since the last run and the newest
    // bar of that run (whose prices may have changed) are collected, and only
    // bars without a value of an indicator receive one.
    void Calculate(IIndicatorBars& days, bool all);

    // "IndicatorsCount" and "Indicator<i>_<key>" for each indicator.
    void SaveSettings(IniSection& values) const;
    // Replaces the indicators with those of the settings: each key from values,
    // else from fallback, else its default. A number the technical-analysis
    // page would refuse (a parameter beyond 0 to 999, a width beyond 1 to 10)
    // or that is no number takes its default, and an entry of an unknown
    // type is skipped; the words naming each are returned.
    std::vector<std::string> LoadSettings(const IniSection* values, const IniSection* fallback,
                                          std::string_view valuesName = {}, std::string_view fallbackName = {});

private:
    void Store(IIndicatorBars& days, const CCustomIndicator& indicator, const CIndicatorResult& result, bool all);

    CIndicatorInputs inputs_;
    std::vector<std::unique_ptr<CCustomIndicator>> indicators_;
};
