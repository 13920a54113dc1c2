// The SMS notification dialogs in the assembled terminal, logged in to the
// trading-server double (with the SMS right) from a private program folder:
// the menu command lists the double's phones and alerts, an alert added in
// the editor reaches the double's store and comes back with its id, deleting
// it removes it from both, the sent messages are listed, and a dialog closed
// while its request is out never hears the answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/alerts/SmsDialogs.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTRowSet.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/shell/LoginReady.h"

namespace {

using namespace kestra::shell;
using namespace kestra::alerts;
using namespace std::chrono_literals;
namespace ui = kestra::ui;
using kestra::testing::RowValues;
using ui::testing::Choose;
using ui::testing::Click;
using ui::testing::Type;

constexpr auto kSmsWait = 20000ms;

// An alert of the user's as the server stores it; one on an instrument names
// the instrument's board and code.
Json::Value AlertDoc(const char* type, const char* subType, const char* phone, const char* seccode = "")
{
    Json::Value doc(Json::objectValue);
    doc["msg"] = "sms_alert";
    doc["alert_type"] = type;
    doc["sub_type"] = subType;
    doc["phone"] = phone;
    if (*seccode) {
        doc["secboard"] = "TQBR";
        doc["seccode"] = seccode;
    }
    return doc;
}

bool Enabled(ui::Dialog& d, int id) { return d.Control(id)->isEnabled(); }

struct SmsOnDouble : ::testing::Test {
    void SetUp() override
    {
        before = std::filesystem::current_path();
        kestra::testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(kestra::testing::LoadTradingConfig(kestra::test::SourceDir() / "testing/market/demo-server.ini",
                                                       &config, &error))
            << error;
        kestra::testing::MarketData market;
        ASSERT_TRUE(kestra::testing::LoadMarketData(config.market, &market, &error)) << error;
        // The instruments say which market they are of, as the SMS alert editor needs.
        for (kestra::testing::TableDef& table : market.tables)
            if (table.name == "SECURITIES")
                table.columns.push_back({W("ETC_MARKETCODE^Рынок^4^0^0^F"), "ETC_MARKETCODE", 4, false});
        config.hello.advertised.clear();
        config.group.parameters.emplace_back("right_sms_notifications", "1");
        group = std::make_shared<kestra::testing::TradingGroup>(config.group, std::move(market));
        server = std::make_unique<kestra::testing::TradingServer>(group, config.hello);
        ASSERT_TRUE(server->Start());
        // One alert of the user's is on the server already.
        StoreAlert(AlertDoc("1", "1", "+79990000001"));

        std::filesystem::create_directories(folder / "NetProfiles");
        std::filesystem::create_directories(folder / "Config");
        kestra::test::WriteFile(folder / "Config/main.icfm", "[Startup]\r\nFirstStart_DEMO=0\r\n");
        kestra::test::WriteFile(folder / "NetProfiles/demo.netprof",
                                "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) + "\n");
        std::filesystem::current_path(folder.path());

        BrokerAppParts parts = DefaultParts();
        parts.installCrashHandler = false;
        parts.showMainWindow = false;
        parts.messageBoxes = &boxes;
        app = std::make_unique<CBrokerApp>(std::move(parts));
        login = std::make_unique<CLoginFlow>(*app);
        kestra::test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
        ASSERT_TRUE(ui::test::WaitFor([&] { return kestra::test::LoggedInAndReady(*app); }, kSmsWait));
    }
    void TearDown() override
    {
        if (app) {
            if (CMainFrame* frame = app->GetMainFrame()) frame->close();
            ui::test::WaitFor([] { return false; }, 200ms);
            login.reset();
            app->ExitInstance();
            app.reset();
        }
        ui::test::FlushDeletes();
        std::filesystem::current_path(before);
    }

    // The double serves its instruments without the one of `code`; the
    // terminal connects anew and returns once its reference set is what the
    // double serves.
    void ServeWithoutAndReconnect(const std::string& code)
    {
        std::vector<std::string> rows;
        ASSERT_TRUE(group->WithMarket([&](kestra::testing::Market& m) {
            for (const std::string& row : m.Data().FindReference("securities")->rows)
                if (row.find("^" + code + "^") == std::string::npos) rows.push_back(row);
            return m.ReplaceReferenceRows("securities", rows);
        }));
        CDataStorage& store = dynamic_cast<ShellDataStore&>(*app->DataStore()).Store();
        const auto served = [&] {
            const CTRowSet& set = *store.GetReferenceSet("securities");
            std::lock_guard lock(set.GetRowsLock());
            return set.GetCount() == static_cast<int>(rows.size());
        };
        app->GetMainFrame()->ExecuteCommand(cmd::kReconnect);
        ASSERT_TRUE(ui::test::WaitFor(served, kSmsWait)) << "the reconnect did not load the instruments served";
    }
    void StoreAlert(const Json::Value& alert)
    {
        group->WithSms([&](kestra::testing::SmsStore& s) { return s.Answer("DEMO", alert); });
    }
    // The alerts the double was sent (added, changed or deleted), from its
    // request `from` on.
    std::vector<Json::Value> AlertsSent(std::size_t from = 0)
    {
        const std::vector<Json::Value> requests =
            group->WithSms([](kestra::testing::SmsStore& s) { return s.Requests(); });
        std::vector<Json::Value> alerts;
        for (std::size_t i = from; i < requests.size(); ++i)
            if (requests[i]["msg"].asString() == "sms_alert") alerts.push_back(requests[i]);
        return alerts;
    }
    // The menu command opens the list; the dialogs answer as `script` says.
    bool RunSms(ui::testing::DialogScript& script)
    {
        const bool ran = app->GetMainFrame()->ExecuteCommand(cmd::kSms);
        for (const std::string& problem : script.Problems())
            ADD_FAILURE() << problem;
        return ran;
    }
    // The list, once loaded, changes the last of the `alerts` it shows in the
    // editor and closes once the server answered the change.
    static void ChangeTheLastAlert(ui::testing::DialogScript& script, int alerts)
    {
        script.OnDialog(IDD_SMS_NOTIFICATIONS, [alerts](ui::Dialog& d) {
            auto& dlg = dynamic_cast<DlgSmsNotifications&>(d);
            ASSERT_TRUE(ui::test::WaitFor([&] { return Enabled(d, IDC_SMS_CHANGE); }, kSmsWait));
            auto* list = d.Control<ui::ListView>(IDC_SMS_LIST);
            ASSERT_EQ(list->RowCount(), alerts);
            list->SelectRows({alerts - 1});
            Click(d, IDC_SMS_CHANGE);
            ASSERT_TRUE(ui::test::WaitFor([&] { return !dlg.PendingRequest(); }, kSmsWait));
            Click(d, ui::IDOK);
        });
    }
    std::vector<RowValues> StoredAlerts()
    {
        return group->WithSms([](kestra::testing::SmsStore& s) { return s.Alerts("DEMO"); });
    }
    std::size_t RequestsSeen()
    {
        return group->WithSms([](kestra::testing::SmsStore& s) { return s.Requests().size(); });
    }
    static std::string Value(const RowValues& row, const char* column)
    {
        const auto it = row.find(column);
        return it == row.end() ? std::string() : it->second;
    }

    kestra::test::TempDir folder;
    std::filesystem::path before;
    std::shared_ptr<kestra::testing::TradingGroup> group;
    std::unique_ptr<kestra::testing::TradingServer> server;
    ui::testing::FakeMessageBoxService boxes;
    std::unique_ptr<CBrokerApp> app;
    std::unique_ptr<CLoginFlow> login;
};

TEST_F(SmsOnDouble, ListsAddsAndDeletesAlertsAndShowsTheSentMessages)
{
    ui::testing::DialogScript script;
    std::string addedId;
    int instruments = 0;
    script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, [&](ui::Dialog& d) {
        // The double's phones, in its order; a type-0 alert on the first
        // instrument, price change ">=" 250,5 to the second phone.
        auto* phones = d.Control<QComboBox>(IDC_SMS_PHONE);
        ASSERT_EQ(phones->count(), 2);
        EXPECT_EQ(phones->itemText(1).toStdString(), "+79990000002");
        instruments = d.Control<QComboBox>(IDC_SMS_INSTRUMENT)->count();
        EXPECT_FALSE(Enabled(d, IDC_SMS_PRICE_CHANGE));
        Choose(d, IDC_SMS_TYPE, 0);
        Choose(d, IDC_SMS_PHONE, 1);
        Click(d, IDC_SMS_SUBTYPE_FIRST + 4);
        EXPECT_TRUE(Enabled(d, IDC_SMS_PRICE_CHANGE));
        Click(d, IDC_SMS_GREATER);
        Type(d, IDC_SMS_PRICE_CHANGE, "250,5");
        Click(d, ui::IDOK);
    });
    script.OnDialog(IDD_SMS_SENT, [&](ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Отправленные СМС (загрузка)");
        auto* list = d.Control<ui::ListView>(IDC_SMS_LIST);
        ASSERT_TRUE(ui::test::WaitFor([&] { return list->RowCount() == 2; }, kSmsWait));
        EXPECT_EQ(d.windowTitle().toStdString(), "Отправленные СМС");
        EXPECT_EQ(list->Text(0, 0), "10.12.2009 10:30");
        EXPECT_EQ(list->Text(0, 1), "+79990000001");
        EXPECT_EQ(list->Text(0, 2), W("Цена открытия 145.3"));
        Click(d, ui::IDOK);
    });
    script.OnDialog(IDD_SMS_NOTIFICATIONS, [&](ui::Dialog& d) {
        auto& dlg = dynamic_cast<DlgSmsNotifications&>(d);
        auto* list = d.Control<ui::ListView>(IDC_SMS_LIST);
        // Until the answer: an empty list and three disabled buttons.
        EXPECT_EQ(list->RowCount(), 0);
        for (int id : {IDC_SMS_ADD, IDC_SMS_CHANGE, IDC_SMS_DELETE})
            EXPECT_FALSE(Enabled(d, id)) << id;
        ASSERT_TRUE(ui::test::WaitFor([&] { return list->RowCount() == 1 && Enabled(d, IDC_SMS_ADD); }, kSmsWait));
        EXPECT_TRUE(Enabled(d, IDC_SMS_CHANGE));
        EXPECT_TRUE(Enabled(d, IDC_SMS_DELETE));
        EXPECT_EQ(list->Text(0, 0), W("Портфель"));
        EXPECT_EQ(list->Text(0, 1), W("Оценка на закрытие"));
        EXPECT_EQ(dlg.Phones().GetCount(), 2);

        // Added: shown at once, then confirmed by the server with its id.
        Click(d, IDC_SMS_ADD);
        EXPECT_EQ(list->RowCount(), 2);
        ASSERT_TRUE(ui::test::WaitFor(
            [&] {
                return !dlg.PendingRequest() && dlg.Alerts().GetCount() == 2 &&
                       !dlg.Alerts().smsId.GetText(*dlg.Alerts().GetRow(1)).empty();
            },
            kSmsWait));
        addedId = dlg.Alerts().smsId.GetText(*dlg.Alerts().GetRow(1));
        EXPECT_EQ(list->RowCount(), 2);
        EXPECT_EQ(list->Text(1, 0), W("Ценные бумаги"));
        EXPECT_NE(list->Text(1, 1).find(W("Изменение цены последней сделки")), std::string::npos);

        // Deleted: gone from the list before the server answers, then from both.
        list->SelectRows({1});
        Click(d, IDC_SMS_DELETE);
        EXPECT_EQ(list->RowCount(), 1);
        ASSERT_TRUE(ui::test::WaitFor([&] { return !dlg.PendingRequest() && StoredAlerts().size() == 1; }, kSmsWait));
        EXPECT_EQ(list->RowCount(), 1);
        EXPECT_EQ(list->Text(0, 1), W("Оценка на закрытие"));

        Click(d, IDC_SMS_SENT);
        Click(d, ui::IDOK);
    });
    ASSERT_TRUE(RunSms(script));
    EXPECT_GT(instruments, 0);

    // What the double was sent for the new alert, and for its deletion.
    const std::vector<Json::Value> alertDocs = AlertsSent();
    ASSERT_EQ(alertDocs.size(), 3u);  // the seed, the new alert, its deletion
    const Json::Value& added = alertDocs[1];
    EXPECT_FALSE(added.isMember("sms_id"));
    EXPECT_EQ(added["alert_type"], "0");
    EXPECT_EQ(added["sub_type"], "4");
    EXPECT_EQ(added["clause"], "1");
    EXPECT_EQ(added["target_val"].asString(), "250.5");
    EXPECT_EQ(added["phone"], "+79990000002");
    EXPECT_FALSE(added["secboard"].asString().empty());
    EXPECT_FALSE(added["seccode"].asString().empty());
    const Json::Value& removed = alertDocs[2];
    EXPECT_EQ(removed["sms_id"], addedId);
    EXPECT_TRUE(removed["delete"].isBool() && removed["delete"].asBool());
    // The codes come back as the server sent them, 0 included.
    EXPECT_EQ(removed["alert_type"], "0");
    EXPECT_EQ(removed["sub_type"], "4");
    EXPECT_EQ(removed["clause"], "1");
    EXPECT_EQ(removed["stat"], "0");
    const std::vector<RowValues> left = StoredAlerts();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Value(left[0], "alert_type"), "1");
}

TEST_F(SmsOnDouble, AClosedDialogNeverHearsItsAnswerAndARepeatedRequestReplacesTheFirst)
{
    std::shared_ptr<kestra::JsonTask> first, second, closed;
    ui::testing::DialogScript script;
    script.OnDialog(IDD_SMS_NOTIFICATIONS, [&](ui::Dialog& d) {
        auto& dlg = dynamic_cast<DlgSmsNotifications&>(d);
        first = dlg.PendingRequest();
        dlg.RequestSmsTables();
        second = dlg.PendingRequest();
        ASSERT_TRUE(ui::test::WaitFor([&] { return !dlg.PendingRequest(); }, kSmsWait));
        EXPECT_EQ(d.Control<ui::ListView>(IDC_SMS_LIST)->RowCount(), 1);
        // Asked again and closed before the answer.
        dlg.RequestSmsTables();
        closed = dlg.PendingRequest();
        Click(d, ui::IDOK);
    });
    ASSERT_TRUE(RunSms(script));
    ASSERT_TRUE(first && second && closed);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetState(), kestra::TaskState::Cancelled);
    EXPECT_EQ(second->GetState(), kestra::TaskState::Done);
    EXPECT_EQ(closed->GetState(), kestra::TaskState::Cancelled);
    // The double answers all three; the answers of the cancelled ones go nowhere.
    ASSERT_TRUE(ui::test::WaitFor([&] { return RequestsSeen() >= 4; }, kSmsWait));  // the seed and three reads
    ui::test::WaitFor([] { return false; }, 300ms);
    EXPECT_EQ(closed->GetState(), kestra::TaskState::Cancelled);
}

// The instrument list of the alert editor holds the reference rows by key:
// the server reloads its instruments (a reconnect) while the editor is open,
// in another order: the alert goes out for the instrument chosen; reloaded
// without it: the user is told and the editor stays open.
TEST_F(SmsOnDouble, TheEditorsInstrumentIsFoundByItsKeyAfterTheInstrumentsReloaded)
{
    kestra::testing::ReferenceBlock served;
    group->WithMarket([&](kestra::testing::Market& m) { served = *m.Data().FindReference("securities"); });
    const auto serve = [&](std::vector<std::string> rows) {
        ASSERT_TRUE(group->WithMarket(
            [&](kestra::testing::Market& m) { return m.ReplaceReferenceRows("securities", std::move(rows)); }));
    };
    CDataStorage& store = dynamic_cast<ShellDataStore&>(*app->DataStore()).Store();
    const auto codes = [&] {
        const CTRowSet& set = *store.GetReferenceSet("securities");
        std::lock_guard lock(set.GetRowsLock());
        std::vector<std::string> out;
        for (int i = 0; i < set.GetCount(); ++i)
            out.push_back(set.GetRow(i)->GetText(set.GetHeader().FindColumn("etc_seccode")));
        return out;
    };
    // The terminal connects anew and reloads the instruments the server sends
    // now: all of them, in the server's order.
    const auto reconnect = [&](const std::vector<std::string>& rows) {
        std::vector<std::string> expected;
        for (std::string row : rows) {  // "board^board name^code^..."
            for (int field = 0; field < 2; ++field)
                row.erase(0, row.find('^') + 1);
            row.resize(row.find('^'));
            expected.push_back(row);
        }
        app->GetMainFrame()->ExecuteCommand(cmd::kReconnect);
        ASSERT_TRUE(ui::test::WaitFor([&] { return codes() == expected; }, kSmsWait)) << codes().size();
    };
    const auto chooseGranit = [](ui::Dialog& d) {
        auto* instruments = d.Control<QComboBox>(IDC_SMS_INSTRUMENT);
        const int granit = instruments->findText(QString::fromUtf8("Гранит"), Qt::MatchStartsWith);
        ASSERT_GE(granit, 0);
        instruments->setCurrentIndex(granit);
    };

    ui::testing::DialogScript script;
    int editors = 0;
    bool stayed = false;
    const auto editor = [&](ui::Dialog& d) {
        Choose(d, IDC_SMS_TYPE, 0);
        chooseGranit(d);
        std::vector<std::string> rows = served.rows;
        if (++editors == 1) {
            std::reverse(rows.begin(), rows.end());
            serve(rows);
            reconnect(rows);
            Click(d, ui::IDOK);
            return;
        }
        std::erase_if(rows, [](const std::string& row) { return row.find("^GRAN^") != std::string::npos; });
        serve(rows);
        reconnect(rows);
        Click(d, ui::IDOK);
        stayed = d.isVisible();
        Click(d, ui::IDCANCEL);
    };
    script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, editor).OnDialog(IDD_SMS_NOTIFICATION_SETUP, editor);
    script.OnDialog(IDD_SMS_NOTIFICATIONS, [&](ui::Dialog& d) {
        auto& dlg = dynamic_cast<DlgSmsNotifications&>(d);
        ASSERT_TRUE(ui::test::WaitFor([&] { return Enabled(d, IDC_SMS_ADD); }, kSmsWait));
        Click(d, IDC_SMS_ADD);
        ASSERT_TRUE(ui::test::WaitFor([&] { return !dlg.PendingRequest() && StoredAlerts().size() == 2; }, kSmsWait));
        Click(d, IDC_SMS_ADD);
        Click(d, ui::IDOK);
    });
    ASSERT_TRUE(RunSms(script));

    const std::vector<RowValues> stored = StoredAlerts();
    ASSERT_EQ(stored.size(), 2u) << "the second alert was not sent";
    EXPECT_EQ(Value(stored[1], "secboard"), "TQBR");
    EXPECT_EQ(Value(stored[1], "seccode"), "GRAN");
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, SmsInstrumentGoneText(W("Гранит - Акции")));
}

// The connection drops while the editor of an instrument alert is open, and
// the terminal comes back to a server that holds its first poll answer:
// until that answer names the session, the instruments held may be the old
// session's, and OK refuses, saying the lists are being updated; the editor
// stays open with what the trader chose and nothing goes to the server.
// Once the session is named, OK sends the alert for the instrument chosen.
TEST_F(SmsOnDouble, AnInstrumentAlertWaitsUntilTheServerNamesItsSession)
{
    const auto alertRequests = [&] { return AlertsSent().size(); };
    const auto known = [&] { return app->HoldReferenceSets(true).Whole(); };
    ui::testing::DialogScript script;
    bool stayed = false;
    std::vector<std::string> told;
    std::size_t requestsWhileUnknown = 0, requestsBefore = 0;
    script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, [&](ui::Dialog& d) {
        Choose(d, IDC_SMS_TYPE, 0);
        auto* instruments = d.Control<QComboBox>(IDC_SMS_INSTRUMENT);
        const int granit = instruments->findText(QString::fromUtf8("Гранит"), Qt::MatchStartsWith);
        ASSERT_GE(granit, 0);
        instruments->setCurrentIndex(granit);
        server->SetHoldFirstPoll(true);
        server->DropConnections();
        ASSERT_TRUE(ui::test::WaitFor([&] { return !known(); }, kSmsWait)) << "the terminal never saw the drop";
        requestsBefore = alertRequests();
        const std::size_t shown = boxes.calls.size();
        Click(d, ui::IDOK);
        stayed = d.isVisible();
        for (std::size_t i = shown; i < boxes.calls.size(); ++i)
            told.push_back(boxes.calls[i].text);
        requestsWhileUnknown = alertRequests();
        server->SetHoldFirstPoll(false);
        server->ReleaseHeld();
        ASSERT_TRUE(ui::test::WaitFor(known, kSmsWait)) << "the server never named its session";
        Click(d, ui::IDOK);
    });
    script.OnDialog(IDD_SMS_NOTIFICATIONS, [&](ui::Dialog& d) {
        auto& dlg = dynamic_cast<DlgSmsNotifications&>(d);
        ASSERT_TRUE(ui::test::WaitFor([&] { return Enabled(d, IDC_SMS_ADD); }, kSmsWait));
        Click(d, IDC_SMS_ADD);
        ASSERT_TRUE(ui::test::WaitFor([&] { return !dlg.PendingRequest() && StoredAlerts().size() == 2; }, kSmsWait));
        Click(d, ui::IDOK);
    });
    ASSERT_TRUE(RunSms(script));

    EXPECT_TRUE(stayed) << "the editor closed on the old session's row";
    EXPECT_EQ(told, std::vector<std::string>{W("списки обновляются, повторите попытку")});
    EXPECT_EQ(requestsWhileUnknown, requestsBefore) << "an alert went while the session was unknown";
    const std::vector<RowValues> stored = StoredAlerts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(Value(stored[1], "secboard"), "TQBR");
    EXPECT_EQ(Value(stored[1], "seccode"), "GRAN");
}

// The editor's type switched to another and back: the phone, the instrument
// and the sub-type the trader chose (with what he typed for it) are his
// again, never the lists' first entries or the sub-type stored before; an
// existing alert keeps its own instrument through the switch, and OK sends
// what the editor shows, as the double receives it.
struct TypeSwitchCase {
    const char* what;
    bool existing;  // the alert is on the server already (and is edited)
};

struct SmsTypeSwitch : SmsOnDouble, ::testing::WithParamInterface<TypeSwitchCase> {};

TEST_P(SmsTypeSwitch, ThePhoneInstrumentAndSubTypeChosenComeBackWithTheType)
{
    const TypeSwitchCase& c = GetParam();
    if (c.existing) StoreAlert(AlertDoc("0", "1", "+79990000002", "GRAN"));
    ui::testing::DialogScript script;
    script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, [&](ui::Dialog& d) {
        auto* phones = d.Control<QComboBox>(IDC_SMS_PHONE);
        auto* instruments = d.Control<QComboBox>(IDC_SMS_INSTRUMENT);
        ASSERT_EQ(phones->count(), 2);
        const int granit = instruments->findText(QString::fromUtf8("Гранит"), Qt::MatchStartsWith);
        ASSERT_GT(granit, 0) << "the instrument is to be other than the list's first";
        if (!c.existing) {
            Choose(d, IDC_SMS_TYPE, 0);
            Choose(d, IDC_SMS_PHONE, 1);
            Choose(d, IDC_SMS_INSTRUMENT, granit);
        }
        ASSERT_EQ(phones->currentIndex(), 1);
        ASSERT_EQ(instruments->currentIndex(), granit);
        Click(d, IDC_SMS_SUBTYPE_FIRST + 4);
        Click(d, IDC_SMS_GREATER);
        Type(d, IDC_SMS_PRICE_CHANGE, "250,5");

        Choose(d, IDC_SMS_TYPE, 1);
        EXPECT_EQ(instruments->currentIndex(), -1) << "a portfolio alert names no instrument";
        Choose(d, IDC_SMS_TYPE, 0);
        EXPECT_EQ(phones->currentText().toStdString(), "+79990000002");
        EXPECT_EQ(instruments->currentIndex(), granit) << instruments->currentText().toStdString();
        EXPECT_TRUE(d.Control<QAbstractButton>(IDC_SMS_SUBTYPE_FIRST + 4)->isChecked());
        EXPECT_TRUE(Enabled(d, IDC_SMS_PRICE_CHANGE));
        EXPECT_EQ(d.Control<QLineEdit>(IDC_SMS_PRICE_CHANGE)->text().toStdString(), "250,5");
        Click(d, ui::IDOK);
        EXPECT_TRUE(boxes.calls.empty()) << boxes.calls.front().text;
    });
    script.OnDialog(IDD_SMS_NOTIFICATIONS, [&](ui::Dialog& d) {
        auto& dlg = dynamic_cast<DlgSmsNotifications&>(d);
        ASSERT_TRUE(ui::test::WaitFor([&] { return Enabled(d, IDC_SMS_ADD); }, kSmsWait));
        auto* list = d.Control<ui::ListView>(IDC_SMS_LIST);
        if (c.existing) {
            ASSERT_EQ(list->RowCount(), 2);
            list->SelectRows({1});
            Click(d, IDC_SMS_CHANGE);
        } else {
            Click(d, IDC_SMS_ADD);
        }
        ASSERT_TRUE(ui::test::WaitFor([&] { return !dlg.PendingRequest() && StoredAlerts().size() == 2; }, kSmsWait));
        Click(d, ui::IDOK);
    });
    const std::size_t asked = RequestsSeen();
    ASSERT_TRUE(RunSms(script));
    ASSERT_GT(RequestsSeen(), asked);
    const std::vector<RowValues> stored = StoredAlerts();
    ASSERT_EQ(stored.size(), 2u) << "the alert was not sent";
    for (const auto& [column, value] : std::vector<std::pair<const char*, const char*>>{{"alert_type", "0"},
                                                                                        {"phone", "+79990000002"},
                                                                                        {"secboard", "TQBR"},
                                                                                        {"seccode", "GRAN"},
                                                                                        {"sub_type", "4"},
                                                                                        {"clause", "1"},
                                                                                        {"target_val", "250.5"}})
        EXPECT_EQ(Value(stored.back(), column), value) << column;
}

INSTANTIATE_TEST_SUITE_P(SmsOnDouble, SmsTypeSwitch,
                         ::testing::Values(TypeSwitchCase{"NewAlert", false}, TypeSwitchCase{"ExistingAlert", true}),
                         [](const ::testing::TestParamInfo<TypeSwitchCase>& info) {
                             return std::string(info.param.what);
                         });

// An alert whose phone the server no longer lists, or whose instrument the
// list of instruments does not offer: the editor opened on it shows none,
// never the list's first entry, and OK names what the alert had and waits
// until the trader picks one; the alert goes out with what he picked.
struct GoneChoiceCase {
    const char* what;
    // Makes the server's lists or alerts such that the alert's choice is not listed.
    void (*arrange)(kestra::testing::SmsStore&);
    int combo;
    const char* box;                                          // the box's text, UTF-8
    const char* picked;                                       // the entry the trader picks, by its start, UTF-8
    int alerts;                                               // the alerts listed; the last is edited
    std::vector<std::pair<const char*, const char*>> stored;  // the edited alert's values
};

struct SmsGoneChoice : SmsOnDouble, ::testing::WithParamInterface<GoneChoiceCase> {};

TEST_P(SmsGoneChoice, TheAlertGoesOutOnlyWithWhatTheTraderPicks)
{
    const GoneChoiceCase& c = GetParam();
    group->WithSms([&](kestra::testing::SmsStore& s) {
        c.arrange(s);
        return true;
    });
    ui::testing::DialogScript script;
    script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, [&](ui::Dialog& d) {
        auto* combo = d.Control<QComboBox>(c.combo);
        ASSERT_GT(combo->count(), 1);
        EXPECT_EQ(combo->currentIndex(), -1) << combo->currentText().toStdString();
        const std::size_t asked = RequestsSeen();
        Click(d, ui::IDOK);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].text, W(c.box));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(RequestsSeen(), asked) << "the alert went out on a choice the trader never made";
        const int at = combo->findText(QString::fromUtf8(c.picked), Qt::MatchStartsWith);
        ASSERT_GE(at, 0);
        Choose(d, c.combo, at);
        Click(d, ui::IDOK);
    });
    ChangeTheLastAlert(script, c.alerts);
    ASSERT_TRUE(RunSms(script));
    const std::vector<RowValues> stored = StoredAlerts();
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(c.alerts));
    for (const auto& [column, value] : c.stored)
        EXPECT_EQ(Value(stored.back(), column), value) << column;
}

INSTANTIATE_TEST_SUITE_P(
    SmsOnDouble, SmsGoneChoice,
    ::testing::Values(GoneChoiceCase{"phone",
                                     [](kestra::testing::SmsStore& s) {
                                         s.ClearPhones("DEMO");
                                         s.AddPhone("DEMO", "+79990000007");
                                         s.AddPhone("DEMO", "+79990000008");
                                     },
                                     IDC_SMS_PHONE,
                                     "Телефона +79990000001 больше нет в списке телефонов. Выберите телефон.",
                                     "+79990000008",
                                     1,
                                     {{"phone", "+79990000008"}}},
                      GoneChoiceCase{"instrument",
                                     [](kestra::testing::SmsStore& s) {
                                         s.Answer("DEMO", AlertDoc("0", "1", "+79990000001", "ZZZZ"));
                                     },
                                     IDC_SMS_INSTRUMENT,
                                     "Инструмента ZZZZ (TQBR) больше нет в списке инструментов. Выберите инструмент.",
                                     "Гранит",
                                     2,
                                     {{"secboard", "TQBR"}, {"seccode", "GRAN"}}}),
    [](const ::testing::TestParamInfo<GoneChoiceCase>& info) { return std::string(info.param.what); });

// An alert of the server's whose instrument is none the trader chose: one of
// another type switched to «Ценные бумаги», or one on which the instrument he
// picked left the reference set while the editor was open. The list shows
// none, never its first entry nor the alert's old instrument, OK names why
// and sends nothing, as many times as it is pressed, and the alert goes out
// with the instrument the trader then picks, as the double receives it.
struct NotChosenCase {
    const char* what;
    // The alert on the server, edited: its type and instrument.
    const char* type;
    const char* seccode;
    // What the trader does in the editor before OK.
    void (*before)(SmsOnDouble&, ui::Dialog&);
    const char* box;  // what OK says, UTF-8
};

struct SmsInstrumentNotChosen : SmsOnDouble, ::testing::WithParamInterface<NotChosenCase> {};

TEST_P(SmsInstrumentNotChosen, OkNamesItAndSendsNothingUntilTheTraderPicks)
{
    const NotChosenCase& c = GetParam();
    StoreAlert(AlertDoc(c.type, "1", "+79990000002", c.seccode));
    ui::testing::DialogScript script;
    std::size_t asked = 0;
    script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, [&](ui::Dialog& d) {
        auto* instruments = d.Control<QComboBox>(IDC_SMS_INSTRUMENT);
        c.before(*this, d);
        if (HasFatalFailure()) return;
        ASSERT_GT(instruments->count(), 1);
        EXPECT_EQ(instruments->currentIndex(), -1) << instruments->currentText().toStdString();
        asked = RequestsSeen();
        for (int press = 0; press < 2; ++press) {
            Click(d, ui::IDOK);
            ASSERT_EQ(boxes.calls.size(), static_cast<std::size_t>(press + 1));
            EXPECT_EQ(boxes.calls.back().text, W(c.box));
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(instruments->currentIndex(), -1) << instruments->currentText().toStdString();
        }
        EXPECT_EQ(RequestsSeen(), asked) << "the alert went out on an instrument the trader never chose";
        Choose(d, IDC_SMS_INSTRUMENT, instruments->findText(QString::fromUtf8("Гранит"), Qt::MatchStartsWith));
        Click(d, ui::IDOK);
    });
    ChangeTheLastAlert(script, 2);
    ASSERT_TRUE(RunSms(script));
    // What the double received after the trader's OKs: the alert with the instrument he picked.
    const std::vector<Json::Value> alertDocs = AlertsSent(asked);
    ASSERT_EQ(alertDocs.size(), 1u);
    EXPECT_EQ(alertDocs[0]["alert_type"], "0");
    EXPECT_EQ(alertDocs[0]["secboard"], "TQBR");
    EXPECT_EQ(alertDocs[0]["seccode"], "GRAN");
    EXPECT_FALSE(alertDocs[0]["sms_id"].asString().empty()) << "the server's own alert is changed";
}

INSTANTIATE_TEST_SUITE_P(
    SmsOnDouble, SmsInstrumentNotChosen,
    ::testing::Values(
        NotChosenCase{"AnAlertOfAnotherTypeSwitchedToSecurities", "1", "",
                      [](SmsOnDouble&, ui::Dialog& d) { Choose(d, IDC_SMS_TYPE, 0); }, "Выберите инструмент."},
        NotChosenCase{"ThePickThatLeftWhileTheEditorWasOpen", "0", "GRAN",
                      [](SmsOnDouble& f, ui::Dialog& d) {
                          auto* instruments = d.Control<QComboBox>(IDC_SMS_INSTRUMENT);
                          const QString kedr = QString::fromUtf8("Кедр-Энерго - Акции");
                          ASSERT_GE(instruments->findText(kedr), 0);
                          Choose(d, IDC_SMS_INSTRUMENT, instruments->findText(kedr));
                          f.ServeWithoutAndReconnect("KDRE");
                          if (::testing::Test::HasFatalFailure()) return;
                          // OK finds the pick gone: the box names it, and the list shows what
                          // the reference set holds now, none chosen.
                          Click(d, ui::IDOK);
                          ASSERT_EQ(f.boxes.calls.size(), 1u);
                          EXPECT_EQ(f.boxes.calls[0].text,
                                    W("Инструмента Кедр-Энерго - Акции больше нет в справочнике: справочник "
                                      "обновился с сервера. Выберите инструмент снова."));
                          EXPECT_EQ(instruments->findText(kedr), -1);
                          f.boxes.calls.clear();
                      },
                      "Инструмента Кедр-Энерго - Акции больше нет в справочнике: справочник обновился с сервера. "
                      "Выберите инструмент снова."}),
    [](const ::testing::TestParamInfo<NotChosenCase>& info) { return std::string(info.param.what); });

// An alert of the server's stored with a sub-type its type does not have
// (a portfolio alert offers the first four): "Изменить..." checks none of
// the sub-types, never the type's first in its place; OK names the stored
// one and sends nothing, and the alert goes out with the sub-type the trader
// then picks, as the double receives it.
TEST_F(SmsOnDouble, ASubTypeTheAlertsTypeLacksIsNamedAndNothingGoesUntilTheTraderPicks)
{
    StoreAlert(AlertDoc("1", "5", "+79990000002"));
    ui::testing::DialogScript script;
    std::size_t asked = 0;
    script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, [&](ui::Dialog& d) {
        for (int i = 0; i < 6; ++i)
            EXPECT_FALSE(d.Control<QAbstractButton>(IDC_SMS_SUBTYPE_FIRST + i)->isChecked()) << i;
        asked = RequestsSeen();
        Click(d, ui::IDOK);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].text, W("Недопустимое значение \"5\" в поле \"Параметры\""));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(RequestsSeen(), asked) << "the alert went out with a sub-type the trader never chose";
        Click(d, IDC_SMS_SUBTYPE_FIRST + 1);
        Click(d, ui::IDOK);
    });
    ChangeTheLastAlert(script, 2);
    ASSERT_TRUE(RunSms(script));
    const std::vector<Json::Value> alertDocs = AlertsSent(asked);
    ASSERT_EQ(alertDocs.size(), 1u);
    EXPECT_EQ(alertDocs[0]["alert_type"], "1");
    EXPECT_EQ(alertDocs[0]["sub_type"], "1");
    EXPECT_FALSE(alertDocs[0]["sms_id"].asString().empty()) << "the server's own alert is changed";
}

}  // namespace
