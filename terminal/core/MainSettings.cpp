// Loading and saving the main settings: the terminal-wide options, the
// profile's window options, MetaStock, alerts, remembered order values, the
// order pocket and the recent nick names.
#include "terminal/core/MainSettings.h"

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

constexpr std::string_view kMainWindow = "MainWindow";
constexpr std::string_view kMetaStock = "MetaStock";
constexpr std::string_view kSpectator = "SecSpectator";
constexpr std::string_view kAccountGroups = "AccountGroups";
constexpr char kMapSeparator = '\x02';
constexpr char kPocketSeparator = '\x01';

struct StampKey {
    kestra::MessageStamp which;
    std::string_view key;
    std::string SMainSettings::*member;
};
constexpr StampKey kStampKeys[] = {
    {kestra::MessageStamp::System, "LastMessageTime", &SMainSettings::lastMessageTime},
    {kestra::MessageStamp::User, "LastUserMessageTime", &SMainSettings::lastUserMessageTime},
    {kestra::MessageStamp::Broadcast, "LastBCMessageTime", &SMainSettings::lastBCMessageTime},
};

// The plain on/off options of "MainWindow" in the order they load.
struct FlagKey {
    std::string_view key;
    bool SMainSettings::*member;
    bool def;
};
constexpr FlagKey kOrderFlags[] = {
    {"SubmitFlag", &SMainSettings::submitFlag, true},
    {"AutoCloseOrder", &SMainSettings::autoCloseOrder, true},
    {"WndAlign", &SMainSettings::wndAlign, true},
    {"Boost", &SMainSettings::boost, true},
    {"DelayedOrders", &SMainSettings::delayedOrders, false},
    {"UserMsgShow", &SMainSettings::userMsgShow, true},
    {"HighlightOwnBids", &SMainSettings::highlightOwnBids, true},
    {"RevertBids", &SMainSettings::revertBids, false},
    {"KillOrderOnEdit", &SMainSettings::killOrderOnEdit, false},
};
constexpr FlagKey kDecodeFlags[] = {
    {"DecodeSeccode", &SMainSettings::decodeSeccode, true},
    {"DecodeSecboard", &SMainSettings::decodeSecboard, true},
    {"Replace_CP_BS", &SMainSettings::replaceCpBs, true},
};
constexpr FlagKey kSpectatorFlags[] = {
    {"ShowWindowOnAlert", &SMainSettings::showWindowOnAlert, false},
    {"ShowTableWindow", &SMainSettings::showTableWindow, false},
    {"PlaySoundOnAlert", &SMainSettings::playSoundOnAlert, true},
};

// The keys of the sections every save writes that the save and the load
// name one by one (the others come from the tables above and the stored
// settings' own rows). Every such key is listed once, in kNamedKeys: the
// save writes through these names and the settings check looks for them, so
// a key renamed here is renamed for both.
namespace key {
constexpr std::string_view kSignTrans = "SignTrans";
constexpr std::string_view kSignTransWithMessagePro = "SignTransWithMessagePro";
constexpr std::string_view kMessageProKeyContainer = "MessageProKeyContainer";
constexpr std::string_view kMessageProCertificateFile = "MessageProCertificateFile";
constexpr std::string_view kAutoLog = "AutoLog";
constexpr std::string_view kFeed = "MSDK";
constexpr std::string_view kOrderDefaults = "mapOD";
constexpr std::string_view kIndexDefaults = "mapIdxDef";
constexpr std::string_view kEmission = "mapEmission";
constexpr std::string_view kLastNicks = "LastNicks";
constexpr std::string_view kPocket = "Portfolio";
constexpr std::string_view kExportList = "ExportList";
constexpr std::string_view kAutoStartExport = "AutoStartExportOnStartup";
constexpr std::string_view kNotifications = "Notifications";
constexpr std::string_view kSoundPath = "SoundPath";
}  // namespace key

struct NamedKey {
    std::string_view section;
    std::string_view key;
};
constexpr NamedKey kNamedKeys[] = {
    {kMainWindow, key::kSignTrans},
    {kMainWindow, key::kSignTransWithMessagePro},
    {kMainWindow, key::kMessageProKeyContainer},
    {kMainWindow, key::kMessageProCertificateFile},
    {kMainWindow, key::kAutoLog},
    {kMainWindow, key::kFeed},
    {kMainWindow, key::kOrderDefaults},
    {kMainWindow, key::kIndexDefaults},
    {kMainWindow, key::kEmission},
    {kMainWindow, key::kLastNicks},
    {kMainWindow, key::kPocket},
    {kMetaStock, key::kExportList},
    {kMetaStock, key::kAutoStartExport},
    {kSpectator, key::kNotifications},
    {kSpectator, key::kSoundPath},
};

// The stored settings (each read by its page's rule) that every save writes, by section.
constexpr const kestra::StoredSetting* kMainWindowSettings[] = {
    &kestra::stored::kSpeedIndMin,   &kestra::stored::kSpeedIndMax,       &kestra::stored::kSubmitTimeout,
    &kestra::stored::kLastMsgShow,   &kestra::stored::kOrderIdxPriceCorr, &kestra::stored::kClrQuote,
    &kestra::stored::kQuoteBuy,      &kestra::stored::kQuoteBuyDark,      &kestra::stored::kQuoteSell,
    &kestra::stored::kQuoteSellDark,
};
constexpr const kestra::StoredSetting* kMetaStockSettings[] = {&kestra::stored::kChartCloseAction};

struct BarKey {
    kestra::MainBar bar;
    std::string_view key;
    bool SMainSettings::*member;
};
constexpr BarKey kBarKeys[] = {
    {kestra::MainBar::StatusBar, "StatusBar", &SMainSettings::statusBar},
    {kestra::MainBar::ToolBar, "ToolBar", &SMainSettings::toolBar},
    {kestra::MainBar::ToolBarChart, "ToolBarChart", &SMainSettings::toolBarChart},
};

void PutFlag(IniSection& section, std::string_view key, bool value) { CConfig::PutInt(section, key, value ? 1 : 0); }

// A stored number in the form its reader reads it.
void PutSetting(IniSection& section, const kestra::StoredSetting& setting, double value)
{
    CConfig::PutString(section, setting.key, kestra::FormatStoredValue(setting, value));
}

void LoadMap(const IniSection* section, std::string_view key, std::map<std::string, std::string>& map)
{
    map.clear();
    const std::string text = CConfig::ReadString(section, nullptr, key);
    if (!text.empty()) CConfig::SplitToMap(text, map, kMapSeparator);
}

void PutMap(IniSection& section, std::string_view key, const std::map<std::string, std::string>& map)
{
    std::string text;
    CConfig::JoinMap(map, text, kMapSeparator);
    CConfig::PutString(section, key, text);
}

}  // namespace

std::string FormatExportList(const std::vector<MetaStockExportEntry>& list)
{
    std::string text;
    for (const auto& e : list)
        text += FormatStr("%s:%s:%d;", e.chartName.c_str(), e.symbol.c_str(), e.exportOn);
    return text;
}

std::vector<MetaStockExportEntry> ParseExportList(std::string_view text, std::vector<std::string>* notes)
{
    std::vector<MetaStockExportEntry> list;
    std::string rest(text);
    while (!rest.empty()) {
        std::string entry = CutToken(rest, ';');
        const auto first = entry.find(':');
        const auto second = first == std::string::npos ? first : entry.find(':', first + 1);
        if (second == std::string::npos) continue;
        std::string name = entry.substr(0, first);
        // Named by the entry's chart, as a part of a stored value is.
        const std::string key = "ExportList/" + name;
        const kestra::StoredSetting mark = kestra::FlagSetting(key, false);
        const std::string markText = entry.substr(second + 1);
        const kestra::StoredValue read = kestra::ReadStoredValue(mark, markText, kMetaStock, notes);
        list.push_back({std::move(name), entry.substr(first + 1, second - first - 1), static_cast<int>(read.value)});
    }
    return list;
}

void CConfig::LoadQuoteColors(bool defaults)
{
    namespace st = kestra::stored;
    kestra::StoredValueReader r(defaults ? nullptr : userFile_.FindSection(kMainWindow), kMainWindow);
    SQuoteColors q;
    q.scheme = r.Int(st::kClrQuote);
    q.buy = r.Int(st::kQuoteBuy);
    q.buyDark = r.Int(st::kQuoteBuyDark);
    q.sell = r.Int(st::kQuoteSell);
    q.sellDark = r.Int(st::kQuoteSellDark);
    WriteMain(&SMainSettings::quoteColors, q);
    NameUntakenValues(r.TakeNotes());
}

void CConfig::SaveQuoteColors()
{
    auto lock = WriteLock();
    IniSection& s = userFile_.GetSection(kMainWindow);
    const auto& q = main_.quoteColors;
    namespace st = kestra::stored;
    PutSetting(s, st::kClrQuote, q.scheme);
    PutSetting(s, st::kQuoteBuy, q.buy);
    PutSetting(s, st::kQuoteBuyDark, q.buyDark);
    PutSetting(s, st::kQuoteSell, q.sell);
    PutSetting(s, st::kQuoteSellDark, q.sellDark);
}

void CConfig::ApplySpeedIndicator()
{
    if (main_.speedIndMin >= main_.speedIndMax) {
        auto lock = WriteLock();
        main_.speedIndMin = 0;
        main_.speedIndMax = 10;
    }
    Shell().SetSpeedIndicator(main_.speedIndMin * 1000, main_.speedIndMax * 1000, main_.speedIndMin * 1000);
}

void CConfig::LoadMainSettings(bool restorePlacement)
{
    const std::string profileSection = AddProfileSuffix(kMainWindow);
    if (restorePlacement) {
        if (IPlacementWindow* mainWindow = Shell().GetMainWindow())
            LoadWindowPlacement(*mainWindow, profileSection, kMainWindow);
    }
    // The sections are read from copies: the calls to the shell below run
    // dialogs (the certificate choice) with an event loop, during which the
    // user file may be replaced, and a pointer into it would dangle. The
    // changes to the main settings are made under the state lock, which is
    // released before each call to the shell, the session or the data store.
    const auto copyOf = [this](std::string_view name) {
        const IniSection* found = userFile_.FindSection(name);
        return found ? std::optional<IniSection>(*found) : std::nullopt;
    };
    const std::optional<IniSection> profileValues = copyOf(profileSection);
    const std::optional<IniSection> mainValues = copyOf(kMainWindow);
    const std::optional<IniSection> metaStockValues = copyOf(kMetaStock);
    namespace st = kestra::stored;
    const IniSection* p = profileValues ? &*profileValues : nullptr;
    const IniSection* m = mainValues ? &*mainValues : nullptr;
    const IniSection* ms = metaStockValues ? &*metaStockValues : nullptr;
    // Every stored number goes through the reader its page checks it with;
    // what it did not take is named once the settings are in place.
    kestra::StoredValueReader profileReader(p, profileSection);
    kestra::StoredValueReader mainReader(m, kMainWindow);
    kestra::StoredValueReader metaStockReader(ms, kMetaStock);
    for (const auto& b : kBarKeys) {
        const bool shown = profileReader.Flag(b.key, true);
        WriteMain(b.member, shown);
        Shell().ShowBar(b.bar, shown);
    }
    Shell().RecalcMainLayout();

    {
        auto lock = WriteLock();
        for (const auto& f : kDecodeFlags)
            main_.*f.member = mainReader.Flag(f.key, f.def);
        for (const auto& stamp : kStampKeys)
            main_.*stamp.member = ReadString(m, nullptr, stamp.key);
    }
    if (services_.session) {
        for (const auto& stamp : kStampKeys)
            services_.session->OfferMessageStamp(stamp.which, main_.*stamp.member);
    }

    if (profileId_ == "A") Shell().MaximizeMainWindow();

    if (signingAllowed_) {
        {
            auto lock = WriteLock();
            // A way switched off for the run stays off through a profile
            // switch or a settings load, unless the file read does not
            // choose it either.
            const bool signTrans = mainReader.Flag(key::kSignTrans, false);
            const bool messagePro = mainReader.Flag(key::kSignTransWithMessagePro, false);
            signTransHeldOff_ = signTransHeldOff_ && signTrans;
            messageProHeldOff_ = messageProHeldOff_ && messagePro;
            main_.signTrans = signTrans && !signTransHeldOff_;
            main_.signTransWithMessagePro = messagePro && !messageProHeldOff_;
            main_.certificateAuthorityFolder = ReadString(m, nullptr, "MessageProCertificateAuthorityStoragePath");
            if (main_.certificateAuthorityFolder.empty())
                main_.certificateAuthorityFolder = kestra::platform::PathText(programFolder_ / "CA");
            main_.messageProKeyContainer = ReadString(m, nullptr, key::kMessageProKeyContainer);
            main_.messageProCertificateFile = ReadString(m, nullptr, key::kMessageProCertificateFile);
        }
        if (main_.signTrans && certificateMarker_ == 0 && SelectCertificate() == 0) {
            HoldSigningOff(SigningWay::Certificate);
            Shell().ShowMessage(W("Подписывание заявок отключено, поскольку не был выбран сертификат!"));
        }
    }

    {
        auto lock = WriteLock();
        for (const auto& f : kOrderFlags)
            main_.*f.member = mainReader.Flag(f.key, f.def);
        main_.submitTimeout = mainReader.Int(st::kSubmitTimeout);
        main_.lastMsgShow = mainReader.Int(st::kLastMsgShow);
    }
    Shell().SetWindowSnapping(main_.wndAlign);

    LoadQuoteColors(false);

    std::vector<std::string> exportNotes;
    exportList_ = ParseExportList(ReadString(ms, nullptr, key::kExportList), &exportNotes);
    std::vector<std::string> spectatorNotes;
    {
        auto lock = WriteLock();
        // Seconds as a real number, kept in milliseconds.
        main_.refreshTimeMs = profileReader.Int(st::kRefreshTime);
        main_.onlyActiveOrders = profileReader.Flag("OnlyActiveOrders", false);
        main_.autoLog = mainReader.Flag(key::kAutoLog, true);
        main_.orderIdxPriceCorr = mainReader.Read(st::kOrderIdxPriceCorr);
        main_.saveOnClose = profileReader.Flag("SaveOnClose", true);
        main_.saveFilePath = ReadString(p, nullptr, "SaveFilePath", main_.saveFilePath);
        main_.speedIndMin = mainReader.Int(st::kSpeedIndMin);
        main_.speedIndMax = mainReader.Int(st::kSpeedIndMax);

        main_.autoStartExportOnStartup = metaStockReader.Flag(key::kAutoStartExport, false);
        main_.chartCloseAction = metaStockReader.Int(st::kChartCloseAction);

        const IniSection& spectator = userFile_.GetSection(kSpectator);
        alertRulesText_ = ReadString(&spectator, nullptr, key::kNotifications);
        kestra::StoredValueReader spectatorReader(&spectator, kSpectator);
        for (const auto& f : kSpectatorFlags)
            main_.*f.member = spectatorReader.Flag(f.key, f.def);
        spectatorNotes = spectatorReader.TakeNotes();
        main_.soundPath = ReadString(&spectator, nullptr, key::kSoundPath);

        LoadMap(m, key::kOrderDefaults, main_.mapOD);
        LoadMap(m, key::kEmission, main_.mapEmission);
    }

    if (kestra::ISettingsRowSet* groups = Data().FindRowSet(kAccountGroups)) LoadTableRows(*groups, kAccountGroups);

    auto* indexDefaults = Data().IndexOrderDefaults();
    LoadMap(m, key::kIndexDefaults, indexDefaults ? *indexDefaults : localIndexDefaults_);

    if (services_.data) {
        Data().ClearPocket();
        const std::string pocket = ReadString(m, nullptr, key::kPocket);
        // Each order is read where it stands: a pocket of many orders is
        // read in the time of its length.
        for (const std::string_view order : kestra::SplitAt(pocket, kPocketSeparator))
            if (!order.empty()) Data().AddPocketText(std::string(order));
        Shell().RefreshPocketView();
    }

    {
        std::string nicks = ReadString(m, nullptr, key::kLastNicks);
        std::lock_guard lock(nickMutex_);
        lastNicks_.clear();
        while (!nicks.empty() && lastNicks_.size() < kMaxLastNicks) {
            std::string nick = CutToken(nicks, '\t');
            if (!nick.empty()) lastNicks_.push_back(std::move(nick));
        }
    }

    ApplyFeedDecision(mainReader.Flag(key::kFeed, false));
    ApplySpeedIndicator();

    std::vector<std::string> notes;
    for (auto* reader : {&mainReader, &profileReader, &metaStockReader})
        for (std::string& note : reader->TakeNotes())
            notes.push_back(std::move(note));
    notes.insert(notes.end(), spectatorNotes.begin(), spectatorNotes.end());
    notes.insert(notes.end(), exportNotes.begin(), exportNotes.end());
    NameUntakenValues(notes);
}

// "MSDK" decides at every load, the first after the program starts
// included: a user who never switched the feed on is not told at each start
// that it could not start. The main window's export-stop mark, which closing
// an exporting chart writes, is set again.
void CConfig::ApplyFeedDecision(bool storedRunning)
{
    SetMetaStockFeed(storedRunning);
    Shell().SetFeedDecisionFlag(true);
}

std::span<const IniKey> CConfig::AlwaysSavedKeys()
{
    // From the tables and names SaveMainSettings writes by.
    static const std::vector<IniKey> keys = [] {
        std::vector<IniKey> all;
        for (const kestra::StoredSetting* setting : kMainWindowSettings)
            all.push_back({kMainWindow, setting->key});
        for (const auto& f : kDecodeFlags)
            all.push_back({kMainWindow, f.key});
        for (const auto& stamp : kStampKeys)
            all.push_back({kMainWindow, stamp.key});
        for (const auto& f : kOrderFlags)
            all.push_back({kMainWindow, f.key});
        for (const kestra::StoredSetting* setting : kMetaStockSettings)
            all.push_back({kMetaStock, setting->key});
        for (const auto& f : kSpectatorFlags)
            all.push_back({kSpectator, f.key});
        for (const NamedKey& named : kNamedKeys)
            all.push_back({named.section, named.key});
        return all;
    }();
    return keys;
}

void CConfig::ChooseSigning(SigningWay way, bool on)
{
    auto lock = WriteLock();
    const bool certificate = way == SigningWay::Certificate;
    (certificate ? main_.signTrans : main_.signTransWithMessagePro) = on;
    (certificate ? signTransHeldOff_ : messageProHeldOff_) = false;
    // Orders are signed one way: a way chosen on is the trader's only
    // choice, and the other way, held off for the run, is no longer his
    // choice for the save either.
    if (on) (certificate ? messageProHeldOff_ : signTransHeldOff_) = false;
}

void CConfig::HoldSigningOff(SigningWay way)
{
    auto lock = WriteLock();
    bool& inEffect = way == SigningWay::Certificate ? main_.signTrans : main_.signTransWithMessagePro;
    bool& held = way == SigningWay::Certificate ? signTransHeldOff_ : messageProHeldOff_;
    held = held || inEffect;
    inEffect = false;
}

int CConfig::SaveMainSettings(bool closing)
{
    // What the session, the alerts, the data store and the shell hold is
    // asked first; the user file is then written under the state lock.
    if (!closing || main_.saveOnClose) {
        std::array<std::string, std::size(kStampKeys)> stamps;
        for (std::size_t i = 0; i < stamps.size(); ++i) {
            std::optional<std::string> current;
            if (services_.session) current = services_.session->GetMessageStamp(kStampKeys[i].which);
            stamps[i] = current ? *current : main_.*kStampKeys[i].member;
        }
        auto* dataIndexDefaults = Data().IndexOrderDefaults();
        const std::map<std::string, std::string> indexDefaults =
            dataIndexDefaults ? *dataIndexDefaults : localIndexDefaults_;
        std::string nicks;
        {
            std::lock_guard lock(nickMutex_);
            for (const auto& nick : lastNicks_)
                nicks.append(nick).push_back('\t');
        }
        std::optional<std::string> rules = alertRulesText_;
        if (services_.alerts && alertRulesLoaded_) rules = services_.alerts->GetRulesText();
        {
            auto lock = WriteLock();
            IniSection& m = userFile_.GetSection(kMainWindow);
            PutSetting(m, kestra::stored::kSpeedIndMin, main_.speedIndMin);
            PutSetting(m, kestra::stored::kSpeedIndMax, main_.speedIndMax);
            for (const auto& f : kDecodeFlags)
                PutFlag(m, f.key, main_.*f.member);
            for (std::size_t i = 0; i < stamps.size(); ++i)
                PutString(m, kStampKeys[i].key, stamps[i]);
            // The trader's choice, not a switch-off of this run.
            PutFlag(m, key::kSignTrans, main_.signTrans || signTransHeldOff_);
            PutFlag(m, key::kSignTransWithMessagePro, main_.signTransWithMessagePro || messageProHeldOff_);
            PutString(m, key::kMessageProKeyContainer, main_.messageProKeyContainer);
            PutString(m, key::kMessageProCertificateFile, main_.messageProCertificateFile);
            for (const auto& f : kOrderFlags)
                PutFlag(m, f.key, main_.*f.member);
            PutSetting(m, kestra::stored::kSubmitTimeout, main_.submitTimeout);
            PutSetting(m, kestra::stored::kLastMsgShow, main_.lastMsgShow);
            PutFlag(m, key::kAutoLog, main_.autoLog);
            PutSetting(m, kestra::stored::kOrderIdxPriceCorr, main_.orderIdxPriceCorr);
            PutFlag(m, key::kFeed, feedRunning_);
            PutMap(m, key::kOrderDefaults, main_.mapOD);
            PutMap(m, key::kIndexDefaults, indexDefaults);
            PutMap(m, key::kEmission, main_.mapEmission);
            PutString(m, key::kLastNicks, nicks);
        }
        SaveQuoteColors();
        {
            auto lock = WriteLock();
            IniSection& ms = userFile_.GetSection(kMetaStock);
            PutString(ms, key::kExportList, FormatExportList(exportList_));
            PutFlag(ms, key::kAutoStartExport, main_.autoStartExportOnStartup);
            PutSetting(ms, kestra::stored::kChartCloseAction, main_.chartCloseAction);

            IniSection& spectator = userFile_.GetSection(kSpectator);
            if (rules) PutString(spectator, key::kNotifications, *rules);
            for (const auto& f : kSpectatorFlags)
                PutFlag(spectator, f.key, main_.*f.member);
            PutString(spectator, key::kSoundPath, main_.soundPath);
        }

        SaveLocalTables();
        if (kestra::ISettingsRowSet* groups = Data().FindRowSet(kAccountGroups)) SaveTableRows(*groups, kAccountGroups);
        // Without a data store there is no pocket to save: the stored one stays.
        if (services_.data) {
            std::string pocket;
            for (const auto& order : Data().GetPocketTexts()) {
                if (!pocket.empty()) pocket.push_back(kPocketSeparator);
                pocket += order;
            }
            SetString(kMainWindow, key::kPocket, pocket);
        }
    }

    if (profileId_ != "0" && (!closing || main_.saveOnClose)) {
        const std::string section = AddProfileSuffix(kMainWindow);
        if (IPlacementWindow* mainWindow = Shell().GetMainWindow()) SaveWindowPlacement(*mainWindow, section);
        std::array<bool, std::size(kBarKeys)> bars{};
        for (std::size_t i = 0; i < bars.size(); ++i)
            bars[i] = Shell().IsBarVisible(kBarKeys[i].bar).value_or(main_.*kBarKeys[i].member);
        const bool extraOpen = Shell().IsExtraAccountWindowOpen();
        const std::string extraSection = AddProfileSuffix("ExtraAccount");
        // The open window's place goes with its section, as its close would
        // put it: the log-out writes the file before it closes the window.
        if (extraOpen) Shell().SaveExtraAccountPlacement();

        auto lock = WriteLock();
        IniSection& p = userFile_.GetSection(section);
        for (std::size_t i = 0; i < bars.size(); ++i)
            PutFlag(p, kBarKeys[i].key, bars[i]);
        PutFlag(p, "OnlyActiveOrders", main_.onlyActiveOrders);
        PutSetting(p, kestra::stored::kRefreshTime, main_.refreshTimeMs);
        PutString(p, "SaveFilePath", main_.saveFilePath);
        PutFlag(p, "SaveOnClose", main_.saveOnClose);

        IniSection& extra = userFile_.GetSection(extraSection);
        PutFlag(extra, "bVisible", extraOpen);
        PutString(extra, "ExtraAccount", main_.extraAccount);
        PutString(extra, "ExtraAccountRts", main_.extraAccountRts);
        PutString(extra, "ExtraAccountForts", main_.extraAccountForts);
    }

    SaveDocsLayout(closing, false);
    return 1;
}

void CConfig::LoadAlertRules()
{
    {
        auto lock = WriteLock();
        alertRulesText_ = ReadString(&userFile_.GetSection(kSpectator), nullptr, key::kNotifications);
    }
    if (!services_.alerts) return;
    services_.alerts->LoadRules(alertRulesText_);
    alertRulesLoaded_ = true;
}

void CConfig::LoadExtraAccounts()
{
    RestoreDocsLayout(false);
    const std::string extraSection = AddProfileSuffix("ExtraAccount");
    const IniSection* extra = userFile_.FindSection(extraSection);
    const bool profileA = profileId_ == "A";
    kestra::StoredValueReader extraReader(extra, extraSection);
    const bool visible = extraReader.Flag("bVisible", profileA);
    NameUntakenValues(extraReader.Notes());
    if (!visible) {
        auto lock = WriteLock();
        main_.extraAccount.clear();
        main_.extraAccountRts.clear();
        main_.extraAccountForts.clear();
        return;
    }
    {
        auto lock = WriteLock();
        main_.extraAccount = ReadString(extra, nullptr, "ExtraAccount");
        main_.extraAccountRts = ReadString(extra, nullptr, "ExtraAccountRts");
        main_.extraAccountForts = ReadString(extra, nullptr, "ExtraAccountForts");
    }

    // A row's mark and its account are read in one hold of the reference
    // sets: a reload in between would pair the mark with another account.
    std::string found;
    Data().HoldReferenceSets([&] {
        const kestra::ISettingsRowSet* accounts = Data().FindRowSet("accounts");
        const int column = accounts ? accounts->FindColumn("memberid") : -1;
        if (column < 0 || accounts->GetRowCount() == 0) return;
        if (profileA) {
            found = accounts->GetCellText(0, column);
            return;
        }
        for (int row = 0; row < accounts->GetRowCount(); ++row) {
            if (accounts->IsRowMarked(row) && accounts->GetCellText(row, column) == main_.extraAccount) {
                found = main_.extraAccount;
                return;
            }
        }
    });
    WriteMain(&SMainSettings::extraAccount, found);
    if (!found.empty()) Shell().OpenExtraAccountWindow();
    Shell().RefreshWindowMenu();
}
