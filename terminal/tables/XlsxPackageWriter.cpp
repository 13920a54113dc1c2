// Writing a workbook file: the zip's directory is read from the file as it
// is, every member the write does not change is copied into a new file beside
// it as its bytes lie (never inflated or compressed again), and the new file
// takes the old one's place whole, with its mode and owner.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <numeric>
#include <system_error>
#include <utility>

#include "platform/AtomicFile.h"
#include "terminal/tables/XlsxPackage.h"

namespace kestra::tables {

namespace {

constexpr std::uint32_t kZipLocalSignature = 0x04034b50;
constexpr std::uint32_t kZipCentralSignature = 0x02014b50;
constexpr std::uint32_t kZipEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZipNoValue = 0xFFFFFFFF;
constexpr std::size_t kZipLocalSize = 30, kZipCentralSize = 46, kZipEndSize = 22, kZip64EndSize = 56;
constexpr std::size_t kZipLocatorSize = 20;
// A directory larger than this is not a workbook's.
constexpr std::uint64_t kZipDirectoryLimit = 256u << 20;
// A final deflate block of fixed codes holding only its end: ends a member
// made of pieces.
constexpr char kZipLastBlock[] = {0x03, 0x00};

std::uint16_t Get16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t Get32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(Get16(b, at)) | static_cast<std::uint32_t>(Get16(b, at + 2)) << 16;
}
std::uint64_t Get64(std::string_view b, std::size_t at)
{
    return static_cast<std::uint64_t>(Get32(b, at)) | static_cast<std::uint64_t>(Get32(b, at + 4)) << 32;
}
void Put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}
void Put32(std::string& out, std::uint64_t v)
{
    Put16(out, static_cast<std::uint32_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint32_t>(v >> 16 & 0xFFFF));
}
void Set32(std::string& b, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}
void Set64(std::string& b, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

bool ReadAt(int fd, std::uint64_t offset, std::uint64_t length, std::string& out)
{
    out.assign(static_cast<std::size_t>(length), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SameZipName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// A member as the zip's directory gives it.
struct ZipEntry {
    std::string name;
    std::string record;            // its directory record, as the file holds it
    std::uint64_t offset = 0;      // of its local header
    std::uint64_t packed = 0;      // the length of its compressed data
    std::size_t offsetField = 42;  // where `record` gives the offset
    bool offset64 = false;         // there in eight bytes (zip64)
    std::uint64_t end = 0;         // where the bytes after it begin
};

struct ZipDirectory {
    std::vector<ZipEntry> entries;  // in the directory's order
    std::string comment;
};

// The zip64 extra field of a directory record gives, in this order, the
// values its fixed fields cannot hold.
bool ReadZip64Fields(ZipEntry& e, std::size_t extraFrom, std::size_t extraTo)
{
    const bool size64 = Get32(e.record, 24) == kZipNoValue;
    const bool packed64 = Get32(e.record, 20) == kZipNoValue;
    const bool offset64 = Get32(e.record, 42) == kZipNoValue;
    if (!size64 && !packed64 && !offset64) return true;
    for (std::size_t x = extraFrom; x + 4 <= extraTo;) {
        const std::uint16_t id = Get16(e.record, x);
        const std::size_t to = x + 4 + Get16(e.record, x + 2);
        if (to > extraTo) return false;
        if (id != 1) {
            x = to;
            continue;
        }
        std::size_t f = x + 4;
        if (size64) f += 8;
        if (packed64) {
            if (f + 8 > to) return false;
            e.packed = Get64(e.record, f);
            f += 8;
        }
        if (offset64) {
            if (f + 8 > to) return false;
            e.offset = Get64(e.record, f);
            e.offsetField = f;
            e.offset64 = true;
        }
        return f <= to;
    }
    return false;
}

std::optional<ZipDirectory> ReadZipDirectory(int fd, std::uint64_t fileSize)
{
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kZipEndSize + 0xFFFF));
    std::string tail;
    if (tailSize < kZipEndSize || !ReadAt(fd, fileSize - tailSize, tailSize, tail)) return std::nullopt;
    // The end record, its comment reaching no further than the file.
    std::size_t at = std::string::npos;
    for (std::size_t i = tailSize - kZipEndSize + 1; i-- > 0;)
        if (Get32(tail, i) == kZipEndSignature && i + kZipEndSize + Get16(tail, i + 20) <= tailSize) {
            at = i;
            break;
        }
    if (at == std::string::npos) return std::nullopt;
    const std::uint64_t endAt = fileSize - tailSize + at;
    // A zip split in parts is not a workbook's.
    if (Get16(tail, at + 4) != 0 || Get16(tail, at + 6) != 0) return std::nullopt;
    ZipDirectory directory;
    directory.comment = tail.substr(at + kZipEndSize, Get16(tail, at + 20));
    std::uint64_t count = Get16(tail, at + 10), size = Get32(tail, at + 12), start = Get32(tail, at + 16);
    std::uint64_t directoryEnd = endAt;
    std::string locator;
    if ((count == 0xFFFF || size == kZipNoValue || start == kZipNoValue) && endAt >= kZipLocatorSize &&
        ReadAt(fd, endAt - kZipLocatorSize, kZipLocatorSize, locator) && Get32(locator, 0) == kZip64LocatorSignature) {
        const std::uint64_t end64 = Get64(locator, 8);
        std::string record;
        if (end64 > endAt || !ReadAt(fd, end64, kZip64EndSize, record) || Get32(record, 0) != kZip64EndSignature)
            return std::nullopt;
        count = Get64(record, 32);
        size = Get64(record, 40);
        start = Get64(record, 48);
        directoryEnd = end64;
    }
    if (start > directoryEnd || size > directoryEnd - start || size > kZipDirectoryLimit) return std::nullopt;
    std::string records;
    if (!ReadAt(fd, start, size, records)) return std::nullopt;
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (pos + kZipCentralSize > records.size() || Get32(records, pos) != kZipCentralSignature) return std::nullopt;
        const std::size_t nameLength = Get16(records, pos + 28);
        const std::size_t extraLength = Get16(records, pos + 30);
        const std::size_t length = kZipCentralSize + nameLength + extraLength + Get16(records, pos + 32);
        if (pos + length > records.size()) return std::nullopt;
        ZipEntry e;
        e.record = records.substr(pos, length);
        e.name = e.record.substr(kZipCentralSize, nameLength);
        e.packed = Get32(e.record, 20);
        e.offset = Get32(e.record, 42);
        if (!ReadZip64Fields(e, kZipCentralSize + nameLength, kZipCentralSize + nameLength + extraLength))
            return std::nullopt;
        directory.entries.push_back(std::move(e));
        pos += length;
    }
    // Each member's bytes run up to the next member's, or to the directory.
    std::vector<std::size_t> order(directory.entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return directory.entries[a].offset < directory.entries[b].offset; });
    for (std::size_t k = 0; k < order.size(); ++k) {
        ZipEntry& e = directory.entries[order[k]];
        e.end = k + 1 < order.size() ? directory.entries[order[k + 1]].offset : start;
        if (e.end < e.offset || e.end - e.offset < kZipLocalSize) return std::nullopt;
    }
    return directory;
}

const ZipEntry* FindEntry(const ZipDirectory& directory, std::string_view name)
{
    for (const ZipEntry& e : directory.entries)
        if (SameZipName(e.name, name)) return &e;
    return nullptr;
}

// Where the member's compressed data begins, checked against its header.
std::optional<std::uint64_t> DataStart(int fd, const ZipEntry& e)
{
    std::string header;
    if (!ReadAt(fd, e.offset, kZipLocalSize, header) || Get32(header, 0) != kZipLocalSignature) return std::nullopt;
    const std::uint64_t start = e.offset + kZipLocalSize + Get16(header, 26) + Get16(header, 28);
    if (start > e.end || e.packed > e.end - start) return std::nullopt;
    return start;
}

// The new content of a workbook file, made beside it (see AtomicFileWriter):
// the many small writes of a package are gathered, and bytes of the old file
// are copied in the kernel where it can.
class NewPackageFile {
public:
    bool Open(const std::filesystem::path& target, mode_t mode) { return m_file.Open(target, mode); }
    // Why Open failed: the folder takes no new file.
    bool FolderRefused() const
    {
        const std::error_code e = m_file.Error();
        return e == std::errc::permission_denied || e == std::errc::operation_not_permitted ||
               e == std::errc::read_only_file_system;
    }
    int Fd() const { return m_file.Fd(); }
    std::uint64_t Position() const { return m_position + m_buffer.size(); }

    bool Write(std::string_view bytes)
    {
        m_buffer.append(bytes);
        return m_buffer.size() < (1u << 20) || Drain();
    }

    // Copies bytes of another file here, in the kernel where it can.
    bool Copy(int from, std::uint64_t offset, std::uint64_t length)
    {
        if (!Drain()) return false;
        loff_t in = static_cast<loff_t>(offset);
        while (length > 0 && m_copyInKernel) {
            const ssize_t n = ::copy_file_range(from, &in, Fd(), nullptr, static_cast<std::size_t>(length), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                m_copyInKernel = false;
                break;
            }
            if (n <= 0) return false;
            length -= static_cast<std::uint64_t>(n);
            m_position += static_cast<std::uint64_t>(n);
        }
        std::string slice;
        while (length > 0) {
            const std::uint64_t n = std::min<std::uint64_t>(length, 1u << 20);
            if (!ReadAt(from, static_cast<std::uint64_t>(in), n, slice) || !Write(slice) || !Drain()) return false;
            in += static_cast<loff_t>(n);
            length -= n;
        }
        return true;
    }

    // The bytes, and the size that reads them back, on disk.
    bool Finish() { return Drain() && m_file.Sync(); }

    enum class Placed { Ok, Exists, Failed };
    // Puts the file at its target: over the file there, or only where there is none.
    Placed Place(bool replace)
    {
        if (replace ? m_file.Commit() : m_file.CommitNew()) return Placed::Ok;
        return !replace && m_file.Error() == std::errc::file_exists ? Placed::Exists : Placed::Failed;
    }

private:
    bool Drain()
    {
        if (!m_file.Write(m_buffer)) return false;
        m_position += m_buffer.size();
        m_buffer.clear();
        return true;
    }

    platform::AtomicFileWriter m_file;
    bool m_copyInKernel = true;
    std::string m_buffer;
    std::uint64_t m_position = 0;
};

// The path symbolic links lead to (the path itself when it is none): the
// file is written where they lead, and they stay.
std::filesystem::path FollowLinks(std::filesystem::path path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
        if (ec) return path;
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return path;
}

// A file nobody has a write permission for is the trader's "read-only",
// whoever the terminal runs as; otherwise the system decides.
bool MayWrite(const std::filesystem::path& file, const struct stat& st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

void DosTimeNow(std::uint32_t& time, std::uint32_t& date)
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    if (t.tm_year < 80) {
        time = 0;
        date = 1 << 5 | 1;
        return;
    }
    time = static_cast<std::uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    date = static_cast<std::uint32_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

std::string DeflateWhole(std::string_view text)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string();
}

// Writes one member the package changes, and its directory record.
class MemberWriter {
public:
    MemberWriter(NewPackageFile& out, int oldFd, const ZipDirectory* old) : m_out(out), m_oldFd(oldFd), m_old(old)
    {
        DosTimeNow(m_time, m_date);
    }

    bool Write(const PackageMember& member, std::string& directory)
    {
        std::uint32_t crc = static_cast<std::uint32_t>(crc32_z(0, nullptr, 0));
        std::uint64_t size = 0, packed = 0;
        std::string deflated;
        if (member.pieces.empty()) {
            deflated = DeflateWhole(member.text);
            if (deflated.empty()) return false;
            crc = static_cast<std::uint32_t>(
                crc32_z(crc, reinterpret_cast<const Bytef*>(member.text.data()), member.text.size()));
            size = member.text.size();
            packed = deflated.size();
        } else {
            for (const PackagePiece& piece : member.pieces) {
                crc = static_cast<std::uint32_t>(crc32_combine64(crc, piece.crc, static_cast<z_off64_t>(piece.size)));
                size += piece.size;
                packed += piece.held ? piece.held->data.size() : piece.length;
            }
            packed += sizeof kZipLastBlock;
        }
        const std::uint64_t at = m_out.Position();
        if (size >= kZipNoValue || packed >= kZipNoValue || at >= kZipNoValue || member.name.size() > 0xFFFF)
            return false;
        // Names beyond ASCII are marked as UTF-8.
        const bool utf8 = std::any_of(member.name.begin(), member.name.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        std::string header;
        Put32(header, kZipLocalSignature);
        Put16(header, 20);  // the version a reader needs: deflate
        Put16(header, utf8 ? 1u << 11 : 0);
        Put16(header, 8);  // deflated
        Put16(header, m_time);
        Put16(header, m_date);
        Put32(header, crc);
        Put32(header, packed);
        Put32(header, size);
        Put16(header, static_cast<std::uint32_t>(member.name.size()));
        Put16(header, 0);
        header += member.name;
        if (!m_out.Write(header)) return false;
        if (member.pieces.empty()) {
            if (!m_out.Write(deflated)) return false;
        } else if (!WritePieces(member)) {
            return false;
        }
        std::string record;
        Put32(record, kZipCentralSignature);
        Put16(record, 20);  // made by: MS-DOS attributes, version 2.0
        // The version needed up to the extra field's length, as in the header.
        record += header.substr(4, kZipLocalSize - 4);
        Put16(record, 0);  // comment
        Put16(record, 0);  // disk
        Put16(record, 0);  // internal attributes
        Put32(record, 0);  // external attributes
        Put32(record, at);
        record += member.name;
        directory += record;
        return true;
    }

private:
    bool WritePieces(const PackageMember& member)
    {
        // Pieces that lie in the file lie in the member of that name there:
        // runs of them that follow each other there are copied at once.
        const ZipEntry* old = m_old ? FindEntry(*m_old, member.name) : nullptr;
        std::optional<std::uint64_t> base;
        std::uint64_t runFrom = 0, runLength = 0;
        const auto copyRun = [&] {
            const bool ok = runLength == 0 || m_out.Copy(m_oldFd, *base + runFrom, runLength);
            runLength = 0;
            return ok;
        };
        for (const PackagePiece& piece : member.pieces) {
            if (piece.held) {
                if (!copyRun() || !m_out.Write(piece.held->data)) return false;
                continue;
            }
            if (!old) return false;
            if (!base && !(base = DataStart(m_oldFd, *old))) return false;
            if (piece.from > old->packed || piece.length > old->packed - piece.from) return false;
            if (runLength > 0 && runFrom + runLength == piece.from) {
                runLength += piece.length;
                continue;
            }
            if (!copyRun()) return false;
            runFrom = piece.from;
            runLength = piece.length;
        }
        return copyRun() && m_out.Write(std::string_view(kZipLastBlock, sizeof kZipLastBlock));
    }

    NewPackageFile& m_out;
    int m_oldFd;
    const ZipDirectory* m_old;
    std::uint32_t m_time = 0, m_date = 0;
};

struct FdCloser {
    int fd = -1;
    ~FdCloser()
    {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

PackageWrite WritePackage(const std::filesystem::path& file, const std::optional<FileIdentity>& expected,
                          const std::vector<PackageMember>& members, const std::vector<std::string>& removed,
                          std::optional<FileIdentity>* written)
{
    const std::filesystem::path target = FollowLinks(file);
    NewPackageFile out;
    FdCloser old;
    bool otherNames = false;  // the file has names beside this one
    std::optional<ZipDirectory> directory;
    if (expected) {
        old.fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (old.fd < 0) return errno == ENOENT || errno == ENOTDIR ? PackageWrite::Changed : PackageWrite::Failed;
        struct stat st {};
        if (::fstat(old.fd, &st) != 0) return PackageWrite::Failed;
        // The file opened is the one expected (it may have been replaced meanwhile).
        if (IdentityFromStat(st) != *expected) return PackageWrite::Changed;
        if (!MayWrite(target, st)) return PackageWrite::ReadOnly;
        otherNames = st.st_nlink > 1;
        directory = ReadZipDirectory(old.fd, static_cast<std::uint64_t>(st.st_size));
        if (!directory) return PackageWrite::Failed;
        if (!out.Open(target, S_IRUSR | S_IWUSR))
            return out.FolderRefused() ? PackageWrite::FolderReadOnly : PackageWrite::Failed;
        // The new file is the trader's as the old one was: a file whose owner
        // cannot be kept is not replaced.
        struct stat made {};
        if (::fstat(out.Fd(), &made) != 0) return PackageWrite::Failed;
        if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) && ::fchown(out.Fd(), st.st_uid, st.st_gid) != 0)
            return errno == EPERM ? PackageWrite::OwnerNotKept : PackageWrite::Failed;
        if (::fchmod(out.Fd(), st.st_mode & 07777) != 0) return PackageWrite::Failed;
    } else {
        if (IdentityOf(target)) return PackageWrite::Changed;
        if (!out.Open(target, 0666)) return out.FolderRefused() ? PackageWrite::FolderReadOnly : PackageWrite::Failed;
    }

    MemberWriter writer(out, old.fd, directory ? &*directory : nullptr);
    std::string central;
    std::uint64_t count = 0;
    std::vector<bool> done(members.size());
    const auto memberNamed = [&](std::string_view name) -> int {
        for (std::size_t i = 0; i < members.size(); ++i)
            if (SameZipName(members[i].name, name)) return static_cast<int>(i);
        return -1;
    };
    if (directory) {
        for (const ZipEntry& e : directory->entries) {
            if (std::any_of(removed.begin(), removed.end(),
                            [&](const std::string& r) { return SameZipName(r, e.name); }))
                continue;
            // A member written takes the place of the first one of its name.
            if (const int m = memberNamed(e.name); m >= 0) {
                if (done[m]) continue;
                if (!writer.Write(members[m], central)) return PackageWrite::Failed;
                done[m] = true;
                ++count;
                continue;
            }
            const std::uint64_t at = out.Position();
            if (!DataStart(old.fd, e) || !out.Copy(old.fd, e.offset, e.end - e.offset)) return PackageWrite::Failed;
            std::string record = e.record;
            if (e.offset64) {
                Set64(record, e.offsetField, at);
            } else {
                if (at >= kZipNoValue) return PackageWrite::Failed;
                Set32(record, 42, at);
            }
            central += record;
            ++count;
        }
    }
    for (std::size_t i = 0; i < members.size(); ++i)
        if (!done[i]) {
            if (!writer.Write(members[i], central)) return PackageWrite::Failed;
            ++count;
        }
    const std::uint64_t start = out.Position();
    const std::string comment = directory ? directory->comment : std::string();
    if (count > 0xFFFF || start >= kZipNoValue || central.size() >= kZipNoValue) return PackageWrite::Failed;
    std::string end;
    Put32(end, kZipEndSignature);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<std::uint32_t>(count));
    Put16(end, static_cast<std::uint32_t>(count));
    Put32(end, central.size());
    Put32(end, start);
    Put16(end, static_cast<std::uint32_t>(comment.size()));
    end += comment;
    if (!out.Write(central) || !out.Write(end) || !out.Finish()) return PackageWrite::Failed;

    // The identity the file keeps when it takes its name.
    struct stat made {};
    const std::optional<FileIdentity> identity =
        ::fstat(out.Fd(), &made) == 0 ? std::optional(IdentityFromStat(made)) : std::nullopt;
    // Another program may have saved the file while this one was written.
    if (expected && IdentityOf(target) != expected) return PackageWrite::Changed;
    switch (out.Place(expected.has_value())) {
    case NewPackageFile::Placed::Ok: break;
    case NewPackageFile::Placed::Exists: return PackageWrite::Changed;
    case NewPackageFile::Placed::Failed: return PackageWrite::Failed;
    }
    platform::FlushFolder(target.has_parent_path() ? target.parent_path() : std::filesystem::path("."));
    if (written) *written = identity;
    // A new file takes the name: the file's other names stay on the old one.
    return otherNames ? PackageWrite::WrittenOtherNamesKeepOld : PackageWrite::Written;
}

std::optional<std::string> ReadStoredBytes(const std::filesystem::path& file, const FileIdentity& expected,
                                           std::string_view member, std::uint64_t from, std::uint64_t length)
{
    FdCloser fd;
    fd.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || IdentityFromStat(st) != expected) return std::nullopt;
    const auto directory = ReadZipDirectory(fd.fd, static_cast<std::uint64_t>(st.st_size));
    const ZipEntry* entry = directory ? FindEntry(*directory, member) : nullptr;
    const auto start = entry ? DataStart(fd.fd, *entry) : std::nullopt;
    if (!start || from > entry->packed || length > entry->packed - from) return std::nullopt;
    std::string bytes;
    if (!ReadAt(fd.fd, *start + from, length, bytes)) return std::nullopt;
    return bytes;
}

}  // namespace kestra::tables
