// The containers that go with the panels: a tab strip that draws its own
// captions (turned for tabs on the left or right) and whose selection can be
// cleared, and a scrolling host that does not jump to a focused child.
#pragma once
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QScrollArea>
#include <QTabBar>
#include <functional>

#include "zivozarivid/components/core/KestraBitmap.h"
#include "zivozarivid/components/core/PanelRules.h"
#include "zivozarivid/components/core/ScreenBounds.h"

namespace kestra::components {

class TKestraTabControl : public QTabBar {
    Q_OBJECT
    // The published properties for the form designer and forms (uic calls
    // the set... functions).
    Q_PROPERTY(bool OwnerDraw READ ownerDraw WRITE setOwnerDraw)
    Q_PROPERTY(int BorderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(int BevelInner READ bevelInner WRITE setBevelInner)
    Q_PROPERTY(int BevelOuter READ bevelOuter WRITE setBevelOuter)
    Q_PROPERTY(QColor FontColor READ fontColor WRITE setFontColor)

public:
    explicit TKestraTabControl(QWidget* parent = nullptr);

    // The strip draws its tabs itself (set at construction).
    bool OwnerDraw = true;
    // Kept for forms; the strip draws with neither. The width is taken within
    // 0..kMaxPartExtent.
    int BorderWidth = 0;
    int BevelInner = 0;
    int BevelOuter = 0;
    // Runs when the user changes the selection; by default the panel
    // manager follows it.
    std::function<void(TKestraTabControl*)> OnChange;

    TRgb FontColor() const { return fontColor_; }
    void SetFontColor(TRgb color);

    // The properties as forms set them.
    bool ownerDraw() const { return OwnerDraw; }
    void setOwnerDraw(bool on) { OwnerDraw = on; }
    int borderWidth() const { return BorderWidth; }
    void setBorderWidth(int v) { BorderWidth = BoundedExtent(v); }
    int bevelInner() const { return BevelInner; }
    void setBevelInner(int v) { BevelInner = v; }
    int bevelOuter() const { return BevelOuter; }
    void setBevelOuter(int v) { BevelOuter = v; }
    QColor fontColor() const;
    void setFontColor(const QColor& color);

    // The selected tab, -1 when none (the strip then shows no tab selected).
    int TabIndex() const { return noSelection_ ? -1 : currentIndex(); }
    // Selects a tab, or none for -1, without running OnChange.
    void SetTabIndex(int index);
    // The captions, Windows-1251, whole as they were given. The strip
    // measures and draws a caption's start only: one character more than
    // the strip is long (ShownCaptionLength), as no tab shows more of it.
    std::vector<std::string> Captions() const;
    std::string Caption(int index) const;
    int AddCaption(const std::string& caption);

    TTabSide Side() const;
    // The fonts built for the current side: the angle they are turned by
    // (tenths of a degree) and the bold one of the selected tab.
    int FontAngle() const { return fontAngle_; }
    const QFont& NormalFont() const { return normalFont_; }
    const QFont& BoldFont() const { return boldFont_; }

    // Draws one tab as the strip's painting does.
    void DrawTab(QPainter& painter, int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A tab a host added through the toolkit's own calls shows its caption's
    // start as well.
    void tabInserted(int index) override;
    // The starts follow the strip's length.
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildFonts();
    // Keeps the caption whole beside the tab and gives the tab its start.
    void ShowStart(int index, const QByteArray& caption);
    // The characters of a caption a tab is given: the strip's length in
    // pixels (within the widest image) and one.
    std::size_t ShownCaptionLength() const;
    TRgb fontColor_ = rgbBlack;
    bool noSelection_ = false;
    bool haveFonts_ = false;
    int fontAngle_ = 0;
    QFont builtFrom_;
    QFont normalFont_;
    QFont boldFont_;
};

class TKestraScrollBox : public QScrollArea {
    Q_OBJECT
    Q_PROPERTY(bool AutoInView READ autoInView WRITE setAutoInView)

public:
    explicit TKestraScrollBox(QWidget* parent = nullptr);

    // Whether focusing a child scrolls it into view.
    bool AutoInView = false;
    void AutoScrollInView(QWidget* control);
    bool autoInView() const { return AutoInView; }
    void setAutoInView(bool on) { AutoInView = on; }

    // The surface the panels are placed on.
    QWidget* Client() const { return widget(); }
    // With automatic scrolling the surface grows to hold every child;
    // without it, it is the size of the view.
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool on);
    void UpdateClientSize();

protected:
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool autoScroll_ = true;
};

}  // namespace kestra::components
