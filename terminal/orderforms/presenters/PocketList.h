// The pocket as its list shows it: one row for each entry whose text is a
// pocket text, in pocket order. A row is asked for its cells only while it
// is on screen: its entry is read the first time one of its cells is asked
// for, and what was read is kept, so a pocket of tens of thousands of
// entries is listed in the time of a screen of rows. Each row is named by a
// key of its own, which stays with its entry while the pocket is read anew
// (an entry removed, the pocket read back from the settings), so that what
// the trader chose stays on what he chose.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "terminal/core/ConfigServices.h"

namespace kestra::orders {
class COrderData;
class OrderServices;
}  // namespace kestra::orders

namespace kestra::orderforms {

inline constexpr int kPocketColumns = 9;

// The texts of one pocket row, by column.
std::vector<std::string> PocketRowTexts(const orders::COrderData& order);

class PocketList {
public:
    using Key = std::uint64_t;

    explicit PocketList(orders::OrderServices& services);
    ~PocketList();
    PocketList(const PocketList&) = delete;
    PocketList& operator=(const PocketList&) = delete;

    // The pocket as it is now, whole. An entry the list held before keeps
    // its key and what was read of it: the same entry, or else one of the
    // same text (one held twice is matched in its order); the others are
    // new to the list.
    void Reset(std::vector<PocketEntry> entries);
    // The entries appended to the pocket after those the list holds.
    void Append(std::vector<PocketEntry> entries);
    // The pocket's entries the list holds, those without a row counted.
    std::size_t EntryCount() const { return entries_; }

    int RowCount() const { return static_cast<int>(rows_.size()); }
    // A cell's text; empty outside the list. The row's entry is read the
    // first time one of its cells is asked for.
    const std::string& Text(int row, int column);
    // The entry's place in the pocket, the entry and its text; 0, null and
    // empty outside the list.
    std::size_t PocketIndex(int row) const;
    PocketEntry RowEntry(int row) const;
    const std::string& EntryText(int row) const;
    // The key that names the row's entry alone (0 outside the list), and
    // the row of a key now: -1 when its entry is no longer listed.
    Key RowKey(int row) const;
    int RowOfKey(Key key) const;
    // How many entries have been read to show their rows.
    std::size_t EntriesRead() const { return read_; }

private:
    struct Row {
        PocketEntry entry;
        std::size_t index = 0;  // in the pocket
        Key key = 0;
        // The cells, once the entry was read.
        std::unique_ptr<std::array<std::string, kPocketColumns>> cells;
    };
    // Rows for those of `entries` that are pocket texts, the first of them
    // at pocket index `first`, with new keys.
    void AddRows(std::vector<PocketEntry> entries, std::size_t first);
    void IndexKeys();

    orders::OrderServices& services_;
    std::vector<Row> rows_;
    std::size_t entries_ = 0;
    // (key, row), ordered by key.
    std::vector<std::pair<Key, int>> byKey_;
    Key nextKey_ = 1;
    std::size_t read_ = 0;
};

}  // namespace kestra::orderforms
