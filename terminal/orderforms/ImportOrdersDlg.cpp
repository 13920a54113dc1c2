#include "terminal/orderforms/ImportOrdersDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderFileLines.h"
#include "terminal/orders/ReferenceAnswer.h"
#include "terminal/orders/Transactions.h"

namespace kestra::orderforms {

using kestra::ui::Q;

CDlgImportOrdRes::CDlgImportOrdRes(std::string path, orders::OrderServices& services, orders::OrderSendServices& send,
                                   QWidget* parent)
    : Dialog(IDD_IMPORT_ORDERS, parent), path_(std::move(path)), services_(services), send_(send)
{
    setWindowTitle(QString::fromUtf8("Импорт заявок"));
    auto* layout = new QVBoxLayout(this);
    auto* result = new QLabel(QString::fromUtf8("..."), this);
    ui::SetControlId(result, IDC_IMPORT_RESULT);
    layout->addWidget(result);
    auto* label = new QLabel(QString::fromUtf8("Следующие заявки не были импортированы из-за ошибок:"), this);
    ui::SetControlId(label, IDC_IMPORT_REFUSED_LABEL);
    layout->addWidget(label);
    auto* list = new ui::ListView(this);
    ui::SetControlId(list, IDC_IMPORT_REFUSED);
    layout->addWidget(list);
    auto* ok = new QPushButton(QString::fromUtf8("OK"), this);
    ui::SetControlId(ok, ui::IDOK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

bool CDlgImportOrdRes::OnInitDialog()
{
    Dialog::OnInitDialog();
    auto* result = Control<QLabel>(IDC_IMPORT_RESULT);
    const auto lines = orders::ReadOrderFileLines(platform::FilePath(path_));
    if (!lines) {
        result->setText(Q(W("Ошибка при открытии файла.")));
        return true;
    }
    auto* list = Control<ui::ListView>(IDC_IMPORT_REFUSED);
    list->SetColumns({{W("Строка"), 55}, {W("Ошибка"), 200}, {W("Текст"), 360}});
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string line = TrimRight((*lines)[i]);
        if (line.empty()) continue;
        // Each line starts from an order of its own: what a line does not
        // set (the action of an older positional record, the decimals and
        // lot of an instrument it does not name) is never the line before's.
        orders::COrderData scratch(services_);
        scratch.SetKind(16);
        std::string error;
        bool imported = false;
        {
            // The line's instrument, board, client and account are found,
            // and the order described, in one reference answer: the current
            // session's. While it is still to be read the lists hold the old
            // session's rows, which tell nothing of the line.
            const orders::ReferenceAnswer answer(services_);
            if (!answer.Current())
                error = orders::ListsBeingUpdatedText();
            else
                imported = scratch.ImportLine(line, error) && orders::PutToPocket(scratch, send_);
        }
        if (imported) {
            ++imported_;
            continue;
        }
        list->AddRow({FormatStr("%d", static_cast<int>(i + 1)), error, line});
    }
    if (list->RowCount() == 0) {
        list->setEnabled(false);
        Control<QLabel>(IDC_IMPORT_REFUSED_LABEL)->setEnabled(false);
    }
    result->setText(Q(FormatStr(W("Импортировано %d заявок.").c_str(), imported_)));
    return true;
}

}  // namespace kestra::orderforms
