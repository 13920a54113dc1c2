/*
 * Asks the trader to confirm an order, and separately to accept the risk figures of a transaction,
 * in two modal dialogs. The order dialog's constructor creates the controls; OnInitDialog fills
 * them from the order and its transactions and starts the countdown if there is one. While that
 * runs, OnTimer keeps confirm and reject waiting; afterwards OnOK checks the re-entered values, if
 * they are asked for, before closing. Later code finds controls by id, so each one it looks up
 * must get its id in the constructor.
 */
#include "terminal/orderforms/SubmitDlg.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"

namespace kestra::orderforms {

namespace {

using kestra::ui::Q;

// The caption column: at least this wide, wider for a longer caption, which
// keeps this much room before the value.
constexpr int kCaptionColumn = 140;
constexpr int kCaptionGap = 16;

std::string FromQ(const QString& text) { return cp1251::FromUtf8(text.toStdString()); }

// Sets the parent, which then owns the control, and the id, and returns the same typed pointer so
// that the call fits inside addWidget.
template <class T>
T* Make(QWidget* parent, int id, T* control)
{
    control->setParent(parent);
    ui::SetControlId(control, id);
    return control;
}

}  // namespace

// The order is held by reference and must outlive the dialog; the transactions are taken by value
// and moved in. The validated argument sets both offerReject_ and reentry_, so the reject button
// and the re-entry check come together.
CDlgSubmt::CDlgSubmt(orders::COrderData& order, orders::TransactionBuild built, bool buy, bool validated,
                     SubmitSettings settings, QWidget* parent)
    : Dialog(IDD_SUBMIT, parent), order_(order), built_(std::move(built)), buy_(buy), offerReject_(validated),
      reentry_(validated), settings_(settings), countdown_(settings.submitFlag, settings.submitTimeout)
{
    setWindowTitle(QString::fromUtf8("Подтверждение"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = Make(this, IDC_SUBMIT_HEADING, new QLabel);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    // Captions and values in two columns: a caption wider than a tab stop
    // would push its value into another column than the others'.
    auto* params = Make(this, IDC_SUBMIT_PARAMS, new ui::ListView);
    params->SetColumns({{std::string(), kCaptionColumn}, {std::string(), kCaptionColumn}});
    params->header()->hide();
    // The list is only read: without selection or focus it stays out of the Tab order and leaves
    // the keyboard to the fields and buttons.
    params->setSelectionMode(QAbstractItemView::NoSelection);
    params->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(params);

    auto* group = new QGroupBox(QString::fromUtf8("Подтверждение параметров заявки"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QString::fromUtf8("Направление:")), 0, 0);
    grid->addWidget(Make(group, IDC_SUBMIT_BUY, new QRadioButton), 0, 1);
    grid->addWidget(Make(group, IDC_SUBMIT_SELL, new QRadioButton), 0, 2);
    grid->addWidget(Make(group, IDC_SUBMIT_QTY_LABEL, new QLabel), 1, 0);
    grid->addWidget(Make(group, IDC_SUBMIT_QTY, new QLineEdit), 1, 1, 1, 2);
    grid->addWidget(Make(group, IDC_SUBMIT_PRICE_LABEL, new QLabel), 2, 0);
    grid->addWidget(Make(group, IDC_SUBMIT_PRICE, new QLineEdit), 2, 1, 1, 2);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    auto* ok = Make(this, ui::IDOK, new QPushButton(QString::fromUtf8("Подтвердить (Enter)")));
    auto* reject = Make(this, IDC_SUBMIT_REJECT, new QPushButton(QString::fromUtf8("Отклонить")));
    auto* cancel = Make(this, ui::IDCANCEL, new QPushButton(QString::fromUtf8("Отмена (Esc)")));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(reject, &QPushButton::clicked, this, [this] { OnReject(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    connect(Control<QRadioButton>(IDC_SUBMIT_BUY), &QRadioButton::clicked, this, [this] { UpdateBoldness(); });
    connect(Control<QRadioButton>(IDC_SUBMIT_SELL), &QRadioButton::clicked, this, [this] { UpdateBoldness(); });
    connect(Control<QLineEdit>(IDC_SUBMIT_QTY), &QLineEdit::textChanged, this, [this] { UpdateBoldness(); });
    connect(Control<QLineEdit>(IDC_SUBMIT_PRICE), &QLineEdit::textChanged, this, [this] { UpdateBoldness(); });
}

bool CDlgSubmt::OnInitDialog()
{
    Dialog::OnInitDialog();
    const orders::ReentryCaptions captions = orders::ReentryCaptionsFor(order_);
    auto* buy = Control<QRadioButton>(IDC_SUBMIT_BUY);
    auto* sell = Control<QRadioButton>(IDC_SUBMIT_SELL);
    auto* qty = Control<QLineEdit>(IDC_SUBMIT_QTY);
    auto* price = Control<QLineEdit>(IDC_SUBMIT_PRICE);
    buy->setText(Q(captions.buy));
    sell->setText(Q(captions.sell));
    Control<QLabel>(IDC_SUBMIT_PRICE_LABEL)->setText(Q(captions.price));
    Control<QLabel>(IDC_SUBMIT_QTY_LABEL)->setText(Q(captions.quantity));
    // Without re-entry the fields are disabled, in step with OnOK, which then closes without
    // checking them.
    if (!reentry_) {
        for (QWidget* w : std::initializer_list<QWidget*>{buy, sell, qty, price})
            w->setEnabled(false);
        // The parameter list takes the room of the re-entry area.
        auto* params = Control<ui::ListView>(IDC_SUBMIT_PARAMS);
        params->setMinimumHeight(params->minimumHeight() + 88);
    }
    auto* reject = Control<QPushButton>(IDC_SUBMIT_REJECT);
    reject->setVisible(offerReject_);

    // The caption is kept without the countdown, so that each tick can build its text from it and
    // the last tick can put it back plain.
    buttonText_ = orders::ConfirmButtonText(order_, buy_, settings_.replaceCpBs);
    auto* ok = Control<QPushButton>(ui::IDOK);
    ok->setText(Q(countdown_.Text(buttonText_)));
    // Confirm and reject wait for the countdown, while cancel stays usable throughout. The timer
    // is a child of the dialog and is destroyed with it.
    if (countdown_.Running()) {
        ok->setEnabled(false);
        reject->setEnabled(false);
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
        timer_->start(1000);
    }

    Control<QLabel>(IDC_SUBMIT_HEADING)->setText(Q(orders::ConfirmHeading(order_)));
    auto* list = Control<ui::ListView>(IDC_SUBMIT_PARAMS);
    int captionWidth = kCaptionColumn;
    int valueWidth = kCaptionColumn;
    // A caption or a value is measured as far as the screen could show it:
    // one of any length widens its column to the screen's width at most.
    const int screenWidth = list->screen() ? list->screen()->availableGeometry().width() : 0;
    // Text width in pixels plus the gap of 16. A caption of 100 gives 116 and leaves its column at
    // 140; one of 200 gives 216 and widens it.
    const auto measured = [&](std::string_view text) {
        return list->fontMetrics().horizontalAdvance(Q(ui::ShownCellText(text, screenWidth))) + kCaptionGap;
    };
    for (const std::string& line : orders::ConfirmParamLines(order_, built_, settings_.replaceCpBs)) {
        // Only the first tab splits the line. With the tab at index 4 the caption is characters 0
        // to 3 and the value starts at 5. A line without a tab is all caption, and its value must
        // be set empty explicitly: npos + 1 wraps to 0, and substr would repeat the whole line.
        const std::size_t tab = line.find('\t');
        const std::string_view caption = std::string_view(line).substr(0, tab);
        const std::string_view value =
            tab == std::string::npos ? std::string_view() : std::string_view(line).substr(tab + 1);
        list->AddRow({std::string(caption), std::string(value)});
        captionWidth = std::max(captionWidth, measured(caption));
        valueWidth = std::max(valueWidth, measured(value));
    }
    // The value confirmed is read whole: a long number (a 17-digit limit)
    // widens its column and the dialog rather than hiding digits behind a
    // scroll bar.
    list->setColumnWidth(0, captionWidth);
    list->setColumnWidth(1, valueWidth);
    // Room for both columns, the frame on either side and a vertical scroll bar. With columns of
    // 140 and 216, a frame of 1 and a bar of 16, this is 140 + 216 + 2 + 16 = 374.
    list->setMinimumWidth(captionWidth + valueWidth + 2 * list->frameWidth() +
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
    return true;
}

orders::ReentryInput CDlgSubmt::Input() const
{
    orders::ReentryInput in;
    in.buy = Control<QRadioButton>(IDC_SUBMIT_BUY)->isChecked();
    in.sell = Control<QRadioButton>(IDC_SUBMIT_SELL)->isChecked();
    in.price = FromQ(Control<QLineEdit>(IDC_SUBMIT_PRICE)->text());
    in.quantity = FromQ(Control<QLineEdit>(IDC_SUBMIT_QTY)->text());
    return in;
}

// Runs the same check as OnOK, so a bold caption means that the side, quantity and price entered
// would pass now. It is only a hint: the weight neither enables nor disables the button.
void CDlgSubmt::UpdateBoldness()
{
    auto* ok = Control<QPushButton>(ui::IDOK);
    QFont font = ok->font();
    font.setWeight(orders::ValidateReentry(order_, buy_, Input()).empty() ? QFont::Bold : QFont::Normal);
    ok->setFont(font);
}

void CDlgSubmt::OnOK()
{
    // A waiting button cannot be pressed, and Enter waits with it.
    if (!Control<QPushButton>(ui::IDOK)->isEnabled()) return;
    // A failed check shows its text and returns before EndDialog, so the dialog stays open with
    // the typed values.
    if (reentry_) {
        const std::string error = orders::ValidateReentry(order_, buy_, Input());
        if (!error.empty()) {
            ui::MessageBoxRequest box;
            box.text = error;
            box.caption = W("Ошибка");
            box.icon = ui::MbIcon::Warning;
            ui::ModalRunner::Modal(box, this);
            return;
        }
    }
    EndDialog(ui::IDOK);
}

void CDlgSubmt::OnCancel()
{
    order_.BeginDisplayList(true);
    order_.EndDisplayList();
    EndDialog(ui::IDCANCEL);
}

// The flag is set before OnCancel closes the dialog: the modal result is IDCANCEL for both
// refusals, and RunSubmitDialog needs Rejected() to tell them apart.
void CDlgSubmt::OnReject()
{
    rejected_ = true;
    OnCancel();
}

void CDlgSubmt::OnTimer()
{
    if (!countdown_.Running()) return;
    auto* ok = Control<QPushButton>(ui::IDOK);
    if (countdown_.Tick()) {
        ok->setEnabled(true);
        if (offerReject_) Control<QPushButton>(IDC_SUBMIT_REJECT)->setEnabled(true);
        ok->setText(Q(buttonText_));
        if (timer_) timer_->stop();
        // In Qt an auto-default button becomes the default when it gets the focus, as cancel can
        // while the others are disabled. The default goes back to confirm, so that Enter confirms
        // again.
        Control<QPushButton>(IDC_SUBMIT_REJECT)->setDefault(false);
        Control<QPushButton>(ui::IDCANCEL)->setDefault(false);
        ok->setDefault(true);
        return;
    }
    ok->setText(Q(countdown_.Text(buttonText_)));
}

// Any result but IDOK is a refusal, and only the reject button makes it Reject. The dialog works
// on its own copy of built but on the caller's order.
orders::ConfirmAnswer RunSubmitDialog(orders::COrderData& order, const orders::TransactionBuild& built, bool buy,
                                      bool validated, const SubmitSettings& settings, QWidget* parent)
{
    CDlgSubmt dlg(order, built, buy, validated, settings, parent);
    if (dlg.DoModal() == ui::IDOK) return orders::ConfirmAnswer::Ok;
    return dlg.Rejected() ? orders::ConfirmAnswer::Reject : orders::ConfirmAnswer::Cancel;
}

// Keeps only a reference to the answer and reads it again in OnInitDialog, so the answer must
// outlive the dialog.
CDlgSubmitRisks::CDlgSubmitRisks(const orders::RiskAnswer& answer, QWidget* parent)
    : Dialog(IDD_SUBMIT_RISKS, parent), answer_(answer)
{
    setWindowTitle(QString::fromUtf8("Превышение показателей риска"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Make(this, IDC_SUBMIT_RISKS_LIST, new ui::ListView));
    auto* buttons = new QHBoxLayout;
    auto* ok = Make(this, ui::IDOK, new QPushButton(QString::fromUtf8("Отправить")));
    auto* cancel = Make(this, ui::IDCANCEL, new QPushButton(QString::fromUtf8("Отмена")));
    // A plug-in that failed sends nothing on a stray Enter.
    (answer_.error.empty() ? ok : cancel)->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CDlgSubmitRisks::OnInitDialog()
{
    Dialog::OnInitDialog();
    auto* list = Control<ui::ListView>(IDC_SUBMIT_RISKS_LIST);
    list->SetColumns({{W("Название"), 100}, {W("Лимит"), 100}, {W("Реальное значение"), 120}, {W("Превышение"), 100}});
    // The %f format writes six decimals: a limit of 1.5 shows as 1.500000.
    for (const orders::RiskRecord& r : answer_.records)
        list->AddRow({r.name, FormatStr("%f", r.limit), FormatStr("%f", r.actual), FormatStr("%f", r.excess)});
    if (!answer_.error.empty()) list->AddRow({answer_.error, "", "", ""});
    return true;
}

bool RunSubmitRisksDialog(const orders::RiskAnswer& answer, QWidget* parent)
{
    // A code of -1 with no error returns true at once; the same code with an error, or a code of
    // 0, opens the dialog even without records.
    if (answer.code < 0 && answer.error.empty()) return true;
    CDlgSubmitRisks dlg(answer, parent);
    return dlg.DoModal() == ui::IDOK;
}

}  // namespace kestra::orderforms
