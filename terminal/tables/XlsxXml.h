// The XML of an .xlsx package's parts, read with expat so that every element
// is known by where its bytes lie: an edit of a part changes only the bytes
// it means to, and the rest stays as the program that wrote the part left it.
// A part with a document type declaration is refused (no entity is ever
// expanded), and so is anything that is not well-formed UTF-8 XML.
#pragma once
#include <cstddef>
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
