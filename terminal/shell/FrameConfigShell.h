// What the settings store asks of the windows, answered by the running
// application's main frame and documents: messages, the main window's
// placement and full screen, the open windows it lists and the windows a
// saved layout names, the bars, the speed indicator and child-frame snapping.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "terminal/core/ConfigServices.h"

namespace kestra::shell {

class FrameConfigShell final : public kestra::IConfigShell {
public:
    FrameConfigShell();
    ~FrameConfigShell() override;

    // The certificate choice of the first signing method; 0 when none was chosen.
    void SetCertificateChooser(std::function<int()> choose) { chooseCertificate_ = std::move(choose); }

    void ShowMessage(const std::string& text) override;
    void SetBusyCursor(bool busy) override;
    void CloseAllWindows() override;
    bool IsExtraAccountWindowOpen() const override;
    void RefreshExtraAccountWindow() override;
    void OpenExtraAccountWindow() override;
    void SaveExtraAccountPlacement() override;
    void RefreshWindowMenu() override;
    void ShowBar(kestra::MainBar bar, bool show) override;
    std::optional<bool> IsBarVisible(kestra::MainBar bar) const override;
    void RecalcMainLayout() override;
    IPlacementWindow* GetMainWindow() override;
    void MaximizeMainWindow() override;
    void SetSpeedIndicator(int low, int high, int position) override;
    void SetWindowSnapping(bool on) override;
    int SelectCertificate() override;
    bool GetFeedDecisionFlag() const override;
    void SetFeedDecisionFlag(bool set) override;
    void RefreshPocketView() override;
    void ShowSettingsWindow(std::string_view page) override;
    void BringSettingsWindowToTop() override;
    std::vector<kestra::ILayoutDocument*> GetChildDocumentsTopFirst() override;
    void OpenJournalWindow() override;
    void StackLayoutWindows(const std::vector<kestra::LayoutItem>& bottomFirst) override;
    void OpenComputedTableWindow(const std::string& name) override;
    void OpenTableWindow(const std::string& name) override;
    void OpenChartWindow(const std::string& name, char source) override;

private:
    class MainWindowPlacement;
    class LayoutDocument;

    std::unique_ptr<MainWindowPlacement> mainWindow_;
    // The documents of the last listing; the store uses them at once.
    std::vector<std::unique_ptr<LayoutDocument>> listed_;
    std::function<int()> chooseCertificate_;
    int busy_ = 0;
};

}  // namespace kestra::shell
