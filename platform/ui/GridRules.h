// The display rules of the table grid as plain functions: highlight period,
// row bands, header marker, alignment, arrow images, column reordering.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::ui {

// How long a changed cell stays highlighted: the refresh period in whole
// seconds, at least 1 and at most 5.
std::chrono::seconds HighlightPeriod(std::chrono::milliseconds refreshTime);

// Grid rows count from 1 below the header; rows 2, 3, 6, 7, ... are banded.
bool IsBandRow(int gridRow);

// The caption with " (+)" or " (-)" for the first sort column.
std::string HeaderText(std::string_view caption, int sortMarker);

// Numbers (kinds 1 to 5) are right-aligned.
bool IsRightAligned(int kind);

// Fixed cells of "Income" and "RepoRate", and of "price" in the first row,
// show "-" (names compared without regard to case).
bool ShowsDash(std::string_view columnName, int gridRow);

// The arrow of a signed value: 0 (down) when negative, 1 (up) when positive,
// none when zero or not a number. Blanks inside the text are ignored.
std::optional<int> ArrowImage(std::string_view text);

// Takes the entry at `from` out and puts it back at `to`.
template <class T>
void MoveEntry(std::vector<T>& v, std::size_t from, std::size_t to)
{
    if (from >= v.size() || to >= v.size() || from == to) return;
    T e = std::move(v[from]);
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(from));
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(to), std::move(e));
}

}  // namespace kestra::ui
