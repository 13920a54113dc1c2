// Moving averages, momentum and MACD. The loops keep the library's order of
// additions and divisions so that the last bit of every value agrees.
#include <utility>
#include <vector>

#include "terminal/charts/ta/TaLib.h"
#include "terminal/charts/ta/TaParams.h"

using namespace kestra::ta;

namespace {

// The exponential average with a given factor, shared by TA_EMA and TA_MACD.
// The seed is the simple average of the periods values ending at the look-back
// bar before startIdx, so it moves with startIdx.
void Ema(int startIdx, int endIdx, const double* in, int period, double k, int* outBegIdx, int* outNBElement,
         double* out)
{
    const int lookbackTotal = period - 1;
    // The first bar with a full window is period - 1; an earlier start is moved up to it.
    if (startIdx < lookbackTotal) startIdx = lookbackTotal;
    if (startIdx > endIdx) {
        NoOutput(outBegIdx, outNBElement);
        return;
    }
    *outBegIdx = startIdx;
    // The seed window ends at startIdx itself, so after the summing loop today stands at startIdx
    // + 1.
    int today = startIdx - lookbackTotal;
    double sum = 0.0;
    for (int i = period; i-- > 0;)
        sum += in[today++];
    double prev = sum / period;
    while (today <= startIdx)
        prev = ((in[today++] - prev) * k) + prev;
    // The seed is the first output. For period 3, k = 0.5 and inputs 1, 2, 6, 7, bar 2 gets 9 / 3
    // = 3 and bar 3 gets (7 - 3) * 0.5 + 3 = 5.
    out[0] = prev;
    int outIdx = 1;
    while (today <= endIdx) {
        prev = ((in[today++] - prev) * k) + prev;
        out[outIdx++] = prev;
    }
    *outNBElement = outIdx;
}

}  // namespace

extern "C" {

int TA_SMA_Lookback(int optInTimePeriod)
{
    // The lowest period is 2 and the default 30, so TA_INTEGER_DEFAULT gives a look-back of 29.
    if (!CheckPeriod(optInTimePeriod, 2, 30)) return -1;
    return optInTimePeriod - 1;
}

TA_RetCode TA_SMA(int startIdx, int endIdx, const double inReal[], int optInTimePeriod, int* outBegIdx,
                  int* outNBElement, double outReal[])
{
    // Checked before the other arguments, so a bad range decides the return code when several
    // arguments are wrong.
    if (const TA_RetCode rc = CheckRange(startIdx, endIdx); rc != TA_SUCCESS) return rc;
    if (!inReal || !CheckPeriod(optInTimePeriod, 2, 30) || !outReal) return TA_BAD_PARAM;

    const int lookbackTotal = optInTimePeriod - 1;
    if (startIdx < lookbackTotal) startIdx = lookbackTotal;
    // Too few bars for one full window leave outReal untouched.
    if (startIdx > endIdx) return NoOutput(outBegIdx, outNBElement);

    double periodTotal = 0.0;
    int trailingIdx = startIdx - lookbackTotal;
    int i = trailingIdx;
    // Sums all but the newest value of the first window; each pass of the main loop adds the
    // newest one.
    while (i < startIdx)
        periodTotal += inReal[i++];
    int outIdx = 0;
    do {
        periodTotal += inReal[i++];
        // The full sum is kept before the oldest value leaves it. For period 3 and inputs 1, 2, 6,
        // 10 the totals are 9 and 18, giving 3 and 6.
        const double total = periodTotal;
        periodTotal -= inReal[trailingIdx++];
        // Written only after the oldest value of the window has been read, so outReal may be the
        // same array as inReal.
        outReal[outIdx++] = total / optInTimePeriod;
    } while (i <= endIdx);
    *outBegIdx = startIdx;
    *outNBElement = outIdx;
    return TA_SUCCESS;
}

int TA_EMA_Lookback(int optInTimePeriod)
{
    if (!CheckPeriod(optInTimePeriod, 2, 30)) return -1;
    return optInTimePeriod - 1;
}

TA_RetCode TA_EMA(int startIdx, int endIdx, const double inReal[], int optInTimePeriod, int* outBegIdx,
                  int* outNBElement, double outReal[])
{
    if (const TA_RetCode rc = CheckRange(startIdx, endIdx); rc != TA_SUCCESS) return rc;
    if (!inReal || !CheckPeriod(optInTimePeriod, 2, 30) || !outReal) return TA_BAD_PARAM;
    Ema(startIdx, endIdx, inReal, optInTimePeriod, PeriodToK(optInTimePeriod), outBegIdx, outNBElement, outReal);
    // A range too short for one output ends here too; Ema has then called NoOutput and written no
    // values.
    return TA_SUCCESS;
}

int TA_MOM_Lookback(int optInTimePeriod)
{
    if (!CheckPeriod(optInTimePeriod, 1, 10)) return -1;
    // Not one less, as for the averages: the two bars compared lie a whole period apart.
    return optInTimePeriod;
}

TA_RetCode TA_MOM(int startIdx, int endIdx, const double inReal[], int optInTimePeriod, int* outBegIdx,
                  int* outNBElement, double outReal[])
{
    if (const TA_RetCode rc = CheckRange(startIdx, endIdx); rc != TA_SUCCESS) return rc;
    if (!inReal || !CheckPeriod(optInTimePeriod, 1, 10) || !outReal) return TA_BAD_PARAM;

    if (startIdx < optInTimePeriod) startIdx = optInTimePeriod;
    if (startIdx > endIdx) return NoOutput(outBegIdx, outNBElement);
    int outIdx = 0;
    int inIdx = startIdx;
    // Never below 0, because startIdx has been raised to at least the period. For period 2 and
    // inputs 5, 6, 9 the first output is 9 - 5 = 4, at bar 2.
    int trailingIdx = startIdx - optInTimePeriod;
    while (inIdx <= endIdx)
        outReal[outIdx++] = inReal[inIdx++] - inReal[trailingIdx++];
    *outBegIdx = startIdx;
    *outNBElement = outIdx;
    return TA_SUCCESS;
}

int TA_MACD_Lookback(int optInFastPeriod, int optInSlowPeriod, int optInSignalPeriod)
{
    if (!CheckPeriod(optInFastPeriod, 2, 12) || !CheckPeriod(optInSlowPeriod, 2, 26) ||
        !CheckPeriod(optInSignalPeriod, 1, 9))
        return -1;
    // The longer period decides, whichever argument holds it, matching the swap in TA_MACD.
    // Periods 12, 26 and 9 give 25 + 8 = 33 bars.
    const int slowest = optInSlowPeriod < optInFastPeriod ? optInFastPeriod : optInSlowPeriod;
    // A signal of one period adds no look-back: its first value is the MACD line's first.
    return (slowest - 1) + (optInSignalPeriod - 1);
}

TA_RetCode TA_MACD(int startIdx, int endIdx, const double inReal[], int optInFastPeriod, int optInSlowPeriod,
                   int optInSignalPeriod, int* outBegIdx, int* outNBElement, double outMACD[], double outMACDSignal[],
                   double outMACDHist[])
{
    if (const TA_RetCode rc = CheckRange(startIdx, endIdx); rc != TA_SUCCESS) return rc;
    if (!inReal || !CheckPeriod(optInFastPeriod, 2, 12) || !CheckPeriod(optInSlowPeriod, 2, 26) ||
        !CheckPeriod(optInSignalPeriod, 1, 9) || !outMACD || !outMACDSignal || !outMACDHist)
        return TA_BAD_PARAM;

    int fast = optInFastPeriod;
    int slow = optInSlowPeriod;
    // Swapped before the factors are taken, so that each factor belongs to its own period.
    if (slow < fast) std::swap(slow, fast);
    const double kSlow = PeriodToK(slow);
    const double kFast = PeriodToK(fast);
    const int signal = optInSignalPeriod;

    const int lookbackSignal = signal - 1;
    const int lookbackTotal = lookbackSignal + (slow - 1);
    if (startIdx < lookbackTotal) startIdx = lookbackTotal;
    if (startIdx > endIdx) return NoOutput(outBegIdx, outNBElement);

    // Both averages start at the same bar, the slow one's first, so the fast
    // one is seeded over the fast periods that end there.
    const int bufferSize = (endIdx - startIdx) + 1 + lookbackSignal;
    // The buffers begin lookbackSignal bars before the first output, to hold the values that seed
    // the signal. With periods 12, 26 and 9 and bars 33 to 40, they hold 16 values from bar 25 on.
    std::vector<double> fastEma(bufferSize);
    std::vector<double> slowEma(bufferSize);
    const int emaStart = startIdx - lookbackSignal;
    int slowBeg = 0, slowCount = 0, fastBeg = 0, fastCount = 0;
    Ema(emaStart, endIdx, inReal, slow, kSlow, &slowBeg, &slowCount, slowEma.data());
    Ema(emaStart, endIdx, inReal, fast, kFast, &fastBeg, &fastCount, fastEma.data());
    // The subtraction below pairs the averages by index, which is right only if both start at the
    // same bar and have the same length.
    if (slowBeg != emaStart || fastBeg != emaStart || slowCount != bufferSize || fastCount != bufferSize) {
        NoOutput(outBegIdx, outNBElement);
        return TA_INTERNAL_ERROR;
    }
    // From here on fastEma holds the MACD line, including the leading bars that only the signal
    // needs.
    for (int i = 0; i < slowCount; ++i)
        fastEma[i] = fastEma[i] - slowEma[i];

    const int count = (endIdx - startIdx) + 1;
    // Skips those leading bars, so outMACD[0] belongs to startIdx. The input is no longer read, so
    // an output may overwrite it.
    for (int i = 0; i < count; ++i)
        outMACD[i] = fastEma[lookbackSignal + i];
    if (signal == 1) {
        // The average of one period is the value itself.
        for (int i = 0; i < count; ++i) {
            outMACDSignal[i] = outMACD[i];
            outMACDHist[i] = 0.0;
        }
    } else {
        int signalBeg = 0, signalCount = 0;
        // Starting from 0, Ema moves up to index signal - 1 of the buffer, which is bar startIdx.
        // The first signal value therefore lines up with outMACD[0].
        Ema(0, slowCount - 1, fastEma.data(), signal, PeriodToK(signal), &signalBeg, &signalCount, outMACDSignal);
        if (signalCount != count) {
            NoOutput(outBegIdx, outNBElement);
            return TA_INTERNAL_ERROR;
        }
        // Reads both earlier outputs again, so outMACD and outMACDSignal must be separate arrays.
        for (int i = 0; i < count; ++i)
            outMACDHist[i] = outMACD[i] - outMACDSignal[i];
    }
    *outBegIdx = startIdx;
    *outNBElement = count;
    return TA_SUCCESS;
}

}  // extern "C"
