// The terminal's MDI child frame: its own border, caption and four caption
// buttons in settable colours and sizes, snapping to sibling frames while
// dragged, and glued partners that move along with it. CChildFrame is the
// frame of the table, chart, news and grain-market windows.
#pragma once
#include "platform/ui/Frames.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/WindowLayout.h"
#include "terminal/shell/DiaFrameGeometry.h"
#include <QFont>
#include <QPointer>
#include <array>
#include <vector>

class CDiaMDIChild : public kestra::ui::ChildFrame, public IFrameWindow {
    Q_OBJECT
public:
    using ColorRef = kestra::ui::ColorRef;

    // One caption button: its colours (hot fill while pressed) and whether it shows.
    struct ButtonLook {
        ColorRef fill = 0;
        ColorRef line = 0;
        ColorRef hotFill = 0;
        bool visible = true;
    };

    // What the window-colours settings page edits and the settings keep
    // ("DiaWnd"); call RecalcCaptionMetrics after changing sizes.
    struct Appearance {
        kestra::FrameMetrics metrics;
        unsigned titleFormat = 0x8025;  // centred, vertically centred, single line, end ellipsis
        ColorRef activeCaption = kestra::ui::Rgb(50, 80, 130);
        ColorRef inactiveCaption = kestra::ui::Rgb(30, 50, 90);
        ColorRef activeTitle = kestra::ui::Rgb(255, 255, 255);
        ColorRef inactiveTitle = kestra::ui::Rgb(155, 155, 155);
        ColorRef border = kestra::ui::Rgb(200, 200, 200);
    };

    // Pressed button codes.
    enum Pressed { kNone = 0, kPressedClose = 1, kPressedMax = 2, kPressedMin = 3, kPressedSys = 4 };

    explicit CDiaMDIChild(bool resizable = true, QWidget* parent = nullptr);
    ~CDiaMDIChild() override;

    // Frames made afterwards snap to their neighbours while dragged ("WndAlign").
    static void SetSnapByDefault(bool on);
    static bool SnapByDefault();

    Appearance& GetAppearance() { return look_; }
    const Appearance& GetAppearance() const { return look_; }
    std::array<ButtonLook, 4>& Buttons() { return buttons_; }  // by kestra::CaptionButton
    void RecalcCaptionMetrics() override;
    // The font the caption's title is drawn in (not the contents' font).
    const QFont& CaptionFont() const { return captionFont_; }

    // What the settings store reads and writes ("DiaWnd", "WndRect", "WndShow").
    SFrameLook GetFrameLook() const override;
    void SetFrameLook(const SFrameLook& look) override;
    SWindowPlacement GetPlacement() const override;
    void SetPlacement(const SWindowPlacement& placement) override;

    int SnapMode() const { return snapMode_; }
    void SetSnapMode(int mode) { snapMode_ = mode; }
    int SnapDistance() const { return snapDistance_; }
    bool IsResizable() const { return resizable_; }
    bool IsActiveFrame() const { return active_; }
    int PressedButton() const { return pressed_; }
    kestra::FrameState State() const;
    // Shrinks the frame to its caption at the bottom of the MDI area, or back.
    bool IsFrameMinimized() const override { return minimized_; }
    void MinimizeFrame() override;
    void RestoreFrame() override;
    // The system button's action at a screen point (the menu bar's system
    // button while the frame is maximised).
    void ShowSystemMenu(QPoint globalPos) override { OnSystemButton(globalPos); }

    // The button's rectangle in window coordinates; false when it is hidden.
    bool GetCaptionButtonRect(int button, kestra::WinRect& out) const;
    // Hit test of a point in window coordinates.
    int HitTest(QPoint p) const;
    // The frame's rectangle in MDI-area coordinates.
    kestra::WinRect FrameRect() const;
    // The room the border and caption of a restored frame take around its
    // contents: a frame this much larger than its view shows all of it.
    QSize NonClientSize() const;

    // Glues item.partner to this frame: each frame then moves the other.
    void AttachSnapPartner(const SSnapItem& item);
    std::vector<SSnapItem> Followers() const;

    // Frame-to-frame calls, made synchronously on the UI thread; the
    // receiver copies what it needs.
    // The sender is going away: drop it from the followers.
    void OnPartnerGone(CDiaMDIChild* sender);
    // The sender glues itself to this frame (`item` is from the sender's side).
    void OnPartnerGlued(const SSnapItem& item);
    // The sender moves this frame along with it.
    void OnPartnerMove(CDiaMDIChild* sender, const kestra::WinRect& rect);

protected:
    // The system button was released over it (screen point).
    virtual void OnSystemButton(QPoint screen) {}

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
    void SetActive(bool active);
    void RaiseFollowers();
    void SnapNow();
    void FollowPartners();
    QMargins WantedMargins() const;
    void KeepClientMargins();
    void PaintButton(class QPainter& p, int button, const kestra::WinRect& r);
    void ActOnButton(int pressed, QPoint globalPos);

    Appearance look_;
    QFont captionFont_;
    std::array<ButtonLook, 4> buttons_;
    int snapDistance_ = 10;
    int snapMode_ = 0;
    bool resizable_ = true;
    bool active_ = false;
    int pressed_ = kNone;
    CDiaMDIChild* movingPartner_ = nullptr;
    struct Follower {
        SSnapItem item;
        QPointer<CDiaMDIChild> alive;  // null once the partner is gone
    };
    std::vector<Follower> followers_;

    // Mouse operation in progress.
    int dragHit_ = kestra::HTNOWHERE;
    QPoint dragStartGlobal_;
    QRect dragStartGeometry_;

    bool minimized_ = false;
    QRect normalGeometry_;
    QSize normalMinimum_;
};

// The frame of the table, chart, news and grain-market windows: at least
// 120 by 70 pixels; its system button shows the document's context menu.
class CChildFrame : public CDiaMDIChild {
    Q_OBJECT
public:
    explicit CChildFrame(QWidget* parent = nullptr);

protected:
    void OnSystemButton(QPoint screen) override;
};
