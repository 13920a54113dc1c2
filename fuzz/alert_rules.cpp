// The stored alert rules: the "|"-joined rule texts of eleven "*"-separated
// fields, each rule written back, and its condition parsed into a filter
// and matched against a row of a table with one column of each kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/alerts/engine/AlertRule.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/TableFilter.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::alerts;
using namespace kestra::tables;

namespace {

// Reads the input as stored alert rules and takes each through key reading, the storability check
// and filter parsing, then writes the whole list back. A filter that parses is written out and
// matched against a single fixed row. That row's table is built on the first call and shared by
// all later inputs, so matching must leave it as it is.
CTRowSet& Rows()
{
    static CTRowSet rows;
    static const bool filled = [] {
        CTHeader& header = rows.GetHeader();
        header.AddColumn("KEY", 8, kKindText, 0);
        header.AddColumn("PRICE", 12, kKindPrice, -1);
        header.AddColumn("QTY", 10, kKindInteger, -1);
        header.AddColumn("TIME", 6, kKindTime, -1);
        header.AddColumn("DATE", 8, kKindDate, -1);
        header.AddColumn("RATE", 12, kKindDecimal, -1);
        CTRow* row = rows.GetRow(rows.AddRow("K1"));
        row->SetText(0, "K1");
        row->SetText(1, "101.5");
        row->SetText(2, "-7");
        row->SetText(3, "101500");
        row->SetText(4, "20241212");
        row->SetText(5, "0.25");
        return true;
    }();
    (void)filled;
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CTRowSet& rows = Rows();
    int unread = 0;
    const std::vector<SpectatorRule> rules = SpectatorRulesFromString(text, &unread);
    std::vector<SpectatorKeys> matched;
    for (const SpectatorRule& rule : rules) {
        // Added before the filter is parsed, so a rule whose filter fails still has its entry and
        // matched[i] belongs to rules[i] when both are written back.
        matched.push_back(SpectatorKeysFromString(rule.filter));
        (void)IsStorableSpectatorRule(rule);
        if (auto filter = TableFilter::Parse(rule.filter)) {
            (void)filter->ToString();
            // The table has columns 0 to 5; a filter that reaches column 6 is parsed and written
            // out but not matched, since the row has no such cell.
            if (filter->GetHighestColumn() < rows.GetHeader().GetColumnCount())
                (void)filter->Match(*rows.GetRow(0), rows.GetHeader());
        }
    }
    (void)SpectatorRulesToString(rules, matched);
    (void)SpectatorRuleTexts(text);
    // No result is compared: a finding here is a crash, a sanitizer report or a libFuzzer limit.
    return 0;
}
