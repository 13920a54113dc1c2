// Table, chart and news window settings: their text forms and the reading
// and writing of a window's own, plain and template sections.
#include "terminal/core/WindowSettings.h"

#include "platform/Cp1251.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace {

// One field of a stored text, read by its row. An empty field is not given:
// the row's default, silently. A field that is no number or lies outside the
// row's limits is named in `notes` (when given), as an entry left out of its
// list when `entry` says so.
kestra::StoredValue ReadField(const kestra::StoredSetting& setting, const std::string& field, std::string_view section,
                              std::vector<std::string>* notes, bool entry = false)
{
    // The result is Missing, not Taken, so a caller that checks how can tell a default from a
    // stored value.
    if (field.empty()) return {setting.def, kestra::StoredRead::Missing};
    const kestra::StoredValue read = kestra::ReadStoredValue(setting, &field);
    if (notes && kestra::Untaken(read.how))
        notes->push_back(entry ? kestra::StoredEntryNote(section, setting, field, read.how)
                               : kestra::StoredValueNote(section, setting, field, read.how));
    return read;
}

// A row with the default a table, a font or a column gives it.
kestra::StoredSetting WithDefault(kestra::StoredSetting setting, double def)
{
    // The row came by value, so the shared one keeps its own default.
    setting.def = def;
    return setting;
}

// A row named after what it belongs to: "<column>/Width".
kestra::StoredSetting Named(kestra::StoredSetting setting, const std::string& key)
{
    setting.key = key;
    return setting;
}

// The next tab-separated field, or nullopt when the text has run out.
std::optional<std::string> NextField(std::string& rest, bool& ended)
{
    // The flag tells an empty last field from the end of the text: "a\t" gives "a", then an empty
    // field, then nullopt. The rest alone could not, since it is empty in both cases.
    if (ended) return std::nullopt;
    const auto tab = rest.find('\t');
    std::string field = rest.substr(0, tab);
    if (tab == std::string::npos)
        ended = true;
    else
        rest.erase(0, tab + 1);
    return field;
}

}  // namespace

// The field order is the one ParseFontText reads: face, height, italic, character set, weight.
std::string FormatFontText(const SLogFont& font)
{
    return FormatStr("%s\t%d\t%d\t%d\t%d", font.face.c_str(), font.height, font.italic, font.charSet, font.weight);
}

// Lays the stored fields over base. An empty text returns base unchanged, and a text that ends
// early keeps base for the fields it lacks: "Arial\t-12" can change only the face and the height.
SLogFont ParseFontText(std::string_view text, const SLogFont& base, std::vector<std::string>* notes,
                       std::string_view section)
{
    namespace st = kestra::stored;
    SLogFont font = base;
    if (text.empty()) return font;
    std::string rest(text);
    bool ended = false;
    // The face has no row to check it: an empty first field replaces base's face with an empty
    // one.
    font.face = NextField(rest, ended).value_or(std::string());
    if (font.face.size() > kMaxFontFace) font.face.resize(kMaxFontFace);
    // Pairs each row with the member it fills, in the order of the text; reordering them would
    // misread stored fonts.
    const std::pair<const kestra::StoredSetting&, int*> numbers[] = {{st::kFontHeight, &font.height},
                                                                     {st::kFontItalic, &font.italic},
                                                                     {st::kFontCharSet, &font.charSet},
                                                                     {st::kFontWeight, &font.weight}};
    for (const auto& [setting, number] : numbers) {
        // An empty field differs from a missing one only in that reading goes on after it. Either
        // way, and also when a field is refused, the number keeps its present value, because that
        // is the default passed in.
        const auto field = NextField(rest, ended);
        if (!field) break;
        *number = static_cast<int>(ReadField(WithDefault(setting, *number), *field, section, notes).value);
    }
    return font;
}

// An empty list gives an empty text, which ParseIntList reads back as an empty list.
std::string JoinIntList(const std::vector<int>& values)
{
    std::string text;
    for (const int v : values) {
        if (!text.empty()) text += ',';
        text += std::to_string(v);
    }
    return text;
}

std::vector<int> ParseIntList(std::string_view text, const kestra::StoredSetting& piece,
                              std::vector<std::string>* notes, std::string_view section)
{
    // A piece not taken has no default: it is left out.
    const kestra::StoredSetting setting = WithDefault(piece, std::nan(""));
    std::vector<int> values;
    std::string rest(text);
    while (!rest.empty()) {
        const std::string field = kestra::Trim(CutToken(rest, ','));
        // The first blank piece ends the list, so "1,2,,5" gives 1 and 2 only. Spaces around a
        // number do no harm, since each piece is trimmed first.
        if (field.empty()) break;
        const kestra::StoredValue read = ReadField(setting, field, section, notes, true);
        // Only a taken value is cast; the NaN default must not be turned into an int.
        if (read.how == kestra::StoredRead::Taken) values.push_back(static_cast<int>(read.value));
    }
    return values;
}

// ApplyColumnEntries reads these fields by their order, so the flag must stay first: it decides
// whether the other two are read.
std::string FormatColumnEntry(const SColumnLayout& column)
{
    return FormatStr("%d\t%d\t%d", column.shown ? 1 : 0, column.width, column.position);
}

// Sets shown, width and position of each column from the entry at the same index, then renumbers
// the shown ones. Nothing of the columns' earlier layout is used except shownByDefault, so the
// outcome does not depend on an earlier call.
void ApplyColumnEntries(std::vector<SColumnLayout>& columns, const std::vector<const std::string*>& entries,
                        std::vector<std::string>* notes, const std::vector<std::string>& sections)
{
    namespace st = kestra::stored;
    const int count = static_cast<int>(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SColumnLayout& c = columns[i];
        // A list shorter than the columns is allowed, and an index past its end counts as no
        // entry. DefaultTableWindowSettings passes an empty list to get the plain defaults.
        const std::string* entry = i < entries.size() ? entries[i] : nullptr;
        if (!entry) {
            c.shown = c.shownByDefault;
            c.width = c.shown ? 50 : -1;
            // Every column without an entry gets the same position here. The stable sort below
            // keeps such columns in header order.
            c.position = c.shown ? count + 1 : -1;
            continue;
        }
        // Each field by its own limits; one not taken is as a column without
        // an entry has it. A hidden column's width and position are not read.
        const std::string section = i < sections.size() ? sections[i] : std::string();
        // A copy, because reading the fields cuts them off the text, and the entry belongs to the
        // stored section.
        std::string rest(*entry);
        // Each call takes the next field, so the calls below must stay in the order flag, width,
        // position. The row's key is added to the column's name so that a note tells which column
        // it speaks of.
        const auto field = [&](const kestra::StoredSetting& row, double def) {
            return ReadField(WithDefault(Named(row, c.name + std::string(row.key)), def), CutToken(rest, '\t'), section,
                             notes)
                .value;
        };
        c.shown = field(st::kColumnShown, c.shownByDefault ? 1 : 0) != 0;
        if (!c.shown) {
            // The negative position marks the column as hidden for the numbering below.
            c.width = c.position = -1;
            continue;
        }
        c.width = static_cast<int>(field(st::kColumnWidth, 50));
        c.position = static_cast<int>(field(st::kColumnPosition, count + 1));
    }
    // Shown columns in position order (one without a stored entry stands at
    // the column count plus one, so a stored position beyond that comes
    // after it), then numbered from 0 so gaps close up.
    std::vector<std::size_t> order(columns.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return columns[a].position < columns[b].position; });
    int next = 0;
    for (const std::size_t i : order) {
        // Hidden columns sort to the front but take no number, so the first shown one still gets
        // 0.
        if (columns[i].position >= 0) columns[i].position = next++;
    }
}

// Column 3 ascending and then column 0 descending becomes "3^1\t0^0\t". The order of the entries
// is kept, and the closing tab adds no entry when read back.
std::string FormatSortText(const SortColumns& sort)
{
    std::string text;
    for (const auto& [column, ascending] : sort)
        text += FormatStr("%d^%d\t", column, ascending ? 1 : 0);
    return text;
}

// With a columnCount of 5, columns 0 to 4 are taken. A count of 0 or less means the header is not
// known, and any column number from 0 up is taken.
SortColumns ParseSortText(std::string_view text, int columnCount, std::vector<std::string>* notes,
                          std::string_view section)
{
    // A column of the header, or the entry is left out; the direction as the
    // sort page starts a column when it is not given.
    const kestra::StoredSetting column{"Sort", kestra::SettingType::Integer, 0,
                                       columnCount > 0 ? columnCount - 1.0 : 2147483647.0, std::nan("")};
    const kestra::StoredSetting ascending = kestra::FlagSetting("Sort", true);
    SortColumns sort;
    std::string rest(text);
    while (!rest.empty()) {
        std::string entry = CutToken(rest, '\t');
        // An empty entry is passed over and reading goes on, unlike ParseIntList, which stops at
        // one.
        if (entry.empty()) continue;
        // An entry without a column number names no column either.
        const std::string number = CutToken(entry, '^');
        // Read directly and not through ReadField, which would let an empty number pass without a
        // note.
        const kestra::StoredValue read = kestra::ReadStoredValue(column, &number);
        if (read.how != kestra::StoredRead::Taken) {
            if (notes) notes->push_back(kestra::StoredEntryNote(section, column, number, read.how));
            continue;
        }
        // Only the direction is left in entry by now: "3^0" gives column 3 descending, while "3"
        // alone leaves it empty and gives ascending.
        sort.emplace_back(static_cast<int>(read.value), ReadField(ascending, entry, section, notes).value != 0);
    }
    return sort;
}

// A list of one empty name gives the same empty text as no names, and SplitColumnNames reads that
// as no names.
std::string JoinColumnNames(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += '^';
        text += names[i];
    }
    return text;
}

std::vector<std::string> SplitColumnNames(std::string_view text)
{
    std::vector<std::string> names;
    if (text.empty()) return names;
    std::string rest(text);
    // Empty names are kept, so "A^^C" gives three. The number of names serves as the column count
    // for the stored sort, and dropping one would shift the limit.
    for (;;) {
        const auto mark = rest.find('^');
        names.push_back(rest.substr(0, mark));
        if (mark == std::string::npos) return names;
        rest.erase(0, mark + 1);
    }
}

// The bare name "BID" does not count; something must follow it.
bool IsBidTable(std::string_view tableName) { return tableName.size() > 3 && tableName.starts_with("BID"); }

TableColors DefaultTableColors(const SSystemLook& look)
{
    // The order must be that of kTableColorKeys, because reading and writing pair a colour with
    // its key by index alone.
    return {look.windowText,
            look.window,
            look.windowText,
            look.buttonFace,
            look.buttonFace,
            15658734,
            13107200,
            15592912,
            -1,
            255,
            255,
            65280};
}

// ---- the store's side

namespace {

// For these tables the stored DefaultRef competes with the request parameter; see
// ReadTableWindowSettings.
bool IsHistoryTable(std::string_view name) { return name == "HISTORDERS" || name == "HISTDEALS"; }

bool AutoScrollByDefault(std::string_view name)
{
    if (name.size() <= 3) return false;
    // DEALS and TRADES match anywhere in the name, so DEALS_TIME and HISTDEALS scroll by default
    // too.
    return IsBidTable(name) || name == "!LOG!" || name.find("DEALS") != std::string_view::npos ||
           name.find("TRADES") != std::string_view::npos || name == "MESSAGES";
}

// The name of the section a key is read from: the first that holds it.
std::string_view SectionHolding(std::string_view key, const IniSection* first, std::string_view firstName,
                                const IniSection* second, std::string_view secondName)
{
    // Follows the same order as the reading, first section before second, so that a note names the
    // section the value came from. A key that neither holds gives the first name.
    if (!(first && first->values.contains(key)) && second && second->values.contains(key)) return secondName;
    return firstName;
}

void PutWindowFlag(IniSection& section, std::string_view key, bool value)
{
    CConfig::PutInt(section, key, value ? 1 : 0);
}

}  // namespace

void CConfig::SetDefaultTableColors(TableColors& colors) const { colors = DefaultTableColors(look_); }

// Works out the three sections a window uses: own for its settings in this profile, plain for the
// few shared by all profiles, and tmpl for what own does not hold.
SWindowSections CConfig::SectionsFor(const IConfigDocument& doc, bool useTemplate) const
{
    SWindowSections s;
    s.tmpl = doc.GetTemplateSectionName();
    const std::string name = doc.GetSectionName();
    // For a template, own is the template section itself, so the same reading and writing code
    // serves both.
    s.own = useTemplate ? s.tmpl : AddProfileSuffix(name, doc.HasNoProfileSuffix());
    // A document without a name has no plain section apart from its own.
    s.plain = name.empty() ? s.own : name;
    return s;
}

// The settings of a table with nothing stored. ReadTableWindowSettings starts from them and passes
// most of these values on as defaults, so a change here shows in each window that never stored the
// value.
STableWindowSettings CConfig::DefaultTableWindowSettings(std::string_view tableName,
                                                         std::vector<SColumnLayout> columns) const
{
    STableWindowSettings t;
    const bool bid = IsBidTable(tableName);
    const std::string name(tableName);
    t.autoScroll = AutoScrollByDefault(tableName);
    t.autoScrollType = bid ? 0 : 1;
    t.fixedRows = bid ? 2 : 1;
    t.resizeTable = bid;
    t.font = look_.guiFont;
    SetDefaultTableColors(t.colors);
    // Without entries, each column follows its shownByDefault: of three columns with the last
    // hidden, the first two get positions 0 and 1 and the third gets -1.
    ApplyColumnEntries(columns, {});
    t.columns = std::move(columns);
    t.exports.excelBook = W("Данные VOVADE");
    t.exports.excelDir = GetTempFolderText();
    // No sheet: the table's export names it after the table's caption.
    t.exports.excelSheet.clear();
    t.exports.fileName = main_.saveFilePath + name + ".txt";
    // Blanks at the end of a table name would otherwise end up in the procedure name.
    t.exports.adoProc = kestra::TrimRight("procKestra_" + name);
    return t;
}

// Reads most values from the window's own section, then the template, then the defaults. ShowLC
// comes from the plain section alone, and filters, sort and header names from the own section
// alone.
STableWindowSettings CConfig::ReadTableWindowSettings(const SWindowSections& sections, std::string_view tableName,
                                                      std::vector<SColumnLayout> columns,
                                                      std::string_view requestParameter,
                                                      std::vector<std::string>* notes) const
{
    // The columns are passed as a copy, since they are still needed below for their stored
    // entries.
    STableWindowSettings t = DefaultTableWindowSettings(tableName, columns);
    const IniSection* own = userFile_.FindSection(sections.own);
    const IniSection* tmpl = userFile_.FindSection(sections.tmpl);
    const IniSection* plain = userFile_.FindSection(sections.plain);
    namespace st = kestra::stored;
    // Every stored number by the rule the page that edits it checks it with.
    kestra::StoredValueReader r(own, sections.own, tmpl, sections.tmpl);
    kestra::StoredValueReader plainReader(plain, sections.plain);

    t.showLC = plainReader.Flag("ShowLC", t.showLC);
    t.autoScroll = r.Flag("AutoScroll", t.autoScroll);
    t.defaultRef = ReadString(own, tmpl, "DefaultRef");
    // A request parameter given by the caller wins over the stored reference. Only a stored one
    // with no parameter beside it asks for a reopening; with neither, the reference is empty and
    // the action is TakeTableParameter.
    if (IsHistoryTable(tableName)) {
        if (t.defaultRef.empty() || !requestParameter.empty()) {
            t.defaultRef = std::string(requestParameter);
            t.historyAction = HistoryRefAction::TakeTableParameter;
        } else {
            t.historyAction = HistoryRefAction::ReopenWithDefaultRef;
        }
    }
    // The default depends on the table: 0 for a bid table and 1 for others, as set above. The
    // fixed rows work the same way, with 2 and 1.
    t.autoScrollType = r.Int(WithDefault(st::kAutoScrollType, t.autoScrollType));
    t.fixedColumns = r.Int(st::kFixedColumns);
    t.fixedRows = r.Int(WithDefault(st::kFixedRows, t.fixedRows));
    t.autoSizeColumns = r.Int(st::kAutoSizeColumns);
    t.resizeTable = r.Flag("ResizeTable", t.resizeTable);
    // Gathers the notes of the texts parsed outside the readers, which keep their own.
    std::vector<std::string> textNotes;
    t.font = ParseFontText(ReadString(own, tmpl, "Fnt"), t.font, &textNotes,
                           SectionHolding("Fnt", own, sections.own, tmpl, sections.tmpl));
    t.recordsScope = r.Int(st::kRecordsScope);
    t.recordsScopeN = r.Int(st::kRecordsScopeN);
    for (std::size_t i = 0; i < kTableColorKeys.size(); ++i) {
        kestra::StoredSetting color = WithDefault(st::kTableColor, t.colors[i]);
        // The row is shared by all colours, so the key of this one is put in before it is read.
        color.key = kTableColorKeys[i];
        t.colors[i] = r.Int(color);
    }

    // One entry per name: the first column of a name takes it, and another
    // column of that name (a server may name two alike) has none, so it
    // keeps its own visibility and comes after the stored ones, never on
    // the first one's place.
    std::vector<const std::string*> entries(columns.size(), nullptr);
    // Holds, index by index with entries, the section each entry came from, for the notes. The
    // entries themselves point into the stored sections, so those must not change before
    // ApplyColumnEntries has read them.
    std::vector<std::string> entrySections(columns.size());
    std::set<std::string_view> entered;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A repeated name leaves its entry null, and ApplyColumnEntries then treats it as a column
        // never stored.
        if (!entered.insert(columns[i].name).second) continue;
        const std::string* found = nullptr;
        // The window's own entry hides the template's for the same column as a whole; their fields
        // are not mixed. Either section may be absent.
        for (const auto& [s, name] : {std::pair{own, &sections.own}, std::pair{tmpl, &sections.tmpl}}) {
            if (s && !found) {
                const auto it = s->values.find(columns[i].name);
                if (it != s->values.end()) {
                    found = &it->second;
                    entrySections[i] = *name;
                }
            }
        }
        entries[i] = found;
    }
    ApplyColumnEntries(columns, entries, &textNotes, entrySections);
    t.columns = std::move(columns);

    auto& e = t.exports;
    e.excelExport = r.Flag("Excel_Export", false);
    e.excelBook = ReadString(own, tmpl, "Excel_Book", e.excelBook);
    e.excelDir = ReadString(own, tmpl, "Excel_Dir", e.excelDir);
    // The sheet and the file name are never taken from the template, and WriteTableWindowSettings
    // does not put them there: two tables made from one template would otherwise share a target.
    e.excelSheet = ReadString(own, nullptr, "Excel_Sheet", e.excelSheet);
    e.excelX = r.Int(st::kExcelX);
    e.excelY = r.Int(st::kExcelY);
    e.fileExport = r.Flag("File_Export", false);
    e.fileTruncate = r.Flag("File_Truncate", true);
    e.fileName = ReadString(own, nullptr, "File_FileName", e.fileName);
    e.adoExport = r.Flag("ADO_Export", false);
    e.adoConnect = ReadString(own, tmpl, "ADO_Connect");
    e.adoUser = ReadString(own, tmpl, "ADO_User");
    e.adoPwd = ReadString(own, tmpl, "ADO_Pwd");
    e.adoProc = ReadString(own, tmpl, "ADO_Proc", e.adoProc);

    // A reader without a template, because a filter belongs to one window.
    kestra::StoredValueReader ownReader(own, sections.own);
    t.useFilter = ownReader.Flag("UseFilter", false);
    t.filterExpr = ReadString(own, nullptr, "FilterExpr");
    t.filterExprScr = ReadString(own, nullptr, "FilterExprScr");
    t.filterQSec = ReadString(own, nullptr, "FilterQSec");
    t.filterGroupOrders = ReadString(own, nullptr, "FilterGroupOrders");
    t.orderGroup = ReadString(own, nullptr, "OrderGroup");
    // The numbers below count the columns the window stored them against:
    // the header of then, named, when the window kept the names; else the
    // header of now.
    t.columnNames = SplitColumnNames(ReadString(own, nullptr, "HeaderFields"));
    t.columnCaptions = SplitColumnNames(ReadString(own, nullptr, "HeaderCaptions"));
    // With 12 stored names and 15 columns now, the sort takes column numbers 0 to 11.
    const int columnCount = static_cast<int>(t.columnNames.empty() ? t.columns.size() : t.columnNames.size());
    e.adoExportFields = ParseIntList(ReadString(own, nullptr, "AdoExportFields"), st::ExportField(columnCount),
                                     &textNotes, sections.own);
    t.sort = ParseSortText(ReadString(own, nullptr, "Sort"), columnCount, &textNotes, sections.own);
    // The readers' notes come first and those of the parsed texts after them. Without a list from
    // the caller, all are dropped.
    if (notes) {
        for (auto* reader : {&plainReader, &r, &ownReader})
            for (std::string& note : reader->TakeNotes())
                notes->push_back(std::move(note));
        for (std::string& note : textNotes)
            notes->push_back(std::move(note));
    }
    return t;
}

// Writes the plain part and the own part independently, as SaveTableSettings decides. A template
// gets only what several windows can share.
void CConfig::WriteTableWindowSettings(const STableWindowSettings& t, const SWindowSections& sections, bool writePlain,
                                       bool writeOwn, bool asTemplate)
{
    // One lock covers the whole write, so the keys of a window go in as one set.
    auto lock = WriteLock();
    // Comes before the return below, so ShowLC is kept even when the profile's own section may not
    // be written.
    if (writePlain && !asTemplate) PutWindowFlag(userFile_.GetSection(sections.plain), "ShowLC", t.showLC);
    if (!writeOwn) return;
    IniSection& s = userFile_.GetSection(sections.own);
    PutString(s, "DefaultRef", t.defaultRef);
    PutWindowFlag(s, "AutoScroll", t.autoScroll);
    PutInt(s, "AutoScrollType", t.autoScrollType);
    PutInt(s, "FixedColumns", t.fixedColumns);
    PutInt(s, "FixedRows", t.fixedRows);
    PutString(s, "Fnt", FormatFontText(t.font));
    PutInt(s, "RecordsScope", t.recordsScope);
    PutInt(s, "RecordsScopeN", t.recordsScopeN);
    for (std::size_t i = 0; i < kTableColorKeys.size(); ++i)
        PutInt(s, kTableColorKeys[i], t.colors[i]);
    PutInt(s, "AutoSizeColumns", t.autoSizeColumns);
    PutWindowFlag(s, "ResizeTable", t.resizeTable);

    const auto& e = t.exports;
    PutWindowFlag(s, "Excel_Export", e.excelExport);
    PutString(s, "Excel_Book", e.excelBook);
    PutString(s, "Excel_Dir", e.excelDir);
    PutInt(s, "Excel_X", e.excelX);
    PutInt(s, "Excel_Y", e.excelY);
    PutWindowFlag(s, "File_Export", e.fileExport);
    PutWindowFlag(s, "File_Truncate", e.fileTruncate);
    PutWindowFlag(s, "ADO_Export", e.adoExport);
    PutString(s, "ADO_Connect", e.adoConnect);
    PutString(s, "ADO_User", e.adoUser);
    PutString(s, "ADO_Pwd", e.adoPwd);
    // These name one table's sheet, file and procedure, so a template must not hand them on to
    // other tables.
    if (!asTemplate) {
        PutString(s, "Excel_Sheet", e.excelSheet);
        PutString(s, "File_FileName", e.fileName);
        PutString(s, "ADO_Proc", e.adoProc);
    }
    // One key per name: the first column of a name writes it (as the read
    // gives it to the first).
    std::set<std::string_view> written;
    for (const auto& c : t.columns)
        if (written.insert(c.name).second) PutString(s, c.name, FormatColumnEntry(c));
    // From here on the values depend on this window's own columns and filter, which other windows
    // of the template need not share.
    if (asTemplate) return;
    PutWindowFlag(s, "UseFilter", t.useFilter);
    PutString(s, "FilterExpr", t.filterExpr);
    PutString(s, "FilterExprScr", t.filterExprScr);
    PutString(s, "AdoExportFields", JoinIntList(e.adoExportFields));
    PutString(s, "FilterQSec", t.filterQSec);
    PutString(s, "FilterGroupOrders", t.filterGroupOrders);
    PutString(s, "OrderGroup", t.orderGroup);
    PutString(s, "Sort", FormatSortText(t.sort));
    // Stored together with Sort and AdoExportFields, whose numbers are checked against the count
    // of these names when read back.
    PutString(s, "HeaderFields", JoinColumnNames(t.columnNames));
    PutString(s, "HeaderCaptions", JoinColumnNames(t.columnCaptions));
}

// Finds out what kind of window the document is and gives it its settings. A missing section is no
// error: the values then come from the template or the defaults. Whatever was refused on the way
// is reported once, at the end.
void CConfig::LoadTableSettings(IConfigDocument& doc, bool fromTemplate)
{
    const SWindowSections sections = SectionsFor(doc, fromTemplate);
    const IniSection* own = userFile_.FindSection(sections.own);
    const IniSection* tmpl = userFile_.FindSection(sections.tmpl);
    kestra::StoredValueReader r(own, sections.own, tmpl, sections.tmpl);
    std::vector<std::string> notes;
    if (IChartSettingsDocument* chart = doc.AsChart()) {
        SChartWindowSettings c;
        // While an export is running, the symbol and flag are not read and metaStockRead is not
        // set.
        if (!chart->IsMetaStockExporting()) {
            const IniSection* plain = userFile_.FindSection(sections.plain);
            const std::string name = chart->GetChartName();
            // A chart without a stored symbol gets the last 12 characters of its name, trimmed: a
            // name of 15 loses its first 3, and one of 12 or fewer is used whole.
            const std::string tail = name.size() > 12 ? name.substr(name.size() - 12) : name;
            c.metaStockRead = true;
            c.metaStockSymbol = ReadString(plain, nullptr, "MSSec", kestra::Trim(tail));
            // The flag may come from the template, while the symbol above is asked of the plain
            // section alone.
            kestra::StoredValueReader plainReader(plain, sections.plain, tmpl, sections.tmpl);
            c.metaStockExport = plainReader.Flag("MSDyn", false);
            notes = plainReader.TakeNotes();
        }
        const std::string font = ReadString(own, tmpl, "Fnt");
        // With no font stored, c.font is left alone rather than replaced by the interface font.
        if (!font.empty())
            c.font = ParseFontText(font, look_.guiFont, &notes,
                                   SectionHolding("Fnt", own, sections.own, tmpl, sections.tmpl));
        // The chart reads its remaining keys itself from the two sections named here and returns
        // its own notes.
        for (std::string& note : chart->ApplyChartSettings(c, *this, sections.own, sections.tmpl))
            notes.push_back(std::move(note));
    } else if (INewsSettingsDocument* news = doc.AsNews()) {
        // News windows default to Courier but take size, weight and the rest from the interface
        // font.
        SLogFont courier = look_.guiFont;
        courier.face = "Courier";
        news->ApplyNewsSettings(ParseFontText(ReadString(own, tmpl, "Fnt"), courier, &notes,
                                              SectionHolding("Fnt", own, sections.own, tmpl, sections.tmpl)),
                                r.Flag("Wrap", true));
    } else if (ITableSettingsDocument* table = doc.AsTable()) {
        table->ApplyTableSettings(ReadTableWindowSettings(sections, table->GetTableName(), table->GetColumns(),
                                                          table->GetRequestParameter(), &notes));
    } else if (IPanesSettingsDocument* panes = doc.AsPanes()) {
        panes->ApplySplitterPos(r.Int(kestra::stored::kSplitterPos));
    }
    // Collected after the branches, since they are what reads through r.
    for (std::string& note : r.TakeNotes())
        notes.push_back(std::move(note));
    NameUntakenValues(notes);
}

// The plain part is written unless the window is closing with saving on close turned off. The own
// part needs leave from CanSaveProfile. Saving as a template skips the first and always does the
// second, with own being the template section.
void CConfig::SaveTableSettings(IConfigDocument& doc, bool closing, bool asTemplate)
{
    const SWindowSections sections = SectionsFor(doc, asTemplate);
    const bool writePlain = (!closing || main_.saveOnClose) && !asTemplate;
    const bool writeOwn = CanSaveProfile(doc.HasNoProfileSuffix(), closing) || asTemplate;
    if (IChartSettingsDocument* chart = doc.AsChart()) {
        if (writePlain) {
            // Stored under the plain name, where LoadTableSettings looks for them, so they are the
            // same in every profile.
            SetString(sections.plain, "MSSec", chart->GetMetaStockSymbol());
            SetInt(sections.plain, "MSDyn", chart->GetMetaStockExport() ? 1 : 0);
        }
        if (writeOwn) {
            SetInt(sections.own, "Delta", chart->GetDelta());
            chart->SaveChartKeys(*this, sections.own);
            SetString(sections.own, "Fnt", FormatFontText(chart->GetFont()));
        }
    } else if (INewsSettingsDocument* news = doc.AsNews()) {
        if (writeOwn) {
            SetString(sections.own, "Fnt", FormatFontText(news->GetFont()));
            SetInt(sections.own, "Wrap", news->GetWrap() ? 1 : 0);
        }
    } else if (ITableSettingsDocument* table = doc.AsTable()) {
        // The table is asked to collect its settings only when some part of them will be written.
        if (writePlain || writeOwn)
            WriteTableWindowSettings(table->CollectTableSettings(), sections, writePlain, writeOwn, asTemplate);
    } else if (IPanesSettingsDocument* panes = doc.AsPanes()) {
        // A position of 0 or less is not stored, so the last usable one stays.
        if (const int pos = panes->GetSplitterPos(); writeOwn && pos > 0) SetInt(sections.own, "SplitterPos", pos);
    }
}

// Stores this one setting without the checks SaveTableSettings makes for closing or for the
// profile. It goes to the window's own section, never to the template. Documents that are not
// tables are ignored.
void CConfig::SaveResizeTable(IConfigDocument& doc)
{
    if (ITableSettingsDocument* table = doc.AsTable())
        SetInt(SectionsFor(doc, false).own, "ResizeTable", table->CollectTableSettings().resizeTable ? 1 : 0);
}
