/*
 * Supplies factories that let start-up run on settings held in maps and on documents that have a
 * title and a plain view. StandInParts fills three factory slots; both template slots go through
 * MakeStandInTemplate, one naming the document from the spec, the other from the view class. Each
 * call of the settings factory makes a new store, so two stores share no values and what was set
 * is lost with its store.
 */
#include "terminal/shell/StandInParts.h"

#include <map>

#include "platform/ui/Document.h"

namespace kestra::shell {
namespace {

class StandInDocument : public ui::Document {
public:
    explicit StandInDocument(std::string name) { SetTitle(std::move(name)); }
};

// Settings kept in memory only, with the main settings' defaults.
class MemorySettingsStore : public ISettingsStore {
public:
    void SetAccountType(std::string type) override { accountType_ = std::move(type); }
    void ReadStartupFlags() override {}
    std::string GetMachineString(std::string_view section, std::string_view key, std::string_view def) const override
    {
        return Get(machine_, section, key, def);
    }
    void SetMachineString(std::string_view section, std::string_view key, std::string_view value) override
    {
        // A second value for the same section and key replaces the first. Machine strings and user
        // strings live in separate maps, so equal keys in the two do not meet.
        machine_[Key(section, key)] = std::string(value);
    }
    std::string GetUserString(std::string_view section, std::string_view key, std::string_view def) const override
    {
        return Get(user_, section, key, def);
    }
    int LastMsgShow() const override { return 1; }
    bool UserMsgShow() const override { return true; }
    bool SignTransWithMessagePro() const override { return signing_; }
    void SetSignTransWithMessagePro(bool on) override { signing_ = on; }
    int MFScroll() const override { return 1; }
    std::string TakePendingNormalRect() override { return {}; }
    void LoadExtraAccounts() override {}
    bool IsFirstStart() const override { return false; }
    void SetFirstStart(bool) override {}
    bool LoadServerProfile(const std::string&) override { return false; }
    void LoadUserDefaults(const std::filesystem::path&) override {}
    void StartMetaStockExports() override {}
    bool HasRiskPlugin() const override { return false; }

private:
    using Map = std::map<std::string, std::string>;
    static std::string Key(std::string_view section, std::string_view key)
    {
        // The line break keeps the two parts distinct: "ab" with "c" and "a" with "bc" would both
        // join to "abc" without it. This holds as long as the names contain no line break.
        return std::string(section) + '\n' + std::string(key);
    }
    static std::string Get(const Map& m, std::string_view section, std::string_view key, std::string_view def)
    {
        auto it = m.find(Key(section, key));
        // The default is for a missing key only; a stored empty string is returned as it is.
        return it == m.end() ? std::string(def) : it->second;
    }
    std::string accountType_;
    Map machine_, user_;
    bool signing_ = false;
};

}  // namespace

std::unique_ptr<ui::DocTemplate> MakeStandInTemplate(std::string_view documentName)
{
    std::string name(documentName);
    ui::DocTemplate::Factories f;
    // The name is captured as an owned string because the factory runs after this call returns,
    // when the caller's view may point at freed text.
    f.document = [name] { return std::make_unique<StandInDocument>(name); };
    f.view = [] { return new ui::View; };
    return std::make_unique<ui::DocTemplate>(kDocTemplateResource, std::move(f));
}

BrokerAppParts StandInParts()
{
    BrokerAppParts parts;
    // The path is ignored: the store neither reads nor writes a file.
    parts.settingsStore = [](const std::filesystem::path&) { return std::make_unique<MemorySettingsStore>(); };
    parts.docTemplate = [](const TemplateSpec& spec) { return MakeStandInTemplate(spec.document); };
    parts.lazyTemplate = [](std::string_view viewClass) { return MakeStandInTemplate(viewClass); };
    return parts;
}

}  // namespace kestra::shell
