// The multi-pane chart control: panes stacked from top to bottom over one
// shared time scale, one data manager per security, a paint thread that lays
// newly loaded days on the scale and wakes the control, and one off-screen
// image into which every redraw paints; painting the window only copies it.
#pragma once
#include "zivozarivid/components/chartcore/PaintThread.h"
#include "zivozarivid/components/trend/FakeBitmap.h"
#include "zivozarivid/components/trend/TrendWindow.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QPen>
#include <QWidget>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace kestra::zivozarivid {
class TIniFile;
}

namespace kestra::components {

struct THint {
    int X = 0;
    int Y = 0;
    std::string Text;
    bool Visible = false;
};

class TTrendView : public QWidget, public TScaleView {
    Q_OBJECT
    // The published properties in Qt's types, for the form designer and
    // forms (uic calls the set... functions).
    Q_PROPERTY(QColor WindowColor READ windowColor WRITE setWindowColor)
    Q_PROPERTY(QColor BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QColor AreaColor READ areaColor WRITE setAreaColor)
    Q_PROPERTY(int VerticalScaleWidth READ VerticalScaleWidth WRITE setVerticalScaleWidth)
    Q_PROPERTY(int HorizontalScaleHeight READ HorizontalScaleHeight WRITE setHorizontalScaleHeight)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE setBorderWidth)
    // The form designer has no editor for pens.
    Q_PROPERTY(QPen MainLinesPen READ mainLinesPen WRITE setMainLinesPen DESIGNABLE false)
    Q_PROPERTY(QPen AuxLinesPen READ auxLinesPen WRITE setAuxLinesPen DESIGNABLE false)
    Q_PROPERTY(QFont MainLinesFont READ mainLinesFont WRITE setMainLinesFont)
    Q_PROPERTY(QFont AuxLinesFont READ auxLinesFont WRITE setAuxLinesFont)

public:
    // The cursor over a splitter between two panes.
    static constexpr int kCrSizeNS = -7;

    // designing: on a form being designed there is no paint thread.
    explicit TTrendView(QWidget* owner = nullptr, bool designing = false);
    ~TTrendView() override;

    static const QEvent::Type kDaysEvent;

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // The host's roads to a data set: the manager either hands out lives
    // until the control is destroyed, for the host to feed (SetRequest).
    // FindData: null when the chart has no data set of the security.
    TDataMgr* FindData(const TSec* sec);
    // Null for null. The chart keeps kMaxChartSeries data sets at most
    // (ScreenBounds.h); a new one takes the place of one the chart made for
    // series it no longer shows, and is refused with null when every data
    // set is shown or the host's.
    TDataMgr* AddData(const TTrendSettings* settings);
    // Null when the chart already has kMaxChartPanes panes.
    TTrendWindow* AddWindow();
    TTrendWindow* FindWindow(int number) const;
    TTrendWindow* GetWindowAt(int index) const;
    int WindowCount() const { return static_cast<int>(panes_.size()); }
    void RemoveAllWindows();
    // False, with no pane made, when a new pane is asked for and the chart
    // already has kMaxChartPanes panes; a series beyond kMaxChartSeries is
    // refused as one that cannot be added (ScreenBounds.h).
    bool AddGraph(int* number, int unused, const TTrendSettings* intraday, const TTrendSettings* history,
                  void* unusedPtr, const TDrawSet* draw);
    // The series of all panes.
    int SeriesCount() const { return seriesCount_; }
    // The host collects data requests here; nothing in the package queues any.
    void* GetIntradayRequest();
    void* GetRequest();
    void ShowAll();
    void ShowHint(int x, int y, const std::string& text, bool repaint) override;
    void HideHint(bool repaint) override;
    const THint& Hint() const { return hint_; }
    bool IsWindowsResizing(int x, int y, int* upper, int* lower) const;
    bool ResizeWindows(int x, int y, bool leftDown);
    void ViewWndProc(TChartMessage& message);
    std::int32_t CalcSplitInterval(std::int32_t period);
    void DoResize();
    void CalcPaint();
    void Paint();
    // The image was last drawn with every day the data managers have posted
    // on the scale: what they had when they posted it is in the picture.
    bool DrawnWithEveryDayPosted();

    // Layout in the section "GRAPH_<n>"; see TrendViewLayout.cpp. Save says
    // whether the layout is in the file: in its copy in memory, and on disk
    // when `update` asks for it; false without a file or when the file could
    // not be written (the copy in memory keeps the section then).
    [[nodiscard]] bool Save(int n, zivozarivid::TIniFile* file, bool update);
    void Load(int n, zivozarivid::TIniFile* file);

    TColor WindowColor() const { return windowColor_; }
    TColor GetBackColor() const { return backBrush_.Color; }
    TColor AreaColor() const { return areaColor_; }
    int VerticalScaleWidth() const { return verticalScaleWidth_; }
    int HorizontalScaleHeight() const override { return horizontalScaleHeight_; }
    int BorderWidth() const { return borderWidth_; }
    // Pens are kept with their widths within 1..kMaxPenWidth, fonts with
    // their sizes within 1..kMaxFontPoints (ScreenBounds.h).
    const TPen& MainLinesPen() const { return mainLinesPen_; }
    const TPen& AuxLinesPen() const { return auxLinesPen_; }
    const TFontDef& MainLinesFont() const { return mainLinesFont_; }
    const TFontDef& AuxLinesFont() const { return auxLinesFont_; }
    void SetWindowColor(TColor c);
    void SetBackColor(TColor c);
    void SetAreaColor(TColor c);
    void SetVerticalScaleWidth(int v);
    void SetHorizontalScaleHeight(int v);
    void SetBorderWidth(int v);
    void SetMainLinesPen(const TPen& p);
    void SetAuxLinesPen(const TPen& p);
    void SetMainLinesFont(const TFontDef& f);
    void SetAuxLinesFont(const TFontDef& f);

    QColor windowColor() const;
    QColor backColor() const;
    QColor areaColor() const;
    QPen mainLinesPen() const;
    QPen auxLinesPen() const;
    QFont mainLinesFont() const;
    QFont auxLinesFont() const;
    void setWindowColor(const QColor& c);
    void setBackColor(const QColor& c);
    void setAreaColor(const QColor& c);
    void setVerticalScaleWidth(int v) { SetVerticalScaleWidth(v); }
    void setHorizontalScaleHeight(int v) { SetHorizontalScaleHeight(v); }
    void setBorderWidth(int v) { SetBorderWidth(v); }
    void setMainLinesPen(const QPen& p);
    void setAuxLinesPen(const QPen& p);
    void setMainLinesFont(const QFont& f);
    void setAuxLinesFont(const QFont& f);

    // TScaleView: the time-scale strip in control pixels, the hint and the
    // cursor, for the scale's mouse handling.
    std::int32_t ScaleLeft() const override;
    std::int32_t ScaleTop() const override;
    std::int32_t ViewHeight() const override { return height(); }
    std::int32_t HintTextWidth(const std::string& text) const override;
    int ScaleCursor() const override { return scaleCursor_; }
    void SetScaleCursor(int cursor) override;

    // The drawing state, for the panes and for tests reading pixels.
    TBitmap& Bitmap() { return *bitmap_; }
    TFakeBitmap& ControlSurface() { return *control_; }
    TFakeBitmap& ScaleStrip() { return *scaleStrip_; }
    TFakeBitmap& PanesArea() { return *panesArea_; }
    TFakeBitmap& ControlPanel() { return *controlPanel_; }
    TScale& Scale() { return data_->Scale(); }
    TTrendData& Data() { return *data_; }
    const std::vector<std::unique_ptr<TTrendWindow>>& Panes() const { return panes_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void customEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Panes count their series here as they add and release them.
    friend class TTrendWindow;

    void DrawScale();
    void DrawBorder();
    void DrawControlPanel();
    void DrawHint();
    void PostDaysMessage();

    int resizeAnchor_ = 0;
    int scaleCursor_ = TScale::kCrDefault;
    TBrush backBrush_;
    std::unique_ptr<TBitmap> bitmap_;
    std::unique_ptr<TFakeBitmap> control_, scaleStrip_, panesArea_, controlPanel_;
    std::deque<void*> intradayRequests_, requests_;
    THint hint_;
    int updateCount_ = 0;
    int seriesCount_ = 0;
    // The paint thread's placed days when the image was last drawn.
    std::uint64_t drawnDays_ = 0;
    std::vector<std::unique_ptr<TTrendWindow>> panes_;

    TColor windowColor_ = clBtnFace;
    TColor areaColor_ = clWhite;
    int verticalScaleWidth_ = 50;
    int horizontalScaleHeight_ = 0;
    int borderWidth_ = 3;
    TPen mainLinesPen_;
    TPen auxLinesPen_{clGray, 1, psDot};
    TFontDef mainLinesFont_{"Tahoma", 8, clWindowText};
    TFontDef auxLinesFont_{"Tahoma", 7, clWindowText};

    // Whether the control has a parent to be shown in; read by the paint thread.
    std::atomic<bool> hasWindow_{false};
    // The destructor hands the panes' series back to their managers first,
    // then joins the threads while everything they reach still exists.
    std::unique_ptr<TTrendData> data_;
};

}  // namespace kestra::components
