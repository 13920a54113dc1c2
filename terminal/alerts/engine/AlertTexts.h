// What a fired alert rule tells the user about a row: the row's one-line
// title (journal lines, the rules list), the notice title (the alerts panel)
// and the notice body with the current values of the condition's columns,
// each by the watched table's server name; and the "Данные" text of a rule.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "terminal/alerts/engine/AlertRule.h"

class CTableProcess;
class CTRow;
class CTRowSet;

namespace kestra::tables {
class TableFinder;
}

namespace kestra::alerts {

// The data-store parts the texts read besides the row: the reference sets
// "securities" (short names) and "boards" (board names), and the role of
// the logged-in user.
struct SpectatorTextContext {
    const CTRowSet* securities = nullptr;
    const CTRowSet* boards = nullptr;
    std::string role;
};

// Each of these three reads the row under the table's rows lock (re-entrant,
// so a merge holding it may call them); the empty text for an index that is
// not a row of the table.
std::string SpectatorRowTitle(const CTableProcess& table, int row, const SpectatorTextContext& context);
std::string SpectatorNoticeTitle(const CTableProcess& table, int row, const SpectatorTextContext& context);
std::string SpectatorRowText(const CTableProcess& table, int row, std::string_view filter,
                             const SpectatorTextContext& context);
// The title of the table's row with that key: its row's, while the table
// has it; an instrument's from the reference sets before its row has come;
// else the key itself, without its padding.
std::string SpectatorKeyTitle(const CTableProcess& table, const std::string& key, const SpectatorTextContext& context);
// An empty cell in a notice: "0" for numeric columns, else nothing.
std::string SpectatorFieldDefault(const CTRow& row, int column);
// The captions the rule's readable condition names its columns by, by the
// column numbers of its condition (empty where it names none): the editors
// write each term as " [caption] op "value" ", in the order of the
// condition's terms. Where the two texts do not pair term by term (a value
// holding a bracket, a condition written otherwise), none.
std::vector<std::string> SpectatorColumnCaptions(const SpectatorRule& rule);
// "Новые значения" for a new-rows rule, then the titles of its chosen rows
// when its table is open, each after ", ".
std::string SpectatorRuleDataText(const SpectatorRule& rule, const tables::TableFinder& tables,
                                  const SpectatorTextContext& context);

}  // namespace kestra::alerts
