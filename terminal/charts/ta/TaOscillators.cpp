// RSI, ADX and the parabolic SAR, with Wilder's smoothing as the library does
// it: no rounding of intermediate values, divisions and multiplications in the
// library's order, and the 1e-8 zero for the divisions that could blow up.
#include <cmath>

#include "terminal/charts/ta/TaLib.h"
#include "terminal/charts/ta/TaParams.h"

using namespace kestra::ta;

namespace {

// The largest of today's range and the distances of today's high and low from
// yesterday's close.
inline double TrueRange(double high, double low, double prevClose)
{
    // The absolute distances cover a gap in either direction. With a high of 12, a low of 11 and a
    // previous close of 9, the bar's own range is 1, up is 3 and down is 2, so the result is 3.
    double range = high - low;
    const double up = std::fabs(high - prevClose);
    if (up > range) range = up;
    const double down = std::fabs(low - prevClose);
    if (down > range) range = down;
    return range;
}

// One bar's directional movement added to the running sums: the larger move
// wins, and only when it is positive.
inline void AddMove(double diffP, double diffM, double& minusDM, double& plusDM)
{
    // Both tests are strict, so equal moves add to neither sum. With diffP 2 and diffM 3, only
    // minusDM grows, by 3; with both at 2 nothing changes.
    if (diffM > 0 && diffP < diffM)
        minusDM += diffM;
    else if (diffP > 0 && diffP > diffM)
        plusDM += diffP;
}

}  // namespace

extern "C" {

int TA_RSI_Lookback(int optInTimePeriod)
{
    // CheckPeriod takes its argument by reference and writes the default into this local copy, so
    // passing TA_INTEGER_DEFAULT returns 14 here.
    if (!CheckPeriod(optInTimePeriod, 2, 14)) return -1;
    return optInTimePeriod;
}

TA_RetCode TA_RSI(int startIdx, int endIdx, const double inReal[], int optInTimePeriod, int* outBegIdx,
                  int* outNBElement, double outReal[])
{
    if (const TA_RetCode rc = CheckRange(startIdx, endIdx); rc != TA_SUCCESS) return rc;
    // The period check has a side effect that the rest depends on: it turns TA_INTEGER_DEFAULT
    // into 14 before the period is used as a lookback and a divisor.
    if (!inReal || !CheckPeriod(optInTimePeriod, 2, 14) || !outReal) return TA_BAD_PARAM;

    *outBegIdx = 0;
    *outNBElement = 0;
    const int lookbackTotal = optInTimePeriod;
    // An average over period changes needs period + 1 values, so the first bar that can have an
    // output is the one at index period. A request from 0 with period 14 starts at 14.
    if (startIdx < lookbackTotal) startIdx = lookbackTotal;
    if (startIdx > endIdx) return TA_SUCCESS;

    int outIdx = 0;
    // Reading starts exactly lookbackTotal bars before the first output, not at the beginning of
    // the data. The seed average therefore depends on startIdx, and the same bar can get a
    // slightly different value when asked for from another start.
    int today = startIdx - lookbackTotal;
    double prevValue = inReal[today];
    double prevGain = 0.0;
    double prevLoss = 0.0;
    today++;
    for (int i = optInTimePeriod; i > 0; i--) {
        const double value = inReal[today++];
        const double diff = value - prevValue;
        prevValue = value;
        // Losses are kept as positive amounts, which is why a negative diff is subtracted. An
        // unchanged value takes the other branch and adds 0.
        if (diff < 0)
            prevLoss -= diff;
        else
            prevGain += diff;
    }
    prevLoss /= optInTimePeriod;
    prevGain /= optInTimePeriod;

    double sum = prevGain + prevLoss;
    // Dividing by the sum of both averages needs no special case for a loss of zero. A gain of 3
    // and a loss of 1 give 75; a flat series, where both are zero, gives 0 and not 50.
    outReal[outIdx++] = IsZero(sum) ? 0.0 : 100.0 * (prevGain / sum);

    // The seed loop left today at startIdx + 1, the bar after the one just output.
    while (today <= endIdx) {
        const double value = inReal[today++];
        const double diff = value - prevValue;
        prevValue = value;
        // Each average is scaled back up, given the new change and divided again. With period 14,
        // an average gain of 1 and a new gain of 2.4 become (13 + 2.4) / 14 = 1.1. The side that
        // did not move still decays, so both must be scaled on every bar.
        prevLoss *= (optInTimePeriod - 1);
        prevGain *= (optInTimePeriod - 1);
        if (diff < 0)
            prevLoss -= diff;
        else
            prevGain += diff;
        prevLoss /= optInTimePeriod;
        prevGain /= optInTimePeriod;
        sum = prevGain + prevLoss;
        outReal[outIdx++] = IsZero(sum) ? 0.0 : 100.0 * (prevGain / sum);
    }
    *outBegIdx = startIdx;
    *outNBElement = outIdx;
    return TA_SUCCESS;
}

int TA_ADX_Lookback(int optInTimePeriod)
{
    if (!CheckPeriod(optInTimePeriod, 2, 14)) return -1;
    // The first bar only supplies previous values; then period - 1 moves seed the sums and period
    // smoothed bars supply the DX values for the first average. Period 14 gives 13 + 14 = 27.
    return (2 * optInTimePeriod) - 1;
}

TA_RetCode TA_ADX(int startIdx, int endIdx, const double inHigh[], const double inLow[], const double inClose[],
                  int optInTimePeriod, int* outBegIdx, int* outNBElement, double outReal[])
{
    if (const TA_RetCode rc = CheckRange(startIdx, endIdx); rc != TA_SUCCESS) return rc;
    if (!inHigh || !inLow || !inClose || !CheckPeriod(optInTimePeriod, 2, 14) || !outReal) return TA_BAD_PARAM;

    const int period = optInTimePeriod;
    const int lookbackTotal = (2 * period) - 1;
    if (startIdx < lookbackTotal) startIdx = lookbackTotal;
    // The output counters have not been written yet at this point, so NoOutput must zero them.
    if (startIdx > endIdx) return NoOutput(outBegIdx, outNBElement);

    *outBegIdx = startIdx;
    double prevMinusDM = 0.0;
    double prevPlusDM = 0.0;
    double prevTR = 0.0;
    int today = startIdx - lookbackTotal;
    double prevHigh = inHigh[today];
    double prevLow = inLow[today];
    double prevClose = inClose[today];

    // Moves one bar on: today's directional moves and true range.
    double diffP = 0.0, diffM = 0.0, tr = 0.0;
    // After a step, prevHigh and prevLow already hold today's values, while prevClose still holds
    // yesterday's. The callers rely on this when they compute the true range.
    auto step = [&] {
        today++;
        diffP = inHigh[today] - prevHigh;
        prevHigh = inHigh[today];
        diffM = prevLow - inLow[today];
        prevLow = inLow[today];
    };

    // Plain sums over the first periods - 1 moves.
    for (int i = period - 1; i-- > 0;) {
        step();
        AddMove(diffP, diffM, prevMinusDM, prevPlusDM);
        // prevClose may be moved on only after this line; otherwise the range would be measured
        // from today's own close.
        prevTR += TrueRange(prevHigh, prevLow, prevClose);
        prevClose = inClose[today];
    }

    // Wilder's smoothing from here on; the next periods bars' DX are averaged
    // into the first ADX.
    auto smooth = [&] {
        step();
        // These are running sums, not averages: one period-th is dropped before the new move is
        // added. With period 14, a sum of 28 and a move of 5 give 28 - 2 + 5 = 31. The scale
        // cancels out when dx divides one sum by another.
        prevMinusDM -= prevMinusDM / period;
        prevPlusDM -= prevPlusDM / period;
        AddMove(diffP, diffM, prevMinusDM, prevPlusDM);
        tr = TrueRange(prevHigh, prevLow, prevClose);
        prevTR = prevTR - (prevTR / period) + tr;
        prevClose = inClose[today];
    };
    // The directional index of the current sums; false when the true range or
    // the sum of the indicators is zero.
    auto dx = [&](double& out) {
        // On false, out is left untouched, and the caller decides what a bar without a DX means.
        if (IsZero(prevTR)) return false;
        const double minusDI = 100.0 * (prevMinusDM / prevTR);
        const double plusDI = 100.0 * (prevPlusDM / prevTR);
        const double sumDI = minusDI + plusDI;
        if (IsZero(sumDI)) return false;
        // A minusDI of 10 and a plusDI of 30 give 100 * 20 / 40 = 50. The direction is lost here;
        // only the strength of the trend remains.
        out = 100.0 * (std::fabs(minusDI - plusDI) / sumDI);
        return true;
    };

    double sumDX = 0.0;
    for (int i = period; i-- > 0;) {
        smooth();
        double value = 0.0;
        if (dx(value)) sumDX += value;
    }
    // The divisor stays at period even when dx failed for some bars, so those bars count as 0 in
    // the first average.
    double prevADX = sumDX / period;
    outReal[0] = prevADX;
    int outIdx = 1;

    // The seeding has consumed 2 * period - 1 steps, so today equals startIdx here. Since smooth
    // advances before it reads, the strict comparison makes endIdx the last bar read.
    while (today < endIdx) {
        smooth();
        double value = 0.0;
        // A bar without a DX repeats the previous ADX. Otherwise, with period 14, an ADX of 20 and
        // a DX of 34 give (260 + 34) / 14 = 21.
        if (dx(value)) prevADX = ((prevADX * (period - 1)) + value) / period;
        outReal[outIdx++] = prevADX;
    }
    *outNBElement = outIdx;
    return TA_SUCCESS;
}

int TA_SAR_Lookback(double optInAcceleration, double optInMaximum)
{
    if (!CheckReal(optInAcceleration, 0.02) || !CheckReal(optInMaximum, 0.2)) return -1;
    return 1;
}

TA_RetCode TA_SAR(int startIdx, int endIdx, const double inHigh[], const double inLow[], double optInAcceleration,
                  double optInMaximum, int* outBegIdx, int* outNBElement, double outReal[])
{
    if (const TA_RetCode rc = CheckRange(startIdx, endIdx); rc != TA_SUCCESS) return rc;
    if (!inHigh || !inLow || !CheckReal(optInAcceleration, 0.02) || !CheckReal(optInMaximum, 0.2) || !outReal)
        return TA_BAD_PARAM;

    if (startIdx < 1) startIdx = 1;
    if (startIdx > endIdx) return NoOutput(outBegIdx, outNBElement);

    double acceleration = optInAcceleration;
    // The step may not exceed the ceiling, as af starts from it and returns to it at each
    // reversal.
    if (acceleration > optInMaximum) acceleration = optInMaximum;
    double af = acceleration;

    // The first trend is short when the first bar moved down (its minus
    // directional movement is positive), long otherwise.
    const double diffP = inHigh[startIdx] - inHigh[startIdx - 1];
    const double diffM = inLow[startIdx - 1] - inLow[startIdx];
    const double minusDM = (diffM > 0 && diffP < diffM) ? diffM : 0.0;
    bool isLong = !(minusDM > 0);

    *outBegIdx = startIdx;
    int outIdx = 0;
    int todayIdx = startIdx;
    double newHigh = inHigh[todayIdx - 1];
    double newLow = inLow[todayIdx - 1];
    double ep = 0.0;
    double sar = 0.0;
    // A long trend starts with its stop at the previous bar's low and its extreme at the first
    // bar's high; a short one mirrors this.
    if (isLong) {
        ep = inHigh[todayIdx];
        sar = newLow;
    } else {
        ep = inLow[todayIdx];
        sar = newHigh;
    }
    // The loop reads the start bar again, so on its first pass the previous and the new values are
    // both that bar's, and the limits below do not reach back to the bar before it.
    newLow = inLow[todayIdx];
    newHigh = inHigh[todayIdx];

    while (todayIdx <= endIdx) {
        const double prevLow = newLow;
        const double prevHigh = newHigh;
        newLow = inLow[todayIdx];
        newHigh = inHigh[todayIdx];
        todayIdx++;
        if (isLong) {
            // Touching the stop is enough to reverse.
            if (newLow <= sar) {
                // Long to short: the stop jumps to the extreme, never below
                // yesterday's or today's high.
                isLong = false;
                sar = ep;
                if (sar < prevHigh) sar = prevHigh;
                if (sar < newHigh) sar = newHigh;
                outReal[outIdx++] = sar;
                af = acceleration;
                ep = newLow;
                // The stop for the next bar moves by the fraction af of the distance to the
                // extreme. From 10 towards 12 with af 0.02 it becomes 10.04.
                sar = sar + af * (ep - sar);
                if (sar < prevHigh) sar = prevHigh;
                if (sar < newHigh) sar = newHigh;
            } else {
                outReal[outIdx++] = sar;
                // The factor grows only on a new extreme. With the defaults it goes 0.02, 0.04 and
                // so on, and is held at 0.2.
                if (newHigh > ep) {
                    ep = newHigh;
                    af += acceleration;
                    if (af > optInMaximum) af = optInMaximum;
                }
                sar = sar + af * (ep - sar);
                // The next stop may not lie above either of the last two lows, or it would sit
                // inside prices already traded.
                if (sar > prevLow) sar = prevLow;
                if (sar > newLow) sar = newLow;
            }
        } else {
            if (newHigh >= sar) {
                // Short to long: never above yesterday's or today's low.
                isLong = true;
                sar = ep;
                if (sar > prevLow) sar = prevLow;
                if (sar > newLow) sar = newLow;
                outReal[outIdx++] = sar;
                af = acceleration;
                ep = newHigh;
                sar = sar + af * (ep - sar);
                if (sar > prevLow) sar = prevLow;
                if (sar > newLow) sar = newLow;
            } else {
                outReal[outIdx++] = sar;
                if (newLow < ep) {
                    ep = newLow;
                    af += acceleration;
                    if (af > optInMaximum) af = optInMaximum;
                }
                sar = sar + af * (ep - sar);
                if (sar < prevHigh) sar = prevHigh;
                if (sar < newHigh) sar = newHigh;
            }
        }
    }
    *outNBElement = outIdx;
    return TA_SUCCESS;
}

}  // extern "C"
