/*
 * Carries the shell's settings calls over to the CConfig it owns, mostly one call for one call.
 * The methods with logic of their own convert the update reminder, choose between the machine and
 * the user file, hand out the startup rectangle once, replace the user file with defaults and
 * prepare the exports at start. State kept here besides the configuration is the mark that the
 * rectangle was taken.
 */
#include "terminal/shell/ConfigSettingsStore.h"

#include "terminal/shell/MetaStockHooks.h"

namespace kestra::shell {

// The configuration must not be null: the document store member is bound to it during
// construction, and the methods use it unchecked.
ConfigSettingsStore::ConfigSettingsStore(std::unique_ptr<CConfig> config) : config_(std::move(config)) {}

ConfigSettingsStore::~ConfigSettingsStore() = default;

void ConfigSettingsStore::SetAccountType(std::string type) { config_->SetAccountType(std::move(type)); }

void ConfigSettingsStore::ReadStartupFlags() { config_->ReadStartupFlags(); }

UpdateReminder ConfigSettingsStore::GetUpdateReminder() const
{
    // The flag travels as a number, 1 or 0; on the way back SetUpdateReminder takes any value but
    // 0 as true.
    return {config_->IsNotifyAlways() ? 1 : 0, static_cast<long>(config_->GetLastNotifyDate()),
            config_->GetLastNotifyVersion()};
}

void ConfigSettingsStore::SetUpdateReminder(const UpdateReminder& reminder)
{
    config_->SetUpdateReminder(reminder.notifyAlways != 0, reminder.lastNotifyDate, reminder.lastNotifyVersion);
}

std::string ConfigSettingsStore::GetMachineString(std::string_view section, std::string_view key,
                                                  std::string_view def) const
{
    // Naming the machine file keeps this apart from GetUserString, which passes no file and so
    // leaves the choice to CConfig's default.
    return config_->GetString(section, key, def, &config_->GetMachineFile());
}

void ConfigSettingsStore::SetMachineString(std::string_view section, std::string_view key, std::string_view value)
{
    config_->SetString(section, key, value, &config_->GetMachineFile());
}

std::string ConfigSettingsStore::GetUserString(std::string_view section, std::string_view key,
                                               std::string_view def) const
{
    return config_->GetString(section, key, def);
}

int ConfigSettingsStore::LastMsgShow() const { return config_->Main().lastMsgShow; }

bool ConfigSettingsStore::UserMsgShow() const { return config_->Main().userMsgShow; }

bool ConfigSettingsStore::SignTransWithMessagePro() const { return config_->Main().signTransWithMessagePro; }

void ConfigSettingsStore::HoldMessageProSigningOff() { config_->HoldSigningOff(CConfig::SigningWay::MessagePro); }

int ConfigSettingsStore::MFScroll() const { return config_->GetMFScroll(); }

std::string ConfigSettingsStore::TakePendingNormalRect()
{
    // The first call gets the startup rectangle and later ones an empty string, so a window is not
    // put back to it twice. The mark is set even when the rectangle itself is empty.
    if (rectTaken_) return {};
    rectTaken_ = true;
    return config_->GetStartupRect();
}

void ConfigSettingsStore::LoadExtraAccounts() { config_->LoadExtraAccounts(); }
void ConfigSettingsStore::LoadAlertRules() { config_->LoadAlertRules(); }

bool ConfigSettingsStore::IsFirstStart() const { return config_->IsFirstStart(); }

void ConfigSettingsStore::SetFirstStart(bool first) { config_->SetFirstStart(first); }

// The first login's settings are read while the trader may already work in
// windows of his own: their windows join his, behind the one he works in.
bool ConfigSettingsStore::LoadServerProfile(const std::string& id)
{
    return config_->LoadServerProfile(id, CConfig::OpenWindows::Keep);
}

void ConfigSettingsStore::LoadUserDefaults(const std::filesystem::path& file)
{
    CIniFile user;
    const bool read = user.Load(file);  // a missing file leaves the settings empty
    // Done even when the load failed, so the former user settings do not linger; the reload below
    // is then skipped.
    config_->ReplaceUserFile(std::move(user));
    // What the file holds takes effect at once, as a scheme from the server
    // does: the first login opens its windows, not only the next one.
    if (read) config_->ReloadProfile(true, CConfig::OpenWindows::Keep);
}

void ConfigSettingsStore::StartMetaStockExports(IMetaStockRestore* restore)
{
    // A restorer takes over the whole job, so the marks below are left to it.
    if (restore) {
        restore->RestoreExports(*config_);
        return;
    }
    // Exports marked on stay on only when they start with the terminal; the
    // chart feed starts or stops each one by its mark.
    if (!config_->Main().autoStartExportOnStartup)
        for (auto& entry : config_->GetExportList())
            entry.exportOn = 0;
}

// The presence of a risk calculator is the whole test; nothing is asked of it.
bool ConfigSettingsStore::HasRiskPlugin() const { return config_->GetCalcRisks() != nullptr; }

void ConfigSettingsStore::SetUserName(const std::string& user) { config_->SetUserName(user); }

int ConfigSettingsStore::GetLastProfile() const { return config_->GetLastProfile(); }

void ConfigSettingsStore::SetLastProfile(int profileNumber) { config_->SetLastProfile(profileNumber); }

void ConfigSettingsStore::SetProfileNumber(int profileNumber) { config_->SetProfileNumber(profileNumber); }

int ConfigSettingsStore::HighestProfileNumber() const { return CConfig::kMaxProfileNumber; }

std::string ConfigSettingsStore::GetProfileNames() const { return config_->GetProfileNames(); }

std::string ConfigSettingsStore::GetLastNetProfile() const { return config_->GetLastNetProfile(); }

void ConfigSettingsStore::SetLastNetProfile(const std::string& name) { config_->SetLastNetProfile(name); }

std::string ConfigSettingsStore::GetLastDir() const { return config_->GetLastDir(); }
void ConfigSettingsStore::SetLastDir(const std::string& path) { config_->SetLastDir(path); }

void ConfigSettingsStore::OnSessionStart() { config_->OnSessionStart(); }

bool ConfigSettingsStore::LoadNetProfile(const std::filesystem::path& file, SNetProfile& profile)
{
    return config_->LoadNetProfile(file, profile);
}

// Uses the profile number current at this moment, so SetProfileNumber has to come before it when
// another profile is wanted.
void ConfigSettingsStore::LoadUserFile() { config_->LoadUserFile(config_->GetProfileNumber()); }

// Makes the configuration named for startup the current profile id; no settings are read by this
// line.
void ConfigSettingsStore::LoadStartupCfg() { config_->SetProfileId(config_->GetStartupCfg()); }

void ConfigSettingsStore::LoadMainSettings() { config_->LoadMainSettings(true); }

bool ConfigSettingsStore::SaveOnClose() const { return config_->Main().saveOnClose; }

void ConfigSettingsStore::SaveAtLogout()
{
    // The main settings are saved first and the user file last; SaveOnClose is not consulted here,
    // so the caller decides whether to save at all.
    config_->SaveMainSettings(true);
    config_->SaveUserFile();
}

}  // namespace kestra::shell
