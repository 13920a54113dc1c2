/*
 * Parses XML with expat and tells a handler the byte offsets of each tag, so that a caller can
 * copy stretches of the source unchanged instead of building them again. A whole document goes
 * through one parser call; a stream comes in pieces and keeps a window of the bytes its caller has
 * not released. Both ways share the same callbacks and one context, and offsets count from the
 * start of the document in both. A refusal, by the handler or by the callbacks, ends the parse for
 * good. The remaining functions read and edit a single start tag as plain text, and escape text to
 * be put into XML.
 */
#include "terminal/tables/XlsxXml.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace kestra::tables::xlsx {

namespace {

// The parser holds a pointer to this as its user data, so it must stay at one address for as long
// as the parser runs.
struct ParseContext {
    XML_Parser parser = nullptr;
    // The document's bytes from `base` on: all of them (a whole document),
    // or those a stream has not released.
    std::string_view xml;
    std::string window;
    bool streamed = false;
    std::size_t base = 0;
    XmlHandler* handler = nullptr;
    // Per open element: whether its tag was an empty-element tag, and where it ended.
    std::vector<std::pair<bool, std::size_t>> open;
    // Refused: the parser may still report the end of the element it was in.
    bool refused = false;

    std::size_t End() const { return base + (streamed ? window.size() : xml.size()); }
    // The offset counts from the start of the document and must lie in [base, End()); nothing is
    // checked here, so callers compare first.
    char At(std::size_t offset) const { return streamed ? window[offset - base] : xml[offset - base]; }
};

void Refuse(ParseContext& c)
{
    c.refused = true;
    // XML_FALSE makes the stop final: XML_Parse returns an error and the parser cannot be resumed.
    XML_StopParser(c.parser, XML_FALSE);
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& c = *static_cast<ParseContext*>(data);
    if (c.refused) return;
    const XML_Index at = XML_GetCurrentByteIndex(c.parser);
    const int count = XML_GetCurrentByteCount(c.parser);
    // The shortest tag, "<a>", has three bytes. A tag that begins below `base` has lost bytes from
    // the window and could not be read back.
    if (at < 0 || count < 3 || static_cast<std::size_t>(at) < c.base || static_cast<std::size_t>(at) + count > c.End())
        return Refuse(c);
    const std::size_t start = static_cast<std::size_t>(at);
    const std::size_t tagEnd = start + static_cast<std::size_t>(count);
    // Attribute values are quoted, so a slash just before the closing ">" can only mean an empty
    // element. For "<a/>" at offset 10, count is 4, tagEnd 14, and the byte looked at is 12.
    const bool empty = c.At(tagEnd - 2) == '/';
    c.open.emplace_back(empty, tagEnd);
    if (!c.handler->Start(name, attributes, start, tagEnd, empty)) Refuse(c);
}

void XMLCALL OnEnd(void* data, const XML_Char* name)
{
    auto& c = *static_cast<ParseContext*>(data);
    if (c.refused) return;
    if (c.open.empty()) return Refuse(c);
    // Copied rather than bound by reference, as the entry is popped next.
    const auto [empty, tagEnd] = c.open.back();
    c.open.pop_back();
    // An empty element has no end tag of its own, so both offsets given are the end of its only
    // tag.
    if (empty) {
        if (!c.handler->End(name, tagEnd, tagEnd)) Refuse(c);
        return;
    }
    const XML_Index at = XML_GetCurrentByteIndex(c.parser);
    const int count = XML_GetCurrentByteCount(c.parser);
    if (at < 0 || count < 3 || static_cast<std::size_t>(at) < c.base || static_cast<std::size_t>(at) + count > c.End())
        return Refuse(c);
    if (!c.handler->End(name, static_cast<std::size_t>(at), static_cast<std::size_t>(at) + count)) Refuse(c);
}

// A document type may declare entities: such a part is not read at all.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    Refuse(*static_cast<ParseContext*>(data));
}

// The parts are UTF-8 whatever they declare: anything else is refused.
XML_Parser NewParser(ParseContext& context)
{
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return nullptr;
    context.parser = parser;
    XML_SetUserData(parser, &context);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
    return parser;
}

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

// Lists the elements in the order they start. For "<a><b/></a>", a has depth 1, tagEnd 3,
// endTagStart 7 and end 11; b has depth 2, start 3, and 7 for its other offsets.
class ElementCollector final : public XmlHandler {
public:
    std::vector<XmlElement> elements;

    bool Start(const char* name, const char** attributes, std::size_t start, std::size_t tagEnd, bool empty) override
    {
        XmlElement& e = elements.emplace_back();
        e.name = name;
        for (const char** a = attributes; a[0]; a += 2)
            e.attributes.emplace_back(a[0], a[1]);
        e.depth = static_cast<int>(m_open.size()) + 1;
        e.start = start;
        e.tagEnd = tagEnd;
        e.empty = empty;
        m_open.push_back(elements.size() - 1);
        return true;
    }
    bool End(const char*, std::size_t endTagStart, std::size_t end) override
    {
        XmlElement& e = elements[m_open.back()];
        m_open.pop_back();
        e.endTagStart = endTagStart;
        e.end = end;
        return true;
    }

private:
    // Indices of the elements still open, not pointers, since `elements` may move its storage as
    // it grows.
    std::vector<std::size_t> m_open;
};

bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the attribute lies in a start tag: from the blank before its name to
// past its closing quote; npos when the tag has no such attribute.
struct TagSpan {
    std::size_t from = std::string_view::npos, to = 0, valueFrom = 0, valueTo = 0;
};

// Steps over each value from quote to quote, so that text inside a value is never taken for a
// name. The name must match with its prefix. In `<c r="A1" s="2">`, looking for s gives from 9, to
// 15 and the value at [13, 14).
TagSpan FindTagAttribute(std::string_view tag, std::string_view name)
{
    std::size_t at = 1;
    while (at < tag.size() && !IsTagSpace(tag[at]) && tag[at] != '/' && tag[at] != '>')
        ++at;
    while (at < tag.size()) {
        const std::size_t blank = at;
        while (at < tag.size() && IsTagSpace(tag[at]))
            ++at;
        if (at >= tag.size() || tag[at] == '/' || tag[at] == '>') break;
        const std::size_t nameFrom = at;
        while (at < tag.size() && tag[at] != '=' && !IsTagSpace(tag[at]))
            ++at;
        const std::string_view found = tag.substr(nameFrom, at - nameFrom);
        while (at < tag.size() && (IsTagSpace(tag[at]) || tag[at] == '='))
            ++at;
        if (at >= tag.size()) break;
        const char quote = tag[at];
        const std::size_t close = tag.find(quote, at + 1);
        if (close == std::string_view::npos) break;
        if (found == name) return {blank, close + 1, at + 1, close};
        at = close + 1;
    }
    return {};
}

}  // namespace

std::string_view LocalName(std::string_view qualified)
{
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Keeps the colon, "x:" for "x:row", so that the result can be put straight before another local
// name.
std::string_view PrefixOf(std::string_view qualified)
{
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon + 1);
}

bool ParseXml(std::string_view xml, XmlHandler& handler)
{
    // XML_Parse takes its length as an int.
    if (xml.size() > static_cast<std::size_t>(INT_MAX)) return false;
    ParseContext context;
    context.xml = xml;
    context.handler = &handler;
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser(NewParser(context));
    if (!parser) return false;
    return XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK &&
           !context.refused;
}

struct XmlStream::State {
    // Declared before the parser, so that it is destroyed after the parser that points to it.
    ParseContext context;
    std::unique_ptr<XML_ParserStruct, ParserFree> parser;
    std::size_t released = 0;
    bool failed = false;
};

XmlStream::XmlStream(XmlHandler& handler) : m_state(std::make_unique<State>())
{
    m_state->context.streamed = true;
    m_state->context.handler = &handler;
    m_state->parser.reset(NewParser(m_state->context));
    m_state->failed = !m_state->parser;
}

XmlStream::~XmlStream() = default;

bool XmlStream::Feed(std::string_view bytes, bool last)
{
    State& s = *m_state;
    if (s.failed) return false;
    ParseContext& c = s.context;
    // What was released goes once it is much of what is held, so that each
    // byte is moved a few times at most.
    const std::size_t drop = s.released - c.base;
    // With 200 KiB held, 120 KiB released are dropped and 80 KiB moved; 90 KiB released would
    // wait, being less than half.
    if (drop > (64u << 10) && drop * 2 > c.window.size()) {
        c.window.erase(0, drop);
        c.base = s.released;
    }
    // Fed in slices that the parser's int lengths can hold.
    constexpr std::size_t kSlice = 1u << 20;
    // Runs once even for empty input, so that a last call without bytes still lets the parser
    // finish the document.
    do {
        const std::string_view slice = bytes.substr(0, kSlice);
        bytes.remove_prefix(slice.size());
        // Appended before parsing, because the callbacks look the tag's bytes up in the window.
        c.window.append(slice);
        if (XML_Parse(s.parser.get(), slice.data(), static_cast<int>(slice.size()), last && bytes.empty()) !=
                XML_STATUS_OK ||
            c.refused) {
            s.failed = true;
            return false;
        }
    } while (!bytes.empty());
    return true;
}

// `from` must not lie below what was released. The view points into the window and is good only
// until more bytes are fed.
std::string_view XmlStream::Bytes(std::size_t from, std::size_t to) const
{
    const ParseContext& c = m_state->context;
    return std::string_view(c.window).substr(from - c.base, to - from);
}

// Counts all bytes fed so far, released ones included.
std::size_t XmlStream::Size() const { return m_state->context.End(); }

// Only moves forward, and frees nothing until a later Feed. Releasing past the start of a tag not
// yet reported can get that tag refused.
void XmlStream::Release(std::size_t offset) { m_state->released = std::max(m_state->released, offset); }

// The first match wins whatever its prefix: "id" finds "r:id" as well.
const std::string* XmlElement::Attribute(std::string_view localName) const
{
    for (const auto& [name, value] : attributes)
        if (LocalName(name) == localName) return &value;
    return nullptr;
}

std::optional<std::vector<XmlElement>> ScanXml(std::string_view xml)
{
    ElementCollector collector;
    if (!ParseXml(xml, collector)) return std::nullopt;
    return std::move(collector.elements);
}

// Goes byte by byte; the unsigned comparison lets the bytes of multi-byte UTF-8 characters
// through, which a signed char would make negative.
void AppendEscaped(std::string& out, std::string_view utf8)
{
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // A reader turns a raw carriage return into a line feed.
        case '\r': out += "&#13;"; break;
        default:
            // Other control characters cannot be held by XML at all.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
            break;
        }
    }
}

// The value is a view into `tag`, as written there: entities such as "&amp;" are not decoded.
std::optional<std::string_view> TagAttribute(std::string_view tag, std::string_view name)
{
    const TagSpan span = FindTagAttribute(tag, name);
    if (span.from == std::string_view::npos) return std::nullopt;
    return tag.substr(span.valueFrom, span.valueTo - span.valueFrom);
}

// The blank before the attribute goes with it: `<c r="A1" s="2">` without s becomes `<c r="A1">`.
std::string TagWithout(std::string_view tag, std::string_view name)
{
    const TagSpan span = FindTagAttribute(tag, name);
    if (span.from == std::string_view::npos) return std::string(tag);
    std::string out(tag.substr(0, span.from));
    out += tag.substr(span.to);
    return out;
}

// Takes the attribute as finished text, name, quotes and escaping included, and puts it right
// after the element name: `<c/>` with `s="1"` becomes `<c s="1"/>`. The tag must not have that
// attribute already, as XML forbids duplicates; TagWithout takes an old one out.
std::string TagWith(std::string_view tag, std::string_view attribute)
{
    std::size_t at = 1;
    while (at < tag.size() && !IsTagSpace(tag[at]) && tag[at] != '/' && tag[at] != '>')
        ++at;
    std::string out(tag.substr(0, at));
    out += ' ';
    out += attribute;
    out += tag.substr(at);
    return out;
}

}  // namespace kestra::tables::xlsx
