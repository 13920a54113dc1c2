// A reconnect's reload held where it has cleared the reference lists and
// not yet read them again, for the tests of what the terminal does
// meanwhile.
#pragma once
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ReferenceHold.h"

namespace kestra::orderforms {

// A reconnect's reload held where it has cleared the lists and not yet read
// them again: a thread of the test holds the rows of a late set that no
// window reads ("rts_paycond"), and lets them go once a reader waits for the
// lists, or after a minute at most.
class ReloadHeldInItsLists {
public:
    explicit ReloadHeldInItsLists(CDataStorage& store)
    {
        std::promise<void> taken;
        std::future<void> ready = taken.get_future();
        thread_ = std::thread([this, &store, taken = std::move(taken)]() mutable {
            std::unique_lock lists(store.GetReferenceSet("rts_paycond")->GetRowsLock());
            taken.set_value();
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            const tables::ReferenceHold& hold = store.GetReferenceHold();
            while (!(armed_.load() && hold.ReadersWaiting() > 0) && !letGo_.load() &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        ready.wait();
    }
    ~ReloadHeldInItsLists() { LetGo(); }
    ReloadHeldInItsLists(const ReloadHeldInItsLists&) = delete;
    ReloadHeldInItsLists& operator=(const ReloadHeldInItsLists&) = delete;

    // The next reader that waits for the lists lets the reload go on.
    void LetGoOnceAReaderWaits() { armed_ = true; }
    void LetGo()
    {
        letGo_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> armed_{false};
    std::atomic<bool> letGo_{false};
    std::thread thread_;
};

}  // namespace kestra::orderforms
