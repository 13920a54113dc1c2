#include "terminal/orderforms/presenters/FormDates.h"

#include <ctime>

#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsNotation.h"

namespace kestra::orderforms {

namespace {

std::string LocalNow(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[16];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

}  // namespace

std::string TodayText() { return LocalNow("%Y%m%d"); }

std::string NowTimeText() { return LocalNow("%H%M%S"); }

std::string DateToShow(const std::string& stored)
{
    // The build reads a date as the picker writes it, "YYYYMMDD": what it
    // refuses the picker does not hold either.
    return orders::EmptyValue(stored) ? TodayText() : stored;
}

std::string TimeToShow(int kind, const std::string& stored)
{
    if (orders::EmptyValue(stored)) return NowTimeText();
    if (!orders::CarriedValueRefusal(kind, "ActivationTime", stored).empty()) return stored;
    // The build takes "HH:MM:SS" as the same time as "HHMMSS".
    std::string time = stored;
    std::erase(time, ':');
    return time;
}

}  // namespace kestra::orderforms
