/*
 * Answers the index order form from the running terminal's settings and data store, keeping no
 * copy of either. The settings methods go through Config(), which asks the application for the
 * store on each call, because a login replaces it. Without a usable store the readers give
 * fallbacks (1.0, 1000, an empty list, false) and the setters do nothing. FindSecurityKey takes
 * the other path, through the data store.
 */
#include "terminal/shell/ShellIndexSettings.h"

#include <map>
#include <mutex>

#include "terminal/core/Config.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/tables/CDataStorage.h"

namespace kestra::shell {

namespace {
constexpr char kMapSeparator = '\x02';
}  // namespace

// Null both when there is no settings store and when it is of another kind. The pointer belongs to
// that store, so use it within the call and don't keep it.
CConfig* ShellIndexSettings::Config() const
{
    auto* settings = dynamic_cast<ConfigSettingsStore*>(app_.Settings());
    return settings ? &settings->Config() : nullptr;
}

double ShellIndexSettings::PriceCorrection() const
{
    CConfig* config = Config();
    return config ? config->ReadMain(&SMainSettings::orderIdxPriceCorr) : 1.0;
}

void ShellIndexSettings::SetPriceCorrection(double percent)
{
    if (CConfig* config = Config()) config->WriteMain(&SMainSettings::orderIdxPriceCorr, percent);
}

int ShellIndexSettings::RefreshMs() const
{
    CConfig* config = Config();
    return config ? config->GetRefreshTime() : 1000;
}

std::vector<std::pair<std::string, std::string>> ShellIndexSettings::IssueVolumes() const
{
    CConfig* config = Config();
    if (!config) return {};
    const std::map<std::string, std::string> map = config->ReadMain(&SMainSettings::mapEmission);
    return {map.begin(), map.end()};
}

void ShellIndexSettings::SetIssueVolume(const std::string& code, const std::string& volume)
{
    CConfig* config = Config();
    if (!config) return;
    // The map is stored as one setting, so it is read whole, changed and written back; a code
    // already there gets the new volume.
    std::map<std::string, std::string> map = config->ReadMain(&SMainSettings::mapEmission);
    map[code] = volume;
    config->WriteMain(&SMainSettings::mapEmission, std::move(map));
}

// On false, `weight` is left as the caller set it. The text is split again at each call, so an
// edited setting counts from the next look-up.
bool ShellIndexSettings::DefaultWeight(const std::string& key, std::string& weight) const
{
    CConfig* config = Config();
    if (!config) return false;
    std::map<std::string, std::string> map;
    CConfig::SplitToMap(config->GetString("MainWindow", "mapIdxDef"), map, kMapSeparator);
    auto it = map.find(key);
    if (it == map.end()) return false;
    weight = it->second;
    return true;
}

std::string ShellIndexSettings::FindSecurityKey(const std::string& code, int marketMask) const
{
    auto* store = dynamic_cast<ShellDataStore*>(app_.DataStore());
    return store ? store->Store().FindSecurityKey(code, marketMask) : std::string();
}

}  // namespace kestra::shell
