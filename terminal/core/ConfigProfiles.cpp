// Profile switches, server-stored settings, help addresses, the MetaStock
// feed switch and export list, the nick-name list and the risk plug-in.
#include "terminal/core/Config.h"

#include "platform/Cp1251.h"
#include "terminal/core/RiskPlugin.h"
#include "terminal/core/UrlLaunch.h"

#include <algorithm>

namespace {

// Keeps the busy cursor up while it lives.
class BusyCursor {
public:
    explicit BusyCursor(kestra::IConfigShell& shell) : shell_(shell) { shell_.SetBusyCursor(true); }
    ~BusyCursor() { shell_.SetBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    kestra::IConfigShell& shell_;
};

}  // namespace

// The order matters: the save runs while profileId_ still holds the old id and the windows are
// still open. Only then does the id change, and the tables, main settings and extra accounts are
// loaded under the new one. The data store hears of the change last, when everything is loaded.
void CConfig::SwitchProfile(const std::string& id, bool reloadTables, OpenWindows open)
{
    SetStartupCfg(id);
    if (main_.saveOnClose) SaveMainSettings(true);
    if (open == OpenWindows::Close) Shell().CloseAllWindows();
    profileId_ = id;
    if (Shell().IsExtraAccountWindowOpen()) Shell().RefreshExtraAccountWindow();
    if (reloadTables) {
        // Local tables come back before the filters are sent again, so the filters go out after
        // the restore and not before it.
        RestoreLocalTables();
        Data().ResendFilters();
    }
    LoadMainSettings(false);
    if (reloadTables) Data().Wake();
    LoadExtraAccounts();
    Data().ProfileChanged();
}

void CConfig::ReloadProfile(bool reloadTables, OpenWindows open)
{
    // Nothing is saved while reloading; the reload reads "SaveOnClose" afresh.
    WriteMain(&SMainSettings::saveOnClose, false);
    // Switching to the id already in use runs the whole load sequence again. With saveOnClose
    // still on, SwitchProfile would first save the settings in memory over the ones about to be
    // read.
    SwitchProfile(profileId_, reloadTables, open);
}

// An explicit settings file, when one is set, takes the place of the numbered profile's file. When
// the file is absent or refused, the result is false and no reload takes place.
bool CConfig::ReloadUserFile(bool reloadTables)
{
    // The current profile's own file, read again, passes the same check as
    // any other file taken in place of the settings.
    const bool taken = explicitFile_.empty()
                           ? HasUserFile(profileNumber_) && TakeSettingsFile(GetUserFilePath(profileNumber_))
                           : LoadExplicitFile();
    if (!taken) return false;
    ReloadProfile(reloadTables);
    return true;
}

bool CConfig::LoadServerProfile(const std::string& name, OpenWindows open)
{
    std::optional<std::string> answer;
    {
        // The inner block takes the busy cursor down as soon as the request returns, before the
        // answer is checked.
        BusyCursor busy(Shell());
        if (services_.session) answer = services_.session->RequestStoredSettings(name);
    }
    if (!answer || answer->empty()) return false;
    CIniFile loaded;
    IniReadReport report;
    loaded.LoadText(*answer, &report);
    // An answer the terminal's own save could not have written (an error
    // text, another program's file) is not settings: taking it would wipe
    // the user's settings. One cut short is taken as far as it goes, and
    // named.
    std::optional<OfferedSettings> offered =
        CheckOffered(std::move(loaded), report, W("Шаблон настроек \"") + name + W("\" с сервера"), W("шаблон"));
    if (!offered) return false;
    // The outgoing settings are saved only once the offered ones have passed the check, and before
    // TakeOffered replaces them; ReloadProfile then turns saving off for the reload.
    SaveIfEnabled();
    TakeOffered(std::move(*offered));
    // The startup id is read after the taking, so the reload follows the profile that the new
    // settings name.
    profileId_ = GetStartupCfg();
    ReloadProfile(true, open);
    Shell().BringSettingsWindowToTop();
    return true;
}

void CConfig::DeleteProfileSections()
{
    // Held to the end, so the search and the removals are one step for other users of the file.
    auto lock = WriteLock();
    userFile_.RemoveSection("MF" + profileId_);
    // Every name ends with an empty string, so without this return an empty profile id would
    // remove all sections; it loses "MF" alone.
    if (profileId_.empty()) return;
    // Names are collected first because removing a section inside the loop could invalidate the
    // walk over them.
    std::vector<std::string> doomed;
    for (const auto& [name, section] : userFile_.GetSections()) {
        if (name.ends_with(profileId_)) doomed.push_back(name);
    }
    for (const auto& name : doomed)
        userFile_.RemoveSection(name);
}

void CConfig::ShowSettingsWindow(std::string_view page) { Shell().ShowSettingsWindow(page); }

std::string CConfig::WebHelpAddress(int topic, std::string_view serverHost)
{
    std::string_view path;
    switch (topic) {
    case 0:
    case 1:
    case 10: path = "/help/index.asp?page=entinsys.html"; break;
    case 2:
    case 6: path = "/help/index.asp"; break;
    case 3: path = "/help/index.asp?page=newability.asp"; break;
    case 4: path = "/help/index.asp?page=nazn-up.html"; break;
    // The brokerage's public site: the trading server's own web root.
    case 5: path = "/"; break;
    case 7: path = "/help/index.asp?page=nastr.html^6-5"; break;
    case 8: path = "/help/index.asp?page=nastr.html^6-7"; break;
    case 9: path = "/help/index.asp?page=nastr.html^6-6"; break;
    case 11: path = "/help/index.asp?page=nastr.html^6-10"; break;
    case 12: path = "/help/index.asp?page=nastr.html^6-2"; break;
    case 13: path = "/help/index.asp?page=nastr.html^6-3"; break;
    case 14: path = "/help/index.asp?page=nastr.html^6-1"; break;
    case 15: path = "/help/index.asp?page=nastr.html^6-4"; break;
    default: return {};
    }
    return "http://" + std::string(serverHost) + std::string(path);
}

void CConfig::ShowWebHelp(int topic)
{
    kestra::SpawnLauncher launcher;
    ShowWebHelp(topic, launcher);
}

void CConfig::ShowWebHelp(int topic, kestra::IProgramLauncher& launcher)
{
    const std::string host = services_.session ? services_.session->GetServerHost() : std::string();
    const std::string address = WebHelpAddress(topic, host);
    if (address.empty()) {
        Shell().ShowMessage(W("Извините, справочная система находится в стадии разработки."));
        return;
    }
    OpenUrlInBrowser(address, launcher);
}

// Asking for the state already in force does nothing. A failed start leaves feedRunning_ false, so
// a later call with true tries again; the thread id is nonzero only through a successful start and
// goes back to 0 on stopping.
void CConfig::SetMetaStockFeed(bool on)
{
    if (on == feedRunning_) return;
    if (on) {
        if (!services_.feed) return;
        if (const auto thread = services_.feed->StartServer()) {
            feedRunning_ = true;
            feedThreadId_ = *thread;
        }
    } else {
        if (services_.feed) services_.feed->StopServer();
        feedRunning_ = false;
        feedThreadId_ = 0;
    }
}

void CConfig::SetRefreshTime(int milliseconds)
{
    // Stored before the wake, so the woken data store can already find the new interval.
    WriteMain(&SMainSettings::refreshTimeMs, milliseconds);
    Data().Wake();
}

void CConfig::StartBoost()
{
    // The fast cycles are set before the wake; with boost off the store is still woken, just
    // without them.
    if (ReadMain(&SMainSettings::boost)) Data().SetFastCycles(5);
    Data().Wake();
}

int CConfig::SelectCertificate()
{
    // A dialog closed without a choice gives 0, which replaces the marker chosen earlier.
    certificateMarker_ = Shell().SelectCertificate();
    return certificateMarker_;
}

// Matches the chart name exactly, case included. The pointer leads into exportList_ itself, so
// changes through it reach the list, and adding or removing an item may leave it dangling.
MetaStockExportEntry* CConfig::FindExportItem(std::string_view chartName)
{
    const auto it = std::find_if(exportList_.begin(), exportList_.end(),
                                 [&](const MetaStockExportEntry& e) { return e.chartName == chartName; });
    return it == exportList_.end() ? nullptr : &*it;
}

// The chart name is the key: a second item of the same name is refused, and the existing one keeps
// its symbol and export flag.
bool CConfig::AddExportItem(std::string_view name, std::string_view symbol, int exportOn)
{
    if (FindExportItem(name)) return false;
    exportList_.push_back({std::string(name), std::string(symbol), exportOn});
    return true;
}

bool CConfig::RemoveExportItem(std::string_view name)
{
    const MetaStockExportEntry* found = FindExportItem(name);
    if (!found) return false;
    // The pointer's distance from the start gives the index to erase: for the third item it is 2,
    // so begin() + 2 goes.
    exportList_.erase(exportList_.begin() + (found - exportList_.data()));
    return true;
}

// Returns a copy made under the lock, so the caller can walk it while UseNickName changes the
// list.
std::vector<std::string> CConfig::GetLastNicks() const
{
    std::lock_guard lock(nickMutex_);
    return lastNicks_;
}

// Keeps the names from least to most recently used, without duplicates: using "a" on the list a,
// b, c gives b, c, a. Erasing the old place first means a repeated name does not push another one
// out. Beyond kMaxLastNicks the names at the front, unused the longest, are dropped.
void CConfig::UseNickName(const std::string& name)
{
    if (name.empty()) return;
    std::lock_guard lock(nickMutex_);
    std::erase(lastNicks_, name);
    lastNicks_.push_back(name);
    while (lastNicks_.size() > kMaxLastNicks)
        lastNicks_.erase(lastNicks_.begin());
}

// Null without a plug-in, so callers test the result before calling it. The cast checks nothing:
// the plug-in's entry must really have the CalcRisksFn signature.
CalcRisksFn* CConfig::GetCalcRisks() const
{
    return riskPlugin_ ? reinterpret_cast<CalcRisksFn*>(riskPlugin_->GetEntry()) : nullptr;
}
