// An archive day file as the chart reads it: the header, then bar or tick
// records with times and packed prices of any value, added to a chart of
// any period and source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>

#include "terminal/charts/model/ChartData.h"
#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/tables/ArchiveDayFile.h"

using namespace kestra;
using namespace kestra::charts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool zone = [] {
        ::setenv("TZ", "Europe/Moscow", 1);
        ::tzset();
        return true;
    }();
    (void)zone;
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (const auto file = ArchiveDayFile::Open(bytes)) {
        for (std::size_t i = 0; i < file->RecordCount(); ++i)
            (void)(file->Header().HoldsTicks() ? file->Tick(i).price : file->Bar(i).open);
    }
    static const ChartSource kSources[] = {ChartSource::Other, ChartSource::Securities, ChartSource::Indexes,
                                           ChartSource::Derivatives};
    auto chart = std::make_shared<CChartData>(ChartServices{}, ChartSessionRules{});
    chart->BindSecurity(choice & 0x40 ? "^IMOEX" : "TQBRSBER", nullptr, kSources[choice & 3]);
    chart->SetPeriod((choice >> 2) % kChartPeriodCount, true);
    chart->AddArchiveData(bytes, false);
    // A second day on top of the first.
    chart->AddArchiveData(bytes, false);
    return 0;
}
