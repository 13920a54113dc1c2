/*
 * Connects the settings window to the running application. The constructor registers page
 * factories by id; a factory gathers the services its page needs from the app when that page is
 * made, and those that depend on a configuration or a chart window return null without it. Pages
 * that edit a document take it from the shared settings object, so ShowDocumentSettings sets that
 * object before it opens the window. The remaining methods open the profile and server dialogs,
 * which reach the network session through the same lookup as the status page.
 */
#include "terminal/settings/SettingsWindows.h"

#include "terminal/core/Config.h"
#include "terminal/core/NetNova.h"
#include "terminal/core/StrUtils.h"
#include "terminal/settings/ChartColorsPage.h"
#include "terminal/settings/ChartFormatPage.h"
#include "terminal/settings/ConnectionPage.h"
#include "terminal/settings/DlgScpCfg.h"
#include "terminal/settings/DlgSelectServer.h"
#include "terminal/settings/InfoPage.h"
#include "terminal/settings/InterfacePage.h"
#include "terminal/settings/NotificationsPage.h"
#include "terminal/settings/SchemesPage.h"
#include "terminal/settings/TablePages.h"
#include "terminal/settings/TechAnalysisPage.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/NetNovaSession.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/EventJournal.h"

#include <QMetaObject>

namespace kestra::settings {

namespace {

// Null without a data store, without a session, or when the session is not a NetNovaSession;
// dynamic_cast passes a null session on as null. The lookup is made anew on each call, so a
// replaced session is picked up.
CNetNova* SessionNet(shell::CBrokerApp& app)
{
    shell::IDataStore* data = app.DataStore();
    auto* session = data ? dynamic_cast<shell::NetNovaSession*>(data->Session()) : nullptr;
    return session ? &session->Net() : nullptr;
}

// What the status page lists, read afresh on each of its refreshes.
SStatusFacts StatusFacts(shell::CBrokerApp& app)
{
    // Filled in stages: without a session the defaults go back, while disconnected just the server
    // name and the flag are set, and the rest needs an active connection.
    SStatusFacts f;
    CNetNova* net = SessionNet(app);
    if (!net) return f;
    f.server = net->GetCurrentServer();
    f.connected = net->IsActive();
    if (!f.connected) return f;
    if (shell::IDataStore* data = app.DataStore())
        if (shell::ISession* session = data->Session()) {
            f.bytesSent = session->BytesSent();
            f.bytesReceived = session->BytesReceived();
        }
    const SSessionInfo info = net->GetInfo();
    f.serverType = info.serverType;
    f.memberName = info.memberName;
    f.loginId = net->GetUserName();
    f.roleName = app.GetUserRoleName();
    f.micexMarket = net->GetParameter("MicexMarket");
    // Judged by the rows present at this moment, so it can turn true on a later refresh.
    if (shell::IDataStore* data = app.DataStore()) f.derivatives = data->RowCount("fo_secinfo") > 0;
    if (CConfig* config = app.Configuration()) {
        f.currencyInterface = config->GetAccountType() == "CURR";
        f.signingSupported = config->IsSigningAllowed();
        f.rts = config->IsRtsAvailable();
        f.forts = config->IsFortsAvailable();
    }
    return f;
}

// The chart window held as the settings object, with both of its sides the
// chart pages use; null when the object is no chart window.
struct ChartWindow {
    CDocumentBase* doc = nullptr;
    IChartPageDocument* chart = nullptr;
    IChartLookWindow* look = nullptr;
    // Asks for a chart model as well as the three pointers, so a window without a model counts as
    // no chart window and code past this test can dereference them.
    explicit operator bool() const { return doc && chart && look && chart->ChartModel(); }
};
ChartWindow ChartWindowOf(CDocumentBase* doc)
{
    return {doc, dynamic_cast<IChartPageDocument*>(doc), dynamic_cast<IChartLookWindow*>(doc)};
}

// The colour page's side of a chart window.
class ChartWindowColors final : public IChartColorsDocument {
public:
    // Holds plain pointers into the window, so it must not outlive it.
    ChartWindowColors(shell::CBrokerApp& app, ChartWindow window) : app_(app), window_(window) {}
    bool HasChart() const override { return window_.chart->ChartModel() != nullptr; }
    charts::ChartPanes& Panes() override { return window_.chart->ChartPanes(); }
    void Redraw(bool modified) override { window_.look->RedrawPlots(modified); }
    std::vector<std::unique_ptr<IChartColorsDocument>> AllCharts() override
    {
        std::vector<std::unique_ptr<IChartColorsDocument>> out;
        ui::DocTemplate* t = app_.GetTemplate(shell::TemplateKind::Charts);
        if (!t) return out;
        // Includes the window this object stands for, if the template lists it; closing windows
        // are left out, as are documents that fail the ChartWindow test.
        for (ui::Document* d : t->Documents()) {
            const ChartWindow other = ChartWindowOf(dynamic_cast<CDocumentBase*>(d));
            if (other && !other.doc->IsClosing()) out.push_back(std::make_unique<ChartWindowColors>(app_, other));
        }
        return out;
    }
    void SaveAsTemplate() override { window_.doc->SaveSettings(false, true); }
    void CloseSettings() override { CConfigSettings::CloseSettingsWindow(); }

private:
    shell::CBrokerApp& app_;
    ChartWindow window_;
};

}  // namespace

void InstallSettingsTemplate(shell::BrokerAppParts& parts)
{
    // The earlier factory is moved into the new one, so the two form a chain: the settings kind is
    // answered here, other kinds go on to the earlier one, and if there was none they get null.
    auto previous = std::move(parts.docTemplate);
    parts.docTemplate = [previous](const shell::TemplateDesc& desc) -> std::unique_ptr<ui::DocTemplate> {
        if (desc.kind == shell::TemplateKind::Settings) return CConfigSettings::MakeTemplate();
        return previous ? previous(desc) : nullptr;
    };
}

SettingsWindows::SettingsWindows(shell::CBrokerApp& app) : app_(app)
{
    // Factories capture the app pointer or this and run after the constructor has ended, so both
    // must live as long as a settings page can be opened.
    shell::CBrokerApp* owner = &app_;
    CConfigSettings::RegisterPage(page::kConnection, [owner]() -> std::unique_ptr<ui::SettingsPage> {
        CConfig* config = owner->Configuration();
        // No configuration means no page; the other factories here that need the store do the
        // same.
        if (!config) return nullptr;
        return std::make_unique<CFormCfgConnection>(*config, owner->Boxes());
    });
    CConfigSettings::RegisterPage(page::kUi, [owner]() -> std::unique_ptr<ui::SettingsPage> {
        CConfig* config = owner->Configuration();
        if (!config) return nullptr;
        InterfacePageServices services;
        // Asked at each use, so the page follows a session that changes while it is open.
        services.session = [owner]() -> shell::ISession* {
            shell::IDataStore* data = owner->DataStore();
            return data ? data->Session() : nullptr;
        };
        // These two are taken once when the page is made, unlike the session above.
        services.changeCertificate = owner->FrameServices().changeCertificate;
        services.keySetup = owner->FrameServices().messagePro;
        services.clearJournal = [owner] {
            // The journal's windows redraw from the emptied table at their next refresh.
            if (CDataStorage* data = owner->Storage()) data->GetJournal().Clear();
        };
        return std::make_unique<CFormCfgUI>(*config, owner->Boxes(), owner->FileDialogs(), std::move(services));
    });
    CConfigSettings::RegisterPage(page::kSchemes, [owner]() -> std::unique_ptr<ui::SettingsPage> {
        CConfig* config = owner->Configuration();
        if (!config) return nullptr;
        SchemesPageServices services;
        services.schemes = [owner] {
            std::vector<SchemeRow> rows;
            CDataStorage* data = owner->Storage();
            const CTRowSet* set = data ? data->GetReferenceSet("schemes") : nullptr;
            if (!set) return rows;
            // Held until the rows are copied out, so the table cannot change under the loop. The
            // strings in rows are copies and stay valid after the lock is gone.
            std::lock_guard lock(set->GetRowsLock());
            const CTHeader& header = set->GetHeader();
            const int id = header.FindColumn("id"), name = header.FindColumn("name"), desc = header.FindColumn("desc");
            // One missing column gives an empty list instead of half-filled schemes.
            if (id < 0 || name < 0 || desc < 0) return rows;
            for (int i = 0; i < set->GetCount(); ++i) {
                const CTRow* row = set->GetRow(i);
                rows.push_back({row->GetText(id), row->GetText(name), row->GetText(desc)});
            }
            return rows;
        };
        services.closeAllWindows = [owner] { owner->OnCloseAll(); };
        services.bringToTop = [] { CConfigSettings::BringSettingsWindowToTop(); };
        return std::make_unique<CFormSchemes>(*config, owner->Boxes(), owner->FileDialogs(), std::move(services));
    });
    CConfigSettings::RegisterPage(page::kInfo, [owner]() -> std::unique_ptr<ui::SettingsPage> {
        return std::make_unique<CFormInfo>([owner] { return StatusFacts(*owner); });
    });
    CConfigSettings::RegisterPage(page::kNotifications, [owner]() -> std::unique_ptr<ui::SettingsPage> {
        CConfig* config = owner->Configuration();
        if (!config) return nullptr;
        return std::make_unique<FormCfgSecurityNotifications>(*config, owner->FileDialogs());
    });
    // A chart's indicators: the chart window held as the settings object.
    CConfigSettings::RegisterPage(page::kTechAnalysis, [this]() -> std::unique_ptr<ui::SettingsPage> {
        // Read when the page is made, so ShowDocumentSettings has to set the object before it
        // opens the window; an object that is no chart gives no page.
        auto* chart = dynamic_cast<IChartPageDocument*>(CConfigSettings::SettingsObject());
        if (!chart) return nullptr;
        return std::make_unique<CFormCfgTech>(chart, app_.Boxes(), *colors_);
    });
    // A chart's format and colours: the chart window held as the settings object.
    CConfigSettings::RegisterPage(page::kChartFormat, [this]() -> std::unique_ptr<ui::SettingsPage> {
        const ChartWindow window = ChartWindowOf(CConfigSettings::SettingsObject());
        if (!window) return nullptr;
        ChartFormatContext context;
        context.chart = window.chart;
        context.look = window.look;
        context.setTitle = [doc = window.doc](const std::string& title) { doc->SetTitle(title); };
        const UserRights* rights = app_.GetUserRights();
        // Missing rights count as permission: the history right is refused just when a rights
        // table exists and its entry is 0.
        context.historyRight = !rights || (*rights)[static_cast<std::size_t>(UserRight::HistGraph)] != 0;
        if (CNetNova* net = SessionNet(app_)) context.micexMarket = AtoI(net->GetParameter("MicexMarket"));
        return std::make_unique<CFormCfgChVis>(std::move(context), app_.Boxes());
    });
    CConfigSettings::RegisterPage(page::kChartColors, [this]() -> std::unique_ptr<ui::SettingsPage> {
        const ChartWindow window = ChartWindowOf(CConfigSettings::SettingsObject());
        if (!window) return nullptr;
        return std::make_unique<CFormCfgChColors>(std::make_unique<ChartWindowColors>(app_, window), *colors_, *fonts_);
    });
    // Passed as functions because colors_ and fonts_ are dereferenced when those are called, not
    // now; the pointers may be set after registration.
    RegisterTablePages(
        app_, [this]() -> ui::ColorDialogService& { return *colors_; },
        [this]() -> ui::FontDialogService& { return *fonts_; });
}

void SettingsWindows::ShowSettings(shell::SettingsPage page)
{
    if (page == shell::SettingsPage::Connection) {
        // The connection page belongs to no document, so one left by an earlier
        // ShowDocumentSettings is dropped first. Any other page value opens the MetaStock export
        // page and leaves the object alone.
        CConfigSettings::SetSettingsObject(nullptr);
        CConfigSettings::ShowSettingsWindow(page::kConnection);
    } else {
        CConfigSettings::ShowSettingsWindow(page::kMetaStockExport);
    }
}

void SettingsWindows::ShowDocumentSettings(ui::Document& doc, shell::SettingsPage page)
{
    int id = 0;
    // A chart window's own commands name the pages of a table window.
    if (dynamic_cast<IChartPageDocument*>(&doc)) {
        switch (page) {
        case shell::SettingsPage::TableFormat: id = page::kChartFormat; break;
        case shell::SettingsPage::TableColors: id = page::kChartColors; break;
        case shell::SettingsPage::TableExport: id = page::kChartExport; break;
        // Filter and sort have no chart page here; they go to ShowSettings, and the settings
        // object stays as it was.
        default: ShowSettings(page); return;
        }
        CConfigSettings::SetSettingsObject(dynamic_cast<CDocumentBase*>(&doc));
        CConfigSettings::ShowSettingsWindow(id);
        return;
    }
    switch (page) {
    case shell::SettingsPage::TableFormat: id = page::kTableFormat; break;
    case shell::SettingsPage::TableColors: id = page::kTableColors; break;
    case shell::SettingsPage::TableFilter: id = page::kTableFilter; break;
    case shell::SettingsPage::TableSort: id = page::kTableSort; break;
    case shell::SettingsPage::TableExport: id = page::kTableExport; break;
    default: ShowSettings(page); return;
    }
    CConfigSettings::SetSettingsObject(dynamic_cast<CDocumentBase*>(&doc));
    CConfigSettings::ShowSettingsWindow(id);
}

// Runs the profile dialog modally and returns the path it ends with. DoModal's result is not
// looked at, so the path comes back the same way however the dialog was closed.
std::string SettingsWindows::Edit(const std::string& profilePath)
{
    NetProfileDialogServices services;
    services.boxes = &app_.Boxes();
    services.files = &app_.FileDialogs();
    services.programFolder = app_.ProgramFolder();
    // Read when asked for; without a session the default timeout stands in.
    services.sessionTimeout = [this] {
        CNetNova* net = SessionNet(app_);
        return net ? net->GetBaseTimeout() : CNet::kDefaultBaseTimeout;
    };
    // With no settings store the last folder reads as empty and writing it does nothing.
    services.getLastDir = [this] {
        shell::ISettingsStore* store = app_.Settings();
        return store ? store->GetLastDir() : std::string();
    };
    services.setLastDir = [this](const std::string& path) {
        if (shell::ISettingsStore* store = app_.Settings()) store->SetLastDir(path);
    };
    CDlgScpCfg dlg(std::move(services), app_.GetMainFrame());
    dlg.m_strPath = profilePath;
    dlg.DoModal();
    return dlg.m_strPath;
}

void SettingsWindows::SelectServer()
{
    CNetNova* net = SessionNet(app_);
    if (!net) return;
    // Declared before dlg, which works through it, so it outlives the dialog; without a NetNova
    // session no dialog opens at all.
    NetNovaServerChoice session(*net);
    CDlgSelectServer dlg(session, app_.Boxes(), app_.GetMainFrame());
    dlg.DoModal();
}

}  // namespace kestra::settings
