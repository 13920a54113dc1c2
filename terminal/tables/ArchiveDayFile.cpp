/*
 * Decodes an archive day file in place: Open reads the header and keeps a view of the rest, from
 * which Bar and Tick decode one record per call. Neither checks the index or the header's kind, so
 * callers consult RecordCount and HoldsTicks first.
 */
#include "terminal/tables/ArchiveDayFile.h"

#include "terminal/core/StrUtils.h"

namespace kestra {
namespace {

std::int64_t Get64(const char* p)
{
    // Starting from the last byte makes the result independent of host byte order and alignment:
    // 01 02 followed by zeros gives 513.
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return static_cast<std::int64_t>(v);
}

}  // namespace

std::optional<ArchiveDayFile> ArchiveDayFile::Open(std::string_view bytes)
{
    if (bytes.size() < kArchiveDayHeaderSize) return std::nullopt;
    ArchiveDayHeader header;
    header.first = CTime64(Get64(bytes.data()));
    header.last = CTime64(Get64(bytes.data() + 8));
    header.kind = static_cast<std::uint8_t>(bytes[24]);
    return ArchiveDayFile(header, bytes.substr(kArchiveDayHeaderSize));
}

ArchiveBarRecord ArchiveDayFile::Bar(std::size_t i) const
{
    const char* p = records_.data() + i * kArchiveBarRecordSize;
    ArchiveBarRecord r;
    r.time = CTime64(Get64(p));
    // Close comes before low and high in the record.
    r.open = UnpackPrice(Get64(p + 8));
    r.close = UnpackPrice(Get64(p + 16));
    r.low = UnpackPrice(Get64(p + 24));
    r.high = UnpackPrice(Get64(p + 32));
    r.sixth = UnpackPrice(Get64(p + 40));
    return r;
}

ArchiveTickRecord ArchiveDayFile::Tick(std::size_t i) const
{
    const char* p = records_.data() + i * kArchiveTickRecordSize;
    ArchiveTickRecord r;
    r.time = CTime64(Get64(p));
    r.price = UnpackPrice(Get64(p + 8));
    r.quantity = UnpackPrice(Get64(p + 16));
    return r;
}

}  // namespace kestra
