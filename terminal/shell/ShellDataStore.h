// The data store as the application object and the main frame use it.
#pragma once
#include <map>
#include <memory>
#include <mutex>

#include "terminal/shell/ShellInterfaces.h"
#include "terminal/tables/CDataStorage.h"

namespace kestra::shell {

class ShellDataStore final : public IDataStore {
public:
    explicit ShellDataStore(std::unique_ptr<CDataStorage> store, ISession* session = nullptr);

    CDataStorage& Store() { return *store_; }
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

private:
    class QuietTable;

    std::unique_ptr<CDataStorage> store_;
    std::mutex sessionMutex_;  // guards session_
    ISession* session_ = nullptr;
    // Comes after the table-list lock; nothing is called while it is held.
    std::mutex timesMutex_;  // guards notified_
    std::map<const CTableProcess*, SteadyTime> notified_;
};

}  // namespace kestra::shell
