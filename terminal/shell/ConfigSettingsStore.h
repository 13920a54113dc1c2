// The shell's view of the settings store, over CConfig.
#pragma once
#include <memory>

#include "terminal/core/Config.h"
#include "terminal/shell/ShellInterfaces.h"

namespace kestra::shell {

class ConfigSettingsStore : public ISettingsStore {
public:
    explicit ConfigSettingsStore(std::unique_ptr<CConfig> config);
    // The store goes, writing the machine-wide file.
    ~ConfigSettingsStore() override;

    CConfig& Config() { return *config_; }

    void SetAccountType(std::string type) override;
    void ReadStartupFlags() override;
    std::string GetMachineString(std::string_view section, std::string_view key, std::string_view def) const override;
    void SetMachineString(std::string_view section, std::string_view key, std::string_view value) override;
    std::string GetUserString(std::string_view section, std::string_view key, std::string_view def) const override;
    int LastMsgShow() const override;
    bool UserMsgShow() const override;
    bool SignTransWithMessagePro() const override;
    void SetSignTransWithMessagePro(bool on) override;
    int MFScroll() const override;
    std::string TakePendingNormalRect() override;
    void LoadExtraAccounts() override;
    bool IsFirstStart() const override;
    void SetFirstStart(bool first) override;
    bool LoadServerProfile(const std::string& id) override;
    void LoadUserDefaults(const std::filesystem::path& file) override;
    void StartMetaStockExports() override;
    bool HasRiskPlugin() const override;

    void SetUserName(const std::string& user) override;
    int GetLastProfile() const override;
    void SetLastProfile(int profileNumber) override;
    void SetProfileNumber(int profileNumber) override;
    int HighestProfileNumber() const override;
    std::string GetProfileNames() const override;
    std::string GetLastNetProfile() const override;
    void SetLastNetProfile(const std::string& name) override;
    std::string GetLastDir() const override;
    std::string ProductVersion() const override;
    void OnSessionStart() override;
    bool LoadNetProfile(const std::filesystem::path& file, SNetProfile& profile) override;
    void LoadUserFile() override;
    void LoadStartupCfg() override;
    void LoadMainSettings() override;
    bool SaveOnClose() const override;
    void SaveAtLogout() override;

private:
    std::unique_ptr<CConfig> config_;
    bool rectTaken_ = false;
};

}  // namespace kestra::shell
