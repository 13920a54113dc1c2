// The IP-address edit: four number fields of at most three digits with dots
// between them, filtering the keys typed into them, limiting each number to 255
// and moving the focus between the fields so that an address can be typed in
// one go. The application reads and writes the four fields' texts itself.
#pragma once
#include <QFrame>
#include <QLineEdit>
#include <array>
#include <functional>

namespace kestra::components {

class TKestraIpEdit;

// One number field or one dot of the edit.
class TKestraIpPart : public QLineEdit {
public:
    // field: 0 to 3 for the number fields, -1 for a dot.
    TKestraIpPart(TKestraIpEdit* owner, int field);

    // Text put in at once (the clipboard, the selection, a drop) is a
    // number field's only when it is digits the field holds whole; anything
    // else is refused with the edit's beep, never cut to the field's three
    // digits. False when refused.
    bool PasteText(const QString& text);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    TKestraIpEdit* owner_;
    int field_;
};

class TKestraIpEdit : public QFrame {
    Q_OBJECT
    // The owned fields; a form reaches them, it cannot replace them.
    Q_PROPERTY(QLineEdit* IPfield1 READ IPfield1 DESIGNABLE false STORED false)
    Q_PROPERTY(QLineEdit* IPfield2 READ IPfield2 DESIGNABLE false STORED false)
    Q_PROPERTY(QLineEdit* IPfield3 READ IPfield3 DESIGNABLE false STORED false)
    Q_PROPERTY(QLineEdit* IPfield4 READ IPfield4 DESIGNABLE false STORED false)
    Q_PROPERTY(QLineEdit* Dot1 READ Dot1 DESIGNABLE false STORED false)
    Q_PROPERTY(QLineEdit* Dot2 READ Dot2 DESIGNABLE false STORED false)
    Q_PROPERTY(QLineEdit* Dot3 READ Dot3 DESIGNABLE false STORED false)

public:
    explicit TKestraIpEdit(QWidget* parent = nullptr);

    QLineEdit* IPfield1() const { return fields_[0]; }
    QLineEdit* IPfield2() const { return fields_[1]; }
    QLineEdit* IPfield3() const { return fields_[2]; }
    QLineEdit* IPfield4() const { return fields_[3]; }
    QLineEdit* Dot1() const { return dots_[0]; }
    QLineEdit* Dot2() const { return dots_[1]; }
    QLineEdit* Dot3() const { return dots_[2]; }
    QLineEdit* Field(int i) const { return fields_[static_cast<std::size_t>(i)]; }

    // True when one of the edit's own controls has exactly that object name.
    bool HasComponent(const QString& name) const;

    // Sounds when Backspace is pressed at the start of the first field; the
    // system beep unless a host or a test puts its own.
    std::function<void()> Beep;

private:
    friend class TKestraIpPart;
    void FieldEnter(int field);
    void FieldChange(int field);
    // True when the key was used up by a field change.
    bool FieldKeyDown(int field, QKeyEvent* e);
    // True when the character is to be dropped.
    bool FieldKeyPress(int field, QKeyEvent* e);
    void FieldKeyUp(int field, QKeyEvent* e);
    void DotEnter();
    void MoveTo(int field, bool automatic = false);

    std::array<QLineEdit*, 4> fields_{};
    std::array<QLineEdit*, 3> dots_{};
    std::array<bool, 4> edges_{};
    bool justAdvanced_ = false;
};

}  // namespace kestra::components
