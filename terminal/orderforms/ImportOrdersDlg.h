// The order import dialog: reads an order file once it opens, puts every
// line that parses into the pocket and lists the refused ones with the
// reason. The file is read in slices between which the program goes on (its
// windows paint, prices come in); a progress bar shows how far it got, and
// "Отмена" (or Esc) stops it, what was imported staying in the pocket. A
// last line another program may still be writing is waited for, saying so.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Dialog.h"
#include "terminal/orders/OrderSend.h"

class QTimer;

namespace kestra::orderforms {

class OrderFileImport;

enum : int {
    IDD_IMPORT_ORDERS = 361,
    IDC_IMPORT_RESULT = 1473,
    IDC_IMPORT_REFUSED_LABEL = 1474,
    IDC_IMPORT_REFUSED = 1167,
    IDC_IMPORT_PROGRESS = 1475,
};

class CDlgImportOrdRes : public ui::Dialog {
public:
    // A slice of lines takes about this long before the program goes on.
    static constexpr std::chrono::milliseconds kSlice{25};
    // While the file's last line waits for the file to be still, it is
    // looked at again after this pause.
    static constexpr std::chrono::milliseconds kLookAgain{100};

    CDlgImportOrdRes(std::string path, orders::OrderServices& services, orders::OrderSendServices& send,
                     QWidget* parent = nullptr);
    ~CDlgImportOrdRes() override;
    bool OnInitDialog() override;
    int Imported() const;
    // The file is still being read.
    bool Importing() const;
    // Told after each slice of lines, once what it put into the pocket is
    // there: an open pocket list takes the orders a slice at a time.
    void SetSliceDone(std::function<void()> done) { sliceDone_ = std::move(done); }

    // OK is offered once the import has ended.
    void OnOK() override;
    // While the file is being read: stops the import, the dialog staying
    // with what it read; afterwards, closes it.
    void OnCancel() override;
    void done(int result) override;

private:
    void RunSlice();
    // The import has ended: the result, the refused lines, OK.
    void Finish();

    std::string path_;
    orders::OrderServices& services_;
    orders::OrderSendServices& send_;
    std::unique_ptr<OrderFileImport> import_;
    QTimer* slices_;
    std::function<void()> sliceDone_;
    bool finished_ = false;
};

}  // namespace kestra::orderforms
