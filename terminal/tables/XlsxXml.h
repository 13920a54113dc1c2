// The XML of an .xlsx package's parts, read with expat so that every element
// is known by where its bytes lie: an edit of a part changes only the bytes
// it means to, and the rest stays as the program that wrote the part left it.
// A part with a document type declaration is refused (no entity is ever
// expanded), and so is anything that is not well-formed UTF-8 XML.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::tables::xlsx {

// The local name of a qualified one ("x:row" -> "row").
std::string_view LocalName(std::string_view qualified);
// Its prefix with the colon ("x:row" -> "x:"), or nothing.
std::string_view PrefixOf(std::string_view qualified);

// Events of a document in order, with byte offsets into it.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // An element's start tag at [start, tagEnd); `empty` when it is an
    // empty-element tag. attributes: name, value, name, value, ..., null.
    // False stops the reading: the document is refused.
    virtual bool Start(const char* name, const char** attributes, std::size_t start, std::size_t tagEnd,
                       bool empty) = 0;
    // An element's end: its end tag at [endTagStart, end); both equal the
    // start tag's end for an empty-element tag.
    virtual bool End(const char* name, std::size_t endTagStart, std::size_t end) = 0;
};

// False when the document is refused (see above) or the handler stopped it.
bool ParseXml(std::string_view xml, XmlHandler& handler);

// A document read as its bytes come, for a part too large to hold whole:
// the handler's offsets count from the document's start, and it may look at
// any bytes it has not released yet.
class XmlStream {
public:
    explicit XmlStream(XmlHandler& handler);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // The next bytes of the document, `last` with its end; false once the
    // document is refused or the handler stopped it.
    bool Feed(std::string_view bytes, bool last);
    // The bytes [from, to) of the document, none of them released.
    std::string_view Bytes(std::size_t from, std::size_t to) const;
    // How many bytes were given so far.
    std::size_t Size() const;
    // The bytes before `offset` are not asked for again.
    void Release(std::size_t offset);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

struct XmlElement {
    std::string name;                                             // qualified, as written
    std::vector<std::pair<std::string, std::string>> attributes;  // qualified names, decoded values
    int depth = 0;                                                // 1 for the root
    std::size_t start = 0;                                        // '<' of the start tag
    std::size_t tagEnd = 0;                                       // past the start tag
    std::size_t endTagStart = 0;                                  // '<' of the end tag
    std::size_t end = 0;                                          // past the end tag
    bool empty = false;                                           // an empty-element tag

    // The value of the attribute of this local name, or null.
    const std::string* Attribute(std::string_view localName) const;
    std::string_view Local() const { return LocalName(name); }
};

// Every element of a small document, in document order; nullopt when refused.
std::optional<std::vector<XmlElement>> ScanXml(std::string_view xml);

// Appends UTF-8 text as XML character data or an attribute value.
void AppendEscaped(std::string& out, std::string_view utf8);

// A start tag as written: the value of one of its attributes (as written,
// not decoded), without it, or with another one added after the name.
std::optional<std::string_view> TagAttribute(std::string_view tag, std::string_view name);
std::string TagWithout(std::string_view tag, std::string_view name);
std::string TagWith(std::string_view tag, std::string_view attribute);  // attribute: `r="B3"`

}  // namespace kestra::tables::xlsx
