/*
 * Cuts one block off the front of an answer and indexes its lines and tokens. ReadUpdateBlock
 * scans for the block's end, copies the bytes in one piece, advances the buffer, then splits the
 * copy. Tokens are kept as offsets into the text and lines as ranges of the token array, so they
 * stay valid when AddLine makes the text grow and move.
 */
#include "terminal/tables/UpdateBlock.h"

#include <cstring>

#include "terminal/core/AutoBuffer.h"

namespace kestra::tables {

namespace {

// End of the line starting at p (the LF or NUL, or end).
const char* LineEnd(const char* p, const char* end)
{
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* stop = lf ? lf : end;
    // The NUL is sought only up to the LF found, so whichever comes first ends the line.
    const char* nul = static_cast<const char*>(std::memchr(p, '\0', static_cast<size_t>(stop - p)));
    return nul ? nul : stop;
}

}  // namespace

void UpdateBlock::Clear()
{
    m_text.clear();
    m_tokens.clear();
    m_lines.clear();
    m_updateToken.clear();
    m_complete = false;
}

void UpdateBlock::SplitLine(uint32_t begin, uint32_t end)
{
    const uint32_t first = static_cast<uint32_t>(m_tokens.size());
    const char* base = m_text.data();
    uint32_t at = begin;
    for (;;) {
        const char* caret = static_cast<const char*>(std::memchr(base + at, '^', end - at));
        // A line with n carets gives n + 1 tokens, empty ones included: "a^^b" yields lengths 1, 0
        // and 1, and a trailing caret adds an empty token.
        const uint32_t stop = caret ? static_cast<uint32_t>(caret - base) : end;
        m_tokens.push_back({at, stop - at});
        if (!caret) break;
        at = stop + 1;
    }
    m_lines.push_back({first, static_cast<uint32_t>(m_tokens.size()) - first});
}

void UpdateBlock::AddLine(const std::vector<std::string_view>& tokens)
{
    const uint32_t first = static_cast<uint32_t>(m_tokens.size());
    for (std::string_view t : tokens) {
        // The offset is the text's size before the append, so the span must be recorded first.
        m_tokens.push_back({static_cast<uint32_t>(m_text.size()), static_cast<uint32_t>(t.size())});
        m_text.append(t);
    }
    m_lines.push_back({first, static_cast<uint32_t>(tokens.size())});
}

bool ReadUpdateBlock(CAutoBuffer& buffer, UpdateBlock& block)
{
    block.Clear();
    const size_t count = buffer.GetCount();
    if (count == 0) return false;
    const char* start = buffer.GetReadPtr();
    const char* end = start + count;
    const char* p = start;
    // Find where the block ends first, so it is copied once.
    bool sawEnd = false;
    const char* tokenBegin = nullptr;
    const char* tokenEnd = nullptr;
    while (p < end) {
        const char* e = LineEnd(p, end);
        const char* next = e < end ? e + 1 : end;
        const size_t length = static_cast<size_t>(e - p) - (e > p && e[-1] == '\r' ? 1 : 0);
        if (!sawEnd) {
            // The marker line carries no data; the line after it, even an empty one, is the update
            // token.
            if (length == 1 && *p == '\x01') sawEnd = true;
        } else {
            tokenBegin = p;
            tokenEnd = p + length;
            p = next;
            break;
        }
        p = next;
    }
    block.m_text.assign(start, static_cast<size_t>(p - start));
    buffer.Skip(static_cast<size_t>(p - start));
    // Without a marker, or a line after it, the block stays incomplete, but the data lines read so
    // far are still split.
    if (tokenBegin) {
        block.m_complete = true;
        block.m_updateToken.assign(tokenBegin, tokenEnd);
    }
    // Split the data lines in the copy.
    const char* base = block.m_text.data();
    const char* q = base;
    const char* stop = base + block.m_text.size();
    while (q < stop) {
        const char* e = LineEnd(q, stop);
        const char* lineEnd = (e > q && e[-1] == '\r') ? e - 1 : e;
        // Splitting stops at the marker, else the update token would be taken for a data row.
        if (lineEnd - q == 1 && *q == '\x01') break;
        if (lineEnd > q) block.SplitLine(static_cast<uint32_t>(q - base), static_cast<uint32_t>(lineEnd - base));
        q = e < stop ? e + 1 : stop;
    }
    return true;
}

}  // namespace kestra::tables
