/*
 * Builds an address edit from seven line edits in a frame and steers the focus between its four
 * numbers. Each part catches its own Qt events and hands them to the owner, which asks the rules
 * in IpFieldRules what to do. A key press passes FieldKeyDown, then FieldKeyPress, and only then
 * reaches QLineEdit; a changed text goes through FieldChange, and the release through FieldKeyUp,
 * which may move on. Between keys, justAdvanced_ remembers an automatic move and edges_ keeps one
 * flag for each field.
 */
#include "zivozarivid/components/KestraIpEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

#include "zivozarivid/components/core/IpFieldRules.h"

namespace kestra::components {
namespace {

// Left, top, width, height and tab order of the seven controls, in the order
// field 1, dot 1, field 2, dot 2, field 3, dot 3, field 4.
struct Place {
    int left, width;
};
// Some neighbours overlap: field 1 covers 2 to 25 and dot 1 begins at 24. Parts created later lie
// on top, so the order of creation shows.
constexpr Place kPlaces[7] = {{2, 24}, {24, 9}, {32, 25}, {57, 9}, {65, 24}, {89, 9}, {97, 24}};
constexpr int kPartTop = 1;
constexpr int kPartHeight = 16;

}  // namespace

TKestraIpPart::TKestraIpPart(TKestraIpEdit* owner, int field) : QLineEdit(owner), owner_(owner), field_(field)
{
    setFrame(false);
    setStyleSheet(QStringLiteral("background: white; border: none; padding: 0px;"));
    setAlignment(Qt::AlignCenter);
    if (field >= 0) {
        setMaxLength(3);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        setText(QStringLiteral(" ."));
        setReadOnly(true);
        // A dot takes focus by click only so that focusInEvent can pass it on to the first field.
        setFocusPolicy(Qt::ClickFocus);
    }
}

// The base runs first and FieldEnter then selects the number. On a mouse click the press that
// follows sets the caret and drops that selection, so it lasts for Tab and MoveTo.
void TKestraIpPart::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (field_ < 0)
        owner_->DotEnter();
    else
        owner_->FieldEnter(field_);
}

// The result is worked out before the field is touched: "34" pasted at the end of "12" would make
// four characters and is refused, but over a selected "12" it leaves "34". A dot, a read-only
// field or an empty text gives false without a beep.
bool TKestraIpPart::PasteText(const QString& text)
{
    if (field_ < 0 || isReadOnly() || text.isEmpty()) return false;
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    const QString result = QLineEdit::text().replace(start, length, text);
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    // The length is tested here because insert() would silently cut the text to fit.
    if (!digits || result.size() > maxLength()) {
        if (owner_->Beep) owner_->Beep();
        return false;
    }
    // Replaces a selection and emits textChanged, so FieldChange still limits a number such as
    // 300.
    insert(text);
    return true;
}

void TKestraIpPart::contextMenuEvent(QContextMenuEvent* e)
{
    // The menu's paste takes the road Ctrl+V takes.
    QMenu* menu = createStandardContextMenu();
    for (QAction* a : menu->actions()) {
        if (a->objectName() != QLatin1String("edit-paste") && !a->text().startsWith(QLineEdit::tr("&Paste"))) continue;
        // Left connected, the line edit's own paste would run besides PasteText.
        a->disconnect();
        connect(a, &QAction::triggered, this, [this] { PasteText(QGuiApplication::clipboard()->text()); });
    }
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// The middle button never reaches QLineEdit, whose own paste would go round PasteText. Setting the
// caret also drops a selection, so the text goes in where the mouse is.
void TKestraIpPart::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::MiddleButton) {
        QLineEdit::mouseReleaseEvent(e);
        return;
    }
    // The selection's paste, where the window system keeps one.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && field_ >= 0) {
        setCursorPosition(cursorPositionAt(e->position().toPoint()));
        PasteText(clipboard->text(QClipboard::Selection));
    }
    e->accept();
}

void TKestraIpPart::dropEvent(QDropEvent* e)
{
    if (field_ < 0 || !e->mimeData()->hasText()) {
        e->ignore();
        return;
    }
    setCursorPosition(cursorPositionAt(e->position().toPoint()));
    if (PasteText(e->mimeData()->text()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TKestraIpPart::keyPressEvent(QKeyEvent* e)
{
    if (field_ >= 0 && e->matches(QKeySequence::Paste)) {
        PasteText(QGuiApplication::clipboard()->text());
        e->accept();
        return;
    }
    // A key used up by FieldKeyDown is not shown to FieldKeyPress, and one used up by either never
    // reaches the line edit.
    if (field_ >= 0 && (owner_->FieldKeyDown(field_, e) || owner_->FieldKeyPress(field_, e))) return;
    QLineEdit::keyPressEvent(e);
}

// Qt sends the release to whichever part has the focus by then; if the press moved it, FieldKeyUp
// runs for the new field.
void TKestraIpPart::keyReleaseEvent(QKeyEvent* e)
{
    QLineEdit::keyReleaseEvent(e);
    if (field_ >= 0) owner_->FieldKeyUp(field_, e);
}

TKestraIpEdit::TKestraIpEdit(QWidget* parent) : QFrame(parent), Beep([] { QApplication::beep(); })
{
    setGeometry(39, 26, 125, 23);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);

    static const char* const kNames[7] = {"IPfield1", "Dot1", "IPfield2", "Dot2", "IPfield3", "b3", "IPfield4"};
    for (int i = 0; i < 7; ++i) {
        // Even places are numbers and odd ones dots: place 4 is field index 2, place 5 is dot
        // index 2.
        const bool number = i % 2 == 0;
        auto* part = new TKestraIpPart(this, number ? i / 2 : -1);
        part->setObjectName(QString::fromLatin1(kNames[i]));
        part->setGeometry(kPlaces[i].left, kPartTop, kPlaces[i].width, kPartHeight);
        if (number) {
            const int field = i / 2;
            fields_[static_cast<std::size_t>(field)] = part;
            connect(part, &QLineEdit::textChanged, this, [this, field] { FieldChange(field); });
        } else {
            dots_[static_cast<std::size_t>(i / 2)] = part;
        }
    }
    // Tab goes through the four numbers only.
    for (int i = 0; i < 3; ++i)
        setTabOrder(fields_[static_cast<std::size_t>(i)], fields_[static_cast<std::size_t>(i + 1)]);
}

// Compares exactly, case included, with the object names given in the constructor, so the third
// dot is found as "b3".
bool TKestraIpEdit::HasComponent(const QString& name) const
{
    for (const QLineEdit* part : fields_)
        if (part->objectName() == name) return true;
    for (const QLineEdit* part : dots_)
        if (part->objectName() == name) return true;
    return false;
}

// The flag is set after the focus change and is cleared by a move that is not automatic. The field
// must be 0 to 3.
void TKestraIpEdit::MoveTo(int field, bool automatic)
{
    Field(field)->setFocus(Qt::OtherFocusReason);
    justAdvanced_ = automatic;
}

void TKestraIpEdit::FieldEnter(int field) { Field(field)->selectAll(); }

void TKestraIpEdit::DotEnter() { MoveTo(0); }

void TKestraIpEdit::FieldChange(int field)
{
    QLineEdit* edit = Field(field);
    // Pasted text that is no number is left as it is: the fields filter typing
    // only.
    if (const auto limited = IpFieldLimit(edit->text().toStdString())) edit->setText(QString::fromStdString(*limited));
}

// Backspace at the start of field index 2 moves to index 1, whose number FieldEnter selects, so
// the next Backspace erases it whole. Within an empty field it moves on again.
bool TKestraIpEdit::FieldKeyDown(int field, QKeyEvent* e)
{
    if (e->key() != Qt::Key_Backspace) return false;
    QLineEdit* edit = Field(field);
    // A selection is erased where it is; only a bare caret at the start
    // leaves the field.
    if (edit->hasSelectedText() || edit->cursorPosition() != 0) return false;
    // FieldKeyPress will not see this key, so the flag is cleared here.
    justAdvanced_ = false;
    if (field == 0) {
        if (Beep) Beep();
    } else {
        MoveTo(field - 1);
    }
    return true;
}

bool TKestraIpEdit::FieldKeyPress(int field, QKeyEvent* e)
{
    const QString text = e->text();
    // Read and cleared before any test, so an automatic move affects only the very next key, even
    // an arrow.
    const bool advanced = justAdvanced_;
    justAdvanced_ = false;
    if (text.isEmpty() || e->key() == Qt::Key_Delete) return false;  // arrows, Home, End, Delete: the field's own keys
    if (text.size() != 1 || text[0].unicode() >= 0x80) return true;
    const char c = static_cast<char>(text[0].unicode());
    // A number that is selected still counts as not empty here.
    switch (IpTypedChar(field, c, Field(field)->text().isEmpty(), advanced)) {
    case IpCharAction::Keep: return false;
    case IpCharAction::NextField: MoveTo(field + 1); return true;
    case IpCharAction::Drop: return true;
    }
    return true;
}

void TKestraIpEdit::FieldKeyUp(int field, QKeyEvent* e)
{
    if (e->isAutoRepeat()) return;  // one release per key, as the key is let go
    const QLineEdit* edit = Field(field);
    const IpKey key = e->key() == Qt::Key_Left ? IpKey::Left : e->key() == Qt::Key_Right ? IpKey::Right : IpKey::Other;
    bool& edge = edges_[static_cast<std::size_t>(field)];
    // After a third digit the caret is at 3 of 3 and the key is Other, so a Next moves on as
    // automatic. The field's edge flag goes in by reference and lasts until its next release.
    switch (IpKeyReleased(field, edit->cursorPosition(), static_cast<int>(edit->text().size()), edge, key)) {
    case IpMove::Next:
        // Only the third digit advances on its own; the right arrow is asked for.
        MoveTo(field + 1, key != IpKey::Right);
        break;
    case IpMove::Previous: MoveTo(field - 1); break;
    case IpMove::Stay: break;
    }
}

}  // namespace kestra::components
