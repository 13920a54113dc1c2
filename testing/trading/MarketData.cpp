/*
 * Reads the market data text into reference blocks, dictionaries and table descriptions.
 * ParseTextFile loads the bytes, and ParseMarketData converts them from UTF-8 to CP1251 and goes
 * through them line by line. A section line opens a new block and sets the kind, and the lines
 * after it go to the block opened last. The first error stops the parse with its line number, to
 * which ParseTextFile adds the file's path.
 */
#include "testing/trading/MarketData.h"

#include "platform/Cp1251.h"
#include "terminal/core/AtomicFile.h"
#include "terminal/core/StrUtils.h"

#include <algorithm>

namespace kestra::testing {

namespace {

// "word=value" with a word of letters and underscores: an attribute line.
bool SplitAttribute(std::string_view line, std::string_view* word, std::string_view* value)
{
    // The first '=' splits the line, so a value may hold more of them: "description=a=b" gives
    // "description" and "a=b". A '^' or a digit before the '=' makes the line a plain row.
    const auto eq = line.find('=');
    if (eq == 0 || eq == std::string_view::npos) return false;
    for (char c : line.substr(0, eq))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')) return false;
    *word = line.substr(0, eq);
    *value = line.substr(eq + 1);
    return true;
}

// A wire value may hold no line end or NUL.
bool Clean(std::string_view text)
{
    // The length 3 is given because the NUL in the literal would otherwise end the set early.
    return text.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

}  // namespace

// Gives the first column of that name, or -1, which callers must check before they index a row.
int ReferenceBlock::ColumnIndex(std::string_view column) const
{
    const auto it = std::find(columns.begin(), columns.end(), column);
    return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
}

bool TableDef::Keyed() const
{
    return std::any_of(columns.begin(), columns.end(), [](const ColumnDef& c) { return c.key; });
}

int TableDef::ColumnIndex(std::string_view column) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column) return static_cast<int>(i);
    return -1;
}

// The pointer goes into the references vector, so it is valid only until that vector changes.
// Reference names may repeat in the file, and the first block wins.
const ReferenceBlock* MarketData::FindReference(std::string_view name) const
{
    for (const auto& r : references)
        if (r.name == name) return &r;
    return nullptr;
}

const TableDef* MarketData::FindTable(std::string_view name) const
{
    for (const auto& t : tables)
        if (t.name == name) return &t;
    return nullptr;
}

// Fields are read by position, and missing ones leave width 0 and no key. "Price^Price^16^3^0^T"
// gives name "Price", width 16 and no key, as field 4 is "0"; another non-empty text there makes
// the column a key. The first field can be read unchecked because SplitAt returns at least one.
ColumnDef ParseColumnDef(std::string_view line)
{
    const auto fields = SplitAt(line, '^');
    ColumnDef c;
    c.line = std::string(line);
    c.name = kestra::Trim(fields[0]);
    c.width = fields.size() > 2 ? kestra::AtoI(fields[2]) : 0;
    c.key = fields.size() > 4 && !fields[4].empty() && fields[4] != "0";
    return c;
}

bool ParseMarketData(std::string_view utf8, MarketData* out, std::string* error)
{
    // Must stay alive for the whole loop: the line, word and value views all point into it.
    const std::string text = cp1251::FromUtf8(utf8);
    MarketData data;
    enum class Kind { None, Reference, Dictionary, Table } kind = Kind::None;
    int lineNo = 0;
    std::string_view rest = text;
    // Returns false so that each check can report and leave in one statement.
    auto fail = [&](std::string_view why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + std::string(why);
        return false;
    };
    while (!rest.empty()) {
        ++lineNo;
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Skipped lines are still counted, so error numbers match the file. A row cannot start
        // with '#' in any section.
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Also refuses a lone "[", so the line has at least two characters and size() - 2
            // below cannot wrap.
            if (line.back() != ']') return fail("a section line ends with ']'");
            const std::string head = kestra::Trim(line.substr(1, line.size() - 2));
            // "[table DEALS_TIME]" gives the word "table" and the name "DEALS_TIME"; without a
            // blank the name stays empty and is refused.
            const auto blank = head.find(' ');
            const std::string word = head.substr(0, blank);
            const std::string name = blank == std::string::npos ? std::string() : kestra::Trim(head.substr(blank + 1));
            if (name.empty()) return fail("a section names its block");
            if (word == "reference") {
                kind = Kind::Reference;
                data.references.push_back({name, {}, {}});
            } else if (word == "dictionary") {
                kind = Kind::Dictionary;
                data.dictionaries.push_back({name, {}});
            } else if (word == "table") {
                if (data.FindTable(name)) return fail("table " + name + " is described twice");
                kind = Kind::Table;
                data.tables.push_back({});
                data.tables.back().name = name;
            } else {
                return fail("unknown section kind " + word);
            }
            continue;
        }
        // One CR at the end was already removed as part of a CRLF line end, so a CR found here is
        // a stray one.
        if (!Clean(line)) return fail("a line holds a CR or NUL");
        std::string_view word, value;
        const bool attribute = SplitAttribute(line, &word, &value);
        switch (kind) {
        case Kind::None: return fail("data before the first section");
        case Kind::Reference:
            // Several "columns" lines add to one list. Other "word=value" lines in a reference are
            // kept as rows.
            if (attribute && word == "columns")
                for (std::string_view column : SplitAt(value, '^'))
                    data.references.back().columns.emplace_back(column);
            else
                data.references.back().rows.emplace_back(line);
            break;
        case Kind::Dictionary: data.dictionaries.back().lines.emplace_back(line); break;
        case Kind::Table: {
            TableDef& t = data.tables.back();
            if (attribute && word == "description") {
                t.description = std::string(value);
            } else if (attribute && word == "flags") {
                t.flags = std::string(value);
            } else if (attribute && word == "feed") {
                if (value != "instruments") return fail("unknown feed " + std::string(value));
                t.feed = std::string(value);
            } else if (attribute && word == "column") {
                ColumnDef c = ParseColumnDef(value);
                if (c.name.empty()) return fail("a column has a name");
                t.columns.push_back(std::move(c));
            } else if (attribute) {
                // Unlike in a reference, a table line shaped like "word=value" is never taken as a
                // row, so a misspelled attribute is reported.
                return fail("unknown table attribute " + std::string(word));
            } else {
                if (t.columns.empty()) return fail("table rows come after the columns");
                t.rows.emplace_back(line);
            }
            break;
        }
        }
    }
    // Can only be checked once the whole text is read, since columns may come anywhere in a
    // section. The line number is then that of the last line, so the message names the table.
    for (const auto& t : data.tables)
        if (t.columns.empty()) return fail("table " + t.name + " has no columns");
    *out = std::move(data);
    return true;
}

// Gives one field more than there are separators and keeps empty ones: "a^^b" gives "a", "" and
// "b", and an empty text gives one empty field. The views point into the caller's text, which must
// outlive them.
std::vector<std::string_view> SplitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> out;
    for (;;) {
        const auto at = text.find(separator);
        out.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return out;
        text.remove_prefix(at + 1);
    }
}

bool ParseTextFile(const std::filesystem::path& file, std::string* error,
                   const std::function<bool(std::string_view bytes, std::string* error)>& parse)
{
    std::error_code ec;
    const auto bytes = kestra::ReadWholeFile(file, &ec);
    std::string message;
    // When the read fails, the comma expression stores the system's message and yields false, so
    // both kinds of failure reach the same error line below.
    if (bytes ? parse(*bytes, &message) : (message = ec.message(), false)) return true;
    if (error) *error = file.string() + ": " + message;
    return false;
}

bool LoadMarketData(const std::filesystem::path& file, MarketData* out, std::string* error)
{
    return ParseTextFile(file, error,
                         [&](std::string_view bytes, std::string* e) { return ParseMarketData(bytes, out, e); });
}

}  // namespace kestra::testing
