// A table of four rows whose prices tick every second, exported into a
// workbook the trader keeps large: a simulated minute of ticks (the queue's
// clock is the benchmark's, one second a tick), with what the minute cost.
//
// BM_XlsxTickingTableIn50MBBook: the book holds 50 MB of the trader's on a
// sheet of his own. Counters: the share of one core the minute took (CPU of
// the whole process over 60 s), the bytes of files written per second, the
// bytes the process wrote per second as the system counts them, and the
// writes in the minute.
//
// BM_XlsxTickingTableOnALargeTradersSheet: the table's own sheet holds
// 100 MB of the trader's rows (288,000 rows below the table). Counters: how
// much the process's memory grew over the first export and the minute, at
// its peak and at the end, and how much of the heap is held at the end.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ExcelExportQueue.h"
#include "terminal/tables/TableExport.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

constexpr int kRows = 4;
constexpr int kColumns = 6;
constexpr int kTicks = 60;

class Host final : public TableExportHost {
public:
    bool HasExportRight() const override { return true; }
    std::string GetCaption() const override { return "T"; }
    void ReportExportStopped(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void ShowFileError(const std::string&) override {}
};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A field of /proc/self/io or /proc/self/status (kB for the latter).
double ProcField(const char* file, const std::string& key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size()));
    return 0;
}
double WrittenBytes() { return ProcField("/proc/self/io", "wchar:"); }
double RssMB() { return ProcField("/proc/self/status", "VmRSS:") / 1024.0; }
double PeakMB() { return ProcField("/proc/self/status", "VmHWM:") / 1024.0; }
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double HeapMB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

std::string MemberText(zip_t* zip, const char* name)
{
    std::string text;
    if (zip_file_t* f = zip_fopen(zip, name, 0)) {
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        zip_fclose(f);
    }
    return text;
}

// A name of letters and a number (built by appending: gcc 12 warns wrongly
// of "+" on such short strings).
std::string Name(const char* prefix, long number)
{
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

void InsertBefore(std::string& text, const std::string& end, const std::string& what)
{
    text.insert(text.rfind(end), what);
}

// A row of the trader's: a number, a text, a formula and its result.
void AppendTradersRow(std::string& out, int row)
{
    const std::string r = std::to_string(row);
    const auto cell = [&](const char* column, const char* type) {
        out += "<c r=\"";
        out += column;
        out += r;
        out += type;
        out += "\">";
    };
    out += "<row r=\"";
    out += r;
    out += "\">";
    cell("A", "");
    out += "<v>";
    out += std::to_string((row * 7919) % 100000);
    out += ".25</v></c>";
    cell("B", "\" t=\"inlineStr");
    out += "<is><t>";
    for (int i = 0; i < 19; ++i) {
        out += "note ";
        out += std::to_string((row + i) % 997);
        out += ' ';
    }
    out += "</t></is></c>";
    cell("C", "");
    out += "<f>A";
    out += r;
    out += "*2</f><v>";
    out += r;
    out += "</v></c>";
    cell("D", "");
    out += "<v>";
    out += std::to_string(row % 13);
    out += "</v></c></row>";
}

// The four-row table, its workbook export into a folder of its own, and the
// queue's clock. Folder and book are named in Cyrillic, as a trader names
// them: the settings hold them as Windows-1251 text.
struct TickingTable {
    std::filesystem::path folder;
    std::filesystem::path book;
    std::atomic<long> seconds{0};
    CTRowSet set;
    Host host;
    std::unique_ptr<ExcelExportQueue> queue;
    std::mutex lock;
    std::unique_ptr<CTableExport> exporter;
    int version = 0;

    explicit TickingTable(const char* name)
    {
        folder = std::filesystem::temp_directory_path() /
                 kestra::platform::FilePath(W("Выгрузка ") + Name(name, ::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        book = folder / kestra::platform::FilePath(W("Книга трейдера.xlsx"));
        ExcelWritePacing pacing;
        pacing.clock = [this] { return ExcelWritePacing::Clock::time_point(std::chrono::seconds(seconds.load())); };
        queue = std::make_unique<ExcelExportQueue>(ExcelExportQueue::WorkbookFactory{}, pacing);
        CTHeader& header = set.GetHeader();
        for (int c = 0; c < kColumns; ++c) {
            const std::string column = Name("F", c);
            header.AddColumn(column, column, 12, c == 0 ? kKindText : kKindDecimal, true, c == 0 ? 0 : -1)
                ->SetPosition(c);
        }
        for (int r = 0; r < kRows; ++r) {
            auto row = std::make_unique<CTRow>(&set);
            row->SetText(0, Name("R", r));
            row->SetMark(1);
            set.AddRow(Name("R", r), std::move(row));
        }
        Tick();
        exporter = std::make_unique<CTableExport>(set, CTableExport::Services{&host, queue.get(), &lock, {}});
        STableExportSettings settings;
        settings.excelExport = true;
        settings.excelDir = kestra::platform::PathText(folder);
        settings.excelDir += '/';
        settings.excelBook = W("Книга трейдера");
        settings.excelSheet.assign(1, 'T');
        exporter->ApplySettings(settings);
    }
    ~TickingTable()
    {
        exporter.reset();
        queue.reset();
        std::filesystem::remove_all(folder);
    }
    // New prices in every row.
    void Tick()
    {
        ++version;
        for (int r = 0; r < kRows; ++r) {
            CTRow* row = set.GetRow(r);
            for (int c = 1; c < kColumns; ++c) {
                std::string price = Name("", 100 + (version * 31 + r * 7 + c) % 900);
                price += '.';
                price += std::to_string(10 + version % 90);
                row->SetText(c, price);
            }
            row->SetChanged(true);
        }
    }
    void Export()
    {
        exporter->RunExport();
        queue->WaitCarriedOut();
    }
    struct stat Stat() const
    {
        struct stat st {};
        ::stat(book.c_str(), &st);
        return st;
    }
    // The trader's program adds to the book the terminal made; the session
    // reads it anew at the next export.
    template <class Edit>
    void Save(Edit edit)
    {
        queue->WaitIdle();
        zip_t* zip = zip_open(book.c_str(), 0, nullptr);
        edit(zip);
        zip_close(zip);
    }

    // A minute of ticks; the counters of what it cost.
    void Minute(benchmark::State& state)
    {
        long writes = 0;
        double fileBytes = 0;
        struct stat last = Stat();
        const double cpu = CpuSeconds(), wchar = WrittenBytes();
        for (int tick = 0; tick < kTicks; ++tick) {
            ++seconds;
            Tick();
            Export();
            const struct stat now = Stat();
            if (now.st_ino != last.st_ino || now.st_mtim.tv_nsec != last.st_mtim.tv_nsec ||
                now.st_mtim.tv_sec != last.st_mtim.tv_sec) {
                ++writes;
                fileBytes += static_cast<double>(now.st_size);
            }
            last = now;
        }
        state.counters["cpu_percent_of_core"] = (CpuSeconds() - cpu) / kTicks * 100.0;
        state.counters["files_MB_per_s"] = fileBytes / kTicks / 1e6;
        state.counters["process_written_MB_per_s"] = (WrittenBytes() - wchar) / kTicks / 1e6;
        state.counters["writes_per_minute"] = static_cast<double>(writes);
        state.counters["book_MB"] = static_cast<double>(Stat().st_size) / 1e6;
    }
};

void BM_XlsxTickingTableIn50MBBook(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TickingTable table("XT");
        table.Export();
        // The trader's sheet of 50 MB, as his program saved it (stored).
        const std::filesystem::path xml = table.folder / "big.xml";
        {
            std::ofstream out(xml, std::ios::binary);
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet "
                   "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
            std::string rows;
            for (int row = 1; out.tellp() < 50'000'000; ++row) {
                rows.clear();
                AppendTradersRow(rows, row);
                out << rows;
            }
            out << "</sheetData></worksheet>";
        }
        std::string workbook, relations, types;
        table.Save([&](zip_t* zip) {
            workbook = MemberText(zip, "xl/workbook.xml");
            relations = MemberText(zip, "xl/_rels/workbook.xml.rels");
            types = MemberText(zip, "[Content_Types].xml");
            InsertBefore(workbook, "</sheets>", "<sheet name=\"Calculations\" sheetId=\"9\" r:id=\"rId9\"/>");
            InsertBefore(relations, "</Relationships>",
                         "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/worksheet\" Target=\"worksheets/big.xml\"/>");
            InsertBefore(types, "</Types>",
                         "<Override PartName=\"/xl/worksheets/big.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>");
            for (const auto& [name, text] : {std::pair<const char*, std::string*>{"xl/workbook.xml", &workbook},
                                             {"xl/_rels/workbook.xml.rels", &relations},
                                             {"[Content_Types].xml", &types}})
                zip_file_add(zip, name, zip_source_buffer(zip, text->data(), text->size(), 0), ZIP_FL_OVERWRITE);
            const zip_int64_t big =
                zip_file_add(zip, "xl/worksheets/big.xml", zip_source_file(zip, xml.c_str(), 0, -1), ZIP_FL_OVERWRITE);
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(big), ZIP_CM_STORE, 0);
        });
        std::filesystem::remove(xml);
        // The session reads the book the trader saved and writes it once.
        const double cpu = CpuSeconds();
        table.seconds += 100;
        table.Tick();
        table.Export();
        state.counters["first_export_cpu_s"] = CpuSeconds() - cpu;
        state.ResumeTiming();
        table.Minute(state);
    }
}
BENCHMARK(BM_XlsxTickingTableIn50MBBook)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XlsxTickingTableOnALargeTradersSheet(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TickingTable table("XL");
        table.Export();
        // 288,000 rows of the trader's below the table, on its own sheet.
        const std::filesystem::path xml = table.folder / "sheet.xml";
        std::uintmax_t partBytes = 0;
        table.Save([&](zip_t* zip) {
            const std::string sheet = MemberText(zip, "xl/worksheets/sheet1.xml");
            const std::size_t end = sheet.rfind("</sheetData>");
            {
                std::ofstream out(xml, std::ios::binary);
                out << sheet.substr(0, end);
                std::string rows;
                for (int row = 10; row < 10 + 288000; ++row) {
                    rows.clear();
                    AppendTradersRow(rows, row);
                    out << rows;
                }
                out << sheet.substr(end);
            }
            partBytes = std::filesystem::file_size(xml);
            const zip_int64_t index = zip_file_add(zip, "xl/worksheets/sheet1.xml",
                                                   zip_source_file(zip, xml.c_str(), 0, -1), ZIP_FL_OVERWRITE);
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
        });
        std::filesystem::remove(xml);
        malloc_trim(0);
        const double rss = RssMB(), heap = HeapMB();
        ResetPeak();
        state.counters["part_MB"] = static_cast<double>(partBytes) / 1e6;
        // The session reads the book the trader saved and writes it once.
        const double cpu = CpuSeconds();
        table.seconds += 100;
        table.Tick();
        table.Export();
        state.counters["first_export_cpu_s"] = CpuSeconds() - cpu;
        state.counters["first_export_peak_growth_MB"] = PeakMB() - rss;
        state.ResumeTiming();
        table.Minute(state);
        state.counters["peak_growth_MB"] = PeakMB() - rss;
        state.counters["rss_growth_MB"] = RssMB() - rss;
        state.counters["heap_held_growth_MB"] = HeapMB() - heap;
    }
}
BENCHMARK(BM_XlsxTickingTableOnALargeTradersSheet)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
