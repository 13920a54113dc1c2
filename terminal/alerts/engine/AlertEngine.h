// The alert-rule engine: holds the user's alert rules by the name of the
// table each watches, evaluates them on the rows every merge changed, and
// turns each first match of a row into a journal line and a notice for the
// main window (and each row that stops matching into a clearing notice). It
// also answers the main frame, the sound threads and the rule dialogs, and
// reads and writes the stored rules.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/alerts/engine/AlertRule.h"
#include "terminal/alerts/engine/AlertTexts.h"
#include "terminal/tables/TableUpdateHook.h"

class CTableData;
class CTableProcess;
class CTHeader;

namespace kestra::alerts {

// What the engine hands the main window: a rule fired on a row (the notice
// with its title and text), or a row stopped matching the rule.
struct SpectatorNotice {
    int ruleId = 0;
    std::string title;
    std::string text;
    bool fired = true;  // false: the row stopped matching (title and text empty)
};

// What the engine needs of the data store and the main window. Called with
// no engine lock held, except FindTable's callers never hold it either and
// TextContext is read under it.
class SpectatorServices {
public:
    virtual ~SpectatorServices() = default;
    // The open table of that name, compared without regard to case; null when none.
    virtual std::shared_ptr<CTableProcess> FindTable(std::string_view name) const = 0;
    // The reference sets and the role the notice texts read.
    virtual SpectatorTextContext TextContext() const = 0;
    // The local time in the format of strftime.
    virtual std::string LocalTime(const char* format) const = 0;
    // Appends journal lines (time, entry, record type 3) to the event journal
    // as one update, without its trimming and without bringing it up.
    virtual void AppendJournal(const std::vector<std::pair<std::string, std::string>>& lines) = 0;
    // Hands the notice to the main window (posted, never waited for).
    virtual void PostNotice(SpectatorNotice notice) = 0;
    // Stored rules that could not be read at a load.
    virtual void ReportUnreadRules(int count) = 0;
    // Words on stored rules, one journal line each: fields a load did not
    // take (their defaults stand in), a rule that is not tested while the
    // server does not send a column its condition reads.
    virtual void ReportRuleNotes(const std::vector<std::string>& notes) = 0;
};

class TableSpectator : public tables::TableUpdateHook {
public:
    explicit TableSpectator(SpectatorServices& services);
    ~TableSpectator() override;
    TableSpectator(const TableSpectator&) = delete;
    TableSpectator& operator=(const TableSpectator&) = delete;

    // The new rule's id; -1 when its table is not open or a field could not
    // be stored and read back. The condition's numbers are read through the
    // rule's column names, or as the header's own when it has none.
    int AddRule(const SpectatorRule& rule);
    // False when no rule has the id or the new fields could not be stored.
    // A changed condition comes with the names its numbers mean (an editor
    // gives them, whatever the header is now): the rule is placed anew by
    // them, and waits while one of them is not sent.
    bool UpdateRule(int id, const SpectatorRule& rule);
    void RemoveRule(int id);
    // A log-out's clear: every rule goes (those of unopened tables too); ids
    // start from 1 again, and the next load is the next login's.
    void ClearRules();
    // A default rule (id -1) when no rule has the id.
    SpectatorRule GetRule(int id) const;
    // By table name, within a table in order of addition; rules of tables
    // not opened since the load are not among them.
    std::vector<SpectatorRule> GetAllRules() const;
    bool HasEnabledRules(std::string_view table) const;
    bool HasMatchedRows(int id) const;
    SpectatorKeys MatchedKeys(int id) const;
    void SetSoundPlaying(int id, bool playing);
    // Derived tables recomputed after each merge of their source table, for
    // as long as something else keeps them: the engine holds no table.
    void SetTableProcess(const std::shared_ptr<CTableData>& derived, const std::string& sourceName);

    // Reads the rules of the stored text. Rules of tables not open now are
    // kept as they were read, attached when their table's first merge comes
    // and written back unchanged until then. A rule's column numbers follow
    // the names they meant to where the table's header has them now; a rule
    // one of whose columns the server does not send is kept and written back
    // as stored, not tested, and named once in the journal; it is tested
    // again once its column comes back. A login's load (the first after
    // a clear) keeps the rules the trader added or changed before it, with
    // their ids, after the stored ones: the rules list can open as soon as
    // the tables are known, before the stored rules are read. Any other load
    // replaces every rule.
    void LoadSpectatorRules(std::string_view text);
    // The stored text of all rules.
    std::string SaveSpectatorRules() const;

    // TableUpdateHook
    void OnTableUpdate(CTableProcess& table, const ChangedRows& rows) override;
    bool HasEnabledRules(const CTableProcess& table) const override;

private:
    // What a run under the lock leaves to do after it.
    struct Outbox {
        std::vector<std::pair<std::string, std::string>> journal;
        std::vector<SpectatorNotice> notices;
        std::vector<std::string> notes;  // words on rules
    };
    // Where a rule's condition stands against its table's header.
    struct Placement {
        // The condition's numbers and the rule's names are the header's.
        bool placed = false;
        // The header layout it was last placed against, or tried against
        // while it waits (0: never): any other layout, of the same header
        // object or another, places it anew by its names before a row of it
        // is tested.
        std::uint64_t layout = 0;
        bool named = false;  // its column's absence is in the journal
    };
    struct Unattached {
        SpectatorRule rule;
        std::string text;  // as stored
    };

    int AddRuleLocked(const SpectatorRule& rule, CTableProcess* table);
    void ClearRulesLocked();
    void AttachWaitingRules(const std::string& table);
    SpectatorRule* FindRuleLocked(int id);
    // Places the rules of the table against its header. Takes the table's
    // rows lock, then the engine's: the caller holds neither, or holds the
    // rows lock alone.
    void PlaceRulesOf(CTableProcess& table, Outbox& out);
    // True when the rule can be tested against the header now. A header
    // whose layout changed since the rule was placed places it again, by
    // the names its numbers mean; a rule one of whose columns the header
    // does not send waits, its numbers and names as they were.
    bool PlaceRule(SpectatorRule& rule, const CTHeader& header, const CTableProcess& table, Outbox& out);
    void EvaluateRules(CTableProcess& table, const ChangedRows& rows, std::vector<SpectatorRule>& rules, Outbox& out);
    void FireRule(CTableProcess& table, int row, const std::string& key, const SpectatorRule& rule, Outbox& out);
    void ClearMatch(const std::string& key, const SpectatorRule& rule, Outbox& out);
    void PreloadSeenKeys(std::string keys, int id);
    void Deliver(Outbox& out);

    SpectatorServices& services_;
    // Guards every member below. Lock order: a table's rows lock, this lock,
    // a derived table's rows lock; the journal's rows lock and the open-table
    // lock are never taken while it is held.
    mutable std::recursive_mutex lock_;
    std::map<int, SpectatorKeys> matched_;
    std::map<int, SpectatorKeys> skip_;
    std::map<int, Placement> placements_;                      // by rule id
    std::map<std::string, std::vector<SpectatorRule>> rules_;  // by table name
    std::vector<Unattached> unattached_;
    int lastId_ = 0;
    // Cleared, and the next login's stored rules not read yet.
    bool awaitingLogin_ = false;
    // Source table name -> derived table. Weak: a table tells nobody when it
    // goes (its window may outlive the store and this engine).
    std::map<std::string, std::weak_ptr<CTableData>> forward_;
};

}  // namespace kestra::alerts
