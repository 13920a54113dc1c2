#include "zivozarivid/components/core/TextFit.h"

#include <algorithm>

namespace kestra::components {

TTextReach MeasureReach(const std::string& text, int room, const TMeasure& measure)
{
    const std::size_t n = text.size();
    std::size_t reach = std::min(n, static_cast<std::size_t>(std::max(room, 0)) + 1);
    for (;;) {
        const bool fits = measure(reach == n ? text : text.substr(0, reach)) <= room;
        if (!fits) return {false, reach};
        if (reach == n) return {true, n};
        reach = std::min(n, reach * 2);
    }
}

}  // namespace kestra::components
