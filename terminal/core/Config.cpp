// The settings store itself: its folders and two files, typed accessors,
// start-up values and the loading and saving of the user file.
#include "terminal/core/Config.h"

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/TempFolder.h"
#include "terminal/core/Log.h"
#include "terminal/core/RiskPlugin.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/Version.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

namespace {

constexpr std::string_view kStartup = "Startup";

// What the store works with while it has no windows (a store made without
// them) or no data store (before the first one is made): there is nothing
// to show, close, open or wake, and no table to read.
class NoWindows final : public kestra::IConfigShell {
public:
    void ShowMessage(const std::string&) override {}
    void SetBusyCursor(bool) override {}
    void CloseAllWindows() override {}
    bool IsExtraAccountWindowOpen() const override { return false; }
    void RefreshExtraAccountWindow() override {}
    void OpenExtraAccountWindow() override {}
    void SaveExtraAccountPlacement() override {}
    void RefreshWindowMenu() override {}
    void ShowBar(kestra::MainBar, bool) override {}
    std::optional<bool> IsBarVisible(kestra::MainBar) const override { return std::nullopt; }
    void RecalcMainLayout() override {}
    IPlacementWindow* GetMainWindow() override { return nullptr; }
    void MaximizeMainWindow() override {}
    void SetSpeedIndicator(int, int, int) override {}
    void SetWindowSnapping(bool) override {}
    int SelectCertificate() override { return 0; }
    bool GetFeedDecisionFlag() const override { return false; }
    void SetFeedDecisionFlag(bool) override {}
    void RefreshPocketView() override {}
    void ShowSettingsWindow(std::string_view) override {}
    void BringSettingsWindowToTop() override {}
    std::vector<kestra::ILayoutDocument*> GetChildDocumentsTopFirst() override { return {}; }
    void OpenJournalWindow() override {}
    void OpenComputedTableWindow(const std::string&) override {}
    void OpenTableWindow(const std::string&) override {}
    void OpenChartWindow(const std::string&, char) override {}
    void StackLayoutWindows(const std::vector<kestra::LayoutItem>&) override {}
};

class NoDataStore final : public kestra::IConfigDataStore {
public:
    void Wake() override {}
    void ResendFilters() override {}
    void SetFastCycles(int) override {}
    void ProfileChanged() override {}
    kestra::ISettingsRowSet* FindRowSet(std::string_view) override { return nullptr; }
    void HoldReferenceSets(const std::function<void()>& read) override { read(); }
    std::map<std::string, std::string>* IndexOrderDefaults() override { return nullptr; }
    std::vector<std::string> GetPocketTexts() const override { return {}; }
    std::size_t PocketSize() const override { return 0; }
    std::vector<kestra::PocketEntry> GetPocketEntriesFrom(std::size_t) const override { return {}; }
    void ChangePocketEntries(const std::vector<std::pair<kestra::PocketEntry, std::optional<std::string>>>&) override {}
    void ClearPocket() override {}
    bool AddPocketText(const std::string&) override { return false; }
    void AddJournalLine(std::string_view) override {}
};

kestra::IConfigShell& NullShell()
{
    static NoWindows shell;
    return shell;
}

kestra::IConfigDataStore& NullData()
{
    static NoDataStore data;
    return data;
}

std::string DefaultExportFolder(const std::filesystem::path& programFolder)
{
    const char* home = std::getenv("HOME");
    std::string folder = kestra::platform::PathText(home && *home ? std::filesystem::path(home) : programFolder);
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

CConfig::CConfig(Environment env) : services_(env.services), files_(env.files), tempFolder_(std::move(env.tempFolder))
{
    if (!files_) {
        ownFiles_ = std::make_unique<kestra::LockedSettingsFiles>();
        files_ = ownFiles_.get();
    }
    std::error_code ec;
    programFolder_ = env.programFolder.empty() ? std::filesystem::current_path(ec)
                                               : std::filesystem::absolute(env.programFolder, ec);
    main_.certificateAuthorityFolder = kestra::platform::PathText(programFolder_ / "CA");
    main_.saveFilePath = DefaultExportFolder(programFolder_);

    if (env.loadRiskPlugin)
        riskPlugin_ = kestra::RiskPlugin::Load(programFolder_ / kRiskPluginFile, std::string(kRiskPluginEntry));

    std::filesystem::create_directories(GetConfigFolder(), ec);
    std::filesystem::create_directories(GetNetProfilesFolder(), ec);
    kestra::PrepareLogFolder(ExecFlowLogger(), GetLogsFolder(), &ec);
    LoadMachineFile();
}

CConfig::~CConfig()
{
    // The engine outlives the login: the next login's merges must not meet this one's rules.
    // Cleared whether or not this login's rules were read: a rule made before
    // they were would otherwise join the next login's.
    if (services_.alerts) services_.alerts->ClearRules();
    if (feedRunning_ && services_.feed) services_.feed->StopServer();
    feedRunning_ = false;
    riskPlugin_.reset();
    SaveMachineFile();
}

kestra::IConfigShell& CConfig::Shell() { return services_.shell ? *services_.shell : NullShell(); }
kestra::IConfigDataStore& CConfig::Data() { return services_.data ? *services_.data : NullData(); }

std::filesystem::path CConfig::GetUserFilePath(int profileNumber) const
{
    // The login name becomes part of the file's name only when it can name
    // no other folder ("../x" would read and write a file elsewhere).
    if (!kestra::platform::IsPlainName(userName_)) return {};
    return GetConfigFolder() / kestra::platform::FilePath(FormatStr("_%s_%d.icf", userName_.c_str(), profileNumber));
}

bool CConfig::HasUserFile(int profileNumber)
{
    if (!GetUserFilePath(profileNumber).empty()) return true;
    if (!userFileRefused_) {
        userFileRefused_ = true;
        Shell().ShowMessage(W("Имя пользователя \"") + userName_ +
                            W("\" не может быть частью имени файла настроек: настройки этого пользователя не будут "
                              "прочитаны и сохранены."));
    }
    return false;
}

std::string CConfig::GetTempFolderText() const
{
    std::string text;
    if (tempFolder_)
        text = tempFolder_->string();
    else if (const auto folder = kestra::platform::TempFolder())
        text = folder->string();
    if (!text.empty() && text.back() != '/') text += '/';
    return text;
}

// ---- reading and writing files

bool CConfig::ReadSettings(const std::filesystem::path& file, CIniFile& into, bool& missing, IniReadReport* report,
                           ReadRole role)
{
    std::string bytes;
    const auto result = kestra::ReadSettingsFile(*files_, file, bytes);
    missing = result == kestra::FileAccessResult::Missing;
    if (result == kestra::FileAccessResult::Ok) {
        into.LoadText(bytes, report);
        unreadable_.erase(file);
        FirstTimeUnreadable(file, false);
        return true;
    }
    if (!missing && role == ReadRole::Own) {
        // The file is there but would not open: its settings are not lost,
        // so it must not be replaced by the defaults this run works with.
        unreadable_.insert(file);
        if (FirstTimeUnreadable(file, true))
            Shell().ShowMessage(W("Не удалось прочитать файл настроек ") + kestra::platform::PathText(file) +
                                W(".\nИзменения настроек не будут в него записаны."));
    }
    return false;
}

bool CConfig::FirstTimeUnreadable(const std::filesystem::path& file, bool unreadable)
{
    // Once per run: each login's store reads the machine-wide file again,
    // and the trader is told of the same file once until it is read again.
    static std::mutex namedMutex;
    static std::set<std::filesystem::path> named;
    std::lock_guard lock(namedMutex);
    if (!unreadable) {
        named.erase(file);
        return false;
    }
    return named.insert(file).second;
}

bool CConfig::WriteSettings(const std::filesystem::path& file, const CIniFile& from, unsigned mode)
{
    if (unreadable_.contains(file)) return false;
    if (kestra::WriteSettingsFile(*files_, file, from.SaveText(), mode) == kestra::FileAccessResult::Ok) return true;
    Shell().ShowMessage(W("Не удалось сохранить файл настроек ") + kestra::platform::PathText(file));
    return false;
}

void CConfig::LoadMachineFile()
{
    CIniFile loaded;
    bool missing = false;
    if (ReadSettings(GetMachineFilePath(), loaded, missing)) {
        // Every machine file the terminal writes has its start-up section:
        // without it the bytes are not its settings, and none are taken.
        if (!loaded.FindSection(kStartup)) {
            NameLostMachineFile(true);
            return;
        }
        auto lock = WriteLock();
        machineFile_ = std::move(loaded);
        return;
    }
    if (missing) NameLostMachineFile(false);
}

void CConfig::NameLostMachineFile(bool damaged)
{
    const std::filesystem::path file = GetMachineFilePath();
    // A missing file is news only where users have worked: a new
    // installation has none yet.
    if (!damaged) {
        std::error_code ec;
        bool usersWorked = false;
        for (std::filesystem::directory_iterator it(GetConfigFolder(), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            usersWorked = usersWorked || (name.starts_with("_") && name.ends_with(".icf"));
        }
        if (!usersWorked) return;
    }
    // Once per run: the stores of later logins read the file the first one wrote.
    static std::mutex namedMutex;
    static std::set<std::filesystem::path> named;
    {
        std::lock_guard lock(namedMutex);
        if (!named.insert(file).second) return;
    }
    const std::string path = kestra::platform::PathText(file);
    Shell().ShowMessage((damaged ? W("Файл настроек ") + path + W(" повреждён и не прочитан.")
                                 : W("Не найден файл настроек ") + path + ".") +
                        W("\nФайлы настроек пользователей остаются без изменений, общие настройки терминала взяты по "
                          "умолчанию."));
}

void CConfig::SaveMachineFile()
{
    // A value named and defaulted is written as its default, unless it was
    // set anew meanwhile: the next start has nothing to name. Only a login's
    // store does so: the one of the program's start names what it reads to
    // no journal the trader sees, and the login reads it again.
    if (!userName_.empty()) {
        std::lock_guard repairs(machineNotesMutex_);
        auto lock = WriteLock();
        for (const auto& [where, texts] : machineRepairs_) {
            IniSection* section = machineFile_.FindSection(where.first);
            if (!section) continue;
            const auto it = section->values.find(where.second);
            if (it != section->values.end() && it->second == texts.first) it->second = texts.second;
        }
    }
    WriteSettings(GetMachineFilePath(), machineFile_, kestra::kNormalFileMode);
}

bool CConfig::LoadUserFile(int profileNumber)
{
    if (!HasUserFile(profileNumber)) {
        auto lock = WriteLock();
        userFile_ = CIniFile();
        return false;
    }
    const auto file = GetUserFilePath(profileNumber);
    // Read aside and swapped in at once: other threads read the user file meanwhile.
    CIniFile loaded;
    bool missing = false;
    IniReadReport report;
    const bool read = ReadSettings(file, loaded, missing, &report);
    const std::string damage = read ? DamageNote(FileSource(file), W("файл"), loaded, report) : std::string();
    {
        auto lock = WriteLock();
        userFile_ = std::move(loaded);
    }
    ForgetNamedValues();
    if (!damage.empty()) Data().AddJournalLine(damage);
    // The defaults replace a user's settings only where he has none: not
    // for a machine-wide file lost or damaged, not for a file that is there
    // but would not open.
    SetFirstStart(missing);
    return read;
}

// User files may hold passwords (database export), so only their owner reads them.
bool CConfig::SaveUserFileForProfile(int profileNumber)
{
    if (!HasUserFile(profileNumber)) return false;
    return WriteSettings(GetUserFilePath(profileNumber), userFile_, kestra::kPrivateFileMode);
}

bool CConfig::SaveUserFile()
{
    if (!explicitFile_.empty()) return WriteSettings(explicitFile_, userFile_, kestra::kPrivateFileMode);
    return SaveUserFileForProfile(profileNumber_);
}

bool CConfig::LoadExplicitFile() { return !explicitFile_.empty() && TakeSettingsFile(explicitFile_); }

bool CConfig::TakeSettingsFile(const std::filesystem::path& file)
{
    bool missing = false;
    std::optional<OfferedSettings> offered = ReadOfferedFile(file, missing);
    if (!offered) {
        if (missing) NameMissingOffered(file);
        return false;
    }
    TakeOffered(std::move(*offered));
    return true;
}

bool CConfig::TakeProfile(int profileNumber, bool makeCurrent)
{
    if (!HasUserFile(profileNumber)) return false;
    if (profileNumber == profileNumber_) {
        // The profile the trader works in: its file is what the save below
        // writes, his session itself, whether or not it was ever saved
        // before. Nothing is closed, read back over it or started afresh.
        SaveIfEnabled();
        if (makeCurrent) SetLastProfile(profileNumber);
        return true;
    }
    const std::filesystem::path file = GetUserFilePath(profileNumber);
    bool missing = false;
    std::optional<OfferedSettings> offered = ReadOfferedFile(file, missing);
    if (!offered) {
        // A profile never saved has no settings to import; chosen, it
        // starts from the defaults, as a new screen.
        if (!missing) return false;
        if (!makeCurrent) {
            NameMissingOffered(file);
            return false;
        }
        offered.emplace();
    }
    SaveIfEnabled();
    if (makeCurrent) {
        SetProfileNumber(profileNumber);
        SetLastProfile(profileNumber);
    }
    TakeOffered(std::move(*offered));
    SetFirstStart(missing);
    SetProfileId(GetStartupCfg());
    ReloadProfile(true);
    return true;
}

std::optional<CConfig::OfferedSettings> CConfig::ReadOfferedFile(const std::filesystem::path& file, bool& missing)
{
    CIniFile loaded;
    IniReadReport report;
    if (!ReadSettings(file, loaded, missing, &report, ReadRole::Offered)) {
        if (!missing)
            Shell().ShowMessage(W("Не удалось прочитать файл настроек ") + kestra::platform::PathText(file) +
                                W(": настройки не изменены."));
        return std::nullopt;
    }
    std::optional<OfferedSettings> offered = CheckOffered(std::move(loaded), report, FileSource(file), W("файл"));
    if (!offered)
        Shell().ShowMessage(W("Файл ") + kestra::platform::PathText(file) +
                            W(" не содержит настроек: настройки не изменены."));
    return offered;
}

// A file the terminal's own save could not have written is no settings
// file: taking it would put another program's keys, or nothing, in place
// of every setting the user has, and the next save would lose them.
std::optional<CConfig::OfferedSettings> CConfig::CheckOffered(CIniFile loaded, const IniReadReport& report,
                                                              const std::string& source, std::string_view noun)
{
    if (!IsSettingsFile(loaded)) return std::nullopt;
    OfferedSettings offered;
    offered.damage = DamageNote(source, noun, loaded, report);
    offered.file = std::move(loaded);
    return offered;
}

void CConfig::TakeOffered(OfferedSettings offered)
{
    {
        auto lock = WriteLock();
        userFile_ = std::move(offered.file);
    }
    ForgetNamedValues();
    if (!offered.damage.empty()) Data().AddJournalLine(offered.damage);
}

void CConfig::NameMissingOffered(const std::filesystem::path& file)
{
    Shell().ShowMessage(W("Файл настроек ") + kestra::platform::PathText(file) +
                        W(" не найден: настройки не изменены."));
}

std::string CConfig::FileSource(const std::filesystem::path& file)
{
    return W("Файл настроек ") + kestra::platform::PathText(file);
}

bool CConfig::IsSettingsFile(const CIniFile& file) { return file.HoldsAnyOf(AlwaysSavedKeys()); }

namespace {

// The sections every save of the main settings writes for that profile.
std::vector<std::string> AlwaysWrittenSections(const std::string& profileId)
{
    std::vector<std::string> sections(CConfig::kAlwaysSavedSections.begin(), CConfig::kAlwaysSavedSections.end());
    if (profileId != "0") {
        for (const char* name : {"MainWindow", "ExtraAccount", "MF"})
            sections.push_back(name + profileId);
    }
    return sections;
}

std::string SectionList(const std::vector<std::string>& names)
{
    std::string list;
    for (const auto& name : names) {
        if (!list.empty()) list += ", ";
        list += name.empty() ? W("начало файла") : "[" + name + "]";
    }
    return list;
}

}  // namespace

std::string CConfig::DamageNote(const std::string& source, std::string_view noun, const CIniFile& loaded,
                                const IniReadReport& report)
{
    if (report.Whole()) return {};
    if (!loaded.HoldsAnyValue()) return source + W(" повреждён: настройки из него не прочитаны.");
    std::string note = source + W(" прочитан не полностью");
    if (!report.unreadIn.empty()) note += W(": не прочитаны строки в ") + SectionList(report.unreadIn);
    if (report.cut)
        note += "; " + std::string(noun) + W(" обрывается в ") + SectionList({report.cutIn}) +
                W(", всё после этого места потеряно");
    std::vector<std::string> lost;
    const IniSection* startup = loaded.FindSection(kStartup);
    std::string id = startup ? IniSectionGet(*startup, "cfg", "1") : "1";
    if (!IsScreenId(id)) id = "1";
    for (const auto& name : AlwaysWrittenSections(id))
        if (!loaded.FindSection(name)) lost.push_back(name);
    if (!lost.empty()) note += W("; нет разделов ") + SectionList(lost);
    return note + ".";
}

void CConfig::NameUntakenValues(const std::vector<std::string>& notes)
{
    for (const auto& note : UnnamedValues(notes))
        Data().AddJournalLine(note);
}

void CConfig::ForgetNamedValues()
{
    std::lock_guard lock(namedValuesMutex_);
    namedValues_.clear();
}

std::vector<std::string> CConfig::UnnamedValues(std::vector<std::string> notes)
{
    std::lock_guard lock(namedValuesMutex_);
    std::erase_if(notes, [this](const std::string& note) { return !namedValues_.insert(note).second; });
    return notes;
}

void CConfig::SaveIfEnabled()
{
    if (!main_.saveOnClose) return;
    SaveMainSettings(true);
    SaveUserFile();
}

void CConfig::ReplaceUserFile(CIniFile file)
{
    {
        auto lock = WriteLock();
        userFile_ = std::move(file);
    }
    ForgetNamedValues();
}

void CConfig::SetSectionSave(std::string_view section, bool save)
{
    auto lock = WriteLock();
    userFile_.GetSection(section).save = save;
}

// ---- typed accessors

void CConfig::SetString(std::string_view section, std::string_view key, std::string_view text, CIniFile* file)
{
    auto lock = WriteLock();
    (file ? *file : userFile_).SetValue(section, key, text);
}

void CConfig::SetInt(std::string_view section, std::string_view key, int value, CIniFile* file)
{
    SetString(section, key, std::to_string(value), file);
}

std::string CConfig::GetString(std::string_view section, std::string_view key, std::string_view def,
                               const CIniFile* file) const
{
    std::shared_lock lock(stateMutex_);
    return (file ? *file : userFile_).GetValue(section, key, def);
}

std::string CConfig::GetStringWithFallback(std::string_view section, std::string_view key, std::string_view fallback,
                                           std::string_view def) const
{
    std::shared_lock lock(stateMutex_);
    return ReadString(userFile_.FindSection(section), userFile_.FindSection(fallback), key, def);
}

void CConfig::PutInt(IniSection& section, std::string_view key, int value)
{
    PutString(section, key, std::to_string(value));
}

void CConfig::PutString(IniSection& section, std::string_view key, std::string_view text)
{
    section.values.insert_or_assign(std::string(key), std::string(text));
}

namespace {
const std::string* FindKey(const IniSection* first, const IniSection* second, std::string_view key)
{
    for (const IniSection* section : {first, second}) {
        if (!section) continue;
        const auto it = section->values.find(key);
        if (it != section->values.end()) return &it->second;
    }
    return nullptr;
}
}  // namespace

std::string CConfig::ReadString(const IniSection* first, const IniSection* second, std::string_view key,
                                std::string_view def)
{
    const std::string* value = FindKey(first, second, key);
    return value ? *value : std::string(def);
}

void CConfig::JoinMap(const std::map<std::string, std::string>& map, std::string& out, char separator)
{
    for (const auto& [key, value] : map) {
        out.append(key).push_back(separator);
        out.append(value).push_back(separator);
    }
}

void CConfig::SplitToMap(std::string_view text, std::map<std::string, std::string>& map, char separator)
{
    std::string rest(text);
    while (!rest.empty()) {
        std::string key = CutToken(rest, separator);
        std::string value = CutToken(rest, separator);
        if (!key.empty()) map.insert_or_assign(std::move(key), std::move(value));
    }
}

// ---- user and login flags

void CConfig::SetAccountType(std::string type)
{
    auto lock = WriteLock();
    accountType_ = std::move(type);
}

std::string CConfig::GetAccountType() const
{
    std::shared_lock lock(stateMutex_);
    return accountType_;
}

bool CConfig::RepoAccessForRole(std::string_view role, std::string_view repoParameter)
{
    if (role == "FIRMA" || role == "BROKR") return true;
    if (role == "CLIEN" || role == "SUBRK") return repoParameter == "1";
    return false;
}

// ---- profiles and start-up values

std::string CConfig::GetProfileNames() const
{
    std::string names = GetString(kStartup, "ProfilesNames_" + userName_, {}, &machineFile_);
    if (names.empty()) {
        for (int i = 0; i <= kMaxProfileNumber; ++i)
            names += FormatStr("%s %d\t", W("Настройка").c_str(), i);
    }
    return names;
}

void CConfig::SetProfileNames(std::string_view names)
{
    SetString(kStartup, "ProfilesNames_" + userName_, names, &machineFile_);
}

// The machine-wide file's numbers are read by the same rule as the user
// file's: a value that is not a number or lies outside its limits is named
// once and its default taken.
int CConfig::ReadMachineSetting(std::string_view section, const kestra::StoredSetting& setting) const
{
    return static_cast<int>(ReadMachineValue(section, setting));
}

double CConfig::ReadMachineValue(std::string_view section, const kestra::StoredSetting& setting) const
{
    std::vector<std::string> notes;
    double value = 0;
    std::string untaken;
    {
        std::shared_lock lock(stateMutex_);
        const IniSection* values = machineFile_.FindSection(section);
        kestra::StoredValueReader reader(values, section);
        value = reader.Read(setting);
        notes = reader.TakeNotes();
        if (!notes.empty()) untaken = IniSectionGet(*values, setting.key);
    }
    if (notes.empty()) return value;
    kestra::IConfigDataStore& data = services_.data ? *services_.data : NullData();
    std::lock_guard lock(machineNotesMutex_);
    machineRepairs_[{std::string(section), std::string(setting.key)}] = {untaken,
                                                                         kestra::FormatStoredValue(setting, value)};
    for (const auto& note : notes)
        if (namedMachineValues_.insert(note).second) data.AddJournalLine(note);
    return value;
}

int CConfig::GetLastProfile() const
{
    return ReadMachineSetting(kStartup, {"LastProfile", kestra::SettingType::Integer, 0, kMaxProfileNumber, 0});
}

void CConfig::SetLastProfile(int profileNumber) { SetInt(kStartup, "LastProfile", profileNumber, &machineFile_); }
std::string CConfig::GetLastNetProfile() const { return GetString(kStartup, "LastNetProfile", {}, &machineFile_); }
void CConfig::SetLastNetProfile(std::string_view name) { SetString(kStartup, "LastNetProfile", name, &machineFile_); }
std::string CConfig::GetLastDir() const { return GetString(kStartup, "m_sLastDir", {}, &machineFile_); }
void CConfig::SetLastDir(std::string_view folder) { SetString(kStartup, "m_sLastDir", folder, &machineFile_); }
int CConfig::GetMFScroll() const { return ReadMachineSetting("startup", kestra::FlagSetting("MFScroll", true)); }
void CConfig::SetMFScroll(int value) { SetInt("startup", "MFScroll", value, &machineFile_); }
bool CConfig::IsFirstStart() const
{
    const std::string key = "FirstStart_" + userName_;
    return ReadMachineSetting(kStartup, kestra::FlagSetting(key, true)) != 0;
}
void CConfig::SetFirstStart(bool first) { SetInt(kStartup, "FirstStart_" + userName_, first ? 1 : 0, &machineFile_); }
bool CConfig::IsScreenId(std::string_view id)
{
    return id.size() == 1 && ((id[0] >= '0' && id[0] <= '9') || id[0] == 'A');
}

std::string CConfig::GetStartupCfg()
{
    constexpr std::string_view kDefaultScreen = "1";
    std::optional<std::string> stored;
    {
        std::shared_lock lock(stateMutex_);
        if (const IniSection* section = userFile_.FindSection(kStartup)) {
            const auto it = section->values.find("cfg");
            if (it != section->values.end()) stored = it->second;
        }
    }
    if (!stored) return std::string(kDefaultScreen);
    if (IsScreenId(*stored)) return *stored;
    // A screen suffix the menu cannot choose would name sections of its own
    // and leave the trader's screen unread.
    NameUntakenValues({kestra::StoredTextNote(kStartup, "cfg", *stored,
                                              W("не является номером экрана (от 0 до 9 или A), взят экран 1"))});
    SetStartupCfg(kDefaultScreen);
    return std::string(kDefaultScreen);
}
void CConfig::SetStartupCfg(std::string_view id) { SetString(kStartup, "cfg", id); }

void CConfig::ReadStartupFlags()
{
    productVersion_ = kestra::ProgramVersion().ToString();
    firstRun_ = ReadMachineSetting(kStartup, kestra::FlagSetting("First", true)) != 0;
    SetInt(kStartup, "First", 0, &machineFile_);
    notifyAlways_ = ReadMachineSetting(kStartup, kestra::FlagSetting("NotifyAlways", true)) != 0;
    // The whole days of an OLE date (days since 1899-12-30) of the last
    // offer: from day 0, the default (no offer yet; the program never writes
    // an earlier day), to 2958465, 9999-12-31, the last day of the OLE
    // calendar. Beyond it no offer was ever made, and the weekly reminder
    // would be held back for good.
    lastNotifyDate_ =
        std::floor(ReadMachineValue(kStartup, {"LastNotifyDate", kestra::SettingType::Real, 0, 2958465, 0}));
    lastNotifyVersion_ = GetString(kStartup, "LastNotifyVersion", {}, &machineFile_);
    // Read at the start by the main window; read here as well, so that a
    // value not taken is named with the others and written back.
    GetMFScroll();
}

void CConfig::SetUpdateReminder(bool notifyAlways, long lastNotifyDate, std::string_view version)
{
    notifyAlways_ = notifyAlways;
    lastNotifyDate_ = static_cast<double>(lastNotifyDate);
    lastNotifyVersion_ = std::string(version);
    SetInt(kStartup, "NotifyAlways", notifyAlways ? 1 : 0, &machineFile_);
    SetString(kStartup, "LastNotifyDate", std::to_string(lastNotifyDate), &machineFile_);
    SetString(kStartup, "LastNotifyVersion", version, &machineFile_);
}

std::string CConfig::AddProfileSuffix(std::string_view section, bool noSuffix) const
{
    std::string name(section);
    if (!noSuffix) name += profileId_;
    return name;
}

bool CConfig::CanSaveProfile(bool windowFlag, bool closing) const
{
    const bool standard = profileId_ == "0";
    if (windowFlag) return closing ? main_.saveOnClose : true;
    return closing ? main_.saveOnClose && !standard : !standard;
}
