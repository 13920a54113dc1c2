// A chart's technical indicators: the base every kind derives from, the nine
// kinds, the inputs they read (one value per real bar, oldest first) and the
// result of one calculation. Eight kinds call the technical-analysis functions
// over the whole input; the Bollinger bands are computed here.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Which price list an indicator reads.
enum class EIndicatorInput { Open = 0, High = 1, Low = 2, Close = 3 };

// The four price lists of the chart's real bars, oldest first.
class CIndicatorInputs {
public:
    std::span<const double> Get(EIndicatorInput kind) const;
    int GetCount() const { return static_cast<int>(closes_.size()); }

    // Drops every value.
    void Clear();
    // Drops the newest bar's values (it is about to be collected again).
    void DropLast();
    void Append(double low, double high, double open, double close);

private:
    std::vector<double> lows_;
    std::vector<double> highs_;
    std::vector<double> opens_;
    std::vector<double> closes_;
};

// One calculation of one indicator. Output i belongs to input bar begin + i;
// the newest of count outputs belongs to the newest bar.
struct CIndicatorResult {
    bool error = false;
    std::array<std::vector<double>, 3> lines;  // empty for lines the indicator does not have
    int count = 0;
    int begin = 0;
    long serial = 0;
};

class CCustomIndicator {
public:
    // Type ids.
    static constexpr int kSma = 101;
    static constexpr int kEma = 102;
    static constexpr int kBollinger = 103;
    static constexpr int kEnvelopes = 104;
    static constexpr int kMacd = 105;
    static constexpr int kSar = 106;
    static constexpr int kMomentum = 107;
    static constexpr int kAdx = 108;
    static constexpr int kRsi = 109;

    virtual ~CCustomIndicator() = default;
    CCustomIndicator(const CCustomIndicator&) = delete;
    CCustomIndicator& operator=(const CCustomIndicator&) = delete;

    // The kind's name (Windows-1251).
    virtual std::string GetName() const;
    virtual int GetLineCount() const = 0;
    virtual CIndicatorResult Calculate(const CIndicatorInputs& inputs) const = 0;

    bool IsOwnPane() const { return ownPane_ != 0; }
    int GetType() const { return type_; }
    long GetSerial() const { return serial_; }
    int GetPeriods() const { return periods_; }
    void SetPeriods(int periods) { periods_ = periods; }
    int GetColor() const { return color_; }
    void SetColor(int color) { color_ = color; }
    int GetWidth() const { return width_; }
    void SetWidth(int width) { width_ = width; }

protected:
    // Takes the next serial number of the process (the first is 1).
    CCustomIndicator(int ownPane, int type, int periods, int color, int width);
    // A result with the indicator's serial and no output yet.
    CIndicatorResult MakeResult() const;

private:
    int ownPane_;
    int type_;
    long serial_;
    int periods_;
    int color_;
    int width_;
};

class CSimpleMovingAverageIndicator : public CCustomIndicator {
public:
    CSimpleMovingAverageIndicator(int periods, int color, int width);
    std::string GetName() const override;
    int GetLineCount() const override { return 1; }
    CIndicatorResult Calculate(const CIndicatorInputs& inputs) const override;
};

class CExponentialMovingAverageIndicator : public CCustomIndicator {
public:
    CExponentialMovingAverageIndicator(int periods, int color, int width);
    std::string GetName() const override;
    int GetLineCount() const override { return 1; }
    CIndicatorResult Calculate(const CIndicatorInputs& inputs) const override;
};

// Mean of the last periods closes and the mean plus up, minus down standard deviations.
class CBollingerBandsIndicator : public CCustomIndicator {
public:
    CBollingerBandsIndicator(int periods, double upDeviation, double downDeviation, int color, int width);
    std::string GetName() const override;
    int GetLineCount() const override { return 3; }
    CIndicatorResult Calculate(const CIndicatorInputs& inputs) const override;
    double GetUpDeviation() const { return up_; }
    void SetUpDeviation(double v) { up_ = v; }
    double GetDownDeviation() const { return down_; }
    void SetDownDeviation(double v) { down_ = v; }

private:
    double up_;
    double down_;
};

// The EMA of the closes raised and lowered by a percentage (the EMA itself is not drawn).
class CEnvelopesIndicator : public CCustomIndicator {
public:
    CEnvelopesIndicator(int periods, double deviation, int color, int width);
    std::string GetName() const override;
    int GetLineCount() const override { return 2; }
    CIndicatorResult Calculate(const CIndicatorInputs& inputs) const override;
    double GetDeviation() const { return deviation_; }
    void SetDeviation(double v) { deviation_ = v; }

private:
    double deviation_;
};

class CMacdIndicator : public CCustomIndicator {
public:
    CMacdIndicator(int fast, int slow, int signal, int color, int width);
    std::string GetName() const override;
    int GetLineCount() const override { return 3; }
    CIndicatorResult Calculate(const CIndicatorInputs& inputs) const override;
    int GetFast() const { return fast_; }
    void SetFast(int v) { fast_ = v; }
    int GetSlow() const { return slow_; }
    void SetSlow(int v) { slow_ = v; }
    int GetSignal() const { return signal_; }
    void SetSignal(int v) { signal_ = v; }

private:
    int fast_;
    int slow_;
    int signal_;
};

class CParabolicSarIndicator : public CCustomIndicator {
public:
    CParabolicSarIndicator(double acceleration, double maximum, int color, int width);
    std::string GetName() const override;
    int GetLineCount() const override { return 1; }
    CIndicatorResult Calculate(const CIndicatorInputs& inputs) const override;
    double GetAcceleration() const { return acceleration_; }
    void SetAcceleration(double v) { acceleration_ = v; }
    double GetMaximum() const { return maximum_; }
    void SetMaximum(double v) { maximum_ = v; }

private:
    double acceleration_;
    double maximum_;
};

class CMomentumIndicator : public CCustomIndicator {
public:
    CMomentumIndicator(int periods, int color, int width);
    std::string GetName() const override;
    int GetLineCount() const override { return 1; }
    CIndicatorResult Calculate(const CIndicatorInputs& inputs) const override;
};

class CAdxIndicator : public CCustomIndicator {
public:
    CAdxIndicator(int periods, int color, int width);
    std::string GetName() const override;
    int GetLineCount() const override { return 1; }
    CIndicatorResult Calculate(const CIndicatorInputs& inputs) const override;
};

class CRsiIndicator : public CCustomIndicator {
public:
    CRsiIndicator(int periods, int color, int width);
    std::string GetName() const override;
    int GetLineCount() const override { return 1; }
    CIndicatorResult Calculate(const CIndicatorInputs& inputs) const override;
};
