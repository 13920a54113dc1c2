// The terminal-wide options of the main settings, as the settings store
// holds them after loading; other parts read them from the store.
#pragma once
#include "terminal/core/StoredSettings.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One chart whose trades go to MetaStock.
struct MetaStockExportEntry {
    std::string chartName;
    std::string symbol;
    int exportOn = 0;
};

// The stored numbers of the main settings that are not plain on/off
// switches: their limits are those of the pages that edit them, and a stored
// text outside them is named and replaced by the default.
namespace kestra::stored {
// "MainWindow"
inline constexpr StoredSetting kSpeedIndMin{"SpeedIndMin", SettingType::Integer, 0, 199, 0};
// Its default of 0 lies below the page's 1: the pair 0 and 0 is reset to 0 and 10 when applied.
inline constexpr StoredSetting kSpeedIndMax{"SpeedIndMax", SettingType::Integer, 1, 200, 0};
inline constexpr StoredSetting kSubmitTimeout{"SubmitTimeout", SettingType::Integer, 0, 99, 0};
inline constexpr StoredSetting kLastMsgShow{"LastMsgShow", SettingType::Integer, 0, 2, 1};
inline constexpr StoredSetting kClrQuote = FlagSetting("ClrQuote", false);
// 0x00BBGGRR.
inline constexpr double kMaxColor = 0xFFFFFF;
inline constexpr StoredSetting kQuoteBuy{"crQuoteBuy", SettingType::Integer, 0, kMaxColor, 12320710};
inline constexpr StoredSetting kQuoteBuyDark{"crQuoteBuyDark", SettingType::Integer, 0, kMaxColor, 11004850};
inline constexpr StoredSetting kQuoteSell{"crQuoteSell", SettingType::Integer, 0, kMaxColor, 12177407};
inline constexpr StoredSetting kQuoteSellDark{"crQuoteSellDark", SettingType::Integer, 0, kMaxColor, 10861547};
// The index order form takes any correction it can read.
inline constexpr StoredSetting kOrderIdxPriceCorr{"OrderIdxPriceCorr", SettingType::Real, -1e15, 1e15, 1.0};
// "MainWindow" + profile id: the page's 0 to 300000 ms; 0 is "Не обновлять".
inline constexpr StoredSetting kRefreshTime{"RefreshTime", SettingType::Seconds, 0, 300000, 1000};
// "MetaStock": 0 keep exporting, 1 stop, 2 ask.
inline constexpr StoredSetting kChartCloseAction{"ChartCloseAction", SettingType::Integer, 0, 2, 2};
}  // namespace kestra::stored

// Quote-table colours, 0x00BBGGRR.
struct SQuoteColors {
    int scheme = 0;  // "ClrQuote"
    std::int32_t buy = static_cast<std::int32_t>(kestra::stored::kQuoteBuy.def);
    std::int32_t buyDark = static_cast<std::int32_t>(kestra::stored::kQuoteBuyDark.def);
    std::int32_t sell = static_cast<std::int32_t>(kestra::stored::kQuoteSell.def);
    std::int32_t sellDark = static_cast<std::int32_t>(kestra::stored::kQuoteSellDark.def);
};

struct SMainSettings {
    // "MainWindow"
    int speedIndMin = 0;
    int speedIndMax = 0;
    bool decodeSeccode = true;
    bool decodeSecboard = true;
    bool replaceCpBs = true;
    std::string lastMessageTime;
    std::string lastUserMessageTime;
    std::string lastBCMessageTime;
    bool signTrans = false;
    bool signTransWithMessagePro = false;
    std::string certificateAuthorityFolder;  // read only, never written
    std::string messageProKeyContainer;
    std::string messageProCertificateFile;
    bool submitFlag = true;
    int submitTimeout = 0;
    bool autoCloseOrder = true;
    bool wndAlign = true;
    bool boost = true;
    bool delayedOrders = false;
    bool userMsgShow = true;
    bool highlightOwnBids = true;
    bool revertBids = false;
    bool killOrderOnEdit = false;
    // Which server messages pop up: 0 none, 1 error lines, 2 every line.
    int lastMsgShow = 1;
    SQuoteColors quoteColors;
    bool autoLog = true;
    double orderIdxPriceCorr = 1.0;
    std::map<std::string, std::string> mapOD;
    std::map<std::string, std::string> mapEmission;

    // "MainWindow" + profile id
    bool statusBar = true;
    bool toolBar = true;
    bool toolBarChart = true;
    bool onlyActiveOrders = false;
    int refreshTimeMs = 1000;
    std::string saveFilePath;
    bool saveOnClose = true;

    // "MetaStock"
    bool autoStartExportOnStartup = false;
    int chartCloseAction = 2;

    // "SecSpectator"
    bool showWindowOnAlert = false;
    bool showTableWindow = false;
    bool playSoundOnAlert = true;
    std::string soundPath;

    // "ExtraAccount" + profile id
    std::string extraAccount;
    std::string extraAccountRts;
    std::string extraAccountForts;
};

// The "ExportList" text: "%s:%s:%d;" per entry.
std::string FormatExportList(const std::vector<MetaStockExportEntry>& list);
// Entries separated by ';'; one with two ':' gives name, symbol and the
// export-on mark of the rest, any other is skipped. The mark is the list
// dialog's check box: a rest that is not 0 or 1 is taken as 0 (no export
// starts on a damaged mark) and its words go to `notes`.
std::vector<MetaStockExportEntry> ParseExportList(std::string_view text, std::vector<std::string>* notes = nullptr);
