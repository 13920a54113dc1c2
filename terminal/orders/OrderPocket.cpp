/*
 * Writes an order as pocket text and rebuilds an order from it. Saving puts down a fixed-width
 * head, then the description, then one record per parameter; loading reads the same parts in the
 * same order, so a change on either side needs its match on the other. The kind and action tables
 * serve both directions. Copying an order is a save followed by a load, so a copy passes through
 * the same limits and escapes.
 */
#include "terminal/orders/OrderPocket.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "terminal/core/StrUtils.h"
#include "terminal/core/Time64.h"
#include "terminal/orders/OrderData.h"

namespace kestra::orders {

namespace {

struct KindCode {
    int kind;
    std::string_view code;
};

// Codes shorter than three letters are padded with blanks, because the head reader takes exactly
// three characters and compares them whole. Kinds 2, 26-30 and 46-48 have no entry.
constexpr std::array<KindCode, 40> kKindCodes{{
    {0, "ORD"},  {1, "SUM"},  {3, "ORG"},  {4, "RCG"},  {5, "IDX"},  {6, "NEG"},  {7, "STP"},  {8, "LNK"},
    {9, "EXT"},  {10, "FLT"}, {11, "MKT"}, {12, "DPZ"}, {13, "RT "}, {14, "RTS"}, {15, "RP "}, {16, "RPA"},
    {17, "RPS"}, {18, "RPR"}, {19, "CTR"}, {20, "RM "}, {21, "RMA"}, {22, "RCP"}, {23, "RCA"}, {24, "BKT"},
    {25, "TRN"}, {31, "Z  "}, {32, "ZA "}, {33, "ZNA"}, {34, "FUT"}, {35, "FEX"}, {36, "FST"}, {37, "FUA"},
    {38, "FML"}, {39, "FCM"}, {40, "FDO"}, {41, "TRA"}, {42, "SWA"}, {43, "SWP"}, {44, "FO "}, {45, "FON"},
}};

// A letter's position is its action number: action 4 is written as K and read back as 4.
// Reordering the letters would change the meaning of texts already stored.
constexpr std::string_view kActionLetters = "NCESK";

bool NeedsEscape(char c) { return c == '\x01' || c == '\x02' || c == '\x03' || c == '\t' || c == kPocketEscape; }

// The fixed fields keep their widths: values outside them are held at the nearest limit.
int Clamp(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return static_cast<int>(std::clamp(value, low, high));
}

}  // namespace

std::string_view PocketKindCode(int kind)
{
    for (const KindCode& k : kKindCodes)
        if (k.kind == kind) return k.code;
    return {};
}

int PocketKindFromCode(std::string_view code)
{
    for (const KindCode& k : kKindCodes)
        if (k.code == code) return k.kind;
    return -1;
}

std::optional<PocketHead> ReadPocketHead(std::string_view text)
{
    if (text.size() < kPocketHeadLength) return std::nullopt;
    const std::size_t action = kActionLetters.find(text[0]);
    if (action == std::string_view::npos) return std::nullopt;
    const int kind = PocketKindFromCode(text.substr(1, 3));
    if (kind < 0) return std::nullopt;
    return PocketHead{static_cast<int>(action), kind};
}

std::string EscapePocketField(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (NeedsEscape(c)) {
            out.push_back(kPocketEscape);
            // The shift moves the byte out of the control range: TAB (0x09) is stored as ESC and
            // 'I' (0x49), so a search for a separator cannot stop inside a field.
            out.push_back(static_cast<char>(c + 0x40));
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            // Without the unsigned cast, bytes from 0x80 up would be negative where char is
            // signed, and would be dropped as control bytes.
            out.push_back(c);
        }
    }
    return out;
}

std::string UnescapePocketField(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An ESC that ends the text has no byte to restore; it matches neither branch and is
        // dropped.
        if (text[i] == kPocketEscape && i + 1 < text.size()) {
            out.push_back(static_cast<char>(text[++i] - 0x40));
        } else if (text[i] != kPocketEscape) {
            out.push_back(text[i]);
        }
    }
    return out;
}

void COrderData::SaveToString(std::string& text) const
{
    text.clear();
    // An action or kind that cannot be stored leaves the text empty, which LoadFromString refuses
    // as too short.
    if (m_action < 0 || m_action > 4) return;
    const std::string_view code = PocketKindCode(m_kind);
    if (code.empty()) return;
    text.push_back(kActionLetters[static_cast<std::size_t>(m_action)]);
    text += code;
    // The format sets only a minimum width, so the limits are what keep the columns fixed: 100
    // would take three characters and shift every later field, and is written as 99.
    text += FormatStr("%2d", Clamp(m_decimals, -9, 99));
    // The face value is held to the field before it is narrowed, so that a
    // value past the int's range is the field's limit, never wrapped.
    text += FormatStr("%9d", Clamp(m_faceValue, -99999999, 999999999));
    text += FormatStr("%2d", Clamp(m_stepExponent, -9, 99));
    text += FormatStr("%8d", Clamp(m_lotSize, 0, 99999999));
    text += FormatTimeStamp14(static_cast<std::time_t>(m_created));
    text += EscapePocketField(m_description);
    text.push_back(kPocketFieldEnd);
    for (const auto& [name, item] : m_params) {
        text += EscapePocketField(name);
        text += FormatStr("\t%d\t", item.valueKind);
        text += EscapePocketField(item.typeText);
        text += FormatStr("\t%d\t", item.width);
        text += EscapePocketField(item.caption);
        text.push_back('\t');
        text += EscapePocketField(item.value);
        text.push_back(kPocketFieldEnd);
    }
}

bool COrderData::LoadFromString(std::string_view text)
{
    // A text without the whole fixed head is no pocket text; the order stays as it was.
    if (text.size() < kPocketHeadLength) return false;
    m_params.clear();
    const std::optional<PocketHead> head = ReadPocketHead(text);
    if (!head) return false;
    m_action = head->action;
    // The kind is the text's, whatever the session offers now: an index
    // basket or an account group's order whose kind is off is refused when
    // it is sent, never sent as a plain order of its first instrument.
    m_kind = head->kind;
    // These offsets follow from the widths SaveToString writes: 1+3+2+9+2+8+14 = 39, the head's
    // length.
    m_decimals = AtoI(text.substr(4, 2));
    m_faceValue = AtoI(text.substr(6, 9));
    m_stepExponent = AtoI(text.substr(15, 2));
    m_lotSize = AtoI(text.substr(17, 8));
    m_created = ParseTimeStamp14(text.substr(25, 14));

    std::string rest(text.substr(kPocketHeadLength));
    // The cut comes before the unescaping, here and in the records below; the other way round, a
    // restored 0x03 or TAB would split its own field.
    m_description = UnescapePocketField(CutToken(rest, kPocketFieldEnd));
    while (!rest.empty()) {
        std::string record = CutToken(rest, kPocketFieldEnd);
        const std::string name = UnescapePocketField(CutToken(record, '\t'));
        COrderDataItem item;
        item.valueKind = AtoI(CutToken(record, '\t'));
        item.typeText = UnescapePocketField(CutToken(record, '\t'));
        item.width = AtoI(CutToken(record, '\t'));
        item.caption = UnescapePocketField(CutToken(record, '\t'));
        item.value = UnescapePocketField(CutToken(record, '\t'));
        // When a name occurs twice, the later record wins.
        m_params[name] = std::move(item);
    }
    return true;
}

void COrderData::CopyFrom(const COrderData& source)
{
    std::string text;
    source.SaveToString(text);
    LoadFromString(text);
    // Set after the load, which has just put the source's creation time here.
    m_created = std::time(nullptr);
    // The pocket text does not carry this field, so it is copied directly.
    m_amountFieldId = source.m_amountFieldId;
}

}  // namespace kestra::orders
