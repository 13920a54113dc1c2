// How much of a text is measured to place it in a room of some pixels: a
// title fitted with dots, a cell's text clipped at its cell. A long text
// costs what its room does, not its length.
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
    // it already wider than the room (so that no longer start fits).
    std::size_t Reach = 0;
};

// Measures starts of the text from one character more than the room's
// pixels (a character takes a pixel at least, but for rare ones such as
// control characters), doubling while they still fit.
TTextReach MeasureReach(const std::string& text, int room, const TMeasure& measure);

}  // namespace kestra::components
