// The order confirmation dialog and the risk confirmation dialog that the
// send operation runs before an order goes out.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "terminal/orders/OrderSend.h"
#include "terminal/orders/SubmitConfirm.h"

class QTimer;

namespace kestra::orderforms {

enum : int {
    IDD_SUBMIT = 188,
    IDC_SUBMIT_HEADING = 1300,
    IDC_SUBMIT_PARAMS = 1109,
    IDC_SUBMIT_BUY = 1615,
    IDC_SUBMIT_SELL = 1616,
    IDC_SUBMIT_QTY_LABEL = 1465,
    IDC_SUBMIT_QTY = 1586,
    IDC_SUBMIT_PRICE_LABEL = 1464,
    IDC_SUBMIT_PRICE = 1585,
    IDC_SUBMIT_REJECT = 1584,
    IDD_SUBMIT_RISKS = 346,
    IDC_SUBMIT_RISKS_LIST = 1167,
};

// What the dialog reads of the settings.
struct SubmitSettings {
    bool submitFlag = true;   // "SubmitFlag"
    int submitTimeout = 0;    // "SubmitTimeout", seconds
    bool replaceCpBs = true;  // "Replace_CP_BS"
};

class CDlgSubmt : public ui::Dialog {
public:
    // `built`: the transactions the order goes as, which the lines are read
    // from. `validated`: the order carries the validated mark, so the side,
    // price and quantity are re-entered and "Отклонить" is offered.
    CDlgSubmt(orders::COrderData& order, orders::TransactionBuild built, bool buy, bool validated,
              SubmitSettings settings, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The one-second tick of the countdown (the dialog's own timer calls it).
    void OnTimer();

    bool Rejected() const { return rejected_; }

private:
    void OnReject();
    orders::ReentryInput Input() const;
    void UpdateBoldness();

    orders::COrderData& order_;
    orders::TransactionBuild built_;
    bool buy_;
    bool offerReject_;
    bool reentry_;
    SubmitSettings settings_;
    orders::SubmitCountdown countdown_;
    std::string buttonText_;
    bool rejected_ = false;
    QTimer* timer_ = nullptr;
};

// The order confirmation as the send operation asks it.
orders::ConfirmAnswer RunSubmitDialog(orders::COrderData& order, const orders::TransactionBuild& built, bool buy,
                                      bool validated, const SubmitSettings& settings, QWidget* parent = nullptr);

// The plug-in's records of one transaction; when the plug-in failed, a line
// saying so under them, and "Отмена" as the default button, so that only a
// click on "Отправить" sends.
class CDlgSubmitRisks : public ui::Dialog {
public:
    CDlgSubmitRisks(const orders::RiskAnswer& answer, QWidget* parent = nullptr);
    bool OnInitDialog() override;

private:
    const orders::RiskAnswer& answer_;
};

// The risk question of one transaction the plug-in answered: no dialog and
// a yes for a negative code without an error; else the dialog, true only
// for "Отправить".
bool RunSubmitRisksDialog(const orders::RiskAnswer& answer, QWidget* parent = nullptr);

}  // namespace kestra::orderforms
