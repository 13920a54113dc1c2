#include "terminal/core/Config.h"

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "tests/terminal/core/ConfigFakes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kestra::test::ConfigFixture;
using kestra::test::FakeRowSet;

struct KeyValue {
    const char* section;
    const char* key;
    std::string value;
};

std::map<std::string, std::string> SectionOf(const CConfig& config, std::string_view name)
{
    const IniSection* s = config.GetUserFile().FindSection(name);
    return s ? std::map<std::string, std::string>(s->values.begin(), s->values.end())
             : std::map<std::string, std::string>{};
}

// What a store with an empty user file writes back: every key at its default.
TEST(MainSettings, EveryKeyIsWrittenWithItsDefaultWhenAbsent)
{
    ConfigFixture f;
    FakeRowSet groups("AccountGroups", {"group", "account", "clients"});
    f.data.rowSets["AccountGroups"] = &groups;
    f.shell.feedDecision = true;  // not the first load after start: "MSDK" decides
    auto config = f.Make();
    config->SetProfileId("1");
    config->LoadMainSettings(false);
    config->SaveMainSettings(false);

    const std::string exportFolder = config->Main().saveFilePath;
    EXPECT_FALSE(exportFolder.empty());
    EXPECT_EQ(exportFolder.back(), '/');
    const std::vector<KeyValue> expected = {
        {"MainWindow", "SpeedIndMin", "0"},
        {"MainWindow", "SpeedIndMax", "10"},  // 0 and 0 are reset to 0 and 10 on load
        {"MainWindow", "DecodeSeccode", "1"},
        {"MainWindow", "DecodeSecboard", "1"},
        {"MainWindow", "Replace_CP_BS", "1"},
        {"MainWindow", "LastMessageTime", ""},
        {"MainWindow", "LastUserMessageTime", ""},
        {"MainWindow", "LastBCMessageTime", ""},
        {"MainWindow", "SignTrans", "0"},
        {"MainWindow", "SignTransWithMessagePro", "0"},
        {"MainWindow", "MessageProKeyContainer", ""},
        {"MainWindow", "MessageProCertificateFile", ""},
        {"MainWindow", "SubmitFlag", "1"},
        {"MainWindow", "SubmitTimeout", "0"},
        {"MainWindow", "AutoCloseOrder", "1"},
        {"MainWindow", "WndAlign", "1"},
        {"MainWindow", "Boost", "1"},
        {"MainWindow", "DelayedOrders", "0"},
        {"MainWindow", "UserMsgShow", "1"},
        {"MainWindow", "HighlightOwnBids", "1"},
        {"MainWindow", "RevertBids", "0"},
        {"MainWindow", "KillOrderOnEdit", "0"},
        {"MainWindow", "LastMsgShow", "1"},
        {"MainWindow", "ClrQuote", "0"},
        {"MainWindow", "crQuoteBuy", "12320710"},
        {"MainWindow", "crQuoteBuyDark", "11004850"},
        {"MainWindow", "crQuoteSell", "12177407"},
        {"MainWindow", "crQuoteSellDark", "10861547"},
        {"MainWindow", "AutoLog", "1"},
        {"MainWindow", "OrderIdxPriceCorr", "1.000000"},
        {"MainWindow", "MSDK", "0"},
        {"MainWindow", "mapOD", ""},
        {"MainWindow", "mapIdxDef", ""},
        {"MainWindow", "mapEmission", ""},
        {"MainWindow", "LastNicks", ""},
        {"MainWindow", "Portfolio", ""},
        {"MainWindow1", "StatusBar", "1"},
        {"MainWindow1", "ToolBar", "1"},
        {"MainWindow1", "ToolBarChart", "1"},
        {"MainWindow1", "OnlyActiveOrders", "0"},
        {"MainWindow1", "RefreshTime", "1.000"},
        {"MainWindow1", "SaveFilePath", exportFolder},
        {"MainWindow1", "SaveOnClose", "1"},
        {"MetaStock", "ExportList", ""},
        {"MetaStock", "AutoStartExportOnStartup", "0"},
        {"MetaStock", "ChartCloseAction", "2"},
        {"SecSpectator", "Notifications", ""},
        {"SecSpectator", "ShowWindowOnAlert", "0"},
        {"SecSpectator", "ShowTableWindow", "0"},
        {"SecSpectator", "PlaySoundOnAlert", "1"},
        {"SecSpectator", "SoundPath", ""},
        {"ExtraAccount1", "bVisible", "0"},
        {"ExtraAccount1", "ExtraAccount", ""},
        {"ExtraAccount1", "ExtraAccountRts", ""},
        {"ExtraAccount1", "ExtraAccountForts", ""},
        {"AccountGroups", "data", ""},
        {"MF1", "Docs", ""},
    };
    std::map<std::string, std::map<std::string, std::string>> want;
    for (const auto& kv : expected)
        want[kv.section][kv.key] = kv.value;
    std::map<std::string, std::map<std::string, std::string>> got;
    for (const auto& [name, section] : config->GetUserFile().GetSections())
        got[name] = SectionOf(*config, name);
    EXPECT_EQ(got, want);
    // The certificate-authority folder is read only: it defaults under the program folder.
    EXPECT_EQ(config->Main().certificateAuthorityFolder, (f.dir.path() / "CA").string());
}

TEST(MainSettings, EveryKeyRoundTrips)
{
    ConfigFixture f;
    FakeRowSet groups("AccountGroups", {"group", "account", "clients"});
    FakeRowSet accounts("accounts", {"memberid"});
    accounts.AddRow("k1", {"M1"}, true);
    f.data.rowSets["AccountGroups"] = &groups;
    f.data.rowSets["accounts"] = &accounts;
    f.shell.feedDecision = true;
    f.shell.extraOpen = true;
    f.shell.certificate = 5;
    const std::vector<KeyValue> stored = {
        {"MainWindow", "SpeedIndMin", "2"},
        {"MainWindow", "SpeedIndMax", "8"},
        {"MainWindow", "DecodeSeccode", "0"},
        {"MainWindow", "DecodeSecboard", "0"},
        {"MainWindow", "Replace_CP_BS", "0"},
        {"MainWindow", "LastMessageTime", "20240102 101010"},
        {"MainWindow", "LastUserMessageTime", "20240103 111111"},
        {"MainWindow", "LastBCMessageTime", "20240104 121212"},
        {"MainWindow", "SignTrans", "1"},
        {"MainWindow", "SignTransWithMessagePro", "1"},
        {"MainWindow", "MessageProKeyContainer", "/keys/a"},
        {"MainWindow", "MessageProCertificateFile", "/keys/a.pem"},
        {"MainWindow", "SubmitFlag", "0"},
        {"MainWindow", "SubmitTimeout", "15"},
        {"MainWindow", "AutoCloseOrder", "0"},
        {"MainWindow", "WndAlign", "0"},
        {"MainWindow", "Boost", "0"},
        {"MainWindow", "DelayedOrders", "1"},
        {"MainWindow", "UserMsgShow", "0"},
        {"MainWindow", "HighlightOwnBids", "0"},
        {"MainWindow", "RevertBids", "1"},
        {"MainWindow", "KillOrderOnEdit", "1"},
        {"MainWindow", "LastMsgShow", "2"},  // every line pops up
        {"MainWindow", "ClrQuote", "1"},
        {"MainWindow", "crQuoteBuy", "1"},
        {"MainWindow", "crQuoteBuyDark", "2"},
        {"MainWindow", "crQuoteSell", "3"},
        {"MainWindow", "crQuoteSellDark", "4"},
        {"MainWindow", "AutoLog", "0"},
        {"MainWindow", "OrderIdxPriceCorr", "1.500000"},
        {"MainWindow", "MSDK", "1"},
        {"MainWindow", "mapOD",
         "Account\x02"
         "A1\x02"
         "ExtId\x02"
         "7\x02"},
        {"MainWindow", "mapIdxDef", "k\x02v\x02"},
        {"MainWindow", "mapEmission",
         "e\x02"
         "1\x02"},
        {"MainWindow", "LastNicks", "bob\talice\t"},
        {"MainWindow", "Portfolio", "order one\x01order two"},
        {"MainWindow1", "StatusBar", "0"},
        {"MainWindow1", "ToolBar", "0"},
        {"MainWindow1", "ToolBarChart", "0"},
        {"MainWindow1", "OnlyActiveOrders", "1"},
        {"MainWindow1", "RefreshTime", "0.250"},
        {"MainWindow1", "SaveFilePath", "/data/out/"},
        {"MainWindow1", "SaveOnClose", "0"},
        {"MetaStock", "ExportList", "SBER:SBER_MS:1;GAZP:GZ:0;"},
        {"MetaStock", "AutoStartExportOnStartup", "1"},
        {"MetaStock", "ChartCloseAction", "1"},
        {"SecSpectator", "Notifications", "rule text"},
        {"SecSpectator", "ShowWindowOnAlert", "1"},
        {"SecSpectator", "ShowTableWindow", "1"},
        {"SecSpectator", "PlaySoundOnAlert", "0"},
        {"SecSpectator", "SoundPath", "/snd/a.wav"},
        {"ExtraAccount1", "bVisible", "1"},
        {"ExtraAccount1", "ExtraAccount", "M1"},
        {"ExtraAccount1", "ExtraAccountRts", "R1"},
        {"ExtraAccount1", "ExtraAccountForts", "F1"},
        {"AccountGroups", "data",
         "G1\x01"
         "G1\x01"
         "ACC1\x01"
         "C1\x01\x02\x01"},
    };
    auto config = f.Make();
    for (const auto& kv : stored)
        config->SetString(kv.section, kv.key, kv.value);
    config->SetProfileId("1");
    config->LoadMainSettings(false);
    config->LoadExtraAccounts();
    config->GetUserFile().RemoveAll();
    config->SaveMainSettings(false);
    for (const auto& kv : stored)
        EXPECT_EQ(config->GetString(kv.section, kv.key, "<absent>"), kv.value) << kv.section << "/" << kv.key;
    EXPECT_EQ(f.data.pocket, (std::vector<std::string>{"order one", "order two"}));
}

// The alert rules go to the engine once per login, when the data is ready
// (not with the main settings): a second load would forget which rows have
// notified. Until then the engine may hold another login's rules, so saving
// writes the stored text back; afterwards it writes the engine's rules.
TEST(MainSettings, AlertRulesReachTheEngineOnlyWhenTheDataIsReady)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetString("SecSpectator", "Notifications", "rule text");
    f.alerts.rules = "another login's rules";
    config->LoadMainSettings(false);
    config->LoadMainSettings(false);  // a profile switch reads them again
    EXPECT_EQ(f.alerts.rules, "another login's rules");
    config->SaveMainSettings(false);
    EXPECT_EQ(config->GetString("SecSpectator", "Notifications"), "rule text");

    config->LoadAlertRules();
    EXPECT_EQ(f.alerts.rules, "rule text");
    f.alerts.rules = "rule text, changed";
    config->SaveMainSettings(false);
    EXPECT_EQ(config->GetString("SecSpectator", "Notifications"), "rule text, changed");
    // The next login's store finds the engine empty.
    config.reset();
    EXPECT_EQ(f.alerts.rules, "");
}

// A login whose data never became ready (its rules never read) still leaves
// the engine empty: a rule made meanwhile must not join the next login's.
TEST(MainSettings, AStoreThatNeverReadTheAlertRulesClearsTheEngineAtItsEnd)
{
    ConfigFixture f;
    auto config = f.Make();
    f.alerts.rules = "made before the rules were read";
    config.reset();
    EXPECT_EQ(f.alerts.rules, "");
    EXPECT_EQ(f.alerts.clears, 1);
}

TEST(MainSettings, RefreshTimeIsReadAsSecondsAndKeptInMilliseconds)
{
    // Seconds as the program writes them ("%.3lf"), within the settings
    // page's 0 to 300000 ms. A text that is not wholly a number, and one
    // outside the page's limits, is named once in the journal and the
    // default second stands in: never 0 ("Не обновлять"), never held to a
    // bound. The limits hold the text as written, before it is rounded to
    // a millisecond: a period just off 0 is no "Не обновлять".
    struct Case {
        const char* text;
        int ms;
        bool named;
    };
    const Case cases[] = {
        {"0.0004", 1000, true},   {"-0.0004", 1000, true},  {"1e-4", 1000, true},     {"0.0005", 1, false},
        {"300.0004", 1000, true}, {"0.001", 1, false},      {"0.25", 250, false},     {"2", 2000, false},
        {"300", 300000, false},   {"299.9", 299900, false}, {" 2.500 ", 2500, false}, {"0", 0, false},
        {"1,5", 1000, true},      {"x", 1000, true},        {"abc", 1000, true},      {"", 1000, true},
        {"2s", 1000, true},       {"1e12", 1000, true},     {"1e999", 1000, true},    {"300.001", 1000, true},
        {"-5", 1000, true},       {"-1e12", 1000, true},    {"nan", 1000, true},      {"inf", 1000, true}};
    for (const auto& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        config->SetString("MainWindow1", "RefreshTime", c.text);
        config->LoadMainSettings(false);
        EXPECT_EQ(config->GetRefreshTime(), c.ms) << c.text;
        if (!c.named) {
            EXPECT_TRUE(f.data.journal.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(f.data.journal.size(), 1u) << c.text;
        EXPECT_NE(f.data.journal[0].find("RefreshTime"), std::string::npos) << f.data.journal[0];
        EXPECT_NE(f.data.journal[0].find("[MainWindow1]"), std::string::npos) << f.data.journal[0];
        EXPECT_NE(f.data.journal[0].find(std::string("\"") + c.text + "\""), std::string::npos) << f.data.journal[0];
    }
    ConfigFixture f;
    auto config = f.Make();
    config->Main().refreshTimeMs = 1500;
    config->SaveMainSettings(false);
    EXPECT_EQ(config->GetString("MainWindow1", "RefreshTime"), "1.500");
}

// Each stored number of the main settings is read by the limits of the page
// that edits it: a text that is no number, or lies outside them, is named
// once and the setting's default is taken; a reload of the same file names
// nothing again; the next save writes the default.
TEST(MainSettings, AStoredValueThePageWouldRefuseIsNamedOnceAndDefaulted)
{
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        std::function<std::string(const CConfig&)> held;
        std::string def;  // the value held and written back
    };
    const auto num = [](auto member) {
        return [member](const CConfig& c) { return std::to_string(c.ReadMain(member)); };
    };
    const Case cases[] = {
        {"MainWindow", "SpeedIndMax", "99999999999999999999", num(&SMainSettings::speedIndMax), "10"},
        {"MainWindow", "SpeedIndMax", "201", num(&SMainSettings::speedIndMax), "10"},
        {"MainWindow", "SpeedIndMin", "200", num(&SMainSettings::speedIndMin), "0"},
        {"MainWindow", "SpeedIndMin", "-1", num(&SMainSettings::speedIndMin), "0"},
        {"MainWindow", "SubmitTimeout", "-7", num(&SMainSettings::submitTimeout), "0"},
        {"MainWindow", "SubmitTimeout", "100", num(&SMainSettings::submitTimeout), "0"},
        {"MainWindow", "SubmitTimeout", "5x", num(&SMainSettings::submitTimeout), "0"},
        {"MainWindow", "LastMsgShow", "3", num(&SMainSettings::lastMsgShow), "1"},
        {"MainWindow", "SubmitFlag", "yes", num(&SMainSettings::submitFlag), "1"},
        {"MainWindow", "RevertBids", "2", num(&SMainSettings::revertBids), "0"},
        {"MainWindow", "crQuoteBuy", "16777216",
         [](const CConfig& c) { return std::to_string(c.Main().quoteColors.buy); }, "12320710"},
        {"MainWindow", "OrderIdxPriceCorr", "1.5%",
         [](const CConfig& c) { return FormatStr("%f", c.ReadMain(&SMainSettings::orderIdxPriceCorr)); }, "1.000000"},
        {"MainWindow1", "RefreshTime", "abc", num(&SMainSettings::refreshTimeMs), "1.000"},
        {"MainWindow1", "SaveOnClose", "on", num(&SMainSettings::saveOnClose), "1"},
        {"MetaStock", "ChartCloseAction", "7", num(&SMainSettings::chartCloseAction), "2"},
        {"SecSpectator", "PlaySoundOnAlert", "-1", num(&SMainSettings::playSoundOnAlert), "1"},
    };
    for (const auto& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        config->SetProfileId("1");
        config->SetString(c.section, c.key, c.text);
        config->LoadMainSettings(false);
        const std::string held = c.held(*config);
        if (std::string(c.key) != "RefreshTime") {
            EXPECT_EQ(held, c.def) << c.key << "=" << c.text;
        }
        ASSERT_EQ(f.data.journal.size(), 1u) << c.key << "=" << c.text;
        const std::string& line = f.data.journal[0];
        EXPECT_NE(line.find(c.key), std::string::npos) << line;
        EXPECT_NE(line.find(std::string("\"") + c.text + "\""), std::string::npos) << line;
        EXPECT_NE(line.find(std::string("[") + c.section + "]"), std::string::npos) << line;

        // Read again from the same file: named no more.
        config->ReloadProfile(false);
        EXPECT_EQ(f.data.journal.size(), 1u) << c.key;
        config->SaveMainSettings(false);
        EXPECT_EQ(config->GetString(c.section, c.key), c.def) << c.key;
    }
}

// The machine-wide file's numbers follow the same rule: its check boxes and
// marks are 0 or 1 and the last profile is one of the profile numbers.
TEST(MainSettings, AMachineFileValueOutsideItsRuleIsNamedOnceAndDefaulted)
{
    struct Case {
        const char* key;
        const char* text;
        std::function<int(CConfig&)> held;
        int def;
    };
    const auto mfScroll = [](CConfig& c) { return c.GetMFScroll(); };
    const auto firstStart = [](CConfig& c) { return c.IsFirstStart() ? 1 : 0; };
    const auto first = [](CConfig& c) {
        c.ReadStartupFlags();
        return c.IsFirstRun() ? 1 : 0;
    };
    const auto notify = [](CConfig& c) {
        c.ReadStartupFlags();
        return c.IsNotifyAlways() ? 1 : 0;
    };
    const auto lastProfile = [](CConfig& c) { return c.GetLastProfile(); };
    const char* const huge = "99999999999999999999";
    const Case cases[] = {
        {"MFScroll", "abc", mfScroll, 1},
        {"MFScroll", "-1", mfScroll, 1},
        {"MFScroll", huge, mfScroll, 1},
        {"FirstStart_ivan", "abc", firstStart, 1},
        {"FirstStart_ivan", "-1", firstStart, 1},
        {"FirstStart_ivan", huge, firstStart, 1},
        {"First", "abc", first, 1},
        {"First", "-1", first, 1},
        {"First", huge, first, 1},
        {"NotifyAlways", "abc", notify, 1},
        {"NotifyAlways", "-1", notify, 1},
        {"NotifyAlways", huge, notify, 1},
        {"LastProfile", "abc", lastProfile, 0},
        {"LastProfile", "-1", lastProfile, 0},
        {"LastProfile", huge, lastProfile, 0},
    };
    for (const auto& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        // The scroll check box is kept in its own lower-case section.
        const bool scroll = std::string(c.key) == "MFScroll";
        config->GetMachineFile().SetValue(scroll ? "startup" : "Startup", c.key, c.text);
        EXPECT_EQ(c.held(*config), c.def) << c.key << "=" << c.text;
        ASSERT_EQ(f.data.journal.size(), 1u) << c.key << "=" << c.text;
        const std::string& line = f.data.journal[0];
        EXPECT_NE(line.find(c.key), std::string::npos) << line;
        EXPECT_NE(line.find(std::string("\"") + c.text + "\""), std::string::npos) << line;
        EXPECT_NE(line.find(W("Настройки: значение")), std::string::npos) << line;
        // Read again: named no more.
        if (std::string(c.key) != "First") {
            c.held(*config);
            EXPECT_EQ(f.data.journal.size(), 1u) << c.key;
        }
    }
}

// "LastNotifyDate" is the whole days of an OLE date, from day 0 (no offer
// yet, the default) to 9999-12-31 (day 2958465), the OLE calendar's last;
// the update reminder reads the store's copy, so a value outside is named
// once and 0 taken.
TEST(MainSettings, ALastNotifyDateOutsideTheOleCalendarIsNamedOnceAndZero)
{
    struct Case {
        const char* text;
        double held;
        const char* line;  // the journal's line; empty: none
    };
    const Case cases[] = {
        {"abc", 0,
         "Настройки: значение \"abc\" параметра LastNotifyDate [Startup] не является числом, "
         "взято значение по умолчанию 0"},
        {"-1", 0,
         "Настройки: значение \"-1\" параметра LastNotifyDate [Startup] вне пределов от 0 до 2958465, "
         "взято значение по умолчанию 0"},
        {"2958466", 0,
         "Настройки: значение \"2958466\" параметра LastNotifyDate [Startup] вне пределов от 0 до 2958465, "
         "взято значение по умолчанию 0"},
        {"99999999999999999999", 0,
         "Настройки: значение \"99999999999999999999\" параметра LastNotifyDate [Startup] вне пределов от 0 до "
         "2958465, взято значение по умолчанию 0"},
        {"45351", 45351, ""},
        {"45351.75", 45351, ""},  // whole days
        {"2958465", 2958465, ""},
    };
    for (const auto& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        config->GetMachineFile().SetValue("Startup", "LastNotifyDate", c.text);
        config->ReadStartupFlags();
        config->ReadStartupFlags();  // named once
        EXPECT_EQ(config->GetLastNotifyDate(), c.held) << c.text;
        const std::vector<std::string> expected =
            *c.line ? std::vector<std::string>{W(c.line)} : std::vector<std::string>{};
        EXPECT_EQ(f.data.journal, expected) << c.text;
    }
}

// The reminder's save changes the copies the check reads and the machine file.
TEST(MainSettings, TheUpdateReminderIsSavedToItsCopiesAndTheMachineFile)
{
    ConfigFixture f;
    auto config = f.Make();
    config->ReadStartupFlags();
    config->SetUpdateReminder(false, 45351, "8.0.0.0");
    EXPECT_FALSE(config->IsNotifyAlways());
    EXPECT_EQ(config->GetLastNotifyDate(), 45351);
    EXPECT_EQ(config->GetLastNotifyVersion(), "8.0.0.0");
    EXPECT_EQ(config->GetString("Startup", "NotifyAlways", {}, &config->GetMachineFile()), "0");
    EXPECT_EQ(config->GetString("Startup", "LastNotifyDate", {}, &config->GetMachineFile()), "45351");
    EXPECT_EQ(config->GetString("Startup", "LastNotifyVersion", {}, &config->GetMachineFile()), "8.0.0.0");
}

TEST(MainSettings, StandardProfileSectionIsNeverWritten)
{
    for (const bool closing : {false, true}) {
        ConfigFixture f;
        auto config = f.Make();
        config->SetProfileId("0");
        config->LoadMainSettings(false);
        config->SaveMainSettings(closing);
        EXPECT_FALSE(config->GetUserFile().FindSection("MainWindow0")) << closing;
        EXPECT_FALSE(config->GetUserFile().FindSection("ExtraAccount0")) << closing;
        EXPECT_FALSE(config->GetUserFile().FindSection("MF0")) << closing;
        EXPECT_TRUE(config->GetUserFile().FindSection("MainWindow")) << closing;
    }
}

TEST(MainSettings, ClosingWithoutSaveOnCloseWritesNothing)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetString("MainWindow1", "SaveOnClose", "0");
    config->LoadMainSettings(false);
    const std::string before = config->GetUserFile().SaveText();
    config->SaveMainSettings(true);
    EXPECT_EQ(config->GetUserFile().SaveText(), before);
}

TEST(MainSettings, ExportListEntriesNeedTwoColons)
{
    const auto list = ParseExportList("SBER:SBER_MS;GAZP:GZ:1;LKOH:LK:x:y;;");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].chartName, "GAZP");
    EXPECT_EQ(list[0].symbol, "GZ");
    EXPECT_EQ(list[0].exportOn, 1);
    EXPECT_EQ(list[1].chartName, "LKOH");
    EXPECT_EQ(list[1].exportOn, 0);
    EXPECT_EQ(FormatExportList(list), "GAZP:GZ:1;LKOH:LK:0;");
}

// An entry's export mark is the list dialog's check box, 0 or 1: any other
// text is named once and the entry kept with the export off (no export
// starts on a damaged mark); entries without two ':' are skipped silently.
TEST(MainSettings, AnExportMarkThatIsNoCheckIsNamedOnceAndTheExportOff)
{
    struct Case {
        const char* mark;
        int exportOn;
        const char* line;  // the journal's line; empty: none
    };
    const Case cases[] = {
        {"abc", 0,
         "Настройки: значение \"abc\" параметра ExportList/TQBR.SBER [MetaStock] не является числом, "
         "взято значение по умолчанию 0"},
        {"-1", 0,
         "Настройки: значение \"-1\" параметра ExportList/TQBR.SBER [MetaStock] вне пределов от 0 до 1, "
         "взято значение по умолчанию 0"},
        {"2", 0,
         "Настройки: значение \"2\" параметра ExportList/TQBR.SBER [MetaStock] вне пределов от 0 до 1, "
         "взято значение по умолчанию 0"},
        {"99999999999999999999", 0,
         "Настройки: значение \"99999999999999999999\" параметра ExportList/TQBR.SBER [MetaStock] вне пределов "
         "от 0 до 1, взято значение по умолчанию 0"},
        {"1", 1, ""},
        {"0", 0, ""},
    };
    for (const auto& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        config->SetProfileId("1");
        config->SetString("MetaStock", "ExportList", std::string("GAZP:GZ;TQBR.SBER:SBER:") + c.mark + ";");
        config->LoadMainSettings(false);
        config->LoadMainSettings(false);  // named once
        const auto& list = config->GetExportList();
        ASSERT_EQ(list.size(), 1u) << c.mark;
        EXPECT_EQ(list[0].chartName, "TQBR.SBER");
        EXPECT_EQ(list[0].symbol, "SBER");
        EXPECT_EQ(list[0].exportOn, c.exportOn) << c.mark;
        const std::vector<std::string> expected =
            *c.line ? std::vector<std::string>{W(c.line)} : std::vector<std::string>{};
        EXPECT_EQ(f.data.journal, expected) << c.mark;
    }
}

// The certificate choice runs a dialog, and other work of the window thread
// may replace the user's settings meanwhile: the values read after it are
// those the load began with, and nothing reads the replaced file's memory.
TEST(MainSettings, TheSettingsReadAfterTheCertificateChoiceAreThoseTheLoadBeganWith)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetString("MainWindow", "SignTrans", "1");
    config->SetString("MainWindow", "SubmitTimeout", "7");
    config->SetString("MainWindow1", "SaveOnClose", "0");
    config->SetString("MetaStock", "ChartCloseAction", "1");
    f.shell.certificate = 1;
    f.shell.duringCertificateChoice = [&] {
        CIniFile other;
        other.SetValue("MainWindow", "SubmitTimeout", "99");
        config->GetUserFile() = std::move(other);
    };
    config->SetProfileId("1");
    config->LoadMainSettings(false);
    EXPECT_EQ(config->Main().submitTimeout, 7);
    EXPECT_FALSE(config->Main().saveOnClose);
    EXPECT_EQ(config->Main().chartCloseAction, 1);
}

TEST(MainSettings, LastNicksKeepsTheFirstTen)
{
    ConfigFixture f;
    auto config = f.Make();
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += FormatStr("n%d\t\t", i);
    config->SetString("MainWindow", "LastNicks", text);
    config->LoadMainSettings(false);
    const auto nicks = config->GetLastNicks();
    ASSERT_EQ(nicks.size(), 10u);
    EXPECT_EQ(nicks.front(), "n0");
    EXPECT_EQ(nicks.back(), "n9");
}

TEST(MainSettings, TheFeedFollowsMsdkFromTheFirstLoadOn)
{
    {
        ConfigFixture f;
        auto config = f.Make();
        config->SetString("MainWindow", "MSDK", "0");
        config->LoadMainSettings(false);
        EXPECT_EQ(f.feed.starts, 0) << "the first load honours MSDK too";
        EXPECT_FALSE(config->IsMetaStockFeedRunning());
        EXPECT_TRUE(f.shell.feedDecision);
    }
    ConfigFixture f;
    auto config = f.Make();
    config->SetString("MainWindow", "MSDK", "1");
    config->LoadMainSettings(false);
    EXPECT_EQ(f.feed.starts, 1);
    EXPECT_TRUE(config->IsMetaStockFeedRunning());
    EXPECT_TRUE(f.shell.feedDecision);
    config->SwitchProfile("2", false);  // saves MSDK=1 from the running flag first
    EXPECT_EQ(f.feed.stops, 0);
    config->SetString("MainWindow", "MSDK", "0");
    config->ReloadProfile(false);
    EXPECT_EQ(f.feed.stops, 1);
    EXPECT_FALSE(config->IsMetaStockFeedRunning());
}

TEST(MainSettings, SpeedIndicatorRange)
{
    const std::tuple<int, int, std::array<int, 3>> cases[] = {
        {5, 5, {0, 10000, 0}}, {7, 3, {0, 10000, 0}}, {2, 9, {2000, 9000, 2000}}};
    for (const auto& [low, high, shown] : cases) {
        ConfigFixture f;
        auto config = f.Make();
        config->SetInt("MainWindow", "SpeedIndMin", low);
        config->SetInt("MainWindow", "SpeedIndMax", high);
        config->LoadMainSettings(false);
        EXPECT_EQ(f.shell.speed, shown) << low << " " << high;
    }
}

TEST(MainSettings, SigningWithoutCertificateIsSwitchedOff)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetString("MainWindow", "SignTrans", "1");
    config->LoadMainSettings(false);
    EXPECT_FALSE(config->Main().signTrans);
    EXPECT_EQ(f.shell.messages,
              std::vector<std::string>{W("Подписывание заявок отключено, поскольку не был выбран сертификат!")});

    // Off for this run only: the trader's own choice is what the save keeps.
    config->SaveMainSettings(false);
    EXPECT_EQ(config->GetString("MainWindow", "SignTrans"), "1");

    ConfigFixture g;
    auto notAllowed = g.Make();
    notAllowed->SetSigningAllowed(false);
    notAllowed->SetString("MainWindow", "SignTrans", "1");
    notAllowed->LoadMainSettings(false);
    EXPECT_TRUE(g.shell.messages.empty());
    EXPECT_FALSE(notAllowed->Main().signTrans);
}

// A way of signing switched off by the run (a signing that failed, no key
// set up) stays off for the rest of the run, a screen switch included, but
// the save writes the trader's own choice: the next start signs again. What
// the trader himself chooses is saved as he chose it.
TEST(MainSettings, ASigningSwitchedOffForTheRunIsSavedAsTheTradersChoice)
{
    using Way = CConfig::SigningWay;
    struct Case {
        const char* key;
        Way way;
        bool SMainSettings::*member;
    };
    const Case cases[] = {{"SignTrans", Way::Certificate, &SMainSettings::signTrans},
                          {"SignTransWithMessagePro", Way::MessagePro, &SMainSettings::signTransWithMessagePro}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ConfigFixture f;
        f.shell.certificate = 1;
        auto config = f.Make();
        config->SetString("MainWindow", c.key, "1");
        config->SetProfileId("1");
        config->LoadMainSettings(false);
        ASSERT_TRUE(config->Main().*c.member);

        config->HoldSigningOff(c.way);
        EXPECT_FALSE(config->ReadMain(c.member));
        config->SaveMainSettings(false);
        EXPECT_EQ(config->GetString("MainWindow", c.key), "1");
        config->SwitchProfile("2", false);
        EXPECT_FALSE(config->ReadMain(c.member)) << "switched off for the rest of the run";
        EXPECT_EQ(config->GetString("MainWindow", c.key), "1");

        // The next start reads the trader's choice.
        auto next = f.Make();
        next->ReplaceUserFile(config->GetUserFile());
        next->SetProfileId("2");
        next->LoadMainSettings(false);
        EXPECT_TRUE(next->Main().*c.member);

        // The trader's own choices, on and off, are saved as made.
        config->ChooseSigning(c.way, true);
        EXPECT_TRUE(config->ReadMain(c.member));
        config->ChooseSigning(c.way, false);
        config->SaveMainSettings(false);
        EXPECT_EQ(config->GetString("MainWindow", c.key), "0");
        config->ReloadProfile(false);
        EXPECT_FALSE(config->ReadMain(c.member));
    }
}

// A way of signing held off for the run, then the other way chosen (the
// interface page makes the two exclusive, and unticks the other way only
// where it reads on): the save writes the one way chosen, never both.
TEST(MainSettings, TheOtherWayChosenAfterAHoldIsSavedAsTheOnlyWay)
{
    using Way = CConfig::SigningWay;
    struct Case {
        const char* held;
        Way heldWay;
        Way chosenWay;
        bool SMainSettings::*chosen;
        const char* expected;  // SignTrans, SignTransWithMessagePro
    };
    const Case cases[] = {
        {"SignTrans", Way::Certificate, Way::MessagePro, &SMainSettings::signTransWithMessagePro, "01"},
        {"SignTransWithMessagePro", Way::MessagePro, Way::Certificate, &SMainSettings::signTrans, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        ConfigFixture f;
        f.shell.certificate = 1;
        auto config = f.Make();
        config->SetString("MainWindow", c.held, "1");
        config->SetProfileId("1");
        config->LoadMainSettings(false);
        config->HoldSigningOff(c.heldWay);

        config->ChooseSigning(c.chosenWay, true);
        EXPECT_TRUE(config->ReadMain(c.chosen));
        config->SaveMainSettings(false);
        const std::string saved =
            config->GetString("MainWindow", "SignTrans") + config->GetString("MainWindow", "SignTransWithMessagePro");
        EXPECT_EQ(saved, c.expected);

        auto next = f.Make();
        next->ReplaceUserFile(config->GetUserFile());
        next->SetProfileId("1");
        next->LoadMainSettings(false);
        EXPECT_EQ(std::string(next->Main().signTrans ? "1" : "0") + (next->Main().signTransWithMessagePro ? "1" : "0"),
                  c.expected);

        // Chosen off again, the held way is not brought back by it: the
        // trader's last choice was the other way, then none.
        config->ChooseSigning(c.chosenWay, false);
        config->SaveMainSettings(false);
        EXPECT_EQ(config->GetString("MainWindow", "SignTrans") +
                      config->GetString("MainWindow", "SignTransWithMessagePro"),
                  "00");
    }
}

TEST(MainSettings, PocketTakesOnlyOrdersThatParse)
{
    ConfigFixture f;
    auto config = f.Make();
    f.data.pocket = {"stale"};
    config->SetString("MainWindow", "Portfolio",
                      "a\x01"
                      "bad one\x01\x01"
                      "b");
    config->LoadMainSettings(false);
    EXPECT_EQ(f.data.pocket, (std::vector<std::string>{"a", "b"}));
}

TEST(MainSettings, MessageStampsAreOfferedToTheSession)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetString("MainWindow", "LastMessageTime", "t1");
    config->SetString("MainWindow", "LastBCMessageTime", "t3");
    config->LoadMainSettings(false);
    EXPECT_EQ(f.session.offered, (std::map<int, std::string>{{0, "t1"}, {1, ""}, {2, "t3"}}));
}

TEST(MainSettings, ProfileAOpensItsBuiltInWindowsAndFirstMemberAccount)
{
    for (const bool fund : {true, false}) {
        ConfigFixture f;
        FakeRowSet accounts("accounts", {"memberid"});
        accounts.AddRow("k1", {"FIRST"});
        accounts.AddRow("k2", {"SECOND"}, true);
        f.data.rowSets["accounts"] = &accounts;
        auto config = f.Make();
        config->SetAccountType(fund ? "FUND+" : "FO");
        config->SetProfileId("A");
        config->LoadMainSettings(false);
        EXPECT_EQ(f.log.calls.front(), "MaximizeMainWindow");
        f.log.calls.clear();
        config->LoadExtraAccounts();
        std::vector<std::string> want = {"OpenTable SHORDERS",         "OpenTable STOPORDERS",   "OpenTable DEALS_TIME",
                                         "OpenTable MEMBERSPOSITIONS", "OpenExtraAccountWindow", "RefreshWindowMenu"};
        if (!fund) want.erase(want.begin() + 1);
        EXPECT_EQ(f.log.calls, want);
        EXPECT_EQ(config->Main().extraAccount, "FIRST");
    }
}

TEST(MainSettings, ExtraAccountMustBeAMarkedMember)
{
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"SECOND", true, "SECOND"}, {"FIRST", false, ""}, {"NONE", true, ""}};
    for (const auto& [stored, marked, expected] : cases) {
        ConfigFixture f;
        FakeRowSet accounts("accounts", {"memberid"});
        accounts.AddRow("k1", {"FIRST"}, false);
        accounts.AddRow("k2", {"SECOND"}, marked);
        f.data.rowSets["accounts"] = &accounts;
        auto config = f.Make();
        config->SetString("ExtraAccount1", "bVisible", "1");
        config->SetString("ExtraAccount1", "ExtraAccount", stored);
        config->LoadExtraAccounts();
        EXPECT_EQ(config->Main().extraAccount, expected) << stored;
        EXPECT_EQ(std::count(f.log.calls.begin(), f.log.calls.end(), "OpenExtraAccountWindow"), *expected ? 1 : 0);
    }
}

}  // namespace
