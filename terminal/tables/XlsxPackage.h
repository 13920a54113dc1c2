// The zip container of the .xlsx workbooks the table export writes, through
// libzip: reading the members of a workbook file, and bringing the file up to
// date by replacing, adding and removing members while every other member is
// copied over as it is. A member the export writes often (a sheet) is put
// together from pieces deflated on their own, so that a write compresses
// again only the pieces that changed.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct zip zip_t;

namespace kestra::tables {

// A text deflated on its own: a raw deflate stream ended at a byte boundary
// and not final, so that pieces can follow each other in one member; with
// the CRC-32 and the length of the text.
struct DeflatedPiece {
    std::string data;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};
DeflatedPiece DeflatePiece(std::string_view text);

// What tells one state of a file on disk from another: any write of the
// file, or another file put in its place, changes it.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t seconds = 0, nanoseconds = 0;
    bool known = true;  // false: the file is there but could not be looked at
    friend bool operator==(const FileIdentity& a, const FileIdentity& b)
    {
        return a.known && b.known && a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
    }
};
// nullopt: there is no such file.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& file);

// The members of a zip file, read.
class ZipReader {
public:
    enum class Opened { Ok, NotAZip, Failed };
    static std::unique_ptr<ZipReader> Open(const std::filesystem::path& file, Opened* how);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    std::vector<std::string> Names() const;
    // A member found by its name without regard to case (as the package's
    // part names are); nullopt when it is missing, cannot be read whole or
    // is longer than `limit` bytes.
    std::optional<std::string> Read(std::string_view name, std::size_t limit) const;

private:
    explicit ZipReader(zip_t* zip) : m_zip(zip) {}
    zip_t* m_zip;
};

// One member to write: a text the writer compresses, or pieces compressed
// already (a final empty block ends them).
struct PackageMember {
    std::string name;
    std::string_view text;
    std::vector<const DeflatedPiece*> pieces;
};

enum class PackageWrite {
    Written,
    Changed,  // the file is not the one expected: it is left as it is
    Failed,
};

// Writes the members into the file, in place of members of the same name,
// and removes the members named in `removed`; every other member is copied
// as it is. The file is replaced whole only once the new one is written.
// `expected`: the identity the file must still have; nullopt: there must be
// no file yet, and one is made.
PackageWrite WritePackage(const std::filesystem::path& file, const std::optional<FileIdentity>& expected,
                          const std::vector<PackageMember>& members, const std::vector<std::string>& removed);

}  // namespace kestra::tables
