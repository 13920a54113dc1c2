// An alert rule: which server table to watch, the condition a row must start
// to meet, the rows it looks at and how the user is told; the test of which
// tables rules may watch; and the text form in which all rules of a user are
// kept in the settings store ("SecSpectator"/"Notifications").
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::alerts {

// Row keys, ordered by plain byte comparison.
using SpectatorKeys = std::set<std::string>;

struct SpectatorRule {
    int id = -1;                // given by the engine afresh at each load; not stored
    bool enabled = true;        // field 4
    std::string table;          // field 1: server name, such as "SHORDERS"
    std::string filter;         // field 2: the condition (empty: every row)
    std::string conditionText;  // field 3: its readable form
    std::string seenKeys;       // field 11 as read ("!"-joined); never written back
    bool newRowsOnly = false;   // field 5
    SpectatorKeys rowKeys;      // field 6: empty means every row
    bool sound = true;          // field 7
    std::string soundFile;      // field 8: empty means the general alert sound
    int repeatMinutes = 0;      // field 10: 0 or less, no repeat
    bool detailed = true;       // field 9: the editor of the rule
    bool playing = false;       // a sound of the rule plays now; not stored
    // Field 12: the names of the watched table's columns, in its header's
    // order, when the column numbers of `filter` were written, as far as the
    // highest of them; at a load each number follows its name. Empty: a rule
    // stored before the names were kept, or one whose condition reads no
    // column; its numbers are the header's own.
    std::vector<std::string> columns;

    bool operator==(const SpectatorRule&) const = default;
};

// Whether rules may watch the table: the listed names, exactly as written;
// "MM_STATS" only for the roles "BROKR" and "FIRMA".
bool IsSpectatorTable(std::string_view table, std::string_view role);

// Tables whose stored rules carry the keys of the rows that match now, so a
// refill after the next login does not notify them again.
bool IsSeenKeyTable(std::string_view table);

// The stored form escapes nothing: a field holding "*" or "|", or a row key
// holding "!", would come back split. Such values are refused before they
// reach a rule.
bool IsStorableSpectatorValue(std::string_view value);
bool IsStorableSpectatorKey(std::string_view key);
// Every text field and row key of the rule can be stored and read back. The
// condition is left out: its own "|" (or) and the values inside it are
// checked by the editors term by term.
bool IsStorableSpectatorRule(const SpectatorRule& rule);

std::string SpectatorKeysToString(const SpectatorKeys& keys);
// Pieces between "!" separators; empty pieces skipped.
SpectatorKeys SpectatorKeysFromString(std::string_view text);

// One rule: eleven "*"-separated fields, and a twelfth of the column names
// when the rule holds them (names joined with "^"); `matched` gives field 11
// for rules of seen-key tables.
std::string SpectatorRuleToString(const SpectatorRule& rule, const SpectatorKeys& matched);
// The rules joined with "|", each written with its own matched keys.
std::string SpectatorRulesToString(const std::vector<SpectatorRule>& rules, const std::vector<SpectatorKeys>& matched);
// A default rule (empty table) when the text has fewer than nine fields.
// Twelve fields: the twelfth holds the column names; thirteen or more: the
// text was split where it should not have been, fields 11 on are ignored.
// The flags and the repeat are read by the rule dialog's rules (a check box
// 0 or 1; minutes 0 to 9999): any other field takes the rule's default, and
// when `notes` is given its words go there, naming the rule by its place
// (from 1) in "Notifications".
SpectatorRule SpectatorRuleFromString(std::string_view text, std::vector<std::string>* notes = nullptr, int place = 0);
// The value split at each "|" that is not followed by a blank (" | " joins
// the terms of a condition), empty pieces skipped, each piece parsed. `unread`,
// when given, counts the pieces that give no rule.
std::vector<SpectatorRule> SpectatorRulesFromString(std::string_view text, int* unread = nullptr);
// The non-empty pieces of the value, as stored.
std::vector<std::string> SpectatorRuleTexts(std::string_view text);

}  // namespace kestra::alerts
