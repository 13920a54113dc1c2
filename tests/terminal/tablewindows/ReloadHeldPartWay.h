// A reconnect's reference reload held part-way through, as a slow machine
// holds it, so that a test shows without any timing what a window reads
// while the reload has the reference tables.
#pragma once
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>

#include "terminal/shell/AppCommandRules.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ReferenceHold.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows {

// Holds `held` on a thread of its own until a window waits to read the
// reference tables, or until the test lets it go (a window that read them
// without waiting).
template <class Lockable>
class HeldUntilAReaderWaits {
public:
    HeldUntilAReaderWaits(const CDataStorage& store, Lockable& held)
    {
        std::promise<void> taken;
        std::future<void> ready = taken.get_future();
        thread_ = std::thread([this, &store, &held, taken = std::move(taken)]() mutable {
            std::lock_guard lock(held);
            taken.set_value();
            const tables::ReferenceHold& hold = store.GetReferenceHold();
            while (!letGo_.load()) {
                if (hold.ReadersWaiting() > 0) {
                    readerWaited_ = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        ready.wait();
    }
    ~HeldUntilAReaderWaits() { LetGo(); }
    HeldUntilAReaderWaits(const HeldUntilAReaderWaits&) = delete;
    HeldUntilAReaderWaits& operator=(const HeldUntilAReaderWaits&) = delete;

    // Lets go whether or not a window waited.
    void LetGo()
    {
        letGo_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Whether a window waited to read the tables before the test let go.
    bool ReaderWaited() const { return readerWaited_.load(); }

private:
    std::atomic<bool> letGo_{false};
    std::atomic<bool> readerWaited_{false};
    std::thread thread_;
};

// The rows lock of the last set but one that a reload clears ("rts_paycond",
// which no window of these tests reads), held from the start: the reload of
// a reconnect clears every set before it, holding the reference tables
// alone, and stops there with none read again until a window waits to read
// them or the test lets it go on.
class ReloadHeldPartWay {
public:
    explicit ReloadHeldPartWay(AssembledTerminal& terminal)
        : terminal_(terminal), store_(terminal.Store()),
          held_(store_, store_.GetReferenceSet("rts_paycond")->GetRowsLock())
    {
    }

    // "Переустановить соединение", once the last load's notice is acted on;
    // true once the reload it brings has the tables with the instruments,
    // their boards and the clients cleared. (Waited for on the store: this
    // sets the overlap up, and no window acts on it.)
    bool Reconnect()
    {
        terminal_.DrainReferenceNotice();
        load_ = store_.GetReferenceLoad();
        if (!terminal_.app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect)) return false;
        return QTest::qWaitFor([this] { return Stopped(); }, AssembledTerminal::kWaitMs);
    }
    void LetGo() { held_.LetGo(); }
    bool ReaderWaited() const { return held_.ReaderWaited(); }
    // Once let go: true when the windows have refilled from the load the
    // reconnect brought, so that its notice is not left for the next step.
    bool Refilled()
    {
        LetGo();
        return QTest::qWaitFor([this] { return terminal_.app->ReferenceLoadRefilled() > load_; },
                               AssembledTerminal::kWaitMs);
    }

private:
    bool Stopped() const
    {
        if (!store_.GetReferenceHold().ReloadUnderWay()) return false;
        const CTRowSet& boards = *store_.GetReferenceSet("boards");
        std::lock_guard lock(boards.GetRowsLock());
        return boards.GetCount() == 0;
    }

    AssembledTerminal& terminal_;
    CDataStorage& store_;
    HeldUntilAReaderWaits<CTRowSet::RowsMutex> held_;
    std::uint64_t load_ = 0;
};

}  // namespace kestra::tablewindows
