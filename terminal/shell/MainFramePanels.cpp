#include "terminal/shell/MainFramePanels.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QToolBar>

#include "platform/ui/Frames.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/Sound.h"
#include "platform/ui/WorkAtTop.h"
#include "terminal/shell/NoticeViewerCommand.h"
#include "terminal/shell/OwnerDrawMenu.h"
#include "terminal/shell/ShellInterfaces.h"

namespace kestra::shell {

MainFramePanels::MainFramePanels(ui::MainFrame& frame, ui::MessageBoxService& boxes, Services services)
    : frame_(frame), boxes_(boxes), services_(std::move(services))
{
    if (!services_.sounds) {
        ownSounds_ = std::make_unique<ui::SdlSoundService>();
        services_.sounds = ownSounds_.get();
    }
    searchBox_ = std::make_unique<SecurityActionToolbar>();
    search_ = std::make_unique<InstrumentSearchPanel>(*searchBox_, *this);
    alertsPanel_ = std::make_unique<SpectatorToolbar>();
    SpectatorAlerts::Services alerts;
    alerts.engine = services_.engine;
    alerts.sounds = services_.sounds;
    alerts.panel = alertsPanel_.get();
    alerts.window = this;
    alerts.options = [this] { return Options(); };
    alerts_ = std::make_unique<SpectatorAlerts>(std::move(alerts));
}

MainFramePanels::~MainFramePanels()
{
    // The sound threads end before the sounds and the panel they use.
    alerts_.reset();
}

void MainFramePanels::Place(QToolBar& searchBar, QToolBar& alertsBar, std::function<QIcon(int)> alertImages)
{
    searchBox_->CreateSearchBox(searchBar, &frame_.Actions());
    if (alertImages) alertsPanel_->SetImageSource(std::move(alertImages));
    alertsPanel_->CreateLabels(alertsBar, &frame_.Actions());
}

SpectatorOptions MainFramePanels::Options() const
{
    SpectatorOptions options;
    if (ISettingsStore* settings = services_.settings ? services_.settings() : nullptr) {
        options.showWindowOnAlert = settings->ShowWindowOnAlert();
        options.playSoundOnAlert = settings->PlaySoundOnAlert();
        options.soundPath = settings->AlertSoundPath();
    }
    return options;
}

void MainFramePanels::ShowUnreadNotices()
{
    shell::ShowUnreadNotices(*alerts_, services_.viewerTemplate ? services_.viewerTemplate() : nullptr, frame_);
}

void MainFramePanels::ReadReferenceSets(const std::function<void(const RowSetFinder&)>& reader)
{
    if (services_.searchData)
        services_.searchData->ReadReferenceSets(reader);
    else
        reader([](std::string_view) -> const CTRowSet* { return nullptr; });
}

std::optional<bool> MainFramePanels::IsInFilter(const InstrumentRef& ref)
{
    return services_.searchData ? services_.searchData->IsInFilter(ref) : std::nullopt;
}

bool MainFramePanels::AddSecurityToFilter(const InstrumentRef& ref)
{
    return services_.searchData && services_.searchData->AddSecurityToFilter(ref);
}

bool MainFramePanels::OpenChartForTableRow(const InstrumentRef& ref, int mode)
{
    return services_.searchData && services_.searchData->OpenChartForTableRow(ref, mode);
}

void MainFramePanels::ShowSearchResults(const std::vector<FoundInstrument>& found)
{
    if (services_.searchData) services_.searchData->ShowSearchResults(found);
}

unsigned MainFramePanels::TrackPopupMenu(const ui::MenuDef& menu)
{
    if (services_.trackMenu) return services_.trackMenu(menu);
    // Actions of their own: the chosen command comes back here rather than
    // being routed as well.
    ui::ActionRegistry actions;
    QMenu popup(&frame_);
    ui::BuildMenu(&popup, menu, actions);
    // Drawn like every other pop-up of the main window.
    PrepareOwnerDrawMenu(&popup);
    const unsigned chosen = ui::ModalRunner::Modal(popup, QCursor::pos());
    for (unsigned id : ui::CommandIds(menu))
        if (chosen != 0 && id == chosen) return id;
    return 0;
}

void MainFramePanels::FocusMainWindow()
{
    frame_.activateWindow();
    frame_.setFocus();
}

bool MainFramePanels::IsForeground() const { return frame_.isActiveWindow(); }

void MainFramePanels::FlashOnce() { QApplication::alert(&frame_, 1000); }

void MainFramePanels::OpenNoticeViewer()
{
    // A notice's viewer waits while the trader has a menu or a dialog open or
    // a command running, so that what he chose reaches the window he chose it
    // in; it and the notice's table window then come up behind the window he
    // works in, which keeps his keys.
    ui::RunAtTop(&frame_, [this] {
        ui::BehindTheTradersWindow behind(frame_.MdiArea());
        shell::OpenNoticeViewer(services_.viewerTemplate ? services_.viewerTemplate() : nullptr, frame_,
                                alerts_->Unread());
    });
}

}  // namespace kestra::shell
