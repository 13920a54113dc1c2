// The technical-analysis functions the chart indicators call, with the C
// interface, return codes and look-back functions of the classic library other
// charting programs use, so that the same bars give the same numbers here and
// there: same parameter checks, same seeding, same order of floating-point
// operations, unstable period 0, default compatibility, zero below 1e-8.
//
// Every function reads inputs startIdx..endIdx and writes one output per bar
// from the first bar that has enough history (outBegIdx) on, outNBElement of
// them, at out[0..]. The look-back is the number of bars a function needs before
// its first output; -1 means a parameter is out of range.
#pragma once

#include <climits>

extern "C" {

typedef enum {
    TA_SUCCESS = 0,
    TA_LIB_NOT_INITIALIZE = 1,
    TA_BAD_PARAM = 2,
    TA_ALLOC_ERR = 3,
    TA_GROUP_NOT_FOUND = 4,
    TA_FUNC_NOT_FOUND = 5,
    TA_INVALID_HANDLE = 6,
    TA_INVALID_PARAM_HOLDER = 7,
    TA_INVALID_PARAM_HOLDER_TYPE = 8,
    TA_INVALID_PARAM_FUNCTION = 9,
    TA_INPUT_NOT_ALL_INITIALIZE = 10,
    TA_OUTPUT_NOT_ALL_INITIALIZE = 11,
    TA_OUT_OF_RANGE_START_INDEX = 12,
    TA_OUT_OF_RANGE_END_INDEX = 13,
    TA_INVALID_LIST_TYPE = 14,
    TA_BAD_OBJECT = 15,
    TA_NOT_SUPPORTED = 16,
    TA_INTERNAL_ERROR = 5000,
    TA_UNKNOWN_ERR = 0xFFFF
} TA_RetCode;

// Passing these selects a parameter's default.
#define TA_INTEGER_DEFAULT (INT_MIN)
#define TA_REAL_DEFAULT (-4e+37)

// Simple moving average; periods 2..100000 (default 30).
TA_RetCode TA_SMA(int startIdx, int endIdx, const double inReal[], int optInTimePeriod, int* outBegIdx,
                  int* outNBElement, double outReal[]);
int TA_SMA_Lookback(int optInTimePeriod);

// Exponential moving average seeded with the simple average of its first
// periods; periods 2..100000 (default 30).
TA_RetCode TA_EMA(int startIdx, int endIdx, const double inReal[], int optInTimePeriod, int* outBegIdx,
                  int* outNBElement, double outReal[]);
int TA_EMA_Lookback(int optInTimePeriod);

// Momentum: today minus the value periods bars ago; periods 1..100000 (default 10).
TA_RetCode TA_MOM(int startIdx, int endIdx, const double inReal[], int optInTimePeriod, int* outBegIdx,
                  int* outNBElement, double outReal[]);
int TA_MOM_Lookback(int optInTimePeriod);

// MACD line (fast EMA minus slow EMA), its signal EMA and their difference;
// fast and slow 2..100000 (swapped when slow < fast), signal 1..100000
// (defaults 12, 26, 9). A signal period of 1 makes the signal the MACD line
// itself and the histogram 0, from the slow period's first bar on.
TA_RetCode TA_MACD(int startIdx, int endIdx, const double inReal[], int optInFastPeriod, int optInSlowPeriod,
                   int optInSignalPeriod, int* outBegIdx, int* outNBElement, double outMACD[], double outMACDSignal[],
                   double outMACDHist[]);
int TA_MACD_Lookback(int optInFastPeriod, int optInSlowPeriod, int optInSignalPeriod);

// Relative strength index with Wilder's smoothing; periods 2..100000 (default 14).
TA_RetCode TA_RSI(int startIdx, int endIdx, const double inReal[], int optInTimePeriod, int* outBegIdx,
                  int* outNBElement, double outReal[]);
int TA_RSI_Lookback(int optInTimePeriod);

// Average directional movement index; periods 2..100000 (default 14).
TA_RetCode TA_ADX(int startIdx, int endIdx, const double inHigh[], const double inLow[], const double inClose[],
                  int optInTimePeriod, int* outBegIdx, int* outNBElement, double outReal[]);
int TA_ADX_Lookback(int optInTimePeriod);

// Parabolic stop and reverse; acceleration and maximum 0..3e37 (defaults 0.02
// and 0.2), the acceleration lowered to the maximum when above it.
TA_RetCode TA_SAR(int startIdx, int endIdx, const double inHigh[], const double inLow[], double optInAcceleration,
                  double optInMaximum, int* outBegIdx, int* outNBElement, double outReal[]);
int TA_SAR_Lookback(double optInAcceleration, double optInMaximum);

}  // extern "C"
