// The shell's view of the settings store, over CConfig.
#pragma once
#include <memory>

#include "terminal/core/Config.h"
#include "terminal/shell/ConfigDocumentStore.h"
#include "terminal/shell/ShellInterfaces.h"

namespace kestra::shell {

// Owns the configuration for as long as the shell uses it and shows it through the ISettingsStore
// interface. The short getters read the configuration on each call and keep no copy, so a changed
// setting is seen at the next call.
class ConfigSettingsStore : public ISettingsStore {
public:
    // Takes ownership; a null pointer is not allowed, since documents_ is bound to the object
    // behind it.
    explicit ConfigSettingsStore(std::unique_ptr<CConfig> config);
    // The store goes, writing the machine-wide file.
    ~ConfigSettingsStore() override;

    // For code that knows this concrete class. Configuration() gives the same object through the
    // interface, and neither passes ownership, so the result must not be deleted or used after the
    // store is gone.
    CConfig& Config() { return *config_; }
    CConfig* Configuration() override { return config_.get(); }

    void SetAccountType(std::string type) override;
    void ReadStartupFlags() override;
    std::string GetMachineString(std::string_view section, std::string_view key, std::string_view def) const override;
    void SetMachineString(std::string_view section, std::string_view key, std::string_view value) override;
    UpdateReminder GetUpdateReminder() const override;
    void SetUpdateReminder(const UpdateReminder& reminder) override;
    std::string GetUserString(std::string_view section, std::string_view key, std::string_view def) const override;
    int LastMsgShow() const override;
    bool UserMsgShow() const override;
    bool SignTransWithMessagePro() const override;
    void HoldMessageProSigningOff() override;
    int MFScroll() const override;
    std::string TakePendingNormalRect() override;
    void LoadExtraAccounts() override;
    bool IsFirstStart() const override;
    void SetFirstStart(bool first) override;
    bool LoadServerProfile(const std::string& id) override;
    void LoadUserDefaults(const std::filesystem::path& file) override;
    void StartMetaStockExports(IMetaStockRestore* restore) override;
    void LoadAlertRules() override;
    bool HasRiskPlugin() const override;
    bool HasRepoAccess() const override { return config_->HasRepoAccess(); }
    bool IsRtsAvailable() const override { return config_->IsRtsAvailable(); }
    bool IsFortsAvailable() const override { return config_->IsFortsAvailable(); }
    std::string GetAccountType() const override { return config_->GetAccountType(); }
    bool OnlyActiveOrders() const override { return config_->Main().onlyActiveOrders; }
    // The member pointer tells WriteMain which field of the main settings to write, so this setter
    // and the getter above must name the same field.
    void SetOnlyActiveOrders(bool on) override { config_->WriteMain(&SMainSettings::onlyActiveOrders, on); }
    std::string CurrentProfile() const override { return config_->GetProfileId(); }
    void SwitchProfile(const std::string& id) override { config_->SwitchProfile(id, true); }
    // Makes the same call as the first half of SaveAtLogout, without saving the user file after
    // it.
    void SaveMainSettings() override { config_->SaveMainSettings(true); }
    void ShowWebHelp(int topic) override { config_->ShowWebHelp(topic); }
    std::string WebPageAddress(int topic) const override
    {
        // The session may be missing; the address is then built with an empty host instead of
        // reading through a null pointer.
        const kestra::IConfigSession* session = config_->Services().session;
        return CConfig::WebHelpAddress(topic, session ? session->GetServerHost() : std::string());
    }
    std::string ProductVersion() const override { return config_->GetProductVersion(); }
    // Points at a member, so it is never null and is valid only while this store lives.
    IDocumentStore* DocumentStore() override { return &documents_; }
    bool ShowWindowOnAlert() const override { return config_->Main().showWindowOnAlert; }
    // The setting behind this is named showTableWindow, without the alert in its name; it is
    // separate from showWindowOnAlert, which the line above reads.
    bool ShowTableWindowOnAlert() const override { return config_->Main().showTableWindow; }
    bool PlaySoundOnAlert() const override { return config_->Main().playSoundOnAlert; }
    std::string AlertSoundPath() const override { return config_->Main().soundPath; }
    // Returned by value, so a caller may keep or change the list without touching the settings.
    std::vector<std::string> GetLastNicks() const override { return config_->GetLastNicks(); }

    void SetUserName(const std::string& user) override;
    int GetLastProfile() const override;
    void SetLastProfile(int profileNumber) override;
    void SetProfileNumber(int profileNumber) override;
    int HighestProfileNumber() const override;
    std::string GetProfileNames() const override;
    std::string GetLastNetProfile() const override;
    void SetLastNetProfile(const std::string& name) override;
    std::string GetLastDir() const override;
    void SetLastDir(const std::string& path) override;
    void OnSessionStart() override;
    bool LoadNetProfile(const std::filesystem::path& file, SNetProfile& profile) override;
    void LoadUserFile() override;
    void LoadStartupCfg() override;
    void LoadMainSettings() override;
    bool SaveOnClose() const override;
    void SaveAtLogout() override;

private:
    // Must stay declared before documents_: members are built in this order, and documents_
    // dereferences the pointer. They are destroyed in reverse, so the configuration outlasts the
    // document store that refers to it.
    std::unique_ptr<CConfig> config_;
    ConfigDocumentStore documents_{*config_};
    // Set by the first TakePendingNormalRect and not cleared again in this class.
    bool rectTaken_ = false;
};

}  // namespace kestra::shell
