// The MetaStock pages of the settings window: the global "MetaStock" page
// (396: the feed server, the start-up export, what closing an exported
// chart does) and a chart's "Экспорт" page (353: its MetaStock symbol and
// whether it may be exported).
#pragma once
#include "platform/ui/SettingsHost.h"
#include "terminal/charts/metastockui/MetaStockContext.h"

#include <memory>
#include <string>

class CConfig;

namespace kestra::shell {
class CBrokerApp;
}

namespace kestra::metastockui {

inline constexpr int IDC_MS_SERVER = 1353;
inline constexpr int IDC_MS_AUTOSTART = 1535;
inline constexpr int IDC_MS_CLOSE_CONTINUE = 1341;
inline constexpr int IDC_MS_CLOSE_STOP = 1555;
inline constexpr int IDC_MS_CLOSE_ASK = 1556;
inline constexpr int IDC_CHEXP_ENABLED = 1467;
inline constexpr int IDC_CHEXP_SYMBOL = 1411;
inline constexpr int IDC_CHEXP_APPLY = 3;
inline constexpr int kChartSymbolChars = 12;

// Registers both pages with the settings window; they work on the program's
// context of the application.
void RegisterMetaStockPages(shell::CBrokerApp& app, MetaStockProgram& program);

class FormCfgMetaStockExport final : public ui::SettingsPage {
    Q_OBJECT
public:
    explicit FormCfgMetaStockExport(CConfig& config, QWidget* parent = nullptr);
    void OnInitialUpdate() override;
    bool OnKillActive() override { return true; }

private:
    CConfig& config_;
};

// "Применить" is usable unless the box is set with an empty symbol (blanks
// at its end do not count).
bool ChartExportApplyEnabled(bool enabled, const std::string& symbol);

class CFormCfgChExp final : public ui::SettingsPage {
    Q_OBJECT
public:
    // `chart`: the model of the chart whose page it is (null: none).
    CFormCfgChExp(MetaStockContext context, std::shared_ptr<charts::CChartData> chart, QWidget* parent = nullptr);
    void OnInitialUpdate() override;
    bool OnKillActive() override { return true; }

private:
    void UpdateApply();
    void Apply();

    MetaStockContext context_;
    std::shared_ptr<charts::CChartData> chart_;
};

}  // namespace kestra::metastockui
