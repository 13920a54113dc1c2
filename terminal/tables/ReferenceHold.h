// The reference sets' one reader/writer hold. A reload (a reconnect's
// reference answer) clears the sets and reads them again holding it alone; a
// window that reads several sets at once (a form's lists, the index basket, a
// send's look-ups) holds it shared, so it never meets a set cleared and not
// yet read again, nor sets of two answers. A reload that waits for it keeps
// new readers out: it waits for the readers already in and no longer.
//
// The shared side may be taken again by a thread that holds it: a refill
// holds it while it loads the form, whose fill takes it again, and a send
// holds it across its look-ups of the rows chosen, each of which takes it
// again. The reload's side is taken by the storage worker alone, never
// again. The hold comes before every rows lock (LockOrder.h): a reader takes
// it before it takes any rows lock, and the reload takes it before anything
// else.
//
// The hold also knows whether the sets are whole: whether they hold the
// whole answer of the server's session, so that a row missing from them is
// gone. A reader learns it as it takes the hold, from the state the reload
// sets before it lets go: a reader that waited for a reload finds the sets
// whole as soon as the reload has read them, while the store goes on to read
// the tables' descriptions.
#pragma once
#include <condition_variable>
#include <mutex>

namespace kestra::tables {

class ReferenceHold {
public:
    ReferenceHold() = default;
    ReferenceHold(const ReferenceHold&) = delete;
    ReferenceHold& operator=(const ReferenceHold&) = delete;

    // The reload's side: waits until no reader holds the sets.
    void lock();
    void unlock();
    // A reader's side: waits while a reload holds the sets or waits for them.
    void lock_shared();
    // False, taking nothing, while a reload holds the sets or waits for them.
    bool try_lock_shared();
    void unlock_shared();

    // Whether the sets hold the whole answer of the server's session. The
    // reload says so, holding them alone, once it has read them; a login or
    // a session the server began afresh says not, until its answer is read
    // (a row missing meanwhile may be one coming back).
    void SetWhole(bool whole);
    bool Whole() const;

    // Whether a reload holds the sets or waits for them.
    bool ReloadUnderWay() const;
    // How many threads wait to read the sets.
    int ReadersWaiting() const;

private:
    // The calling thread's shared holds of this hold.
    int& Depth() const;

    mutable std::mutex m_state;
    std::condition_variable m_changed;
    int m_readers = 0;  // threads that hold the shared side
    int m_readersWaiting = 0;
    bool m_reloading = false;
    int m_reloadsWaiting = 0;
    bool m_whole = false;  // no answer read yet
};

// A window's shared hold for as long as it lives (moved, not copied).
class ReferenceReading {
public:
    // Nothing to hold: there are no reference sets but a fixed few.
    ReferenceReading() = default;
    // The shared side of `hold`, and whether its sets were whole as it was
    // taken; with `wait` false, nothing is taken while a reload holds the
    // sets or waits for them (Held() is false then).
    ReferenceReading(ReferenceHold& hold, bool wait);
    // What a reader that would not wait gets while a reload has the sets.
    static ReferenceReading NotHeld();
    ~ReferenceReading();
    ReferenceReading(ReferenceReading&& other) noexcept;
    ReferenceReading& operator=(ReferenceReading&& other) noexcept;
    ReferenceReading(const ReferenceReading&) = delete;
    ReferenceReading& operator=(const ReferenceReading&) = delete;

    // False when a reload had the sets and the caller would not wait.
    bool Held() const { return m_held; }
    // The sets hold the server's whole answer of this session: a row missing
    // is gone. False while the session's answer is still to be read (after a
    // login or a reconnect to a new session, until its reload has read the
    // sets), when a row missing may be one coming back.
    bool Whole() const { return m_held && m_whole; }

private:
    void Release();

    ReferenceHold* m_hold = nullptr;  // the hold taken, null when none
    bool m_held = true;
    bool m_whole = true;
};

}  // namespace kestra::tables
