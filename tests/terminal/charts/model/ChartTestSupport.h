// Local times for the chart tests, on a fixed time zone without summer time.
#pragma once
#include "terminal/charts/model/ChartTime.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace kestra::charts::test {

inline void UseFixedZone()
{
    ::setenv("TZ", "Europe/Moscow", 1);
    ::tzset();
}

inline std::time_t At(int hour, int minute, int second, int year = 2024, int month = 3, int day = 5)
{
    UseFixedZone();
    return *MakeLocalTime(year, month, day, hour, minute, second);
}

inline std::time_t Today(int hour, int minute, int second)
{
    UseFixedZone();
    std::tm now{};
    const std::time_t t = std::time(nullptr);
    localtime_r(&t, &now);
    return *MakeLocalTime(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, hour, minute, second);
}

}  // namespace kestra::charts::test
