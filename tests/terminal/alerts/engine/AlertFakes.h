// Server tables merged as the data store merges them, with the alert engine
// as their hook, and the engine's services recorded.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/alerts/engine/AlertEngine.h"
#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tables/UpdateBlock.h"
#include "tests/terminal/tables/TableDataFakes.h"

namespace kestra::alerts::test {

// Table services whose merges call the given engine.
class HookedServices : public tables::test::Services {
public:
    // Not owned, and null until a test sets it. GetAlertEngine reads it on each call, so the
    // engine can be attached after these services have been handed to a table.
    tables::TableUpdateHook* hook = nullptr;
    tables::TableUpdateHook* GetAlertEngine() const override { return hook; }
};

class FakeSpectatorServices : public SpectatorServices {
public:
    // An unknown name gives null. The returned shared_ptr keeps the table alive for the caller
    // even if the map entry is removed once the lock is gone.
    std::shared_ptr<CTableProcess> FindTable(std::string_view name) const override
    {
        std::lock_guard lock(mutex);
        const auto it = tables.find(std::string(name));
        return it != tables.end() ? it->second : nullptr;
    }
    SpectatorTextContext TextContext() const override { return context; }
    std::string LocalTime(const char* format) const override
    {
        // The clock is fixed so that expected texts stay constant: exactly "%H:%M:%S" gives the
        // bare time, and any other format gives date and time.
        return std::string_view(format) == "%H:%M:%S" ? "10:00:00" : "12.12.2026 10:00:00";
    }
    void AppendJournal(const std::vector<std::pair<std::string, std::string>>& lines) override
    {
        {
            // The inner scope ends this lock before the merge below, so this call does not hold it
            // while the table runs its update.
            std::lock_guard lock(mutex);
            journal.insert(journal.end(), lines.begin(), lines.end());
        }
        if (journalTable) {
            tables::UpdateBlock block;
            // The pair {"10:00:00", "text"} becomes the row {"10:00:00", "text", "3"}.
            for (const auto& [time, entry] : lines)
                block.AddLine({time, entry, "3"});
            journalTable->ApplyBlock(&block);
        }
    }
    void PostNotice(SpectatorNotice notice) override
    {
        std::lock_guard lock(mutex);
        notices.push_back(std::move(notice));
    }
    void ReportUnreadRules(int count) override { unreadReports.push_back(count); }
    void ReportRuleNotes(const std::vector<std::string>& notes) override
    {
        ruleNotes.insert(ruleNotes.end(), notes.begin(), notes.end());
    }

    int Fired() const
    {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const SpectatorNotice& notice : notices)
            n += notice.fired ? 1 : 0;
        return n;
    }
    int Cleared() const
    {
        std::lock_guard lock(mutex);
        // Fired() locks the mutex that is already held here, which is why it is recursive. With
        // five notices, three of them fired, the result is 2.
        return static_cast<int>(notices.size()) - Fired();
    }

    mutable std::recursive_mutex mutex;  // guards tables, journal, notices
    std::map<std::string, std::shared_ptr<CTableProcess>> tables;
    SpectatorTextContext context;
    // Not owned. While null, AppendJournal only records the lines; when set, it merges them into
    // this table as well.
    CTableData* journalTable = nullptr;
    std::vector<std::pair<std::string, std::string>> journal;
    std::vector<SpectatorNotice> notices;
    std::vector<int> unreadReports;
    std::vector<std::string> ruleNotes;
};

// A table with the columns of the description ("NAME^Caption^width^type^key^T" lines).
inline std::shared_ptr<CTableData> MakeTable(const char* name, const std::string& columns,
                                             tables::test::Services& services)
{
    return std::shared_ptr<CTableData>(tables::test::Table(name, columns, services).release());
}

// One poll block of data lines ("key^value^..."), merged as the session merges it.
inline void Merge(CTableData& table, const std::string& lines)
{
    CAutoBuffer buffer;
    // Callers pass the data lines alone: "K1^5" is sent as "K1^5", the byte 0x01, a newline, "1"
    // and a newline.
    buffer.Append(lines + "\x01\n1\n");
    table.ApplyUpdate(&buffer);
}

}  // namespace kestra::alerts::test
