/*
 * Turns the groups dictionary and the rows of "tables" into the entries the dialog lists. Each
 * dictionary code is a group's text, and its value a comma-separated list of table names.
 * BuildOpenTableEntries first marks the rows that a selected group names, then walks the rows once
 * to make the entries, taking their texts from OpenTableEntryText and GroupPrefix.
 */
#include "terminal/tablewindows/OpenTablesModel.h"

#include <algorithm>
#include <optional>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/EnumData.h"

namespace kestra::tablewindows {

// "12. Акции" has its mark at 2 and gives "Акции"; in "12345. Акции" the mark is at 5 and the text
// stays whole.
std::string GroupPrefix(std::string_view groupText)
{
    const size_t mark = groupText.find(". ");
    if (mark != std::string_view::npos && mark <= 4) return std::string(groupText.substr(mark + 2));
    return std::string(groupText);
}

std::string OpenTableEntryText(std::string_view groupText, std::string_view description)
{
    const std::string prefix = GroupPrefix(groupText);
    // For the group "1. Акции", "Акции - Сделки" stays as it is, while "Сделки" becomes "Акции -
    // Сделки".
    if (description.substr(0, 3) == std::string_view(prefix).substr(0, 3) &&
        description.find(" - ") != std::string_view::npos)
        return std::string(description);
    return prefix + " - " + std::string(description);
}

std::vector<std::string> OpenTableGroups(const CEnumData* tablesDef)
{
    std::vector<std::string> groups;
    if (!tablesDef) return groups;
    for (const auto& [code, text] : tablesDef->GetEntries())
        groups.push_back(code);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const std::string& a, const std::string& b) { return cp1251::CompareNoCase(a, b) < 0; });
    return groups;
}

std::vector<OpenTableEntry> BuildOpenTableEntries(const CEnumData* tablesDef,
                                                  const std::vector<std::string>& selectedGroups,
                                                  const CTRowSet& tables, bool groupEntries)
{
    std::vector<OpenTableEntry> entries;
    if (!tablesDef) return entries;
    const CTHeader& header = tables.GetHeader();
    const int nameColumn = std::max(header.FindColumn("mtes_Name"), 0);
    const int descriptionColumn = header.FindColumn("mtes_Description");
    // The group of each row of "tables": the last selected group listing it.
    std::vector<std::optional<size_t>> groupOf(static_cast<size_t>(tables.GetCount()));
    bool others = false;
    for (size_t g = 0; g < selectedGroups.size(); ++g) {
        const std::string* list = tablesDef->FindText(selectedGroups[g]);
        if (!list) continue;
        if (selectedGroups[g].find(W("Прочие")) != std::string::npos) others = true;
        size_t start = 0;
        // Setting start past the comma ends the loop after the last name: in "A, B" (size 4) start
        // goes 0, 2, 5. Empty names, as from a trailing comma, are skipped.
        while (start <= list->size()) {
            size_t comma = list->find(',', start);
            if (comma == std::string::npos) comma = list->size();
            const std::string name = Trim(std::string_view(*list).substr(start, comma - start));
            start = comma + 1;
            if (name.empty()) continue;
            // No break: every row with this name is marked, and a later group overwrites an
            // earlier one, so a row is listed under one group.
            for (int r = 0; r < tables.GetCount(); ++r)
                if (Trim(tables.GetRow(r)->GetText(nameColumn)) == name) groupOf[static_cast<size_t>(r)] = g;
        }
    }
    // The row must fit the lower 16 bits of the item data, so rows past 0xFFFF get no entry.
    for (int r = 0; r < tables.GetCount() && r <= 0xFFFF; ++r) {
        const auto& group = groupOf[static_cast<size_t>(r)];
        if (!group) continue;
        const CTRow& row = *tables.GetRow(r);
        const std::string description = descriptionColumn >= 0 ? row.GetDisplayText(descriptionColumn) : "";
        const std::string text = OpenTableEntryText(selectedGroups[*group], description);
        const std::string name = Trim(row.GetText(nameColumn));
        entries.push_back({text, (kOpenTable << 16) | static_cast<std::uint32_t>(r), name});
        // The same row gives a second entry; for row 5 its data is 0x10005, against 0x00005 for
        // the first.
        if (name == "SECURITIES")
            entries.push_back(
                {text + W(" (Новое окно)"), (kOpenNewWindow << 16) | static_cast<std::uint32_t>(r), name});
    }
    if (others && groupEntries) {
        entries.push_back({W("Прочие - Позиции клиентов по общему счету"), kOpenGroupPositions << 16, {}});
        entries.push_back({W("Прочие - Суммарные позиции по общим счетам"), kOpenGroupSums << 16, {}});
    }
    return entries;
}

}  // namespace kestra::tablewindows
