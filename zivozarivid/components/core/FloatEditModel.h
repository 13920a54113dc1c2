// The decimal spin edit without its window: the text, the caret, the selection
// and the stored number, and the one path every keystroke, paste, cut, arrow
// key and button click takes: candidate text, clean, validate, clamp, round,
// normalise. The number and the change event follow only real changes.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestra::components {

class FloatEditModel {
public:
    // The one-character texts that stand for the erasing keys.
    static constexpr char kBackspace = 8;
    static constexpr char kForwardDelete = 1;

    // `separator` is the system's decimal separator; the shown text always
    // uses ".".
    explicit FloatEditModel(char separator = '.');

    long double GetValue() const { return value_; }
    void SetValue(long double x);

    int Digits() const { return digits_; }
    void SetDigits(int digits);
    bool ZeroPart() const { return zeroPart_; }
    void SetZeroPart(bool on);
    double Increment() const { return increment_; }
    void SetIncrement(double step) { increment_ = step; }
    double MinValue() const { return minValue_; }
    void SetMinValue(double v);
    double MaxValue() const { return maxValue_; }
    void SetMaxValue(double v);
    bool UseMinValue() const { return useMin_; }
    void SetUseMinValue(bool on);
    bool UseMaxValue() const { return useMax_; }
    void SetUseMaxValue(bool on);
    bool EditorEnabled() const { return editorEnabled_; }
    void SetEditorEnabled(bool on) { editorEnabled_ = on; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    char Separator() const { return separator_; }

    const std::string& Text() const { return text_; }
    int Caret() const { return selStart_; }
    int SelLength() const { return selLength_; }
    // The view reports where the user put the caret or the selection.
    void SetSelection(int start, int length);

    // The central step. Returns false, changing nothing, when the text is not a
    // number being typed.
    bool SetStringValue(std::string_view s, std::optional<int> caret = std::nullopt,
                        std::optional<int> inserted = std::nullopt);
    // What the text would become after typing or pasting s at the caret.
    void VirtualPaste(std::string_view s, int& caret, std::string& result, int& inserted) const;
    bool TryPasteString(std::string_view s);
    void SetCurrentTextValue();

    // One typed character (never a control combination: the view turns those
    // into copy, cut and paste).
    void TypeChar(char c);
    // False when the edit is read-only: the caller beeps.
    bool UpClick();
    bool DownClick();
    // Removes the selection and returns the removed text for the clipboard;
    // nothing when cutting is not allowed.
    std::optional<std::string> Cut();
    void Paste(std::string_view clipboard);
    void ForwardDelete()
    {
        if (!readOnly_) TryPasteString(std::string_view(&kForwardDelete, 1));
    }

    std::function<void()> OnChange;

private:
    std::string text_ = "0.0";
    int selStart_ = 0;
    int selLength_ = 0;
    long double value_ = 0;
    int digits_ = 1;
    bool zeroPart_ = true;
    double increment_ = 1.0;
    double minValue_ = 0;
    double maxValue_ = 0;
    bool useMin_ = false;
    bool useMax_ = false;
    bool editorEnabled_ = true;
    bool readOnly_ = false;
    char separator_;
};

}  // namespace kestra::components
