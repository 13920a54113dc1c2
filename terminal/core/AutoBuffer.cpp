/*
 * Keeps unread bytes in one malloc block: offset_ is where reading goes on and count_ how many
 * bytes follow. Appending writes behind them and raises count_; reading moves offset_ forward,
 * back to 0 once nothing is left. Growth may move the block, so pointers from GetReadPtr or
 * Reserve do not outlast a later append or reservation.
 */
#include "terminal/core/AutoBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

CAutoBuffer::CAutoBuffer(std::size_t step) : step_(step), initialStep_(step) {}

CAutoBuffer::CAutoBuffer(CAutoBuffer&& other) noexcept : step_(other.initialStep_), initialStep_(other.initialStep_)
{
    TakeOver(other);
}

CAutoBuffer& CAutoBuffer::operator=(CAutoBuffer&& other) noexcept
{
    if (this != &other) TakeOver(other);
    return *this;
}

void CAutoBuffer::Grow(std::size_t n, bool exact)
{
    // Bytes already consumed still take up room here, until the buffer is emptied.
    const std::size_t need = offset_ + count_ + n;
    if (need <= capacity_) return;
    const std::size_t size = exact ? need : need + step_;
    char* p = static_cast<char*>(std::realloc(data_.get(), size));
    // A failed realloc leaves the old block alone and data_ still owns it, so the content survives
    // the exception.
    if (!p) throw std::bad_alloc();
    // realloc has already dealt with the old block; release keeps reset from freeing it again.
    data_.release();
    data_.reset(p);
    capacity_ = size;
    // From a step of 1024, needing 100 bytes allocates 1124 and the step becomes 2048. Doubling
    // ends at 65536.
    if (!exact && step_ <= 0xFFFF) step_ *= 2;
}

void CAutoBuffer::Append(const void* bytes, std::size_t n)
{
    if (n == 0) return;
    std::memcpy(Reserve(n), bytes, n);
    count_ += n;
}

void CAutoBuffer::AppendLine(std::string_view text)
{
    char* at = Reserve(text.size() + 1);
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\n';
    count_ += text.size() + 1;
}

void CAutoBuffer::AppendLines(std::span<const std::string> lines)
{
    for (const auto& line : lines)
        AppendLine(line);
}

void CAutoBuffer::AppendFrom(CAutoBuffer& other, std::size_t n, bool consume)
{
    // Appending a buffer to itself is refused: growth could move the bytes being copied.
    if (&other == this || other.count_ == 0) return;
    if (n == 0 || n > other.count_) n = other.count_;
    Append(other.GetReadPtr(), n);
    if (consume) other.Consume(n);
}

char* CAutoBuffer::Reserve(std::size_t n, bool exact)
{
    Grow(n, exact);
    return data_.get() ? data_.get() + offset_ + count_ : nullptr;
}

void CAutoBuffer::Commit(std::size_t n) { count_ = std::min(count_ + n, capacity_ - offset_); }

void CAutoBuffer::Consume(std::size_t n)
{
    n = std::min(n, count_);
    count_ -= n;
    offset_ = count_ == 0 ? 0 : offset_ + n;
}

void CAutoBuffer::Skip(std::size_t n) { Consume(n); }

bool CAutoBuffer::ReadLine(std::string& line)
{
    line.clear();
    if (count_ == 0) return false;
    const char* begin = GetReadPtr();
    const char* end = begin + count_;
    const char* stop = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\0'; });
    if (stop == end) {
        line.assign(begin, end);
        Consume(count_);
        return true;
    }
    // "ab\r\ncd" yields "ab" and consumes four bytes, leaving "cd".
    const char* textEnd = stop > begin && stop[-1] == '\r' ? stop - 1 : stop;
    line.assign(begin, textEnd);
    Consume(static_cast<std::size_t>(stop - begin) + 1);
    return true;
}

void CAutoBuffer::Reset(bool freeMemory)
{
    count_ = 0;
    offset_ = 0;
    if (freeMemory) {
        data_.reset();
        capacity_ = 0;
        step_ = initialStep_;
    }
}

void CAutoBuffer::TakeOver(CAutoBuffer& other)
{
    if (&other == this) return;
    data_ = std::move(other.data_);
    step_ = other.step_;
    capacity_ = other.capacity_;
    offset_ = other.offset_;
    count_ = other.count_;
    other.capacity_ = other.offset_ = other.count_ = 0;
    other.step_ = other.initialStep_;
}
