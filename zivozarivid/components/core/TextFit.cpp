/*
 * Cuts a text to at most room + 1 characters, then measures that start once to judge the fit.
 */
#include "zivozarivid/components/core/TextFit.h"

#include <algorithm>

namespace kestra::components {

// Adding 1 after the cast keeps a room of INT_MAX from overflowing int; a negative room counts as
// 0.
std::size_t MostShownCharacters(int room) { return static_cast<std::size_t>(std::max(room, 0)) + 1; }

TTextReach MeasureReach(const std::string& text, int room, const TMeasure& measure)
{
    const std::size_t n = text.size();
    const std::size_t reach = std::min(n, MostShownCharacters(room));
    const bool fits = measure(reach == n ? text : text.substr(0, reach)) <= room;
    // In a room of 10, a 50-character text gets reach 11 and does not fit, even if those 11
    // measure 10.
    return {fits && reach == n, reach};
}

}  // namespace kestra::components
