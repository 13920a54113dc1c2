#include "terminal/tables/RowMemory.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace kestra::tables::detail {

namespace {

// g++ names its sanitizer builds with macros, clang through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTRA_ROWS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(KESTRA_ROWS_SANITIZED)
// Sanitizer builds check every row's memory on its own (and the leak checker
// sees the cells a row owns only when the row is on the general heap).
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGrain = 16;
constexpr std::size_t kMaxPooled = 4096;  // larger pieces come from the heap
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kBlockBytes = std::size_t{16} << 20;

std::size_t ClassOf(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain; }

struct FreePiece {
    FreePiece* next;
};

class Pool {
public:
    void* Allocate(std::size_t bytes)
    {
        const std::size_t c = ClassOf(bytes);
        std::lock_guard guard(m_lock);
        m_inUse += c * kGrain;
        if (FreePiece* piece = m_free[c]) {
            m_free[c] = piece->next;
            // The next piece of the list is the next one handed out, and its
            // link is read then: a table refilled takes thousands in a row,
            // and each read would otherwise wait for memory on its own.
            if (piece->next) __builtin_prefetch(piece->next);
            return piece;
        }
        const std::size_t size = c * kGrain;
        if (static_cast<std::size_t>(m_end - m_next) < size && !NewBlock()) {
            m_inUse -= size;
            throw std::bad_alloc();
        }
        void* p = m_next;
        m_next += size;
        return p;
    }

    void Free(void* p, std::size_t bytes) noexcept
    {
        const std::size_t c = ClassOf(bytes);
        std::lock_guard guard(m_lock);
        m_inUse -= c * kGrain;
        auto* piece = static_cast<FreePiece*>(p);
        piece->next = m_free[c];
        m_free[c] = piece;
    }

    std::size_t InUse()
    {
        std::lock_guard guard(m_lock);
        return m_inUse;
    }

private:
    // A block aligned to a huge page, so the kernel can back all of it with
    // huge pages where it offers them on request. The tail of the block
    // before is left unused.
    bool NewBlock()
    {
        const std::size_t span = kBlockBytes + kHugePage;
        void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return false;
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > start) ::munmap(raw, aligned - start);
        const std::uintptr_t end = aligned + kBlockBytes;
        if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
        ::madvise(reinterpret_cast<void*>(aligned), kBlockBytes, MADV_HUGEPAGE);
        m_next = reinterpret_cast<char*>(aligned);
        m_end = m_next + kBlockBytes;
        return true;
    }

    std::mutex m_lock;  // guards everything below
    std::array<FreePiece*, kMaxPooled / kGrain + 1> m_free{};
    char* m_next = nullptr;
    char* m_end = nullptr;
    std::size_t m_inUse = 0;
};

// Never destroyed: rows of tables that outlive this file's statics may still
// be freed while the program exits.
Pool& ThePool()
{
    alignas(Pool) static unsigned char storage[sizeof(Pool)];
    static Pool* const pool = ::new (storage) Pool();
    return *pool;
}

}  // namespace

namespace {

// Arrays of a large table (its indexes) get blocks of their own, backed by
// huge pages where the kernel offers them, and handed back when freed.
constexpr std::size_t kHugeArray = std::size_t{1} << 20;

std::size_t HugeSpan(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

void* AllocateHuge(std::size_t bytes)
{
    const std::size_t size = HugeSpan(bytes);
    const std::size_t span = size + kHugePage;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::uintptr_t end = aligned + size;
    if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

void* AllocateRowMemory(std::size_t bytes)
{
    if (kPooled && bytes >= kHugeArray) return AllocateHuge(bytes);
    if (!kPooled || bytes > kMaxPooled) return ::operator new(bytes);
    return ThePool().Allocate(bytes == 0 ? 1 : bytes);
}

void FreeRowMemory(void* p, std::size_t bytes) noexcept
{
    if (!p) return;
    if (kPooled && bytes >= kHugeArray) {
        ::munmap(p, HugeSpan(bytes));
        return;
    }
    if (!kPooled || bytes > kMaxPooled) {
        ::operator delete(p, bytes);
        return;
    }
    ThePool().Free(p, bytes == 0 ? 1 : bytes);
}

std::size_t RowMemoryInUse() { return kPooled ? ThePool().InUse() : 0; }

}  // namespace kestra::tables::detail
