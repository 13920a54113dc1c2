// The look of the main window's pop-up menus: a light strip on the left with
// the tool bars' images, a tinted selection box, the default item in bold,
// shortcut texts right-aligned, and the mnemonic rule that skips "&&". The
// sizes, colours and the mnemonic choice are plain functions; the drawing is
// a thin proxy style over them.
#pragma once
#include <QProxyStyle>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/WinIds.h"

class QMenu;

namespace kestra::shell {

// Height of a command item and of a separator for a font's height.
int MenuItemHeight(int fontHeight);
int MenuSeparatorHeight(int fontHeight);
// The packed item data: widest text << 16, low byte of the widest shortcut << 8, height.
std::uint32_t PackMenuItemData(int maxTextWidth, int maxShortcutWidth, int height);
struct MenuItemSize {
    int width = 0;
    int height = 0;
};
MenuItemSize MeasureOwnerDrawItem(std::uint32_t itemData);

// The text measured and drawn before the tab, with its first "&" taken out.
std::string MenuLabelText(std::string_view text);
// The text after the first tab; empty when none.
std::string MenuShortcutText(std::string_view text);

// The position of the item whose mnemonic is `ch` (Windows-1251), or -1.
int MatchMenuMnemonic(char ch, const std::vector<std::string>& itemTexts);

// Colours of a menu from the system colours through the shade function
// S(colour, lightness percent, saturation percent).
using ShadeFn = std::function<ui::ColorRef(ui::ColorRef, int, int)>;
struct MenuColors {
    ui::ColorRef strip = 0;        // left 22 pixels
    ui::ColorRef background = 0;   // the rest
    ui::ColorRef selectedPen = 0;  // selection and check boxes
    ui::ColorRef selectedBrush = 0;
    ui::ColorRef disabledSelected = 0;  // also a disabled item's check box
    ui::ColorRef separator = 0;         // also the text of disabled items
    ui::ColorRef text = 0;
    ui::ColorRef checkSelected = 0;
    ui::ColorRef checkNormal = 0;
    ui::ColorRef disabledImage = 0;
};
MenuColors MakeMenuColors(ui::ColorRef buttonFace, ui::ColorRef highlight, ui::ColorRef menuText, const ShadeFn& shade);

// The proxy style that draws menus this way.
class OwnerDrawMenuStyle : public QProxyStyle {
public:
    // `shade` is the colour tint (TintColor for the terminal's menus).
    explicit OwnerDrawMenuStyle(ShadeFn shade);

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;

    MenuColors Colors() const;

private:
    ShadeFn shade_;
};

// Gives a pop-up menu and its sub-menus the owner-drawn look and the mnemonic rule.
void PrepareOwnerDrawMenu(QMenu* menu);

}  // namespace kestra::shell
