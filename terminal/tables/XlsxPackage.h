// The zip container of the .xlsx workbooks the table export writes: reading
// the members of a workbook file (through libzip), and bringing the file up
// to date by replacing, adding and removing members while every other member
// is copied over as its bytes lie in the file, never compressed again. A
// member the export writes often (a sheet) is put together from pieces
// deflated on their own, so that a write compresses again only the pieces
// that changed, and the pieces that did not are copied from the file as well.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIdentity.h"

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

// A file's identity, as the platform takes it.
using platform::FileIdentity;
using platform::IdentityFromStat;
using platform::IdentityOf;

// The members of a zip file, read.
class ZipReader {
public:
    // NotAZip: the file is not a zip at all; a zip cut short or damaged
    // cannot be opened (Failed).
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
    // The member's text handed over a slice at a time, for a member too large
    // to hold whole; false when it is missing, cannot be read whole, or
    // `take` refused a slice.
    bool ReadInSlices(std::string_view name, const std::function<bool(std::string_view)>& take) const;

private:
    explicit ZipReader(zip_t* zip) : m_zip(zip) {}
    zip_t* m_zip;
};

// A piece of a member written from pieces: deflated here (`held`), or bytes
// of the same member's compressed data in the file as it is now (from, length).
struct PackagePiece {
    const DeflatedPiece* held = nullptr;
    std::uint64_t from = 0, length = 0;
    std::uint32_t crc = 0;   // of the piece's text
    std::uint64_t size = 0;  // the length of its text
};

// One member to write: a text the writer compresses, or pieces (a final
// empty block ends them).
struct PackageMember {
    std::string name;
    std::string_view text;
    std::vector<PackagePiece> pieces;
};

enum class PackageWrite {
    Written,
    // Written; the file had other names (hard links): they keep the old file.
    WrittenOtherNamesKeepOld,
    Changed,   // the file is not the one expected: it is left as it is
    ReadOnly,  // the user may not write the file: it is left as it is
    // The file's owner or group cannot be given to the new file: it is left
    // as it is.
    OwnerNotKept,
    // No new file may be made in the folder: the file is left as it is, or
    // not made.
    FolderReadOnly,
    Failed,
};

// Writes the members into the file, in place of members of the same name,
// and removes the members named in `removed`; every other member is copied
// as its bytes lie. A file reached through symbolic links is written where
// they lead, and they stay. The new file is made beside that one, with its
// mode and owner, put on disk, and renamed over it only once it is whole:
// the file holds the old package or the new one whatever happens meanwhile.
// A file the user may not write, or one without a write permission for
// anyone, is never replaced.
// `expected`: the identity the file must still have; nullopt: there must be
// no file yet, and one is made. `written`: the identity of the file written.
PackageWrite WritePackage(const std::filesystem::path& file, const std::optional<FileIdentity>& expected,
                          const std::vector<PackageMember>& members, const std::vector<std::string>& removed,
                          std::optional<FileIdentity>* written = nullptr);

// Bytes [from, from + length) of a member's compressed data, as they lie in
// the file; nullopt when the file no longer has the identity expected, or
// has no such member or bytes.
std::optional<std::string> ReadStoredBytes(const std::filesystem::path& file, const FileIdentity& expected,
                                           std::string_view member, std::uint64_t from, std::uint64_t length);

// The text of a piece deflated on its own (see DeflatePiece), given its
// length and CRC; nullopt when the bytes do not give it.
std::optional<std::string> InflatePiece(std::string_view data, std::uint64_t size, std::uint32_t crc);

}  // namespace kestra::tables
