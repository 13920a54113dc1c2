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
#include <memory>

#include "ui_ComponentsFrame.h"
#include "zivozarivid/components/chartcore/ArchTypes.h"

namespace kestra::components {

class TActivePanel;
class TInfoTable;
class TKestraScrollBox;
class TKestraTabControl;
class TTrendView;

class TDemoWindow {
public:
    // The trades a session holds: the table keeps the newest thousand.
    static constexpr int kSessionTicks = 1200;
    static constexpr int kTableTrades = 1000;

    // live: a tick every 20 ms for each security until the window goes;
    // otherwise a fixed trading session, delivered at once. The panel unit
    // must be set up.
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
