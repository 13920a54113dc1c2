// The owner-draw hooks of the panel unit: a pair the application may set
// (none at first), given to every menu item the panels create (the
// move-to-tab item and its tab items). While set, those items are measured and
// drawn by them; the host's own items keep the menu's drawing.
#pragma once
#include <QRect>
#include <functional>

class QAction;
class QMenu;
class QPainter;

namespace kestra::components {

// The state a drawn item is in (bits).
enum TOwnerDrawState : unsigned { odSelected = 1, odGrayed = 2, odDisabled = 4, odChecked = 8 };

// Draws the item into its rectangle.
using TAdvancedDrawItem = std::function<void(QAction* item, QPainter& canvas, const QRect& rect, unsigned state)>;
// Changes the item's size, given the size the menu would give it.
using TMeasureItem = std::function<void(QAction* item, int& width, int& height)>;

void SetMenuOwnerDrawHooks(TAdvancedDrawItem draw, TMeasureItem measure);

// Gives a menu item the panel unit's hooks, if any are set, in the menu
// that shows it.
void GiveOwnerDraw(QMenu* menu, QAction* item);

}  // namespace kestra::components
