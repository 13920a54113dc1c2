#include "zivozarivid/components/core/NumberText.h"

#include <algorithm>
#include <cstdio>

namespace kestra::components {

bool CheckStrFloat(std::string_view s, char separator)
{
    int separators = 0;
    int minuses = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') continue;
        if (c == '-') {
            if (++minuses > 1 || i != 0) return false;
        } else if (c == '.' || c == ',') {
            if (c != separator || ++separators > 1) return false;
        } else {
            return false;
        }
    }
    return true;
}

std::string FloatToStrDigits(long double x, int digits)
{
    digits = std::clamp(digits, 0, 18);
    // The text is as long as the number's digits: a long double's largest
    // has some 4,900, so it is sized by the formatting itself, never cut.
    const int n = std::snprintf(nullptr, 0, "%.*Lf", digits, x);
    if (n <= 0) return "0";
    std::string s(static_cast<std::size_t>(n), '\0');
    std::snprintf(s.data(), s.size() + 1, "%.*Lf", digits, x);
    std::replace(s.begin(), s.end(), ',', '.');
    return s;
}

}  // namespace kestra::components
