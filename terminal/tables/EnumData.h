// One code-to-text dictionary of the server (an enumeration), used to show
// and parse the cells of enumeration columns.
#pragma once
#include <map>
#include <string>
#include <string_view>

class CEnumData {
public:
    CEnumData() = default;
    virtual ~CEnumData() = default;

    void SetEntry(std::string_view code, std::string_view text);
    // Stores an entry line of the server: the code is everything up to the
    // first '^', the text the rest (empty when there is no '^').
    void SetEntryLine(std::string_view line);
    // The text of a code, or null when the dictionary lacks it.
    const std::string* FindText(std::string_view code) const;
    // The code of the first entry (in code order) whose text equals the given
    // one without regard to case, or null.
    const std::string* FindCodeByText(std::string_view text) const;
    // Length of the longest text; kept current by SetEntry.
    int GetMaxTextLength() const { return m_maxTextLength; }
    void RecomputeMaxTextLength();
    size_t GetCount() const { return m_entries.size(); }
    const std::map<std::string, std::string, std::less<>>& GetEntries() const { return m_entries; }

private:
    std::map<std::string, std::string, std::less<>> m_entries;
    int m_maxTextLength = 0;
};
