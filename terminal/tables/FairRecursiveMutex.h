// A re-entrant mutex that lets waiting threads in in the order they came, so
// a thread that takes it again and again (a merge working in slices) cannot
// keep a painting thread waiting for more than one slice. A mutex with a rank
// takes part in the tables' lock-order check (LockOrder.h).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "terminal/tables/LockOrder.h"

namespace kestra::tables {

class FairRecursiveMutex {
public:
    FairRecursiveMutex() = default;
    FairRecursiveMutex(const FairRecursiveMutex&) = delete;
    FairRecursiveMutex& operator=(const FairRecursiveMutex&) = delete;

    // Set before the mutex is first used.
    void SetRank(LockRank rank) { m_rank = rank; }
    LockRank Rank() const { return m_rank; }

    void lock()
    {
        const std::thread::id self = std::this_thread::get_id();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        if (m_rank != LockRank::None) lockorder::Acquiring(m_rank);
        std::unique_lock guard(m_state);
        const uint64_t ticket = m_nextTicket++;
        if (m_serving != ticket) m_turn.wait(guard, [&] { return m_serving == ticket; });
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }

    bool try_lock()
    {
        const std::thread::id self = std::this_thread::get_id();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return true;
        }
        std::lock_guard guard(m_state);
        if (m_serving != m_nextTicket) return false;
        ++m_nextTicket;
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
        if (m_rank != LockRank::None) lockorder::Acquired(m_rank);
        return true;
    }

    void unlock()
    {
        if (--m_depth > 0) return;
        if (m_rank != LockRank::None) lockorder::Released(m_rank);
        bool waiting;
        {
            std::lock_guard guard(m_state);
            m_owner.store(std::thread::id(), std::memory_order_relaxed);
            ++m_serving;
            waiting = m_serving != m_nextTicket;
        }
        if (waiting) m_turn.notify_all();
    }

    // Threads that asked for the mutex and wait for their turn: a test that
    // holds it watches another thread come to wait instead of sleeping.
    int Waiting() const
    {
        std::lock_guard guard(m_state);
        return m_nextTicket > m_serving ? static_cast<int>(m_nextTicket - m_serving - 1) : 0;
    }

private:
    mutable std::mutex m_state;  // guards the tickets
    std::condition_variable m_turn;
    uint64_t m_nextTicket = 0;
    uint64_t m_serving = 0;
    // Written only by the holder; another thread reading it never sees its own id.
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;  // touched only by the holder
    LockRank m_rank = LockRank::None;
};

}  // namespace kestra::tables
