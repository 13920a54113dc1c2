// The texts the settings keep for windows: placement rectangles, the frame
// look ("DiaWnd"), fonts, integer lists, sort orders, column entries, the
// export list, the names of a header's columns and a filter's column numbers
// read through them. Each line of the input goes to every reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/core/MainSettings.h"
#include "terminal/core/WindowLayout.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/tables/TableFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        lines.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    std::vector<SColumnLayout> columns(4);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        columns[i].name = "C" + std::to_string(i);
        columns[i].shownByDefault = i % 2 == 0;
    }
    std::vector<const std::string*> entries;
    // The words for what a reader did not take are built too.
    std::vector<std::string> notes;
    const int count = static_cast<int>(columns.size());
    for (const std::string& line : lines) {
        if (const auto rect = ParseWindowRect(line, &notes)) (void)FormatWindowRect(*rect);
        SFrameLook look;
        ApplyFrameLookText(line, look);
        (void)FormatFrameLook(look);
        (void)FormatFontText(ParseFontText(line, SLogFont{}, &notes));
        (void)JoinIntList(ParseIntList(line, kestra::stored::ExportField(count), &notes, "T"));
        (void)JoinIntList(ParseIntList(line, kestra::stored::ExportField(0), &notes, "T"));
        (void)FormatSortText(ParseSortText(line, count, &notes));
        (void)FormatSortText(ParseSortText(line, 0, &notes));
        (void)JoinColumnNames(SplitColumnNames(line));
        // A stored filter whose columns now stand elsewhere, one of them gone.
        int unplaced = -1;
        const std::string moved = TableFilter::MapColumns(
            line, [](int c) { return c % 3 == 2 ? -1 : c + 7; }, unplaced);
        (void)TableFilter::Parse(moved);
        (void)FormatExportList(ParseExportList(line, &notes));
        entries.push_back(&line);
    }
    entries.resize(columns.size(), nullptr);
    ApplyColumnEntries(columns, entries, &notes, std::vector<std::string>(entries.size(), "T"));
    return 0;
}
