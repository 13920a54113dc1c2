/*
 * Checks the event journal, which turns each event into a row of time, text and event type, and
 * asks its services to show the window. The row count is kept within bounds by dropping the oldest
 * rows in blocks, also when several threads add records.
 */
#include <gtest/gtest.h>

#include <thread>

#include "terminal/tables/EventJournal.h"

using namespace kestra::tables;

namespace {

// A fixed clock makes the time column predictable, and the counter shows how often the window was
// asked for.
class FakeJournalServices : public JournalServices {
public:
    bool autoShow = true;
    int shown = 0;
    bool AutoShowJournal() const override { return autoShow; }
    void ShowJournalWindow() override { ++shown; }
    std::string NowText() const override { return "12.12.2024 10:00:00"; }
};

}  // namespace

TEST(EventJournalTest, RecordFieldsAndTheWindow)
{
    FakeJournalServices services;
    EventJournal journal(&services);
    journal.AddJournalRecord(EventJournal::kOrderEvent, "Заявка^принята\nстрока");
    // Turned off between the two records, so the window count must stay at 1 while the second row
    // is still added.
    services.autoShow = false;
    journal.AddJournalRecord(EventJournal::kOtherEvent, "*");
    CTRowSet& rows = journal.GetRows();
    ASSERT_EQ(rows.GetCount(), 2);
    EXPECT_EQ(rows.GetName(), "!LOG!");
    const CTRow& first = *rows.GetRow(0);
    EXPECT_EQ(first.GetText(0), "12.12.2024 10:00:00");
    EXPECT_EQ(first.GetText(1), "Заявка^принята\nстрока");
    EXPECT_EQ(first.GetText(2), "1");
    EXPECT_EQ(rows.GetRow(1)->GetText(2), "2");
    EXPECT_EQ(services.shown, 1);
    EXPECT_EQ(journal.GetTable().GetName(), "!LOG!T");
    EXPECT_EQ(rows.GetHeader().GetColumn(2)->GetKind(), 11);
}

// The 202nd record pushes the count past 201 and 30 rows go at once: 202 - 30 = 172. After that,
// the count climbs back to 201 and drops again every 30 records.
TEST(EventJournalTest, StaysBetween172And201Rows)
{
    FakeJournalServices services;
    EventJournal journal(&services);
    int smallest = 1000, largest = 0;
    for (int i = 0; i < 500; ++i) {
        journal.AddJournalRecord(2, std::to_string(i));
        const int n = journal.GetRows().GetCount();
        // Skips the filling phase, where the count is simply i + 1 and would hide the real
        // minimum.
        if (i >= 200) smallest = std::min(smallest, n);
        largest = std::max(largest, n);
        if (i == 200) {
            EXPECT_EQ(n, 201);
        }
        if (i == 201) {
            EXPECT_EQ(n, 172);
        }
    }
    EXPECT_EQ(smallest, 172);
    EXPECT_EQ(largest, 201);
    // The oldest rows went; the newest is last.
    CTRowSet& rows = journal.GetRows();
    EXPECT_EQ(rows.GetRow(rows.GetCount() - 1)->GetText(1), "499");
    // Each text is its record's number and the rows left are the latest without gaps: at the end
    // 200 remain, so the oldest reads 300.
    EXPECT_EQ(std::stoi(rows.GetRow(0)->GetText(1)), 500 - rows.GetCount());
}

TEST(EventJournalTest, RecordsFromSeveralThreads)
{
    // Records must also be accepted without any services.
    EventJournal journal(nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&journal] {
            // 400 records in total, enough for several trims to happen while other threads are
            // adding.
            for (int i = 0; i < 100; ++i)
                journal.AddJournalRecord(2, "x");
        });
    }
    // The rows are read only after all writers have finished.
    for (auto& t : threads)
        t.join();
    const int n = journal.GetRows().GetCount();
    EXPECT_GE(n, 172);
    EXPECT_LE(n, 201);
}
