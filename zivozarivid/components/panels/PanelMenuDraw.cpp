/*
 * Lets two callbacks draw and measure chosen menu items while the others keep the menu's own look.
 * The callbacks sit in one pair shared by all menus; an item joins in by a flag property, and its
 * menu gets a proxy style that looks for that flag whenever it paints or sizes an item. The hooks
 * must be set before an item is given to them, since with neither set it is not flagged.
 */
#include "zivozarivid/components/panels/PanelMenuDraw.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace kestra::components {

namespace {

struct TMenuHooks {
    TAdvancedDrawItem Draw;
    TMeasureItem Measure;
};

TMenuHooks& Hooks()
{
    static TMenuHooks hooks;
    return hooks;
}

// Marks the items drawn by the hooks.
constexpr char kOwnerDrawn[] = "kestraOwnerDrawn";

bool OwnerDrawn(const QAction* a) { return a && a->property(kOwnerDrawn).toBool(); }

// The menu's style, but for the items the panels made: those go to the hooks.
class TOwnerDrawStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* menu = qobject_cast<const QMenu*>(widget);
        if (element == CE_MenuItem && menu && Hooks().Draw) {
            // The option carries no action, so the item is found by the centre of the rectangle
            // being painted.
            QAction* item = menu->actionAt(option->rect.center());
            if (OwnerDrawn(item)) {
                unsigned state = 0;
                if (option->state & State_Selected) state |= odSelected;
                // A disabled item gets both bits, 2 + 4 = 6.
                if (!(option->state & State_Enabled)) state |= odGrayed | odDisabled;
                if (item->isChecked()) state |= odChecked;
                Hooks().Draw(item, *painter, option->rect, state);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        // The usual size comes first because Measure changes the width and height it is given;
        // without a match this size stands.
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* menu = qobject_cast<const QMenu*>(widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !menu || !item || !Hooks().Measure) return result;
        // The option names the item by its text (a shortcut follows a tab).
        const QString text = item->text.section(QLatin1Char('\t'), 0, 0);
        for (QAction* a : menu->actions()) {
            if (OwnerDrawn(a) && a->text() == text) {
                int width = result.width(), height = result.height();
                Hooks().Measure(a, width, height);
                return {width, height};
            }
        }
        return result;
    }
};

}  // namespace

void SetMenuOwnerDrawHooks(TAdvancedDrawItem draw, TMeasureItem measure)
{
    // The style looks the hooks up at each call, so flagged items follow a new pair, and an empty
    // one returns them to the menu's drawing.
    Hooks() = {std::move(draw), std::move(measure)};
}

void GiveOwnerDraw(QMenu* menu, QAction* item)
{
    if (!menu || !item || (!Hooks().Draw && !Hooks().Measure)) return;
    item->setProperty(kOwnerDrawn, true);
    // One style serves the whole menu, so later items only need the flag.
    if (!dynamic_cast<TOwnerDrawStyle*>(menu->style())) {
        // The style lives as long as the menu.
        auto* style = new TOwnerDrawStyle;
        style->setParent(menu);
        menu->setStyle(style);
    }
}

}  // namespace kestra::components
