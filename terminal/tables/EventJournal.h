// The event journal "!LOG!": one row per record (time, text, type), kept
// short by dropping the oldest rows, filled from any thread.
#pragma once
#include <mutex>
#include <string>

#include <memory>

#include "terminal/core/OrderSigning.h"
#include "terminal/tables/CTableData.h"

namespace kestra::tables {

// What the journal needs of the data store and the application.
// The local time as "%d.%m.%Y %H:%M:%S".
std::string JournalTimeText();

class JournalServices {
public:
    virtual ~JournalServices() = default;
    // Setting "AutoLog" (default on).
    virtual bool AutoShowJournal() const = 0;
    // Brings the journal window up (command 32840, code 0xFFFE, to the UI thread).
    virtual void ShowJournalWindow() = 0;
    // The local time as the journal shows it.
    virtual std::string NowText() const { return JournalTimeText(); }
};

class EventJournal : public JournalSink {
public:
    static constexpr int kMaxRows = 200;
    static constexpr int kDroppedRows = 30;
    // Record types.
    static constexpr int kOrderEvent = 1;
    static constexpr int kOtherEvent = 2;

    explicit EventJournal(JournalServices* services);

    // Any thread.
    void AddJournalRecord(int type, const std::string& text) override;
    // The journal table the data store registers; its rows under their lock.
    CTableData& GetTable() { return *m_table; }
    CTRowSet& GetRows() { return *m_table->GetRowSet(); }
    // Empties the journal (log-out).
    void Clear();

private:
    JournalServices* m_services;
    // Held for a whole record, so that trimming and appending do not interleave.
    std::mutex m_recordLock;
    std::unique_ptr<CTableData> m_table;
};

}  // namespace kestra::tables
