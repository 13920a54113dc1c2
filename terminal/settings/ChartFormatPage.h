// The "Формат" page of a chart window (320): the axes of both panes, their
// widths, transparency and tooltips, the grid, the price and time ranges,
// the period and the depth of the history. Nothing reaches the chart before
// "Применить", which applies the look, rebuilds the chart at the period and
// asks the data store for its history.
#pragma once
#include "platform/Calendar.h"
#include "platform/ui/SettingsHost.h"
#include "terminal/settings/ChartFormatRules.h"
#include "terminal/settings/ChartPageDocument.h"

#include <functional>
#include <memory>
#include <string>

namespace kestra::ui {
class MessageBoxService;
}

namespace kestra::settings {

inline constexpr int IDC_CHFMT_COMBINE = 1450;
inline constexpr int IDC_CHFMT_BKGR_TEXT = 1353;
inline constexpr int IDC_CHFMT_PRICE_AXIS = 1440;
inline constexpr int IDC_CHFMT_PRICE_LEFT = 1341;
inline constexpr int IDC_CHFMT_PRICE_RIGHT = 1435;
inline constexpr int IDC_CHFMT_PRICE_TRANSPARENT = 1446;
inline constexpr int IDC_CHFMT_PRICE_COMBINED = 1449;
inline constexpr int IDC_CHFMT_PRICE_WIDTH = 1437;
inline constexpr int IDC_CHFMT_UPPER_TIPS = 1458;
inline constexpr int IDC_CHFMT_LAST_PRICE = 1457;
inline constexpr int IDC_CHFMT_AUTO_PRICE = 1451;
inline constexpr int IDC_CHFMT_AUTO_BOUNDS = 1460;
inline constexpr int IDC_CHFMT_PRICE_MAX = 1337;
inline constexpr int IDC_CHFMT_PRICE_MIN = 1336;
inline constexpr int IDC_CHFMT_VOLUME_AXIS = 1441;
inline constexpr int IDC_CHFMT_VOLUME_LEFT = 1343;
inline constexpr int IDC_CHFMT_VOLUME_RIGHT = 1436;
inline constexpr int IDC_CHFMT_VOLUME_TRANSPARENT = 1447;
inline constexpr int IDC_CHFMT_VOLUME_COMBINED = 1448;
inline constexpr int IDC_CHFMT_VOLUME_WIDTH = 1333;
inline constexpr int IDC_CHFMT_LOWER_TIPS = 1459;
inline constexpr int IDC_CHFMT_AUTO_VOLUME = 1452;
inline constexpr int IDC_CHFMT_TIME_TOP = 1438;
inline constexpr int IDC_CHFMT_TIME_BOTTOM = 1439;
inline constexpr int IDC_CHFMT_TIME_BOTTOM_LOW = 1443;
inline constexpr int IDC_CHFMT_TIME_HEIGHT = 1334;
inline constexpr int IDC_CHFMT_SCROLLER = 1442;
inline constexpr int IDC_CHFMT_AUTO_TIME = 1455;
inline constexpr int IDC_CHFMT_TIME_START = 1123;
inline constexpr int IDC_CHFMT_TIME_END = 1124;
inline constexpr int IDC_CHFMT_SESSION = 1456;
inline constexpr int IDC_CHFMT_AUTO_SCROLL = 1544;
inline constexpr int IDC_CHFMT_SHOW_TODAY = 1535;
inline constexpr int IDC_CHFMT_DAY_SEPARATORS = 1546;
inline constexpr int IDC_CHFMT_H_DIVISIONS = 1335;
inline constexpr int IDC_CHFMT_V_DIVISIONS = 1332;
inline constexpr int IDC_CHFMT_PERIOD = 1329;
inline constexpr int IDC_CHFMT_RANGE_TODAY = 1541;
inline constexpr int IDC_CHFMT_RANGE_DAYS = 1542;
inline constexpr int IDC_CHFMT_RANGE_FROM = 1345;
inline constexpr int IDC_CHFMT_DAYS = 1340;
inline constexpr int IDC_CHFMT_FROM_DATE = 1538;
inline constexpr int IDC_CHFMT_BID_OFFER = 1592;
inline constexpr int IDC_CHFMT_APPLY = 3;

// What the page reaches of the chart window and the session.
struct ChartFormatContext {
    IChartPageDocument* chart = nullptr;
    IChartLookWindow* look = nullptr;
    std::function<void(const std::string&)> setTitle;
    bool historyRight = true;  // the user's right to history charts
    int micexMarket = 0;       // the session's "MicexMarket"
};

class CFormCfgChVis final : public ui::SettingsPage {
    Q_OBJECT
public:
    CFormCfgChVis(ChartFormatContext context, ui::MessageBoxService& boxes, QWidget* parent = nullptr);
    void OnInitialUpdate() override;
    bool OnKillActive() override { return true; }
    void DoDataExchange(ui::DataExchange& dx) override;

    const ChartFormatValues& Values() const { return v_; }
    int RangeMode() const { return v_.rangeMode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    // Reads the controls, changes the values, shows them and recomputes.
    void Clicked(const std::function<void(ChartFormatValues&)>& change);
    // The four texts read without the range checks of the other controls.
    void OnTextChanged();
    bool UpdateStates();
    void ShowRange();
    void ApplyPeriodRules(bool tell);
    void SetRangeMode(int mode);
    void FillBound(int edit);
    void OnSession();
    void OnApply();
    void Inform(const std::string& text, bool error);

    ChartFormatContext context_;
    std::shared_ptr<charts::CChartData> model_;
    ui::MessageBoxService& boxes_;
    ChartFormatValues v_;
    platform::CivilDate fromDate_{2000, 1, 1};
    bool ownPane_ = false;
    // The chart's period when the page was made.
    int loadedPeriod_ = 0;
    bool rangeToday_ = true, rangeDays_ = true, rangeFrom_ = true;
    bool loaded_ = false;
};

}  // namespace kestra::settings
