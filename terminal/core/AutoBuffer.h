// A growable byte buffer with a read position: frames, answers and line reading.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class CAutoBuffer {
public:
    explicit CAutoBuffer(std::size_t step = 1024);
    CAutoBuffer(CAutoBuffer&& other) noexcept;
    CAutoBuffer& operator=(CAutoBuffer&& other) noexcept;
    CAutoBuffer(const CAutoBuffer&) = delete;
    CAutoBuffer& operator=(const CAutoBuffer&) = delete;
    ~CAutoBuffer() = default;

    // Appends n bytes (n = 0 appends nothing).
    void Append(const void* bytes, std::size_t n);
    // Appends the characters of a text (no terminator).
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    void Append(const char* text) { Append(std::string_view(text ? text : "")); }
    // Appends the text and one LF byte.
    void AppendLine(std::string_view text);
    void AppendLines(std::span<const std::string> lines);
    // Appends n unread bytes of the other buffer (all when n is 0 or more than
    // it holds), consuming them there when asked.
    void AppendFrom(CAutoBuffer& other, std::size_t n = 0, bool consume = false);

    // Room for n more bytes; returns where they go. The caller writes them and
    // then calls Commit(n). An exact reservation grows to exactly the need.
    char* Reserve(std::size_t n, bool exact = false);
    void Commit(std::size_t n);

    const char* GetReadPtr() const { return data_.get() ? data_.get() + offset_ : nullptr; }
    std::size_t GetCount() const { return count_; }
    std::string_view View() const { return {GetReadPtr(), count_}; }
    // Consumes n bytes (at most all of them).
    void Skip(std::size_t n);
    // The next line (up to LF or NUL, a CR before it dropped), consuming it and
    // its terminator; at the end without a terminator the rest. False when
    // nothing was left to read.
    bool ReadLine(std::string& line);

    // Forgets the content; when asked frees the memory and restores the step.
    void Reset(bool freeMemory = false);
    // Frees its own memory and takes the other buffer's; the other is left
    // empty with its initial step.
    void TakeOver(CAutoBuffer& other);

    std::size_t GetCapacity() const { return capacity_; }
    std::size_t GetStep() const { return step_; }

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    void Grow(std::size_t n, bool exact);
    void Consume(std::size_t n);

    std::size_t step_;
    std::size_t initialStep_;
    std::size_t count_ = 0;
    std::size_t offset_ = 0;
    std::size_t capacity_ = 0;
    std::unique_ptr<char, Free> data_;
};
