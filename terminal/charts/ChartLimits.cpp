#include "terminal/charts/ChartLimits.h"

#include <cmath>

namespace kestra::charts::limits {

namespace {

// Nine nines, the most the bound edits hold whole.
constexpr double kMostBoundUnits = 999999999.0;

}  // namespace

StoredSetting PriceBoundSetting(std::string_view key, int instrumentDecimals)
{
    const int d = PriceBoundDecimals(instrumentDecimals);
    return {key, SettingType::Real, 0, kMostBoundUnits / std::pow(10.0, d), 0};
}

bool PriceBoundTaken(double value, int instrumentDecimals)
{
    const StoredSetting row = PriceBoundSetting({}, instrumentDecimals);
    return value >= row.min && value <= row.max;
}

}  // namespace kestra::charts::limits
