// The multi-pane chart control: panes stacked from top to bottom over one
// shared time scale, one data manager per security, a paint thread that lays
// newly loaded days on the scale and wakes the control, and one off-screen
// image into which every redraw paints; painting the window only copies it.
#pragma once
#include "zivozarivid/components/chartcore/PaintThread.h"
#include "zivozarivid/components/trend/FakeBitmap.h"
#include "zivozarivid/components/trend/TrendWindow.h"

#include <QEvent>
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

// The window messages the control and its panes handle, with the values
// (x, y, buttons, wheel) they carry. Result -1 means "not answered".
inline constexpr int kWmSize = 0x0005;
inline constexpr int kWmSetFocus = 0x0007;
inline constexpr int kWmMouseMove = 0x0200;
inline constexpr int kWmLButtonDown = 0x0201;
inline constexpr int kWmLButtonUp = 0x0202;
inline constexpr int kWmRButtonUp = 0x0205;
inline constexpr int kWmMouseWheel = 0x020A;
// Posted by the paint thread when days were laid on the scale: a full redraw.
inline constexpr int kWmChartDays = 0x0400 + 1000;

struct TChartMessage {
    int Msg = 0;
    int X = 0;
    int Y = 0;
    bool LeftDown = false;
    bool Shift = false;
    int WheelDelta = 0;
    long Result = -1;
};

struct THint {
    int X = 0;
    int Y = 0;
    std::string Text;
    bool Visible = false;
};

class TTrendView : public QWidget {
public:
    // designing: on a form being designed there is no paint thread.
    explicit TTrendView(QWidget* owner = nullptr, bool designing = false);
    ~TTrendView() override;

    static const QEvent::Type kDaysEvent;

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    TDataMgr* FindData(const TSec* sec);
    TDataMgr* AddData(const TTrendSettings* settings);
    TTrendWindow* AddWindow();
    TTrendWindow* FindWindow(int number) const;
    TTrendWindow* GetWindowAt(int index) const;
    int WindowCount() const { return static_cast<int>(panes_.size()); }
    void RemoveAllWindows();
    bool AddGraph(int* number, int unused, const TTrendSettings* intraday, const TTrendSettings* history,
                  void* unusedPtr, const TDrawSet* draw);
    // The host collects data requests here; nothing in the package queues any.
    void* GetIntradayRequest();
    void* GetRequest();
    void ShowAll();
    void ShowHint(int x, int y, const std::string& text, bool repaint);
    void HideHint(bool repaint);
    const THint& Hint() const { return hint_; }
    bool IsWindowsResizing(int x, int y, int* upper, int* lower) const;
    bool ResizeWindows(int x, int y, bool leftDown);
    void ViewWndProc(TChartMessage& message);
    std::int32_t CalcSplitInterval(std::int32_t period);
    void DoResize();
    void CalcPaint();
    void Paint();

    // Layout in the section "GRAPH_<n>"; see TrendViewLayout.cpp.
    void Save(int n, zivozarivid::TIniFile* file, bool update);
    void Load(int n, zivozarivid::TIniFile* file);

    TColor WindowColor() const { return windowColor_; }
    TColor GetBackColor() const { return backBrush_.Color; }
    TColor AreaColor() const { return areaColor_; }
    int VerticalScaleWidth() const { return verticalScaleWidth_; }
    int HorizontalScaleHeight() const { return horizontalScaleHeight_; }
    int BorderWidth() const { return borderWidth_; }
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
    void DrawScale();
    void DrawBorder();
    void DrawControlPanel();
    void DrawHint();
    void PostDaysMessage();

    int resizeAnchor_ = 0;
    TBrush backBrush_;
    std::unique_ptr<TBitmap> bitmap_;
    std::unique_ptr<TFakeBitmap> control_, scaleStrip_, panesArea_, controlPanel_;
    std::deque<void*> intradayRequests_, requests_;
    THint hint_;
    int updateCount_ = 0;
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
