// Sell-everything orders of a positions table: one market order per marked
// position for the whole lots it holds, handed to the order layer.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/tables/ReferenceHold.h"

class CTRowSet;

namespace kestra::tables {

// The stock-market security a position names.
struct SSellAllSecurity {
    std::string key;        // the security row's key
    std::string lotSize;    // its "etc_lotsize" text
    std::string shortName;  // "etc_shortname"
    std::string boardName;  // "etc_boardname"
};

struct SSellAllOrder {
    std::vector<std::pair<std::string, std::string>> parameters;  // named order parameters
    int kind = 0;
    int action = 0;  // entry
    std::string description;
};

class SellAllServices {
public:
    virtual ~SellAllServices() = default;
    // The reference tables held while the positions' securities are found
    // (taken before the positions' rows lock): every one is found in the
    // same answer.
    virtual ReferenceReading HoldReferenceSets() = 0;
    // The security with the code on the stock and bond market.
    virtual std::optional<SSellAllSecurity> FindStockSecurity(std::string_view code) = 0;
    virtual void AddJournalRecord(const std::string& text, int type) = 0;
    // The order layer's send operation.
    virtual void SendOrder(const SSellAllOrder& order) = 0;
};

// For each marked row of the positions table, in row order, whose "CURRCODE"
// and "MEMBERID" equal the filters that are not empty: sells the planned
// sell quantity in whole lots, rounded down. A security position's
// "CURRCODE" is the trade account it is held on, so the first filter is the
// trade account the user chose (only money rows carry a currency there). Money positions, rows without a
// whole lot to sell and securities without a lot size send nothing. The
// caller holds the table's rows lock. Returns the number of orders sent.
int BuildSellAllOrders(const CTRowSet& positions, std::string_view accountFilter, std::string_view clientFilter,
                       SellAllServices& services);

}  // namespace kestra::tables
