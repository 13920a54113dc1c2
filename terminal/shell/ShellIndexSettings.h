// The index order form's settings and look-ups in the running terminal: the
// main settings' price correction, refresh period and issue volumes, the
// index weights kept under "mapIdxDef", and the data store's security search.
#pragma once
#include "terminal/orderforms/presenters/IndexOrderPresenter.h"

class CConfig;

namespace kestra::shell {

class CBrokerApp;

class ShellIndexSettings final : public orderforms::IIndexOrderSettings {
public:
    explicit ShellIndexSettings(CBrokerApp& app) : app_(app) {}

    double PriceCorrection() const override;
    void SetPriceCorrection(double percent) override;
    int RefreshMs() const override;
    std::vector<std::pair<std::string, std::string>> IssueVolumes() const override;
    void SetIssueVolume(const std::string& code, const std::string& volume) override;
    bool DefaultWeight(const std::string& key, std::string& weight) const override;
    std::string FindSecurityKey(const std::string& code, int marketMask) const override;

private:
    CConfig* Config() const;
    CBrokerApp& app_;
};

}  // namespace kestra::shell
