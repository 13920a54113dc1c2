// The client and instrument filters a session of the trading double keeps,
// read from the client's "f" commands: rows of client tables whose trading
// account the client did not choose, and rows of instruments it did not
// choose, are not sent to it.
#pragma once
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kestra::testing {

using NameSet = std::set<std::string, std::less<>>;

// "'a','b',..." -> {a, b}; items of the form "code~account" give the account.
// Nullopt for "*" (everything) and for a text that is not such a list.
std::optional<NameSet> ParseClientList(std::string_view list);

}  // namespace kestra::testing
