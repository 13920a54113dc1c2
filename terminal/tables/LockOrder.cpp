/*
 * Checks, in builds with KESTRA_CHECK_LOCK_ORDER, that a thread does not wait for a lock ranked
 * below one it holds. Each thread counts its held locks by rank, and a breach goes to a
 * replaceable handler that aborts by default. Without the macro the three notifications do
 * nothing.
 */
#include "terminal/tables/LockOrder.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kestra::tables::lockorder {

namespace {

const char* RankName(LockRank rank)
{
    switch (rank) {
    case LockRank::ReferenceHold: return "the reference sets' hold";
    case LockRank::ServerTable: return "a server table's rows lock";
    case LockRank::ReferenceSet: return "a reference set's rows lock";
    case LockRank::None: break;
    }
    return "an unranked lock";
}

void Abort(LockRank held, LockRank wanted)
{
    std::fprintf(stderr, "Lock order broken: %s is taken while %s is held\n", RankName(wanted), RankName(held));
    std::abort();
}

std::atomic<ViolationHandler> g_handler{&Abort};

#ifdef KESTRA_CHECK_LOCK_ORDER
// Rank values index t_held, so this must exceed the largest of them.
constexpr std::size_t kRanks = 4;
// How many locks of each rank the thread holds.
thread_local std::array<int, kRanks> t_held{};

void Hold(LockRank rank) { ++t_held[static_cast<std::size_t>(rank)]; }
#endif

}  // namespace

bool Checked()
{
#ifdef KESTRA_CHECK_LOCK_ORDER
    return true;
#else
    return false;
#endif
}

void Acquiring([[maybe_unused]] LockRank rank)
{
#ifdef KESTRA_CHECK_LOCK_ORDER
    if (rank == LockRank::None) return;
    // Starts above the wanted rank, so a second lock of the same rank is not reported.
    for (std::size_t higher = static_cast<std::size_t>(rank) + 1; higher < kRanks; ++higher)
        if (t_held[higher] > 0) g_handler.load()(static_cast<LockRank>(higher), rank);
    // Counted even when a handler returned after a breach, so the later Released stays balanced.
    Hold(rank);
#endif
}

// For a lock taken without waiting: it is counted, but its order is not checked.
void Acquired([[maybe_unused]] LockRank rank)
{
#ifdef KESTRA_CHECK_LOCK_ORDER
    if (rank != LockRank::None) Hold(rank);
#endif
}

void Released([[maybe_unused]] LockRank rank)
{
#ifdef KESTRA_CHECK_LOCK_ORDER
    if (rank != LockRank::None) --t_held[static_cast<std::size_t>(rank)];
#endif
}

ViolationHandler SetViolationHandler(ViolationHandler handler)
{
    return g_handler.exchange(handler ? handler : &Abort);
}

}  // namespace kestra::tables::lockorder
