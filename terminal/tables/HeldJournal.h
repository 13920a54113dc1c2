// Journal records kept while a rows lock is held, written after it is
// released (the journal is a table with a rows lock of its own).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "terminal/core/OrderSigning.h"

namespace kestra::tables {

class HeldJournal final : public kestra::JournalSink {
public:
    void AddJournalRecord(int type, const std::string& text) override { m_records.emplace_back(type, text); }
    void HandTo(kestra::JournalSink* journal) const
    {
        if (!journal) return;
        for (const auto& [type, text] : m_records)
            journal->AddJournalRecord(type, text);
    }

private:
    std::vector<std::pair<int, std::string>> m_records;
};

}  // namespace kestra::tables
