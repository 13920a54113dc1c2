#include "terminal/tables/XlsxPackage.h"

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace kestra::tables {

namespace {

// A final deflate block of fixed codes holding only its end: ends a member
// made of pieces.
constexpr char kLastBlock[] = {0x03, 0x00};

// The pieces of one member, handed to libzip as data compressed already:
// libzip writes them as they are, with the sizes and the CRC given here.
struct PieceSource {
    std::vector<const DeflatedPiece*> pieces;
    std::uint64_t size = 0;
    std::uint64_t packed = 0;
    std::uint32_t crc = 0;
    std::size_t piece = 0;   // reading position: piece number (pieces.size(): the last block)
    std::size_t offset = 0;  // and the offset in it
    zip_error_t error;

    explicit PieceSource(std::vector<const DeflatedPiece*> p) : pieces(std::move(p))
    {
        zip_error_init(&error);
        crc = static_cast<std::uint32_t>(crc32_z(0, nullptr, 0));
        for (const DeflatedPiece* one : pieces) {
            crc = static_cast<std::uint32_t>(crc32_combine64(crc, one->crc, static_cast<z_off64_t>(one->size)));
            size += one->size;
            packed += one->data.size();
        }
        packed += sizeof kLastBlock;
    }
    ~PieceSource() { zip_error_fini(&error); }

    zip_int64_t Read(char* out, zip_uint64_t length)
    {
        zip_uint64_t done = 0;
        while (done < length && piece <= pieces.size()) {
            const std::string_view from = piece < pieces.size() ? std::string_view(pieces[piece]->data)
                                                                : std::string_view(kLastBlock, sizeof kLastBlock);
            const std::size_t n = std::min<std::size_t>(from.size() - offset, length - done);
            std::memcpy(out + done, from.data() + offset, n);
            done += n;
            offset += n;
            if (offset == from.size()) {
                ++piece;
                offset = 0;
            }
        }
        return static_cast<zip_int64_t>(done);
    }
};

zip_int64_t PieceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<PieceSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->piece = 0;
        source->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: return source->Read(static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
        if (!st) return -1;
        zip_stat_init(st);
        st->valid =
            ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        st->size = source->size;
        st->comp_size = source->packed;
        st->crc = source->crc;
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE: {
        // The source owns its state from the moment libzip took it.
        const std::unique_ptr<PieceSource> owned(source);
        return 0;
    }
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

zip_source_t* MemberSource(zip_t* zip, const PackageMember& member)
{
    if (member.pieces.empty()) return zip_source_buffer(zip, member.text.data(), member.text.size(), 0);
    auto state = std::make_unique<PieceSource>(member.pieces);
    zip_source_t* source = zip_source_function(zip, PieceCallback, state.get());
    if (source) state.release();
    return source;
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
    deflateEnd(&z);
    return piece;
}

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        FileIdentity unknown;
        unknown.known = false;
        return unknown;
    }
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.seconds = st.st_mtim.tv_sec;
    id.nanoseconds = st.st_mtim.tv_nsec;
    return id;
}

std::unique_ptr<ZipReader> ZipReader::Open(const std::filesystem::path& file, Opened* how)
{
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!zip) {
        if (how) *how = error == ZIP_ER_NOZIP ? Opened::NotAZip : Opened::Failed;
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
    const zip_int64_t index = zip_name_locate(m_zip, std::string(name).c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
    if (index < 0) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0) return std::nullopt;
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit) return std::nullopt;
    zip_file_t* member = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!member) return std::nullopt;
    std::string out;
    if (st.valid & ZIP_STAT_SIZE) out.reserve(static_cast<std::size_t>(st.size));
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(member, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;  // a damaged member, or one whose CRC does not match
            break;
        }
        if (n == 0) break;
        // The size the directory gives may lie: the bytes are counted.
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            ok = false;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    zip_fclose(member);
    if (!ok) return std::nullopt;
    return out;
}

PackageWrite WritePackage(const std::filesystem::path& file, const std::optional<FileIdentity>& expected,
                          const std::vector<PackageMember>& members, const std::vector<std::string>& removed)
{
    if (IdentityOf(file) != expected) return PackageWrite::Changed;
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), expected ? 0 : ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip) return error == ZIP_ER_EXISTS || error == ZIP_ER_NOENT ? PackageWrite::Changed : PackageWrite::Failed;
    // The file opened is the one expected (it may have been replaced meanwhile).
    if (IdentityOf(file) != expected) {
        zip_discard(zip);
        return PackageWrite::Changed;
    }
    for (const PackageMember& member : members) {
        zip_source_t* source = MemberSource(zip, member);
        if (!source || zip_file_add(zip, member.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (source) zip_source_free(source);
            zip_discard(zip);
            return PackageWrite::Failed;
        }
    }
    for (const std::string& name : removed) {
        const zip_int64_t index = zip_name_locate(zip, name.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
        if (index >= 0 && zip_delete(zip, static_cast<zip_uint64_t>(index)) != 0) {
            zip_discard(zip);
            return PackageWrite::Failed;
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return PackageWrite::Failed;
    }
    return PackageWrite::Written;
}

}  // namespace kestra::tables
