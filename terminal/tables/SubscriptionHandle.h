// What subscription commands name as their target: a registered table, held
// weakly, so an answer that comes after the table was released changes nothing.
#pragma once
#include <memory>

#include "terminal/core/NetCmd.h"
#include "terminal/tables/CTableProcess.h"

namespace kestra::tables {

class SubscriptionHandle final : public kestra::CommandTable {
public:
    explicit SubscriptionHandle(std::weak_ptr<CTableProcess> table) : m_table(std::move(table)) {}
    std::shared_ptr<CTableProcess> Lock() const { return m_table.lock(); }

    void SetOpenOnServer(bool on) override
    {
        if (auto t = Lock()) t->SetOpenOnServer(on);
    }
    void SetAcknowledged(bool on) override
    {
        if (auto t = Lock()) t->SetAcknowledged(on);
    }
    void SetResetOnNextUpdate(bool on) override
    {
        if (auto t = Lock()) t->SetResetOnNextUpdate(on);
    }
    void SetParamRefreshWanted(bool on) override
    {
        if (auto t = Lock()) t->SetParameterRefreshWanted(on);
    }

private:
    std::weak_ptr<CTableProcess> m_table;
};

}  // namespace kestra::tables
