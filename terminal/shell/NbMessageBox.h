// A message box with a check box under its text ("do not show again"):
// the check box's caption depends on whether the box only informs or asks.
#pragma once
#include "platform/ui/Services.h"
#include <string>
#include <string_view>

namespace kestra {
// Message-box types as the callers write them.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
}  // namespace kestra

class CnbMessageBox {
public:
    explicit CnbMessageBox(kestra::ui::MessageBoxService& boxes, QWidget* owner = nullptr);

    // Replaces the two process-wide captions (Windows-1251).
    static void SetCheckCaptions(std::string inform, std::string ask);
    // The caption a box of that type shows: "ask" when it has buttons other than OK alone.
    static std::string CheckCaptionFor(unsigned type);

    // Shows the box; its result (IDOK, IDYES...).
    int DoMessageBox(std::string_view text, unsigned type, unsigned helpId = 0);
    // The check box's state after the box closed.
    bool GetCheck() const { return check_; }
    void SetCheck(bool on) { check_ = on; }

private:
    kestra::ui::MessageBoxService& boxes_;
    QWidget* owner_;
    bool check_ = false;
    unsigned type_ = 0;
};
