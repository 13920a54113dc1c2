/*
 * Plays queued answers to the dialogs, message boxes and pop-up menus that the code under test
 * runs, and records what ran. A test fills the queues first; each Run method then takes the front
 * answer of its queue, so answers are used in the order they were scripted, kept per id for
 * dialogs. A mismatch does not stop the run: it adds a line to problems_, to which Problems()
 * joins the answers still queued. The free functions at the end work a dialog's controls by id,
 * for use in the steps.
 */
#include "platform/ui/testing/DialogScript.h"

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/FakeServices.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace kestra::ui::testing {
namespace {

// Sub-menus are entered depth first, so their items stand where the sub-menu's title was: File,
// Edit (Cut, Copy), Help gives File, Cut, Copy, Help.
void Flatten(const QMenu& menu, std::vector<DialogScript::MenuEntry>& out)
{
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) continue;
        if (a->menu()) {
            Flatten(*a->menu(), out);
            continue;
        }
        out.push_back({CommandIdOf(a), S(a->text()), a->isEnabled(), a->isCheckable() && a->isChecked()});
    }
}

int DefaultButton(const MessageBoxRequest& r)
{
    if (r.defaultButton) return r.defaultButton;
    switch (r.buttons) {
    case MbButtons::YesNo:
    case MbButtons::YesNoCancel: return IDYES;
    case MbButtons::RetryCancel: return IDRETRY;
    case MbButtons::Ok:
    case MbButtons::OkCancel: break;
    }
    return IDOK;
}

void SendKey(QWidget* target, QEvent::Type type, int key, const QString& text)
{
    QKeyEvent e(type, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &e);
}

}  // namespace

// scope_ is the last member, so it is built after the queues and goes before them: they exist for
// as long as it does.
DialogScript::DialogScript() : scope_(*this) {}

DialogScript::~DialogScript() = default;

DialogScript& DialogScript::OnDialog(int dialogId, Steps steps)
{
    dialogScript_[dialogId].push_back({true, 0, std::move(steps)});
    return *this;
}

DialogScript& DialogScript::Answer(int dialogId, int result, Steps setMembers)
{
    dialogScript_[dialogId].push_back({false, result, std::move(setMembers)});
    return *this;
}

std::size_t DialogScript::DropUnused(int dialogId)
{
    auto it = dialogScript_.find(dialogId);
    if (it == dialogScript_.end()) return 0;
    const std::size_t unused = it->second.size();
    dialogScript_.erase(it);
    return unused;
}

DialogScript& DialogScript::AnswerBox(int button, bool checked)
{
    boxScript_.push_back({button, checked});
    return *this;
}

DialogScript& DialogScript::AnswerMenu(unsigned commandId, std::function<void()> meanwhile)
{
    menuScript_.push_back({commandId, std::move(meanwhile)});
    return *this;
}

std::vector<std::string> DialogScript::Problems() const
{
    std::vector<std::string> out = problems_;
    for (auto& [id, entries] : dialogScript_)
        if (!entries.empty()) out.push_back("an answer for dialog " + std::to_string(id) + " was not used");
    if (!boxScript_.empty()) out.push_back(std::to_string(boxScript_.size()) + " message box answer(s) not used");
    if (!menuScript_.empty()) out.push_back(std::to_string(menuScript_.size()) + " menu answer(s) not used");
    return out;
}

int DialogScript::RunDialog(Dialog& dialog)
{
    const int id = dialog.DialogId();
    auto it = dialogScript_.find(id);
    if (it == dialogScript_.end() || it->second.empty()) {
        problems_.push_back("dialog " + std::to_string(id) + " ran without an answer");
        dialog.done(IDCANCEL);
        dialogs_.push_back({id, IDCANCEL});
        return IDCANCEL;
    }
    // The entry leaves the queue before its steps run, so a step that opens the same dialog again
    // gets the next answer.
    Entry entry = std::move(it->second.front());
    it->second.pop_front();
    dialog.setResult(0);
    if (!entry.show) {
        if (entry.steps) entry.steps(dialog);
        dialog.done(entry.result);
    } else {
        dialog.show();
        if (entry.steps) entry.steps(dialog);
        // Steps that ended the dialog have hidden it; one still visible is cancelled, so that the
        // caller gets a result.
        if (dialog.isVisible()) {
            problems_.push_back("dialog " + std::to_string(id) + " was left open");
            dialog.done(IDCANCEL);
        }
    }
    // Recorded once the run has ended, so a dialog opened by the steps stands before the one it
    // was opened from.
    dialogs_.push_back({id, dialog.result()});
    return dialog.result();
}

MessageBoxResult DialogScript::RunMessageBox(const MessageBoxRequest& request, QWidget*)
{
    boxes_.push_back(Settled(request, kNamedRowsShown));
    // Unlike a dialog or a menu, a box without an answer is no problem; its check box keeps the
    // state requested.
    if (boxScript_.empty()) return {DefaultButton(request), request.checked};
    MessageBoxResult r = boxScript_.front();
    boxScript_.pop_front();
    return r;
}

unsigned DialogScript::RunPopupMenu(QMenu& menu, const QPoint&)
{
    // Taken before `meanwhile` runs, so the choice below is judged by the items as they were when
    // the menu opened.
    std::vector<MenuEntry> entries;
    Flatten(menu, entries);
    menus_.push_back(entries);
    if (menuScript_.empty()) {
        problems_.push_back("a pop-up menu ran without an answer");
        return 0;
    }
    MenuAnswer answer = std::move(menuScript_.front());
    menuScript_.pop_front();
    if (answer.meanwhile) answer.meanwhile();
    const unsigned wanted = answer.command;
    if (wanted == 0) return 0;
    for (const MenuEntry& e : entries)
        if (e.id == wanted && e.enabled) return wanted;
    problems_.push_back("command " + std::to_string(wanted) + " is not an enabled item of the menu");
    return 0;
}

void Type(QWidget& root, int id, std::string_view cp1251Text)
{
    QWidget* w = FindControl(&root, id);
    QLineEdit* edit = qobject_cast<QLineEdit*>(w);
    // A combo box that is not editable has no line edit: edit is then null and nothing is typed.
    if (auto* combo = qobject_cast<QComboBox*>(w)) edit = combo->lineEdit();
    if (!edit || !w->isEnabled()) return;
    edit->setFocus();
    // With everything selected, the first key, or Delete when the new text is empty, replaces the
    // old text.
    edit->selectAll();
    // The keys go to the control that has the focus, as a keyboard sends
    // them: an editable combo box, not its edit, which the box feeds itself.
    if (cp1251Text.empty()) {
        SendKey(w, QEvent::KeyPress, Qt::Key_Delete, {});
        SendKey(w, QEvent::KeyRelease, Qt::Key_Delete, {});
        return;
    }
    const QString text = QString::fromStdString(cp1251::ToUtf8(cp1251Text));
    for (QChar c : text) {
        const QChar up = c.toUpper();
        // Qt's codes for ASCII letters are those of the upper-case characters: 'a' gives 0x41,
        // Key_A. A character beyond ASCII goes with key 0 and is carried by the text alone.
        const int key = up.unicode() < 0x80 ? up.unicode() : 0;
        SendKey(w, QEvent::KeyPress, key, QString(c));
        SendKey(w, QEvent::KeyRelease, key, QString(c));
    }
}

void Choose(QWidget& root, int id, int index)
{
    QWidget* w = FindControl(&root, id);
    if (!w || !w->isEnabled()) return;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which a user's pick does even when the item
        // stays the same.
        emit combo->activated(index);
    } else if (auto* list = qobject_cast<ListView*>(w)) {
        list->SelectRows({index});
    }
}

void Click(QWidget& root, int id)
{
    if (auto* b = qobject_cast<QAbstractButton*>(FindControl(&root, id)); b && b->isEnabled()) b->click();
}

}  // namespace kestra::ui::testing
