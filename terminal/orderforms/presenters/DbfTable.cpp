/*
 * Reads a dBASE table kept whole in memory. Load fetches the bytes, and Parse checks the header,
 * gathers the fields and counts the records that are really there. Deleted and Value then cut from
 * the kept bytes by the sizes Parse stored, and the record count guards both: it stays 0 until a
 * parse succeeds.
 */
#include "terminal/orderforms/presenters/DbfTable.h"

#include <optional>

#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/FilePath.h"

namespace kestra::orderforms {

namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kDescriptorBytes = 32;
constexpr char kDescriptorsEnd = '\x0D';

// Goes through unsigned char, since a plain char of 0x80 or more may be negative and would spoil
// the shifts that join bytes.
unsigned Byte(const std::string& s, std::size_t at) { return static_cast<unsigned char>(s[at]); }

}  // namespace

bool DbfTable::Load(const std::string& path, std::string& error)
{
    // A pipe or a device chosen as the file is not waited on.
    std::optional<std::string> bytes = platform::ReadWholeFile(platform::FilePath(path));
    if (!bytes) {
        error = "cannot open " + path;
        return false;
    }
    return Parse(std::move(*bytes), error);
}

bool DbfTable::Parse(std::string bytes, std::string& error)
{
    // The count is set again only at the very end, so a failed parse leaves no records, though
    // fields read before the failure may remain.
    m_fields.clear();
    m_count = 0;
    m_bytes = std::move(bytes);
    const std::string& b = m_bytes;
    if (b.size() < kHeaderBytes + 1) {
        error = "too short for a dBASE header";
        return false;
    }
    // Only the low three bits are the version; a first byte of 0x83 has another flag set and still
    // passes as 3.
    const unsigned version = Byte(b, 0) & 0x07;
    if (version != 3 && version != 4) {
        error = "not a dBASE III or IV table";
        return false;
    }
    // Numbers are stored low byte first: 0x61 0x01 reads as 97 + 256 = 353.
    const std::uint32_t count = Byte(b, 4) | Byte(b, 5) << 8 | Byte(b, 6) << 16 | Byte(b, 7) << 24;
    m_headerSize = static_cast<int>(Byte(b, 8) | Byte(b, 9) << 8);
    m_recordSize = static_cast<int>(Byte(b, 10) | Byte(b, 11) << 8);
    int offset = 0;
    std::size_t at = kHeaderBytes;
    for (; at < b.size() && b[at] != kDescriptorsEnd; at += kDescriptorBytes) {
        if (at + kDescriptorBytes > b.size()) {
            error = "field descriptors cut short";
            return false;
        }
        Field f;
        f.name = b.substr(at, 11);
        f.name.resize(f.name.find('\0') == std::string::npos ? f.name.size() : f.name.find('\0'));
        f.type = b[at + 11];
        f.length = static_cast<int>(Byte(b, at + 16));
        f.offset = offset;
        offset += f.length;
        m_fields.push_back(std::move(f));
    }
    // With fields of 10 and 8 bytes the end mark is at 96, so the header must be at least 97 bytes
    // and a record at least 19, flag included. This also keeps the record size above zero for the
    // division below.
    if (at >= b.size() || m_fields.empty() || m_recordSize < offset + 1 || m_headerSize < static_cast<int>(at + 1)) {
        error = "no valid field list";
        return false;
    }
    // A file cut short holds only the records that are whole.
    const std::size_t room =
        b.size() > static_cast<std::size_t>(m_headerSize)
            ? (b.size() - static_cast<std::size_t>(m_headerSize)) / static_cast<std::size_t>(m_recordSize)
            : 0;
    // The smaller of the two counts wins: a header claiming 100 records of 19 bytes after 97
    // header bytes, in a file of 1000, gives 903 / 19 = 47.
    m_count = static_cast<int>(std::min<std::size_t>(count, room));
    return true;
}

int DbfTable::FieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (cp1251::EqualNoCase(m_fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

// A record number out of range counts as deleted, so a caller that skips deleted records skips it
// too.
bool DbfTable::Deleted(int record) const
{
    if (record < 0 || record >= m_count) return true;
    return m_bytes[static_cast<std::size_t>(m_headerSize + record * m_recordSize)] == '*';
}

std::string DbfTable::Value(int record, int field) const
{
    if (record < 0 || record >= m_count || field < 0 || field >= static_cast<int>(m_fields.size())) return {};
    const Field& f = m_fields[static_cast<std::size_t>(field)];
    // The 1 steps over the delete flag, which field offsets leave out.
    return m_bytes.substr(static_cast<std::size_t>(m_headerSize + record * m_recordSize + 1 + f.offset),
                          static_cast<std::size_t>(f.length));
}

}  // namespace kestra::orderforms
