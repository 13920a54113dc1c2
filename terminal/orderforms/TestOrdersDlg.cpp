/*
 * Builds the orders generator window and stands between its controls and a TestOrderGenerator. A
 * click on Start hands over the four field texts and the stop time and toggles the generator; a
 * timer tick during a run calls Tick and redraws the lists. Both paths end in ApplyRunning, which
 * sets the timer, the fields and the button caption by the generator's Running(), so the window
 * keeps no run flag of its own.
 */
#include "terminal/orderforms/TestOrdersDlg.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"

namespace kestra::orderforms {

namespace {

using kestra::ui::Q;

}  // namespace

// gen_ is declared before timers_, so the generator exists before the timer host is built and is
// destroyed after it.
DlgTestOrders::DlgTestOrders(orders::COrderData& order, orders::ITestOrderHost& host, std::uint32_t seed,
                             QWidget* parent)
    : Dialog(IDD_TEST_ORDERS, parent), gen_(std::make_unique<orders::TestOrderGenerator>(order, host, seed)),
      timers_([this](unsigned) { OnTick(); }, this)
{
    setWindowTitle("Orders generator");
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Takes row by reference and moves it on, so each call fills the next grid line. The last
    // argument is the field's starting text.
    auto edit = [&](int id, const char* label, const char* value) {
        grid->addWidget(new QLabel(label, this), row, 0);
        auto* e = new QLineEdit(value, this);
        ui::SetControlId(e, id);
        grid->addWidget(e, row++, 1);
    };
    edit(IDC_TEST_PERIOD, "Timeout, ms:", "2000");
    edit(IDC_TEST_PER_TICK, "Orders at moment:", "1");
    edit(IDC_TEST_MARKET_PROB, "Market (M/L) prob.:", "0.5");
    edit(IDC_TEST_BUY_PROB, "Buy (B/S) prob.:", "0.5");
    grid->addWidget(new QLabel("Auto-stop at:", this), row, 0);
    auto* stop = new QDateTimeEdit(QDateTime::fromSecsSinceEpoch(gen_->AutoStop()), this);
    stop->setDisplayFormat("dd.MM.yyyy HH:mm:ss");
    ui::SetControlId(stop, IDC_TEST_AUTO_STOP);
    // Connected once the starting value is in, so building the window does not write the
    // generator's own stop time back to it.
    connect(stop, &QDateTimeEdit::dateTimeChanged, this, [this] { ReadAutoStop(); });
    grid->addWidget(stop, row++, 1);
    grid->addWidget(new QLabel("Orders params:", this), row++, 0, 1, 2);
    auto* params = new QListWidget(this);
    ui::SetControlId(params, IDC_TEST_PARAMS);
    ui::KeepNoRowOnFocus(*params);
    grid->addWidget(params, row++, 0, 1, 2);
    grid->addWidget(new QLabel("Status:", this), row++, 0, 1, 2);
    auto* status = new QListWidget(this);
    ui::SetControlId(status, IDC_TEST_STATUS);
    ui::KeepNoRowOnFocus(*status);
    grid->addWidget(status, row++, 0, 1, 2);
    auto* start = new QPushButton("Start", this);
    ui::SetControlId(start, IDC_TEST_START);
    connect(start, &QPushButton::clicked, this, [this] { OnStartStop(); });
    auto* close = new QPushButton("Close", this);
    ui::SetControlId(close, ui::IDCANCEL);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a field starts no orders: only a click on "Start" does.
    start->setAutoDefault(false);
    close->setAutoDefault(false);
    grid->addWidget(start, row, 0);
    grid->addWidget(close, row, 1);
}

DlgTestOrders::~DlgTestOrders() { timers_.KillAll(); }

bool DlgTestOrders::OnInitDialog()
{
    Dialog::OnInitDialog();
    ShowParams();
    return true;
}

void DlgTestOrders::OnCancel()
{
    // Closing ends the run: no tick may reach a window that is gone.
    timers_.KillAll();
    gen_->Stop();
    Dialog::OnCancel();
}

void DlgTestOrders::ReadAutoStop()
{
    if (auto* stop = Control<QDateTimeEdit>(IDC_TEST_AUTO_STOP))
        gen_->SetAutoStop(static_cast<std::time_t>(stop->dateTime().toSecsSinceEpoch()));
}

// Goes through the control, not straight to the generator: the change signal runs ReadAutoStop, so
// the time shown and the time in use stay the same.
void DlgTestOrders::SetAutoStop(std::time_t at)
{
    Control<QDateTimeEdit>(IDC_TEST_AUTO_STOP)->setDateTime(QDateTime::fromSecsSinceEpoch(at));
}

void DlgTestOrders::ShowParams()
{
    auto* list = Control<QListWidget>(IDC_TEST_PARAMS);
    list->clear();
    for (const std::string& line : gen_->Params())
        list->addItem(Q(line));
}

void DlgTestOrders::ShowStatus()
{
    auto* list = Control<QListWidget>(IDC_TEST_STATUS);
    list->clear();
    for (const std::string& line : gen_->Status())
        list->addItem(Q(line));
}

// Must follow whatever may start or end a run. The period comes from the generator's settings, not
// from the field's text, and the four fields are locked during a run; the stop time stays open to
// edits.
void DlgTestOrders::ApplyRunning()
{
    const bool running = gen_->Running();
    if (running)
        timers_.SetTimer(kTimer, std::chrono::milliseconds(gen_->Settings().periodMs));
    else
        timers_.KillTimer(kTimer);
    for (int id : {IDC_TEST_PERIOD, IDC_TEST_PER_TICK, IDC_TEST_MARKET_PROB, IDC_TEST_BUY_PROB})
        Control(id)->setEnabled(!running);
    Control<QPushButton>(IDC_TEST_START)->setText(running ? "Stop" : "Start");
    ShowStatus();
}

void DlgTestOrders::OnStartStop()
{
    orders::TestOrderInputs in;
    auto text = [this](int id) { return cp1251::FromUtf8(Control<QLineEdit>(id)->text().toStdString()); };
    in.period = text(IDC_TEST_PERIOD);
    in.perTick = text(IDC_TEST_PER_TICK);
    in.marketProbability = text(IDC_TEST_MARKET_PROB);
    in.buyProbability = text(IDC_TEST_BUY_PROB);
    // Read before the toggle, so a run starts with the time on show even if the control was never
    // touched.
    ReadAutoStop();
    // The same call starts and stops. If Running() is false afterwards, ApplyRunning leaves the
    // button at Start and no timer set.
    gen_->StartStop(in);
    ApplyRunning();
}

void DlgTestOrders::OnTick()
{
    // An expiry that comes after the run has ended only removes the timer and generates nothing.
    if (!gen_->Running()) {
        timers_.KillTimer(kTimer);
        return;
    }
    gen_->Tick();
    ShowParams();
    // Tick may itself end the run, so the state is read again here and the fields reopen without a
    // click.
    ApplyRunning();
}

}  // namespace kestra::orderforms
