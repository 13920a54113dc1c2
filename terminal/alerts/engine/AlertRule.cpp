/*
 * Turns watch rules into one flat text and back, and decides which tables a rule may watch.
 * Writing goes from the list through each rule to its key sets, joined by "|", "*" and "!" in that
 * order; reading undoes the same nesting, with flags and minutes passing through the
 * stored-settings reader. Nothing is escaped, and apart from the column names the writers do not
 * test what they join. The storable tests therefore have to pass before a rule is written, or its
 * text splits at other places when read.
 */
#include "terminal/alerts/engine/AlertRule.h"

#include <algorithm>
#include <array>

#include "terminal/core/StoredSettings.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/WindowSettings.h"

namespace kestra::alerts {
namespace {

// "MM_STATS" is absent because it depends on the role as well; IsSpectatorTable tests it
// separately.
constexpr std::array<std::string_view, 10> kAlwaysWatchable = {
    "SHORDERS",     "STOPORDERS",       "SECURITIES",      "DEALS_TIME",  "MEMBERSPOSITIONS",
    "RECVNEGDEALS", "FUTRECVADDRORDER", "FO_RECVNEGDEALS", "RECVREPORTS", "RPTRADES"};

// "SECURITIES" and "MEMBERSPOSITIONS" can be watched but are not listed here, so their rules are
// written with an empty field 11.
constexpr std::array<std::string_view, 9> kSeenKeyTables = {"SHORDERS",         "STOPORDERS",   "DEALS_TIME",
                                                            "MM_STATS",         "RECVNEGDEALS", "FO_RECVNEGDEALS",
                                                            "FUTRECVADDRORDER", "RECVREPORTS",  "RPTRADES"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

// Empty pieces are kept because fields are known by position: "a**b" gives "a", "", "b", and an
// empty text gives one empty piece. The pieces are views into `text`, which must outlive them.
std::vector<std::string_view> SplitKeepingEmpty(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The rule dialog's minutes of "Проигрывать звук каждые".
constexpr int kMaxRepeatMinutes = 9999;

// One field by its dialog's rule; a field not taken gets its default, and its words go to `notes`.
class FieldReader {
public:
    FieldReader(std::vector<std::string>* notes, int place) : notes_(notes), place_(place) {}
    double Read(const StoredSetting& setting, std::string_view piece)
    {
        StoredSetting named = setting;
        // The place and the field name make up the key the notes speak of: place 3 and "enabled"
        // give "Notifications/3/enabled".
        const std::string key = "Notifications/" + std::to_string(place_) + "/" + std::string(setting.key);
        named.key = key;
        return ReadStoredValue(named, std::string(piece), "SecSpectator", notes_).value;
    }
    bool Flag(std::string_view name, bool def, std::string_view piece)
    {
        return Read(FlagSetting(name, def), piece) != 0;
    }

private:
    std::vector<std::string>* notes_;
    int place_;
};
char Digit(bool flag) { return flag ? '1' : '0'; }

}  // namespace

bool IsSpectatorTable(std::string_view table, std::string_view role)
{
    if (Contains(kAlwaysWatchable, table)) return true;
    return table == "MM_STATS" && (role == "BROKR" || role == "FIRMA");
}

bool IsSeenKeyTable(std::string_view table) { return Contains(kSeenKeyTables, table); }

// "!" is allowed here, since only the key lists are split at it.
bool IsStorableSpectatorValue(std::string_view value) { return value.find_first_of("*|") == std::string_view::npos; }

bool IsStorableSpectatorKey(std::string_view key) { return key.find_first_of("*|!") == std::string_view::npos; }

bool IsStorableSpectatorRule(const SpectatorRule& rule)
{
    // The filter is tested for "*" alone, so a "|" inside it does not refuse the rule.
    if (!IsStorableSpectatorValue(rule.table) || !IsStorableSpectatorValue(rule.conditionText) ||
        !IsStorableSpectatorValue(rule.soundFile) || rule.filter.find('*') != std::string::npos)
        return false;
    // An empty key is refused because SpectatorKeysFromString drops empty pieces. A rule whose
    // only key was empty would come back with no keys, which means every row.
    for (const std::string& key : rule.rowKeys)
        if (key.empty() || !IsStorableSpectatorKey(key)) return false;
    return true;
}

std::string SpectatorKeysToString(const SpectatorKeys& keys)
{
    std::string out;
    // The set is walked in its sorted order, so equal sets give equal texts whatever order the
    // keys were added in.
    for (const std::string& key : keys) {
        if (!out.empty()) out += '!';
        out += key;
    }
    return out;
}

SpectatorKeys SpectatorKeysFromString(std::string_view text)
{
    SpectatorKeys keys;
    for (std::string_view piece : SplitKeepingEmpty(text, '!'))
        if (!piece.empty()) keys.emplace(piece);
    return keys;
}

std::string SpectatorRuleToString(const SpectatorRule& rule, const SpectatorKeys& matched)
{
    std::string out;
    out.reserve(64 + rule.filter.size() + rule.conditionText.size());
    out += rule.table;
    out += '*';
    out += rule.filter;
    out += '*';
    out += rule.conditionText;
    out += '*';
    out += Digit(rule.enabled);
    out += '*';
    out += Digit(rule.newRowsOnly);
    out += '*';
    out += SpectatorKeysToString(rule.rowKeys);
    out += '*';
    out += Digit(rule.sound);
    out += '*';
    out += rule.soundFile;
    out += '*';
    out += Digit(rule.detailed);
    out += '*';
    out += std::to_string(rule.repeatMinutes);
    out += '*';
    // The separator before this field is already written, so a table without seen keys still gets
    // an empty field 11 and the column names stay in twelfth place. The rule's own `seenKeys` is
    // not used here; only `matched` is.
    if (IsSeenKeyTable(rule.table)) out += SpectatorKeysToString(matched);
    // A name that would split the stored form leaves the names out: the
    // numbers are then read as the header's own, as before names were kept.
    const bool storable = std::all_of(rule.columns.begin(), rule.columns.end(), [](const std::string& name) {
        return IsStorableSpectatorValue(name) && name.find('^') == std::string::npos;
    });
    if (!rule.columns.empty() && storable) {
        out += '*';
        out += JoinColumnNames(rule.columns);
    }
    return out;
}

std::string SpectatorRulesToString(const std::vector<SpectatorRule>& rules, const std::vector<SpectatorKeys>& matched)
{
    static const SpectatorKeys kNone;
    std::string out;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (i > 0) out += '|';
        // The two lists are paired by index. A rule beyond the end of `matched` is written as
        // having no matching rows.
        out += SpectatorRuleToString(rules[i], i < matched.size() ? matched[i] : kNone);
    }
    return out;
}

SpectatorRule SpectatorRuleFromString(std::string_view text, std::vector<std::string>* notes, int place)
{
    SpectatorRule rule;
    const std::vector<std::string_view> p = SplitKeepingEmpty(text, '*');
    // Nine fields reach as far as `detailed`. With fewer, the default rule goes back, and its
    // empty table is the sign by which SpectatorRulesFromString counts it as unread.
    if (p.size() < 9) return rule;
    FieldReader field(notes, place);
    rule.table = p[0];
    rule.filter = p[1];
    rule.conditionText = p[2];
    // The rule still holds its initial values here, so the member passed as default is the one the
    // struct declares.
    rule.enabled = field.Flag("enabled", rule.enabled, p[3]);
    rule.newRowsOnly = field.Flag("newRowsOnly", rule.newRowsOnly, p[4]);
    rule.rowKeys = SpectatorKeysFromString(p[5]);
    rule.sound = field.Flag("sound", rule.sound, p[6]);
    rule.soundFile = p[7];
    rule.detailed = field.Flag("detailed", rule.detailed, p[8]);
    // A text of nine fields ends before the repeat, which then stays 0, meaning no repeat.
    if (p.size() >= 10)
        rule.repeatMinutes = static_cast<int>(field.Read(
            {"repeatMinutes", SettingType::Integer, 0, kMaxRepeatMinutes, static_cast<double>(rule.repeatMinutes)},
            p[9]));
    // A thirteenth field means the text was split where it should not have
    // been: its seen keys and names cannot be trusted.
    if (p.size() == 11 || p.size() == 12) rule.seenKeys = p[10];
    if (p.size() == 12) rule.columns = SplitColumnNames(p[11]);
    return rule;
}

std::vector<std::string> SpectatorRuleTexts(std::string_view text)
{
    // The rules are joined with "|", and a condition joins its terms with
    // " | " too: a "|" followed by a blank belongs to a condition (no table
    // name begins with a blank), so a rule with an "or" comes back whole.
    std::vector<std::string> out;
    std::size_t start = 0;
    // Skipping a "|" leaves `start` where it was, so the piece goes on growing. In "A*x | y*1|B*z"
    // the "|" at 4 is followed by a blank and passed over; the one at 9 cuts off "A*x | y*1", and
    // `start` becomes 10 for "B*z". A "|" at the very end cuts too, and the empty rest is dropped.
    for (std::size_t at = text.find('|'); start <= text.size(); at = text.find('|', at + 1)) {
        if (at != std::string_view::npos && at + 1 < text.size() && text[at + 1] == ' ') continue;
        const std::string_view piece = text.substr(start, at == std::string_view::npos ? at : at - start);
        if (!piece.empty()) out.emplace_back(piece);
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

std::vector<SpectatorRule> SpectatorRulesFromString(std::string_view text, int* unread)
{
    std::vector<SpectatorRule> rules;
    int bad = 0;
    for (const std::string& piece : SpectatorRuleTexts(text)) {
        SpectatorRule rule = SpectatorRuleFromString(piece);
        // A piece that gives no rule is counted but still added below, so the result keeps the
        // same indexes as the texts from SpectatorRuleTexts.
        if (rule.table.empty()) ++bad;
        rules.push_back(std::move(rule));
    }
    if (unread) *unread = bad;
    return rules;
}

}  // namespace kestra::alerts
