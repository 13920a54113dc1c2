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

// The refresh period's limits on the settings page, in milliseconds.
constexpr double kMaxRefreshTimeMs = 300000;

// A stored "RefreshTime" in seconds as the period in milliseconds (value x
// 1000 + 0.5, truncated), held to the page's range: a stored "1e12" or
// "-5" is no period the worker can wait for, and converting it unchecked is
// undefined. A text that is no number at all keeps the default of 1 s.
int RefreshTimeMs(double seconds)
{
    if (std::isnan(seconds)) return 1000;
    return static_cast<int>(std::clamp(seconds * 1000 + 0.5, 0.0, kMaxRefreshTimeMs));
}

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

bool ReadFlag(const IniSection* section, std::string_view key, bool def)
{
    return CConfig::ReadInt(section, nullptr, key, def ? 1 : 0) != 0;
}

void PutFlag(IniSection& section, std::string_view key, bool value) { CConfig::PutInt(section, key, value ? 1 : 0); }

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

std::vector<MetaStockExportEntry> ParseExportList(std::string_view text)
{
    std::vector<MetaStockExportEntry> list;
    std::string rest(text);
    while (!rest.empty()) {
        std::string entry = CutToken(rest, ';');
        const auto first = entry.find(':');
        const auto second = first == std::string::npos ? first : entry.find(':', first + 1);
        if (second == std::string::npos) continue;
        list.push_back({entry.substr(0, first), entry.substr(first + 1, second - first - 1),
                        kestra::AtoI(std::string_view(entry).substr(second + 1))});
    }
    return list;
}

void CConfig::LoadQuoteColors(bool defaults)
{
    const IniSection* s = defaults ? nullptr : userFile_.FindSection(kMainWindow);
    const SQuoteColors d;
    SQuoteColors q;
    q.scheme = ReadInt(s, nullptr, "ClrQuote", d.scheme);
    q.buy = ReadInt(s, nullptr, "crQuoteBuy", d.buy);
    q.buyDark = ReadInt(s, nullptr, "crQuoteBuyDark", d.buyDark);
    q.sell = ReadInt(s, nullptr, "crQuoteSell", d.sell);
    q.sellDark = ReadInt(s, nullptr, "crQuoteSellDark", d.sellDark);
    WriteMain(&SMainSettings::quoteColors, q);
}

void CConfig::SaveQuoteColors()
{
    auto lock = WriteLock();
    IniSection& s = userFile_.GetSection(kMainWindow);
    const auto& q = main_.quoteColors;
    PutInt(s, "ClrQuote", q.scheme);
    PutInt(s, "crQuoteBuy", q.buy);
    PutInt(s, "crQuoteBuyDark", q.buyDark);
    PutInt(s, "crQuoteSell", q.sell);
    PutInt(s, "crQuoteSellDark", q.sellDark);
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
    const IniSection* p = profileValues ? &*profileValues : nullptr;
    for (const auto& b : kBarKeys) {
        const bool shown = ReadFlag(p, b.key, true);
        WriteMain(b.member, shown);
        Shell().ShowBar(b.bar, shown);
    }
    Shell().RecalcMainLayout();

    const IniSection* m = mainValues ? &*mainValues : nullptr;
    {
        auto lock = WriteLock();
        for (const auto& f : kDecodeFlags)
            main_.*f.member = ReadFlag(m, f.key, f.def);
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
            main_.signTrans = ReadFlag(m, "SignTrans", false);
            main_.signTransWithMessagePro = ReadFlag(m, "SignTransWithMessagePro", false);
            main_.certificateAuthorityFolder = ReadString(m, nullptr, "MessageProCertificateAuthorityStoragePath");
            if (main_.certificateAuthorityFolder.empty())
                main_.certificateAuthorityFolder = kestra::platform::PathText(programFolder_ / "CA");
            main_.messageProKeyContainer = ReadString(m, nullptr, "MessageProKeyContainer");
            main_.messageProCertificateFile = ReadString(m, nullptr, "MessageProCertificateFile");
        }
        if (main_.signTrans && certificateMarker_ == 0 && SelectCertificate() == 0) {
            WriteMain(&SMainSettings::signTrans, false);
            Shell().ShowMessage(W("Подписывание заявок отключено, поскольку не был выбран сертификат!"));
        }
    }

    {
        auto lock = WriteLock();
        for (const auto& f : kOrderFlags)
            main_.*f.member = ReadFlag(m, f.key, f.def);
        main_.submitTimeout = ReadInt(m, nullptr, "SubmitTimeout", 0);
        main_.lastMsgShow = ReadInt(m, nullptr, "LastMsgShow", 1);
    }
    Shell().SetWindowSnapping(main_.wndAlign);

    LoadQuoteColors(false);

    const IniSection* ms = metaStockValues ? &*metaStockValues : nullptr;
    exportList_ = ParseExportList(ReadString(ms, nullptr, "ExportList"));
    {
        auto lock = WriteLock();
        // Seconds as a real number (atof: "1,5" reads as 1), kept in milliseconds.
        main_.refreshTimeMs = RefreshTimeMs(kestra::AtoF(ReadString(p, nullptr, "RefreshTime", "1")));
        main_.onlyActiveOrders = ReadFlag(p, "OnlyActiveOrders", false);
        main_.autoLog = ReadFlag(m, "AutoLog", true);
        main_.orderIdxPriceCorr = ParseDouble(ReadString(m, nullptr, "OrderIdxPriceCorr", "1.00"));
        main_.saveOnClose = ReadFlag(p, "SaveOnClose", true);
        main_.saveFilePath = ReadString(p, nullptr, "SaveFilePath", main_.saveFilePath);
        main_.speedIndMin = ReadInt(m, nullptr, "SpeedIndMin", 0);
        main_.speedIndMax = ReadInt(m, nullptr, "SpeedIndMax", 0);

        main_.autoStartExportOnStartup = ReadFlag(ms, "AutoStartExportOnStartup", false);
        main_.chartCloseAction = ReadInt(ms, nullptr, "ChartCloseAction", 2);

        const IniSection& spectator = userFile_.GetSection(kSpectator);
        alertRulesText_ = ReadString(&spectator, nullptr, "Notifications");
        for (const auto& f : kSpectatorFlags)
            main_.*f.member = ReadFlag(&spectator, f.key, f.def);
        main_.soundPath = ReadString(&spectator, nullptr, "SoundPath");

        LoadMap(m, "mapOD", main_.mapOD);
        LoadMap(m, "mapEmission", main_.mapEmission);
    }

    if (kestra::ISettingsRowSet* groups = Data().FindRowSet(kAccountGroups)) LoadTableRows(*groups, kAccountGroups);

    auto* indexDefaults = Data().IndexOrderDefaults();
    LoadMap(m, "mapIdxDef", indexDefaults ? *indexDefaults : localIndexDefaults_);

    if (services_.data) {
        Data().ClearPocket();
        const std::string pocket = ReadString(m, nullptr, "Portfolio");
        // Each order is read where it stands: a pocket of many orders is
        // read in the time of its length.
        for (const std::string_view order : kestra::SplitAt(pocket, kPocketSeparator))
            if (!order.empty()) Data().AddPocketText(std::string(order));
        Shell().RefreshPocketView();
    }

    {
        std::string nicks = ReadString(m, nullptr, "LastNicks");
        std::lock_guard lock(nickMutex_);
        lastNicks_.clear();
        while (!nicks.empty() && lastNicks_.size() < kMaxLastNicks) {
            std::string nick = CutToken(nicks, '\t');
            if (!nick.empty()) lastNicks_.push_back(std::move(nick));
        }
    }

    ApplyFeedDecision();
    ApplySpeedIndicator();
}

// "MSDK" decides at every load, the first after the program starts
// included: a user who never switched the feed on is not told at each start
// that it could not start. The main window's export-stop mark, which closing
// an exporting chart writes, is set again.
void CConfig::ApplyFeedDecision()
{
    SetMetaStockFeed(GetInt(kMainWindow, "MSDK", 0) != 0);
    Shell().SetFeedDecisionFlag(true);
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
            PutInt(m, "SpeedIndMin", main_.speedIndMin);
            PutInt(m, "SpeedIndMax", main_.speedIndMax);
            for (const auto& f : kDecodeFlags)
                PutFlag(m, f.key, main_.*f.member);
            for (std::size_t i = 0; i < stamps.size(); ++i)
                PutString(m, kStampKeys[i].key, stamps[i]);
            PutFlag(m, "SignTrans", main_.signTrans);
            PutFlag(m, "SignTransWithMessagePro", main_.signTransWithMessagePro);
            PutString(m, "MessageProKeyContainer", main_.messageProKeyContainer);
            PutString(m, "MessageProCertificateFile", main_.messageProCertificateFile);
            for (const auto& f : kOrderFlags)
                PutFlag(m, f.key, main_.*f.member);
            PutInt(m, "SubmitTimeout", main_.submitTimeout);
            PutInt(m, "LastMsgShow", main_.lastMsgShow);
            PutFlag(m, "AutoLog", main_.autoLog);
            PutString(m, "OrderIdxPriceCorr", FormatStr("%f", main_.orderIdxPriceCorr));
            PutFlag(m, "MSDK", feedRunning_);
            PutMap(m, "mapOD", main_.mapOD);
            PutMap(m, "mapIdxDef", indexDefaults);
            PutMap(m, "mapEmission", main_.mapEmission);
            PutString(m, "LastNicks", nicks);
        }
        SaveQuoteColors();
        {
            auto lock = WriteLock();
            IniSection& ms = userFile_.GetSection(kMetaStock);
            PutString(ms, "ExportList", FormatExportList(exportList_));
            PutFlag(ms, "AutoStartExportOnStartup", main_.autoStartExportOnStartup);
            PutInt(ms, "ChartCloseAction", main_.chartCloseAction);

            IniSection& spectator = userFile_.GetSection(kSpectator);
            if (rules) PutString(spectator, "Notifications", *rules);
            for (const auto& f : kSpectatorFlags)
                PutFlag(spectator, f.key, main_.*f.member);
            PutString(spectator, "SoundPath", main_.soundPath);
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
            SetString(kMainWindow, "Portfolio", pocket);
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

        auto lock = WriteLock();
        IniSection& p = userFile_.GetSection(section);
        for (std::size_t i = 0; i < bars.size(); ++i)
            PutFlag(p, kBarKeys[i].key, bars[i]);
        PutFlag(p, "OnlyActiveOrders", main_.onlyActiveOrders);
        PutString(p, "RefreshTime", FormatStr("%.3lf", main_.refreshTimeMs / 1000.0));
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
        alertRulesText_ = ReadString(&userFile_.GetSection(kSpectator), nullptr, "Notifications");
    }
    if (!services_.alerts) return;
    services_.alerts->LoadRules(alertRulesText_);
    alertRulesLoaded_ = true;
}

void CConfig::LoadExtraAccounts()
{
    RestoreDocsLayout(false);
    const IniSection* extra = userFile_.FindSection(AddProfileSuffix("ExtraAccount"));
    const bool profileA = profileId_ == "A";
    if (!ReadFlag(extra, "bVisible", profileA)) {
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
