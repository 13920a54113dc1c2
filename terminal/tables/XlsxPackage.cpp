#include "terminal/tables/XlsxPackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace kestra::tables {

namespace {

// Whether the file begins with a zip signature: a member's header, the end
// of an empty zip's directory, or the mark of a zip split in parts.
bool BeginsAsAZip(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char head[4] = {};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (n != 4 || head[0] != 'P' || head[1] != 'K') return false;
    return (head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8);
}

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
    // Held as long as its rows do not change: no room for the text it was.
    piece.data.shrink_to_fit();
    deflateEnd(&z);
    return piece;
}

std::unique_ptr<ZipReader> ZipReader::Open(const std::filesystem::path& file, Opened* how)
{
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!zip) {
        // A zip cut short has no directory for libzip to find, as a file that
        // is no zip at all has none: it still begins as a zip does.
        if (how) *how = error == ZIP_ER_NOZIP && !BeginsAsAZip(file) ? Opened::NotAZip : Opened::Failed;
        return nullptr;
    }
    if (how) *how = Opened::Ok;
    return std::unique_ptr<ZipReader>(new ZipReader(zip));
}

ZipReader::~ZipReader() { zip_discard(m_zip); }

std::vector<std::string> ZipReader::Names() const
{
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW)) names.push_back(name);
    return names;
}

std::optional<std::string> ZipReader::Read(std::string_view name, std::size_t limit) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(m_zip, std::string(name).c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW, &st) != 0) return std::nullopt;
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit) return std::nullopt;
    std::string out;
    if (st.valid & ZIP_STAT_SIZE) out.reserve(static_cast<std::size_t>(st.size));
    // The size the directory gives may lie: the bytes are counted.
    const bool whole = ReadInSlices(name, [&](std::string_view bytes) {
        if (out.size() + bytes.size() > limit) return false;
        out.append(bytes);
        return true;
    });
    if (!whole) return std::nullopt;
    return out;
}

bool ZipReader::ReadInSlices(std::string_view name, const std::function<bool(std::string_view)>& take) const
{
    const zip_int64_t index = zip_name_locate(m_zip, std::string(name).c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
    if (index < 0) return false;
    zip_file_t* member = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!member) return false;
    std::string buffer(1u << 16, '\0');
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(member, buffer.data(), buffer.size());
        if (n < 0) {
            ok = false;  // a damaged member, or one whose CRC does not match
            break;
        }
        if (n == 0) break;
        if (!take(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            ok = false;
            break;
        }
    }
    zip_fclose(member);
    return ok;
}

std::optional<std::string> InflatePiece(std::string_view data, std::uint64_t size, std::uint32_t crc)
{
    if (data.size() > UINT_MAX || size >= UINT_MAX) return std::nullopt;
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(text.data());
    z.avail_out = static_cast<uInt>(text.size());
    // A piece ends at a byte boundary without a final block: the stream
    // does not end, and the whole of it gives the whole text.
    const int result = inflate(&z, Z_SYNC_FLUSH);
    const bool whole = (result == Z_OK || result == Z_BUF_ERROR) && z.avail_in == 0 && z.avail_out == 1;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    text.resize(static_cast<std::size_t>(size));
    if (static_cast<std::uint32_t>(
            crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), text.size())) != crc)
        return std::nullopt;
    return text;
}

}  // namespace kestra::tables
