// The filter interface that row-set filter passes consult for each row.
#pragma once

class CTRow;
class CTHeader;

class RowFilter {
public:
    virtual ~RowFilter() = default;
    // An empty filter lets every row pass.
    virtual bool IsEmpty() const = 0;
    virtual bool Match(const CTRow& row, const CTHeader& header) const = 0;
};
