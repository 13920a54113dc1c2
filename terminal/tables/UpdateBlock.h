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
    struct Span {
        uint32_t offset;
        uint32_t length;
    };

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
    // A line's tokens, for a loop that stores text while it reads them: the
    // block's arrays are looked up once, not again after every store.
    class LineTokens {
    public:
        int size() const { return static_cast<int>(m_count); }
        std::string_view operator[](int token) const
        {
            const Span& s = m_spans[token];
            return {m_text + s.offset, s.length};
        }
        // Whether the token is "*" (a kept field), without a branch: every
        // token, an empty last one too, starts at a readable byte of the
        // block's text (its terminating NUL at worst).
        bool IsStar(int token) const
        {
            const Span& s = m_spans[token];
            return (s.length == 1) & (m_text[s.offset] == '*');
        }

    private:
        friend class UpdateBlock;
        LineTokens(const char* text, const Span* spans, uint32_t count) : m_text(text), m_spans(spans), m_count(count)
        {
        }
        const char* m_text;
        const Span* m_spans;
        uint32_t m_count;
    };
    LineTokens GetLineTokens(int line) const
    {
        const Line& l = m_lines[line];
        return {m_text.data(), m_tokens.data() + l.first, l.count};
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
