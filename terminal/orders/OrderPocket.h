// The pocket text of an order: the codes of the kinds it can hold, and the
// escapes that keep the bytes which structure the text (and the settings
// value that joins pocket texts) out of the stored fields.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kestra::orders {

// Ends the description and each parameter record of a pocket text.
inline constexpr char kPocketFieldEnd = '\x03';
// Joins the pocket texts of the pocket in the setting "Portfolio".
inline constexpr char kPocketSeparator = '\x01';
// The fixed head: action, kind code, four numbers and the creation time.
inline constexpr std::size_t kPocketHeadLength = 39;

// "ORD", "RT "...; empty for the kinds the pocket cannot hold.
std::string_view PocketKindCode(int kind);
// The kind of a three-character code, -1 when the code is unknown.
int PocketKindFromCode(std::string_view code);

// What the fixed head of a pocket text names: its action and its kind.
struct PocketHead {
    int action = 0;
    int kind = 0;
};
// The head of a pocket text; nullopt when the text is no pocket text (too
// short for the head, an action letter or a kind code outside their tables).
// The one reader of the head: the order's load takes it from here.
std::optional<PocketHead> ReadPocketHead(std::string_view text);

// The byte that escapes a separator byte inside a pocket field.
inline constexpr char kPocketEscape = '\x1B';

// 0x01, 0x02, 0x03, TAB and ESC become ESC followed by the byte plus 0x40;
// the other bytes below 0x20 are dropped.
std::string EscapePocketField(std::string_view text);
// Undoes the escapes; a text without them comes back unchanged.
std::string UnescapePocketField(std::string_view text);

}  // namespace kestra::orders
