/*
 * Stateless display rules for the grid: each function decides from its arguments alone.
 */
#include "platform/ui/GridRules.h"

#include "platform/Cp1251.h"
#include <algorithm>
#include <charconv>

namespace kestra::ui {

std::chrono::seconds HighlightPeriod(std::chrono::milliseconds refreshTime)
{
    // The cast drops the fraction before the clamp: 2900 ms gives 2 s, and 400 ms gives 0, raised
    // to 1.
    auto whole = std::chrono::duration_cast<std::chrono::seconds>(refreshTime);
    return std::clamp(whole, std::chrono::seconds(1), std::chrono::seconds(5));
}

bool IsBandRow(int gridRow)
{
    // Rows 6 and 7 leave 2 and 3, rows 8 and 9 leave 0 and 1.
    int m = gridRow % 4;
    return m == 2 || m == 3;
}

std::string HeaderText(std::string_view caption, int sortMarker)
{
    std::string t(caption);
    if (sortMarker > 0)
        t += " (+)";
    else if (sortMarker < 0)
        t += " (-)";
    return t;
}

bool IsRightAligned(int kind) { return kind >= 1 && kind <= 5; }

bool ShowsDash(std::string_view name, int gridRow)
{
    return cp1251::EqualNoCase(name, "Income") || cp1251::EqualNoCase(name, "RepoRate") ||
           (gridRow == 1 && cp1251::EqualNoCase(name, "price"));
}

std::optional<int> ArrowImage(std::string_view text)
{
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    if (digits.empty()) return std::nullopt;
    // Locale-free: the process locale may use another decimal point.
    const char* first = digits.data();
    // from_chars accepts a minus sign but no plus, so "+5" would fail without this step.
    if (*first == '+') ++first;
    double v = 0;
    auto [end, ec] = std::from_chars(first, digits.data() + digits.size(), v);
    // Text after the number is allowed: "-1.5%" still reads as -1.5.
    if (ec != std::errc() || end == first) return std::nullopt;
    if (v < 0) return 0;
    if (v > 0) return 1;
    return std::nullopt;
}

}  // namespace kestra::ui
