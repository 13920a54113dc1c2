/*
 * Keeps a code-to-text map sorted by code, along with the length of its longest text. Server lines
 * are split and stored through SetEntry, which keeps that length current; FindCodeByText has to
 * scan, as the map is ordered by code alone.
 */
#include "terminal/tables/EnumData.h"

#include <algorithm>

#include "platform/Cp1251.h"

void CEnumData::SetEntry(std::string_view code, std::string_view text)
{
    const auto [it, inserted] = m_entries.insert_or_assign(std::string(code), std::string(text));
    if (inserted) {
        m_maxTextLength = std::max(m_maxTextLength, static_cast<int>(it->second.size()));
    } else {
        // The replaced text may have been the longest, so the maximum can shrink and is taken over
        // all entries again.
        RecomputeMaxTextLength();
    }
}

void CEnumData::SetEntryLine(std::string_view line)
{
    const size_t caret = line.find('^');
    if (caret == std::string_view::npos) {
        SetEntry(line, {});
    } else {
        // Only the first caret splits: "A^B^C" gives code "A" and text "B^C".
        SetEntry(line.substr(0, caret), line.substr(caret + 1));
    }
}

const std::string* CEnumData::FindText(std::string_view code) const
{
    auto it = m_entries.find(code);
    return it == m_entries.end() ? nullptr : &it->second;
}

const std::string* CEnumData::FindCodeByText(std::string_view text) const
{
    for (const auto& [code, t] : m_entries) {
        if (kestra::cp1251::EqualNoCase(t, text)) return &code;
    }
    return nullptr;
}

void CEnumData::RecomputeMaxTextLength()
{
    size_t longest = 0;
    for (const auto& entry : m_entries)
        longest = std::max(longest, entry.second.size());
    m_maxTextLength = static_cast<int>(longest);
}
