// The workbook export of a 100,000-row, 20-column table: the first export
// writes every row; after that, one changed row is exported and the file on
// disk brought up to date. The partial export has to stay well under half a
// second, so that a large exported table does not keep the export worker
// busy on a one-second poll. The first export of a later session reads the
// workbook it finds back before it writes every row again.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ExcelExportQueue.h"
#include "terminal/tables/TableExport.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 20;

class Host final : public TableExportHost {
public:
    bool HasExportRight() const override { return true; }
    std::string GetCaption() const override { return "T"; }
    void ReportExportStopped(const std::string&) override {}
    void ShowFileError(const std::string&) override {}
};

std::string Text(int row, int column, int version)
{
    char buf[32];
    if (column % 3 == 0)
        std::snprintf(buf, sizeof buf, "%d.%02d", row % 9973 + version, column);
    else
        std::snprintf(buf, sizeof buf, "K%07d-%02d-%d", row, column, version);
    return buf;
}

std::string Name(char prefix, int number)
{
    std::string name(1, prefix);
    name += std::to_string(number);
    return name;
}

// A table of kRows marked rows and its workbook export into a folder of its own.
struct ExportedTable {
    bool owner;
    std::filesystem::path folder;
    CTRowSet set;
    Host host;
    ExcelExportQueue queue;
    std::mutex lock;
    std::unique_ptr<CTableExport> exporter;

    // Into a folder of its own, or into the folder of an earlier session.
    explicit ExportedTable(const std::filesystem::path& into = {}) : owner(into.empty())
    {
        folder = owner ? std::filesystem::temp_directory_path() / Name('X', static_cast<int>(::getpid())) : into;
        std::filesystem::create_directories(folder);
        CTHeader& header = set.GetHeader();
        for (int c = 0; c < kColumns; ++c) {
            const std::string name = Name('F', c);
            header.AddColumn(name, name, 12, c % 3 == 0 ? kKindDecimal : kKindText, true, c == 0 ? 0 : -1)
                ->SetPosition(c);
        }
        for (int r = 0; r < kRows; ++r) {
            auto row = std::make_unique<CTRow>(&set);
            for (int c = 0; c < kColumns; ++c)
                row->SetText(c, Text(r, c, 0));
            row->SetMark(1);
            set.AddRow(Name('R', r), std::move(row));
        }
        exporter = std::make_unique<CTableExport>(set, CTableExport::Services{&host, &queue, &lock, {}});
        STableExportSettings settings;
        settings.excelExport = true;
        settings.excelDir = folder.string();
        settings.excelDir += '/';
        settings.excelBook.assign("table");
        settings.excelSheet.assign(1, 'T');
        settings.excelX = 1;
        settings.excelY = 1;
        exporter->ApplySettings(settings);
    }
    ~ExportedTable()
    {
        exporter.reset();
        std::error_code ec;
        if (owner) std::filesystem::remove_all(folder, ec);
    }
    void Export()
    {
        exporter->RunExport();
        queue.WaitIdle();
    }
};

void BM_XlsxFirstExport(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<ExportedTable>();
        state.ResumeTiming();
        table->Export();
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_XlsxFirstExport)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_XlsxFirstExportOfALaterSession(benchmark::State& state)
{
    ExportedTable earlier;
    earlier.Export();
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<ExportedTable>(earlier.folder);
        state.ResumeTiming();
        table->Export();
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_XlsxFirstExportOfALaterSession)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_XlsxOneRowChanged(benchmark::State& state)
{
    ExportedTable table;
    table.Export();
    int version = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++version;
        CTRow* row = table.set.GetRow((version * 7919) % kRows);
        for (int c = 1; c < kColumns; ++c)
            row->SetText(c, Text(version, c, version));
        row->SetChanged(true);
        state.ResumeTiming();
        table.Export();
    }
    state.counters["file_MB"] =
        static_cast<double>(std::filesystem::file_size(table.folder / "table.xlsx")) / (1024.0 * 1024.0);
}
BENCHMARK(BM_XlsxOneRowChanged)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
