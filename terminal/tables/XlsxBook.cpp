/*
 * Edits an xlsx package by changing the text of its list parts at byte offsets found by an XML
 * scan, so what is not touched keeps its bytes. A book starts either from a marked package or from
 * built-in texts, and sheet cells are loaded afterwards, one sheet at a time. Adding a sheet puts
 * one element into each of the sheet list, the relationships and the content types, and these
 * three must agree on the part name and id. Saving takes two steps: Collect makes the last
 * dependent edits and hands over what changed, then Saved, called once the package is written,
 * clears the change marks. The lower-case member names kept beside the sheets serve to find free
 * part names.
 */
#include "terminal/tables/XlsxBook.h"

#include <algorithm>
#include <charconv>

#include "platform/Cp1251.h"
#include "terminal/tables/XlsxXml.h"

namespace kestra::tables::xlsx {

namespace {

// New writes this as the name of a custom property and HasOwnMark looks for exactly the same text,
// case included. With another value here, workbooks exported before would read as Foreign.
constexpr const char* kOwnMark = "KestraTableExport";
// A part describing the package (relationships, content types, the sheet
// list, properties) is small; a sheet may be large, and is read as it comes.
constexpr std::size_t kListPartLimit = 64u << 20;

const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char kRelationshipsNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kPackageRelationshipsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// This type and the content type below are the fallbacks of AddSheet, used when the book has no
// worksheet whose types could be copied.
const char kWorksheetType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char kWorksheetContent[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// Folds ASCII letters alone and passes other bytes through, so UTF-8 sequences in part names stay
// whole and the result does not depend on the locale. Part names are compared in this form because
// packages treat them without regard to case.
std::string Lower(std::string_view name)
{
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The folder of a part name, with its slash ("xl/workbook.xml" -> "xl/").
std::string FolderOf(std::string_view part)
{
    // A part at the package's root has no slash and gives an empty folder, which can still be put
    // before a name as it is.
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// A relationship's target as a part name: relative to the folder of the
// part that holds the relationship, or from the package's root.
std::string ResolveTarget(const std::string& folder, std::string_view target)
{
    // With folder "xl/", the target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // "../docProps/custom.xml" gives "docProps/custom.xml", and "/xl/styles.xml" ignores the
    // folder and gives "xl/styles.xml". The result has no leading slash, unlike the PartName
    // values of the content types.
    std::string joined = target.starts_with('/') ? std::string(target.substr(1)) : folder + std::string(target);
    std::vector<std::string> segments;
    std::size_t at = 0;
    // The last segment has no slash after it: the search is then capped at the text's size and the
    // next start lies one past it, which ends the loop. A trailing slash or an empty text gives
    // one empty segment, which is skipped.
    while (at <= joined.size()) {
        const std::size_t slash = std::min(joined.find('/', at), joined.size());
        const std::string segment = joined.substr(at, slash - at);
        if (segment == "..") {
            // A ".." with nothing left to go up from is dropped, so the result cannot climb above
            // the package's root.
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = slash + 1;
    }
    std::string out;
    for (const std::string& s : segments)
        out += (out.empty() ? "" : "/") + s;
    return out;
}

// The offsets delimit the whole element in the scanned text. They hold until that text is next
// edited, so an erase by them must come before any other change.
struct Relationship {
    std::string id, type, target;
    bool external = false;
    std::size_t start = 0, end = 0;
};

// All or nothing: text that does not scan, another root element, or one entry lacking Id, Type or
// Target gives nullopt. A list without entries is valid and gives an empty vector. Depth counts
// the root as 1, so the entries are at depth 2.
std::optional<std::vector<Relationship>> Relationships(std::string_view xml)
{
    const auto elements = ScanXml(xml);
    if (!elements || elements->empty() || elements->front().Local() != "Relationships") return std::nullopt;
    std::vector<Relationship> out;
    for (const XmlElement& e : *elements) {
        if (e.depth != 2 || e.Local() != "Relationship") continue;
        const std::string* id = e.Attribute("Id");
        const std::string* type = e.Attribute("Type");
        const std::string* target = e.Attribute("Target");
        if (!id || !type || !target) return std::nullopt;
        const std::string* mode = e.Attribute("TargetMode");
        // A missing TargetMode means that the target lies inside the package.
        out.push_back({*id, *type, *target, mode && *mode == "External", e.start, e.end});
    }
    return out;
}

// Gives the first internal relationship whose type ends in typeEnd, or null. Matching by the end
// accepts both the transitional and the strict form of the format, whose type addresses begin
// differently. The pointer leads into the vector passed in, which must outlive it.
const Relationship* OfType(const std::vector<Relationship>& relationships, std::string_view typeEnd)
{
    for (const Relationship& r : relationships)
        if (!r.external && EndsWith(r.type, typeEnd)) return &r;
    return nullptr;
}

// The targets here must match the names New gives to the workbook part and to the custom
// properties part, since Read and HasOwnMark find those parts through these relationships.
const char* const kNewRootRelations =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties\" "
    "Target=\"docProps/custom.xml\"/></Relationships>";

// The smallest style table for cells that use style 0: one font, one border, one cell format. The
// two fills stand first because spreadsheet programs reserve those positions for "none" and
// "gray125". The count attributes have to follow any change of the lists.
const char* const kNewStyles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                               "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                               "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
                               "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border>"
                               "<left/><right/><top/><bottom/><diagonal/></border></borders>"
                               "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
                               "</cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                               "borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles count=\"1\"><cellStyle "
                               "name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";

// The defaults cover parts by extension, and a part with a more specific type needs an Override.
// Sheets are not listed here: AddSheet inserts their entries before the end tag.
const char* const kNewTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/docProps/custom.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/></Types>";

}  // namespace

// The presence of the property decides, its value is not looked at. The usual part name is the
// starting guess and is replaced when the root relationships can be read and name a custom
// properties part. A part that is absent or does not scan counts as no mark.
bool XlsxBook::HasOwnMark(const ZipReader& zip)
{
    std::string part = "docProps/custom.xml";
    if (const auto root = zip.Read("_rels/.rels", kListPartLimit))
        if (const auto relationships = Relationships(*root))
            if (const Relationship* custom = OfType(*relationships, "/custom-properties"))
                part = ResolveTarget("", custom->target);
    const auto custom = zip.Read(part, kListPartLimit);
    const auto elements = custom ? ScanXml(*custom) : std::nullopt;
    if (!elements) return false;
    for (const XmlElement& e : *elements)
        if (e.depth == 2 && e.Local() == "property")
            if (const std::string* name = e.Attribute("name"); name && *name == kOwnMark) return true;
    return false;
}

// Foreign means that the mark was not found, Unreadable that a marked package lacks a needed part
// or has a structure the edits could not work on. The out pointer is assigned on Ok alone. Cells
// are not loaded here, ReadCells does that for one sheet.
XlsxBook::Readable XlsxBook::Read(const ZipReader& zip, std::unique_ptr<XlsxBook>* out)
{
    if (!HasOwnMark(zip)) return Readable::Foreign;
    auto book = std::unique_ptr<XlsxBook>(new XlsxBook());
    std::vector<std::string> names = zip.Names();
    for (const std::string& name : names)
        book->m_members.insert(Lower(name));
    // A part by its name as the file holds it.
    const auto member = [&](const std::string& part) -> std::optional<std::string> {
        // Relationships may spell a name in another case than the archive does, so the archive's
        // own spelling is returned and used for the reads and writes that follow.
        for (const std::string& name : names)
            if (Lower(name) == Lower(part)) return name;
        return std::nullopt;
    };
    const auto root = zip.Read("_rels/.rels", kListPartLimit);
    const auto rootRelationships = root ? Relationships(*root) : std::nullopt;
    const Relationship* office = rootRelationships ? OfType(*rootRelationships, "/officeDocument") : nullptr;
    const auto workbookPart = office ? member(ResolveTarget("", office->target)) : std::nullopt;
    if (!workbookPart) return Readable::Unreadable;
    const std::string folder = FolderOf(*workbookPart);
    // The relationships of a part lie in a "_rels" folder beside it: "xl/workbook.xml" gives
    // "xl/_rels/workbook.xml.rels".
    const std::string relationsName = folder + "_rels/" + workbookPart->substr(folder.size()) + ".rels";
    const auto relationsPart = member(relationsName);
    const auto typesPart = member("[Content_Types].xml");
    if (!relationsPart || !typesPart) return Readable::Unreadable;
    const auto types = zip.Read(*typesPart, kListPartLimit);
    const auto workbook = zip.Read(*workbookPart, kListPartLimit);
    const auto relations = zip.Read(*relationsPart, kListPartLimit);
    if (!types || !workbook || !relations) return Readable::Unreadable;
    book->m_types = {*typesPart, *types};
    book->m_workbook = {*workbookPart, *workbook};
    book->m_relations = {*relationsPart, *relations};

    const auto typeElements = ScanXml(*types);
    const auto relationships = Relationships(*relations);
    const auto elements = ScanXml(*workbook);
    // Root elements are compared by local name, so documents that put a namespace prefix on their
    // elements pass too.
    if (!typeElements || typeElements->empty() || typeElements->front().Local() != "Types" || !relationships ||
        !elements || elements->empty() || elements->front().Local() != "workbook")
        return Readable::Unreadable;
    bool listed = false;
    for (const XmlElement& e : *elements) {
        // A second list or a self-closed one is refused because InsertBeforeEnd takes the first
        // matching element and needs its end tag as the place to insert.
        if (e.depth == 2 && e.Local() == "sheets") {
            // A workbook always holds a sheet; new ones go before the list's end tag.
            if (listed || e.empty) return Readable::Unreadable;
            listed = true;
        }
        if (e.depth != 3 || e.Local() != "sheet") continue;
        const std::string* name = e.Attribute("name");
        const std::string* id = nullptr;
        // The prefix of the relationship id is the document's choice, so a prefixed attribute with
        // the local name "id" is taken. The plain "sheetId" does not match, as its local name is
        // different.
        for (const auto& [attribute, value] : e.attributes)
            if (LocalName(attribute) == "id" && !PrefixOf(attribute).empty()) id = &value;
        if (!name || !id) return Readable::Unreadable;
        const auto relationship = std::find_if(relationships->begin(), relationships->end(),
                                               [&](const Relationship& r) { return r.id == *id; });
        if (relationship == relationships->end() || relationship->external) return Readable::Unreadable;
        Sheet sheet;
        // Names are held in code page 1251, the form in which FindSheet compares them; AddSheet
        // converts back to UTF-8 when it writes one.
        sheet.name = kestra::cp1251::FromUtf8(*name);
        sheet.relation = *id;
        // Entries of another type, such as chart sheets, stay in the list so that their names and
        // parts count as taken. A missing part is an error for worksheets alone; for the others
        // the resolved target is kept as the name.
        sheet.worksheet = EndsWith(relationship->type, "/worksheet");
        const std::string target = ResolveTarget(folder, relationship->target);
        const auto part = member(target);
        if (sheet.worksheet && !part) return Readable::Unreadable;
        sheet.part = part.value_or(target);
        book->m_sheets.push_back(std::move(sheet));
    }
    if (!listed) return Readable::Unreadable;
    *out = std::move(book);
    return Readable::Ok;
}

// The parts are created marked as changed, so the first Collect hands them all over. The sheet
// list is written with a separate end tag because InsertBeforeEnd passes over self-closed
// elements. It starts without sheets, so AddSheet has to run before the book is saved as a usable
// workbook. With "rId1" taken by the styles, the first sheet gets "rId2", sheetId 1 and
// "sheet1.xml".
std::unique_ptr<XlsxBook> XlsxBook::New()
{
    auto book = std::unique_ptr<XlsxBook>(new XlsxBook());
    book->m_new = true;
    const std::string head = kXmlDeclaration;
    book->m_types = {"[Content_Types].xml", head + kNewTypes, true};
    book->m_workbook = {"xl/workbook.xml",
                        head + "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelationshipsNs +
                            "\"><sheets></sheets></workbook>",
                        true};
    book->m_relations = {"xl/_rels/workbook.xml.rels",
                         head + "<Relationships xmlns=\"" + kPackageRelationshipsNs +
                             "\"><Relationship Id=\"rId1\" Type=\"" + kRelationshipsNs +
                             "/styles\" Target=\"styles.xml\"/></Relationships>",
                         true};
    book->m_fixed.push_back({"_rels/.rels", head + kNewRootRelations, true});
    // The mark by which the terminal knows the workbooks it made.
    book->m_fixed.push_back({"docProps/custom.xml",
                             head +
                                 "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                 "custom-properties\" xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/"
                                 "2006/docPropsVTypes\"><property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" "
                                 "pid=\"2\" name=\"" +
                                 kOwnMark + "\"><vt:lpwstr>1</vt:lpwstr></property></Properties>",
                             true});
    book->m_fixed.push_back({"xl/styles.xml", head + kNewStyles, true});
    return book;
}

// Exact spelling is tried over the whole list first, so it wins over an earlier sheet that differs
// in case. The result is an index into the sheets, or -1 when nothing matches.
int XlsxBook::FindSheet(const std::string& name, bool anyCase) const
{
    for (std::size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].name == name) return static_cast<int>(i);
    for (std::size_t i = 0; anyCase && i < m_sheets.size(); ++i)
        if (kestra::cp1251::EqualNoCase(m_sheets[i].name, name)) return static_cast<int>(i);
    return -1;
}

// The index must be that of a listed sheet, so a -1 from FindSheet has to be handled before the
// call. When the part cannot be read through, the sheet's earlier cells stay; when the builder
// cannot finish, the sheet is left without cells.
bool XlsxBook::ReadCells(int index, const ZipReader& zip)
{
    Sheet& sheet = m_sheets[index];
    // The part is read as it is inflated: a large one is never held whole.
    XlsxSheet::Builder builder;
    if (!zip.ReadInSlices(sheet.part, [&](std::string_view bytes) { return builder.Feed(bytes); })) return false;
    sheet.cells = builder.Finish();
    if (!sheet.cells) return false;
    GiveStoredBytes(sheet);
    return true;
}

// Does nothing while the sheet has no cells or the book has no reader of stored bytes. The
// callback holds its own copies of the reader and the part name, so it keeps working when the
// Sheet is moved, as happens when the list of sheets grows.
void XlsxBook::GiveStoredBytes(Sheet& sheet)
{
    if (!m_stored || !sheet.cells) return;
    sheet.cells->SetStoredBytes([read = m_stored, part = sheet.part](std::uint64_t from, std::uint64_t length) {
        return read(part, from, length);
    });
}

// Both places are needed: the part of a sheet just added enters the member names only in Saved,
// and until then it is known from the sheet list alone.
bool XlsxBook::HasMember(const std::string& name) const
{
    const std::string lower = Lower(name);
    if (m_members.contains(lower)) return true;
    for (const Sheet& sheet : m_sheets)
        if (Lower(sheet.part) == lower) return true;
    return false;
}

// The text is scanned anew at each call, so earlier inserts cannot leave a stale offset. The first
// element with this local name and a separate end tag is used, whatever its depth or prefix. False
// means that the text does not scan or has no such element, and the part is then unchanged.
bool XlsxBook::InsertBeforeEnd(Part& part, std::string_view element, const std::string& text)
{
    const auto elements = ScanXml(part.text);
    if (!elements) return false;
    for (const XmlElement& e : *elements)
        if (e.Local() == element && !e.empty) {
            part.text.insert(e.endTagStart, text);
            part.changed = true;
            return true;
        }
    return false;
}

// The name is in code page 1251 and is not compared with the names already listed, so the caller
// has to choose a free one.
void XlsxBook::AddSheet(const std::string& name)
{
    // The lists are taken before the inserts and serve for names and attributes; their offsets are
    // not used below. A text that does not scan gives an empty list, and the defaults then apply.
    const auto relationships = Relationships(m_relations.text).value_or(std::vector<Relationship>{});
    const auto workbook = ScanXml(m_workbook.text).value_or(std::vector<XmlElement>{});
    const auto types = ScanXml(m_types.text).value_or(std::vector<XmlElement>{});
    const std::string folder = FolderOf(m_workbook.name);

    // The same kind of relationship and content as the worksheets there.
    std::string relationType = kWorksheetType, contentType = kWorksheetContent;
    // The first worksheet settles both types and the loop ends with it. Copying them keeps a
    // workbook in the strict form from getting a sheet of the transitional form.
    for (const Sheet& sheet : m_sheets) {
        if (!sheet.worksheet) continue;
        for (const Relationship& r : relationships)
            if (EndsWith(r.type, "/worksheet") && Lower(ResolveTarget(folder, r.target)) == Lower(sheet.part))
                relationType = r.type;
        for (const XmlElement& e : types)
            if (const std::string* partName = e.Attribute("PartName");
                e.Local() == "Override" && partName && Lower(*partName) == "/" + Lower(sheet.part))
                if (const std::string* type = e.Attribute("ContentType")) contentType = *type;
        break;
    }
    // The lowest free number is taken: with "sheet1.xml" and "sheet3.xml" present, the new part is
    // "sheet2.xml". This number names the part and need not agree with the sheetId or the
    // relationship id.
    int number = 1;
    while (HasMember(folder + "worksheets/sheet" + std::to_string(number) + ".xml"))
        ++number;
    const std::string target = "worksheets/sheet" + std::to_string(number) + ".xml";
    // Ids must be unique within the relationships part, whatever they point to, so those of styles
    // and other parts count as well: "rId1" and "rId3" taken gives "rId2".
    int relation = 1;
    while (std::any_of(relationships.begin(), relationships.end(),
                       [&](const Relationship& r) { return r.id == "rId" + std::to_string(relation); }))
        ++relation;
    const std::string id = "rId" + std::to_string(relation);

    // The new sheetId is one above the highest in use, gaps are not filled: 1 and 4 give 5. A
    // value that does not parse leaves n at 0 and so does not affect the maximum.
    unsigned sheetId = 0;
    std::string sheetName = "sheet", idName = "r:id", declaration;
    for (const XmlElement& e : workbook) {
        // The prefix comes with its colon, so a list named "x:sheets" gives "x:sheet" and the new
        // element falls into the same namespace as its neighbours.
        if (e.depth == 2 && e.Local() == "sheets") sheetName = std::string(PrefixOf(e.name)) + "sheet";
        if (e.depth != 3 || e.Local() != "sheet") continue;
        if (const std::string* value = e.Attribute("sheetId")) {
            unsigned n = 0;
            std::from_chars(value->data(), value->data() + value->size(), n);
            sheetId = std::max(sheetId, n);
        }
        for (const auto& [attribute, value] : e.attributes)
            if (LocalName(attribute) == "id" && !PrefixOf(attribute).empty()) idName = attribute;
    }
    // The prefix of the sheet's relationship id must be bound: workbooks bind
    // it on the root; else the binding of the sheets before goes on this one.
    const std::string binding = "xmlns:" + std::string(PrefixOf(idName).substr(0, PrefixOf(idName).size() - 1));
    // The binding is the prefix without its colon after "xmlns:", so "r:id" gives "xmlns:r". The
    // cut needs a prefix that is not empty, which holds because idName is either the default or an
    // attribute checked to have one.
    const auto bindingOf = [&](const XmlElement& e) -> const std::string* {
        for (const auto& [attribute, value] : e.attributes)
            if (attribute == binding) return &value;
        return nullptr;
    };
    // When the root does not bind the prefix, the new element declares it itself, with the address
    // used by the last sheet that binds it or else the standard one. Without a binding the
    // workbook would not be well-formed to a namespace-aware parser.
    if (workbook.empty() || !bindingOf(workbook.front())) {
        std::string uri = kRelationshipsNs;
        for (const XmlElement& e : workbook)
            if (const std::string* value = bindingOf(e); value && e.Local() == "sheet") uri = *value;
        declaration = " " + binding + "=\"";
        AppendEscaped(declaration, uri);
        declaration += "\"";
    }

    std::string element = "<" + sheetName + " name=\"";
    AppendEscaped(element, kestra::cp1251::ToUtf8(name));
    element += "\" sheetId=\"" + std::to_string(sheetId + 1) + "\" " + idName + "=\"" + id + "\"" + declaration + "/>";
    InsertBeforeEnd(m_workbook, "sheets", element);
    // This part may use another prefix than the workbook does, so the prefix is taken from its own
    // root; the content types below are treated in the same way.
    const auto relationElements = ScanXml(m_relations.text);
    const std::string relationPrefix = relationElements && !relationElements->empty()
                                           ? std::string(PrefixOf(relationElements->front().name))
                                           : std::string();
    std::string rel = "<" + relationPrefix + "Relationship Id=\"" + id + "\" Type=\"";
    AppendEscaped(rel, relationType);
    rel += "\" Target=\"" + target + "\"/>";
    InsertBeforeEnd(m_relations, "Relationships", rel);
    const std::string typesPrefix = types.empty() ? std::string() : std::string(PrefixOf(types.front().name));
    std::string type = "<" + typesPrefix + "Override PartName=\"/" + folder + target + "\" ContentType=\"";
    AppendEscaped(type, contentType);
    type += "\"/>";
    InsertBeforeEnd(m_types, "Types", type);

    Sheet sheet;
    sheet.name = name;
    sheet.part = folder + target;
    sheet.relation = id;
    sheet.cells = XlsxSheet::Empty();
    // This comes after the cells are set, since without cells the call would do nothing.
    GiveStoredBytes(sheet);
    m_sheets.push_back(std::move(sheet));
}

// Sets the workbook's flag that makes a spreadsheet program recompute all formulas on opening. A
// repeated call changes nothing, because a flag already set ends it early. A self-closed root has
// no end tag to insert before and is left alone.
void XlsxBook::AskForRecalculation()
{
    const auto elements = ScanXml(m_workbook.text);
    if (!elements || elements->empty() || elements->front().empty) return;
    const XmlElement& root = elements->front();
    for (const XmlElement& e : *elements) {
        if (e.depth != 2 || e.Local() != "calcPr") continue;
        const std::string_view tag = std::string_view(m_workbook.text).substr(e.start, e.tagEnd - e.start);
        const auto full = TagAttribute(tag, "fullCalcOnLoad");
        if (full == "1" || full == "true") return;
        // The trader's settings of the calculation stay; the mark goes last.
        std::string changed = TagWithout(tag, "fullCalcOnLoad");
        // The old attribute is taken out first, as an element may not carry the same one twice.
        // The new one goes before the closing ">" or "/>" and the blanks ahead of it: calcId="1"
        // /> becomes calcId="1" fullCalcOnLoad="1" />.
        std::size_t end = changed.size() - (changed.ends_with("/>") ? 2 : 1);
        while (end > 0 && (changed[end - 1] == ' ' || changed[end - 1] == '\t' || changed[end - 1] == '\r' ||
                           changed[end - 1] == '\n'))
            --end;
        changed.insert(end, " fullCalcOnLoad=\"1\"");
        m_workbook.text.replace(e.start, e.tagEnd - e.start, changed);
        m_workbook.changed = true;
        return;
    }
    // None yet: it goes where the workbook's schema has it, before the
    // elements that follow it there, or last.
    constexpr std::string_view kLater[] = {"oleSize",        "customWorkbookViews", "pivotCaches",
                                           "smartTagPr",     "smartTagTypes",       "webPublishing",
                                           "fileRecoveryPr", "webPublishObjects",   "extLst"};
    // The first later element in document order gives the place. The schema fixes the order of the
    // workbook's children, and a calcPr out of order can make the file count as damaged.
    std::size_t at = root.endTagStart;
    for (const XmlElement& e : *elements)
        if (e.depth == 2 && std::find(std::begin(kLater), std::end(kLater), e.Local()) != std::end(kLater)) {
            at = e.start;
            break;
        }
    m_workbook.text.insert(at, "<" + std::string(PrefixOf(root.name)) + "calcPr fullCalcOnLoad=\"1\"/>");
    m_workbook.changed = true;
}

// The calculation chain lists the cells with formulas. If it still names a cell whose formula is
// gone, Excel may report the workbook as damaged, while a missing chain is simply rebuilt. The
// relationship, the content type and the part have to go together. The flag is set first, so
// Collect does not try again even when there is no chain.
void XlsxBook::DropCalculationChain()
{
    m_chainDropped = true;
    const auto relationships = Relationships(m_relations.text);
    const Relationship* chain = relationships ? OfType(*relationships, "/calcChain") : nullptr;
    if (!chain) return;
    const std::string part = ResolveTarget(FolderOf(m_workbook.name), chain->target);
    // A sheet of the list that names it, or its part, would lose its part.
    if (std::any_of(m_sheets.begin(), m_sheets.end(), [&](const Sheet& sheet) {
            return sheet.relation == chain->id || Lower(sheet.part) == Lower(part);
        }))
        return;
    // The offsets come from the scan at the top of this method, and the text has not been edited
    // since.
    m_relations.text.erase(chain->start, chain->end - chain->start);
    m_relations.changed = true;
    // An Override naming a part that is no longer there would make the package inconsistent. The
    // loop ends after the erase because the remaining offsets no longer fit the text.
    if (const auto types = ScanXml(m_types.text))
        for (const XmlElement& e : *types)
            if (const std::string* name = e.Attribute("PartName");
                e.Local() == "Override" && name && Lower(*name) == "/" + Lower(part)) {
                m_types.text.erase(e.start, e.end - e.start);
                m_types.changed = true;
                break;
            }
    // The part is listed for removal only if the package holds it. The loop must end at the erase,
    // which invalidates the iterator it runs on.
    for (const std::string& lower : m_members)
        if (lower == Lower(part)) {
            m_removed.push_back(part);
            m_members.erase(lower);
            break;
        }
}

// True for a new book from the start, since its parts are created as changed. The recalculation
// flag still to be set in Collect needs no test here: it depends on a changed sheet, which is
// counted already.
bool XlsxBook::Changed() const
{
    if (m_types.changed || m_workbook.changed || m_relations.changed || !m_removed.empty()) return true;
    for (const Part& part : m_fixed)
        if (part.changed) return true;
    for (const Sheet& sheet : m_sheets)
        if (sheet.cells && sheet.cells->Changed()) return true;
    return false;
}

// Both late edits must come before the gathering, as they change the list parts gathered below.
// Members are appended to the vector given, while removed is overwritten. The change marks stay
// set, so after a failed write the same changes can be collected again.
void XlsxBook::Collect(std::vector<PackageMember>& members, std::vector<std::string>& removed)
{
    if (!m_chainDropped && std::any_of(m_sheets.begin(), m_sheets.end(),
                                       [](const Sheet& s) { return s.cells && s.cells->FormulaRemoved(); }))
        DropCalculationChain();
    // The trader's formulas may read the cells written: their results as the
    // book holds them are those of his last save.
    if (std::any_of(m_sheets.begin(), m_sheets.end(), [](const Sheet& s) { return s.cells && s.cells->Changed(); }))
        AskForRecalculation();
    for (const Part* part : {&m_types, &m_workbook, &m_relations})
        if (part->changed) members.push_back({part->name, part->text, {}});
    for (const Part& part : m_fixed)
        if (part.changed) members.push_back({part.name, part.text, {}});
    // List parts go out as whole texts, a sheet as pieces. Sheets that were not loaded or not
    // changed are left out.
    for (Sheet& sheet : m_sheets)
        if (sheet.cells && sheet.cells->Changed()) members.push_back({sheet.part, {}, sheet.cells->Pieces()});
    removed = m_removed;
}

// To be called after the package has been written: called earlier, it would drop the marks of
// changes not yet stored. Parts written for the first time enter the member names here; for names
// already there the insert has no effect.
void XlsxBook::Saved()
{
    for (Part* part : {&m_types, &m_workbook, &m_relations}) {
        part->changed = false;
        m_members.insert(Lower(part->name));
    }
    for (Part& part : m_fixed) {
        part.changed = false;
        m_members.insert(Lower(part.name));
    }
    // The test must come before the sheet's own Saved call, as it tells which sheets were among
    // the members collected.
    for (Sheet& sheet : m_sheets)
        if (sheet.cells && sheet.cells->Changed()) {
            sheet.cells->Saved();
            m_members.insert(Lower(sheet.part));
        }
    m_removed.clear();
    m_new = false;
}

}  // namespace kestra::tables::xlsx
