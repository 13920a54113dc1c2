// The data store as the application object, the main frame and the login
// flow use it.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Messages.h"
#include "terminal/shell/ShellInterfaces.h"
#include "terminal/tables/CDataStorage.h"

namespace kestra::shell {

// What the running terminal's store is made with besides the CDataStorage.
struct ShellStoreParts {
    // Made before the store and gone after it: what the store calls.
    std::shared_ptr<void> services;
    // Made after the store and gone before it, once the worker has stopped:
    // the session and what it calls.
    std::shared_ptr<void> session;
    // Empties the dictionaries of the reference answer.
    std::function<void()> clearEnumerations;
    // The main window told of ready data and of poll answers; asked each
    // time the worker starts, when the window exists.
    std::function<std::weak_ptr<platform::MessageTarget>()> mainWindow;
};

class ShellDataStore final : public IDataStore {
public:
    explicit ShellDataStore(std::unique_ptr<CDataStorage> store, ISession* session = nullptr,
                            ShellStoreParts parts = {});
    // The worker stops; the session goes before the store.
    ~ShellDataStore() override;
    ShellDataStore(const ShellDataStore&) = delete;
    ShellDataStore& operator=(const ShellDataStore&) = delete;

    CDataStorage& Store() { return *store_; }
    CDataStorage* Storage() override { return store_.get(); }
    // The session is made after the store.
    void SetSession(ISession* session);

    ISession* Session() override;
    void WakeWorker() override;
    void AddJournalRecord(int type, const std::string& text) override;
    std::optional<SteadyTime> PollSendTime() const override;
    std::optional<SteadyTime> TakePollSendTime() override;
    // Under the table-list lock; each table's last re-notification time is
    // kept here, under a lock of its own.
    void ForEachOpenTable(const std::function<void(IQuietTable&)>& fn) override;
    std::optional<std::string> FirstSchemeId() override;

    void ClearEnumerations() override;
    void StartWorker() override;
    void SetReadyNotice() override { store_->SetReadyNotice(); }
    bool IsCurrentReadyNotice(std::uintptr_t notice) const override { return store_->IsCurrentReadyNotice(notice); }
    void ResetHistoryTables() override { store_->ResetHistoryTables(); }
    void StopWorker() override { store_->StopWorker(); }
    void ReleaseAllTables() override { store_->ReleaseAllTables(); }
    // Counted in a whole reference answer: while a reload reads the tables
    // again, or a new session's answer is still to be read, the counts of
    // the last whole answer of this login stand (none before the first),
    // so that what they decide (which kinds and commands are offered) does
    // not change with a reload under way.
    int RowCount(std::string_view table) const override;
    void ReapplyTableSettings() override { store_->ReapplyTableSettings(); }
    // A code is hidden when its board row is not marked (the boards' marks are
    // the user's choice; a reference load marks every row when none was kept).
    bool IsHiddenCode(std::string_view code) const override;
    INewsSource* NewsSource() override;

private:
    class QuietTable;
    class StoreNews;

    // Declared first: goes last.
    std::shared_ptr<void> services_;
    std::unique_ptr<CDataStorage> store_;
    std::shared_ptr<void> sessionParts_;
    std::function<void()> clearEnumerations_;
    std::function<std::weak_ptr<platform::MessageTarget>()> mainWindow_;
    // Taken with no other lock held, and nothing is called under it.
    mutable std::mutex countsMutex_;  // guards counts_
    mutable std::map<std::string, int, std::less<>> counts_;
    std::mutex sessionMutex_;  // guards session_
    ISession* session_ = nullptr;
    // Comes after the table-list lock; nothing is called while it is held.
    std::mutex timesMutex_;  // guards notified_
    std::map<const CTableProcess*, SteadyTime> notified_;
    std::unique_ptr<StoreNews> news_;
};

}  // namespace kestra::shell
