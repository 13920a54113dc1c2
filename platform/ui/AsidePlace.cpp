#include "platform/ui/AsidePlace.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace kestra::ui {
namespace {

// The rectangle moved (never resized) into `within`, as far as it fits.
QRect MovedInto(QRect r, const QRect& within)
{
    if (within.isEmpty()) return r;
    r.moveLeft(std::max(within.left(), std::min(r.left(), within.right() + 1 - r.width())));
    r.moveTop(std::max(within.top(), std::min(r.top(), within.bottom() + 1 - r.height())));
    return r;
}

bool ClearOf(const QRect& r, const std::vector<QRect>& kept)
{
    return std::none_of(kept.begin(), kept.end(), [&](const QRect& k) { return k.intersects(r); });
}

int Overlap(const QRect& r, const QRect& kept)
{
    return kept.intersects(r) ? r.intersected(kept).width() * r.intersected(kept).height() : 0;
}

// How much of the fields a box at `r` would hide: the area of what of them
// it covers, a part two fields share (a spin box and its edit) counted once.
long long HiddenOf(const QRect& r, const std::vector<QRect>& fields)
{
    std::vector<QRect> parts;
    std::vector<int> xs, ys;
    for (const QRect& f : fields)
        if (f.intersects(r)) {
            const QRect part = f.intersected(r);
            parts.push_back(part);
            xs.insert(xs.end(), {part.left(), part.right() + 1});
            ys.insert(ys.end(), {part.top(), part.bottom() + 1});
        }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    long long hidden = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i)
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            const QRect cell(QPoint(xs[i], ys[j]), QPoint(xs[i + 1] - 1, ys[j + 1] - 1));
            if (std::any_of(parts.begin(), parts.end(), [&](const QRect& p) { return p.contains(cell); }))
                hidden += static_cast<long long>(cell.width()) * cell.height();
        }
    return hidden;
}

}  // namespace

QPoint AsideBoxPlace(QSize box, const AsideSurroundings& a)
{
    const QRect& o = a.over;
    const QRect& w = a.worked;
    // Over the main window, on the screen: its middle, then its corners,
    // the lower right (over the status bar) first; then beside the trader's
    // window.
    std::vector<QRect> spots;
    auto at = [&](int x, int y) { spots.push_back(MovedInto(MovedInto(QRect(QPoint(x, y), box), o), a.screen)); };
    at(o.left() + (o.width() - box.width()) / 2, o.top() + (o.height() - box.height()) / 2);
    at(o.right() + 1 - box.width(), o.bottom() + 1 - box.height());
    at(o.left(), o.bottom() + 1 - box.height());
    at(o.right() + 1 - box.width(), o.top());
    at(o.left(), o.top());
    if (!w.isEmpty()) {
        at(w.right() + 1, w.top());
        at(w.left() - box.width(), w.top());
        at(w.left(), w.bottom() + 1);
        at(w.left(), w.top() - box.height());
    }

    std::vector<std::vector<QRect>> kept;
    if (!w.isEmpty()) kept.push_back({w});
    if (!a.fields.empty()) kept.push_back(a.fields);
    for (const std::vector<QRect>& tier : kept)
        for (const QRect& spot : spots)
            if (ClearOf(spot, tier)) return spot.topLeft();
    // No spot is clear of every field: of those clear of the field he types
    // in, the one that hides the least of the fields (the first of equals).
    const QRect* fewest = nullptr;
    long long hiddenFields = 0;
    for (const QRect& spot : spots) {
        if (!a.focus.isEmpty() && spot.intersects(a.focus)) continue;
        if (const long long h = HiddenOf(spot, a.fields); !fewest || h < hiddenFields) {
            hiddenFields = h;
            fewest = &spot;
        }
    }
    if (fewest) return fewest->topLeft();
    // No spot is clear of the field itself: the one that hides least of his window.
    const QRect* least = &spots.front();
    int hidden = std::numeric_limits<int>::max();
    for (const QRect& spot : spots)
        if (const int h = Overlap(spot, w); h < hidden) {
            hidden = h;
            least = &spot;
        }
    return least->topLeft();
}

QRect OnScreen(const QWidget& w)
{
    if (!w.isVisible()) return {};
    QRect shown(w.mapToGlobal(QPoint(0, 0)), w.size());
    for (const QWidget* p = w.parentWidget(); p && !shown.isEmpty(); p = p->parentWidget()) {
        shown &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        if (p->isWindow()) break;
    }
    return shown;
}

std::vector<QRect> FieldsOnScreen(const QWidget& window)
{
    std::vector<QRect> fields;
    for (const QWidget* field : window.findChildren<QWidget*>()) {
        const bool typedIn = qobject_cast<const QLineEdit*>(field) || qobject_cast<const QAbstractSpinBox*>(field) ||
                             qobject_cast<const QComboBox*>(field) || qobject_cast<const QTextEdit*>(field) ||
                             qobject_cast<const QPlainTextEdit*>(field) || qobject_cast<const QAbstractButton*>(field);
        if (!typedIn) continue;
        if (const QRect shown = OnScreen(*field); !shown.isEmpty()) fields.push_back(shown);
    }
    return fields;
}

void PlaceAside(QMdiSubWindow& window, const QMdiSubWindow& from)
{
    QMdiArea* area = window.mdiArea();
    if (!area || area != from.mdiArea() || &window == &from || window.isMaximized() || window.isMinimized()) return;
    QWidget* room = area->viewport();
    AsideSurroundings around;
    around.over = OnScreen(*room);
    around.screen = around.over;
    around.worked = OnScreen(from);
    around.fields = FieldsOnScreen(from);
    if (const QWidget* keys = from.focusWidget(); keys && from.isAncestorOf(keys)) around.focus = OnScreen(*keys);
    if (around.over.isEmpty() || around.worked.isEmpty()) return;
    const QRect now(window.mapToGlobal(QPoint(0, 0)), window.size());
    // Placed so already: it stays where the program or the trader put it.
    const std::vector<QRect> kept{around.worked};
    if (ClearOf(now, kept) && around.over.contains(now)) return;
    const QPoint at = AsideBoxPlace(window.size(), around);
    window.move(room->mapFromGlobal(at));
}

}  // namespace kestra::ui
