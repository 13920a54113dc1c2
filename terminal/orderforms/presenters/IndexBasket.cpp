/*
 * Computes an index basket: current values and weights, the lots to trade for a given amount, and
 * corrections that use up what rounding leaves over. The cells hold text and are the only store
 * between steps, so a later step works with the rounded figures the grid shows. CurrentValues has
 * to run before Recalculate, which reads its total and row values. AutoCorrect calls Recalculate
 * after each correction it makes.
 */
#include "terminal/orderforms/presenters/IndexBasket.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"

namespace kestra::orderforms::idx {

namespace {

ExactNumber Num(const std::string& text) { return ExactNumber::Parse(text); }

ExactNumber Cell(const BasketRow& row, Column c) { return Num(row.cells[c]); }

bool Less(const ExactNumber& a, const ExactNumber& b) { return (a - b).Negative(); }

ExactNumber Abs(const ExactNumber& a) { return a.Negative() ? ExactNumber(0) - a : a; }

const ExactNumber& Hundred()
{
    static const ExactNumber hundred(100);
    return hundred;
}

// Literal texts put into cells through one copy of each.
const std::string kDash = "-";
const std::string kZero = "0";
const std::string kOne = "1.000000";

std::string Percent(const ExactNumber& value)
{
    std::string text = value.Text(4);
    text.push_back('%');
    return text;
}

}  // namespace

// Built once, on the first call. The texts must stand in the order of the Column values, because
// cells are indexed by them.
const Cells& ColumnHeaders()
{
    static const Cells headers = {
        W("Инструмент"),  W("Лот"),        W("Посл.цена*корр"), W("Посл.цена"),         W("Оценка ЦБ"),  W("V эмиссии"),
        W("Вес по инд."), W("Вес (dbf)"),  W("Вес текущий"),    W("Вес после опер."),   W("Разница, %"), W("Лотов"),
        W("Коррекция"),   W("V операции"), W("Тек. стоимость"), W("Тек. кол-во, лотов")};
    return headers;
}

IndexBasket::IndexBasket() { totals[kName] = W("Итого"); }

int IndexBasket::Find(const std::string& security) const
{
    for (int i = 0; i < Size(); ++i)
        if (rows[static_cast<std::size_t>(i)].security == security) return i;
    return -1;
}

// A security already in the basket is not added twice: the result is false and `row` points at the
// existing one. New rows go to the end, so earlier indices stay valid.
bool IndexBasket::Add(const std::string& security, int& row)
{
    row = Find(security);
    if (row >= 0) return false;
    BasketRow added;
    added.security = security;
    rows.push_back(std::move(added));
    row = Size() - 1;
    return true;
}

// Shifts the last price up for a buy and down for a sell, then rounds down to a whole number of
// steps in both cases. With 101.37, a step of 0.05 and 1 percent, a buy gives 102.3837, which is
// 2047 whole steps or 102.35. Without a usable step the price stays unrounded.
ExactNumber CorrectedPrice(const ExactNumber& last, const ExactNumber& step, const ExactNumber& correctionPercent,
                           bool buy)
{
    const ExactNumber shift = correctionPercent / Hundred();
    const ExactNumber factor = buy ? ExactNumber(1) + shift : ExactNumber(1) - shift;
    if (step.IsZero() || !step.Valid()) return last * factor;
    return (last * factor / step).Floor() * step;
}

void CurrentValues(IndexBasket& basket)
{
    ExactNumber total;
    for (BasketRow& row : basket.rows) {
        const ExactNumber value =
            Cell(row, kCurrentLots) * Cell(row, kCorrectedPrice) * ExactNumber(AtoI(row.cells[kLot]));
        row.cells[kCurrentValue] = value.Text(2);
        total = total + value;
    }
    basket.totals[kCurrentValue] = total.Text(2);
    // A second pass is needed because a weight is a share of the finished total. If the total is
    // not positive the weights are left empty.
    for (BasketRow& row : basket.rows)
        row.cells[kCurrentWeight] = total.Positive() ? (Cell(row, kCurrentValue) / total).Text(6) : std::string();
    basket.totals[kCurrentWeight] = kOne;
}

// Rewrites the index weights from issue volume and valuation each time, so weights set by
// NormalizeWeights do not survive a call.
void Recalculate(IndexBasket& basket, const ExactNumber& amount, bool buy)
{
    // Index weights: each constituent's capitalisation over the basket's.
    ExactNumber capital;
    for (const BasketRow& row : basket.rows)
        capital = capital + Cell(row, kIssueVolume) * Cell(row, kValuation);
    for (BasketRow& row : basket.rows) {
        const ExactNumber cap = Cell(row, kIssueVolume) * Cell(row, kValuation);
        row.cells[kIndexWeight] = capital.Positive() ? (cap / capital).Text(6) : ExactNumber().Text(6);
    }
    // Lots from the weights as the cells show them.
    ExactNumber weights, values;
    for (BasketRow& row : basket.rows) {
        const ExactNumber w = Cell(row, kIndexWeight), lot = Cell(row, kLot), price = Cell(row, kCorrectedPrice);
        ExactNumber lots;
        // A missing lot or price leaves the lots at 0 and avoids a division by zero. A weight of
        // 0.4 of 100000 with lots of 10 at 300 gives 13.33, so 13 lots are bought or 14 sold.
        if (!lot.IsZero() && !price.IsZero()) {
            const ExactNumber x = w * amount / (lot * price);
            lots = buy ? x.Floor() : x.Ceil();
        }
        row.cells[kLots] = lots.WholeText();
        // The correction is added to the value only; the lots cell keeps the uncorrected number.
        // With 13 lots and a correction of 1 the operation is worth 14 * 300 * 10 = 42000.
        const ExactNumber count = lots + ExactNumber(AtoI(row.cells[kCorrection]));
        const ExactNumber value = count * price * lot;
        row.cells[kOperationValue] = value.Text(2);
        weights = weights + w;
        values = values + value;
    }
    basket.totals[kIndexWeight] = weights.Text(6);
    basket.totals[kOperationValue] = values.Text(2);
    // Weights after the operation and their differences from the index.
    const ExactNumber held = Num(basket.totals[kCurrentValue]);
    const ExactNumber after = buy ? held + values : held - values;
    ExactNumber differences;
    for (BasketRow& row : basket.rows) {
        const ExactNumber current = Cell(row, kCurrentValue), operation = Cell(row, kOperationValue);
        const ExactNumber share =
            after.IsZero() ? ExactNumber() : (buy ? current + operation : current - operation) / after;
        row.cells[kWeightAfter] = share.Text(6);
        const ExactNumber w = Cell(row, kIndexWeight);
        // The difference is relative to the index weight: 0.44 against 0.4 is 10 percent. A weight
        // of 0.00001 or less gets a dash, which avoids dividing by almost nothing; such a row adds
        // nothing to the sum but still counts in the average.
        if (Less(ExactNumber::Parse("0.00001"), w)) {
            const ExactNumber d = (share - w) * Hundred() / w;
            row.cells[kDifference] = Percent(d);
            differences = differences + d;
        } else {
            row.cells[kDifference] = kDash;
        }
    }
    if (basket.Size() > 0) basket.totals[kDifference] = Percent(differences / ExactNumber(basket.Size()));
    basket.totals[kWeightAfter] = kOne;
}

// Starts from zero corrections and visits a row at most once, as a picked row leaves `pending`, so
// the loop ends.
void AutoCorrect(IndexBasket& basket, const ExactNumber& amount, bool buy, CorrectionMode mode)
{
    std::vector<int> pending;
    for (int i = 0; i < basket.Size(); ++i) {
        pending.push_back(i);
        basket.rows[static_cast<std::size_t>(i)].cells[kCorrection] = kZero;
    }
    Recalculate(basket, amount, buy);
    const ExactNumber kopeck = ExactNumber::Parse("0.01");
    while (!pending.empty()) {
        // The most underweight constituent still waiting; the first of equals.
        std::size_t pick = pending.size();
        ExactNumber lowest;
        for (std::size_t p = 0; p < pending.size(); ++p) {
            const ExactNumber d = Cell(basket.rows[static_cast<std::size_t>(pending[p])], kDifference);
            if (Less(d, lowest)) {
                lowest = d;
                pick = p;
            }
        }
        // `lowest` starts at 0, so only a negative difference can be picked; when none is left the
        // work is done.
        if (pick == pending.size()) break;
        BasketRow& row = basket.rows[static_cast<std::size_t>(pending[pick])];
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pick));
        const ExactNumber lot = Cell(row, kLot), price = Cell(row, kCorrectedPrice);
        if (lot.IsZero() || price.IsZero()) continue;
        // The gap is measured anew for each row, after the earlier corrections. When buying, a gap
        // of 7000 with a lot worth 3000 gives 2 lots, or 1 in the minimal mode, which limits a
        // step to one lot either way.
        const ExactNumber gap = amount - Num(basket.totals[kOperationValue]);
        if (Less(Abs(gap), kopeck)) break;
        const ExactNumber x = gap / (lot * price);
        ExactNumber k = buy ? x.Floor() : x.Ceil();
        if (mode == CorrectionMode::kMinimal) {
            if (Less(ExactNumber(1), k)) k = ExactNumber(1);
            if (Less(k, ExactNumber(-1))) k = ExactNumber(-1);
        }
        row.cells[kCorrection] = k.WholeText();
        if (!k.IsZero()) Recalculate(basket, amount, buy);
    }
}

void NormalizeWeights(IndexBasket& basket)
{
    ExactNumber sum;
    for (const BasketRow& row : basket.rows)
        sum = sum + Cell(row, kIndexWeight);
    // The threshold lies just under 0.000001, the smallest weight six decimals can show, and
    // guards the division. Weights of 0.3 and 0.2 become 0.6 and 0.4.
    if (!Less(ExactNumber::Parse("0.0000009"), sum)) return;
    for (BasketRow& row : basket.rows)
        row.cells[kIndexWeight] = (Cell(row, kIndexWeight) / sum).Text(6);
}

}  // namespace kestra::orderforms::idx
