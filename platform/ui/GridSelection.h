// The cells a grid's trader selected, held as blocks of rows by their keys
// and columns by their names, in the steps he took them (select, deselect,
// toggle, the last one still being drawn by a drag or a shifted key). What a
// block holds is fixed when it is taken: a row that moves keeps its cells, a
// row that leaves is selected nowhere, and a row that comes onto a selected
// line is not selected by that. Nothing here is looked at when the table
// changes: whoever shows a cell asks about that cell alone, so a selection
// costs no more than the cells shown, however many rows it holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestra::ui {

// Keys in the order they came, found through a table of their hashes: a
// look-up reads one slot and the key it points at, with no node to chase, so
// that asking about each of a hundred thousand rows costs a pass over memory
// read mostly in the order the rows were taken. A key that leaves stays in
// place, marked gone, until the table grows and is built anew.
class KeyTable {
public:
    bool contains(const std::string& key) const;
    // Asks about many keys at once: held[i] is 1 where keys[i] is here, 0
    // elsewhere. Each key's slot and entry are fetched some keys ahead of its turn, so
    // that a hundred thousand look-ups wait on memory together rather than
    // one after another.
    void ContainsEach(const std::vector<const std::string*>& keys, std::vector<char>& held) const;
    std::size_t size() const { return live_; }
    void insert(std::string key);
    void erase(const std::string& key);

    // The keys there, in the order they came.
    class const_iterator {
    public:
        using value_type = std::string;
        using reference = const std::string&;
        using pointer = const std::string*;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;
        const_iterator() = default;
        const_iterator(const KeyTable* table, std::size_t at) : table_(table), at_(at) { Skip(); }
        reference operator*() const { return table_->keys_[at_]; }
        pointer operator->() const { return &table_->keys_[at_]; }
        const_iterator& operator++()
        {
            ++at_;
            Skip();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        void Skip()
        {
            while (table_ && at_ < table_->keys_.size() && table_->gone_[at_])
                ++at_;
        }
        const KeyTable* table_ = nullptr;
        std::size_t at_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, keys_.size()}; }

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    struct Slot {
        std::uint32_t index = kEmpty;  // in keys_
        std::uint32_t tag = 0;         // the hash's upper half
    };
    // The slot of `key`, or of the empty slot where it would go.
    std::size_t SlotOf(const std::string& key, std::size_t hash) const;
    bool Holds(const std::string& key, std::size_t hash) const;
    void Rebuild(std::size_t slotCount);

    std::vector<std::string> keys_;
    std::vector<bool> gone_;
    std::vector<Slot> slots_;
    std::size_t live_ = 0;
};

// The keys of a block's rows. Copies of a selection (the one a menu was
// opened on, held while its command runs) share them until one of them
// changes, so that a copy costs nothing however many rows it holds.
class KeySet {
public:
    using Set = KeyTable;
    bool contains(const std::string& key) const { return set_ && set_->contains(key); }
    void ContainsEach(const std::vector<const std::string*>& keys, std::vector<char>& held) const
    {
        if (set_)
            set_->ContainsEach(keys, held);
        else
            held.assign(keys.size(), 0);
    }
    std::size_t size() const { return set_ ? set_->size() : 0; }
    bool empty() const { return size() == 0; }
    void insert(std::string key) { Own().insert(std::move(key)); }
    void erase(const std::string& key)
    {
        if (contains(key)) Own().erase(key);
    }
    Set::const_iterator begin() const { return Shown().begin(); }
    Set::const_iterator end() const { return Shown().end(); }

private:
    const Set& Shown() const;
    Set& Own();
    std::shared_ptr<Set> set_;
};

class GridSelection {
public:
    enum class Op { Select, Deselect, Toggle };

    // Rows by key, and by line where the table names a row by no key (those
    // stay on their lines), times columns by name.
    struct Block {
        KeySet keys;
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

    struct Part;
    // Asks, row after row, whether a row has a cell selected in one of
    // `columns`: what the steps' blocks hold of them is worked out once.
    // The selection must not change while a reader is used.
    class Reader {
    public:
        Reader(const GridSelection& selection, const std::vector<std::string>& columns);
        Reader(Reader&&) noexcept;
        ~Reader();
        // The row of `key` (empty: the row named by no key on `line`).
        bool Holds(const std::string& key, int line) const;
        // Asks about the rows of many keys (none empty) at once: `held` is
        // called with the place in `keys` of each row held, in order.
        void HoldsEach(const std::vector<const std::string*>& keys, const std::function<void(std::size_t)>& held) const;
        // How many rows the blocks that add rows name, a row two of them
        // name counted twice: what reading them one by one would cost.
        std::size_t Named() const;

    private:
        std::vector<Part> parts_;
        bool plain_ = true;
    };

    // A row that must not stay selected (hidden by a filter) leaves every step.
    void DropRow(const std::string& key, int line);
    // Lines from `lines` on went (the table is shorter): their rows leave.
    void DropLinesFrom(int lines);

private:
    // The blocks with the places in `columns` of the columns they hold.
    std::vector<Part> Parts(const std::vector<std::string>& columns) const;
    // Whether a row the blocks name by `has` ends with a selected cell.
    static bool EndsSelected(const std::vector<Part>& parts, const std::function<bool(const Block&)>& has);
    // Whether every step selects (none deselects or toggles).
    static bool Plain(const std::vector<Part>& parts);

    std::vector<Step> done_;
    std::optional<Step> current_;
};

}  // namespace kestra::ui
