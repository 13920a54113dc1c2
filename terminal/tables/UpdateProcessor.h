// A recomputation of a derived table, run whenever its source table has
// merged an update.
#pragma once
#include "terminal/tables/ChangedRow.h"

class CTableProcess;

class UpdateProcessor {
public:
    virtual ~UpdateProcessor() = default;
    // Recomputes the derived rows from the source table's rows. The caller
    // holds the source's rows lock, then the derived table's rows lock.
    virtual void Process(CTableProcess& source, const ChangedRows& changedRows) = 0;
};
