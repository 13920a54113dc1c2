// The terminal's settings store: the machine-wide file "Config/main.icfm",
// the logged-in user's file "Config/_<login>_<profile>.icf", the profiles,
// the main settings, window settings and layout, locally kept tables and the
// reading of network profiles. One exists at a time, replaced at each login.
// The UI thread alone changes the two files, the main settings and the account
// type, under the state lock; the data store's worker and the session's
// threads read them through the locked accessors (GetString,
// GetStringWithFallback, ReadMain, GetRefreshTime, GetAccountType,
// RestoreLocalTable). GetUserFile(), GetMachineFile() and Main() hand out the
// objects themselves and are for the UI thread only.
#pragma once
#include "terminal/core/ConfigFiles.h"
#include "terminal/core/ConfigServices.h"
#include "terminal/core/GrainPurchase.h"
#include "terminal/core/IniFile.h"
#include "terminal/core/MainSettings.h"
#include "terminal/core/NetProfile.h"
#include "terminal/core/WindowLayout.h"
#include "terminal/core/WindowSettings.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestra {
class RiskPlugin;
class IProgramLauncher;
}  // namespace kestra

namespace kestra {
// Where a settings store lives and what it talks to.
struct ConfigEnvironment {
    std::filesystem::path programFolder;  // empty: the current directory
    ConfigServices services;
    ISettingsFileAccess* files = nullptr;             // null: the real files, locked
    std::optional<std::filesystem::path> tempFolder;  // unset: the shared temporary folder
    bool loadRiskPlugin = true;
};
}  // namespace kestra

// The optional risk plug-in's entry: transaction text, aspect text, result out.
extern "C" typedef void CalcRisksFn(const char* transaction, const char* aspect, int* result);

class CConfig {
public:
    using Environment = kestra::ConfigEnvironment;

    static constexpr int kMaxProfileNumber = 5;
    static constexpr std::size_t kMaxLastNicks = 10;
    static constexpr std::string_view kRiskPluginFile = "CalcRisks.so";
    static constexpr std::string_view kRiskPluginEntry = "CalcRisks";

    CConfig() : CConfig(Environment{}) {}
    explicit CConfig(Environment env);
    // Stops the feed server, frees the risk plug-in and writes the machine file.
    ~CConfig();
    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;

    // ---- services, folders and files
    kestra::ConfigServices& Services() { return services_; }
    const std::filesystem::path& GetProgramFolder() const { return programFolder_; }
    std::filesystem::path GetConfigFolder() const { return programFolder_ / "Config"; }
    std::filesystem::path GetNetProfilesFolder() const { return programFolder_ / "NetProfiles"; }
    std::filesystem::path GetLogsFolder() const { return programFolder_ / "Logs"; }
    std::filesystem::path GetArchiveFolder() const { return programFolder_ / "Archive"; }
    std::filesystem::path GetMachineFilePath() const { return GetConfigFolder() / "main.icfm"; }
    // Empty when the login name cannot be part of a file name.
    std::filesystem::path GetUserFilePath(int profileNumber) const;
    CIniFile& GetUserFile() { return userFile_; }
    const CIniFile& GetUserFile() const { return userFile_; }
    CIniFile& GetMachineFile() { return machineFile_; }
    const CIniFile& GetMachineFile() const { return machineFile_; }
    // Puts another user file in place of this one at once (UI thread).
    void ReplaceUserFile(CIniFile file);
    // Whether a section of the user file is written when it is saved (UI thread).
    void SetSectionSave(std::string_view section, bool save);
    // The shared temporary folder with a trailing '/', empty when there is none.
    std::string GetTempFolderText() const;

    // ---- typed accessors (the user file unless another is given)
    void SetString(std::string_view section, std::string_view key, std::string_view text, CIniFile* file = nullptr);
    void SetInt(std::string_view section, std::string_view key, int value, CIniFile* file = nullptr);
    std::string GetString(std::string_view section, std::string_view key, std::string_view def = {},
                          const CIniFile* file = nullptr) const;
    std::string GetStringWithFallback(std::string_view section, std::string_view key, std::string_view fallback,
                                      std::string_view def = {}) const;
    static void PutInt(IniSection& section, std::string_view key, int value);
    static void PutString(IniSection& section, std::string_view key, std::string_view text);
    // The text from the first map that has the key, else the default; null
    // maps count as missing. A number is read by its row's rule
    // (kestra::StoredValueReader), never from the bare text.
    static std::string ReadString(const IniSection* first, const IniSection* second, std::string_view key,
                                  std::string_view def = {});
    // Appends key, separator, value, separator for every pair.
    static void JoinMap(const std::map<std::string, std::string>& map, std::string& out, char separator);
    // Cuts key and value alternately until the text is empty; pairs with an empty key are dropped.
    static void SplitToMap(std::string_view text, std::map<std::string, std::string>& map, char separator);

    // ---- user and login flags
    void SetUserName(std::string name) { userName_ = std::move(name); }
    const std::string& GetUserName() const { return userName_; }
    void SetAccountType(std::string type);
    std::string GetAccountType() const;
    // The REPO flag: 1 for roles "FIRMA" and "BROKR", for "CLIEN" and "SUBRK"
    // the login's "Repo" being "1", else 0.
    static bool RepoAccessForRole(std::string_view role, std::string_view repoParameter);
    void SetRepoAccess(bool on) { repoAccess_ = on; }
    bool HasRepoAccess() const { return repoAccess_; }
    // Set by the data store from its RTS and FORTS reference tables.
    void SetRtsAvailable(bool on) { rtsAvailable_ = on; }
    bool IsRtsAvailable() const { return rtsAvailable_; }
    void SetFortsAvailable(bool on) { fortsAvailable_ = on; }
    bool IsFortsAvailable() const { return fortsAvailable_; }
    // The grain purchase-form window's choices (UI thread; kept for the run only).
    SGrainPurchase& GrainPurchase() { return grainPurchase_; }
    const SGrainPurchase& GrainPurchase() const { return grainPurchase_; }

    // ---- profiles and start-up values
    std::string GetProfileNames() const;
    void SetProfileNames(std::string_view names);
    int GetLastProfile() const;
    void SetLastProfile(int profileNumber);
    std::string GetLastNetProfile() const;
    void SetLastNetProfile(std::string_view name);
    std::string GetLastDir() const;
    void SetLastDir(std::string_view folder);
    int GetMFScroll() const;
    void SetMFScroll(int value);
    bool IsFirstStart() const;
    void SetFirstStart(bool first);
    // The screen the user file names ("Startup"/"cfg"): "0" to "9" or "A",
    // "1" when none is named. Any other text is named once in the journal,
    // and "1" takes its place, in the file too.
    std::string GetStartupCfg();
    void SetStartupCfg(std::string_view id);
    static bool IsScreenId(std::string_view id);
    void ReadStartupFlags();
    bool IsFirstRun() const { return firstRun_; }
    bool IsNotifyAlways() const { return notifyAlways_; }
    double GetLastNotifyDate() const { return lastNotifyDate_; }
    const std::string& GetLastNotifyVersion() const { return lastNotifyVersion_; }
    // The update reminder after an offer: the copies read at start and the
    // machine file's "NotifyAlways", "LastNotifyDate" and "LastNotifyVersion".
    void SetUpdateReminder(bool notifyAlways, long lastNotifyDate, std::string_view version);
    const std::string& GetProductVersion() const { return productVersion_; }

    int GetProfileNumber() const { return profileNumber_; }
    void SetProfileNumber(int number) { profileNumber_ = number; }
    const std::string& GetProfileId() const { return profileId_; }
    void SetProfileId(std::string id) { profileId_ = std::move(id); }
    std::string AddProfileSuffix(std::string_view section, bool noSuffix = false) const;
    bool CanSaveProfile(bool windowFlag, bool closing) const;

    // ---- user files and profile switches
    // Loads the user file of that profile. The login is the user's first
    // start exactly when the file is missing (whatever the machine-wide file
    // says); one that exists but stays unreadable is reported and never
    // saved over.
    bool LoadUserFile(int profileNumber);
    bool SaveUserFileForProfile(int profileNumber);
    bool SaveUserFile();
    void SetExplicitFile(std::filesystem::path file) { explicitFile_ = std::move(file); }
    const std::filesystem::path& GetExplicitFile() const { return explicitFile_; }
    // False, with the user told, when the file is missing, unreadable or
    // holds no settings: the settings stay as they were.
    bool LoadExplicitFile();
    // «Выбрать» (makeCurrent) and «Импортировать» of another profile: saves
    // when saving at close is on, takes that profile's file and re-applies
    // it. A file that is there but unreadable or no settings file, and for
    // an import a file that is missing, is refused with the user told:
    // nothing is saved, nothing changes. A profile chosen that was never
    // saved starts from the defaults. Either road on the current profile
    // keeps the session as it is: it is saved (when saving at close is on),
    // and nothing is closed or read back.
    bool TakeProfile(int profileNumber, bool makeCurrent);
    // The sections every save of the main settings writes, whatever the
    // screen: a file the terminal's own save wrote holds them.
    static constexpr std::array<std::string_view, 3> kAlwaysSavedSections = {"MainWindow", "MetaStock", "SecSpectator"};
    // The keys the save of the main settings writes in those sections.
    static std::span<const IniKey> AlwaysSavedKeys();
    // Whether the file is one the terminal's own save could have written: it
    // holds one of those keys in its section. Another program's file (one
    // with a "MainWindow" section of its own keys too), random bytes or an
    // empty file is no settings file and is never taken.
    static bool IsSettingsFile(const CIniFile& file);
    void SaveIfEnabled();
    // What a profile's windows do with those open: a switch the trader
    // chooses closes them; the settings of a first login, read while he
    // may already have opened windows of his own, add theirs to them.
    enum class OpenWindows { Close, Keep };
    void SwitchProfile(const std::string& id, bool reloadTables, OpenWindows open = OpenWindows::Close);
    void ReloadProfile(bool reloadTables, OpenWindows open = OpenWindows::Close);
    // False when the explicit file was refused: nothing was reloaded.
    bool ReloadUserFile(bool reloadTables);
    bool LoadServerProfile(const std::string& name, OpenWindows open = OpenWindows::Close);
    void DeleteProfileSections();

    // ---- other services
    void ShowSettingsWindow(std::string_view page);
    // The help address of a topic on that server; empty for topics without one.
    static std::string WebHelpAddress(int topic, std::string_view serverHost);
    void ShowWebHelp(int topic);
    void ShowWebHelp(int topic, kestra::IProgramLauncher& launcher);
    void SetMetaStockFeed(bool on);
    bool IsMetaStockFeedRunning() const { return feedRunning_; }
    void SetRefreshTime(int milliseconds);
    int GetRefreshTime() const { return ReadMain(&SMainSettings::refreshTimeMs); }
    void StartBoost();
    int SelectCertificate();
    void SetCertificateMarker(int marker) { certificateMarker_ = marker; }
    int GetCertificateMarker() const { return certificateMarker_; }
    void SetSigningAllowed(bool allowed) { signingAllowed_ = allowed; }
    bool IsSigningAllowed() const { return signingAllowed_; }
    // The two ways of signing orders: "SignTrans" (a certificate of the
    // store) and "SignTransWithMessagePro".
    enum class SigningWay { Certificate, MessagePro };
    // The trader's own choice (the interface page): in effect at once, and
    // what the save writes.
    void ChooseSigning(SigningWay way, bool on);
    // Signing switched off for the rest of this store's run (a signing that
    // failed, no certificate chosen, no key set up): orders go unsigned
    // until the trader chooses again, but the save keeps writing his own
    // choice, so the next start signs again (and tells again why not).
    void HoldSigningOff(SigningWay way);
    // The MetaStock export list. Not locked: the UI thread alone uses it.
    std::vector<MetaStockExportEntry>& GetExportList() { return exportList_; }
    MetaStockExportEntry* FindExportItem(std::string_view chartName);
    bool AddExportItem(std::string_view name, std::string_view symbol, int exportOn);
    bool RemoveExportItem(std::string_view name);
    // Held by a table's Excel export (before the table's rows lock) so those exports run one at a time.
    std::mutex& GetExportLock() { return exportMutex_; }
    // The recent nick names, oldest first.
    std::vector<std::string> GetLastNicks() const;
    // Moves a used name to the end of the list, dropping the oldest beyond ten.
    void UseNickName(const std::string& name);
    // The risk plug-in's entry, null when it is not installed.
    CalcRisksFn* GetCalcRisks() const;
    void OnSessionStart() {}
    void OnOrderFormOption() {}

    // ---- main settings
    // The main settings themselves, for the UI thread (the only one that changes them).
    SMainSettings& Main() { return main_; }
    const SMainSettings& Main() const { return main_; }
    // One main setting read under the state lock: what other threads use.
    template <class T>
    T ReadMain(T SMainSettings::*member) const
    {
        std::shared_lock lock(stateMutex_);
        return main_.*member;
    }
    // Changes one main setting under the state lock (UI thread), for settings other threads read.
    template <class T, class V>
    void WriteMain(T SMainSettings::*member, V&& value)
    {
        std::unique_lock lock(stateMutex_);
        main_.*member = std::forward<V>(value);
    }
    void LoadMainSettings(bool restorePlacement);
    int SaveMainSettings(bool closing);
    void LoadQuoteColors(bool defaults);
    void SaveQuoteColors();
    void ApplySpeedIndicator();
    void LoadExtraAccounts();
    // Names in the journal each stored value a reader did not take (its
    // default stands in), once for each reading of the user file.
    void NameUntakenValues(const std::vector<std::string>& notes);
    // The notes not named since the user file was last read, now counted as
    // named: for a thread that may not write the journal where it reads.
    std::vector<std::string> UnnamedValues(std::vector<std::string> notes);
    // A user file read anew names its values again.
    void ForgetNamedValues();
    // A number of the machine-wide file, by its row's rule; what is not
    // taken is named once for the life of the store.
    int ReadMachineSetting(std::string_view section, const kestra::StoredSetting& setting) const;
    double ReadMachineValue(std::string_view section, const kestra::StoredSetting& setting) const;

    // Hands the stored alert rules to the alert engine: once per login, when
    // the data is ready. From then on saving writes the engine's rules.
    void LoadAlertRules();

    // ---- table, chart and news window settings
    void SetSystemLook(const SSystemLook& look) { look_ = look; }
    const SSystemLook& GetSystemLook() const { return look_; }
    SWindowSections SectionsFor(const IConfigDocument& doc, bool useTemplate) const;
    void LoadTableSettings(IConfigDocument& doc, bool fromTemplate);
    void SaveTableSettings(IConfigDocument& doc, bool closing, bool asTemplate);
    void SetDefaultTableColors(TableColors& colors) const;
    void SaveResizeTable(IConfigDocument& doc);
    STableWindowSettings DefaultTableWindowSettings(std::string_view tableName,
                                                    std::vector<SColumnLayout> columns) const;
    // `notes` (when given) gets the words naming each stored value not taken.
    STableWindowSettings ReadTableWindowSettings(const SWindowSections& sections, std::string_view tableName,
                                                 std::vector<SColumnLayout> columns,
                                                 std::string_view requestParameter = {},
                                                 std::vector<std::string>* notes = nullptr) const;
    // Step one writes the plain section, step two the own section.
    void WriteTableWindowSettings(const STableWindowSettings& settings, const SWindowSections& sections,
                                  bool writePlain, bool writeOwn, bool asTemplate);

    // ---- window layout
    void LoadWindowPlacement(IPlacementWindow& window, std::string_view own, std::string_view fallback);
    void SaveWindowPlacement(IPlacementWindow& window, std::string_view section);
    void SaveDialogWindow(IFrameWindow& frame, std::string_view section);
    void RestoreDialogWindow(IFrameWindow& frame, std::string_view section, std::string_view fallback);
    void SaveDocsLayout(bool closing, bool noSuffix);
    void RestoreDocsLayout(bool noSuffix);
    // Opens the window of a layout item; false for a kind no window has.
    bool OpenLayoutDocument(const std::string& kind, const std::string& name);
    // The main window's rectangle text read at start.
    const std::string& GetStartupRect() const { return startupRect_; }

    // ---- locally kept tables
    // The reference tables whose filter marks are kept ("accounts" is saved only).
    static const std::array<std::string_view, 13>& LocalFilterTables();
    void SaveLocalTable(const kestra::ISettingsRowSet& rows);
    void SaveLocalTables();
    // Returns the journal lines for marks that were no flag, not named
    // before: the caller adds them once it holds no lock of the rows.
    std::vector<std::string> RestoreLocalTable(kestra::ISettingsRowSet& rows);
    void RestoreLocalTables();
    void SaveTableRows(const kestra::ISettingsRowSet& rows, std::string_view section);
    void LoadTableRows(kestra::ISettingsRowSet& rows, std::string_view section);
    // The "data" form: per row its key, 0x01, each column's text and 0x01, then 0x02 0x01.
    static std::string FormatTableRows(const kestra::ISettingsRowSet& rows);
    // Reads the rows of the form; the text of a last row that stops before
    // its end (0x02) is not taken and returned.
    static std::vector<std::string> ParseTableRows(std::string_view text, kestra::ISettingsRowSet& rows);

    // ---- network profile
    // Reads the profile into `profile`; true when it yields a main server
    // group. When it names an archive server, the downloader's settings file
    // is written into the shared temporary folder.
    bool LoadNetProfile(const std::filesystem::path& file, SNetProfile& profile);

private:
    // A file the store works with that exists but would not open is named
    // once per run and never saved over. One offered in place of the
    // settings is only refused by its caller: nothing was taken from it,
    // and what the session holds is saved as before.
    enum class ReadRole { Own, Offered };
    bool ReadSettings(const std::filesystem::path& file, CIniFile& into, bool& missing, IniReadReport* report = nullptr,
                      ReadRole role = ReadRole::Own);
    // Settings read to take the place of the session's, checked, with the
    // journal's words for what of them was lost.
    struct OfferedSettings {
        CIniFile file;
        std::string damage;
    };
    // The one check every file or scheme passes before it becomes the
    // session's settings (IsSettingsFile); nullopt when it fails.
    static std::optional<OfferedSettings> CheckOffered(CIniFile loaded, const IniReadReport& report,
                                                       const std::string& source, std::string_view noun);
    // A file read and checked: nullopt, with the user told, when it is
    // unreadable or no settings file; nullopt and `missing` set, with
    // nothing said, when it is not there.
    std::optional<OfferedSettings> ReadOfferedFile(const std::filesystem::path& file, bool& missing);
    // Puts settings that passed the check in place of the session's.
    void TakeOffered(OfferedSettings offered);
    // A file read, checked and taken; false, with the user told, when it is
    // missing, unreadable or no settings file.
    bool TakeSettingsFile(const std::filesystem::path& file);
    void NameMissingOffered(const std::filesystem::path& file);
    // The journal's words for settings read only in part (which sections
    // were lost); empty for settings read whole. `source` names them ("Файл
    // настроек …"), `noun` says what was cut ("файл").
    static std::string DamageNote(const std::string& source, std::string_view noun, const CIniFile& loaded,
                                  const IniReadReport& report);
    static std::string FileSource(const std::filesystem::path& file);
    bool WriteSettings(const std::filesystem::path& file, const CIniFile& from, unsigned mode);
    void LoadMachineFile();
    void SaveMachineFile();
    // Whether an unreadable file is news: true the first time in the run
    // (`unreadable`); a file read again is forgotten (false).
    static bool FirstTimeUnreadable(const std::filesystem::path& file, bool unreadable);
    // A machine-wide file that is missing while users' files are there, or
    // that holds no settings of the terminal's, is named once per run.
    void NameLostMachineFile(bool damaged);
    kestra::IConfigShell& Shell();
    kestra::IConfigDataStore& Data();
    void LoadMainWindowKeys();
    void SaveMainWindowKeys();
    void ApplyFeedDecision(bool storedRunning);
    std::unique_lock<std::shared_mutex> WriteLock() { return std::unique_lock(stateMutex_); }

    kestra::ConfigServices services_;
    std::unique_ptr<kestra::ISettingsFileAccess> ownFiles_;
    kestra::ISettingsFileAccess* files_ = nullptr;
    std::filesystem::path programFolder_;
    std::optional<std::filesystem::path> tempFolder_;
    CIniFile userFile_;
    CIniFile machineFile_;
    std::filesystem::path explicitFile_;
    // Files that exist but could not be read: never saved over by this store.
    std::set<std::filesystem::path> unreadable_;
    // The stored values named since the user file was last read (the UI
    // thread and the data store's worker, which restores the filter marks).
    std::mutex namedValuesMutex_;
    std::set<std::string> namedValues_;
    mutable std::mutex machineNotesMutex_;  // guards the two below; taken before the state lock
    mutable std::set<std::string> namedMachineValues_;
    // Machine-wide values named and defaulted: (section, key) to the text
    // not taken and the default's text, which the save writes in its place.
    mutable std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> machineRepairs_;

    std::string userName_;
    std::string accountType_;
    std::string productVersion_;
    std::atomic<bool> repoAccess_{false};
    std::atomic<bool> rtsAvailable_{false};
    std::atomic<bool> fortsAvailable_{false};
    SGrainPurchase grainPurchase_;

    int profileNumber_ = -1;
    std::string profileId_ = "1";
    bool firstRun_ = true;
    bool notifyAlways_ = true;
    double lastNotifyDate_ = 0;
    std::string lastNotifyVersion_;

    SMainSettings main_;
    bool signingAllowed_ = true;
    // A way of signing the trader chose on, switched off for the run: the
    // save writes it on (guarded by the state lock).
    bool signTransHeldOff_ = false;
    bool messageProHeldOff_ = false;
    int certificateMarker_ = 0;
    bool feedRunning_ = false;
    std::uint64_t feedThreadId_ = 0;
    std::unique_ptr<kestra::RiskPlugin> riskPlugin_;
    std::map<std::string, std::string> localIndexDefaults_;
    std::vector<MetaStockExportEntry> exportList_;
    // Whether the alert engine holds this login's rules (LoadAlertRules ran):
    // until then the engine holds at most rules made before the stored ones
    // were read, and the stored text is written back as it was.
    // The login name could not name a settings file; the user was told once.
    bool userFileRefused_ = false;
    // False, with the user told once, when the login name cannot be part of
    // the user file's name.
    bool HasUserFile(int profileNumber);
    bool alertRulesLoaded_ = false;
    std::string alertRulesText_;  // "SecSpectator"/"Notifications" as last read
    std::string startupRect_;
    SSystemLook look_;

    // Guards userFile_, machineFile_, main_ and accountType_; never held while
    // calling the shell, the session, the alerts or the data store.
    mutable std::shared_mutex stateMutex_;
    // Lock order: the export lock comes before a table's rows lock.
    mutable std::mutex nickMutex_;  // guards lastNicks_ (changed on the notify thread)
    std::vector<std::string> lastNicks_;
    std::mutex exportMutex_;
};
