// How much of a text is measured to place it in a room of some pixels: a
// title fitted with dots, a cell's text clipped at its cell. A long text
// costs what its room does, not its length, whatever its characters.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace kestra::components {

// A text's width in pixels, in the font it is drawn in.
using TMeasure = std::function<int(const std::string&)>;

struct TTextReach {
    // Whether the whole text fits the room.
    bool Fits = false;
    // The characters measured: the whole text when it fits, else a start of
    // it past which nothing is shown.
    std::size_t Reach = 0;
};

// The most characters of a text a room of `room` pixels shows: one more
// than its pixels. A character takes a pixel at least, but for a few that
// take none (soft hyphens, line ends, other control characters); a text of
// more characters than this is not shown whole whatever they measure, so
// such characters cost no more than a text as long as the room is wide.
std::size_t MostShownCharacters(int room);

// Measures the start of the text the room can show, once: the text fits
// when it is no longer than that start and no wider than the room.
TTextReach MeasureReach(const std::string& text, int room, const TMeasure& measure);

}  // namespace kestra::components
