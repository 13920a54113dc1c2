// The two panels the main frame carries on its tool bars: the instrument
// search box with its panel, and the alerts panel with the notices and their
// sounds. The frame's side of both (pop-up menus, focus, flashing, the
// unread-notice viewer) is answered here for the frame.
#pragma once
#include <QIcon>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "terminal/shell/AlertNotices.h"
#include "terminal/shell/AlertsToolbar.h"
#include "terminal/shell/InstrumentSearchPanel.h"
#include "terminal/shell/SecurityActionToolbar.h"

class QToolBar;

namespace kestra::ui {
class DocTemplate;
class MainFrame;
class MessageBoxService;
class SoundService;
}  // namespace kestra::ui

namespace kestra::shell {

class ISettingsStore;

class MainFramePanels : public ISearchHost, public IAlertWindow {
public:
    struct Services {
        ISearchData* searchData = nullptr;   // null: no instruments to find
        ISpectatorEngine* engine = nullptr;  // null: no alert rules
        ui::SoundService* sounds = nullptr;  // null: sounds through SDL
        // The current settings store (it changes at each login); null: defaults.
        std::function<ISettingsStore*()> settings;
        // The unread-notice viewer's template; null: no viewer.
        std::function<ui::DocTemplate*()> viewerTemplate;
        // The chosen command of a pop-up menu shown at the mouse, 0 for none (tests answer it).
        std::function<unsigned(const ui::MenuDef&)> trackMenu;
    };

    MainFramePanels(ui::MainFrame& frame, ui::MessageBoxService& boxes, Services services);
    ~MainFramePanels() override;
    MainFramePanels(const MainFramePanels&) = delete;
    MainFramePanels& operator=(const MainFramePanels&) = delete;

    // Puts the search box on the search bar (in place of item 33090) and the
    // labels on the alerts bar; `alertImages` gives the notice button's pictures.
    void Place(QToolBar& searchBar, QToolBar& alertsBar, std::function<QIcon(int image)> alertImages);

    SecurityActionToolbar& SearchBox() { return *searchBox_; }
    InstrumentSearchPanel& Search() { return *search_; }
    SpectatorToolbar& AlertsPanel() { return *alertsPanel_; }
    SpectatorAlerts& Alerts() { return *alerts_; }

    // Command 33181: sounds stop, the viewer comes forward with the unread list.
    void ShowUnreadNotices();

    // ISearchHost
    void ReadReferenceSets(const std::function<void(const RowSetFinder&)>& reader) override;
    std::optional<bool> IsInFilter(const InstrumentRef& ref) override;
    bool AddSecurityToFilter(const InstrumentRef& ref) override;
    bool OpenChartForTableRow(const InstrumentRef& ref, int mode) override;
    void ShowSearchResults(const std::vector<FoundInstrument>& found) override;
    unsigned TrackPopupMenu(const ui::MenuDef& menu) override;
    void FocusMainWindow() override;
    ui::MessageBoxService& Boxes() override { return boxes_; }

    // IAlertWindow
    bool IsForeground() const override;
    void FlashOnce() override;
    void OpenNoticeViewer() override;

private:
    SpectatorOptions Options() const;

    ui::MainFrame& frame_;
    ui::MessageBoxService& boxes_;
    Services services_;
    std::unique_ptr<ui::SoundService> ownSounds_;
    std::unique_ptr<SecurityActionToolbar> searchBox_;
    std::unique_ptr<InstrumentSearchPanel> search_;
    std::unique_ptr<SpectatorToolbar> alertsPanel_;
    // Last: its sound threads use the panel and the sounds until it goes.
    std::unique_ptr<SpectatorAlerts> alerts_;
};

}  // namespace kestra::shell
