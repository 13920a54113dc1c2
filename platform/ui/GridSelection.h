// The cells a grid's trader selected, held as blocks of rows by their keys
// and columns by their names, in the steps he took them (select, deselect,
// toggle, the last one still being drawn by a drag or a shifted key). What a
// block holds is fixed when it is taken: a row that moves keeps its cells, a
// row that leaves is selected nowhere, and a row that comes onto a selected
// line is not selected by that. Nothing here is looked at when the table
// changes: whoever shows a cell asks about that cell alone, so a selection
// costs no more than the cells shown, however many rows it holds.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestra::ui {

class GridSelection {
public:
    enum class Op { Select, Deselect, Toggle };

    // Rows by key, and by line where the table names a row by no key (those
    // stay on their lines), times columns by name.
    struct Block {
        std::unordered_set<std::string> keys;
        std::vector<std::pair<int, int>> lines;  // first and last line of each run
        std::vector<std::string> columns;

        bool HasRow(const std::string& key, int line) const;
        bool HasColumn(const std::string& column) const;
    };
    struct Step {
        Op op = Op::Select;
        std::vector<Block> blocks;
    };

    // Nothing selected.
    void Clear();
    // One step, as the item views give it: `clear` drops what was selected
    // first; `current` replaces the step still being drawn, else that step is
    // kept and this one starts anew; `step` empty: nothing is added.
    void Apply(std::optional<Step> step, bool clear, bool current);
    bool Empty() const { return done_.empty() && !current_; }

    // Whether a cell is selected: the row of `key` (empty: the row named by
    // no key on `line`), in the column named `column`.
    bool Contains(const std::string& key, int line, const std::string& column) const;
    // Whether any of the columns of the row is selected.
    bool RowHas(const std::string& key, int line, const std::vector<std::string>& columns) const;

    // Every row with a cell selected in one of `columns`, once each and in
    // no particular order, until `f` returns false: by its key, or by its
    // line (below `lines`) for a row named by no key. The rows come from the
    // blocks as they were taken: a selection of selecting steps alone looks
    // a key up only in the blocks before the one that gives it, and one
    // with deselecting or toggling steps once in each block, never once per
    // column.
    void ForEachKey(const std::vector<std::string>& columns, const std::function<bool(const std::string&)>& f) const;
    void ForEachLine(int lines, const std::vector<std::string>& columns, const std::function<bool(int)>& f) const;

    // A row that must not stay selected (hidden by a filter) leaves every step.
    void DropRow(const std::string& key, int line);
    // Lines from `lines` on went (the table is shorter): their rows leave.
    void DropLinesFrom(int lines);

private:
    // A block with the places in `columns` of the columns it holds.
    struct Part;
    std::vector<Part> Parts(const std::vector<std::string>& columns) const;
    // Whether a row the blocks name by `has` ends with a selected cell.
    static bool EndsSelected(const std::vector<Part>& parts, const std::function<bool(const Block&)>& has);
    // Whether every step selects (none deselects or toggles).
    static bool Plain(const std::vector<Part>& parts);

    std::vector<Step> done_;
    std::optional<Step> current_;
};

}  // namespace kestra::ui
