/*
 * Turns the stored texts of pocket orders into list rows, loading an order only when one of its
 * cells is wanted. Reset and Append both build rows through AddRows, which hands out fresh keys;
 * Reset then gives old keys and cells back to the entries it recognises. The sorted index byKey_
 * must follow each change of rows_, because RowOfKey finds a row by binary search in it. Text
 * fills the cells of a row through PocketRowTexts, whose order of values is the order of the
 * columns.
 */
#include "terminal/orderforms/presenters/PocketList.h"

#include <algorithm>
#include <ctime>
#include <string_view>
#include <unordered_map>

#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderPocket.h"

namespace kestra::orderforms {

// A text's place in the result is its column, so this list and kPocketColumns must change
// together: Text drops values past the last column and leaves columns without a value empty.
std::vector<std::string> PocketRowTexts(const orders::COrderData& order)
{
    // An RTS order names its account, comment, client and instrument its own way.
    const bool rts = order.GetKind() == 13;
    auto p = [&](const char* name) { return order.GetParamValue(name); };
    char created[64] = {};
    const std::time_t t = static_cast<std::time_t>(order.GetCreationTime());
    std::tm tm{};
    // localtime_r writes into our own tm, so no buffer is shared with other threads; the time
    // shown is in the machine's local zone.
    localtime_r(&t, &tm);
    std::strftime(created, sizeof created, "%d.%m.%Y %H:%M:%S", &tm);
    // The order number column stays empty while the action is 0.
    return {std::string(order.GetActionName()) + " - " + order.GetKindName(),
            order.GetDescription(),
            p(rts ? "SettlPair" : "FirmAccount"),
            p(rts ? "Memo" : "BrokerRef"),
            p(rts ? "ExtId" : "AccountName"),
            p(rts ? "IssueName" : "SecurityName"),
            order.GetDirectionText(),
            order.GetAction() != 0 ? p("OrderNum") : std::string(),
            created};
}

PocketList::PocketList(orders::OrderServices& services) : services_(services) {}

PocketList::~PocketList() = default;

void PocketList::Reset(std::vector<PocketEntry> entries)
{
    std::vector<Row> old = std::move(rows_);
    rows_.clear();
    entries_ = 0;
    // Each row gets a new key here, even one that takes its old key back below, so the keys in use
    // may have gaps.
    AddRows(std::move(entries), 0);
    // A list new to the pocket has nothing to match.
    if (old.empty()) {
        IndexKeys();
        return;
    }
    // In `was`, old.size() means "no old row found"; `taken` keeps two new rows from claiming the
    // same old row by entry, which would give them one key.
    std::vector<bool> taken(old.size(), false);
    std::vector<std::size_t> was(rows_.size(), old.size());
    // The same entries first: a text held twice names two entries.
    std::unordered_map<const std::string*, std::size_t> byEntry;
    // emplace keeps the first old row of an entry listed twice; the second new row then finds it
    // taken and goes on to the match by text.
    byEntry.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i)
        byEntry.emplace(old[i].entry.get(), i);
    bool unmatched = false;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const auto same = byEntry.find(rows_[r].entry.get());
        if (same != byEntry.end() && !taken[same->second]) {
            was[r] = same->second;
            taken[same->second] = true;
        } else {
            unmatched = true;
        }
    }
    // An entry the pocket holds anew (read back from the settings) by its
    // text: the first of that text not matched, in order.
    if (unmatched) {
        struct Same {
            std::vector<std::size_t> at;
            std::size_t next = 0;
        };
        // The views point into texts held by `old`, which lives to the end of the method.
        std::unordered_map<std::string_view, Same> byText;
        for (std::size_t i = 0; i < old.size(); ++i)
            if (!taken[i]) byText[*old[i].entry].at.push_back(i);
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (was[r] != old.size()) continue;
            const auto same = byText.find(*rows_[r].entry);
            if (same == byText.end() || same->second.next == same->second.at.size()) continue;
            // Old texts A, B, A with keys 1, 2, 3, read back as A, A: `at` for A is {0, 2}, so the
            // new rows take keys 1 and 3.
            was[r] = same->second.at[same->second.next++];
        }
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (was[r] == old.size()) continue;
        rows_[r].key = old[was[r]].key;
        rows_[r].cells = std::move(old[was[r]].cells);
    }
    IndexKeys();
}

void PocketList::Append(std::vector<PocketEntry> entries)
{
    const int before = RowCount();
    AddRows(std::move(entries), entries_);
    // New keys are above every key held: the index stays in order.
    for (int row = before; row < RowCount(); ++row)
        byKey_.emplace_back(rows_[static_cast<std::size_t>(row)].key, row);
}

void PocketList::AddRows(std::vector<PocketEntry> entries, std::size_t first)
{
    rows_.reserve(rows_.size() + entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // An entry whose text is no pocket text has no row: no order can be
        // read from it.
        if (!entries[i] || !orders::ReadPocketHead(*entries[i])) continue;
        Row row;
        row.entry = std::move(entries[i]);
        // Skipped entries still use up a place: with `first` 5 and the second of three entries
        // skipped, the rows get indexes 5 and 7, and entries_ becomes 8.
        row.index = first + i;
        row.key = nextKey_++;
        rows_.push_back(std::move(row));
    }
    entries_ = first + entries.size();
}

// Removing entries leaves the kept keys ascending and needs no sort; a new entry placed ahead of
// an old one, or a changed order, does.
void PocketList::IndexKeys()
{
    byKey_.clear();
    byKey_.reserve(rows_.size());
    for (std::size_t row = 0; row < rows_.size(); ++row)
        byKey_.emplace_back(rows_[row].key, static_cast<int>(row));
    // Keys new to the list come in row order.
    if (!std::is_sorted(byKey_.begin(), byKey_.end())) std::sort(byKey_.begin(), byKey_.end());
}

const std::string& PocketList::Text(int row, int column)
{
    static const std::string none;
    if (row < 0 || row >= RowCount() || column < 0 || column >= kPocketColumns) return none;
    Row& r = rows_[static_cast<std::size_t>(row)];
    if (!r.cells) {
        // The cells exist before the load is tried, so an entry that fails to load shows empty
        // texts and is not read again on each repaint. It still counts in read_.
        r.cells = std::make_unique<std::array<std::string, kPocketColumns>>();
        orders::COrderData order(services_);
        if (order.LoadFromString(*r.entry)) {
            std::vector<std::string> texts = PocketRowTexts(order);
            for (std::size_t c = 0; c < texts.size() && c < r.cells->size(); ++c)
                (*r.cells)[c] = std::move(texts[c]);
        }
        ++read_;
    }
    // The array is on the heap, so the reference outlives a growth of rows_, but not a Reset that
    // drops the row.
    return (*r.cells)[static_cast<std::size_t>(column)];
}

// 0 is also the index of the first entry, so a caller has to check the row itself.
std::size_t PocketList::PocketIndex(int row) const
{
    return row < 0 || row >= RowCount() ? 0 : rows_[static_cast<std::size_t>(row)].index;
}

PocketEntry PocketList::RowEntry(int row) const
{
    return row < 0 || row >= RowCount() ? nullptr : rows_[static_cast<std::size_t>(row)].entry;
}

const std::string& PocketList::EntryText(int row) const
{
    static const std::string none;
    return row < 0 || row >= RowCount() ? none : *rows_[static_cast<std::size_t>(row)].entry;
}

PocketList::Key PocketList::RowKey(int row) const
{
    // No row has key 0, since nextKey_ starts at 1.
    return row < 0 || row >= RowCount() ? 0 : rows_[static_cast<std::size_t>(row)].key;
}

int PocketList::RowOfKey(Key key) const
{
    // Row -1 sorts before any real row, so the search lands on the key's own pair. With (2,1) and
    // (5,0) held, key 5 gives row 0; key 3 stops at the same pair, differs from it and gives -1.
    const auto at = std::lower_bound(byKey_.begin(), byKey_.end(), std::pair<Key, int>(key, -1));
    return at != byKey_.end() && at->first == key ? at->second : -1;
}

}  // namespace kestra::orderforms
