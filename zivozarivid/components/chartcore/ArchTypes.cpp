/*
 * Holds the names of the bar periods and drawing kinds, the bar length of each period and the test
 * for equal instruments. The name tables pair with the header's code tables by position.
 */
#include "zivozarivid/components/chartcore/ArchTypes.h"

#include "platform/Cp1251.h"

namespace kestra::components {

// Entry 3, "5 minutes", belongs to kPeriodCodes[3], which is 10; reorder both together.
const std::array<std::string, 8> kPeriodNamesEn = {"Ticks",      "1 second",   "1 minute", "5 minutes",
                                                   "15 minutes", "30 minutes", "1 hour",   "1 day"};
const std::array<std::string, 8> kPeriodNamesRu = {W("Тиковый"),  W("1 секунда"), W("1 минута"), W("5 минут"),
                                                   W("15 минут"), W("30 минут"),  W("1 час"),    W("1 день")};
const std::array<std::string, 7> kPeriodNamesNoSecond = {"Ticks",      "1 minute", "5 minutes", "15 minutes",
                                                         "30 minutes", "1 hour",   "1 day"};
const std::array<std::string, 4> kLineTypeNames = {W("Линия"), W("Бары"), W("Свечи"), W("Объём")};

std::int64_t PeriodToMilliseconds(std::int32_t period)
{
    switch (period) {
    case siTicks:
    // Ticks count as one-second bars here, unlike the 1 ms in kPeriodLengthsNoSecond.
    case si1Second: return 1000;
    case si1Minute: return 60000;
    case si5Minutes: return 300000;
    case si15Minutes: return 900000;
    case si30Minutes: return 1800000;
    case si1Hour: return 3600000;
    // Callers that divide by the length must rule out 0 first.
    default: return 0;
    }
}

bool SameSec(const TSec& a, const TSec& b) { return a.Code == b.Code && a.Board == b.Board && a.Adp == b.Adp; }

}  // namespace kestra::components
