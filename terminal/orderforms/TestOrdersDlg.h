// The orders generator window: the generator's four inputs, the auto-stop
// time, the template's parameters and the status log, driven by timer 1.
// Closing the window stops the timer, so no tick outlives it.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/ui/Dialog.h"
#include "platform/ui/TimerHost.h"
#include "terminal/orders/TestOrderGenerator.h"

namespace kestra::orderforms {

enum : int {
    IDD_TEST_ORDERS = 350,
    IDC_TEST_PERIOD = 1325,
    IDC_TEST_PER_TICK = 1332,
    IDC_TEST_MARKET_PROB = 1331,
    IDC_TEST_BUY_PROB = 1333,
    IDC_TEST_AUTO_STOP = 1462,
    IDC_TEST_PARAMS = 1463,
    IDC_TEST_STATUS = 1167,
    IDC_TEST_START = 1461,
};

class DlgTestOrders : public ui::Dialog {
public:
    // `order` and `host` outlive the dialog; `seed` starts the random stream.
    DlgTestOrders(orders::COrderData& order, orders::ITestOrderHost& host, std::uint32_t seed,
                  QWidget* parent = nullptr);
    ~DlgTestOrders() override;

    bool OnInitDialog() override;
    void OnCancel() override;

    // Timer 1's expiry (the timer host calls it; tests call it for a tick).
    void OnTick();
    void OnStartStop();

    const orders::TestOrderGenerator& Generator() const { return *gen_; }
    bool TimerRunning() const { return timers_.IsRunning(kTimer); }
    // Moves the auto-stop time, as the date-time control does.
    void SetAutoStop(std::time_t at);

private:
    static constexpr unsigned kTimer = 1;
    void ReadAutoStop();
    void ShowParams();
    void ShowStatus();
    void ApplyRunning();

    std::unique_ptr<orders::TestOrderGenerator> gen_;
    ui::TimerHost timers_;
};

}  // namespace kestra::orderforms
