/*
 * A number edit with up and down buttons, whose text is decided by a separate model and not by the
 * line edit. Pull copies the widget's read-only state and selection into the model, and Show
 * writes the model's text and caret back. Keys, buttons, clipboard actions and the context menu
 * are routed to model operations run through Apply. Input paths of the line edit that would change
 * the text by themselves are blocked or redirected, and any new one must be treated likewise, or
 * widget and model drift apart.
 */
#include "zivozarivid/components/FloatEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

#include "platform/Cp1251.h"
#include "zivozarivid/components/core/ScreenBounds.h"

namespace kestra::components {
namespace {

constexpr int kButtonWidth = 15;
constexpr int kButtonHeight = 17;

char SystemSeparator()
{
    // The application's locale: the system's unless the host sets another.
    const QString point = QLocale().decimalPoint();
    // Any decimal point other than a comma falls back to a dot.
    return point == QStringLiteral(",") ? ',' : '.';
}

QToolButton* MakeButton(QWidget* parent, Qt::ArrowType arrow, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setArrowType(arrow);
    // While the button is held down, clicked is emitted repeatedly, so each repeat makes one step.
    b->setAutoRepeat(true);
    // Pressing a button must not take the focus away from the edit.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    return b;
}

}  // namespace

TFloatSpinEdit::TFloatSpinEdit(QWidget* parent)
    : QLineEdit(parent), Beep([] { QApplication::beep(); }), model_(SystemSeparator())
{
    // OnChange is looked up at each call, so a handler may be set or replaced after construction.
    model_.OnChange = [this] {
        if (OnChange) OnChange(this);
    };
    // Dragging text out or dropping it in would edit the line without the model.
    setDragEnabled(false);
    setAcceptDrops(false);
    up_ = MakeButton(this, Qt::UpArrow, "up");
    down_ = MakeButton(this, Qt::DownArrow, "down");
    connect(up_, &QToolButton::clicked, this, [this] { UpClick(); });
    connect(down_, &QToolButton::clicked, this, [this] { DownClick(); });
    // Keeps the text clear of the buttons: 15 pixels for them and 2 as a gap.
    setTextMargins(0, 0, kButtonWidth + 2, 0);
    resize(width(), std::max(height(), kButtonHeight));
    Show();
}

void TFloatSpinEdit::Pull()
{
    // The line edit's own property may have been set (a form sets it).
    model_.SetReadOnly(isReadOnly());
    if (hasSelectedText())
        model_.SetSelection(selectionStart(), static_cast<int>(selectedText().size()));
    else
        model_.SetSelection(cursorPosition(), 0);
}

void TFloatSpinEdit::Show()
{
    const QString shown = QString::fromStdString(cp1251::ToUtf8(model_.Text()));
    if (text() != shown) setText(shown);
    // Comes after setText, which moves the cursor to the end.
    setCursorPosition(model_.Caret());
}

void TFloatSpinEdit::SetValue(long double x)
{
    Apply([&] { model_.SetValue(x); });
}

void TFloatSpinEdit::SetReadOnly(bool on)
{
    setReadOnly(on);
    model_.SetReadOnly(on);
}

void TFloatSpinEdit::UpClick()
{
    // Stays true unless the model reports that the step was not made; only then does the edit
    // beep.
    bool done = true;
    Apply([&] { done = model_.UpClick(); });
    if (!done && Beep) Beep();
}

void TFloatSpinEdit::DownClick()
{
    bool done = true;
    Apply([&] { done = model_.DownClick(); });
    if (!done && Beep) Beep();
}

void TFloatSpinEdit::CutToClipboard()
{
    // Remains empty when the model cuts nothing, and the clipboard then keeps its content.
    std::optional<std::string> taken;
    Apply([&] { taken = model_.Cut(); });
    if (taken) QGuiApplication::clipboard()->setText(QString::fromStdString(cp1251::ToUtf8(*taken)));
}

void TFloatSpinEdit::PasteFromClipboard()
{
    const std::string text = cp1251::FromUtf8(QGuiApplication::clipboard()->text().toStdString());
    Apply([&] { model_.Paste(text); });
}

void TFloatSpinEdit::keyPressEvent(QKeyEvent* e)
{
    // The clipboard shortcuts are tested first, since the Ctrl check further down would swallow
    // them. Shift+Delete, a cut shortcut on some platforms, is likewise caught before the Delete
    // case.
    if (e == QKeySequence::Copy) {
        copy();
        return;
    }
    if (e == QKeySequence::Cut) {
        if (hasSelectedText()) CutToClipboard();
        return;
    }
    if (e == QKeySequence::Paste) {
        PasteFromClipboard();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Delete: Apply([&] { model_.ForwardDelete(); }); return;
    case Qt::Key_Up: UpClick(); return;
    case Qt::Key_Down: DownClick(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right: QLineEdit::keyPressEvent(e); return;
    case Qt::Key_Backspace: Apply([&] { model_.TypeChar(FloatEditModel::kBackspace); }); return;
    default: break;
    }
    // Other Ctrl combinations end here; the line edit's own undo, for one, would change the text
    // without the model.
    if (e->modifiers() & Qt::ControlModifier) return;
    // Typed characters reach the text only through the model.
    const QString text = e->text();
    // One printable ASCII character has the same code in Windows-1251, so the cast needs no
    // conversion.
    if (text.size() == 1 && text[0].unicode() < 0x80 && text[0].unicode() >= 0x20)
        Apply([&] { model_.TypeChar(static_cast<char>(text[0].unicode())); });
    else if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Escape)
        e->ignore();  // left to the parents: focus chain, dialogs, cell editors
}

void TFloatSpinEdit::focusInEvent(QFocusEvent* e)
{
    // Focus taken by the keyboard leaves the selection as it was; a click
    // selects the whole text.
    const int start = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    const int caret = cursorPosition();
    QLineEdit::focusInEvent(e);
    if (e->reason() == Qt::MouseFocusReason) {
        // Focus arrives before the press is handled, and the press would clear a selection made
        // now, so mousePressEvent makes it.
        selectOnClick_ = autoSelect_;
    } else if (start >= 0 && length > 0) {
        setSelection(start, length);
    } else {
        deselect();
        setCursorPosition(caret);
    }
}

void TFloatSpinEdit::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    if (selectOnClick_) {
        // Only the click that brought the focus selects everything; later clicks place the cursor
        // as usual.
        selectOnClick_ = false;
        selectAll();
    }
}

void TFloatSpinEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    if (height() < GetMinHeight()) {
        // This resize brings another resize event, and that one places the buttons.
        resize(width(), GetMinHeight());
        return;
    }
    // The buttons share the edit's height; an edit taller than any screen
    // keeps them at the top, as tall as a screen.
    const int h = BoundedExtent(height());
    // With an odd height the lower button gets the extra pixel: 23 splits into 11 and 12.
    const int half = h / 2;
    up_->setGeometry(width() - kButtonWidth, 0, kButtonWidth, half);
    down_->setGeometry(width() - kButtonWidth, half, kButtonWidth, h - half);
}

int TFloatSpinEdit::GetMinHeight() const
{
    const int b = 1;
    const int h = fontMetrics().height();
    const int i = std::min(h, QFontMetrics(QApplication::font()).height());
    // With both fonts 16 pixels high this gives 4 + 4 + 16 + 2 = 26.
    return b * 4 + i / 4 + h + 2;
}

QSize TFloatSpinEdit::sizeHint() const
{
    QSize size = QLineEdit::sizeHint();
    size.setHeight(std::max(size.height(), GetMinHeight()));
    return size;
}

QSize TFloatSpinEdit::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    size.setHeight(std::max(size.height(), GetMinHeight()));
    return size;
}

namespace {

// What an entry of the line edit's own menu does: its name where the toolkit
// gives it one, else the name of its words in the toolkit's own translation.
QString EntryOf(const QAction& a)
{
    if (!a.objectName().isEmpty()) return a.objectName();
    static const std::pair<const char*, const char*> kEntries[] = {
        {"&Undo", "edit-undo"},   {"&Redo", "edit-redo"},    {"Cu&t", "edit-cut"},         {"&Copy", "edit-copy"},
        {"&Paste", "edit-paste"}, {"Delete", "edit-delete"}, {"Select All", "select-all"},
    };
    // Only the start is compared, since the menu text may carry a tab and the shortcut after the
    // words.
    for (const auto& [words, name] : kEntries)
        if (a.text().startsWith(QLineEdit::tr(words))) return QString::fromLatin1(name);
    return {};
}

}  // namespace

void TFloatSpinEdit::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class never sees a middle-button release, as it would insert the selection itself.
    if (e->button() != Qt::MiddleButton) {
        QLineEdit::mouseReleaseEvent(e);
        return;
    }
    // The selection's paste goes through the model, as Ctrl+V does.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) {
        setCursorPosition(cursorPositionAt(e->position().toPoint()));
        const std::string text = cp1251::FromUtf8(clipboard->text(QClipboard::Selection).toStdString());
        Apply([&] { model_.Paste(text); });
    }
    e->accept();
}

void TFloatSpinEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // The line edit's own menu, with cut and paste going through the model and
    // the entries that would change the text behind its back removed.
    QMenu* menu = createStandardContextMenu();
    // actions() returns a copy of the list, so entries can be removed during the loop.
    for (QAction* a : menu->actions()) {
        const QString name = EntryOf(*a);
        if (name == QStringLiteral("edit-cut")) {
            // Without this the toolkit's own slot would run as well as the one connected below.
            a->disconnect();
            a->setEnabled(hasSelectedText() && model_.EditorEnabled() && !isReadOnly());
            connect(a, &QAction::triggered, this, [this] { CutToClipboard(); });
        } else if (name == QStringLiteral("edit-paste")) {
            a->disconnect();
            connect(a, &QAction::triggered, this, [this] { PasteFromClipboard(); });
        } else if (name == QStringLiteral("edit-undo") || name == QStringLiteral("edit-redo") ||
                   name == QStringLiteral("edit-delete")) {
            menu->removeAction(a);
        }
    }
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// Composed input is not passed to the base class, which would insert it without asking the model.
void TFloatSpinEdit::inputMethodEvent(QInputMethodEvent* e) { e->ignore(); }

}  // namespace kestra::components
