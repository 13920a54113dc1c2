// Parameter and index checks shared by the technical-analysis functions.
#pragma once

#include "terminal/charts/ta/TaLib.h"

namespace kestra::ta {

constexpr int kMaxPeriod = 100000;
constexpr double kMaxReal = 3e+37;

// An integer parameter: the default when TA_INTEGER_DEFAULT is passed, else
// false when outside lowest..kMaxPeriod.
inline bool CheckPeriod(int& period, int lowest, int def)
{
    if (period == TA_INTEGER_DEFAULT) {
        period = def;
        return true;
    }
    return period >= lowest && period <= kMaxPeriod;
}

// A real parameter: the default when TA_REAL_DEFAULT is passed, else false
// when outside 0..kMaxReal (NaN passes, as both comparisons fail).
inline bool CheckReal(double& value, double def)
{
    if (value == TA_REAL_DEFAULT) {
        value = def;
        return true;
    }
    return !(value < 0.0 || value > kMaxReal);
}

// The start and end indexes, checked in the order every function checks them.
inline TA_RetCode CheckRange(int startIdx, int endIdx)
{
    if (startIdx < 0) return TA_OUT_OF_RANGE_START_INDEX;
    if (endIdx < 0 || endIdx < startIdx) return TA_OUT_OF_RANGE_END_INDEX;
    return TA_SUCCESS;
}

// The library's zero: anything closer to 0 than 1e-8.
inline bool IsZero(double v) { return -0.00000001 < v && v < 0.00000001; }

// The smoothing factor of an exponential average of the given periods.
inline double PeriodToK(int period) { return 2.0 / static_cast<double>(period + 1); }

inline TA_RetCode NoOutput(int* outBegIdx, int* outNBElement)
{
    *outBegIdx = 0;
    *outNBElement = 0;
    return TA_SUCCESS;
}

}  // namespace kestra::ta
