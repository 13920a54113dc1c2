#include "terminal/alerts/engine/AlertEngine.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/StoredColumns.h"
#include "terminal/tables/TableFilter.h"

namespace kestra::alerts {

namespace {

// The engine holds the rules of every table a rule may watch, whatever the
// role of the user who made them: only the editors offer a table by the
// user's role. A rule of "MM_STATS" read from a user's settings therefore
// stays and is saved back as it was, whichever role the next login brings.
// Asking with a role that may watch every table tests the table's name only.
constexpr std::string_view kRoleWatchingEveryTable = "BROKR";

bool IsWatchedTable(std::string_view table) { return IsSpectatorTable(table, kRoleWatchingEveryTable); }

bool IsSent(const CTHeader& header, int column)
{
    return column >= 0 && column < header.GetColumnCount() && !header.GetColumn(column)->IsDeparted();
}

std::string TableCaption(const CTableProcess& table)
{
    return table.GetCaption().empty() ? table.GetTableName() : table.GetCaption();
}

// A column the rule reads as the journal names it: its caption (the
// header's while the header holds the column, else the one the rule's own
// condition text gives it) and its server name.
std::string ColumnWords(const SpectatorRule& rule, const std::vector<std::string>& captions, const CTHeader& header,
                        int number)
{
    if (!rule.columns.empty()) return tables::StoredColumnPlaces(rule.columns, captions, header).Words(number);
    // Numbers without names are the header's own.
    const bool held = number >= 0 && number < header.GetColumnCount();
    const std::string caption = held ? header.GetColumn(number)->GetCaption()
                                : number < static_cast<int>(captions.size())
                                    ? captions[static_cast<std::size_t>(number)]
                                    : std::string();
    const std::string name = held ? header.GetColumnName(number) : std::string();
    if (caption.empty()) return name.empty() ? std::to_string(number) : name;
    return "'" + caption + "'" + (name.empty() ? std::string() : " (" + name + ")");
}

// Which rows of the table the rule watches, so that two rules of one
// condition are told apart: its chosen rows by their titles, or its new
// rows; nothing for every row.
std::string RowsWords(const SpectatorRule& rule, const CTableProcess& table, const SpectatorTextContext& context)
{
    if (rule.newRowsOnly) return W(" (новые строки)");
    if (rule.rowKeys.empty()) return {};
    std::string out = W(" (строки: ");
    bool first = true;
    for (const std::string& key : rule.rowKeys) {
        if (!first) out += ", ";
        first = false;
        out += SpectatorKeyTitle(table, key, context);
    }
    return out + ")";
}

std::string NotTestedWords(const SpectatorRule& rule, const CTableProcess& table, const std::string& rows,
                           const std::string& column)
{
    std::string out = W("Оповещение таблицы '") + TableCaption(table) + "'";
    if (const std::string condition = Trim(rule.conditionText); !condition.empty()) out += " " + condition;
    return out + rows + W(" не проверяется: сервер больше не передаёт столбец ") + column;
}

}  // namespace

TableSpectator::TableSpectator(SpectatorServices& services) : services_(services) {}

TableSpectator::~TableSpectator() = default;

int TableSpectator::AddRule(const SpectatorRule& rule)
{
    if (!IsStorableSpectatorRule(rule)) return -1;
    // Found before the engine's lock: the store's table list is never waited
    // for while the engine is held.
    if (!IsWatchedTable(rule.table)) return -1;
    const std::shared_ptr<CTableProcess> table = services_.FindTable(rule.table);
    if (!table) return -1;
    int id = -1;
    {
        std::lock_guard lock(lock_);
        id = AddRuleLocked(rule, table.get());
    }
    Outbox out;
    PlaceRulesOf(*table, out);
    Deliver(out);
    return id;
}

int TableSpectator::AddRuleLocked(const SpectatorRule& rule, CTableProcess* table)
{
    // An enabled rule keeps its table subscribed even without a window.
    if (table && rule.enabled && table->GetRefreshFlag() == 0) table->SetRefreshFlag(1);
    SpectatorRule copy = rule;
    copy.id = ++lastId_;
    rules_[copy.table].push_back(copy);
    PreloadSeenKeys(copy.seenKeys, copy.id);
    return copy.id;
}

void TableSpectator::PreloadSeenKeys(std::string keys, int id)
{
    SpectatorKeys& skip = skip_[id];
    while (!keys.empty()) {
        const std::string piece = CutToken(keys, '!');
        if (!piece.empty() && keys.find(piece) == std::string::npos) skip.insert(piece);
    }
}

SpectatorRule* TableSpectator::FindRuleLocked(int id)
{
    for (auto& [name, list] : rules_)
        for (SpectatorRule& rule : list)
            if (rule.id == id) return &rule;
    return nullptr;
}

bool TableSpectator::UpdateRule(int id, const SpectatorRule& rule)
{
    if (!IsStorableSpectatorRule(rule)) return false;
    std::string tableName;
    {
        std::lock_guard lock(lock_);
        const SpectatorRule* old = FindRuleLocked(id);
        if (!old) return false;
        tableName = old->table;
    }
    const std::shared_ptr<CTableProcess> table = services_.FindTable(tableName);
    {
        std::lock_guard lock(lock_);
        SpectatorRule* old = FindRuleLocked(id);
        if (!old) return false;
        // A condition the editor changed is read by the names it came with:
        // the header may have changed under the editor, and a rule waiting
        // for a column keeps the numbers of the header it was stored against.
        if (rule.filter != old->filter || rule.columns != old->columns) {
            old->columns = rule.columns;
            // Placed anew; a rule still waiting for the same column is not
            // named again.
            if (const auto it = placements_.find(id); it != placements_.end()) it->second.layout = 0;
        }
        if (rule.enabled != old->enabled) {
            if (rule.enabled) {
                if (table && table->GetRefreshFlag() == 0) table->SetRefreshFlag(1);
            } else {
                matched_[id].clear();
            }
        }
        old->enabled = rule.enabled;
        old->newRowsOnly = rule.newRowsOnly;
        old->rowKeys = rule.rowKeys;
        old->filter = rule.filter;
        old->conditionText = rule.conditionText;
        old->sound = rule.sound;
        old->soundFile = rule.soundFile;
        old->detailed = rule.detailed;
        old->repeatMinutes = rule.repeatMinutes;
    }
    if (table) {
        Outbox out;
        PlaceRulesOf(*table, out);
        Deliver(out);
    }
    return true;
}

void TableSpectator::RemoveRule(int id)
{
    std::lock_guard lock(lock_);
    for (auto& [name, list] : rules_) {
        const auto it = std::find_if(list.begin(), list.end(), [id](const SpectatorRule& r) { return r.id == id; });
        if (it != list.end()) {
            matched_[id].clear();
            placements_.erase(id);
            list.erase(it);
            return;
        }
    }
}

void TableSpectator::ClearRules()
{
    std::lock_guard lock(lock_);
    ClearRulesLocked();
    awaitingLogin_ = true;
}

void TableSpectator::ClearRulesLocked()
{
    rules_.clear();
    unattached_.clear();
    matched_.clear();
    placements_.clear();
    lastId_ = 0;
}

SpectatorRule TableSpectator::GetRule(int id) const
{
    std::lock_guard lock(lock_);
    if (const SpectatorRule* rule = const_cast<TableSpectator*>(this)->FindRuleLocked(id)) return *rule;
    return {};
}

std::vector<SpectatorRule> TableSpectator::GetAllRules() const
{
    std::lock_guard lock(lock_);
    std::vector<SpectatorRule> out;
    for (const auto& [name, list] : rules_)
        out.insert(out.end(), list.begin(), list.end());
    return out;
}

bool TableSpectator::HasEnabledRules(std::string_view table) const
{
    std::lock_guard lock(lock_);
    const auto it = rules_.find(std::string(table));
    if (it != rules_.end())
        for (const SpectatorRule& rule : it->second)
            if (rule.enabled) return true;
    for (const Unattached& waiting : unattached_)
        if (waiting.rule.table == table && waiting.rule.enabled) return true;
    return false;
}

bool TableSpectator::HasEnabledRules(const CTableProcess& table) const { return HasEnabledRules(table.GetTableName()); }

bool TableSpectator::HasMatchedRows(int id) const
{
    std::lock_guard lock(lock_);
    const auto it = matched_.find(id);
    return it != matched_.end() && !it->second.empty();
}

SpectatorKeys TableSpectator::MatchedKeys(int id) const
{
    std::lock_guard lock(lock_);
    const auto it = matched_.find(id);
    return it != matched_.end() ? it->second : SpectatorKeys{};
}

void TableSpectator::SetSoundPlaying(int id, bool playing)
{
    std::lock_guard lock(lock_);
    for (auto& [name, list] : rules_)
        for (SpectatorRule& rule : list)
            if (rule.id == id) rule.playing = playing;
}

void TableSpectator::SetTableProcess(const std::shared_ptr<CTableData>& derived, const std::string& sourceName)
{
    std::lock_guard lock(lock_);
    forward_[sourceName] = derived;
}

void TableSpectator::LoadSpectatorRules(std::string_view text)
{
    int unread = 0;
    const std::vector<std::string> texts = SpectatorRuleTexts(text);
    struct Read {
        SpectatorRule rule;
        const std::string* text;
        std::shared_ptr<CTableProcess> table;
    };
    std::vector<Read> read;
    std::vector<std::string> notes;
    int place = 0;
    for (const std::string& piece : texts) {
        std::vector<std::string> fields;
        SpectatorRule rule = SpectatorRuleFromString(piece, &fields, ++place);
        notes.insert(notes.end(), fields.begin(), fields.end());
        if (rule.table.empty()) {
            ++unread;
            continue;
        }
        // Looked up before the engine's lock, as in AddRule.
        std::shared_ptr<CTableProcess> table = services_.FindTable(rule.table);
        read.push_back({std::move(rule), &piece, std::move(table)});
    }
    {
        std::lock_guard lock(lock_);
        // Rules made before a login's load stay, with their ids and matches.
        std::map<std::string, std::vector<SpectatorRule>> made;
        if (awaitingLogin_)
            made.swap(rules_);
        else
            ClearRulesLocked();
        for (Read& r : read) {
            // Only the watchable tables take rules; a rule naming another
            // table (the journal, say) is only kept and written back.
            if (r.table && IsWatchedTable(r.rule.table))
                AddRuleLocked(r.rule, r.table.get());
            else
                unattached_.push_back({std::move(r.rule), *r.text});
        }
        for (auto& [name, list] : made) {
            std::vector<SpectatorRule>& into = rules_[name];
            into.insert(into.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
        }
        awaitingLogin_ = false;
    }
    if (unread > 0) services_.ReportUnreadRules(unread);
    if (!notes.empty()) services_.ReportRuleNotes(notes);
    // Each open table's rules follow their columns to where its header has
    // them now; a table without its header yet places them at its first merge.
    Outbox out;
    std::vector<CTableProcess*> placed;
    for (const Read& r : read) {
        if (!r.table || std::find(placed.begin(), placed.end(), r.table.get()) != placed.end()) continue;
        placed.push_back(r.table.get());
        PlaceRulesOf(*r.table, out);
    }
    Deliver(out);
}

std::string TableSpectator::SaveSpectatorRules() const
{
    std::lock_guard lock(lock_);
    std::string out;
    for (const auto& [name, list] : rules_)
        for (const SpectatorRule& rule : list) {
            if (!out.empty()) out += '|';
            SpectatorKeys seen;
            if (const auto it = matched_.find(rule.id); it != matched_.end()) seen = it->second;
            // A rule not tested now (waiting for a column, or for its table's
            // columns) keeps the rows it had seen as it was stored with them,
            // so that it does not notify them again once it is tested.
            const auto placement = placements_.find(rule.id);
            if (placement == placements_.end() || !placement->second.placed)
                if (const auto it = skip_.find(rule.id); it != skip_.end())
                    seen.insert(it->second.begin(), it->second.end());
            out += SpectatorRuleToString(rule, seen);
        }
    for (const Unattached& waiting : unattached_) {
        if (!out.empty()) out += '|';
        out += waiting.text;
    }
    return out;
}

void TableSpectator::AttachWaitingRules(const std::string& table)
{
    for (auto it = unattached_.begin(); it != unattached_.end();) {
        if (it->rule.table == table) {
            // The merging table is open: nothing to subscribe.
            AddRuleLocked(it->rule, nullptr);
            it = unattached_.erase(it);
        } else {
            ++it;
        }
    }
}

void TableSpectator::OnTableUpdate(CTableProcess& table, const ChangedRows& rows)
{
    if (rows.empty()) return;
    Outbox out;
    // Held past the lock: should the derived table's last other holder let go
    // meanwhile, it ends here, with no engine lock held.
    std::shared_ptr<CTableData> derived;
    {
        std::lock_guard lock(lock_);
        const std::string& name = table.GetTableName();
        if (!unattached_.empty() && IsWatchedTable(name)) AttachWaitingRules(name);
        if (!rules_.empty()) {
            const auto it = rules_.find(name);
            if (it != rules_.end()) EvaluateRules(table, rows, it->second, out);
        }
        if (!forward_.empty()) {
            const auto it = forward_.find(name);
            if (it != forward_.end()) {
                derived = it->second.lock();
                if (derived)
                    derived->RunUpdateProcessor(table, rows);
                else
                    forward_.erase(it);
            }
        }
    }
    // The journal's own merge calls back into the engine, and the main window
    // is reached from here: both only once the engine's lock is released.
    Deliver(out);
}

void TableSpectator::PlaceRulesOf(CTableProcess& table, Outbox& out)
{
    const CTRowSet* set = table.GetRowSet();
    if (!set) return;
    std::lock_guard rows(table.GetRowsLock());
    std::lock_guard lock(lock_);
    const auto it = rules_.find(table.GetTableName());
    if (it == rules_.end()) return;
    for (SpectatorRule& rule : it->second)
        PlaceRule(rule, set->GetHeader(), table, out);
}

bool TableSpectator::PlaceRule(SpectatorRule& rule, const CTHeader& header, const CTableProcess& table, Outbox& out)
{
    if (header.GetColumnCount() == 0) return false;
    Placement& placement = placements_[rule.id];
    if (placement.layout == header.GetLayoutVersion()) return placement.placed;
    placement.layout = header.GetLayoutVersion();
    placement.placed = false;
    // The numbers follow the names they meant; without names they are the
    // header's own. Either way each must be a column the server sends.
    const std::vector<std::string> captions = SpectatorColumnCaptions(rule);
    const tables::StoredColumnPlaces byName(rule.columns, captions, header);
    std::vector<int> read;
    int left = -1;
    const std::string filter = TableFilter::MapColumns(
        rule.filter,
        [&](int stored) {
            const int now = rule.columns.empty() ? (IsSent(header, stored) ? stored : -1) : byName(stored);
            if (now >= 0) read.push_back(now);
            return now;
        },
        left);
    if (left >= 0) {
        // Kept as stored, so that it works again when its column comes back.
        if (!placement.named)
            out.notes.push_back(NotTestedWords(rule, table, RowsWords(rule, table, services_.TextContext()),
                                               ColumnWords(rule, captions, header, left)));
        placement.named = true;
        return false;
    }
    rule.filter = filter;
    // The names the numbers mean now, as far as the highest of them.
    const int highest = read.empty() ? -1 : *std::max_element(read.begin(), read.end());
    rule.columns.clear();
    for (int column = 0; column <= highest; ++column)
        rule.columns.push_back(header.GetColumnName(column));
    placement.placed = true;
    placement.named = false;
    return true;
}

void TableSpectator::EvaluateRules(CTableProcess& table, const ChangedRows& rows, std::vector<SpectatorRule>& rules,
                                   Outbox& out)
{
    const CTRowSet* set = table.GetRowSet();
    if (!set) return;
    for (SpectatorRule& rule : rules) {
        if (!PlaceRule(rule, set->GetHeader(), table, out)) continue;
        if (!rule.enabled) continue;
        for (const ChangedRow& changed : rows) {
            if (rule.newRowsOnly && (table.IsUpdated() || !changed.isNew)) continue;
            if (changed.index < 0 || changed.index >= set->GetCount()) continue;
            const std::string key = set->GetRow(changed.index)->GetKey();
            if (!rule.rowKeys.empty() && !rule.rowKeys.contains(key)) continue;
            if (set->EvaluateCondition(changed.index, rule.filter, true))
                FireRule(table, changed.index, key, rule, out);
            else
                ClearMatch(key, rule, out);
        }
    }
}

void TableSpectator::FireRule(CTableProcess& table, int row, const std::string& key, const SpectatorRule& rule,
                              Outbox& out)
{
    SpectatorKeys& matched = matched_[rule.id];
    SpectatorKeys& skip = skip_[rule.id];
    if (matched.contains(key)) return;
    matched.insert(key);
    if (skip.erase(key) > 0) return;

    const SpectatorTextContext context = services_.TextContext();
    std::string entry = "\"";
    entry += table.GetCaption();
    entry += "\": ";
    entry += SpectatorRowTitle(table, row, context);
    entry += "  ";
    entry += rule.conditionText;
    if (rule.newRowsOnly) entry += W(" Новая запись в таблице");
    out.journal.emplace_back(services_.LocalTime("%d.%m.%Y %H:%M:%S"), std::move(entry));

    SpectatorNotice notice;
    notice.ruleId = rule.id;
    notice.title = SpectatorNoticeTitle(table, row, context);
    notice.text = table.GetTableName();
    notice.text += '[';
    notice.text += services_.LocalTime("%H:%M:%S");
    notice.text += "]\r\n";
    if (rule.newRowsOnly) notice.text += W("Новая запись в таблице \"") + table.GetCaption() + "\"\r\n\r\n";
    notice.text += SpectatorRowText(table, row, rule.filter, context);
    if (!rule.conditionText.empty()) notice.text += W("\r\nУсловие:\r\n") + rule.conditionText;
    out.notices.push_back(std::move(notice));
}

void TableSpectator::ClearMatch(const std::string& key, const SpectatorRule& rule, Outbox& out)
{
    const auto it = matched_.find(rule.id);
    if (it == matched_.end() || it->second.erase(key) == 0) return;
    SpectatorNotice notice;
    notice.ruleId = rule.id;
    notice.fired = false;
    out.notices.push_back(std::move(notice));
}

void TableSpectator::Deliver(Outbox& out)
{
    if (!out.notes.empty()) services_.ReportRuleNotes(out.notes);
    if (!out.journal.empty()) services_.AppendJournal(out.journal);
    for (SpectatorNotice& notice : out.notices)
        services_.PostNotice(std::move(notice));
}

}  // namespace kestra::alerts
