#include "terminal/shell/BrokerApp.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <system_error>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "platform/Cp1251.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/WorkAtTop.h"
#include "terminal/shell/AppMenus.h"
#include "terminal/shell/CrashHandler.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/shell/NoticeViewerCommand.h"
#include "terminal/shell/OrderDoc.h"
#include "terminal/shell/OwnerDrawMenu.h"
#include "terminal/shell/UserRoles.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/ReferenceHold.h"

namespace kestra::shell {

const std::array<TemplateDesc, 7>& StartupTemplates()
{
    static const std::array<TemplateDesc, 7> kinds{{
        {TemplateKind::Tables, "CBrokerDoc", "CChildFrame", "CBrokerView"},
        {TemplateKind::Charts, "CChartDoc", "CChildFrame", "CChartView"},
        {TemplateKind::News, "CNewsDoc", "CChildFrame", "CNewsEditView"},
        {TemplateKind::Settings, "CConfigDoc", "CConfigFrame", "CDummyView"},
        {TemplateKind::Orders, "COrderDoc", "COrderFrame", "CDummyView"},
        {TemplateKind::GrainBids, "CZernoBidsDoc", "CChildFrame", "CFormZernoBids"},
        {TemplateKind::GrainPurchase, "CZernoFormBuyDoc", "CChildFrame", "CFormZernoFormBuy"},
    }};
    return kinds;
}

CBrokerApp::CBrokerApp(BrokerAppParts parts) : parts_(std::move(parts))
{
    // The server choice draws from the process-wide generator.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    SetTitle("Ruzore");
    openers_.alerts = parts_.alertWindows;
    OnCommand(ID_APP_START, [this] {
        if (loginFlow_) loginFlow_->OnLogin();
    });
    RegisterAppCommands();
    rebuildMenus_ = [this] { RebuildAppMenus(); };
    Messages().On(kMsgShowEventLog, [this](ui::Message&) { ShowEventLog(); });
    // Windows closed by a profile switch or by closing the program keep
    // their saved layout.
    CDocumentBase::SetKeepLayoutQuery([this] { return profileSwitch_ || exiting_ || (frame_ && frame_->IsClosing()); });
    pasteWithinLimit_ = std::make_unique<PasteWithinLimit>();
    failures_ = std::make_unique<ui::ScopedFailureSink>([this](const std::string& text) { AddMessage(text); });
}

CBrokerApp::~CBrokerApp()
{
    failures_.reset();
    // The frame refers to the stores: it goes first.
    frame_.reset();
    dataStore_.reset();
    CDocumentBase::SetStore(nullptr);
    settings_.reset();
    CDocumentBase::SetKeepLayoutQuery(nullptr);
}

void CBrokerApp::AttachDocumentStore() { CDocumentBase::SetStore(settings_ ? settings_->DocumentStore() : nullptr); }

CBrokerApp* CBrokerApp::Get() { return dynamic_cast<CBrokerApp*>(ui::Application::Current()); }

bool CBrokerApp::InitInstance(int argc, char** argv)
{
    // Thread locale, sockets and OLE need no start here.
    std::error_code ec;
    programFolder_ = std::filesystem::current_path(ec);
    if (ec) programFolder_.clear();
    // The crash handler writes into the program folder, so it follows it.
    if (parts_.installCrashHandler) crash::Install(programFolder_);
    std::optional<std::string> crashReport = crash::TakeNotice();

    commandLine_.Parse(argc, argv);

    if (parts_.settingsStore) settings_ = parts_.settingsStore(programFolder_);
    if (settings_) {
        settings_->SetAccountType("FUND+");
        settings_->ReadStartupFlags();
    }
    AttachDocumentStore();
    if (parts_.dataStore) dataStore_ = parts_.dataStore();

    for (std::size_t i = 0; i < StartupTemplates().size(); ++i)
        if (parts_.docTemplate)
            if (auto t = parts_.docTemplate(StartupTemplates()[i])) templates_[i] = AddDocTemplate(std::move(t));

    if (!parts_.frame.messageBoxes) parts_.frame.messageBoxes = parts_.messageBoxes;
    frame_ = std::make_unique<CMainFrame>(*this, parts_.frame);
    if (!frame_->Create()) {
        frame_.reset();
        return false;
    }
    SetMainWnd(frame_.get());
    // The window menu lists the open windows, as MDI programs do.
    frame_->SetWindowMenu(W("&Окно"));
    // The keys are the frame's from the start: none hangs on a menu.
    frame_->SetAccelerators(MainFrameAccelerators());
    // Until a session starts the menus are shown whole; an active child
    // window shows the document menu.
    mainMenu_ = MainMenu();
    documentMenu_ = DocumentMenu();
    ShowFrameMenu(true);
    QObject::connect(frame_->MdiArea(), &QMdiArea::subWindowActivated, frame_.get(), [this] {
        if (frame_ && !frame_->IsClosing()) ShowFrameMenu(false);
    });
    frame_->OnUpdateFrameTitle();
    if (parts_.showMainWindow) frame_->showNormal();

    if (crashReport)
        frame_->Boxes().Show(crash::NoticeText(*crashReport), crash::NoticeTitle(), ui::MbIcon::Error,
                             ui::MbButtons::Ok);

    // A close asked for during the start (over the crash notice, or a box
    // naming a settings file) ends the program in its loop, before any login.
    platform::Message start;
    start.id = exitRequested_ ? ui::WM_CLOSE : ui::WM_COMMAND;
    start.wparam = exitRequested_ ? 0 : ID_APP_START;
    frame_->Target()->Post(std::move(start));
    return true;
}

void CBrokerApp::RequestExit()
{
    exitRequested_ = true;
    // A login's connect waiting on a server that does not answer gives up.
    if (IDataStore* data = DataStore())
        if (ISession* session = data->Session()) session->SetConnectCancelled(true);
    ui::EndModalWindows();
    if (frame_ && !frame_->IsClosing()) CloseMainWindowAtTop();
}

void CBrokerApp::CloseMainWindowAtTop()
{
    if (closeQueued_) return;
    closeQueued_ = true;
    // What is on the stack below the box that was ended (the login among
    // it) finishes first: it sees the close asked for and goes no further.
    ui::RunAtTop(frame_.get(), [this] {
        if (frame_ && !frame_->IsClosing()) frame_->close();
    });
}

void CBrokerApp::MainWindowClosed()
{
    if (parts_.ended) parts_.ended();
}

int CBrokerApp::ExitInstance(int exitCode)
{
    exiting_ = true;
    // Windows still open save their layout while their frames exist.
    CloseAllDocuments();
    if (frame_) {
        SetMainWnd(nullptr);
        frame_.reset();
    }
    // The data store stops the session and its threads; the settings store
    // then writes the machine-wide file.
    dataStore_.reset();
    CDocumentBase::SetStore(nullptr);
    settings_.reset();
    return exitCode;
}

WndContext* CBrokerApp::GetUiContext() { return frame_ ? &frame_->GetUiContext() : nullptr; }

void CBrokerApp::AddMessage(std::string_view text)
{
    if (frame_) frame_->AddMessage(text);
}

void CBrokerApp::Logout()
{
    if (loginFlow_) loginFlow_->Logout();
    loggedIn_ = false;
    if (parts_.loggedOut) parts_.loggedOut();
}

void CBrokerApp::RebuildMenus()
{
    if (rebuildMenus_) rebuildMenus_();
}

void CBrokerApp::OnReferenceReloaded(std::uint64_t load) { RefillReferenceLists(load); }

void CBrokerApp::RefillReferenceLists(std::uint64_t load)
{
    // Decided under the hold the refill reads under: no reload starts
    // between the check and the refill. A notice handled only after the next
    // reload began (or ended) is of a load that one replaced, which posts its
    // own notice once the tables are read again: the rows are that load's.
    // A load whose refill ran (a command of the trader's brought the form to
    // it before its notice was handled) is not refilled again.
    std::optional<tables::ReferenceReading> reading;
    if (CDataStorage* store = Storage()) {
        reading.emplace(store->GetReferenceHold(), false);
        if (!reading->Held() || load != store->GetReferenceLoad() || load == referenceLoadRefilled_) return;
    }
    RefillOrderForm(*this);
    referenceLoadRefilled_ = load;
}

void CBrokerApp::RefillBeforeCommand()
{
    CDataStorage* store = Storage();
    if (!store) return;
    // Whatever load the form meets is read whole: a reload under way is waited for.
    const tables::ReferenceReading reading = HoldReferenceSets(true);
    if (reading.Held()) RefillReferenceLists(store->GetReferenceLoad());
}

tables::ReferenceReading CBrokerApp::HoldReferenceSets(bool wait)
{
    CDataStorage* store = Storage();
    if (!store) return {};
    tables::ReferenceReading reading(store->GetReferenceHold(), false);
    if (!reading.Held() && wait) {
        // Reading a reload's answer takes a moment, and nothing moves
        // meanwhile: the trader reads why until it is done.
        ui::StatusBar* bar = frame_ ? &frame_->GetStatusPanes().Bar() : nullptr;
        if (bar && bar->PaneCount() <= CMainFrame::kPaneMessage) bar = nullptr;
        const std::string shown = bar ? bar->PaneText(CMainFrame::kPaneMessage) : std::string();
        if (bar) {
            bar->SetPaneText(CMainFrame::kPaneMessage, W("Списки обновляются, подождите..."));
            bar->PaneWidget(CMainFrame::kPaneMessage)->repaint();
        }
        reading = tables::ReferenceReading(store->GetReferenceHold(), true);
        if (bar) bar->SetPaneText(CMainFrame::kPaneMessage, shown);
    }
    return reading;
}

std::string CBrokerApp::GetUserRoleName() const
{
    ISession* session = dataStore_ ? dataStore_->Session() : nullptr;
    if (!session || !session->IsLoggedIn()) return {};
    return RoleDisplayName(session->RoleCode(), session->IsSubBroker());
}

const UserRights* CBrokerApp::GetUserRights() const
{
    ISession* session = dataStore_ ? dataStore_->Session() : nullptr;
    if (!session) return nullptr;
    userRights_ = session->Rights();
    return &userRights_;
}

ISettingsStore* CBrokerApp::RecreateSettingsStore()
{
    CDocumentBase::SetStore(nullptr);
    settings_.reset();
    if (parts_.settingsStore) settings_ = parts_.settingsStore(programFolder_);
    AttachDocumentStore();
    return settings_.get();
}

ui::DocTemplate* CBrokerApp::GetNotificationsTemplate() { return GetLazyTemplate(kNotificationsViewClass); }

ui::DocTemplate* CBrokerApp::GetTemplate(TemplateKind kind) const { return templates_[static_cast<std::size_t>(kind)]; }

ui::DocTemplate* CBrokerApp::GetLazyTemplate(std::string_view viewClass)
{
    if (auto it = lazyTemplates_.find(viewClass); it != lazyTemplates_.end()) return it->second;
    if (!parts_.lazyTemplate) return nullptr;
    auto made = parts_.lazyTemplate(viewClass);
    if (!made) return nullptr;
    ui::DocTemplate* t = AddDocTemplate(std::move(made));
    lazyTemplates_.emplace(std::string(viewClass), t);
    return t;
}

}  // namespace kestra::shell
