// The decimal spin edit as a window: a line edit that never takes typed
// characters itself but hands every keystroke, paste, cut, arrow key and button
// click to its FloatEditModel, and shows the model's text and caret again.
#pragma once
#include <QLineEdit>
#include <functional>

#include "zivozarivid/components/core/FloatEditModel.h"

class QToolButton;

namespace kestra::components {

class TFloatSpinEdit : public QLineEdit {
public:
    explicit TFloatSpinEdit(QWidget* parent = nullptr);

    long double GetValue() const { return model_.GetValue(); }
    void SetValue(long double x);
    double Value() const { return static_cast<double>(model_.GetValue()); }

    int Digits() const { return model_.Digits(); }
    void SetDigits(int digits)
    {
        Apply([&] { model_.SetDigits(digits); });
    }
    bool ZeroPart() const { return model_.ZeroPart(); }
    void SetZeroPart(bool on)
    {
        Apply([&] { model_.SetZeroPart(on); });
    }
    double Increment() const { return model_.Increment(); }
    void SetIncrement(double step) { model_.SetIncrement(step); }
    void SetMinValue(double v)
    {
        Apply([&] { model_.SetMinValue(v); });
    }
    void SetMaxValue(double v)
    {
        Apply([&] { model_.SetMaxValue(v); });
    }
    void SetUseMinValue(bool on)
    {
        Apply([&] { model_.SetUseMinValue(on); });
    }
    void SetUseMaxValue(bool on)
    {
        Apply([&] { model_.SetUseMaxValue(on); });
    }
    bool EditorEnabled() const { return model_.EditorEnabled(); }
    void SetEditorEnabled(bool on) { model_.SetEditorEnabled(on); }
    void SetReadOnly(bool on);
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool on) { autoSelect_ = on; }

    void UpClick();
    void DownClick();
    // Puts the selection on the clipboard and removes it.
    void CutToClipboard();
    void PasteFromClipboard();

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }
    int GetMinHeight() const;

    // Fired when the number changes, never for the same number shown again.
    std::function<void(TFloatSpinEdit*)> OnChange;
    // Sounds when the up or down action meets a read-only edit.
    std::function<void()> Beep;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    // Takes the caret and selection from the line edit, runs the step on the
    // model and shows the result.
    template <class Step>
    void Apply(Step step)
    {
        Pull();
        step();
        Show();
    }
    void Pull();
    void Show();

    FloatEditModel model_;
    QToolButton* up_;
    QToolButton* down_;
    bool autoSelect_ = true;
    bool selectOnClick_ = false;
};

}  // namespace kestra::components
