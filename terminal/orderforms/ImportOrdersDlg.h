// The order import dialog: reads an order file as it opens, puts every line
// that parses into the pocket and lists the refused ones with the reason.
#pragma once
#include <string>

#include "platform/ui/Dialog.h"
#include "terminal/orders/OrderSend.h"

namespace kestra::orderforms {

enum : int {
    IDD_IMPORT_ORDERS = 361,
    IDC_IMPORT_RESULT = 1473,
    IDC_IMPORT_REFUSED_LABEL = 1474,
    IDC_IMPORT_REFUSED = 1167,
};

class CDlgImportOrdRes : public ui::Dialog {
public:
    CDlgImportOrdRes(std::string path, orders::OrderServices& services, orders::OrderSendServices& send,
                     QWidget* parent = nullptr);
    bool OnInitDialog() override;
    int Imported() const { return imported_; }

private:
    std::string path_;
    orders::OrderServices& services_;
    orders::OrderSendServices& send_;
    int imported_ = 0;
};

}  // namespace kestra::orderforms
