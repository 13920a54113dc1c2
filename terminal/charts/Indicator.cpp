/*
 * Turns a chart's bars into indicator lines. CIndicatorInputs holds the prices as four parallel
 * arrays; a kind's Calculate takes a result stamped by MakeResult, sizes its lines to the number
 * of bars and fills them through TA-Lib or, for Bollinger bands, its own loop. Values are packed
 * from index 0, so value i belongs to bar begin + i, and only the first count entries of a line
 * are meaningful.
 */
#include "terminal/charts/Indicator.h"

#include <atomic>
#include <cmath>

#include "platform/Cp1251.h"
#include "terminal/charts/ta/TaLib.h"

namespace {

// Serial numbers are never reused in a process: values stored under an old
// serial cannot be mistaken for a new indicator's.
std::atomic<long> g_lastSerial{0};

// Bars to TA-Lib's int indexes; a chart never holds 2^31 bars.
int Count(std::span<const double> values) { return static_cast<int>(values.size()); }

// A one-line indicator over the closes through a function of TA-Lib's
// (start, end, in, periods, ...) shape.
template <typename Fn>
CIndicatorResult OneLine(CIndicatorResult result, const CIndicatorInputs& inputs, Fn fn, int periods)
{
    const auto closes = inputs.Get(EIndicatorInput::Close);
    // One slot per close is enough, as the function writes at most one value per bar. A 14-period
    // average over 20 closes gives begin 13 and count 7.
    result.lines[0].resize(closes.size());
    // With no closes the end index is -1, which TA-Lib refuses, as it does periods out of its
    // range. Too few bars is no failure to it: the call succeeds with count 0.
    const TA_RetCode rc =
        fn(0, Count(closes) - 1, closes.data(), periods, &result.begin, &result.count, result.lines[0].data());
    result.error = rc != TA_SUCCESS;
    return result;
}

}  // namespace

// ---- inputs

std::span<const double> CIndicatorInputs::Get(EIndicatorInput kind) const
{
    // The span views the stored array, so it must not be used after Append, DropLast or Clear.
    // Close, like a value outside the enum, leaves the switch for closes_.
    switch (kind) {
    case EIndicatorInput::Open: return opens_;
    case EIndicatorInput::High: return highs_;
    case EIndicatorInput::Low: return lows_;
    case EIndicatorInput::Close: break;
    }
    return closes_;
}

void CIndicatorInputs::Clear()
{
    lows_.clear();
    highs_.clear();
    opens_.clear();
    closes_.clear();
}

void CIndicatorInputs::DropLast()
{
    // pop_back on an empty vector is undefined. Testing one array covers all four, because these
    // methods grow and shrink them together.
    if (closes_.empty()) return;
    lows_.pop_back();
    highs_.pop_back();
    opens_.pop_back();
    closes_.pop_back();
}

// The order is low, high, open, close; four doubles swapped by mistake would still compile.
// DropLast followed by Append replaces the newest bar.
void CIndicatorInputs::Append(double low, double high, double open, double close)
{
    lows_.push_back(low);
    highs_.push_back(high);
    opens_.push_back(open);
    closes_.push_back(close);
}

// ---- base

CCustomIndicator::CCustomIndicator(int ownPane, int type, int periods, int color, int width)
    : ownPane_(ownPane), type_(type), serial_(++g_lastSerial), periods_(periods), color_(color), width_(width)
{
}

// The fallback name; each kind below defines its own.
std::string CCustomIndicator::GetName() const { return W("Неизвестный индикатор!"); }

CIndicatorResult CCustomIndicator::MakeResult() const
{
    // The serial ties a result to the indicator that made it. The other members keep their
    // defaults until Calculate fills them.
    CIndicatorResult result;
    result.serial = serial_;
    return result;
}

// ---- the kinds

CSimpleMovingAverageIndicator::CSimpleMovingAverageIndicator(int periods, int color, int width)
    : CCustomIndicator(0, kSma, periods, color, width)
{
}

std::string CSimpleMovingAverageIndicator::GetName() const { return W("Простое скользящее среднее"); }

CIndicatorResult CSimpleMovingAverageIndicator::Calculate(const CIndicatorInputs& inputs) const
{
    // With 3 periods, closes 1, 2, 3, 4 give the values 2 and 3 with begin 2.
    return OneLine(MakeResult(), inputs, TA_SMA, GetPeriods());
}

CExponentialMovingAverageIndicator::CExponentialMovingAverageIndicator(int periods, int color, int width)
    : CCustomIndicator(0, kEma, periods, color, width)
{
}

std::string CExponentialMovingAverageIndicator::GetName() const { return W("Экспоненциальное скользящее среднее"); }

CIndicatorResult CExponentialMovingAverageIndicator::Calculate(const CIndicatorInputs& inputs) const
{
    // By TA-Lib's default the first value is the plain mean of the first periods closes, and each
    // later one builds on the value before. Removing old bars therefore shifts later values too,
    // unlike with the simple average.
    return OneLine(MakeResult(), inputs, TA_EMA, GetPeriods());
}

CBollingerBandsIndicator::CBollingerBandsIndicator(int periods, double upDeviation, double downDeviation, int color,
                                                   int width)
    : CCustomIndicator(0, kBollinger, periods, color, width), up_(upDeviation), down_(downDeviation)
{
}

std::string CBollingerBandsIndicator::GetName() const { return W("Ленты Боллинджера"); }

CIndicatorResult CBollingerBandsIndicator::Calculate(const CIndicatorInputs& inputs) const
{
    CIndicatorResult result = MakeResult();
    const auto p = inputs.Get(EIndicatorInput::Close);
    const int n = Count(p);
    const int periods = GetPeriods();
    for (auto& line : result.lines)
        line.resize(p.size());
    // No periods (a stored value out of the page's range included): no
    // output and no error.
    result.begin = periods >= 1 ? periods - 1 : -1;
    if (periods >= 1) {
        // A running sum for the mean; the deviation is taken over the window
        // itself, newest first, population form (divided by periods).
        double sum = 0.0;
        for (int j = 0; j < n; ++j) {
            sum += p[j];
            // The first periods - 1 bars only fill the window. From here on sum covers exactly the
            // last periods closes.
            if (j < periods - 1) continue;
            const double mean = sum / periods;
            double squares = 0.0;
            for (int k = 0; k < periods; ++k) {
                const double d = p[j - k] - mean;
                squares += d * d;
            }
            const double sigma = std::sqrt(squares / periods);
            result.lines[0][result.count] = mean;
            result.lines[1][result.count] = mean + sigma * up_;
            result.lines[2][result.count] = mean - sigma * down_;
            ++result.count;
            // Takes the oldest close out before the next one comes in: with 3 periods, bar 5
            // removes p[3].
            sum -= p[j - (periods - 1)];
        }
    }
    // Fewer closes than periods counts as an error here, though begin already holds periods - 1.
    result.error = periods >= 1 && result.count == 0;
    return result;
}

CEnvelopesIndicator::CEnvelopesIndicator(int periods, double deviation, int color, int width)
    : CCustomIndicator(0, kEnvelopes, periods, color, width), deviation_(deviation)
{
}

std::string CEnvelopesIndicator::GetName() const { return W("Огибающие линии"); }

CIndicatorResult CEnvelopesIndicator::Calculate(const CIndicatorInputs& inputs) const
{
    CIndicatorResult result = OneLine(MakeResult(), inputs, TA_EMA, GetPeriods());
    if (result.error) return result;
    result.lines[1].resize(result.lines[0].size());
    // The deviation is a percentage: 2.5 turns an average of 200 into 205 and 195.
    const double up = 1.0 + deviation_ / 100.0;
    const double down = 1.0 - deviation_ / 100.0;
    for (int i = 0; i < result.count; ++i) {
        const double e = result.lines[0][i];
        result.lines[0][i] = e * up;
        result.lines[1][i] = e * down;
    }
    return result;
}

// The base gets 0 periods because the three lengths live in this class; Calculate reads those
// instead.
CMacdIndicator::CMacdIndicator(int fast, int slow, int signal, int color, int width)
    : CCustomIndicator(1, kMacd, 0, color, width), fast_(fast), slow_(slow), signal_(signal)
{
}

std::string CMacdIndicator::GetName() const { return W("Индикатор MACD"); }

CIndicatorResult CMacdIndicator::Calculate(const CIndicatorInputs& inputs) const
{
    CIndicatorResult result = MakeResult();
    const auto closes = inputs.Get(EIndicatorInput::Close);
    for (auto& line : result.lines)
        line.resize(closes.size());
    const TA_RetCode rc =
        TA_MACD(0, Count(closes) - 1, closes.data(), fast_, slow_, signal_, &result.begin, &result.count,
                result.lines[0].data(), result.lines[1].data(), result.lines[2].data());
    result.error = rc != TA_SUCCESS;
    return result;
}

CParabolicSarIndicator::CParabolicSarIndicator(double acceleration, double maximum, int color, int width)
    : CCustomIndicator(0, kSar, 0, color, width), acceleration_(acceleration), maximum_(maximum)
{
}

std::string CParabolicSarIndicator::GetName() const { return W("Параболическая система SAR"); }

CIndicatorResult CParabolicSarIndicator::Calculate(const CIndicatorInputs& inputs) const
{
    CIndicatorResult result = MakeResult();
    const auto highs = inputs.Get(EIndicatorInput::High);
    const auto lows = inputs.Get(EIndicatorInput::Low);
    result.lines[0].resize(highs.size());
    // The bar count is passed once, so highs and lows must be equally long. The first value falls
    // on bar 1, since the start needs a preceding bar.
    const TA_RetCode rc = TA_SAR(0, Count(highs) - 1, highs.data(), lows.data(), acceleration_, maximum_, &result.begin,
                                 &result.count, result.lines[0].data());
    result.error = rc != TA_SUCCESS;
    return result;
}

CMomentumIndicator::CMomentumIndicator(int periods, int color, int width)
    : CCustomIndicator(1, kMomentum, periods, color, width)
{
}

std::string CMomentumIndicator::GetName() const { return W("Моментум"); }

CIndicatorResult CMomentumIndicator::Calculate(const CIndicatorInputs& inputs) const
{
    // The value is the difference from the close periods bars back, not a ratio, so 10 periods
    // begin at bar 10, one later than a 10-period average.
    return OneLine(MakeResult(), inputs, TA_MOM, GetPeriods());
}

CAdxIndicator::CAdxIndicator(int periods, int color, int width) : CCustomIndicator(1, kAdx, periods, color, width) {}

std::string CAdxIndicator::GetName() const { return W("Индикатор ADX"); }

CIndicatorResult CAdxIndicator::Calculate(const CIndicatorInputs& inputs) const
{
    CIndicatorResult result = MakeResult();
    const auto highs = inputs.Get(EIndicatorInput::High);
    const auto lows = inputs.Get(EIndicatorInput::Low);
    const auto closes = inputs.Get(EIndicatorInput::Close);
    result.lines[0].resize(closes.size());
    // The index is smoothed twice and starts late: 14 periods begin at bar 27, so 30 bars give
    // only 3 values.
    const TA_RetCode rc = TA_ADX(0, Count(closes) - 1, highs.data(), lows.data(), closes.data(), GetPeriods(),
                                 &result.begin, &result.count, result.lines[0].data());
    result.error = rc != TA_SUCCESS;
    return result;
}

CRsiIndicator::CRsiIndicator(int periods, int color, int width) : CCustomIndicator(1, kRsi, periods, color, width) {}

std::string CRsiIndicator::GetName() const { return W("Индикатор RSI"); }

CIndicatorResult CRsiIndicator::Calculate(const CIndicatorInputs& inputs) const
{
    // Works on changes between closes, so 14 periods begin at bar 14. Values run from 0 to 100,
    // and closes that never move give 0, not 50.
    return OneLine(MakeResult(), inputs, TA_RSI, GetPeriods());
}
