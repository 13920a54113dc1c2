/*
 * Decides what a typed character, a too large number or a released key does to one of four number
 * fields. The functions keep no state of their own: the caller holds the edge flag and hands it in
 * at each key release, and an arrow key leaves a field only when an earlier release has set that
 * flag.
 */
#include "zivozarivid/components/core/IpFieldRules.h"

#include <charconv>

namespace kestra::components {

IpCharAction IpTypedChar(int field, char c, bool fieldEmpty, bool justAdvanced)
{
    if (c == '.') {
        if (field == 3 || (fieldEmpty && justAdvanced)) return IpCharAction::Drop;
        return IpCharAction::NextField;
    }
    // 8 is the backspace character, kept so that deleting still works.
    if ((c >= '0' && c <= '9') || c == 8) return IpCharAction::Keep;
    return IpCharAction::Drop;
}

std::optional<std::string> IpFieldLimit(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    long long v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    const bool number = ec == std::errc() && ptr == text.data() + text.size();
    // "12a" stops before its end and is left alone; "300" becomes "255".
    if (!number || v < 256) return std::nullopt;
    return std::string("255");
}

IpMove IpKeyReleased(int field, int caret, int length, bool& edge, IpKey key)
{
    if (field == 3) {
        if (caret == 0 && !edge) {
            edge = true;
        } else if (caret == 0 && key == IpKey::Left) {
            edge = false;
            return IpMove::Previous;
        }
        return IpMove::Stay;
    }
    // A full field moves on at once; Right takes the edge step below instead.
    if (caret == 3 && key != IpKey::Right) return IpMove::Next;
    if (caret == length && !edge) {
        edge = true;
        return IpMove::Stay;
    }
    if (caret == length && key == IpKey::Right) {
        edge = false;
        return IpMove::Next;
    }
    if (field > 0 && caret == 0) {
        if (!edge) {
            edge = true;
            return IpMove::Stay;
        }
        if (key == IpKey::Left) {
            edge = false;
            return IpMove::Previous;
        }
    }
    edge = false;
    return IpMove::Stay;
}

}  // namespace kestra::components
