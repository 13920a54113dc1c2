/*
 * Finds the position row a choice names, converts between an opening position and its change, and
 * builds the command text from the values. The functions keep no state, and the two conversions
 * undo each other.
 */
#include "terminal/orderforms/presenters/PositionSetup.h"

#include <algorithm>

#include "terminal/core/ExactNumber.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::orderforms {

const CTRow* FindPositionRow(const CTRowSet* positions, const PositionChoice& choice)
{
    if (!positions || choice.client.empty()) return nullptr;
    // Only a choice by instrument is refused for empty fields; otherwise an empty currency or
    // instrument matches a blank cell.
    if (choice.byInstrument && (choice.currency.empty() || choice.instrument.empty())) return nullptr;
    const CTHeader& header = positions->GetHeader();
    const int member = header.FindColumn("MEMBERID");
    const int currency = header.FindColumn("CURRCODE");
    const int security = header.FindColumn("ETC_SECCODE");
    if (member < 0 || currency < 0 || security < 0) return nullptr;
    for (int i = 0; i < positions->GetCount(); ++i) {
        const CTRow* row = positions->GetRow(i);
        if (TrimRight(row->GetText(member)) == TrimRight(choice.client) &&
            TrimRight(row->GetText(currency)) == TrimRight(choice.currency) &&
            TrimRight(row->GetText(security)) == TrimRight(choice.instrument)) {
            return row;
        }
    }
    return nullptr;
}

std::string WithoutBlanks(std::string_view text)
{
    std::string out(text);
    std::erase(out, ' ');
    return out;
}

// Current 100.50 and opening 150.00 give 49.50. If the result is not a valid number, the text is
// empty rather than a zero that could pass for an amount.
std::string ChangeFromOpening(std::string_view current, std::string_view opening)
{
    const ExactNumber change = ExactNumber::Parse(opening) - ExactNumber::Parse(current);
    return change.Valid() ? change.Text(2) : std::string();
}

std::string OpeningFromChange(std::string_view current, std::string_view change)
{
    const ExactNumber opening = ExactNumber::Parse(current) + ExactNumber::Parse(change);
    return opening.Valid() ? opening.Text(2) : std::string();
}

std::string PositionSetupArgument(const PositionChoice& choice, std::string_view opening, std::string_view credit)
{
    // Empty fields travel as they are: the server decides.
    std::string out = "c" + choice.client;
    // Each field gets its "^" even when empty, so the later ones keep their places: client 77,
    // SUR, EQTV, an empty opening and credit 5 give "c77^SUR^EQTV^^5".
    for (std::string_view field :
         {std::string_view(choice.currency), std::string_view(choice.instrument), opening, credit})
        out.append(1, '^').append(field);
    return out;
}

}  // namespace kestra::orderforms
