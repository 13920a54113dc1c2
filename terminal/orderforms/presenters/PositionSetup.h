// The rules of the form that corrects one client's opening position and
// credit in "MEMBERSPOSITIONS": which row a choice names, how the opening
// and its change follow each other (exact decimals, so that large amounts
// keep their kopecks), and the text of the command that sends the values.
#pragma once
#include <string>
#include <string_view>

class CTRow;
class CTRowSet;

namespace kestra::orderforms {

// The money positions' currency and instrument codes.
inline constexpr std::string_view kSetupMoneyCurrency = "SUR";
inline constexpr std::string_view kSetupRoubles = "EQTV";
inline constexpr std::string_view kSetupDollars = "EUSD";

struct PositionChoice {
    std::string client;
    std::string currency;    // "SUR" for money, else the trading account
    std::string instrument;  // "EQTV", "EUSD" or the instrument code
    bool byInstrument = false;
};

// The first "MEMBERSPOSITIONS" row of the choice; null without a client,
// without a currency or instrument when by instrument, when a column is
// missing or no row matches. Cells are compared without trailing blanks.
const CTRow* FindPositionRow(const CTRowSet* positions, const PositionChoice& choice);

// The text without any blanks (the tables show amounts with separators).
std::string WithoutBlanks(std::string_view text);
// The change of the opening position, "%.2f"; `current` and `opening` as typed.
std::string ChangeFromOpening(std::string_view current, std::string_view opening);
// The new opening position from its change, "%.2f".
std::string OpeningFromChange(std::string_view current, std::string_view change);

// The one argument of the set-up command (code 16).
std::string PositionSetupArgument(const PositionChoice& choice, std::string_view opening, std::string_view credit);

}  // namespace kestra::orderforms
