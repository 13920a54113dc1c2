// The "Соединение" page: the tables' refresh period, the range of the
// connection-speed indicator and the resending of orders after a reconnection.
// Each change goes to the settings store at once. The rules live in a
// Qt-free presenter over a small view of numbered controls; the page widget
// only moves values between its controls and the presenter.
#pragma once
#include "platform/ui/SettingsHost.h"
#include "terminal/core/MainSettings.h"

class CConfig;

namespace kestra::ui {
class MessageBoxService;
}

namespace kestra::settings {

// Control ids of the page.
inline constexpr int IDC_CONN_PERIOD = 1200;
inline constexpr int IDC_CONN_NO_REFRESH = 1353;
inline constexpr int IDC_CONN_LOW = 1245;
inline constexpr int IDC_CONN_LOW_SPIN = 1248;
inline constexpr int IDC_CONN_HIGH = 1247;
inline constexpr int IDC_CONN_HIGH_SPIN = 1246;
inline constexpr int IDC_CONN_RESEND = 1412;

// The limits a read of the controls checks: those the store reads the
// stored values with.
struct ConnectionLimit {
    int control;
    int min;
    int max;
};
inline constexpr ConnectionLimit kConnectionLimits[] = {
    {IDC_CONN_PERIOD, stored::kRefreshTime.Min(), stored::kRefreshTime.Max()},
    {IDC_CONN_LOW, stored::kSpeedIndMin.Min(), stored::kSpeedIndMin.Max()},
    {IDC_CONN_HIGH, stored::kSpeedIndMax.Min(), stored::kSpeedIndMax.Max()},
};

// What the controls hold.
struct ConnectionValues {
    int periodMs = 0;
    bool noRefresh = false;
    int low = 0;
    int high = 0;
    bool resend = false;
};

class IConnectionView {
public:
    virtual ~IConnectionView() = default;
    // Reads the controls and checks the limits; false (its message shown)
    // when a value is out of its limits.
    virtual bool Read(ConnectionValues& values) = 0;
    virtual void Show(const ConnectionValues& values) = 0;
    virtual void EnablePeriod(bool enabled) = 0;
    // The warning before resending is switched on; true for Yes.
    virtual bool ConfirmResend() = 0;
};

class ConnectionPresenter {
public:
    ConnectionPresenter(CConfig& config, IConnectionView& view) : config_(config), view_(view) {}

    // Fills the controls from the store; changes count from then on.
    void Load();
    bool Loaded() const { return loaded_; }
    const ConnectionValues& Values() const { return values_; }

    void OnPeriodChanged();
    void OnNoRefreshClicked();
    void OnLowChanged();
    void OnHighChanged();
    void OnResendClicked();

private:
    void ApplyPeriod();

    CConfig& config_;
    IConnectionView& view_;
    ConnectionValues values_;
    bool loaded_ = false;
};

class CFormCfgConnection : public ui::SettingsPage, private IConnectionView {
    Q_OBJECT
public:
    CFormCfgConnection(CConfig& config, ui::MessageBoxService& boxes, QWidget* parent = nullptr);
    void OnInitialUpdate() override;
    // Every change is already stored; leaving never fails.
    bool OnKillActive() override { return true; }
    const ConnectionPresenter& Presenter() const { return presenter_; }

private:
    bool Read(ConnectionValues& values) override;
    void Show(const ConnectionValues& values) override;
    void EnablePeriod(bool enabled) override;
    bool ConfirmResend() override;

    ui::MessageBoxService& boxes_;
    ConnectionPresenter presenter_;
    bool showing_ = false;
};

}  // namespace kestra::settings
