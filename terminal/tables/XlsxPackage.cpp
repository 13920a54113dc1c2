#include "terminal/tables/XlsxPackage.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>

namespace kestra::tables {
namespace {

constexpr std::uint64_t kZipLimit = std::numeric_limits<std::uint32_t>::max();
// A final deflate block of fixed codes holding only its end: ends a member.
constexpr char kFinalBlock[] = {0x03, 0x00};

void Put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

struct Written {
    std::uint32_t crc = 0;
    std::uint64_t packed = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// The time stamp of the members, in the form zip keeps it.
void DosTime(std::uint32_t& time, std::uint32_t& date)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    time = static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    date = static_cast<std::uint32_t>(((std::max(local.tm_year, 80) - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                      local.tm_mday);
}

// The fields the local and the central header share, from "version needed" on.
void CommonFields(std::string& out, const ZipMember& member, const Written& w, std::uint32_t time, std::uint32_t date)
{
    Put16(out, 20);      // version needed: deflate
    Put16(out, 0x0800);  // names in UTF-8
    Put16(out, 8);       // deflated
    Put16(out, time);
    Put16(out, date);
    Put32(out, w.crc);
    Put32(out, static_cast<std::uint32_t>(w.packed));
    Put32(out, static_cast<std::uint32_t>(w.size));
    Put16(out, static_cast<std::uint32_t>(member.name.size()));
    Put16(out, 0);  // no extra field
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

DeflatedPiece DeflatePiece(std::string_view text)
{
    DeflatedPiece piece;
    piece.size = text.size();
    piece.crc = static_cast<std::uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), text.size()));
    z_stream z{};
    // The fastest level: most of a write is pieces kept from earlier ones.
    if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return piece;
    piece.data.resize(deflateBound(&z, static_cast<uLong>(text.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(piece.data.data());
    z.avail_out = static_cast<uInt>(piece.data.size());
    // A sync flush ends the piece at a byte boundary without a final block.
    deflate(&z, Z_SYNC_FLUSH);
    piece.data.resize(piece.data.size() - z.avail_out);
    deflateEnd(&z);
    return piece;
}

bool WriteZipFile(const std::string& utf8Path, const std::vector<ZipMember>& members)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(utf8Path.c_str(), "wb"));
    if (!file) return false;
    std::uint32_t time = 0, date = 0;
    DosTime(time, date);
    std::vector<Written> written;
    std::uint64_t offset = 0;
    bool ok = true;
    const auto write = [&](const void* data, std::size_t n) {
        if (ok && n > 0 && std::fwrite(data, 1, n, file.get()) != n) ok = false;
        offset += n;
    };
    for (const ZipMember& member : members) {
        Written w;
        w.offset = offset;
        w.crc = static_cast<std::uint32_t>(crc32_z(0, nullptr, 0));
        for (const DeflatedPiece* piece : member.pieces) {
            w.crc = static_cast<std::uint32_t>(crc32_combine64(w.crc, piece->crc, static_cast<z_off64_t>(piece->size)));
            w.packed += piece->data.size();
            w.size += piece->size;
        }
        w.packed += sizeof kFinalBlock;
        if (w.packed > kZipLimit || w.size > kZipLimit || w.offset > kZipLimit) return false;
        std::string header;
        Put32(header, 0x04034b50);
        CommonFields(header, member, w, time, date);
        header += member.name;
        write(header.data(), header.size());
        for (const DeflatedPiece* piece : member.pieces)
            write(piece->data.data(), piece->data.size());
        write(kFinalBlock, sizeof kFinalBlock);
        written.push_back(w);
    }
    const std::uint64_t directory = offset;
    std::string central;
    for (std::size_t i = 0; i < members.size(); ++i) {
        Put32(central, 0x02014b50);
        Put16(central, 20);  // made by
        CommonFields(central, members[i], written[i], time, date);
        Put16(central, 0);  // no comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, 0);  // external attributes
        Put32(central, static_cast<std::uint32_t>(written[i].offset));
        central += members[i].name;
    }
    if (directory > kZipLimit || members.size() > 0xFFFF) return false;
    const auto directorySize = static_cast<std::uint32_t>(central.size());
    Put32(central, 0x06054b50);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, static_cast<std::uint32_t>(members.size()));
    Put16(central, static_cast<std::uint32_t>(members.size()));
    Put32(central, directorySize);
    Put32(central, static_cast<std::uint32_t>(directory));
    Put16(central, 0);
    write(central.data(), central.size());
    if (std::fflush(file.get()) != 0) ok = false;
    return ok;
}

}  // namespace kestra::tables
