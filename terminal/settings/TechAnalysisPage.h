// The "Теханализ" page of a chart window in the settings window (384): the
// chart's indicators listed, added, changed and removed, and the lower pane
// switched between volumes and the one indicator that needs a pane of its
// own. It works on the chart of the settings object at its first update.
#pragma once
#include "platform/ui/SettingsHost.h"
#include "terminal/settings/ChartPageDocument.h"

#include <array>
#include <memory>
#include <string>

namespace kestra::ui {
class ColorDialogService;
class MessageBoxService;
}  // namespace kestra::ui

class CCustomIndicator;

namespace kestra::settings {

inline constexpr int IDC_TECH_LIST = 1519;
inline constexpr int IDC_TECH_KIND = 1330;
inline constexpr int IDC_TECH_COLOR = 1189;
inline constexpr int IDC_TECH_WIDTH = 1335;
inline constexpr int IDC_TECH_LABEL1 = 1581;
inline constexpr int IDC_TECH_PARAM1 = 1331;
inline constexpr int IDC_TECH_ADD = 1520;
inline constexpr int IDC_TECH_APPLY = 1503;
inline constexpr int IDC_TECH_REMOVE = 1504;

// The nine kinds by type id, 101 to 109.
inline constexpr int kFirstIndicatorKind = 101;
inline constexpr int kLastIndicatorKind = 109;

// The kind's name; "Неизвестный индикатор!" for any other id.
std::string IndicatorKindName(int type);

// The parameters a kind shows: their count, labels, the values of a new
// indicator and which edits take a fraction.
struct IndicatorKindLayout {
    int count = 0;
    std::array<std::string, 3> labels;
    std::array<double, 3> defaults{};
    std::array<bool, 3> real{};
};
IndicatorKindLayout KindLayout(int type);

// The parameter values of an existing indicator, in the page's order.
std::array<double, 3> IndicatorParameters(const CCustomIndicator& indicator);
// A new indicator of the kind (null for an unknown kind); integer
// parameters are truncated.
std::unique_ptr<CCustomIndicator> MakeIndicator(int type, const std::array<double, 3>& p, int color, int width);
// "Применить": the parameters, colour and width into the indicator.
void ApplyIndicatorParameters(CCustomIndicator& indicator, const std::array<double, 3>& p, int color, int width);

class CFormCfgTech final : public ui::SettingsPage {
    Q_OBJECT
public:
    CFormCfgTech(IChartPageDocument* chart, ui::MessageBoxService& boxes, ui::ColorDialogService& colors,
                 QWidget* parent = nullptr);
    void OnInitialUpdate() override;
    bool OnKillActive() override { return true; }
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    void ShowKind(int type, const CCustomIndicator* indicator);
    void ChooseKind(int type);
    bool ChooseEntry(int position);
    int CurrentKind() const;
    void OnAdd();
    void OnApply();
    void OnRemove();
    void OnColor();
    // Under the chart lock: the chosen indicator recalculated, the lower
    // pane following whether an own-pane indicator exists, the chart redrawn.
    void Refresh();
    void RemoveChosen();
    void SetButtons(bool on);

    IChartPageDocument* doc_;
    std::shared_ptr<charts::CChartData> chart_;
    ui::MessageBoxService& boxes_;
    ui::ColorDialogService& colors_;
    int color_ = 0;
    int width_ = 1;
    std::array<double, 3> params_{};
    int shown_ = 0;  // parameters the kind shows
    CCustomIndicator* chosen_ = nullptr;
};

}  // namespace kestra::settings
