// The content of one archive day file, as the downloader stores the archive
// server's block: a 32-byte header, then 48-byte bar records or 24-byte tick
// records to the end (bytes after the last whole record are ignored). All
// numbers are little-endian; prices are packed decimals.
#pragma once
#include "terminal/core/Time64.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestra {

inline constexpr std::size_t kArchiveDayHeaderSize = 32;
inline constexpr std::size_t kArchiveBarRecordSize = 48;
inline constexpr std::size_t kArchiveTickRecordSize = 24;

struct ArchiveDayHeader {
    CTime64 first;          // time of the first record
    CTime64 last;           // time of the last record
    std::uint8_t kind = 0;  // 0 ticks, anything else bars
    bool HoldsTicks() const { return kind == 0; }
};

// One bar; the prices decoded. `sixth` is the volume for index charts and the
// turnover for every other chart.
struct ArchiveBarRecord {
    CTime64 time;
    double open = 0, close = 0, low = 0, high = 0, sixth = 0;
};

struct ArchiveTickRecord {
    CTime64 time;
    double price = 0, quantity = 0;
};

// A view of one day file's bytes (not copied: they must outlive the view).
class ArchiveDayFile {
public:
    // Nothing when the bytes are shorter than the header.
    static std::optional<ArchiveDayFile> Open(std::string_view bytes);

    const ArchiveDayHeader& Header() const { return header_; }
    // The whole records after the header, of the header's kind.
    std::size_t RecordCount() const { return records_.size() / RecordSize(); }
    std::size_t RecordSize() const { return header_.HoldsTicks() ? kArchiveTickRecordSize : kArchiveBarRecordSize; }
    // Record i (below RecordCount) read as a bar or as a tick.
    ArchiveBarRecord Bar(std::size_t i) const;
    ArchiveTickRecord Tick(std::size_t i) const;

private:
    ArchiveDayFile(ArchiveDayHeader header, std::string_view records) : header_(header), records_(records) {}

    ArchiveDayHeader header_;
    std::string_view records_;
};

}  // namespace kestra
