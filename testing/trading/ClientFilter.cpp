/*
 * Turns a client's quoted list of names into a set for filtering, where nullopt means that no
 * filter applies.
 */
#include "testing/trading/ClientFilter.h"

namespace kestra::testing {

std::optional<NameSet> ParseClientList(std::string_view list)
{
    if (list == "*" || list.empty()) return std::nullopt;
    NameSet out;
    std::string_view rest = list;
    for (;;) {
        const auto open = rest.find('\'');
        if (open == std::string_view::npos) break;
        const auto close = rest.find('\'', open + 1);
        // An unclosed quote discards the names already read as well, so a broken list filters
        // nothing instead of filtering by half of its names.
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view item = rest.substr(open + 1, close - open - 1);
        // Pairs name the client and its account; the account decides.
        if (const auto tilde = item.find('~'); tilde != std::string_view::npos) item.remove_prefix(tilde + 1);
        out.emplace(item);
        rest.remove_prefix(close + 1);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace kestra::testing
