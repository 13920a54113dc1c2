/*
 * Reorders the price lines of a text block by price while leaving the text of each line as it was.
 * The block is cut into views, each price is parsed once, the pairs of price and view are sorted,
 * and the views are copied to the result. The views point into the caller's block, which has to
 * stay unchanged during the call.
 */
#include "terminal/tables/OrderBookUpdate.h"

#include <algorithm>
#include <vector>

#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTColumn.h"

namespace kestra::tables {

namespace {

// The lines of a block, each with its line end.
std::vector<std::string_view> SplitLines(std::string_view block)
{
    std::vector<std::string_view> lines;
    while (!block.empty()) {
        const size_t end = block.find('\n');
        // A last line without a line end runs to the end of the block, so the pieces together make
        // up the whole text.
        const size_t length = end == std::string_view::npos ? block.size() : end + 1;
        lines.push_back(block.substr(0, length));
        block.remove_prefix(length);
    }
    return lines;
}

bool IsEndLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line == "\x01";
}

double PriceOf(std::string_view line, const CTColumn& priceColumn, int decimals)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    const size_t first = line.find('^');
    // A line without '^' counts as price 0 and is sorted as such. In "B^101.5^20" the token is
    // "101.5".
    if (first == std::string_view::npos) return 0;
    std::string_view token = line.substr(first + 1);
    token = token.substr(0, token.find('^'));
    std::string text(token);
    // The column's own reading of the text comes first; the number is taken from what it leaves in
    // `text`.
    priceColumn.ParseValue(text, decimals);
    return ParseDouble(text);
}

}  // namespace

std::string ConvertBidsUpdate(std::string_view block, const CTColumn& priceColumn, int decimals, bool descending)
{
    const std::vector<std::string_view> lines = SplitLines(block);
    std::string out;
    out.reserve(block.size());
    if (lines.empty()) return out;
    out.append(lines[0]);
    size_t end = 1;
    while (end < lines.size() && !IsEndLine(lines[end]))
        ++end;

    std::vector<std::pair<double, std::string_view>> data;
    data.reserve(end - 1);
    for (size_t i = 1; i < end; ++i)
        data.emplace_back(PriceOf(lines[i], priceColumn, decimals), lines[i]);
    std::stable_sort(data.begin(), data.end(), [descending](const auto& a, const auto& b) {
        return descending ? a.first > b.first : a.first < b.first;
    });
    for (const auto& [price, line] : data)
        out.append(line);
    for (size_t i = end; i < lines.size(); ++i)
        out.append(lines[i]);
    return out;
}

}  // namespace kestra::tables
