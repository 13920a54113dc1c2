/*
 * Shows what the two parts of a swap will do and asks for a yes or no. The caller fills the four
 * public strings and runs the dialog; DoDataExchange ties them to their labels, OnInitDialog sets
 * the fonts, and the two buttons end the run as accepted or rejected. Both methods find the labels
 * by the ids that the constructor gives them.
 */
#include "terminal/orderforms/SwapConfirmDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/WinIds.h"

namespace kestra::orderforms {

DlgSwapConfirm::DlgSwapConfirm(QWidget* parent) : Dialog(IDD_SWAP_CONFIRM, parent)
{
    setWindowTitle(QString::fromUtf8("Подтверждение СВОП заявки"));
    auto* grid = new QGridLayout(this);
    auto label = [this](int id, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        ui::SetControlId(l, id);
        return l;
    };
    auto* heading = label(IDC_SWAP_HEADING, "Данная операция приведет");
    heading->setAlignment(Qt::AlignCenter);
    grid->addWidget(heading, 0, 0, 1, 2);
    grid->addWidget(label(IDC_SWAP_CAPTION1, "\"Сегодня\" :"), 1, 0);
    grid->addWidget(label(IDC_SWAP_LINE1, "Static"), 1, 1);
    grid->addWidget(label(IDC_SWAP_CAPTION2, "\"Завтра\" :"), 2, 0);
    grid->addWidget(label(IDC_SWAP_LINE2, "Static"), 2, 1);
    grid->addWidget(label(IDC_SWAP_HINT, "Нажмите \"Ввод\" для подтверждения. Для отмены действия нажмите \"Отмена\"."),
                    3, 0, 1, 2);
    auto* ok = new QPushButton(QString::fromUtf8("Ввод"), this);
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    ui::SetControlId(ok, ui::IDOK);
    ui::SetControlId(cancel, ui::IDCANCEL);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(ok, 4, 0);
    grid->addWidget(cancel, 4, 1);
}

bool DlgSwapConfirm::OnInitDialog()
{
    Dialog::OnInitDialog();
    QFont regular = font();
    // The bold font is copied after the size is set, so both come out at 18 pixels whatever size
    // the dialog's own font has.
    regular.setPixelSize(18);
    QFont bold = regular;
    bold.setBold(true);
    for (int id : {IDC_SWAP_CAPTION1, IDC_SWAP_CAPTION2})
        Control(id)->setFont(bold);
    for (int id : {IDC_SWAP_HEADING, IDC_SWAP_HINT, IDC_SWAP_LINE1, IDC_SWAP_LINE2})
        Control(id)->setFont(regular);
    return true;
}

// The heading and the hint are left out and keep the constructor's text; the captions and lines
// only have starting texts there.
void DlgSwapConfirm::DoDataExchange(ui::DataExchange& dx)
{
    dx.Text(IDC_SWAP_CAPTION1, caption1);
    dx.Text(IDC_SWAP_LINE1, line1);
    dx.Text(IDC_SWAP_CAPTION2, caption2);
    dx.Text(IDC_SWAP_LINE2, line2);
}

}  // namespace kestra::orderforms
