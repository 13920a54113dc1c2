// A window-like panel inside the host: its own gradient title bar with four
// buttons (menu, minimise, maximise or restore, close) and rounded top
// corners. It is moved by its title, resized by its edges within limits,
// snaps to its neighbours, minimises to a short strip, maximises over the
// host, and belongs to a tab of the panel manager.
//
// The mouse cannot be held inside a rectangle here: a drag keeps its own
// cursor point, confined to the rectangle the drag allows, and the snapping
// moves that point (and the panel with it), never the real cursor.
#pragma once
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "zivozarivid/components/core/Cells.h"
#include "zivozarivid/components/core/PanelRules.h"
#include "zivozarivid/components/panels/PanelSettings.h"

class QAction;
class QMenu;

namespace kestra::zivozarivid {
class TIniFile;
}

namespace kestra::components {

class TInfoTable;
class TPanelManager;
class TTabItem;

class TActivePanel : public QWidget {
    Q_OBJECT
    Q_MOC_INCLUDE(<QMenu>)

public:
    // The edges that may be dragged (the bits of TCanResize).
    enum EnumCanResize { crLeft = 1, crRight = 2, crTop = 4, crBottom = 8 };
    Q_DECLARE_FLAGS(TCanResizeSet, EnumCanResize)
    Q_FLAG(TCanResizeSet)

private:
    // The published properties in Qt's types, for the form designer and
    // forms (uic calls the set... functions).
    Q_PROPERTY(QString Title READ title WRITE setTitle)
    Q_PROPERTY(int TitleHeight READ TitleHeight WRITE setTitleHeight)
    Q_PROPERTY(QFont TitleFont READ titleFont WRITE setTitleFont)
    Q_PROPERTY(QColor ColorActive1 READ colorActive1 WRITE setColorActive1)
    Q_PROPERTY(QColor ColorActive2 READ colorActive2 WRITE setColorActive2)
    Q_PROPERTY(QColor ColorInactive1 READ colorInactive1 WRITE setColorInactive1)
    Q_PROPERTY(QColor ColorInactive2 READ colorInactive2 WRITE setColorInactive2)
    Q_PROPERTY(int AlphaBlend READ GetAlphaBlend WRITE setAlphaBlend)
    Q_PROPERTY(TCanResizeSet CanResize READ canResize WRITE setCanResize)
    Q_PROPERTY(bool CanMaximize READ CanMaximize WRITE setCanMaximize)
    Q_PROPERTY(int MinWidth READ MinWidth WRITE setMinWidth)
    Q_PROPERTY(int MinHeight READ MinHeight WRITE setMinHeight)
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE setMaxWidth)
    Q_PROPERTY(int MaxHeight READ MaxHeight WRITE setMaxHeight)
    Q_PROPERTY(bool DeleteOnClose READ deleteOnClose WRITE setDeleteOnClose)
    // Taken over from the hosted frame (SetFrame); a form cannot name one.
    Q_PROPERTY(QMenu* Menu READ Menu DESIGNABLE false STORED false)
    Q_PROPERTY(QColor Color READ color WRITE setColor)

public:
    using TNotifyEvent = std::function<void(TActivePanel*)>;

    explicit TActivePanel(QWidget* parent = nullptr);
    ~TActivePanel() override;

    // Joins the manager's current tab and finds the hosted frame and table.
    void Initialize();
    // Hosts a frame (or none); its pop-up menu, when given, gets the
    // move-to-tab submenu.
    void SetFrame(QWidget* frame, QMenu* popupMenu = nullptr);
    void Activate();
    void SetFocus();
    void Delete();

    // Properties. Texts are Windows-1251.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);
    int TitleHeight() const { return titleHeight_; }
    // Taken within 1..kMaxPartExtent.
    void SetTitleHeight(int height);
    const TKestraFont& GetTitleFont() const { return titleFont_; }
    void SetTitleFont(const TKestraFont& font);
    TRgb ColorActive1() const { return colorActive1_; }
    TRgb ColorActive2() const { return colorActive2_; }
    TRgb ColorInactive1() const { return colorInactive1_; }
    TRgb ColorInactive2() const { return colorInactive2_; }
    void SetColorActive1(TRgb c);
    void SetColorActive2(TRgb c);
    void SetColorInactive1(TRgb c);
    void SetColorInactive2(TRgb c);
    void ChangeTitleColors(TRgb active1, TRgb active2, TRgb inactive1, TRgb inactive2);
    void SetTitleColors(TRgb c1, TRgb c2);
    TRgb TitleColor1() const { return color1_; }
    TRgb TitleColor2() const { return color2_; }
    int GetAlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(int value) { alphaBlend_ = static_cast<std::uint8_t>(value & 0xFF); }
    TCanResize CanResize = crAllEdges;
    bool CanMaximize() const { return canMaximize_; }
    void SetCanMaximize(bool can);
    int MinWidth() const { return minWidth_; }
    int MinHeight() const { return minHeight_; }
    int MaxWidth() const { return maxWidth_; }
    int MaxHeight() const { return maxHeight_; }
    void SetMinWidth(int v);
    void SetMaxWidth(int v);
    void SetMinHeight(int v);
    void SetMaxHeight(int v);
    int GetMinWidth() const;
    int GetMinHeight() const;
    int GetMaxWidth() const;
    int GetMaxHeight() const;
    bool DeleteOnClose = false;
    // The body colour.
    TRgb Color = rgbBtnFace;
    QMenu* Menu() const { return menu_; }

    // The properties as forms set them.
    QString title() const;
    void setTitle(const QString& title);
    void setTitleHeight(int height) { SetTitleHeight(height); }
    QFont titleFont() const;
    void setTitleFont(const QFont& font);
    QColor colorActive1() const;
    QColor colorActive2() const;
    QColor colorInactive1() const;
    QColor colorInactive2() const;
    void setColorActive1(const QColor& c);
    void setColorActive2(const QColor& c);
    void setColorInactive1(const QColor& c);
    void setColorInactive2(const QColor& c);
    void setAlphaBlend(int value) { SetAlphaBlend(value); }
    TCanResizeSet canResize() const { return TCanResizeSet(static_cast<int>(CanResize)); }
    void setCanResize(TCanResizeSet edges) { CanResize = static_cast<TCanResize>(edges.toInt()); }
    void setCanMaximize(bool can) { SetCanMaximize(can); }
    void setMinWidth(int v) { SetMinWidth(v); }
    void setMinHeight(int v) { SetMinHeight(v); }
    void setMaxWidth(int v) { SetMaxWidth(v); }
    void setMaxHeight(int v) { SetMaxHeight(v); }
    bool deleteOnClose() const { return DeleteOnClose; }
    void setDeleteOnClose(bool on) { DeleteOnClose = on; }
    QColor color() const;
    void setColor(const QColor& c);

    TNotifyEvent OnClickMenu, OnClickMinimize, OnClickMaximize, OnClickClose;
    TNotifyEvent OnBeginAlign, OnEndAlign;
    std::function<void()> OnPositionChanged;

    // States.
    bool IsMinimized() const { return minimized_; }
    bool IsMaximized() const { return maximized_; }
    void SetMinimized(bool m);
    void SetMaximized(bool m);
    QRect RestoreRect() const { return restore_; }
    bool IsOpen() const { return open_; }
    TTabItem* Tab() const { return tab_; }
    QWidget* Frame() const { return frame_; }
    TInfoTable* Table() const { return table_; }

    // The one way the panel changes its bounds. Place and size are taken
    // within 0..65535, the range its size limits have, whoever asks: a
    // settings file, a host or the panel itself.
    void ChangeBounds(int left, int top, int width, int height, bool flag = false);
    void ChangeWidth(int w) { ChangeBounds(x(), y(), w, height()); }
    void ChangeHeight(int h) { ChangeBounds(x(), y(), width(), h); }
    void KillAllStates();
    void SetZOrder(bool topmost);
    void AlignControls();
    void ApplyServiceSettings();
    void LOG(const std::string& text);

    // Title bar.
    TCursoredButton PointOnButton(int x, int y) const;
    void CalculateRects();
    const TTitleLayout& Layout() const { return layout_; }
    void BlendTitleBitmap();
    void DrawNormalButtons();
    void DrawButton(const TRect& rect, const std::string& glyph);
    void LightButton(TCursoredButton b);
    void ShadowButton(TCursoredButton b);
    void ShadeButton(TCursoredButton b, bool lit);
    // Builds the title bar when it is out of date.
    void PrepareTitle();
    const TKestraBitmap& TitleBitmap() const { return titleBitmap_; }
    // Measures and draws the title text (the window layer's fonts unless set).
    void SetTextPainter(ITextPainter* painter) { textPainter_ = painter; }

    // Tabs and the move-to-tab submenu.
    void ChangeTab(TTabItem* t);
    void OnPopupMenu();
    TTabItem* MenuToTab(QAction* item) const;
    void OnMenuClick(QAction* item);
    QMenu* TabSubmenu() const { return tabSubmenu_; }

    // Saved settings.
    TPanelSavedSettings GetSavedSettings() const;
    void SetSavedSettings(const TPanelSavedSettings& s);
    void SaveSettings(zivozarivid::TIniFile* file, const std::string& section) const;
    void LoadSettings(zivozarivid::TIniFile* file, const std::string& section);

    // Mouse (panel coordinates).
    void OnAPMouseDown(int x, int y);
    void OnAPMouseMove(int x, int y);
    void OnAPMouseUp(int x, int y);
    void OnAPEnter();
    void MoveThis(int x, int y);
    void DblClick();
    void Close();
    // The snapping step: the drag's cursor point moves by (dx, dy).
    void ShiftCursor(int dx, int dy);
    // Panel and host points in the coordinates the drag's cursor point uses
    // (the host's).
    QPoint ThisPoint(int x, int y) const;
    QPoint FormPoint(int x, int y) const;
    void ClipCursorArea(int x1, int y1, int x2, int y2);
    std::optional<TRect> CursorArea() const { return clip_; }

    // The drag state, for the manager and for tests.
    bool Moving() const { return moving_; }
    bool Resizing() const { return resizing_; }
    bool ButtonPressed() const { return pressed_; }
    int Zone() const { return zone_; }
    TCursoredButton HotButton() const { return hot_; }
    TActivePanel* Coupled() const { return coupled_; }
    int SnapSide() const { return snapSide_; }
    int SnapDistance() const { return snapDistance_; }
    void SetSnap(int side, int distance)
    {
        snapSide_ = side;
        snapDistance_ = distance;
    }
    bool StayOnTop() const { return stayOnTop_; }

    void setVisible(bool visible) override;

protected:
    // A panel read from a form is initialised once its children are in.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    friend class TPanelManager;
    void ApplyRegion();
    void DrawTitleText();
    void ReleaseHandling();
    void FindCoupled(int px, int py);
    void ConfineResize();
    QPoint ClampToArea(QPoint p) const;
    TPanelManager* Manager() const;
    int HostWidth() const;
    int HostHeight() const;

    std::string title_;
    int titleHeight_ = 12;
    TKestraFont titleFont_;
    TRgb colorActive1_, colorActive2_, colorInactive1_, colorInactive2_;
    TRgb color1_, color2_;
    std::uint8_t alphaBlend_ = 70;
    bool canMaximize_ = true;
    int minWidth_ = 0, minHeight_ = 0, maxWidth_ = 0, maxHeight_ = 0;

    TKestraBitmap titleBitmap_;
    bool titleDirty_ = true;
    TTitleLayout layout_;
    ITextPainter* textPainter_ = nullptr;

    TCursoredButton hot_ = cbNone;
    bool pressed_ = false;
    QPoint lastPress_;
    QPoint anchor_;
    bool moving_ = false;
    bool resizing_ = false;
    int zone_ = 0;
    bool ignore_ = false;
    TActivePanel* coupled_ = nullptr;
    int snapSide_ = 0;
    int snapDistance_ = 0;
    std::optional<TRect> clip_;
    QPoint cursorShift_;
    QPoint lastCursor_;  // host coordinates

    bool minimized_ = false;
    bool maximized_ = false;
    QRect restore_;
    bool open_ = true;
    TTabItem* tab_ = nullptr;
    QWidget* frame_ = nullptr;
    TInfoTable* table_ = nullptr;
    QMenu* menu_ = nullptr;
    QMenu* tabSubmenu_ = nullptr;
    bool refreshAfterBounds_ = true;
    bool refreshFrameAfterPaint_ = false;
    bool stayOnTop_ = false;
    int inEvent_ = 0;
    bool initialized_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TActivePanel::TCanResizeSet)

// The service-settings hook every panel's ApplyServiceSettings calls (none
// unless the application sets one).
using TPanelHook = std::function<void(TActivePanel*)>;
void SetServiceSettingsHook(TPanelHook hook);

}  // namespace kestra::components
