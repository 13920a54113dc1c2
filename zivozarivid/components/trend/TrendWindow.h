// One pane of the chart control: a price range with its grid marks and price
// labels, and the series drawn in it (a line, OHLC bars, candles or a volume
// histogram) from the bars of their data managers over the time range the
// control's shared time scale shows.
#pragma once
#include "zivozarivid/components/chartcore/ArchTypes.h"
#include "zivozarivid/components/chartcore/ChartColors.h"
#include "zivozarivid/components/chartcore/ChartMessage.h"
#include "zivozarivid/components/chartcore/DataMgr.h"
#include "zivozarivid/components/core/MoneyType.h"
#include "zivozarivid/components/trend/FakeBitmap.h"

#include <memory>
#include <vector>

namespace kestra::components {

class TTrendView;
class TTrendWindow;

// A series' colours and pen. A series keeps its pen's width within
// 1..kMaxPenWidth (ScreenBounds.h), and the canvas draws any pen so.
struct TDrawSet {
    TColor OutlineColor = clBlack;
    int Width = 1;
    std::uint8_t Style = psSolid;
    TColor RiseCandleColor = clRed;
    TColor FallCandleColor = clBlack;
    TColor VolumeColor = clSkyBlue;
};

// One value of the price grid; y is its row in the chart area.
struct TMark {
    TKestraFixed Value;
    int Y = 0;
    bool Major = false;
};

class TTrendItem : public TChartSeries {
public:
    TTrendItem(const TTrendSettings& settings, TTrendWindow* window, const TDrawSet* draw);
    virtual void Draw(TFakeBitmap&) {}

    TDataMgr* DataMgr = nullptr;
    int Serial = 0;
    TTrendWindow* Window = nullptr;
    TTrendSettings Settings;
    TDrawSet DrawSet;
};

class TPriceLine final : public TTrendItem {
public:
    using TTrendItem::TTrendItem;
    void Draw(TFakeBitmap& area) override;

private:
    void StartLine(const TBarEx& bar, std::int64_t w);
    void DrawSegment(TFakeBitmap& area, const TBarEx& bar, std::int64_t w);
    void DrawCandleOrBar(TFakeBitmap& area, const TBarEx& bar, std::int64_t w);
    // The flat bars of the missing slots from + L, from + 2L, ... before `to`:
    // a run of slots that fall on the same columns is drawn once, and slots
    // off the area not at all, so a gap costs the columns it covers.
    void DrawGap(TFakeBitmap& area, TBarEx flat, std::int64_t from, std::int64_t to, std::int64_t L);
    void DrawVolume(TFakeBitmap& area, const TBarEx& bar, std::int64_t w);
    void SetPen(TBitmap& bitmap) const;

    const TBarEx* lastPoint_ = nullptr;
    std::int64_t lastWidth_ = 0;
};

class TTrendWindow {
public:
    explicit TTrendWindow(TTrendView* control);
    ~TTrendWindow();
    TTrendWindow(const TTrendWindow&) = delete;
    TTrendWindow& operator=(const TTrendWindow&) = delete;

    int Number() const { return number_; }
    TFakeBitmap& Surface() { return *pane_; }
    TFakeBitmap& Area() { return *area_; }
    TFakeBitmap& PriceStrip() { return *priceStrip_; }
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);

    std::int32_t TimeToX(Time64 time, const TScaleDay* day);
    int PriceToY(long double value) const;
    int PriceToY(const TKestraFixed& value) const { return PriceToY(value.ToFloat()); }
    void SetPriceRange(const TKestraFixed& minimum, const TKestraFixed& maximum);
    void UpdateScale();
    void BuildMarks();
    void Scroll(int pixels);
    void Zoom(int pixels);
    void SetActive(bool active);
    bool IsInArea(int x, int y) const;
    void MouseMessage(TChartMessage& message);
    // Null as well when the chart already holds kMaxChartSeries series.
    TPriceLine* AddSeries(const TTrendSettings& settings, const TDrawSet* draw);
    TTrendItem* FindSeries(const TTrendSettings& settings) const;
    void ReleaseSeries();
    void Paint();

    const TKestraFixed& RangeMin() const { return rangeMin_; }
    const TKestraFixed& RangeMax() const { return rangeMax_; }
    long double PricePerPixel() const { return pricePerPixel_; }
    const TKestraFixed& GridStep() const { return gridStep_; }
    const std::vector<TMark>& Marks() const { return marks_; }
    const std::vector<std::unique_ptr<TTrendItem>>& Series() const { return series_; }
    const TKestraFixed& VolumeMax() const { return volumeMax_; }
    bool Active() const { return active_; }
    int Decimals() const { return decimals_; }
    TTrendView* Control() const { return control_; }
    // Where the series' names are drawn before they are stretched over the
    // chart area: each side within kMaxImageSide.
    const TBitmap& Caption() const { return caption_; }

    TColor BackColor = clBtnFace;
    TColor BorderColor = clBlue;
    bool AutoScale = false;
    bool ShowLastPrices = true;

private:
    void DrawArea();
    void ApplyAutoScale();
    void DrawCaption();
    void DrawGrid();
    void DrawPriceScale();
    void DrawPriceLabel(const TMark& mark, bool highlighted, TColor color);
    void BeginUpdate();
    void EndUpdate();

    TTrendView* control_;
    bool pressed_ = false;
    int lastMouseY_ = 0;
    bool active_ = false;
    bool labelMinorMarks_ = false;
    int decimals_ = 0;
    long double pricePerPixel_ = 1.0L;
    TKestraFixed marksMin_, marksMax_;
    int marksHeight_ = -1;
    TKestraFixed rangeMin_, rangeMax_;
    std::vector<TMark> marks_;
    TBitmap caption_;
    // The names as the caption last fitted them, in the font they were
    // fitted in: when measured, and when drawn.
    struct TCaptionFit {
        std::vector<std::string> Names;
        TFontDef Font;
        std::vector<TBitmap::TFitted> Fits;
    };
    const std::vector<TBitmap::TFitted>& FitNames(TCaptionFit& fit, const std::vector<std::string>& names);
    TCaptionFit measured_;
    TCaptionFit drawn_;
    std::unique_ptr<TFakeBitmap> pane_, priceStrip_, area_;
    TKestraFixed gridStep_;
    int number_;
    // Series the pane holds; ones attached to a data manager are owned by it
    // from ReleaseSeries on, so the pane gives them up there.
    std::vector<std::unique_ptr<TTrendItem>> series_;
    TKestraFixed dataMax_, dataMin_, volumeMax_;
};

}  // namespace kestra::components
