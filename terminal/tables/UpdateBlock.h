// One table's block of a poll answer, read off the answer and split into
// lines and '^'-separated tokens before any table lock is taken.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CAutoBuffer;

namespace kestra::tables {

class UpdateBlock {
public:
    // A block of data lines given as token lists (a table the terminal fills
    // itself builds its rows this way; no text is split).
    void AddLine(const std::vector<std::string_view>& tokens);
    void Clear();

    // Non-empty data lines.
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    bool HasData() const { return !m_lines.empty(); }
    int GetTokenCount(int line) const { return static_cast<int>(m_lines[line].count); }
    std::string_view GetToken(int line, int token) const
    {
        const Span& s = m_tokens[m_lines[line].first + token];
        return {m_text.data() + s.offset, s.length};
    }
    // The line that followed the end-of-block line; absent when the answer
    // ended first.
    bool IsComplete() const { return m_complete; }
    const std::string& GetUpdateToken() const { return m_updateToken; }
    // The bytes the block took from the answer (data lines, end line and
    // update token line), as a copy of the table receives them.
    const std::string& GetBytes() const { return m_text; }

private:
    friend bool ReadUpdateBlock(CAutoBuffer& buffer, UpdateBlock& block);
    struct Span {
        uint32_t offset;
        uint32_t length;
    };
    struct Line {
        uint32_t first;
        uint32_t count;
    };
    void SplitLine(uint32_t begin, uint32_t end);

    std::string m_text;
    std::vector<Span> m_tokens;
    std::vector<Line> m_lines;
    std::string m_updateToken;
    bool m_complete = false;
};

// Reads one block off the buffer: data lines (LF or NUL ended, a CR before
// the end dropped, empty lines skipped) up to a line made of the byte 0x01,
// then the update token line. Consumes exactly those bytes. False when the
// buffer held nothing to read.
bool ReadUpdateBlock(CAutoBuffer& buffer, UpdateBlock& block);

}  // namespace kestra::tables
