// The zip container of the .xlsx workbooks the table export writes. A member
// is put together from pieces deflated on their own, so that a sheet whose
// rows mostly stayed as they were is written from the pieces kept since the
// last write, and only the pieces that changed are compressed again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// One member of the zip file: its name and its pieces, in order.
struct ZipMember {
    std::string name;
    std::vector<const DeflatedPiece*> pieces;
};

// Writes the members, each deflated (its pieces followed by a final empty
// block), as a zip file at the path; false on a write error or when a member
// or the file would pass the 4 GiB of a zip without its 64-bit extension.
bool WriteZipFile(const std::string& utf8Path, const std::vector<ZipMember>& members);

}  // namespace kestra::tables
