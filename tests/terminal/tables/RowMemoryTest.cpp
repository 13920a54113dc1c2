/*
 * Checks the pool that rows take their memory from, at two levels. One test fills and clears a
 * CTRowSet per thread at the same time and reads each cell back; the other allocates and frees raw
 * pieces directly and watches the pool's count of memory in use.
 */
#include "terminal/tables/RowMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

// A text that no other cell of the test has, with a length that grows by column: table 2, row 5,
// column 3 gives 2000053 and nine x's. The numbers stay apart while columns are below 10 and rows
// below 100000.
std::string Cell(int table, int row, int column)
{
    std::string text = std::to_string(table * 1000000 + row * 10 + column);
    text.append(static_cast<size_t>(column) * 3, 'x');
    return text;
}

}  // namespace

// Tables on several threads fill, clear and refill their rows from the one
// pool at once: no row ever sees another's cells, and memory freed by one
// table serves the next rows.
TEST(RowMemoryTest, TablesOnSeveralThreadsKeepTheirOwnCells)
{
    constexpr int kThreads = 4;
    constexpr int kRows = 3000;
    // Each thread counts in its own element, so no lock is needed; the counts are read after the
    // joins.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            CTRowSet set;
            set.GetHeader().AddColumn("A", 12, kKindText, -1);
            // Each round has a column more, so rows of different sizes alternate.
            for (int round = 0; round < 4; ++round) {
                // Names the columns C0 to C3, so rows have two cells in the first round and five
                // in the last.
                const char name[] = {'C', static_cast<char>('0' + round), '\0'};
                set.GetHeader().AddColumn(name, 8, kKindText, -1);
                const int columns = set.GetHeader().GetColumnCount();
                for (int i = 0; i < kRows; ++i) {
                    auto row = std::make_unique<CTRow>(&set);
                    for (int c = 0; c < columns; ++c)
                        row->SetText(c, Cell(t, i, c));
                    set.AddRow(std::to_string(i), std::move(row));
                }
                int index = 0;
                set.ForEachRow([&](const CTRow& row) {
                    for (int c = 0; c < columns; ++c) {
                        if (row.GetText(c) != Cell(t, index, c)) ++wrong[t];
                    }
                    ++index;
                });
                // Gives this round's rows back while other threads are still allocating, so the
                // next round can be served from freed memory.
                set.Clear();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], 0) << t;
}

TEST(RowMemoryTest, PiecesOfEverySizeComeBackForTheNextRows)
{
    // Compared with the count at the end instead of zero, as rows elsewhere in the process may
    // hold memory.
    const size_t before = detail::RowMemoryInUse();
    std::vector<std::pair<void*, size_t>> pieces;
    for (size_t bytes : {size_t{1}, size_t{16}, size_t{17}, size_t{960}, size_t{4096}, size_t{4097}, size_t{100000},
                         size_t{3} << 20}) {
        void* p = detail::AllocateRowMemory(bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << bytes;
        // Writes each requested byte, so a piece smaller than asked for would be overrun here.
        std::memset(p, 0xAB, bytes);
        pieces.emplace_back(p, bytes);
    }
    for (auto& [p, bytes] : pieces)
        detail::FreeRowMemory(p, bytes);
    EXPECT_EQ(detail::RowMemoryInUse(), before);
    // The same size as pieces[3], which was freed above and is expected back at the same address.
    void* again = detail::AllocateRowMemory(960);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Sanitizer builds take every piece from the heap instead.
    EXPECT_EQ(again, pieces[3].first);
#endif
    detail::FreeRowMemory(again, 960);
}
