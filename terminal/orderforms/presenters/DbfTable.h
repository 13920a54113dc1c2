// A small reader of dBASE tables (versions III and IV): the 32-byte header,
// the 32-byte field descriptors ended by 0x0D, and fixed-width records each
// led by its delete flag. Values come back as the raw field text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::orderforms {

class DbfTable {
public:
    struct Field {
        std::string name;
        char type = 'C';
        int offset = 0;  // within the record, after the delete flag
        int length = 0;
    };

    // Reads the whole file; false with the reason when it is no dBASE table.
    bool Load(const std::string& path, std::string& error);
    // The same from bytes already read.
    bool Parse(std::string bytes, std::string& error);

    int RecordCount() const { return m_count; }
    const std::vector<Field>& Fields() const { return m_fields; }
    // The field of that name, ignoring case, or -1.
    int FieldIndex(std::string_view name) const;
    bool Deleted(int record) const;
    // The field's text as stored (character fields padded on the right, numbers on the left).
    std::string Value(int record, int field) const;

private:
    std::string m_bytes;
    std::vector<Field> m_fields;
    int m_count = 0;
    int m_headerSize = 0;
    int m_recordSize = 0;
};

}  // namespace kestra::orderforms
