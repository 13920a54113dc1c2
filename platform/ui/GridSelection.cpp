/*
 * Keeps the selected cells of a grid as a history of steps, each selecting, deselecting or
 * toggling blocks of rows and columns, and answers by replaying them from the oldest in done_ to
 * current_. A row with a key is known by that key wherever it stands, one without by its line
 * number. KeyTable is the hash table for keys, and KeySet shares one set between copies until a
 * copy is changed. Questions about whole rows first turn the steps into Parts, with columns as
 * bits, and skip the replay when every part selects.
 */
#include "platform/ui/GridSelection.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace kestra::ui {

// The live_ test comes first because a table without insertions may have no slots, and SlotOf
// needs at least one.
bool KeyTable::contains(const std::string& key) const
{
    return live_ != 0 && Holds(key, std::hash<std::string>{}(key));
}

// An erased key keeps its slot, so finding the slot is not enough: gone_ decides whether the key
// still counts.
bool KeyTable::Holds(const std::string& key, std::size_t hash) const
{
    const std::size_t slot = SlotOf(key, hash);
    return slots_[slot].index != kEmpty && !gone_[slots_[slot].index];
}

// Gives the same answers as contains for each key, but overlaps the memory waits of many look-ups.
// `held` is resized to match `keys`, and its old content is lost.
void KeyTable::ContainsEach(const std::vector<const std::string*>& keys, std::vector<char>& held) const
{
    held.assign(keys.size(), 0);
    if (live_ == 0) return;
    // A key's hash is taken and its slot fetched kAhead keys before its
    // turn, the entry the slot points at half as many before.
    constexpr std::size_t kAhead = 16;
    // A ring of the next 16 hashes: key 20 uses place 4, which key 4 has finished with by then.
    std::size_t hashes[kAhead];
    const std::size_t mask = slots_.size() - 1;
    const auto hashAndFetch = [&](std::size_t i) {
        hashes[i % kAhead] = std::hash<std::string>{}(*keys[i]);
        __builtin_prefetch(&slots_[hashes[i % kAhead] & mask]);
    };
    const auto fetchEntry = [&](std::size_t i) {
        // Looks only at the key's first slot. After a collision the wrong entry may be fetched,
        // which costs time but cannot change the result.
        const Slot& s = slots_[hashes[i % kAhead] & mask];
        if (s.index != kEmpty) __builtin_prefetch(&keys_[s.index]);
    };
    const std::size_t n = keys.size();
    for (std::size_t i = 0; i < std::min(n, kAhead); ++i)
        hashAndFetch(i);
    for (std::size_t i = 0; i < std::min(n, kAhead / 2); ++i)
        fetchEntry(i);
    for (std::size_t i = 0; i < n; ++i) {
        // The hash must be read before hashAndFetch(i + kAhead) below, which writes to the same
        // place in the ring.
        const std::size_t hash = hashes[i % kAhead];
        if (Holds(*keys[i], hash)) held[i] = 1;
        if (i + kAhead < n) hashAndFetch(i + kAhead);
        if (i + kAhead / 2 < n) fetchEntry(i + kAhead / 2);
    }
}

// Returns the slot that holds the key, gone or not, or else the empty slot where it belongs. The
// slot count must be a power of two for the mask to work, and at least one slot must be empty or
// the search for an absent key would not end.
std::size_t KeyTable::SlotOf(const std::string& key, std::size_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    // Probing wraps round: with 16 slots, a hash ending in 15 tries 15, 0, 1 and so on. The tag,
    // the hash's upper half, spares most string comparisons.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& s = slots_[at];
        if (s.index == kEmpty || (s.tag == tag && keys_[s.index] == key)) return at;
    }
}

// The first key makes 16 slots. With 8 keys stored, the next needs 18 > 16 and forces a rebuild:
// to 64 slots if all 8 are live, but again to 16 if only 2 are, since gone keys are dropped.
void KeyTable::insert(std::string key)
{
    // At most half the slots taken, gone keys counted, so that a look-up
    // meets an empty slot soon.
    if ((keys_.size() + 1) * 2 > slots_.size()) Rebuild(std::max<std::size_t>(16, std::bit_ceil((live_ + 1) * 4)));
    const std::size_t hash = std::hash<std::string>{}(key);
    // Taken after the rebuild, which replaces the slots and would leave this reference dangling.
    Slot& s = slots_[SlotOf(key, hash)];
    if (s.index != kEmpty) {
        // A key erased earlier comes back to life in its old entry, so keys_ never holds the same
        // key twice.
        if (gone_[s.index]) {
            gone_[s.index] = false;
            ++live_;
        }
        return;
    }
    s.index = static_cast<std::uint32_t>(keys_.size());
    s.tag = static_cast<std::uint32_t>(hash >> 32);
    keys_.push_back(std::move(key));
    gone_.push_back(false);
    ++live_;
}

// Only marks the entry as gone. Emptying the slot would break the probe chain and hide keys that
// were placed beyond it.
void KeyTable::erase(const std::string& key)
{
    if (live_ == 0) return;
    const Slot& s = slots_[SlotOf(key, std::hash<std::string>{}(key))];
    if (s.index == kEmpty || gone_[s.index]) return;
    gone_[s.index] = true;
    --live_;
}

// Drops gone keys and places the live ones anew, keeping their order. live_ stays right because
// only entries it does not count are removed.
void KeyTable::Rebuild(std::size_t slotCount)
{
    std::vector<std::string> keys;
    // One more than needed now, for the key that insert is about to add.
    keys.reserve(live_ + 1);
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (!gone_[i]) keys.push_back(std::move(keys_[i]));
    keys_ = std::move(keys);
    gone_.assign(keys_.size(), false);
    slots_.assign(slotCount, Slot{});
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const std::size_t hash = std::hash<std::string>{}(keys_[i]);
        Slot& s = slots_[SlotOf(keys_[i], hash)];
        s.index = static_cast<std::uint32_t>(i);
        s.tag = static_cast<std::uint32_t>(hash >> 32);
    }
}

const KeySet::Set& KeySet::Shown() const
{
    static const Set kNone;
    return set_ ? *set_ : kNone;
}

// Call this before any change: a set shared with another KeySet is copied first, so the other
// keeps its content, while a sole owner changes its set in place.
KeySet::Set& KeySet::Own()
{
    if (!set_)
        set_ = std::make_shared<Set>();
    else if (set_.use_count() > 1)
        set_ = std::make_shared<Set>(*set_);
    return *set_;
}

// A key decides alone and `line` is then ignored; only a row with an empty key is looked up in the
// runs, whose ends are both included.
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

// With `current` the new step replaces the one in progress; without it that step is first closed
// into done_. Steps A, then B with `current`, then C without leave B in done_ and C in current_.
// No step and no `current` just closes the one in progress.
void GridSelection::Apply(std::optional<Step> step, bool clear, bool current)
{
    if (clear) Clear();
    if (!current && current_) {
        done_.push_back(std::move(*current_));
        // Moving from an optional's value does not empty it, so without the reset a hollow step
        // would stay current.
        current_.reset();
    }
    if (step) current_ = std::move(step);
}

bool GridSelection::Contains(const std::string& key, int line, const std::string& column) const
{
    bool in = false;
    const auto take = [&](const Step& step) {
        // A step counts once however many of its blocks hold the cell, so overlapping blocks of
        // one Toggle do not cancel out.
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

// The columns a block holds among those asked about, as bits by place.
struct GridSelection::Part {
    Op op = Op::Select;
    // Points into the selection's own steps, so parts must be dropped before the selection
    // changes.
    const Block* block = nullptr;
    std::size_t step = 0;  // which step it belongs to, in order
    // The 71st column asked about, index 70, is bit 6 of word 1.
    std::vector<std::uint64_t> columns;
};

// Parts come out in step order with those of one step side by side, which EndsSelected relies on
// to group them.
std::vector<GridSelection::Part> GridSelection::Parts(const std::vector<std::string>& columns) const
{
    std::vector<Part> parts;
    std::size_t index = 0;
    const auto take = [&](const Step& step) {
        for (const Block& b : step.blocks) {
            Part part{step.op, &b, index, std::vector<std::uint64_t>((columns.size() + 63) / 64, 0)};
            bool any = false;
            for (std::size_t c = 0; c < columns.size(); ++c)
                if (b.HasColumn(columns[c])) {
                    part.columns[c / 64] |= std::uint64_t{1} << (c % 64);
                    any = true;
                }
            // A block of columns not asked about selects nothing here.
            if (any) parts.push_back(std::move(part));
        }
        ++index;
    };
    for (const Step& step : done_)
        take(step);
    if (current_) take(*current_);
    return parts;
}

// Each step applies its operation once, to the columns its blocks holding
// the row give.
bool GridSelection::EndsSelected(const std::vector<Part>& parts, const std::function<bool(const Block&)>& has)
{
    // Must come before the next line, which takes the number of words from the first part.
    if (parts.empty()) return false;
    std::vector<std::uint64_t> in(parts.front().columns.size(), 0), hit(in.size(), 0);
    for (std::size_t i = 0; i < parts.size();) {
        const std::size_t step = parts[i].step;
        // The step's columns are gathered before they are applied. If 01 is selected and a Toggle
        // has blocks 01 and 11, hit is 11 and the result 10; applying the blocks in turn would
        // wrongly give 11.
        std::fill(hit.begin(), hit.end(), 0);
        bool any = false;
        for (; i < parts.size() && parts[i].step == step; ++i)
            if (has(*parts[i].block)) {
                any = true;
                for (std::size_t w = 0; w < hit.size(); ++w)
                    hit[w] |= parts[i].columns[w];
            }
        if (!any) continue;
        // i is already past the step, so its operation is read from the last part, i - 1.
        for (std::size_t w = 0; w < in.size(); ++w)
            switch (parts[i - 1].op) {
            case Op::Select: in[w] |= hit[w]; break;
            case Op::Deselect: in[w] &= ~hit[w]; break;
            case Op::Toggle: in[w] ^= hit[w]; break;
            }
    }
    return std::any_of(in.begin(), in.end(), [](std::uint64_t w) { return w != 0; });
}

// When every part selects, order and column bits stop mattering: each part has at least one column
// asked about, so any block holding the row settles it. An empty list is plain too.
bool GridSelection::Plain(const std::vector<Part>& parts)
{
    return std::all_of(parts.begin(), parts.end(), [](const Part& p) { return p.op == Op::Select; });
}

// The parts are worked out once for many rows. They point into `selection`, which must outlive the
// reader and stay unchanged. plain_ is computed from parts_, so parts_ has to be initialised
// first.
GridSelection::Reader::Reader(const GridSelection& selection, const std::vector<std::string>& columns)
    : parts_(selection.Empty() ? std::vector<Part>{} : selection.Parts(columns)), plain_(Plain(parts_))
{
}

// Defined here because Part is complete only in this source, and parts_ needs the full type.
GridSelection::Reader::Reader(Reader&&) noexcept = default;
GridSelection::Reader::~Reader() = default;

bool GridSelection::Reader::Holds(const std::string& key, int line) const
{
    if (plain_)
        return std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.block->HasRow(key, line); });
    return EndsSelected(parts_, [&](const Block& b) { return b.HasRow(key, line); });
}

// Calls `held` with places in `keys`, in ascending order. Rows are matched by key alone, hence the
// line -1 in the slower path.
void GridSelection::Reader::HoldsEach(const std::vector<const std::string*>& keys,
                                      const std::function<void(std::size_t)>& held) const
{
    if (!plain_) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (Holds(*keys[i], -1)) held(i);
        return;
    }
    // Selecting steps alone: a row is held when any block holds it.
    std::vector<char> any(keys.size(), 0), in;
    // ContainsEach overwrites `in` for each block, so the hits are collected in `any`.
    for (const Part& p : parts_) {
        p.block->keys.ContainsEach(keys, in);
        for (std::size_t i = 0; i < keys.size(); ++i)
            any[i] |= in[i];
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (any[i]) held(i);
}

// Adds up sizes without looking for overlaps or subtracting deselected rows: a row in two blocks
// counts twice, and a run from 3 to 7 counts 5.
std::size_t GridSelection::Reader::Named() const
{
    std::size_t named = 0;
    for (const Part& p : parts_)
        if (p.op != Op::Deselect) {
            named += p.block->keys.size();
            for (const auto& [first, last] : p.block->lines)
                named += static_cast<std::size_t>(last - first + 1);
        }
    return named;
}

// Candidates come from blocks that select or toggle, since a Deselect cannot add a row. `f` ends
// the walk by returning false and must not change the selection, whose blocks are being iterated.
void GridSelection::ForEachKey(const std::vector<std::string>& columns,
                               const std::function<bool(const std::string&)>& f) const
{
    if (Empty()) return;
    const std::vector<Part> parts = Parts(columns);
    const bool plain = Plain(parts);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].op == Op::Deselect) continue;
        for (const std::string& key : parts[i].block->keys) {
            // Once each: a key an earlier block that adds rows holds came with it.
            bool earlier = false;
            for (std::size_t j = 0; j < i && !earlier; ++j)
                earlier = parts[j].op != Op::Deselect && parts[j].block->keys.contains(key);
            if (earlier) continue;
            // A later step may have taken the key out again, so the whole history is replayed
            // unless every part selects.
            if (!plain && !EndsSelected(parts, [&](const Block& b) { return b.keys.contains(key); })) continue;
            if (!f(key)) return;
        }
    }
}

void GridSelection::ForEachLine(int lines, const std::vector<std::string>& columns,
                                const std::function<bool(int)>& f) const
{
    if (Empty()) return;
    const std::vector<Part> parts = Parts(columns);
    std::vector<std::pair<int, int>> runs;
    // Runs are cut to the lines that exist: with 10 lines, 5 to 20 becomes 5 to 9, and a run
    // starting at 10 is left out.
    for (const Part& part : parts)
        if (part.op != Op::Deselect)
            for (const auto& [first, last] : part.block->lines)
                if (first < lines) runs.emplace_back(std::max(first, 0), std::min(last, lines - 1));
    if (runs.empty()) return;
    // The lines of every run once, in order.
    std::sort(runs.begin(), runs.end());
    std::vector<std::pair<int, int>> merged{runs.front()};
    // Touching runs join as well: 2 to 4 and 5 to 6 become 2 to 6. The first run meets itself
    // here, which changes nothing.
    for (const auto& run : runs)
        if (run.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, run.second);
        else
            merged.push_back(run);
    const bool plain = Plain(parts);
    for (const auto& [first, last] : merged)
        for (int line = first; line <= last; ++line) {
            // The empty key makes HasRow judge by line number.
            if (!plain && !EndsSelected(parts, [&](const Block& b) { return b.HasRow({}, line); })) continue;
            if (!f(line)) return;
        }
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
        // Cutting 5 from 3 to 7 leaves 3 to 4 and 6 to 7; a run of that one line disappears. Later
        // lines are not renumbered.
        if (first < line) kept.emplace_back(first, line - 1);
        if (line < last) kept.emplace_back(line + 1, last);
    }
    runs = std::move(kept);
}

}  // namespace

// The row leaves Deselect and Toggle steps as well as Select ones, so no step acts on that key or
// line afterwards.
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

// `lines` is the count that remains: with 10, a run from 8 to 12 ends at 9 and one from 10 on
// goes. Rows held by key are untouched.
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
