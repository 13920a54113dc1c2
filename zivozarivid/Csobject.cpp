#include "zivozarivid/Csobject.h"

namespace kestra::zivozarivid {

vq_buffer::vq_buffer(int n) : slots(std::make_unique<std::atomic<void*>[]>(static_cast<std::size_t>(n))), size(n)
{
    for (int i = 0; i < n; ++i)
        slots[i].store(nullptr, std::memory_order_relaxed);
}

void vq_buffer::Put(void* p)
{
    const int index = (write + 1) % size;
    slots[index].store(p, std::memory_order_release);
    write = index;
}

void* vq_buffer::Take()
{
    const int index = (read + 1) % size;
    void* p = slots[index].load(std::memory_order_acquire);
    if (!p) return nullptr;
    // Clearing the slot hands it back to the producer.
    slots[index].store(nullptr, std::memory_order_release);
    read = index;
    return p;
}

void_queue::void_queue(int slotsPerBlock) : blockSize_(slotsPerBlock < 1 ? 1 : slotsPerBlock)
{
    head_ = tail_ = std::make_unique<vq_buffer>(blockSize_).release();
}

void_queue::~void_queue()
{
    for (vq_buffer* b = head_; b;) {
        std::unique_ptr<vq_buffer> owned(b);
        b = b->next.load(std::memory_order_relaxed);
    }
}

void void_queue::push(void* p)
{
    if (!p) return;
    if (tail_->Full()) {
        auto block = std::make_unique<vq_buffer>(blockSize_);
        block->Put(p);
        // The pointer is in the new block before the consumer can see the link.
        vq_buffer* added = block.release();
        tail_->next.store(added, std::memory_order_release);
        tail_ = added;
        return;
    }
    tail_->Put(p);
}

void* void_queue::pop()
{
    if (head_->Empty()) {
        vq_buffer* next = head_->next.load(std::memory_order_acquire);
        if (!next) return nullptr;
        // The producer filled the block to the end before linking the next one;
        // look again, now that every one of its puts is visible, before freeing it.
        if (head_->Empty()) {
            std::unique_ptr<vq_buffer> drained(head_);
            head_ = next;
        }
    }
    return head_->Take();
}

std::size_t void_queue::block_count() const
{
    std::size_t n = 0;
    for (const vq_buffer* b = head_; b; b = b->next.load(std::memory_order_acquire))
        ++n;
    return n;
}

}  // namespace kestra::zivozarivid
