// How the trading-server double reads the transaction texts of orders: the
// aspect letter, the transaction name and the fixed-width fields of its layout,
// cut into named fields (blanks around values kept as sent). The layouts are
// the double's own, written from the trading system's interface, so a test
// sees what a server would read, not what the terminal meant to write.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace kestra::testing {

struct Transaction {
    char aspect = 0;  // 'o' order, 's' stop, 'f' FORTS, 'g' FORTS stop, 'c' confirm_, 'v' validated_...
    std::string name;
    std::string text;  // the fields as sent, after the name and its blank
    std::map<std::string, std::string, std::less<>> fields;
    // False when the name has no layout here or the text is shorter than its layout.
    bool ok = false;

    const std::string& Field(std::string_view field) const;
    // The field without surrounding blanks.
    std::string Trimmed(std::string_view field) const;
};

// `text` is the order command's text after its letter "o": the aspect letter,
// the name, a blank and the fields.
Transaction ReadTransaction(std::string_view text);

}  // namespace kestra::testing
