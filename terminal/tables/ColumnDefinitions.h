// Reading a server table's column definitions (one '^'-separated line per
// column) into its header.
#pragma once
#include <string_view>

class CAutoBuffer;
class CEnumData;
class CTHeader;

namespace kestra::tables {

// Where the dictionaries named by enumeration columns are found (the data
// store's dictionaries).
class EnumerationSource {
public:
    virtual ~EnumerationSource() = default;
    // The dictionary of that name, or null; it must outlive the table.
    virtual CEnumData* FindEnumeration(std::string_view name) const = 0;
};

// The column kind of a server type code: a known code gives its kind; any
// other text (also "0" written otherwise) names a dictionary and gives -1.
int ColumnKindOfTypeCode(std::string_view code);

// Adds the columns defined by the lines up to a line made of 0x01 (end of
// this table) or 0x02 (end of all tables), consuming them. True only when
// the 0x02 line ended them.
bool ReadColumnDefinitions(CAutoBuffer& buffer, CTHeader& header, const EnumerationSource* enums);

}  // namespace kestra::tables
