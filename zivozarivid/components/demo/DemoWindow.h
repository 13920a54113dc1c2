// The demo's window put together, for the demo program and for the tests
// that drive it as a trader would: on the tab "Рынок", two titled panels on a
// scrolling host, one with the chart control and one with the table of
// trades, fed by a fake tick producer for two securities; on the tab
// "Компоненты", a panel holding a form made with the form designer's palette
// (ComponentsFrame.ui): the IP-address edit, the decimal spin edit, the
// folder list and the filter editor with a filter grid.
#pragma once
#include <QObject>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "ui_ComponentsFrame.h"
#include "zivozarivid/components/chartcore/ArchTypes.h"

namespace kestra::components {

class TActivePanel;
class TDataRequest;
class TInfoTable;
class TKestraScrollBox;
class TKestraTabControl;
class TTrendView;

// The demo market's trading day: a session from 10:00 to 18:45 of a fixed
// date. Like a real one it ends within its day, so its chart, which holds
// one day of ticks, always has room for them.
struct TDemoSession {
    static zivozarivid::Time64 Open();
    static zivozarivid::Time64 Close();
};

// Random-walk ticks of one security, one second of session time apart from
// the session's open, each pushed into the request and handed to the sink
// (on the producer's thread). Fixed: `count` ticks at once. Live: one tick
// every `pace` until the session's close. The request is complete then.
class TTickProducer {
public:
    using TSink = std::function<void(zivozarivid::Time64 time, std::int64_t price, std::int64_t volume)>;
    static constexpr std::chrono::milliseconds kLivePace{20};

    TTickProducer(std::shared_ptr<TDataRequest> request, std::int64_t price, unsigned seed, bool live, int count,
                  TSink sink, std::chrono::milliseconds pace = kLivePace);

private:
    std::jthread thread_;
};

class TDemoWindow {
public:
    // The trades a session holds: the table keeps the newest thousand.
    static constexpr int kSessionTicks = 1200;
    static constexpr int kTableTrades = 1000;

    // live: a tick every 20 ms for each security until the session closes
    // or the window goes; otherwise a fixed part of the session, delivered at
    // once. The panel unit must be set up.
    explicit TDemoWindow(bool live);
    ~TDemoWindow();
    TDemoWindow(const TDemoWindow&) = delete;
    TDemoWindow& operator=(const TDemoWindow&) = delete;

    QWidget& Window() { return window_; }
    // The fixed session is drawn on the chart and listed in the table.
    bool SessionPlaced();
    // One trade into the table, as the feed adds them: the newest thousand
    // are kept, each cell is written under its column wherever the trader
    // moved it, and a sorted table stays sorted.
    void AddTrade(const char* code, zivozarivid::Time64 time, std::int64_t price, std::int64_t volume);
    // The chart shows the whole feed unless the trader moved its time axis.
    void FollowFeed();

    TKestraTabControl* Tabs = nullptr;
    TKestraScrollBox* Host = nullptr;
    TActivePanel* ChartPanel = nullptr;
    TActivePanel* TablePanel = nullptr;
    TActivePanel* ComponentsPanel = nullptr;
    TTrendView* Chart = nullptr;
    TInfoTable* Table = nullptr;
    Ui::ComponentsFrame Form;

private:
    struct TFeed;
    QWidget window_;
    std::unique_ptr<QObject> follow_;
    std::unique_ptr<TFeed> feed_;
};

}  // namespace kestra::components
