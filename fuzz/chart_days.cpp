// The day files of a chart's history as the terminal reads them after a
// download: up to eight consecutive days of the archive folder (a day with
// no bytes has no file), read by the archive queue into a chart of any
// period and source, then read once more (nothing is taken twice), and the
// chart's days brought to another period.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/Scratch.h"
#include "terminal/charts/model/ChartData.h"
#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/tables/ArchiveNames.h"
#include "terminal/tables/ArchiveQueue.h"

using namespace kestra;
using namespace kestra::charts;
namespace fs = std::filesystem;

namespace {

// Between two days' bytes of the input.
constexpr std::string_view kDayEnd = "\xff\xfe"
                                     "DAY";
constexpr int kMaxDays = 8;

class Journal : public IJournalSink {
public:
    void AddJournalLine(std::string_view) override {}
};

// The program folder of the run, in Moscow's time zone.
fs::path MakeFolder()
{
    ::setenv("TZ", "Europe/Moscow", 1);
    ::tzset();
    return kestra::fuzz::ScratchFolder("days");
}

struct Place {
    fs::path folder = MakeFolder();
    Journal journal;
    ArchiveQueue queue{{folder, folder / "zivozarivid", [] { return CTime64(); }}, journal};
};

Place& Here()
{
    static Place place;
    return place;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    Place& place = Here();
    const std::uint8_t choice = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const int period = (choice >> 2) % kChartPeriodCount;
    const auto dayFolder = ArchiveDayFolder(place.folder, "ALL_TRADES", "TQBR", "SBER", period);
    if (!dayFolder) return 0;
    std::error_code ec;
    fs::create_directories(*dayFolder, ec);

    CArcLoader job;
    job.board = "TQBR";
    job.code = "SBER";
    job.from.SetParts(2024, 3, 4);
    int days = 0;
    for (int slot = 0; slot < kMaxDays; ++slot) {
        CTime64 day = job.from;
        day.AddDays(slot);
        int year = 0, month = 0, dayOfMonth = 0;
        day.GetParts(&year, &month, &dayOfMonth);
        const fs::path name = *dayFolder / ArchiveDayFileName(year, month, dayOfMonth);
        fs::remove(name, ec);  // the last run's
        if (rest.empty()) continue;
        const std::size_t end = rest.find(kDayEnd);
        const std::string_view bytes = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + kDayEnd.size());
        days = slot + 1;
        if (bytes.empty()) continue;
        std::FILE* file = std::fopen(name.c_str(), "wb");
        if (!file) return 0;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    job.to = job.from;
    job.to.AddDays(days > 0 ? days - 1 : 0);

    static const ChartSource kSources[] = {ChartSource::Other, ChartSource::Securities, ChartSource::Indexes,
                                           ChartSource::Derivatives};
    auto chart = std::make_shared<CChartData>(ChartServices{}, ChartSessionRules{});
    chart->BindSecurity("TQBRSBER", nullptr, kSources[choice & 3]);
    chart->SetPeriod(period, true);
    job.chart = chart;
    place.queue.LoadArchiveDays(job);
    place.queue.LoadArchiveDays(job);
    chart->SetPeriod((period + 1 + (choice >> 5)) % kChartPeriodCount, true);
    return 0;
}
