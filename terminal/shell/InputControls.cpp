#include "terminal/shell/InputControls.h"

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/DialogParts.h"
#include <QApplication>
#include <QKeyEvent>

using namespace kestra;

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
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &CComboBoxAuto::OnTextEdited);
    connect(this, &QComboBox::activated, this, [this](int index) { remembered_ = index; });
}

bool CComboBoxAuto::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lineEdit() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Deleting must not be undone by completing again.
        completion_ = key != Qt::Key_Delete && key != Qt::Key_Backspace;
        if (!completion_) remembered_ = -1;
    }
    return QComboBox::eventFilter(watched, e);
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
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { emit EditChanged(); });
}

bool CommandComboBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lineEdit() && e->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            QMetaObject::invokeMethod(
                this, [this] { emit Command(commandId_); }, Qt::QueuedConnection);
    }
    return QComboBox::eventFilter(watched, e);
}
