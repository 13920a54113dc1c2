// The basket of an index order: one row of cell texts per constituent and a
// totals row, and the arithmetic that turns an amount of money and the
// constituents' prices, weights and positions into lots. The cells hold
// texts, as the grid shows them; every step reads the numbers it needs from
// them and writes its results back formatted. The numbers are exact
// decimals, so that a floor or a ceiling never lands on the wrong lot.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "terminal/core/ExactNumber.h"

namespace kestra::orderforms::idx {

// The basket grid's columns.
enum Column : int {
    kName = 0,
    kLot = 1,
    kCorrectedPrice = 2,
    kLastPrice = 3,
    kValuation = 4,
    kIssueVolume = 5,
    kIndexWeight = 6,
    kFileWeight = 7,
    kCurrentWeight = 8,
    kWeightAfter = 9,
    kDifference = 10,
    kLots = 11,
    kCorrection = 12,
    kOperationValue = 13,
    kCurrentValue = 14,
    kCurrentLots = 15,
    kColumnCount = 16
};

using Cells = std::array<std::string, kColumnCount>;

// The headers of the columns, in order.
const Cells& ColumnHeaders();

struct BasketRow {
    // The key of the constituent's row in the "securities" reference table:
    // the basket outlives a reload of the table, which may reorder it.
    std::string security;
    Cells cells;
};

// Automatic correction: one lot at a time, or as many as close the gap.
enum class CorrectionMode : int { kMinimal = 0, kClosest = 1 };

class IndexBasket {
public:
    IndexBasket();

    std::vector<BasketRow> rows;
    Cells totals;

    int Size() const { return static_cast<int>(rows.size()); }
    // The row of a constituent, or -1.
    int Find(const std::string& security) const;
    // Adds a constituent before the totals; false (and `row` the existing
    // one) when it is there already.
    bool Add(const std::string& security, int& row);
    void Clear() { rows.clear(); }
};

// The last price with the correction, rounded down to the price step:
// floor(last x (1 +- correction/100) / step) x step, up for buy, down for sell.
ExactNumber CorrectedPrice(const ExactNumber& last, const ExactNumber& step, const ExactNumber& correctionPercent,
                           bool buy);

// Current values (column 14 and its total) and current weights (column 8)
// from the positions and corrected prices.
void CurrentValues(IndexBasket& basket);

// Index weights from issue volumes and valuations, lots from the weights and
// the amount (floor for buy, ceil for sell), operation values, weights after
// the operation and their differences from the index weights.
void Recalculate(IndexBasket& basket, const ExactNumber& amount, bool buy);

// Sets every hand correction to 0, then adds or removes lots on the most
// underweight constituents, one at a time, until the operation's value is
// within a kopeck of the amount or no constituent is underweight.
void AutoCorrect(IndexBasket& basket, const ExactNumber& amount, bool buy, CorrectionMode mode);

// Divides each index weight by their sum (when the sum is above zero).
void NormalizeWeights(IndexBasket& basket);

}  // namespace kestra::orderforms::idx
