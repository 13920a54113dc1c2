#include "terminal/shell/InputControls.h"

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/DialogParts.h"
#include <QApplication>
#include <QKeyEvent>
#include <utility>

using namespace kestra;

namespace {

// The edit of an editable combo box. The keyboard delivers keys to the combo
// box, which hands them to its edit by calling it directly, and an open
// completion list does the same: event filters see none of them. The edit
// itself sees every key, however it comes, and tells its owner first.
class ComboEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void(const QKeyEvent&)> pressed;
    std::function<void(const QKeyEvent&)> released;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (pressed) pressed(*e);
        QLineEdit::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        QLineEdit::keyReleaseEvent(e);
        if (released) released(*e);
    }
};

// Makes the box editable with a watched edit; it completes nothing by
// itself and inserts nothing typed into its list.
ComboEdit* InstallComboEdit(QComboBox& box)
{
    auto* edit = new ComboEdit(&box);
    box.setLineEdit(edit);
    box.setInsertPolicy(QComboBox::NoInsert);
    box.setCompleter(nullptr);
    return edit;
}

bool IsEnter(const QKeyEvent& e) { return e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter; }

}  // namespace

CDateEdit::CDateEdit(QWidget* parent) : RuleEdit(parent) {}

KeyOutcome CDateEdit::OnChar(const EditState& before, char c) { return DateEditKey(before, c); }

CPwdEdit::CPwdEdit(QWidget* parent) : RuleEdit(parent) { setEchoMode(QLineEdit::Password); }

KeyOutcome CPwdEdit::OnChar(const EditState& before, char c)
{
    if (!PwdEditAccepts(c)) return {false, true, before};
    return {true, false, InsertChar(before, upperCase_ ? cp1251::ToUpper(c) : c)};
}

CComboBoxAuto::CComboBoxAuto(QWidget* parent) : QComboBox(parent)
{
    ComboEdit* edit = InstallComboEdit(*this);
    edit->pressed = [this](const QKeyEvent& e) {
        // Deleting must not be undone by completing again.
        completion_ = e.key() != Qt::Key_Delete && e.key() != Qt::Key_Backspace;
        if (!completion_) remembered_ = -1;
    };
    connect(edit, &QLineEdit::textEdited, this, &CComboBoxAuto::OnTextEdited);
    connect(this, &QComboBox::activated, this, [this](int index) { remembered_ = index; });
}

void CComboBoxAuto::OnTextEdited(const QString&)
{
    if (!completion_) return;
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i)
        items.push_back(FromQt(itemText(i)));
    const EditState typed = StateOf(lineEdit());
    const Completion found = CompleteComboText(items, typed);
    if (found.index < 0) {
        remembered_ = -1;
        return;
    }
    remembered_ = found.index;
    {
        const QSignalBlocker quiet(lineEdit());
        setCurrentIndex(found.index);
        ApplyState(lineEdit(), found.state);
    }
    OnCompleted();
}

void CComboBoxAuto::PostSelChange()
{
    QMetaObject::invokeMethod(
        this, [this] { emit SelChange(); }, Qt::QueuedConnection);
}

void CComboBoxAuto::focusOutEvent(QFocusEvent* e)
{
    if (remembered_ >= 0) {
        setCurrentIndex(remembered_);
        setEditText(itemText(remembered_));
    } else {
        remembered_ = currentIndex();
    }
    PostSelChange();
    QComboBox::focusOutEvent(e);
}

CComboBoxCM::CComboBoxCM(QWidget* parent) : CComboBoxAuto(parent) {}

void CComboBoxCM::focusOutEvent(QFocusEvent* e) { QComboBox::focusOutEvent(e); }

CommandComboBox::CommandComboBox(unsigned commandId, QWidget* parent) : QComboBox(parent), commandId_(commandId)
{
    ComboEdit* edit = InstallComboEdit(*this);
    edit->pressed = [this](const QKeyEvent& e) { enterDown_ = IsEnter(e); };
    edit->released = [this](const QKeyEvent& e) {
        // Only the release of an Enter pressed here: the release of an Enter
        // that closed a message box this command opened must not open it again.
        if (!IsEnter(e) || e.isAutoRepeat() || !std::exchange(enterDown_, false)) return;
        QMetaObject::invokeMethod(
            this, [this] { emit Command(commandId_); }, Qt::QueuedConnection);
    };
    connect(edit, &QLineEdit::textEdited, this, [this] { emit EditChanged(); });
}

void CommandComboBox::focusOutEvent(QFocusEvent* e)
{
    enterDown_ = false;
    QComboBox::focusOutEvent(e);
}
