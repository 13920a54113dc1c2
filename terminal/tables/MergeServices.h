// What the merge of a server table's block needs from outside the table
// model (reference data, session settings) and what it reports back.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/ChangedRow.h"

class CTRow;

namespace kestra::tables {

// Decimals and minimum price step of an instrument.
struct InstrumentSteps {
    int decimals = 0;
    int minStep = 0;
};

// The reference data and settings a merge consults; the data store
// implements it over its reference row sets and the session. It is called
// while the merged table's rows lock is held, so an implementation must not
// take any table's rows lock itself.
class MergeReference {
public:
    virtual ~MergeReference() = default;
    // The "securities" row (for derivatives tables the derivatives instrument
    // row) keyed by the board and code in their padded forms (BoardCodeKey).
    virtual std::optional<InstrumentSteps> FindInstrumentSteps(std::string_view board, std::string_view code,
                                                               bool derivatives) const = 0;
    // The "forts_securities" row keyed by an ISIN.
    virtual std::optional<InstrumentSteps> FindFortsInstrumentSteps(std::string_view isin) const = 0;
    // Session parameter "MicexMarket" and setting "Replace_CP_BS".
    virtual int GetMicexMarket() const = 0;
    virtual bool ReplaceCounterpartyBuySell() const = 0;
    // A REPO or RPS board with the central counterparty.
    virtual bool IsCounterpartyRepoBoard(std::string_view board) const = 0;
    // The class of a security row, 0 to 4 (see ClassifySecurityRow).
    virtual int ClassifySecurityRow(const CTRow& row) const = 0;
};

// Called by a merge while it holds the rows lock.
class MergeHooks {
public:
    virtual ~MergeHooks() = default;
    // After each merged line that selected a row (also "*" everywhere).
    virtual void OnRowMerged(CTRow& row, bool isNew) = 0;
    // Once after the lines, with the rows the merge added or changed, in
    // line order.
    virtual void AfterMerge(const ChangedRows& rows) = 0;
};

// Board padded to 4 and code padded to 12 characters: the key of an
// instrument in the reference tables.
std::string BoardCodeKey(std::string_view board, std::string_view code);

// The current local time in a strftime format.
std::string FormatLocalNow(const char* format);

}  // namespace kestra::tables
