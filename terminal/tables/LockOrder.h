// The order in which the tables' locks may be taken, checked rather than
// trusted: the reference sets' hold (ReferenceHold.h) first, then a server
// table's rows lock, then a reference set's. A merge holds its
// table's lock while it looks up the instruments of new rows in the
// "securities" set, so a thread that holds a reference set's lock and then
// waits for a server table's can deadlock with that merge; and a reload
// holds the reference sets' hold while it takes their rows locks, so a
// thread that waits for the hold while it holds a rows lock can deadlock
// with that reload.
//
// Each rows lock carries its rank. Where the check is built (the option
// KESTRA_CHECK_LOCK_ORDER: the test, debug and sanitizer builds), a thread
// that waits for a lock of a lower rank than one it already holds stops the
// program with a message naming both ranks, at the site that broke the
// order, whether or not the deadlock happens on that run. Taking a lock again
// that the thread holds already is always allowed.
#pragma once
#include <cstdint>

namespace kestra::tables {

enum class LockRank : std::uint8_t {
    None,           // not checked (grids, charts, computed tables)
    ReferenceHold,  // the reference sets' reader/writer hold: taken first
    ServerTable,    // a server table's rows
    ReferenceSet,   // a reference set's rows: taken last
};

namespace lockorder {

// Whether this build checks the order.
bool Checked();
// Before the calling thread waits for a lock of `rank` it does not hold yet.
void Acquiring(LockRank rank);
// After the calling thread took such a lock without waiting (try_lock).
void Acquired(LockRank rank);
// After the calling thread let go of such a lock for good.
void Released(LockRank rank);

// What a broken order does; the default writes the message to the standard
// error and aborts. Tests put their own (returns the one before).
using ViolationHandler = void (*)(LockRank held, LockRank wanted);
ViolationHandler SetViolationHandler(ViolationHandler handler);

}  // namespace lockorder
}  // namespace kestra::tables
