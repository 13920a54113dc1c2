/*
 * Turns the lines that describe a table's columns into columns of its header.
 * ReadColumnDefinitions takes lines from the buffer until an end mark and gives the others to
 * AddDefinedColumn, which cuts a line at '^' into name, caption, width, type, key and visibility.
 * The type code picks the kind through ColumnKindOfTypeCode; a code that is not listed there is
 * tried as the name of a dictionary.
 */
#include "terminal/tables/ColumnDefinitions.h"

#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/AutoBuffer.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::tables {

namespace {

// The parts are views into the text, so they must not outlive it. There is one part more than
// there are separators: "A^^B" gives "A", "" and "B", and an empty text gives one empty part,
// which is why f[0] can be read unchecked.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t at = 0;
    for (;;) {
        const size_t found = text.find(separator, at);
        parts.push_back(text.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
        if (found == std::string_view::npos) return parts;
        at = found + 1;
    }
}

// Decimals written in the width text after its first character: "12.4" gives 4.
int DecimalsOfWidth(std::string_view width)
{
    // The search starts at the second character, so ".5" gives -1, and so does an empty width.
    const size_t mark = width.find_first_of(".,", 1);
    return mark == std::string_view::npos ? -1 : kestra::AtoI(width.substr(mark + 1));
}

// "IMG=UpDownArrow" (any case) among the name=value settings of a type.
bool HasUpDownArrow(std::string_view settings)
{
    for (std::string_view item : Split(settings, ',')) {
        for (std::string_view pair : Split(item, ';')) {
            const size_t eq = pair.find('=');
            if (eq == std::string_view::npos) continue;
            if (cp1251::EqualNoCase(kestra::Trim(pair.substr(0, eq)), "IMG") &&
                cp1251::EqualNoCase(kestra::Trim(pair.substr(eq + 1)), "UpDownArrow")) {
                return true;
            }
        }
    }
    return false;
}

void AddDefinedColumn(std::string_view line, CTHeader& header, const EnumerationSource* enums)
{
    const std::vector<std::string_view> f = Split(line, '^');
    const std::string name = kestra::Trim(f[0]);
    if (name.empty()) return;
    const std::string caption = f.size() > 1 ? kestra::Trim(f[1]) : std::string();
    const std::string_view widthText = f.size() > 2 ? f[2] : std::string_view();
    std::string_view typeCode, typeSettings;
    if (f.size() > 3) {
        // "22!IMG=UpDownArrow" gives the code "22" and the settings after the mark; without a mark
        // the whole field is the code.
        const size_t bang = f[3].find('!');
        typeCode = f[3].substr(0, bang);
        if (bang != std::string_view::npos) typeSettings = f[3].substr(bang + 1);
    }
    // Any key text but "0" makes a key column; a missing one does not.
    const bool key = f.size() > 4 && f[4] != "0";
    const bool visible = !(f.size() > 5 && f[5] == "F");

    CEnumData* dictionary = nullptr;
    // An unlisted code with no source or no such dictionary falls back to text, so the column is
    // still added.
    int kind = typeCode.empty() ? kKindText : ColumnKindOfTypeCode(typeCode);
    if (kind < 0) {
        dictionary = enums ? enums->FindEnumeration(typeCode) : nullptr;
        kind = dictionary ? kKindEnumeration : kKindText;
    }
    // Counted before the column is added: the first column of an empty header gets position 0.
    const int position = header.GetColumnCount();
    CTColumn* column = header.AddColumn(name, caption, kestra::AtoI(widthText), kind, visible, key ? 0 : -1);
    column->SetText2(typeCode);
    column->SetFlags(HasUpDownArrow(typeSettings) ? 1 : 0);
    if (kind == kKindDecimal) column->SetDecimals(DecimalsOfWidth(widthText));
    if (dictionary) column->SetEnumData(dictionary);
    column->SetPosition(position);
}

}  // namespace

int ColumnKindOfTypeCode(std::string_view code)
{
    struct Entry {
        std::string_view code;
        int kind;
    };
    static constexpr Entry kKinds[] = {
        {"0", kKindText},    {"1", kKindInteger},    {"2", kKindAmount},         {"101", kKindAmount},
        {"3", kKindPrice},   {"4", kKindDate},       {"5", kKindTime},           {"22", kKindDecimal},
        {"120", kKindBoard}, {"121", kKindSecurity}, {"201", kKindPayCondition},
    };
    // Whole texts are compared, so "10" does not match "101".
    for (const Entry& e : kKinds) {
        if (e.code == code) return e.kind;
    }
    return -1;
}

bool ReadColumnDefinitions(CAutoBuffer& buffer, CTHeader& header, const EnumerationSource* enums)
{
    std::string line;
    while (buffer.ReadLine(line)) {
        if (line == "\x01") return false;
        if (line == "\x02") return true;
        AddDefinedColumn(line, header, enums);
    }
    // Running out of lines gives the same result as the 0x01 line, and the columns added so far
    // stay in the header.
    return false;
}

}  // namespace kestra::tables
