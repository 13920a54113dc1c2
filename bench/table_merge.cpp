// Poll answers into server tables: a 5 MB answer of 50 table blocks read and
// merged, beside a plain line split of the same bytes (the ceiling); and the
// wait a painting thread sees for the rows lock while 250-line blocks merge
// into a 100,000-row table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/TableMerge.h"
#include "terminal/tables/UpdateBlock.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

constexpr int kTables = 50;
constexpr int kColumns = 20;
constexpr size_t kAnswerBytes = 5u << 20;

std::string Key(int i)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "K%07d", i);
    return buf;
}

void BuildHeader(CTHeader& header)
{
    header.AddColumn("NAME", 12, kKindText, 0);
    header.AddColumn("QTY", 10, kKindInteger, -1);
    header.AddColumn("PRICE", 10, kKindPrice, -1);
    for (int c = 3; c < kColumns; ++c)
        header.AddColumn(std::string("F").append(std::to_string(c)), 8, kKindText, -1);
}

// One data line: key, then a token per column, some of them "*".
void AppendLine(std::string& out, int key, std::mt19937& rng)
{
    out += Key(key);
    for (int c = 0; c < kColumns; ++c) {
        out += '^';
        if (c > 2 && rng() % 4 == 0) {
            out += '*';
        } else {
            out += std::to_string(rng() % 1000000);
        }
    }
    out += '\n';
}

// The bitmap byte, a header part, then 50 blocks of equal size; each block
// updates rows 0..n-1 of its table.
struct Answer {
    std::string bytes;
    int linesPerBlock = 0;
};

const Answer& MakeAnswer()
{
    static Answer answer;
    if (!answer.bytes.empty()) return answer;
    std::mt19937 rng(42);
    std::string line;
    AppendLine(line, 0, rng);
    answer.linesPerBlock = static_cast<int>(kAnswerBytes / kTables / line.size());
    answer.bytes = "S1\n\x01\n100\n";
    for (int t = 0; t < kTables; ++t) {
        for (int i = 0; i < answer.linesPerBlock; ++i)
            AppendLine(answer.bytes, i, rng);
        answer.bytes.append("\x01\n").append(std::to_string(200 + t)).append("\n");
    }
    return answer;
}

struct Table {
    CTRowSet rows;
    TableMerge merge{rows, "ORDERS"};
    Table()
    {
        BuildHeader(rows.GetHeader());
        merge.SetClearBeforeUpdate(false);
    }
};

void SkipHeaderPart(CAutoBuffer& buffer)
{
    std::string line;
    while (buffer.ReadLine(line) && line != "\x01") {}
    buffer.ReadLine(line);
}

void BM_PlainLineSplit(benchmark::State& state)
{
    const Answer& answer = MakeAnswer();
    for (auto _ : state) {
        const char* p = answer.bytes.data();
        const char* end = p + answer.bytes.size();
        size_t lines = 0;
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            ++lines;
            p = lf ? lf + 1 : end;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.bytes.size()));
}

void BM_ReadBlocks(benchmark::State& state)
{
    const Answer& answer = MakeAnswer();
    UpdateBlock block;
    for (auto _ : state) {
        CAutoBuffer buffer;
        buffer.Append(answer.bytes);
        SkipHeaderPart(buffer);
        for (int t = 0; t < kTables; ++t) {
            ReadUpdateBlock(buffer, block);
            benchmark::DoNotOptimize(block.GetLineCount());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.bytes.size()));
}

// Read and merged into 50 tables; range(0) 0: every line adds a row, 1: every
// line updates a row the tables already hold. Each iteration also reads the
// same bytes without merging them, just before, so the speeds beside each
// other meet the same machine; merging is to keep a quarter of the reading
// speed when it adds rows and half of it when it updates them.
void BM_ReadAndMerge(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const Answer& answer = MakeAnswer();
    const bool updates = state.range(0) != 0;
    UpdateBlock block;
    std::vector<std::unique_ptr<Table>> tables;
    auto fill = [&] {
        CAutoBuffer buffer;
        buffer.Append(answer.bytes);
        SkipHeaderPart(buffer);
        for (auto& table : tables) {
            ReadUpdateBlock(buffer, block);
            table->merge.Apply(&block);
        }
    };
    std::chrono::duration<double> read{}, merged{};
    for (auto _ : state) {
        state.PauseTiming();
        if (!updates || tables.empty()) {
            tables.clear();
            for (int t = 0; t < kTables; ++t)
                tables.push_back(std::make_unique<Table>());
            if (updates) fill();
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        {
            CAutoBuffer buffer;
            buffer.Append(answer.bytes);
            SkipHeaderPart(buffer);
            for (int t = 0; t < kTables; ++t) {
                ReadUpdateBlock(buffer, block);
                benchmark::DoNotOptimize(block.GetLineCount());
            }
        }
        const auto t1 = Clock::now();
        fill();
        const auto t2 = Clock::now();
        read += t1 - t0;
        merged += t2 - t1;
    }
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(answer.bytes.size());
    state.counters["read_MBps"] = bytes / read.count() / 1e6;
    state.counters["merge_MBps"] = bytes / merged.count() / 1e6;
    state.counters["share"] = read.count() / merged.count();
    state.counters["limit"] = updates ? 0.5 : 0.25;
    state.counters["rows"] = static_cast<double>(tables.front()->rows.GetCount() * kTables);
}

// A painting thread takes the rows lock, reads 50 cells and lets go, again
// and again, while another thread merges 250-line blocks into a
// 100,000-row table sorted by a number column.
void BM_PaintWaitWhileMerging(benchmark::State& state)
{
    constexpr int kRows = 100000;
    constexpr int kBlocks = 400;
    Table table;
    table.rows.RebuildSortIndex({{1, 1}});
    std::mt19937 rng(7);
    {
        std::string text;
        for (int i = 0; i < kRows; ++i)
            AppendLine(text, i, rng);
        text += "\x01\n1\n";
        CAutoBuffer buffer;
        buffer.Append(text);
        UpdateBlock block;
        ReadUpdateBlock(buffer, block);
        table.merge.Apply(&block);
    }
    std::vector<std::string> blocks;
    for (int b = 0; b < kBlocks; ++b) {
        std::string text;
        for (int i = 0; i < TableMerge::kLargeBlockLines; ++i)
            AppendLine(text, static_cast<int>(rng() % kRows), rng);
        text += "\x01\n2\n";
        blocks.push_back(std::move(text));
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> waits, merges;
    for (auto _ : state) {
        waits.clear();
        merges.clear();
        std::atomic<bool> done{false};
        std::thread painter([&] {
            std::string cell;
            while (!done.load()) {
                const auto asked = Clock::now();
                {
                    std::lock_guard lock(table.rows.GetRowsLock());
                    waits.push_back(std::chrono::duration<double, std::micro>(Clock::now() - asked).count());
                    table.rows.ForEachSortedRow(0, [&, n = 0](const CTRow& row) mutable {
                        cell = row.GetDisplayText(1);
                        benchmark::DoNotOptimize(cell);
                        return ++n < 50;
                    });
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        UpdateBlock block;
        for (const std::string& text : blocks) {
            const auto start = Clock::now();
            CAutoBuffer buffer;
            buffer.Append(text);
            ReadUpdateBlock(buffer, block);
            table.merge.Apply(&block);
            merges.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            std::lock_guard lock(table.rows.GetRowsLock());
            table.rows.SetChangedAll(false);
        }
        done = true;
        painter.join();
    }
    auto percentile = [](std::vector<double> v, double p) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
    };
    state.counters["wait_p50_us"] = percentile(waits, 0.50);
    state.counters["wait_p99_us"] = percentile(waits, 0.99);
    state.counters["wait_max_us"] = percentile(waits, 1.0);
    state.counters["paints"] = static_cast<double>(waits.size());
    state.counters["block_p50_us"] = percentile(merges, 0.50);
    state.counters["block_p99_us"] = percentile(merges, 0.99);
}

}  // namespace

BENCHMARK(BM_PlainLineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndMerge)->Arg(0)->Arg(1)->ArgName("updates")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWaitWhileMerging)->Unit(benchmark::kMillisecond)->Iterations(1);
