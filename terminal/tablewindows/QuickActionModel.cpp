/*
 * Finds where an instrument of a reference table is looked for by a find command, and with which
 * cell texts. FindInTableOf picks a constant entry by reference table and command; FindPairs then
 * reads the cells that entry names out of the instrument's row. The entries are built once and not
 * changed afterwards, so the two share no other state.
 */
#include "terminal/tablewindows/QuickActionModel.h"

#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::tablewindows {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

const Pairs kA{{"etc_secboard", "ETC_SECBOARD"}, {"etc_seccode", "ETC_SECCODE"}, {"etc_shortname", "ETC_SHORTNAME"}};
const Pairs kB{{"issueid", "ID"}, {"etc_seccode", "NAME"}, {"etc_shortname", "FULL_NAME"}};
const Pairs kC{{"etc_seccode", "ISSUEID"}, {"etc_shortname", "ISSUE_NAME"}};
const Pairs kD{{"etc_shortname", "ACTIVE_NAME"}};
const Pairs kE{{"etc_secname", "ETC_SECCODE"}};
const Pairs kF{{"etc_seccode", "ISIN"}};

// The order of targets is the index FindInTableOf works out from the command; both must change
// together.
struct Row {
    std::string_view reference;
    // Instruments (33097), deals (33104), positions (33101), orders (33102).
    FindInTable targets[4];
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows{
        {"securities", {{"SECURITIES", kA}, {"DEALS_TIME", kA}, {"MEMBERSPOSITIONS", kA}, {"SHORDERS", kA}}},
        {"rts_securities", {{"ISSUE", kB}, {"TRADE", kC}, {"RTSPOSITIONS", kD}, {"QUOTE", kC}}},
        {kDerivativesSecurities,
         {{"FO_SECURITIES", kA}, {"FO_ALL_DEALS", kE}, {"FO_PORTFPOS", kE}, {"FO_SHORDERS", kE}}},
        {"forts_securities", {{"FUTCOMMON", kF}, {"FUTDEAL", kF}, {"FUTPOSITIONISIN", kF}, {"FUTORDER", kF}}},
    };
    return rows;
}

}  // namespace

std::optional<FindInTable> FindInTableOf(std::string_view referenceTable, unsigned command)
{
    // Position in Row::targets. For example, 33104 gives 1, which for "rts_securities" is "TRADE"
    // with the kC pairs.
    int which = -1;
    switch (command) {
    case 33097: which = 0; break;
    case 33104: which = 1; break;
    case 33101: which = 2; break;
    case 33102: which = 3; break;
    default: return std::nullopt;
    }
    for (const Row& row : Rows())
        if (row.reference == referenceTable) return row.targets[which];
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> FindPairs(const FindInTable& target, const CTRowSet& set,
                                                           const CTRow& row)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    // The column is looked up in the set's header but read from the row, so the row must belong to
    // that set. Missing columns are left out, so the result may be shorter than the target's list,
    // or empty.
    for (const auto& [from, to] : target.columns)
        if (const int c = set.GetHeader().FindColumn(from); c >= 0) pairs.emplace_back(to, row.GetDisplayText(c));
    return pairs;
}

}  // namespace kestra::tablewindows
