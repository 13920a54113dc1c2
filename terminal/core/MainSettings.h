// The terminal-wide options of the main settings, as the settings store
// holds them after loading; other parts read them from the store.
#pragma once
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

// Quote-table colours, 0x00BBGGRR.
struct SQuoteColors {
    int scheme = 0;  // "ClrQuote"
    std::int32_t buy = 12320710;
    std::int32_t buyDark = 11004850;
    std::int32_t sell = 12177407;
    std::int32_t sellDark = 10861547;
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
// Entries separated by ';'; one with two ':' gives name, symbol and atoi of
// the rest, any other is skipped.
std::vector<MetaStockExportEntry> ParseExportList(std::string_view text);
