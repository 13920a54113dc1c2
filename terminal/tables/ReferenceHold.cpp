/*
 * Shares one mutex and one condition variable between a single exclusive holder and many shared
 * holders, with waiting reloads going ahead of new readers. Nested shared holds are counted per
 * thread outside the mutex, so only a thread's first take and last release touch the shared
 * counters. Session and answer numbers sit under the same mutex, and ReferenceReading copies them
 * once its shared hold is taken. A shared hold must be released on the thread that took it.
 */
#include "terminal/tables/ReferenceHold.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "terminal/tables/LockOrder.h"

namespace kestra::tables {

namespace {

// Per thread: each hold it reads under, with how many times it took it.
thread_local std::vector<std::pair<const ReferenceHold*, int>> t_depths;

}  // namespace

// Adds a zero entry on first use. The reference lasts only until t_depths changes, so callers must
// not touch it after erasing their entry.
int& ReferenceHold::Depth() const
{
    for (auto& [hold, depth] : t_depths)
        if (hold == this) return depth;
    return t_depths.emplace_back(this, 0).second;
}

void ReferenceHold::lock()
{
    lockorder::Acquiring(LockRank::ReferenceHold);
    std::unique_lock lock(m_state);
    // Counted before the wait, because this is what turns new readers away; otherwise overlapping
    // readers could keep m_readers above zero indefinitely.
    ++m_reloadsWaiting;
    m_changed.wait(lock, [this] { return !m_reloading && m_readers == 0; });
    --m_reloadsWaiting;
    m_reloading = true;
}

void ReferenceHold::unlock()
{
    {
        std::lock_guard lock(m_state);
        m_reloading = false;
    }
    m_changed.notify_all();
    lockorder::Released(LockRank::ReferenceHold);
}

void ReferenceHold::lock_shared()
{
    int& depth = Depth();
    // A nested take must not wait: a waiting reload needs this thread to leave first, so both
    // would block forever.
    if (depth > 0) {
        ++depth;
        return;
    }
    lockorder::Acquiring(LockRank::ReferenceHold);
    {
        std::unique_lock lock(m_state);
        ++m_readersWaiting;
        m_changed.wait(lock, [this] { return !m_reloading && m_reloadsWaiting == 0; });
        --m_readersWaiting;
        ++m_readers;
    }
    depth = 1;
}

bool ReferenceHold::try_lock_shared()
{
    int& depth = Depth();
    if (depth > 0) {
        ++depth;
        return true;
    }
    {
        std::lock_guard lock(m_state);
        if (m_reloading || m_reloadsWaiting > 0) {
            // Drops the zero entry Depth() just made, so the list keeps only holds this thread
            // has.
            std::erase_if(t_depths, [this](const auto& entry) { return entry.first == this; });
            return false;
        }
        ++m_readers;
    }
    depth = 1;
    lockorder::Acquired(LockRank::ReferenceHold);
    return true;
}

void ReferenceHold::unlock_shared()
{
    int& depth = Depth();
    if (--depth > 0) return;
    std::erase_if(t_depths, [this](const auto& entry) { return entry.first == this; });
    lockorder::Released(LockRank::ReferenceHold);
    bool last = false;
    {
        std::lock_guard lock(m_state);
        last = --m_readers == 0;
    }
    // Only a reload waits on the reader count, and it can go on only at zero.
    if (last) m_changed.notify_all();
}

std::uint64_t ReferenceHold::NewSession()
{
    std::lock_guard lock(m_state);
    // Known to be new: its answer, read from now on, is the one to count.
    m_known = true;
    // With session 1 answered, this moves to session 2 and Whole() turns false. A late
    // AnswerRead(1) leaves it false; AnswerRead(2) makes it true.
    ++m_answer;
    return ++m_session;
}

void ReferenceHold::SessionUnknown()
{
    std::lock_guard lock(m_state);
    // m_answered and m_answer stay untouched, so SessionKnown can restore the earlier state
    // without a new read.
    m_known = false;
}

void ReferenceHold::SessionKnown()
{
    std::lock_guard lock(m_state);
    m_known = true;
}

std::uint64_t ReferenceHold::Session() const
{
    std::lock_guard lock(m_state);
    return m_session;
}

void ReferenceHold::AnswerRead(std::uint64_t session)
{
    std::lock_guard lock(m_state);
    m_answered = session;
    ++m_answer;
}

bool ReferenceHold::Whole() const
{
    std::lock_guard lock(m_state);
    return m_known && m_answered == m_session;
}

std::uint64_t ReferenceHold::Answer() const
{
    std::lock_guard lock(m_state);
    return m_answer;
}

bool ReferenceHold::ReloadUnderWay() const
{
    std::lock_guard lock(m_state);
    return m_reloading || m_reloadsWaiting > 0;
}

int ReferenceHold::ReadersWaiting() const
{
    std::lock_guard lock(m_state);
    return m_readersWaiting;
}

ReferenceReading::ReferenceReading(ReferenceHold& hold, bool wait)
{
    if (wait) {
        hold.lock_shared();
    } else if (!hold.try_lock_shared()) {
        m_held = false;
        return;
    }
    m_hold = &hold;
    // As the sets are now: no reload reads them again while they are held,
    // but a session may begin meanwhile. The number is read first, so that
    // sets found whole were whole with that number.
    m_answer = hold.Answer();
    m_whole = hold.Whole();
}

ReferenceReading ReferenceReading::NotHeld()
{
    ReferenceReading reading;
    reading.m_held = false;
    return reading;
}

ReferenceReading::~ReferenceReading() { Release(); }

ReferenceReading::ReferenceReading(ReferenceReading&& other) noexcept
    : m_hold(std::exchange(other.m_hold, nullptr)), m_held(other.m_held), m_whole(other.m_whole),
      m_answer(other.m_answer)
{
}

ReferenceReading& ReferenceReading::operator=(ReferenceReading&& other) noexcept
{
    if (this != &other) {
        // Gives up the current hold before taking the other's; without the self check, this would
        // drop the hold being kept.
        Release();
        m_hold = std::exchange(other.m_hold, nullptr);
        m_held = other.m_held;
        m_whole = other.m_whole;
        m_answer = other.m_answer;
    }
    return *this;
}

void ReferenceReading::Release()
{
    // Clearing m_hold first makes a repeated call, or one on a moved-from object, do nothing.
    if (auto* hold = std::exchange(m_hold, nullptr)) hold->unlock_shared();
}

}  // namespace kestra::tables
