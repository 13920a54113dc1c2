/*
 * Measures and paints pop-up menus in a custom look and picks their items by typed letter.
 * PrepareOwnerDrawMenu attaches one shared style and one shared key filter to a menu and its
 * sub-menus. When Qt asks for an item's size, the style measures the whole menu, packs the widths
 * and height into one integer and unpacks them into the size; when it asks for painting, colours
 * are derived from the current palette. The label ends at the first tab and the shortcut follows
 * it, a rule that measuring, painting and letter matching share.
 */
#include "terminal/shell/OwnerDrawMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
#include "terminal/shell/DrawHelpers.h"

namespace kestra::shell {
namespace {

// These depend on each other: kExtraWidth is kTextLeft plus kShortcutRight (30 + 12 = 42), the
// margins on both sides of the two text columns. Changing one margin without the sum makes labels
// and shortcuts overlap or drift apart. The strip of 22 leaves 8 pixels before the text.
constexpr int kStripWidth = 22;
constexpr int kTextLeft = 30;
constexpr int kShortcutRight = 12;
constexpr int kExtraWidth = 42;
// A sub-menu's arrow: its left edge this far inside the item's right edge,
// and half its height (it is as wide as that).
constexpr int kArrowRight = 9;
constexpr int kArrowHalf = 4;

QColor Q(ui::ColorRef c) { return ToQColor(c); }

// The default action is measured in bold because it is also painted in bold; measured in the
// normal font, its label could be too wide for the menu.
QFont ItemFont(const QMenu* menu, const QAction* action)
{
    QFont f = menu ? menu->font() : QApplication::font();
    if (menu && action && menu->defaultAction() == action) f.setBold(true);
    return f;
}

// The two maxima are independent and may come from different items.
struct Widths {
    int text = 0;
    int shortcut = 0;
};

// Scans every visible item that is not a separator, so that all items get the same width and the
// shortcuts line up on the right. A null menu gives zero widths.
Widths MaxWidths(const QMenu* menu)
{
    Widths w;
    if (!menu) return w;
    // A label or a key of any length (a window's title) is measured as far
    // as the screen shows it: no menu is wider.
    const qsizetype shown = ui::ShownOnScreenCharacters(*menu);
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        QFontMetrics fm(ItemFont(menu, a));
        const QString text = a->text();
        const qsizetype tab = text.indexOf('\t');
        // One character more than can be shown is taken, because removing the "&" below may cost
        // one. With a limit of 100, 101 characters including the mark still leave 100 to measure.
        QString label = QStringView(text).left(tab < 0 ? text.size() : tab).left(shown + 1).toString();
        if (int amp = label.indexOf('&'); amp >= 0) label.remove(amp, 1);
        label.truncate(shown);
        w.text = std::max(w.text, fm.horizontalAdvance(label));
        QString shortcut = a->shortcut().toString(QKeySequence::NativeText);
        // Text after a tab takes precedence over the action's own key sequence.
        if (tab >= 0) shortcut = QStringView(text).mid(tab + 1).left(shown).toString();
        w.shortcut = std::max(w.shortcut, shortcut.isEmpty() ? 0 : fm.horizontalAdvance(shortcut));
    }
    return w;
}

// Chooses items by their mnemonic letter, as the menus of this terminal do.
class MnemonicFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Handles plain printable keys itself and consumes them even when nothing matches, so QMenu's
    // own mnemonic search never sees them. Arrows, Enter, Esc and combinations with Ctrl or Alt
    // pass through to the menu.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->text().isEmpty() || !key->text()[0].isPrint() ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        std::string typed = cp1251::FromUtf8(key->text().toStdString());
        std::vector<std::string> texts;
        const QList<QAction*> actions = menu->actions();
        // Separators stay in the list as empty strings, so that a matched position is also the
        // index into the actions.
        for (QAction* a : actions)
            texts.push_back(a->isSeparator() ? std::string() : cp1251::FromUtf8(a->text().toStdString()));
        int at = typed.empty() ? -1 : MatchMenuMnemonic(typed[0], texts);
        if (at >= 0) {
            // Activating an action emits signals whose handlers may delete the menu, so it is
            // checked again before the key is sent.
            QPointer<QMenu> guard(menu);
            menu->setActiveAction(actions[at]);
            // The chosen item is triggered, or its sub-menu opened, by a synthetic Return. This
            // event has no text, so the filter lets it through instead of consuming it.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            if (guard) QCoreApplication::sendEvent(menu, &enter);
        }
        return true;
    }
};

// QWidget::setStyle takes no ownership, so the application owns the one shared style. The QPointer
// turns null if the style is destroyed, and the next call makes a new one.
OwnerDrawMenuStyle* SharedStyle()
{
    static QPointer<OwnerDrawMenuStyle> style;
    if (!style) {
        style = new OwnerDrawMenuStyle(&TintColor);
        style->setParent(qApp);
    }
    return style;
}

MnemonicFilter* SharedFilter()
{
    static QPointer<MnemonicFilter> filter;
    if (!filter) filter = new MnemonicFilter(qApp);
    return filter;
}

}  // namespace

// The least height is 20: a font height of 14 gives 20, and 15 gives 21.
int MenuItemHeight(int fontHeight) { return fontHeight + 2 > 16 ? fontHeight + 6 : 20; }
int MenuSeparatorHeight(int fontHeight) { return fontHeight / 2 + 2; }

// Text 100, shortcut 40 and height 20 pack to 0x642814. MeasureOwnerDrawItem turns that into a
// width of 100 + 40 + 42 = 182 and a height of 20. The shortcut width and the height each keep
// only their low byte.
std::uint32_t PackMenuItemData(int maxTextWidth, int maxShortcutWidth, int height)
{
    return (static_cast<std::uint32_t>(maxTextWidth) << 16) |
           ((static_cast<std::uint32_t>(maxShortcutWidth) & 0xFF) << 8) | (static_cast<std::uint32_t>(height) & 0xFF);
}

MenuItemSize MeasureOwnerDrawItem(std::uint32_t data)
{
    return {static_cast<int>((data >> 16) + ((data >> 8) & 0xFF) + kExtraWidth), static_cast<int>(data & 0xFF)};
}

// Only the first "&" goes, so "&Open\tCtrl+O" gives "Open" and "R&&D" gives "R&D". Without a tab
// the whole text is the label.
std::string MenuLabelText(std::string_view text)
{
    std::string label(text.substr(0, text.find('\t')));
    if (auto amp = label.find('&'); amp != std::string::npos) label.erase(amp, 1);
    return label;
}

std::string MenuShortcutText(std::string_view text)
{
    auto tab = text.find('\t');
    return tab == std::string_view::npos ? std::string() : std::string(text.substr(tab + 1));
}

// Compares in upper case and returns the first item, in menu order, with a match. Only the part
// before the tab is searched, so a shortcut's letters cannot choose an item.
int MatchMenuMnemonic(char ch, const std::vector<std::string>& itemTexts)
{
    const char wanted = cp1251::ToUpper(ch);
    for (std::size_t pos = 0; pos < itemTexts.size(); ++pos) {
        std::string label = cp1251::Upper(std::string_view(itemTexts[pos]).substr(0, itemTexts[pos].find('\t')));
        // A mnemonic needs two characters. This check also keeps size() - 1 below from wrapping
        // round on an empty label.
        if (label.size() < 2) continue;
        // The index starts at size() - 2, so reading i + 1 stays in range; a label of three
        // characters is tried at 1, then 0.
        for (std::size_t i = label.size() - 1; i-- > 0;) {
            // An "&" preceded by another is literal text: in "R&&D" the letter D selects nothing.
            if (label[i] == '&' && label[i + 1] == wanted && !(i > 0 && label[i - 1] == '&'))
                return static_cast<int>(pos);
        }
    }
    return -1;
}

MenuColors MakeMenuColors(ui::ColorRef face, ui::ColorRef highlight, ui::ColorRef menuText, const ShadeFn& shade)
{
    // With an empty shade function each colour passes unchanged, so the strip, background and
    // separator all become the face colour.
    auto s = [&](ui::ColorRef c, int p, int q) { return shade ? shade(c, p, q) : c; };
    MenuColors m;
    m.strip = s(face, 20, 0);
    m.background = s(face, 75, 0);
    m.selectedPen = highlight;
    m.selectedBrush = s(highlight, 70, -57);
    m.disabledSelected = s(face, 73, 0);
    m.separator = s(face, -18, 0);
    m.text = menuText;
    m.checkSelected = s(highlight, 50, -50);
    m.checkNormal = s(highlight, 70, -57);
    m.disabledImage = s(face, -27, 0);
    return m;
}

OwnerDrawMenuStyle::OwnerDrawMenuStyle(ShadeFn shade) : shade_(std::move(shade)) {}

// Read from the palette on each call, so a changed system colour scheme shows at the next repaint.
MenuColors OwnerDrawMenuStyle::Colors() const
{
    const QPalette pal = QApplication::palette();
    return MakeMenuColors(FromQColor(pal.color(QPalette::Button)), FromQColor(pal.color(QPalette::Highlight)),
                          FromQColor(pal.color(QPalette::WindowText)), shade_);
}

// Zero margins let the item rectangles reach the menu's edges, so strip and background leave no
// unpainted border between them and the panel.
int OwnerDrawMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuPanelWidth:
    case PM_MenuDesktopFrameWidth: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize OwnerDrawMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                           const QWidget* widget) const
{
    auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item) return QProxyStyle::sizeFromContents(type, option, size, widget);
    auto* menu = qobject_cast<const QMenu*>(widget);
    // The height comes from the menu's own font, so a bold default item is as tall as its
    // neighbours.
    const int fontHeight = QFontMetrics(menu ? menu->font() : QApplication::font()).height();
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        // A separator's item data is its height only, so its width is the
        // fixed part alone: never empty, or the menu would leave it out.
        const MenuItemSize measured = MeasureOwnerDrawItem(PackMenuItemData(0, 0, MenuSeparatorHeight(fontHeight)));
        return {measured.width, measured.height};
    }
    Widths w = MaxWidths(menu);
    MenuItemSize measured = MeasureOwnerDrawItem(PackMenuItemData(w.text, w.shortcut, MenuItemHeight(fontHeight)));
    return {measured.width, measured.height};
}

void OwnerDrawMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const MenuColors c = Colors();
    const QRect r = item->rect;
    const bool selected = item->state & State_Selected;
    const bool enabled = item->state & State_Enabled;
    const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
    painter->save();

    if (selected && !separator) {
        painter->setPen(Q(c.selectedPen));
        painter->setBrush(Q(enabled ? c.selectedBrush : c.disabledSelected));
        // An outlined rectangle paints one pixel beyond its width and height, so it is shrunk by
        // one to stay inside the item.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    } else {
        painter->fillRect(QRect(r.left(), r.top(), kStripWidth, r.height()), Q(c.strip));
        painter->fillRect(QRect(r.left() + kStripWidth, r.top(), r.width() - kStripWidth, r.height()), Q(c.background));
    }
    // A separator ends here, even a selected one, which took the unselected background above. The
    // painter's state must be restored on this path as well.
    if (separator) {
        const int y = r.top() + r.height() / 2;
        painter->setPen(Q(c.separator));
        painter->drawLine(r.left() + kTextLeft, y, r.right() - 1, y);
        painter->restore();
        return;
    }

    QFont font = item->font;
    if (item->menuItemType == QStyleOptionMenuItem::DefaultItem) font.setBold(true);
    painter->setFont(font);
    painter->setPen(Q(enabled ? c.text : c.separator));
    // No more of a label or a key than the item has pixels and one: the
    // start of the label, the end of the key set right.
    const qsizetype tab = item->text.indexOf('\t');
    const qsizetype room = ui::ShownCharacters(r.width());
    const QStringView text(item->text);
    const QString label = text.left(tab < 0 ? text.size() : tab).left(room + 1).toString();
    const QString shortcut = tab < 0 ? QString() : text.mid(tab + 1).right(room).toString();
    // The "&" is still in the label here; Qt's mnemonic flag hides it and underlines the next
    // letter.
    painter->drawText(QRect(r.left() + kTextLeft, r.top(), r.width() - kTextLeft, r.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, label);
    if (!shortcut.isEmpty())
        painter->drawText(QRect(r.left(), r.top(), r.width() - kShortcutRight, r.height()),
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shortcut);

    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // The arrow of an item that opens a pop-up, in the right margin, in
        // the text's colour.
        const int x = r.right() - kArrowRight, y = r.top() + r.height() / 2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(Q(enabled ? c.text : c.separator));
        painter->drawPolygon(
            QPolygon({QPoint(x, y - kArrowHalf), QPoint(x + kArrowHalf, y), QPoint(x, y + kArrowHalf)}));
    }
    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    // The box lies within the 22-pixel strip and is painted before the image, which would
    // otherwise be covered. Being disabled takes precedence over being selected in the choice of
    // fill.
    if (checked) {
        painter->setPen(Q(c.selectedPen));
        painter->setBrush(Q(!enabled ? c.disabledSelected : selected ? c.checkSelected : c.checkNormal));
        painter->drawRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.left() + 19, r.bottom() - 1)));
    }
    // An item with an icon shows its checked state by the box alone; the tick is drawn only when
    // there is no icon. A disabled image sits one pixel further right and down.
    if (!item->icon.isNull()) {
        QPixmap pm = item->icon.pixmap(QSize(16, 16), enabled ? QIcon::Normal : QIcon::Disabled);
        painter->drawPixmap(r.left() + (enabled ? 2 : 3), r.top() + (enabled ? 2 : 3), pm);
    } else if (checked) {
        painter->setPen(QPen(Q(c.text), 2));
        const int x = r.left() + 5, y = r.top() + 3;
        painter->drawPolyline(QPolygon({QPoint(x + 1, y + 6), QPoint(x + 4, y + 9), QPoint(x + 10, y + 2)}));
    }
    painter->restore();
}

// Removing the filter before installing it keeps a single one however often a menu is prepared.
// The recursion reaches the sub-menus present now, so one added later needs another call.
void PrepareOwnerDrawMenu(QMenu* menu)
{
    if (!menu) return;
    menu->setStyle(SharedStyle());
    menu->removeEventFilter(SharedFilter());
    menu->installEventFilter(SharedFilter());
    for (QAction* a : menu->actions())
        if (a->menu()) PrepareOwnerDrawMenu(a->menu());
}

}  // namespace kestra::shell
