#include "terminal/orderforms/presenters/FormDates.h"

#include <algorithm>
#include <ctime>

#include "terminal/core/StrUtils.h"
#include "terminal/orders/NumberNotation.h"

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

std::string StoredDateText(const std::string& stored)
{
    std::string date = Trim(stored);
    if (date.empty() || date.size() > 8) return {};
    date.resize(8, '0');
    return orders::IsDateText(date) ? date : std::string();
}

std::string StoredTimeText(const std::string& stored)
{
    std::string time = Trim(stored);
    time.erase(std::remove(time.begin(), time.end(), ':'), time.end());
    if (time.empty() || time.size() > 6) return {};
    time.resize(6, '0');
    return orders::IsTimeText(time) ? time : std::string();
}

std::string DateToShow(const std::string& stored)
{
    if (std::string date = StoredDateText(stored); !date.empty()) return date;
    return Trim(stored).empty() ? TodayText() : Trim(stored);
}

std::string TimeToShow(const std::string& stored)
{
    if (std::string time = StoredTimeText(stored); !time.empty()) return time;
    return Trim(stored).empty() ? NowTimeText() : Trim(stored);
}

}  // namespace kestra::orderforms
