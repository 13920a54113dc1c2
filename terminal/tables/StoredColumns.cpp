#include "terminal/tables/StoredColumns.h"

#include "platform/Cp1251.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/TableFilter.h"

namespace kestra::tables {

namespace {

// Where the column a stored number meant stands in the header now.
class StoredColumnPlaces {
public:
    StoredColumnPlaces(const std::vector<std::string>& names, const CTHeader& header) : m_names(names), m_header(header)
    {
    }
    // -1: the header lacks the column, or the server no longer sends it.
    int operator()(int stored) const
    {
        return stored >= 0 && stored < static_cast<int>(m_names.size())
                   ? m_header.FindColumn(m_names[static_cast<std::size_t>(stored)])
                   : -1;
    }
    // The column as the journal names it: its caption and name while the
    // header still holds it (the server stopped sending it this session),
    // else the name the window stored.
    std::string Words(int stored) const
    {
        const std::string name =
            stored >= 0 && stored < static_cast<int>(m_names.size()) ? m_names[static_cast<std::size_t>(stored)] : "";
        const int kept = m_header.FindAnyColumn(name);
        if (kept >= 0) return "'" + m_header.GetColumn(kept)->GetCaption() + "' (" + name + ")";
        return name.empty() ? std::to_string(stored) : name;
    }

private:
    const std::vector<std::string>& m_names;
    const CTHeader& m_header;
};

// A filter text read through the names; empty, and named, when a column it
// reads has left.
std::string StoredFilter(const std::string& text, const StoredColumnPlaces& places, std::string_view caption,
                         std::vector<std::string>& notes)
{
    int left = -1;
    std::string now = TableFilter::MapColumns(text, places, left);
    if (left >= 0)
        notes.push_back(W("Фильтр таблицы '") + std::string(caption) +
                        W("' отменён: сервер больше не передаёт столбец ") + places.Words(left));
    return now;
}

}  // namespace

StoredColumns ReadStoredColumns(const StoredColumns& stored, const CTHeader& header, std::string_view caption,
                                std::vector<std::string>& notes)
{
    StoredColumns now = stored;
    now.names.clear();
    for (int i = 0; i < header.GetColumnCount(); ++i)
        now.names.push_back(header.GetColumnName(i));
    if (stored.names.empty()) return now;
    const StoredColumnPlaces places(stored.names, header);
    const std::string table(caption);

    now.sort.clear();
    for (const SSortColInfo& entry : stored.sort) {
        if (const int column = places(entry.column); column >= 0) {
            now.sort.push_back({column, entry.ascending});
            continue;
        }
        notes.push_back(W("Сортировка таблицы '") + table + W("' по столбцу ") + places.Words(entry.column) +
                        W(" отменена: сервер больше не передаёт этот столбец"));
    }
    now.filter = StoredFilter(stored.filter, places, caption, notes);
    if (now.filter.empty()) now.useFilter = false;
    now.quickSecurityFilter = StoredFilter(stored.quickSecurityFilter, places, caption, notes);
    now.groupFilter = StoredFilter(stored.groupFilter, places, caption, notes);

    std::vector<int>& exported = now.exports.adoExportFields;
    exported.clear();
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
