/*
 * Moves connection settings between the config and numbered controls. The presenter keeps one set
 * of values; a change handler reads the controls into a copy, takes the copy over if the read
 * succeeds, and then writes its own setting to the config. The page builds the widgets, passes
 * their signals to the presenter and carries values both ways by control id. Two flags break the
 * circle of signals: loaded_ drops text changes that come before Load has finished, and showing_
 * drops those that Show itself causes.
 */
#include "terminal/settings/ConnectionPage.h"

#include "platform/Cp1251.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/Services.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/Config.h"
#include "terminal/settings/ConfigTree.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <charconv>

namespace kestra::settings {

// ---- presenter

void ConnectionPresenter::Load()
{
    const SMainSettings& main = config_.Main();
    values_.periodMs = config_.GetRefreshTime();
    // The config has no separate flag for this: a stored period of 0 means no refresh, so 0 ticks
    // the box and disables the edit.
    values_.noRefresh = values_.periodMs == 0;
    values_.low = main.speedIndMin;
    values_.high = main.speedIndMax;
    values_.resend = main.delayedOrders;
    view_.EnablePeriod(!values_.noRefresh);
    view_.Show(values_);
    // Set last, so that a view reporting changes while it is being filled cannot have half-filled
    // controls stored.
    loaded_ = true;
}

// Stores the period and shows the result. A typed 0 thereby acts like a tick in the no-refresh
// box: the edit is disabled and the box is ticked.
void ConnectionPresenter::ApplyPeriod()
{
    config_.SetRefreshTime(values_.periodMs);
    if (values_.periodMs == 0) {
        view_.EnablePeriod(false);
        values_.noRefresh = true;
    }
    view_.Show(values_);
}

void ConnectionPresenter::OnPeriodChanged()
{
    if (!loaded_) return;
    // Read may fill some fields before it refuses one. Working on a copy keeps values_ whole in
    // that case.
    ConnectionValues read = values_;
    if (!view_.Read(read)) return;
    values_ = read;
    ApplyPeriod();
}

void ConnectionPresenter::OnNoRefreshClicked()
{
    ConnectionValues read = values_;
    if (!view_.Read(read)) return;
    values_ = read;
    view_.EnablePeriod(!values_.noRefresh);
    // Ticking stores 0, which wipes the earlier period, so unticking has nothing to return to and
    // starts from 1000 ms.
    values_.periodMs = values_.noRefresh ? 0 : 1000;
    view_.Show(values_);
    ApplyPeriod();
}

void ConnectionPresenter::OnLowChanged()
{
    if (!loaded_) return;
    ConnectionValues read = values_;
    if (!view_.Read(read)) return;
    values_ = read;
    // A delay is stored only while low is strictly below high. With high at 500, a typed 100 is
    // stored; 500 or 600 stays in values_ and in the edit, and the config keeps its former
    // minimum.
    if (values_.low < values_.high) {
        config_.Main().speedIndMin = values_.low;
        // The field was assigned directly in the config's structure, so the indicator needs this
        // separate call to take up the new range.
        config_.ApplySpeedIndicator();
    }
}

void ConnectionPresenter::OnHighChanged()
{
    if (!loaded_) return;
    ConnectionValues read = values_;
    if (!view_.Read(read)) return;
    values_ = read;
    // The same strict test from the other end: with low at 100, a high of 100 is not stored and
    // 101 is.
    if (values_.low < values_.high) {
        config_.Main().speedIndMax = values_.high;
        config_.ApplySpeedIndicator();
    }
}

void ConnectionPresenter::OnResendClicked()
{
    ConnectionValues read = values_;
    if (!view_.Read(read)) return;
    values_ = read;
    // The question comes before the write, so an unconfirmed true never reaches the config.
    // Switching off asks nothing.
    if (values_.resend && !view_.ConfirmResend()) values_.resend = false;
    config_.WriteMain(&SMainSettings::delayedOrders, values_.resend);
    // Takes back the tick the click has set when the answer was not Yes.
    view_.Show(values_);
}

// ---- page widget

namespace {

QLineEdit* Edit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    ui::SetControlId(edit, id);
    return edit;
}

// A spin box beside an edit: turning it puts its number into the edit.
QSpinBox* Spin(QWidget* parent, int id, QLineEdit* buddy, int min, int max)
{
    auto* spin = new QSpinBox(parent);
    ui::SetControlId(spin, id);
    spin->setRange(min, max);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Connected after setRange, so a value moved into the range there does not reach the edit. The
    // link runs one way: typing in the edit does not turn the spin, which follows at the next
    // Show.
    QObject::connect(spin, &QSpinBox::valueChanged, buddy, [buddy](int v) { buddy->setText(QString::number(v)); });
    return spin;
}

}  // namespace

// The presenter receives this page as its view before the controls exist. That works because its
// constructor just keeps the reference; the first call to the view comes from OnInitialUpdate.
CFormCfgConnection::CFormCfgConnection(CConfig& config, ui::MessageBoxService& boxes, QWidget* parent)
    : SettingsPage(page::kConnection, parent), boxes_(boxes), presenter_(config, *this)
{
    auto* layout = new QVBoxLayout(this);
    auto* periodGroup = new QGroupBox(QString::fromUtf8("Период обновления:"), this);
    auto* pl = new QGridLayout(periodGroup);
    QLineEdit* period = Edit(periodGroup, IDC_CONN_PERIOD);
    pl->addWidget(period, 0, 0);
    pl->addWidget(new QLabel(QString::fromUtf8("мс"), periodGroup), 0, 1);
    QCheckBox* noRefresh = ui::MakeControl<QCheckBox>(periodGroup, IDC_CONN_NO_REFRESH, "Не обновлять");
    pl->addWidget(noRefresh, 1, 0, 1, 2);
    layout->addWidget(periodGroup);

    auto* speedGroup = new QGroupBox(QString::fromUtf8("Индикатор скорости соединения:"), this);
    auto* sl = new QGridLayout(speedGroup);
    QLineEdit* low = Edit(speedGroup, IDC_CONN_LOW);
    QLineEdit* high = Edit(speedGroup, IDC_CONN_HIGH);
    sl->addWidget(new QLabel(QString::fromUtf8("Наименьшая задержка:"), speedGroup), 0, 0);
    sl->addWidget(low, 0, 1);
    // The spins turn one further than the edits take, as the page always had them.
    sl->addWidget(Spin(speedGroup, IDC_CONN_LOW_SPIN, low, stored::kSpeedIndMin.Min(), stored::kSpeedIndMax.Max()), 0,
                  2);
    sl->addWidget(new QLabel(QString::fromUtf8("Наибольшая задержка:"), speedGroup), 1, 0);
    sl->addWidget(high, 1, 1);
    sl->addWidget(Spin(speedGroup, IDC_CONN_HIGH_SPIN, high, stored::kSpeedIndMax.Min(), stored::kSpeedIndMax.Max()), 1,
                  2);
    layout->addWidget(speedGroup);

    QCheckBox* resend =
        ui::MakeControl<QCheckBox>(this, IDC_CONN_RESEND,
                                   "Разрешить отправлять заявку после восстановления соединения если есть возможность "
                                   "определить факт ее передачи");
    layout->addWidget(resend);
    layout->addStretch();

    // Wraps a presenter method into a slot that does nothing while Show is writing. Without it,
    // the new low text would start a read while the high edit still held its old number.
    auto guarded = [this](void (ConnectionPresenter::*handler)()) {
        return [this, handler] {
            if (!showing_) (presenter_.*handler)();
        };
    };
    // textChanged also fires for setText, which is how a turned spin reaches the presenter;
    // textEdited would miss it.
    connect(period, &QLineEdit::textChanged, this, guarded(&ConnectionPresenter::OnPeriodChanged));
    connect(low, &QLineEdit::textChanged, this, guarded(&ConnectionPresenter::OnLowChanged));
    connect(high, &QLineEdit::textChanged, this, guarded(&ConnectionPresenter::OnHighChanged));
    connect(noRefresh, &QCheckBox::clicked, this, guarded(&ConnectionPresenter::OnNoRefreshClicked));
    connect(resend, &QCheckBox::clicked, this, guarded(&ConnectionPresenter::OnResendClicked));
}

void CFormCfgConnection::OnInitialUpdate() { presenter_.Load(); }

// Reads all the controls, whichever one changed, so a delay out of its limits also holds back a
// click on a check box. The indexes into kConnectionLimits follow its order: 0 period, 1 low, 2
// high.
bool CFormCfgConnection::Read(ConnectionValues& values)
{
    return ui::ExchangeData(*this, true, [&](ui::DataExchange& dx) {
        dx.Int(IDC_CONN_PERIOD, values.periodMs);
        dx.MinMax(IDC_CONN_PERIOD, values.periodMs, kConnectionLimits[0].min, kConnectionLimits[0].max);
        dx.Check(IDC_CONN_NO_REFRESH, values.noRefresh);
        dx.Int(IDC_CONN_LOW, values.low);
        dx.MinMax(IDC_CONN_LOW, values.low, kConnectionLimits[1].min, kConnectionLimits[1].max);
        dx.Int(IDC_CONN_HIGH, values.high);
        dx.MinMax(IDC_CONN_HIGH, values.high, kConnectionLimits[2].min, kConnectionLimits[2].max);
        dx.Check(IDC_CONN_RESEND, values.resend);
    });
}

void CFormCfgConnection::Show(const ConnectionValues& values)
{
    showing_ = true;
    // The exchange calls serve both directions and take variables they can write to, so the const
    // values are copied first.
    ConnectionValues copy = values;
    ui::ExchangeData(*this, false, [&](ui::DataExchange& dx) {
        dx.Int(IDC_CONN_PERIOD, copy.periodMs);
        dx.Check(IDC_CONN_NO_REFRESH, copy.noRefresh);
        dx.Int(IDC_CONN_LOW, copy.low);
        dx.Int(IDC_CONN_HIGH, copy.high);
        dx.Check(IDC_CONN_RESEND, copy.resend);
    });
    // The spins show the stored delays whole, never held to their range.
    if (auto* spin = Control<QSpinBox>(IDC_CONN_LOW_SPIN)) {
        // showing_ does not cover the spin's own link to its edit: unblocked, valueChanged would
        // overwrite the text just shown.
        QSignalBlocker block(spin);
        ShowWhole(spin, copy.low);
    }
    if (auto* spin = Control<QSpinBox>(IDC_CONN_HIGH_SPIN)) {
        QSignalBlocker block(spin);
        ShowWhole(spin, copy.high);
    }
    showing_ = false;
}

void CFormCfgConnection::EnablePeriod(bool enabled)
{
    if (QWidget* edit = Control(IDC_CONN_PERIOD)) edit->setEnabled(enabled);
}

bool CFormCfgConnection::ConfirmResend()
{
    return boxes_.Show(W("ВНИМАНИЕ! Данная функция находится в стадии отладки.\nТОЛЬКО ДЛЯ ТЕСТИРОВАНИЯ!\n"
                         "Подтвердите включение функции?"),
                       {}, ui::MbIcon::Warning, ui::MbButtons::YesNo) == ui::IDYES;
}

}  // namespace kestra::settings
