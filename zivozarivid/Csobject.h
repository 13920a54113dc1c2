// Two small concurrency tools: TCSObj holds a critical section for the life of
// a scope; void_queue is a lock-free FIFO of pointers for exactly one
// producing and one consuming thread, kept in a chain of fixed-size ring blocks.
#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

namespace kestra::zivozarivid {

// A critical section is re-entrant on the thread that holds it.
using TCriticalSection = std::recursive_mutex;

class TCSObj {
public:
    // Enters the section when one is given; a null section makes the guard do nothing.
    explicit TCSObj(TCriticalSection* cs) : cs_(cs)
    {
        if (cs_) cs_->lock();
    }
    ~TCSObj()
    {
        if (cs_) cs_->unlock();
    }
    TCSObj(const TCSObj&) = delete;
    TCSObj& operator=(const TCSObj&) = delete;

private:
    TCriticalSection* cs_;
};

// One ring block of a void_queue. A null slot is free. The producer owns
// `write`, the consumer owns `read`; each side learns whether the ring is full
// or empty from the slot after its own position, so neither reads the other's
// position.
struct vq_buffer {
    explicit vq_buffer(int n);

    std::unique_ptr<std::atomic<void*>[]> slots;
    std::atomic<vq_buffer*> next{nullptr};
    int size;
    int read = 0;   // slot last taken
    int write = 0;  // slot last filled

    bool Full() const { return slots[(write + 1) % size].load(std::memory_order_acquire) != nullptr; }
    bool Empty() const { return slots[(read + 1) % size].load(std::memory_order_acquire) == nullptr; }
    void Put(void* p);
    void* Take();
};

class void_queue {
public:
    explicit void_queue(int slotsPerBlock);
    ~void_queue();
    void_queue(const void_queue&) = delete;
    void_queue& operator=(const void_queue&) = delete;

    // Producer side. A null pointer would read as a free slot, so it is not queued.
    void push(void* p);
    // Consumer side: the oldest pointer, or null when the queue is empty.
    void* pop();

    // Blocks in the chain; call it only while no push is under way.
    std::size_t block_count() const;

private:
    vq_buffer* head_;  // consumer's block
    vq_buffer* tail_;  // producer's block
    int blockSize_;
};

}  // namespace kestra::zivozarivid
