/*
 * Searches for the kept key first; the fallback, if within range, is used only when that key is
 * empty.
 */
#include "terminal/core/KeptChoice.h"

namespace kestra {

KeptPick PickKept(int count, const std::function<std::string(int)>& keyAt, std::string_view kept, int fallback)
{
    if (!kept.empty()) {
        for (int i = 0; i < count; ++i)
            if (keyAt(i) == kept) return {i, false};
        return {-1, true};
    }
    return {fallback >= 0 && fallback < count ? fallback : -1, false};
}

}  // namespace kestra
