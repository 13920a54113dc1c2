#include "platform/ui/GridSelection.h"

#include <algorithm>
#include <set>

namespace kestra::ui {

bool GridSelection::Block::HasRow(const std::string& key, int line) const
{
    if (!key.empty()) return keys.contains(key);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& run) { return line >= run.first && line <= run.second; });
}

bool GridSelection::Block::HasColumn(const std::string& column) const
{
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

void GridSelection::Clear()
{
    done_.clear();
    current_.reset();
}

void GridSelection::Apply(std::optional<Step> step, bool clear, bool current)
{
    if (clear) Clear();
    if (!current && current_) {
        done_.push_back(std::move(*current_));
        current_.reset();
    }
    if (step) current_ = std::move(step);
}

bool GridSelection::Contains(const std::string& key, int line, const std::string& column) const
{
    bool in = false;
    const auto take = [&](const Step& step) {
        const bool hit = std::any_of(step.blocks.begin(), step.blocks.end(),
                                     [&](const Block& b) { return b.HasColumn(column) && b.HasRow(key, line); });
        if (!hit) return;
        switch (step.op) {
        case Op::Select: in = true; break;
        case Op::Deselect: in = false; break;
        case Op::Toggle: in = !in; break;
        }
    };
    for (const Step& step : done_)
        take(step);
    if (current_) take(*current_);
    return in;
}

bool GridSelection::RowHas(const std::string& key, int line, const std::vector<std::string>& columns) const
{
    if (Empty()) return false;
    return std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return Contains(key, line, c); });
}

std::vector<std::string> GridSelection::Keys() const
{
    std::set<std::string> keys;
    const auto take = [&](const Step& step) {
        if (step.op == Op::Deselect) return;
        for (const Block& b : step.blocks)
            keys.insert(b.keys.begin(), b.keys.end());
    };
    for (const Step& step : done_)
        take(step);
    if (current_) take(*current_);
    return {keys.begin(), keys.end()};
}

std::vector<int> GridSelection::Lines() const
{
    std::set<int> lines;
    const auto take = [&](const Step& step) {
        if (step.op == Op::Deselect) return;
        for (const Block& b : step.blocks)
            for (const auto& [first, last] : b.lines)
                for (int line = first; line <= last; ++line)
                    lines.insert(line);
    };
    for (const Step& step : done_)
        take(step);
    if (current_) take(*current_);
    return {lines.begin(), lines.end()};
}

namespace {

// Takes `line` out of the runs.
void CutLine(std::vector<std::pair<int, int>>& runs, int line)
{
    std::vector<std::pair<int, int>> kept;
    for (const auto& [first, last] : runs) {
        if (line < first || line > last) {
            kept.emplace_back(first, last);
            continue;
        }
        if (first < line) kept.emplace_back(first, line - 1);
        if (line < last) kept.emplace_back(line + 1, last);
    }
    runs = std::move(kept);
}

}  // namespace

void GridSelection::DropRow(const std::string& key, int line)
{
    const auto drop = [&](Step& step) {
        for (Block& b : step.blocks) {
            if (!key.empty())
                b.keys.erase(key);
            else
                CutLine(b.lines, line);
        }
    };
    for (Step& step : done_)
        drop(step);
    if (current_) drop(*current_);
}

void GridSelection::DropLinesFrom(int lines)
{
    const auto drop = [&](Step& step) {
        for (Block& b : step.blocks) {
            std::vector<std::pair<int, int>> kept;
            for (const auto& [first, last] : b.lines)
                if (first < lines) kept.emplace_back(first, std::min(last, lines - 1));
            b.lines = std::move(kept);
        }
    };
    for (Step& step : done_)
        drop(step);
    if (current_) drop(*current_);
}

}  // namespace kestra::ui
