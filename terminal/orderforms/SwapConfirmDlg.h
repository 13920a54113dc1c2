// The swap confirmation: what each part of a two-part order will do; the
// swap forms send only after "Ввод".
#pragma once
#include <string>

#include "platform/ui/Dialog.h"

namespace kestra::orderforms {

enum : int {
    IDD_SWAP_CONFIRM = 437,
    IDC_SWAP_HEADING = 1404,
    IDC_SWAP_CAPTION1 = 1612,
    IDC_SWAP_LINE1 = 1604,
    IDC_SWAP_CAPTION2 = 1613,
    IDC_SWAP_LINE2 = 1605,
    IDC_SWAP_HINT = 1608,
};

class DlgSwapConfirm : public ui::Dialog {
public:
    explicit DlgSwapConfirm(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    // Set by the caller before the dialog runs (Windows-1251).
    std::string caption1, line1, caption2, line2;
};

}  // namespace kestra::orderforms
