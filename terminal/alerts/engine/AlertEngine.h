// The alert-rule engine: holds the user's alert rules by the name of the
// table each watches, evaluates them on the rows every merge changed, and
// turns each first match of a row into a journal line and a notice for the
// main window (and each row that stops matching into a clearing notice). It
// also answers the main frame, the sound threads and the rule dialogs, and
// reads and writes the stored rules.
#pragma once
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
    // The words for the stored fields of rules a load did not take (their
    // defaults stand in), one journal line each.
    virtual void ReportUntakenValues(const std::vector<std::string>& notes) = 0;
};

class TableSpectator : public tables::TableUpdateHook {
public:
    explicit TableSpectator(SpectatorServices& services);
    ~TableSpectator() override;
    TableSpectator(const TableSpectator&) = delete;
    TableSpectator& operator=(const TableSpectator&) = delete;

    // The new rule's id; -1 when its table is not open or a field could not
    // be stored and read back.
    int AddRule(const SpectatorRule& rule);
    // False when no rule has the id or the new fields could not be stored.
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
    // and written back unchanged until then. A login's load (the first after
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
    };
    struct Unattached {
        SpectatorRule rule;
        std::string text;  // as stored
    };

    int AddRuleLocked(const SpectatorRule& rule, CTableProcess* table);
    void ClearRulesLocked();
    void AttachWaitingRules(const std::string& table);
    SpectatorRule* FindRuleLocked(int id);
    void EvaluateRules(CTableProcess& table, const ChangedRows& rows, const std::vector<SpectatorRule>& rules,
                       Outbox& out);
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
