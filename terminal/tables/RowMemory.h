// Memory for table rows and their cells: one pool for every row set, carved
// from large blocks the kernel may back with huge pages, with a free list per
// size. A snapshot of 100,000 rows needs some hundred megabytes at once; taken
// from the general heap in small pages, faulting them in cost several times
// the work of filling the rows, and a table cleared and refilled handed them
// back to the system and faulted them in again. Freed row memory stays in the
// pool for the next rows; arrays of a megabyte or more get huge-page blocks
// of their own, handed back when freed.
#pragma once
#include <cstddef>
#include <new>
#include <vector>

namespace kestra::tables::detail {

void* AllocateRowMemory(std::size_t bytes);
// bytes: as asked of AllocateRowMemory.
void FreeRowMemory(void* p, std::size_t bytes) noexcept;

// Bytes of the pool given out and not yet freed (for the memory figures).
std::size_t RowMemoryInUse();

// A standard allocator over the pool, for the cells of a row and the
// arrays of a row set's indexes.
template <class T>
struct RowAllocator {
    using value_type = T;
    RowAllocator() = default;
    template <class U>
    RowAllocator(const RowAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateRowMemory(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeRowMemory(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RowAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using RowVector = std::vector<T, RowAllocator<T>>;

}  // namespace kestra::tables::detail
