// Reference tables kept locally in the user file: the filter marks of the
// reference tables ("F_" sections) and whole rows of tables the user edits.
#include "terminal/core/Config.h"

#include "platform/Cp1251.h"
#include "terminal/core/StoredSettings.h"
#include "terminal/core/StrUtils.h"

#include <algorithm>
#include <optional>

namespace {

constexpr char kCellEnd = '\x01';
constexpr std::string_view kRowEnd = "\x02";

std::string MarksSection(const kestra::ISettingsRowSet& rows) { return "F_" + rows.GetName(); }

}  // namespace

const std::array<std::string_view, 13>& CConfig::LocalFilterTables()
{
    static constexpr std::array<std::string_view, 13> kTables = {
        "boards", "rts_boards", "rts_securities", "rts_accounts",     "securities",   "assetinfo",     "currency",
        "tags",   "bankaccid",  "indexinfo",      "forts_securities", "forts_boards", "forts_accounts"};
    return kTables;
}

void CConfig::SaveLocalTable(const kestra::ISettingsRowSet& rows)
{
    // The rows are read before the state lock is taken: it is never held while calling the data store.
    // Each mark is read with its own row's key: a reload between the two would file a mark under another row.
    const std::vector<std::string> marked = rows.GetMarkedKeys();
    const std::string name = MarksSection(rows);
    auto lock = WriteLock();
    IniSection& section = userFile_.GetSection(name, true);
    for (const auto& key : marked)
        PutString(section, key, "1");
}

std::vector<std::string> CConfig::RestoreLocalTable(kestra::ISettingsRowSet& rows)
{
    // The marks are copied under the state lock and applied after it is released.
    const std::string name = MarksSection(rows);
    std::optional<IniSection> marks;
    {
        std::shared_lock lock(stateMutex_);
        if (const IniSection* section = userFile_.FindSection(name)) marks = *section;
    }
    // Each row takes the mark kept under its own key, looked up as it is
    // marked: a reload between the look-up and the mark would give a row the
    // mark of the row it replaced, and the server another filter. A mark is
    // a check of the filter dialog, 0 or 1: any other text is named and the
    // row left out, as a row without a mark is.
    int marked = 0;
    std::vector<std::string> notes;
    if (marks) {
        marked = rows.MarkRowsByKey([&](const std::string& key) {
            const auto it = marks->values.find(key);
            if (it == marks->values.end()) return false;
            return kestra::ReadStoredValue(kestra::FlagSetting(key, false), it->second, name, &notes).value != 0;
        });
    }
    // A filter that would pass nothing is taken as "everything".
    if (marked == 0) rows.MarkRowsByKey([](const std::string&) { return true; });
    return UnnamedValues(std::move(notes));
}

void CConfig::RestoreLocalTables()
{
    // All the tables of one answer, and none cleared or filled again while
    // they are marked (the reload restores the marks of what it reads itself).
    std::vector<std::string> notes;
    Data().HoldReferenceSets([&] {
        for (const auto name : LocalFilterTables()) {
            if (kestra::ISettingsRowSet* rows = Data().FindRowSet(name)) {
                std::vector<std::string> more = RestoreLocalTable(*rows);
                notes.insert(notes.end(), more.begin(), more.end());
            }
        }
    });
    for (const auto& note : notes)
        Data().AddJournalLine(note);
}

void CConfig::SaveLocalTables()
{
    for (const auto name : LocalFilterTables()) {
        if (const kestra::ISettingsRowSet* rows = Data().FindRowSet(name)) SaveLocalTable(*rows);
    }
    if (const kestra::ISettingsRowSet* accounts = Data().FindRowSet("accounts")) SaveLocalTable(*accounts);
}

std::string CConfig::FormatTableRows(const kestra::ISettingsRowSet& rows)
{
    std::string text;
    const int columns = rows.GetColumnCount();
    for (int row = 0; row < rows.GetRowCount(); ++row) {
        text.append(rows.GetRowKey(row)).push_back(kCellEnd);
        for (int column = 0; column < columns; ++column)
            text.append(rows.GetCellText(row, column)).push_back(kCellEnd);
        text.append(kRowEnd).push_back(kCellEnd);
    }
    return text;
}

std::vector<std::string> CConfig::ParseTableRows(std::string_view text, kestra::ISettingsRowSet& rows)
{
    rows.RemoveAllRows();
    const std::size_t columns = static_cast<std::size_t>(std::max(0, rows.GetColumnCount()));
    std::string rest(text);
    // A row is taken at its end mark: a text that stops before it (a file
    // cut short, or a text that is no row at all) adds nothing.
    std::optional<std::string> key;
    std::vector<std::string> cells;
    std::size_t rowStart = 0;
    while (!rest.empty()) {
        const std::size_t at = text.size() - rest.size();
        std::string token = CutToken(rest, kCellEnd);
        if (!key) {
            if (token == kRowEnd) continue;
            key = std::move(token);
            cells.clear();
            rowStart = at;
        } else if (token == kRowEnd) {
            const int row = rows.FindOrAddRow(*key);
            for (std::size_t column = 0; column < cells.size() && column < columns; ++column)
                rows.SetCellText(row, static_cast<int>(column), std::move(cells[column]));
            key.reset();
        } else {
            cells.push_back(std::move(token));
        }
    }
    if (!key) return {};
    return {std::string(text.substr(rowStart))};
}

void CConfig::SaveTableRows(const kestra::ISettingsRowSet& rows, std::string_view section)
{
    std::string text = FormatTableRows(rows);
    auto lock = WriteLock();
    PutString(userFile_.GetSection(section), "data", text);
}

void CConfig::LoadTableRows(kestra::ISettingsRowSet& rows, std::string_view section)
{
    std::vector<std::string> notes;
    for (const std::string& row : ParseTableRows(GetString(section, "data"), rows))
        notes.push_back(
            kestra::StoredTextNote(section, "data", row, W("не является строкой таблицы, строка пропущена")));
    NameUntakenValues(notes);
}
