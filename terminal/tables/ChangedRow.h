// One row a merge changed: what the merge hands to the alert engine and to
// computed tables after each update.
#pragma once
#include <vector>

struct ChangedRow {
    int index = 0;       // the row's index in the table's row set
    bool isNew = false;  // the merge created the row: its key was not in the table yet
    bool operator==(const ChangedRow&) const = default;
};

// In the order in which the merge met the rows.
using ChangedRows = std::vector<ChangedRow>;
