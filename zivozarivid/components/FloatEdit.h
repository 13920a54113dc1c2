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
    Q_OBJECT
    // The published properties for the form designer and forms (uic calls the
    // set... functions). A form sets them in this order: the value comes
    // last, so the decimals and limits it is shown with are in place and it
    // comes back as it was kept.
    Q_PROPERTY(int Digits READ Digits WRITE setDigits)
    Q_PROPERTY(bool ZeroPart READ ZeroPart WRITE setZeroPart)
    Q_PROPERTY(double Increment READ Increment WRITE setIncrement)
    Q_PROPERTY(double MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(bool UseMinValue READ UseMinValue WRITE setUseMinValue)
    Q_PROPERTY(bool UseMaxValue READ UseMaxValue WRITE setUseMaxValue)
    Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE setEditorEnabled)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE setAutoSelect)
    Q_PROPERTY(double Value READ Value WRITE setValue)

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
    double MinValue() const { return model_.MinValue(); }
    double MaxValue() const { return model_.MaxValue(); }
    bool UseMinValue() const { return model_.UseMinValue(); }
    bool UseMaxValue() const { return model_.UseMaxValue(); }

    // The properties as forms set them.
    void setDigits(int digits) { SetDigits(digits); }
    void setZeroPart(bool on) { SetZeroPart(on); }
    void setIncrement(double step) { SetIncrement(step); }
    void setMinValue(double v) { SetMinValue(v); }
    void setMaxValue(double v) { SetMaxValue(v); }
    void setUseMinValue(bool on) { SetUseMinValue(on); }
    void setUseMaxValue(bool on) { SetUseMaxValue(on); }
    void setEditorEnabled(bool on) { SetEditorEnabled(on); }
    void setAutoSelect(bool on) { SetAutoSelect(on); }
    void setValue(double x) { SetValue(x); }

    void UpClick();
    void DownClick();
    // Puts the selection on the clipboard and removes it.
    void CutToClipboard();
    void PasteFromClipboard();

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }
    int GetMinHeight() const;
    // A layout gives the edit at least the height its resizing insists on.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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
    void mouseReleaseEvent(QMouseEvent* e) override;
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
