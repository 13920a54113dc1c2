// The rules of the IP-address edit without its window: which typed characters
// a number field keeps, the limit of 255, and where the focus goes when a key
// is released at the edges of a field. Fields count from 0 to 3.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kestra::components {

enum class IpKey { Other, Left, Right };

enum class IpMove { Stay, Next, Previous };

// What a typed character does in a field.
enum class IpCharAction { Keep, Drop, NextField };

// `justAdvanced`: the focus came to this field by the automatic advance after
// a third digit and nothing has been typed since; `fieldEmpty`: the field holds
// no text. A "." then only confirms the advance that already happened.
IpCharAction IpTypedChar(int field, char c, bool fieldEmpty, bool justAdvanced);

// The text a field's text is replaced by, if any: numbers of 256 and more
// become "255". Empty texts and texts that are not numbers are left alone.
std::optional<std::string> IpFieldLimit(std::string_view text);

// The key-release step. `caret` is the caret position, `length` the length of
// the field's text, `edge` the field's edge flag (updated).
IpMove IpKeyReleased(int field, int caret, int length, bool& edge, IpKey key);

}  // namespace kestra::components
