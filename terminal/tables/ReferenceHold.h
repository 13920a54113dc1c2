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
// The hold also knows the server session whose whole answer the sets hold,
// and whether that session is the current one: only then are the sets the
// current answer, in which a row missing is gone and a row found is there.
// From a login, or from the moment the server's session is known to be new
// (a reconnect to a session begun afresh), until that session's answer is
// read, the sets hold the old session's rows, or none, and they answer
// nothing. Nor do they from the moment the connection is lost (or replaced)
// until the server's first answer on the next one names the session: the
// server may have begun afresh meanwhile, and only that answer says whether
// the rows held are its session's. A reader learns it as it takes the hold, from the state
// the reload sets before it lets go: a reader that waited for a reload finds
// the sets whole as soon as the reload has read them, while the store goes
// on to read the tables' descriptions.
#pragma once
#include <condition_variable>
#include <cstdint>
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

    // The server's session is new (a login, a session the server began
    // afresh): from now on the sets are no answer of the current session
    // until one asked for in it is read. Returns the new session's number.
    std::uint64_t NewSession();
    // The current session's number: what a reload notes as it asks for the
    // answer, and gives AnswerRead once it has read it.
    std::uint64_t Session() const;
    // The reload, holding the sets alone, has read the whole answer it asked
    // for in `session`: they are the current answer unless a newer session
    // began meanwhile, whose answer is still to come.
    void AnswerRead(std::uint64_t session);
    // The connection is lost, or replaced by a reconnect to a server that
    // may have kept the session: until the server says which session it
    // serves (SessionKnown, or NewSession when it is another), the sets are
    // no answer, whatever they hold.
    void SessionUnknown();
    // The server named the session the sets were read in: they are its
    // answer again, when they were before the reconnect.
    void SessionKnown();
    // Whether the sets hold the whole answer of the current session.
    bool Whole() const;
    // Which answer the sets hold: a number that changes whenever a session
    // begins and whenever an answer is read, and stays across a reconnect
    // whose server names the same session again. A reader that finds the
    // sets whole with the number it found before reads the answer it read
    // then, whatever reconnects came between.
    std::uint64_t Answer() const;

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
    std::uint64_t m_session = 1;   // the current server session
    std::uint64_t m_answered = 0;  // the session whose whole answer the sets hold; 0: none
    std::uint64_t m_answer = 0;    // counts the sessions begun and the answers read
    // Whether the server's session is known since the last reconnect.
    bool m_known = true;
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
    // The sets hold the whole answer of the server's current session: a row
    // missing is gone, a row found is there. False while that session's
    // answer is still to be read (after a login or a reconnect to a new
    // session, until its reload has read the sets), when the sets hold the
    // old session's rows or none, and after any other reconnect until the
    // server has named its session (from the moment the connection was
    // lost): a row missing may be one coming back, and a row found may be
    // one that left.
    bool Whole() const { return m_held && m_whole; }
    // Which answer the sets held as they were taken (ReferenceHold::Answer).
    std::uint64_t Answer() const { return m_answer; }

private:
    void Release();

    ReferenceHold* m_hold = nullptr;  // the hold taken, null when none
    bool m_held = true;
    bool m_whole = true;
    std::uint64_t m_answer = 0;
};

}  // namespace kestra::tables
