// The "Шрифт и цвет" page of a chart window (344): the colours of the chart's
// areas and of its axes, and the axes' font. The upper pane's area and its
// price axis are the source; every change is copied into both panes and shown
// at once. Cancel puts back the colours the page found (the font stays),
// "Сброс настроек" the default colours, and OK offers to close, to copy the
// colours and the font to every chart window, or to keep them for new charts.
#pragma once
#include "platform/ui/SettingsHost.h"
#include "terminal/charts/ChartAreaRules.h"
#include "terminal/charts/RAxe.h"
#include "terminal/settings/ChartPageDocument.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kestra::ui {
class ColorDialogService;
class FontDialogService;
}  // namespace kestra::ui

namespace kestra::settings {

inline constexpr int IDC_CHCOLORS_BACK = 3;
inline constexpr int IDC_CHCOLORS_BKGR_TEXT = 4;
inline constexpr int IDC_CHCOLORS_PRICE = 7;
inline constexpr int IDC_CHCOLORS_VOLUME = 1426;
inline constexpr int IDC_CHCOLORS_BID = 1430;
inline constexpr int IDC_CHCOLORS_OFFER = 1431;
inline constexpr int IDC_CHCOLORS_UP = 5;
inline constexpr int IDC_CHCOLORS_DOWN = 6;
inline constexpr int IDC_CHCOLORS_LEVELS = 8;
inline constexpr int IDC_CHCOLORS_TIME_MARKS = 1428;
inline constexpr int IDC_CHCOLORS_OTHER_LINES = 1427;
inline constexpr int IDC_CHCOLORS_AXE_BACK = 9;
inline constexpr int IDC_CHCOLORS_AXE_ACTIVE = 10;
inline constexpr int IDC_CHCOLORS_AXE_TEXT = 1429;
inline constexpr int IDC_CHCOLORS_LAST_TEXT = 12;
inline constexpr int IDC_CHCOLORS_LAST_BACK = 14;
inline constexpr int IDC_CHCOLORS_AXE_LEVELS = 15;
inline constexpr int IDC_CHCOLORS_SCROLLER = 13;
inline constexpr int IDC_CHCOLORS_OK = 1;
inline constexpr int IDC_CHCOLORS_CANCEL = 2;
inline constexpr int IDC_CHCOLORS_RESET = 11;
inline constexpr int IDC_CHCOLORS_FONT = 1371;

// A colour button of the page: the index of an area colour, or of an axis
// colour when `axis` is set.
struct ChartColorSlot {
    int button;
    int index;
    bool axis;
};
const std::vector<ChartColorSlot>& ChartColorSlots();

// One chart window as the page edits it.
class IChartColorsDocument {
public:
    virtual ~IChartColorsDocument() = default;
    // False once the window has lost its chart.
    virtual bool HasChart() const = 0;
    virtual charts::ChartPanes& Panes() = 0;
    // Both plots draw again; with `modified` their cached backgrounds too.
    virtual void Redraw(bool modified) = 0;
    // Every open chart window, this one included.
    virtual std::vector<std::unique_ptr<IChartColorsDocument>> AllCharts() = 0;
    // Keeps the window's settings as the template of new charts.
    virtual void SaveAsTemplate() = 0;
    // Closes the settings window.
    virtual void CloseSettings() = 0;
};

class IChartColorsView {
public:
    virtual ~IChartColorsView() = default;
    virtual void SetColor(int button, charts::Colorref color) = 0;
    // The colour dialog on a colour; nullopt when cancelled.
    virtual std::optional<charts::Colorref> PickColor(charts::Colorref current) = 0;
    // The OK button's menu; the chosen command, 0 when dismissed.
    virtual unsigned ShowOkMenu() = 0;
    // The font dialog on a font; nullopt when cancelled.
    virtual std::optional<SLogFont> PickFont(const SLogFont& current) = 0;
};

class ChartColorsPresenter {
public:
    ChartColorsPresenter(IChartColorsDocument& doc, IChartColorsView& view) : doc_(doc), view_(view) {}

    void Load();
    void OnColorButton(int button);
    void OnOk();
    void OnMenu(unsigned command);
    void OnCancel();
    void OnReset();
    // "&Шрифт...": the axes of both panes take the chosen font at once.
    void OnFont();

private:
    // Both panes take the upper area's and price axis's colours and show them.
    static void ApplyToChart(IChartColorsDocument& doc, const charts::SChartColors& colors,
                             const std::array<charts::Colorref, charts::CRAxe::kColorCount>& axe);

    IChartColorsDocument& doc_;
    IChartColorsView& view_;
    charts::SChartColors cancelChart_;
    std::array<charts::Colorref, charts::CRAxe::kColorCount> cancelAxe_{};
};

class CFormCfgChColors final : public ui::SettingsPage, private IChartColorsView {
    Q_OBJECT
public:
    CFormCfgChColors(std::unique_ptr<IChartColorsDocument> doc, ui::ColorDialogService& colors,
                     ui::FontDialogService& fonts, QWidget* parent = nullptr);
    void OnInitialUpdate() override { presenter_.Load(); }
    bool OnKillActive() override { return true; }
    // The colour a button shows.
    charts::Colorref ButtonColor(int button) const;

private:
    void SetColor(int button, charts::Colorref color) override;
    std::optional<charts::Colorref> PickColor(charts::Colorref current) override;
    unsigned ShowOkMenu() override;
    std::optional<SLogFont> PickFont(const SLogFont& current) override;

    std::unique_ptr<IChartColorsDocument> doc_;
    ui::ColorDialogService& colors_;
    ui::FontDialogService& fonts_;
    ChartColorsPresenter presenter_;
};

}  // namespace kestra::settings
