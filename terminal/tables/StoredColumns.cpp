/*
 * Carries column numbers saved with a window or rule over to the present header by way of the
 * column names saved beside them. StoredColumnPlaces builds the number-to-number table once;
 * ReadStoredColumns then runs the sort entries, the three filters and the export list through it.
 * Whatever loses its column is dropped and described in the notes, so the caller can tell the user
 * what changed.
 */
#include "terminal/tables/StoredColumns.h"

#include <unordered_map>

#include "platform/Cp1251.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/TableFilter.h"

namespace kestra::tables {

// Keeps references to the names, captions and header, so all three must outlive the object. Stored
// names A, B, A against a header A, A, B give 0, 2, 1: the second A takes the second A's place. A
// third stored A would get -1.
StoredColumnPlaces::StoredColumnPlaces(const std::vector<std::string>& names, const std::vector<std::string>& captions,
                                       const CTHeader& header)
    : m_names(names), m_captions(captions), m_header(header)
{
    // The header's columns of each name, in column order.
    std::unordered_map<std::string_view, std::vector<int>> columns;
    for (int i = 0; i < header.GetColumnCount(); ++i)
        columns[header.GetColumnName(i)].push_back(i);
    std::unordered_map<std::string_view, std::size_t> seen;
    m_kept.reserve(names.size());
    for (const std::string& name : names) {
        // The old count is how many times this name came earlier in the stored list, 0 for its
        // first appearance.
        const std::size_t occurrence = seen[name]++;
        const auto it = columns.find(name);
        m_kept.push_back(it != columns.end() && occurrence < it->second.size() ? it->second[occurrence] : -1);
    }
}

int StoredColumnPlaces::Kept(int stored) const
{
    return stored >= 0 && stored < static_cast<int>(m_kept.size()) ? m_kept[static_cast<std::size_t>(stored)] : -1;
}

int StoredColumnPlaces::operator()(int stored) const
{
    const int kept = Kept(stored);
    // A departed column still has its place in the header but gets no data from the server, so for
    // sorts, filters and exports it counts as gone.
    return kept >= 0 && !m_header.GetColumn(kept)->IsDeparted() ? kept : -1;
}

// Uses the kept place, departed or not, since this is mostly asked about columns that have just
// left. With caption Price and name PRICE it gives 'Price' (PRICE); without a caption the bare
// name, and without either the stored number.
std::string StoredColumnPlaces::Words(int stored) const
{
    if (stored < 0 || stored >= static_cast<int>(m_names.size())) return std::to_string(stored);
    const auto at = static_cast<std::size_t>(stored);
    const std::string& name = m_names[at];
    const int kept = m_kept[at];
    const std::string caption = kept >= 0                ? m_header.GetColumn(kept)->GetCaption()
                                : at < m_captions.size() ? m_captions[at]
                                                         : std::string();
    if (caption.empty()) return name.empty() ? std::to_string(stored) : name;
    return "'" + caption + "'" + (name.empty() ? std::string() : " (" + name + ")");
}

namespace {

// A filter text read through the names; empty, and named, when a column it
// reads has left.
std::string StoredFilter(const std::string& text, const StoredColumnPlaces& places, FilterRole role,
                         std::string_view caption, std::vector<std::string>& notes)
{
    // Stays -1 unless MapColumns reports a column that couldn't be placed; that stored number then
    // names the column in the note.
    int left = -1;
    std::string now = TableFilter::MapColumns(text, places, left);
    if (left >= 0)
        notes.push_back(FilterWords(role, caption) + W(" отменён: сервер больше не передаёт столбец ") +
                        places.Words(left));
    return now;
}

}  // namespace

StoredColumns ReadStoredColumns(const StoredColumns& stored, const CTHeader& header, std::string_view caption,
                                std::vector<std::string>& notes)
{
    // Starting from a copy carries over what has no column numbers, such as the group name and the
    // other export settings.
    StoredColumns now = stored;
    now.names.clear();
    now.captions.clear();
    for (int i = 0; i < header.GetColumnCount(); ++i) {
        now.names.push_back(header.GetColumnName(i));
        now.captions.push_back(header.GetColumn(i)->GetCaption());
    }
    // The header's names and captions are already filled in by now, so settings stored without
    // names come back with them.
    if (stored.names.empty()) return now;
    const StoredColumnPlaces places(stored.names, stored.captions, header);
    const std::string table(caption);

    now.sort.clear();
    for (const SSortColInfo& entry : stored.sort) {
        if (const int column = places(entry.column); column >= 0) {
            // Entries are appended in stored order, so the surviving sort columns keep their order
            // of precedence and their direction.
            now.sort.push_back({column, entry.ascending});
            continue;
        }
        notes.push_back(W("Сортировка таблицы '") + table + W("' по столбцу ") + places.Words(entry.column) +
                        W(" отменена: сервер больше не передаёт этот столбец"));
    }
    now.filter = StoredFilter(stored.filter, places, FilterRole::Fields, caption, notes);
    // A filter that has become empty is also switched off. The quick and group filters have no
    // such flag.
    if (now.filter.empty()) now.useFilter = false;
    now.quickSecurityFilter = StoredFilter(stored.quickSecurityFilter, places, FilterRole::Instruments, caption, notes);
    now.groupFilter = StoredFilter(stored.groupFilter, places, FilterRole::Group, caption, notes);

    std::vector<int>& exported = now.exports.adoExportFields;
    exported.clear();
    // Reads from the stored settings, because the list in the result was just cleared and is being
    // refilled.
    for (const int field : stored.exports.adoExportFields) {
        if (const int column = places(field); column >= 0) {
            exported.push_back(column);
            continue;
        }
        notes.push_back(W("Экспорт таблицы '") + table + W("' в базу данных без столбца ") + places.Words(field) +
                        W(": сервер больше не передаёт этот столбец"));
    }
    return now;
}

}  // namespace kestra::tables
