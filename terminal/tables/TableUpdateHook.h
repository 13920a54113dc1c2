// What a table's merge calls in the alert engine: the engine implements it,
// the tables only call it (the engine lives in a layer above).
#pragma once
#include "terminal/tables/ChangedRow.h"

class CTableProcess;

namespace kestra::tables {

class TableUpdateHook {
public:
    virtual ~TableUpdateHook() = default;
    // After a merge that changed rows, on the merging thread, while the table's
    // rows lock is held: evaluates the table's alert rules, then recomputes a
    // computed table registered for it. Lock order: the source table's rows
    // lock, the engine's lock, a computed table's rows lock.
    virtual void OnTableUpdate(CTableProcess& table, const ChangedRows& rows) = 0;
    // Whether enabled alert rules watch the table (such a table stays open when
    // its last window closes).
    virtual bool HasEnabledRules(const CTableProcess& table) const = 0;
    // No word comes when a table goes: a table in a window may outlive the
    // store that fed it and the engine, so its destruction calls neither.
};

}  // namespace kestra::tables
