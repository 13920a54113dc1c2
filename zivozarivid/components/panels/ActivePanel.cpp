// The panel's data, appearance, size rules, states, tabs and saved settings;
// the mouse is in ActivePanelMouse.cpp.
#include "zivozarivid/components/panels/ActivePanel.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <limits>
#include <new>

#include "platform/Cp1251.h"
#include "platform/ui/QtConvert.h"
#include "zivozarivid/components/ControlHelpers.h"
#include "zivozarivid/components/InfoTable.h"
#include "zivozarivid/components/QtValues.h"
#include "zivozarivid/components/TextPainter.h"
#include "zivozarivid/components/core/ScreenBounds.h"
#include "zivozarivid/components/panels/KestraTabControl.h"
#include "zivozarivid/components/panels/PanelManager.h"
#include "zivozarivid/components/panels/PanelMenuDraw.h"

namespace kestra::components {

namespace {

// A static inside the function is built at first use, so the hook can be set from another file's
// static initialisation without depending on link order.
TPanelHook& ServiceHook()
{
    static TPanelHook hook;
    return hook;
}

using kestra::ui::QColorOf;

// Panel coordinates and sizes are kept within 16 unsigned bits: -5 becomes 0 and 70000 becomes
// 65535.
int Clamp16(int v) { return std::clamp(v, 0, 0xFFFF); }

// Calls OnEndAlign however the size change ends.
class TAlignScope {
public:
    // The caller decides before the size changes whether the pair of events is due; a plain move
    // passes false and neither handler runs.
    TAlignScope(TActivePanel* panel, bool active) : panel_(panel), active_(active)
    {
        if (active_ && panel_->OnBeginAlign) panel_->OnBeginAlign(panel_);
    }
    ~TAlignScope()
    {
        if (active_ && panel_->OnEndAlign) panel_->OnEndAlign(panel_);
    }
    // A copy would call OnEndAlign a second time.
    TAlignScope(const TAlignScope&) = delete;
    TAlignScope& operator=(const TAlignScope&) = delete;

private:
    TActivePanel* panel_;
    bool active_;
};

// Searches all levels below root but does not test root itself, which is why callers first check
// whether the frame is a table.
TInfoTable* FirstTable(QWidget* root)
{
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<TInfoTable*>(w)) return t;
    return nullptr;
}

}  // namespace

// Replaces the hook for all panels. An empty function switches it off, as ApplyServiceSettings
// tests it before the call.
void SetServiceSettingsHook(TPanelHook hook) { ServiceHook() = std::move(hook); }

// The class and the namespace each have these four names. Their numbers must agree so that a side
// can pass between them as an int; a change to one of them alone stops the build.
static_assert(int{TActivePanel::crLeft} == int{crLeft} && int{TActivePanel::crRight} == int{crRight} &&
              int{TActivePanel::crTop} == int{crTop} && int{TActivePanel::crBottom} == int{crBottom});

// A panel starts with the inactive colours and registers with the manager at once. Its tab, frame
// and table are settled later by Initialize, when its children have been added.
TActivePanel::TActivePanel(QWidget* parent)
    : QWidget(parent), title_(W("Заголовок")), colorActive1_(0x00C2BF79), colorActive2_(0x00867E30),
      colorInactive1_(0x00867E30), colorInactive2_(0x00564E10), color1_(colorInactive1_), color2_(colorInactive2_)
{
    titleFont_.Color = rgbWhite;
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Qt no longer clears the background before painting, so a pixel that paintEvent leaves out
    // keeps whatever was there.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(80, 50);
    titleBitmap_.CreateDIB(80, titleHeight_);
    // The unit is set up before its first panel (a form may hold the first).
    InitPanelUnit();
    PanelManager().AddPanel(this);
}

bool TActivePanel::event(QEvent* event)
{
    // Qt sends Polish before a widget is first shown, by which time a form has normally created
    // the children Initialize looks for. The flag keeps a repeated event from initialising twice.
    if (event->type() == QEvent::Polish && !initialized_) Initialize();
    return QWidget::event(event);
}

TActivePanel::~TActivePanel()
{
    // A panel may outlive the panel unit; then there is no manager left to tell.
    if (PanelUnitReady()) PanelManager().Forget(this);
}

// Null outside the unit's lifetime, so methods that can run then test the result instead of
// calling PanelManager() directly.
TPanelManager* TActivePanel::Manager() const { return PanelUnitReady() ? &PanelManager() : nullptr; }

void TActivePanel::Initialize()
{
    initialized_ = true;
    titleDirty_ = true;
    ApplyRegion();
    TPanelManager& m = PanelManager();
    if (!m.CurrentTab()) throw EPanelError("");
    // A panel that was given a tab before it was first shown keeps it; otherwise it joins the
    // current one. tab_ and the tab's Panels list must change together, since ChangeTab checks
    // that they agree.
    if (!tab_) {
        tab_ = m.CurrentTab();
        tab_->Panels.push_back(this);
    }
    // A QMenu is a widget too, so a popup menu owned by the panel would spoil the count. Exactly
    // one remaining control becomes the frame and is stretched to the body; with two or more there
    // is no frame and they keep their places.
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<QWidget*> controls;
    for (QWidget* w : children)
        if (!qobject_cast<QMenu*>(w)) controls.push_back(w);
    if (!frame_ && controls.size() == 1) frame_ = controls.front();
    table_ = frame_ ? (dynamic_cast<TInfoTable*>(frame_) ? dynamic_cast<TInfoTable*>(frame_) : FirstTable(frame_))
                    : FirstTable(this);
    AlignControls();
}

// Makes the widget the panel's content and, if a menu is given, adds the submenu for moving
// between tabs. A null frame leaves the panel without content to align, and the table is then
// looked for among all its descendants.
void TActivePanel::SetFrame(QWidget* frame, QMenu* popupMenu)
{
    frame_ = frame;
    if (frame && frame->parentWidget() != this) frame->setParent(this);
    // setParent hides a widget, so it has to be shown again.
    if (frame) frame->show();
    table_ = frame ? (dynamic_cast<TInfoTable*>(frame) ? dynamic_cast<TInfoTable*>(frame) : FirstTable(frame))
                   : FirstTable(this);
    if (popupMenu) {
        menu_ = popupMenu;
        tabSubmenu_ = popupMenu->addMenu(QString::fromUtf8("Переместить на вкладку"));
        GiveOwnerDraw(popupMenu, tabSubmenu_->menuAction());
        // The submenu is refilled each time the menu opens, because tabs may have come or gone and
        // the panel itself may have moved.
        connect(popupMenu, &QMenu::aboutToShow, this, [this] { OnPopupMenu(); });
        connect(tabSubmenu_, &QMenu::triggered, this, [this](QAction* item) { OnMenuClick(item); });
    }
    AlignControls();
}

void TActivePanel::Activate()
{
    if (TPanelManager* m = Manager()) m->ActivatePanel(this);
}

void TActivePanel::OnAPEnter() { Activate(); }

void TActivePanel::SetFocus() { FocusControl(this); }

// While inEvent_ is above zero one of the panel's handlers is still running and would return into
// a freed object, so deletion waits for the event loop. Otherwise the panel is gone when this
// returns. It must have been allocated with new.
void TActivePanel::Delete()
{
    if (inEvent_ > 0)
        deleteLater();
    else
        delete this;
}

QString TActivePanel::title() const { return ui::Q(title_); }

void TActivePanel::setTitle(const QString& title) { SetTitle(ui::S(title)); }

QFont TActivePanel::titleFont() const { return QFontOfKestraFont(titleFont_); }

// A QFont carries no colour, so the present title colour is kept.
void TActivePanel::setTitleFont(const QFont& font) { SetTitleFont(KestraFontOf(font, titleFont_.Color)); }

QColor TActivePanel::colorActive1() const { return QColorOfRgb(colorActive1_); }
QColor TActivePanel::colorActive2() const { return QColorOfRgb(colorActive2_); }
QColor TActivePanel::colorInactive1() const { return QColorOfRgb(colorInactive1_); }
QColor TActivePanel::colorInactive2() const { return QColorOfRgb(colorInactive2_); }
void TActivePanel::setColorActive1(const QColor& c) { SetColorActive1(RgbOf(c)); }
void TActivePanel::setColorActive2(const QColor& c) { SetColorActive2(RgbOf(c)); }
void TActivePanel::setColorInactive1(const QColor& c) { SetColorInactive1(RgbOf(c)); }
void TActivePanel::setColorInactive2(const QColor& c) { SetColorInactive2(RgbOf(c)); }
QColor TActivePanel::color() const { return QColorOfRgb(Color); }

void TActivePanel::setColor(const QColor& c)
{
    // The body colour is not part of the title bitmap, so a repaint is enough and titleDirty_
    // stays as it was.
    Color = RgbOf(c);
    update();
}

void TActivePanel::SetTitle(const std::string& title)
{
    title_ = title;
    // titleDirty_ makes the next PrepareTitle rebuild the cached title bitmap; update() alone
    // would show the old text again.
    titleDirty_ = true;
    update();
}

void TActivePanel::SetTitleHeight(int height)
{
    titleHeight_ = BoundedExtent(height, 1);
    titleDirty_ = true;
    ChangeWidth(width());
}

void TActivePanel::SetTitleFont(const TKestraFont& font)
{
    titleFont_ = font;
    titleDirty_ = true;
    update();
}

void TActivePanel::SetColorActive1(TRgb c)
{
    colorActive1_ = c;
    SetTitleColors(colorActive1_, colorActive2_);
}

void TActivePanel::SetColorActive2(TRgb c)
{
    colorActive2_ = c;
    SetTitleColors(colorActive1_, colorActive2_);
}

void TActivePanel::SetColorInactive1(TRgb c)
{
    colorInactive1_ = c;
    SetTitleColors(colorInactive1_, colorInactive2_);
}

void TActivePanel::SetColorInactive2(TRgb c)
{
    colorInactive2_ = c;
    SetTitleColors(colorInactive1_, colorInactive2_);
}

void TActivePanel::ChangeTitleColors(TRgb active1, TRgb active2, TRgb inactive1, TRgb inactive2)
{
    colorActive1_ = active1;
    colorActive2_ = active2;
    colorInactive1_ = inactive1;
    colorInactive2_ = inactive2;
    // The manager's active panel gets the active pair at once. Without a manager the panel counts
    // as inactive.
    const TPanelManager* m = Manager();
    if (m && m->ActivePanel() == this)
        SetTitleColors(active1, active2);
    else
        SetTitleColors(inactive1, inactive2);
}

void TActivePanel::SetTitleColors(TRgb c1, TRgb c2)
{
    color1_ = c1;
    color2_ = c2;
    // The mark is set for a hidden panel too, so its first paint after being shown uses the new
    // colours.
    titleDirty_ = true;
    if (isVisible()) update();
}

void TActivePanel::SetCanMaximize(bool can)
{
    if (can == canMaximize_) return;
    // The panel goes back to its normal size while maximizing is still allowed. The title is then
    // rebuilt because the set of buttons depends on canMaximize_.
    if (!can && maximized_) SetMaximized(false);
    canMaximize_ = can;
    titleDirty_ = true;
    update();
}

// Zero means no limit of its own. A minimized or maximized panel is not resized here; ChangeBounds
// applies the new limit when it returns to its normal size.
void TActivePanel::SetMinWidth(int v)
{
    minWidth_ = Clamp16(NormalizeMinLimit(v, kPanelMinWidth, maxWidth_));
    if (minWidth_ && width() < minWidth_ && !minimized_ && !maximized_) ChangeWidth(minWidth_);
}

void TActivePanel::SetMaxWidth(int v)
{
    maxWidth_ = Clamp16(NormalizeMaxLimit(v, kPanelMinWidth, minWidth_));
    if (maxWidth_ && width() > maxWidth_ && !minimized_ && !maximized_) ChangeWidth(maxWidth_);
}

void TActivePanel::SetMinHeight(int v)
{
    minHeight_ = Clamp16(NormalizeMinLimit(v, kPanelMinHeight, maxHeight_));
    if (minHeight_ && height() < minHeight_ && !minimized_ && !maximized_) ChangeHeight(minHeight_);
}

void TActivePanel::SetMaxHeight(int v)
{
    maxHeight_ = Clamp16(NormalizeMaxLimit(v, kPanelMinHeight, minHeight_));
    if (maxHeight_ && height() > maxHeight_ && !minimized_ && !maximized_) ChangeHeight(maxHeight_);
}

// An unset limit falls back to the general minimum, so ChangeBounds always has a lower bound.
int TActivePanel::GetMinWidth() const { return minWidth_ ? minWidth_ : kPanelMinWidth; }

int TActivePanel::GetMinHeight() const { return minHeight_ ? minHeight_ : kPanelMinHeight; }

// Without a limit of its own the answer is the room to the right of the panel's left edge: 700 for
// a host 1000 wide and a panel at 300. Zero means no host to measure. ChangeBounds uses maxWidth_
// itself, so this room does not limit it.
int TActivePanel::GetMaxWidth() const
{
    if (maxWidth_) return maxWidth_;
    const TPanelManager* m = Manager();
    return m && m->Host ? static_cast<std::uint16_t>(m->HostClientWidth() - x()) : 0;
}

int TActivePanel::GetMaxHeight() const
{
    if (maxHeight_) return maxHeight_;
    const TPanelManager* m = Manager();
    return m && m->Host ? static_cast<std::uint16_t>(m->HostClientHeight() - y()) : 0;
}

// Takes the manager's host first, then the parent. With neither, the result is a quarter of the
// largest int, big enough not to limit anything while leaving room to add coordinates without
// overflow.
int TActivePanel::HostWidth() const
{
    const TPanelManager* m = Manager();
    if (m && m->Host) return m->HostClientWidth();
    return parentWidget() ? parentWidget()->width() : std::numeric_limits<int>::max() / 4;
}

int TActivePanel::HostHeight() const
{
    const TPanelManager* m = Manager();
    if (m && m->Host) return m->HostClientHeight();
    return parentWidget() ? parentWidget()->height() : std::numeric_limits<int>::max() / 4;
}

// The common path for moving and sizing: it clamps the values, applies the limits, then brings the
// frame, the mask and the host's scrolled surface into line. The last parameter is ignored.
void TActivePanel::ChangeBounds(int left, int top, int w, int h, bool)
{
    left = Clamp16(left);
    top = Clamp16(top);
    w = Clamp16(w);
    h = Clamp16(h);
    // With limits of 200 and 400 a width of 150 becomes 200 and 900 becomes 400. The minimized and
    // maximized states set their own sizes, so their flags must be set before the call.
    if (!minimized_ && !maximized_) {
        w = std::max(w, GetMinWidth());
        if (maxWidth_) w = std::min(w, maxWidth_);
        h = std::max(h, GetMinHeight());
        if (maxHeight_) h = std::min(h, maxHeight_);
    }
    {
        // The size is compared before setGeometry changes it. The scope closes after the controls
        // and the mask are in place, so OnEndAlign sees the finished panel.
        const TAlignScope align(this, w != width() || h != height());
        setGeometry(left, top, w, h);
        // A hidden panel gets its resize event only when shown.
        AlignControls();
        ApplyRegion();
        if (refreshAfterBounds_) update();
    }
    // Only a panel lying directly on the host's client surface can change the extent that is
    // scrolled.
    if (TPanelManager* m = Manager(); m && m->Host && parentWidget() == m->HostClient()) m->Host->UpdateClientSize();
}

// Cuts the panel's outline from its present size, so it has to run after setGeometry. With
// NoRegion an earlier mask is removed and the panel is a plain rectangle.
void TActivePanel::ApplyRegion()
{
    const TPanelManager* m = Manager();
    if (m && m->NoRegion) {
        clearMask();
        return;
    }
    QRegion region;
    for (const TRect& r : PanelRegion(width(), height()))
        if (!r.Empty()) region += QRect(r.Left, r.Top, r.Width(), r.Height());
    setMask(region);
}

void TActivePanel::AlignControls()
{
    if (!frame_) return;
    // The frame stays 3 pixels inside each edge and below the title: with a title of 20, a panel
    // of 200 x 100 gives it 194 x 74 at (3, 23). A minimized panel would give a negative height,
    // hence the zero.
    frame_->setGeometry(3, titleHeight_ + 3, std::max(0, width() - 6), std::max(0, height() - titleHeight_ - 6));
}

void TActivePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Covers sizes that come from a layout or a direct resize and do not pass through
    // ChangeBounds.
    AlignControls();
}

void TActivePanel::SetMinimized(bool m)
{
    if (m == minimized_) return;
    if (m) {
        // A maximized panel's geometry is the whole host, and restore_ already holds its normal
        // place, so only a normal panel saves it.
        if (!maximized_) restore_ = geometry();
        maximized_ = false;
        minimized_ = true;
        if (TPanelManager* mgr = Manager()) mgr->RestoreAutoScroll();
        // The strip is centred on the normal place and keeps its top. Near the host's left edge
        // the result can be negative; ChangeBounds then puts it at 0.
        ChangeBounds(restore_.x() + (restore_.width() - kMinimizedWidth) / 2, restore_.y(), kMinimizedWidth,
                     titleHeight_ + 1);
    } else {
        // Clearing the flag first lets ChangeBounds apply the size limits again. The panel returns
        // to its normal place even if it was maximized before it was minimized.
        minimized_ = false;
        ChangeBounds(restore_.x(), restore_.y(), restore_.width(), restore_.height());
    }
    titleDirty_ = true;
    update();
}

void TActivePanel::SetMaximized(bool m)
{
    if (m == maximized_) return;
    TPanelManager* mgr = Manager();
    if (m) {
        // Coming from the minimized state, restore_ already holds the normal place and must not be
        // replaced by the strip's.
        if (!minimized_) restore_ = geometry();
        minimized_ = false;
        maximized_ = true;
        // Scrolling is suspended before the host's client size is read for the new bounds, and
        // restored before the normal bounds are set again.
        if (mgr) mgr->SuspendAutoScroll();
        ChangeBounds(0, 0, mgr ? mgr->HostClientWidth() : 0, mgr ? mgr->HostClientHeight() : 0);
    } else {
        maximized_ = false;
        if (mgr) mgr->RestoreAutoScroll();
        ChangeBounds(restore_.x(), restore_.y(), restore_.width(), restore_.height());
    }
    if (table_) table_->SetUpScrollBars();
    titleDirty_ = true;
    update();
}

// Drops any press, move or resize in progress, together with the coupling and snapping that belong
// to it.
void TActivePanel::KillAllStates()
{
    TPanelManager* m = Manager();
    // The snap timer belongs to the manager, so a panel that is not the active one must leave it
    // alone.
    if (m && m->ActivePanel() == this) m->StopSnapTimer();
    clip_.reset();
    cursorShift_ = {};
    unsetCursor();
    ignore_ = pressed_ = moving_ = resizing_ = false;
    if (table_) table_->EndResize();
    zone_ = 0;
    coupled_ = nullptr;
    snapSide_ = snapDistance_ = 0;
    // Marking the title dirty redraws its buttons plain, which removes the shading of a button
    // that was lit or sunk.
    hot_ = cbNone;
    titleDirty_ = true;
    update();
}

void TActivePanel::SetZOrder(bool topmost)
{
    QWidget* parent = parentWidget();
    // Compares the wanted state with the flag, which is not changed here. If they differ, the
    // panel goes directly below the stay-on-top panels at the top of the stack; if they agree, it
    // goes to the very top or bottom.
    if (topmost != stayOnTop_ && parent) {
        const QList<QWidget*> list = GetWinControls(parent);  // bottom first
        int run = 0;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            // The panel itself neither counts nor ends the run, whatever its own flag says.
            if (*it == this) continue;
            const auto* p = dynamic_cast<const TActivePanel*>(*it);
            if (!p || !p->stayOnTop_) break;
            ++run;
        }
        // With five controls, the top two staying on top, run is 2 and the target is 5 - 1 - 2 =
        // 2. Once this panel leaves its old place and enters at 2, just those two lie above it.
        const int target = static_cast<int>(list.size()) - 1 - run;
        if (list.indexOf(this) != target) SetZOrderPosition(this, target);
        return;
    }
    if (topmost)
        raise();
    else
        lower();
}

void TActivePanel::setVisible(bool visible)
{
    // show() and hide() come through here as well. The active panel is deactivated before it
    // disappears; isHidden() rather than isVisible() is tested so that this also works inside a
    // parent that is not shown.
    if (!visible && !isHidden()) {
        if (TPanelManager* m = Manager(); m && m->ActivePanel() == this) m->ActivatePanel(nullptr);
    }
    QWidget::setVisible(visible);
    // The host's scrolled surface covers the panels it shows.
    if (TPanelManager* m = Manager(); m && m->Host && parentWidget() == m->HostClient()) m->Host->UpdateClientSize();
}

void TActivePanel::ApplyServiceSettings()
{
    // Calling an empty std::function throws, so a hook that was not set is skipped.
    if (ServiceHook()) ServiceHook()(this);
}

void TActivePanel::LOG(const std::string& text)
{
    if (TPanelManager* m = Manager()) m->Log("TActivePanel \"" + title_ + "\"", text);
}

// ---- title bar ----

TCursoredButton TActivePanel::PointOnButton(int x, int y) const
{
    // The layout is computed afresh because layout_ is renewed only when the title is rebuilt, and
    // a click may come after a size change but before that.
    return ButtonAt(CalculateTitleLayout(titleHeight_, width(), minimized_, canMaximize_), x, y);
}

void TActivePanel::CalculateRects() { layout_ = CalculateTitleLayout(titleHeight_, width(), minimized_, canMaximize_); }

void TActivePanel::BlendTitleBitmap()
{
    const int w = minimized_ && !maximized_ ? kMinimizedWidth : width();
    BlendTitle(titleBitmap_, color1_, color2_, titleHeight_, w);
}

void TActivePanel::DrawTitleText()
{
    // The shared painter is used unless the panel has one of its own.
    static TQtTextPainter windowFonts;
    ITextPainter& painter = textPainter_ ? *textPainter_ : windowFonts;
    // In PrepareTitle the text is drawn before CalculateRects, so layout_ may still be out of date
    // at this point.
    const TTitleLayout l = CalculateTitleLayout(titleHeight_, width(), minimized_, canMaximize_);
    const int areaWidth = l.Text.Width();
    if (areaWidth <= 0) return;
    const std::string shown =
        FitTitle(title_, areaWidth, [&](const std::string& s) { return painter.MeasureText(titleFont_, s).first; });
    if (shown.empty()) return;
    // The shortened text is measured again for centring: with an area of 100, a text 60 wide
    // starts at 26 + 20 = 46, and a text 12 high in a title of 20 starts at y = 4.
    const auto [tw, th] = painter.MeasureText(titleFont_, shown);
    painter.DrawText(titleBitmap_, titleFont_, 26 + std::max((areaWidth - tw) / 2, 0), titleHeight_ / 2 - th / 2,
                     l.Text, shown);
}

void TActivePanel::DrawButton(const TRect& rect, const std::string& glyph)
{
    titleBitmap_.FillRect(rect, color2_);
    // Without the glyph the button stays a plain square of colour 2. The colour of the glyph's top
    // left pixel is passed to the copy as its key.
    const TKestraBitmap* g = TBitmapLoader::Instance().PlainBitmap(glyph);
    if (!g) return;
    const TRgb key = g->Pixel(0, 0);
    titleBitmap_.CopyFrom(*g, 0, 0, g->Width(), g->Height(), rect.Left, rect.Top, false, &key);
}

void TActivePanel::DrawNormalButtons()
{
    DrawButton(layout_.Menu, "BN_MENU");
    // The button of the state the panel is in shows the restore glyph instead. layout_ must be
    // current, so CalculateRects goes first.
    DrawButton(layout_.Minimize, minimized_ ? "BN_NORM" : "BN_MIN");
    DrawButton(layout_.Close, "BN_CLOSE");
    if (canMaximize_) DrawButton(layout_.Maximize, maximized_ ? "BN_NORM" : "BN_MAX");
}

void TActivePanel::LightButton(TCursoredButton b) { ShadeButton(b, true); }

void TActivePanel::ShadowButton(TCursoredButton b) { ShadeButton(b, false); }

// Redraws a title button's glyph and raises (lit) or sinks it.
void TActivePanel::ShadeButton(TCursoredButton b, bool lit)
{
    if (b == cbNone) return;
    const TRect& r = ButtonRect(layout_, b);
    // This button is not drawn on a panel that cannot be maximized, so there is nothing to shade.
    if (b == cbMaximize && !canMaximize_) return;
    DrawButton(r, b == cbMenu       ? "BN_MENU"
                  : b == cbClose    ? "BN_CLOSE"
                  : b == cbMinimize ? (minimized_ ? "BN_NORM" : "BN_MIN")
                                    : (maximized_ ? "BN_NORM" : "BN_MAX"));
    // The glyph was redrawn just above so that shading does not pile up on earlier shading. It
    // goes straight into the title bitmap; setting titleDirty_ here would wipe it out at the next
    // paint.
    ShadeSquare(titleBitmap_, r, alphaBlend_, lit);
    update();
}

// Rebuilds the cached title only when its size or content has changed. The blend covers the whole
// bar, so the text and buttons must follow it, and the buttons need the rectangles CalculateRects
// sets.
void TActivePanel::PrepareTitle()
{
    // A panel wider than any screen draws the title bar of its first pixels.
    const int w = BoundedImageSide(width());
    if (titleBitmap_.Width() != w || titleBitmap_.Height() != titleHeight_) {
        titleBitmap_.CreateDIB(w, titleHeight_);
        titleDirty_ = true;
    }
    if (!titleDirty_) return;
    // Cleared before the drawing starts, so paintEvent sets it again if memory runs out halfway.
    titleDirty_ = false;
    BlendTitleBitmap();
    DrawTitleText();
    CalculateRects();
    DrawNormalButtons();
}

void TActivePanel::paintEvent(QPaintEvent*)
{
    try {
        PrepareTitle();
    } catch (const std::bad_alloc&) {
        // No memory for the title bar: it is drawn once there is.
        titleDirty_ = true;
    }
    if (titleBitmap_.IsEmpty()) return;
    QPainter p(this);
    // The QImage only wraps the bitmap's memory without copying it, so titleBitmap_ must not be
    // recreated before it is drawn.
    const QImage title(titleBitmap_.Bits(), titleBitmap_.Width(), titleBitmap_.Height(), titleBitmap_.Stride(),
                       QImage::Format_BGR888);
    p.drawImage(0, 0, title);
    const QColor c2 = QColorOf(color2_);
    const int w = width(), h = height(), t = titleHeight_;
    if (minimized_) {
        // A minimized panel is one row higher than its title, and this line is that row.
        p.fillRect(0, t, kMinimizedWidth, 1, c2);
    } else {
        // Frame in colour 2, a face-coloured frame inside it, then the body.
        p.fillRect(0, t, w, h - t, c2);
        p.fillRect(1, t + 1, w - 2, h - t - 2, QColorOf(rgbBtnFace));
        // Each fill lies inside the one before: one pixel of colour 2, two of the face colour,
        // then the body from 3 pixels in, which is where AlignControls puts the frame.
        p.fillRect(3, t + 3, w - 6, h - t - 6, QColorOf(Color));
        p.fillRect(1, h - 2, 1, 1, c2);
        p.fillRect(w - 2, h - 2, 1, 1, c2);
    }
    if (refreshFrameAfterPaint_ && frame_) frame_->update();
}

// ---- tabs ----

void TActivePanel::ChangeTab(TTabItem* t)
{
    if (t == tab_) return;
    // The panel's own tab must list it, otherwise removing it there and adding it elsewhere would
    // leave the two records at odds.
    if (!tab_ || !tab_->Holds(this)) throw EPanelError(W("Нарушение закладочно-панелевой логики !!!"));
    TPanelManager& m = PanelManager();
    // Panels of the current tab and of the main tab are the ones on show. One that leaves them is
    // hidden unless it goes to the main tab, and the last step shows it again if its new tab is on
    // show.
    if ((tab_ == m.CurrentTab() || tab_ == m.MainTab()) && t != m.MainTab()) hide();
    tab_->Remove(this);
    t->Panels.push_back(this);
    tab_ = t;
    if (isHidden() && (t == m.CurrentTab() || t == m.MainTab())) show();
}

namespace {

// The captions a panel on `tab` can move to, in strip order.
std::vector<std::string> TargetCaptions(const TPanelManager& m, const TTabItem* tab)
{
    std::vector<std::string> out;
    if (!m.TabControl()) return out;
    // A panel on the main tab leaves out no caption on that account; any other leaves out the
    // title of its own tab.
    const std::string own = tab && tab != m.MainTab() ? tab->Title : std::string();
    for (const std::string& c : m.TabControl()->Captions())
        if (c != own) out.push_back(c);
    return out;
}

}  // namespace

void TActivePanel::OnPopupMenu()
{
    if (!tabSubmenu_) return;
    tabSubmenu_->clear();
    for (const std::string& c : TargetCaptions(PanelManager(), tab_))
        GiveOwnerDraw(tabSubmenu_, tabSubmenu_->addAction(QString::fromStdString(cp1251::ToUtf8(c))));
    // With nowhere to move to, the submenu stays in the menu but is greyed.
    tabSubmenu_->setEnabled(!tabSubmenu_->actions().isEmpty());
}

TTabItem* TActivePanel::MenuToTab(QAction* item) const
{
    if (!tabSubmenu_ || !item) return nullptr;
    // The submenu was filled from TargetCaptions, so an item's index is an index into that list.
    // On tab B of A, B and C the items are A and C; item 1 is C, which is looked up by caption
    // because tab 1 would be B. The range check covers tabs removed since the menu was filled.
    const int index = static_cast<int>(tabSubmenu_->actions().indexOf(item));
    const std::vector<std::string> captions = TargetCaptions(PanelManager(), tab_);
    if (index < 0 || index >= static_cast<int>(captions.size())) return nullptr;
    const TPanelManager& m = PanelManager();
    const int tab = m.IndexOfTab(captions[static_cast<std::size_t>(index)]);
    return tab < 0 ? nullptr : m.Tabs()[static_cast<std::size_t>(tab)].get();
}

void TActivePanel::OnMenuClick(QAction* item)
{
    if (TTabItem* t = MenuToTab(item)) ChangeTab(t);
    // Called after any click in the submenu, even if no tab was found for the item.
    if (PanelManager().OnMoveToTab) PanelManager().OnMoveToTab();
}

// ---- saved settings ----

TPanelSavedSettings TActivePanel::GetSavedSettings() const
{
    TPanelSavedSettings s;
    s.Title = SavedTitle(title_);
    s.Left = x();
    s.Top = y();
    s.Width = width();
    s.Height = height();
    s.Minimized = minimized_ ? 1 : 0;
    s.Maximized = maximized_ ? 1 : 0;
    // The normal bounds are saved beside the present ones, so a panel saved while minimized or
    // maximized can still return to its place.
    s.RestoreLeft = restore_.x();
    s.RestoreTop = restore_.y();
    s.RestoreWidth = restore_.width();
    s.RestoreHeight = restore_.height();
    return s;
}

void TActivePanel::SetSavedSettings(const TPanelSavedSettings& s)
{
    SetTitle(s.Title);
    // The states come first because each of them moves the panel and may overwrite restore_. The
    // saved bounds then replace that position, and restore_ is set last. If both flags are set,
    // the panel ends up maximized.
    if (s.Minimized) SetMinimized(true);
    if (s.Maximized) SetMaximized(true);
    ChangeBounds(s.Left, s.Top, s.Width, s.Height);
    // Within the range the panel's bounds have, as ChangeBounds takes them.
    restore_ = QRect(Clamp16(s.RestoreLeft), Clamp16(s.RestoreTop), Clamp16(s.RestoreWidth), Clamp16(s.RestoreHeight));
}

void TActivePanel::SaveSettings(zivozarivid::TIniFile* file, const std::string& section) const
{
    WritePanelSettings(file, section, GetSavedSettings());
}

void TActivePanel::LoadSettings(zivozarivid::TIniFile* file, const std::string& section)
{
    SetSavedSettings(ReadPanelSettings(file, section));
}

}  // namespace kestra::components
