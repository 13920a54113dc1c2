// The SMS dialogs over a recording session: how the alert editor shows and
// reads an alert, and what the list dialog does with answers that lack parts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <ctime>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/alerts/SmsDialogs.h"
#include "terminal/core/JsonDocs.h"
#include "terminal/tables/CTRowSet.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

using namespace kestra::alerts;
namespace ui = kestra::ui;
using ui::testing::Choose;
using ui::testing::Click;
using ui::testing::Type;

// Requests are recorded and answered by the test itself.
class RecordingSms final : public SmsServices {
public:
    std::shared_ptr<kestra::JsonTask> RequestJson(std::string_view text, kestra::JsonReplyHandler handler) override
    {
        texts.emplace_back(text);
        return std::make_shared<kestra::JsonTask>(std::make_shared<kestra::JsonReplySlot>(), std::move(handler),
                                                  kestra::kJsonNoLimit);
    }
    void SendJson(const Json::Value& document) override { sent.push_back(document); }
    std::shared_ptr<CTableProcess> FindTable(std::string_view) const override { return nullptr; }
    const CTRowSet* ReferenceSecurities() const override { return nullptr; }
    kestra::tables::ReferenceReading HoldReferenceSets() override { return {}; }
    void Tell(const std::string& text) override { told.push_back(text); }

    std::vector<std::string> texts;
    std::vector<std::string> told;
    std::vector<Json::Value> sent;
};

kestra::JsonAnswer Answer(const char* text)
{
    auto value = kestra::ParseJsonText(text);
    EXPECT_TRUE(value) << text;
    return std::make_shared<const Json::Value>(value ? *value : Json::Value());
}

std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return buffer;
}

bool IsChecked(ui::Dialog& d, int id) { return d.Control<QAbstractButton>(id)->isChecked(); }
std::string Text(ui::Dialog& d, int id) { return d.Control<QLineEdit>(id)->text().toStdString(); }

struct SmsDialogs : ::testing::Test {
    RecordingSms sms;
    SmsPhonesTable phones;
    SmsAlertsTable alerts;

    void SetUp() override
    {
        ASSERT_TRUE(
            LoadSmsTables(*Answer(R"({"tables":[{"table":"SMS_PHONES","data":"1^+7911\n2^+7922\n\u0001\n"},)"
                                  R"({"table":"SMS_ALERTS","data":"9^DEMO^1^10.12.2009 18:45^86400^^5^^+7922^^^0\n)"
                                  R"(10^DEMO^0^10.12.2009 10:30:00^86400^^2^^+7922^TQBR^SBER^0\n\u0001\n"}]})"),
                          phones, alerts));
    }

    // The editor opened on the one alert the server's tables list, as the
    // `row` of its table, with the phones +7911 and +7922, and answered by
    // `edit`: what it read at OK (none, with a failure, where it did not
    // close by OK).
    std::optional<SmsAlertValues> EditStoredAlert(const std::string& row, ui::testing::DialogScript::Steps edit)
    {
        SmsAlertsTable stored;
        SmsPhonesTable listed;
        const std::string tables = R"({"tables":[{"table":"SMS_PHONES","data":"1^+7911\n2^+7922\n\u0001\n"},)"
                                   R"({"table":"SMS_ALERTS","data":")" +
                                   row + R"(\n\u0001\n"}]})";
        if (!LoadSmsTables(*Answer(tables.c_str()), listed, stored)) {
            ADD_FAILURE() << tables;
            return std::nullopt;
        }
        DlgSmsNotificationSetup dlg(listed, sms);
        dlg.LoadFromRow(stored, 0);
        ui::testing::DialogScript script;
        script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, std::move(edit));
        const int closed = dlg.DoModal();
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
        if (closed != ui::IDOK) {
            ADD_FAILURE() << "the editor closed by " << closed;
            return std::nullopt;
        }
        return dlg.Values();
    }
};

bool AnySubTypeChecked(ui::Dialog& d)
{
    for (int i = 0; i < 6; ++i)
        if (IsChecked(d, IDC_SMS_SUBTYPE_FIRST + i)) return true;
    return false;
}

// An alert stored with a sub-type its type does not have (type 1 offers the
// first four) checks none of them, never the type's first in its place, and
// OK names it until the trader picks one; a sub-type he picks that the type
// he changes to does not offer is named too, and is his choice again with a
// type that offers it.
TEST_F(SmsDialogs, ATypeOneAlertWithSubTypeFiveShowsNoneAndOkNamesItAsAPickTheTypeLacks)
{
    DlgSmsNotificationSetup dlg(phones, sms);
    dlg.LoadFromRow(alerts, 0);
    ui::testing::DialogScript script;
    script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, [&](ui::Dialog& d) {
        EXPECT_EQ(d.Control<QComboBox>(IDC_SMS_TYPE)->currentIndex(), 1);
        EXPECT_EQ(d.Control<QComboBox>(IDC_SMS_PHONE)->currentText().toStdString(), "+7922");
        EXPECT_FALSE(AnySubTypeChecked(d));
        EXPECT_EQ(d.Control<QAbstractButton>(IDC_SMS_SUBTYPE_FIRST + 2)->text().toStdString(),
                  "Оценка портфеля на определённое время");
        EXPECT_TRUE(d.Control(IDC_SMS_SUBTYPE_FIRST + 3)->isEnabled());
        EXPECT_FALSE(d.Control(IDC_SMS_SUBTYPE_FIRST + 4)->isEnabled());
        EXPECT_FALSE(d.Control(IDC_SMS_INSTRUMENT)->isEnabled());
        EXPECT_EQ(Text(d, IDC_SMS_DATE), Today());
        Click(d, ui::IDOK);
        ASSERT_EQ(sms.told, std::vector<std::string>{W("Недопустимое значение \"5\" в поле \"Параметры\"")});
        EXPECT_TRUE(d.isVisible());
        // A clicked sub-type the type changed to does not offer: none is
        // shown, and OK names it; the clicked one is checked again with a
        // type that offers it.
        Click(d, IDC_SMS_SUBTYPE_FIRST + 3);
        Choose(d, IDC_SMS_TYPE, 2);
        EXPECT_FALSE(AnySubTypeChecked(d));
        EXPECT_FALSE(d.Control(IDC_SMS_SUBTYPE_FIRST + 2)->isEnabled());
        EXPECT_EQ(d.Control<QAbstractButton>(IDC_SMS_SUBTYPE_FIRST + 1)->text().toStdString(), "Все сделки за день");
        Click(d, ui::IDOK);
        ASSERT_EQ(sms.told.size(), 2u);
        EXPECT_EQ(sms.told[1],
                  W("Недопустимое значение \"Оценка портфеля с интервалом  (чч:мм)\" в поле \"Параметры\""));
        EXPECT_TRUE(d.isVisible());
        Choose(d, IDC_SMS_TYPE, 1);
        EXPECT_TRUE(IsChecked(d, IDC_SMS_SUBTYPE_FIRST + 3));
        EXPECT_FALSE(IsChecked(d, IDC_SMS_SUBTYPE_FIRST));
        // An interval alert: 1:30 from 09:15.
        EXPECT_TRUE(d.Control(IDC_SMS_INTERVAL)->isEnabled());
        EXPECT_FALSE(d.Control(IDC_SMS_DATE)->isEnabled());
        Type(d, IDC_SMS_INTERVAL, "1:30");
        Type(d, IDC_SMS_START, "09:15");
        Click(d, ui::IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_EQ(sms.told.size(), 2u);
    const SmsAlertValues& v = dlg.Values();
    EXPECT_EQ(v.type, 1);
    EXPECT_EQ(v.subType, 3);
    EXPECT_EQ(v.dpause, 5400);
    EXPECT_EQ(v.ddate, Today() + " 09:15");
    EXPECT_EQ(v.clause, -1);
    EXPECT_EQ(v.targetValue, "");
    EXPECT_EQ(v.phone, "+7922");
}

// An alert of a type the editor does not list shows none, never another
// type, and OK names it until the trader picks one.
TEST_F(SmsDialogs, AnAlertOfATypeTheEditorDoesNotListShowsNoneAndOkNamesIt)
{
    const std::optional<SmsAlertValues> v = EditStoredAlert("12^DEMO^3^^^^0^^+7922^^^0", [&](ui::Dialog& d) {
        EXPECT_EQ(d.Control<QComboBox>(IDC_SMS_TYPE)->currentIndex(), -1);
        EXPECT_FALSE(AnySubTypeChecked(d));
        Click(d, ui::IDOK);
        ASSERT_EQ(sms.told, std::vector<std::string>{W("Недопустимое значение \"? - 3\" в поле \"Уведомление\"")});
        EXPECT_TRUE(d.isVisible());
        Choose(d, IDC_SMS_TYPE, 1);
        EXPECT_TRUE(IsChecked(d, IDC_SMS_SUBTYPE_FIRST));
        Click(d, ui::IDOK);
    });
    ASSERT_TRUE(v);
    EXPECT_EQ(sms.told.size(), 1u);
    EXPECT_EQ(v->type, 1);
    EXPECT_EQ(v->subType, 0);
}

// The server no longer lists the alert's phone: the dialog shows no phone,
// never the first one in its place, and OK names the phone and waits until
// the trader picks one.
TEST_F(SmsDialogs, AnAlertWhosePhoneIsNoLongerListedShowsNoneAndOkWaitsForOne)
{
    const std::optional<SmsAlertValues> v =
        EditStoredAlert("9^DEMO^1^10.12.2009 18:45^86400^^1^^+7933^^^0", [&](ui::Dialog& d) {
            auto* phone = d.Control<QComboBox>(IDC_SMS_PHONE);
            ASSERT_EQ(phone->count(), 2);
            EXPECT_EQ(phone->currentIndex(), -1) << phone->currentText().toStdString();
            // A type change shows the alert's phone again: still none.
            Choose(d, IDC_SMS_TYPE, 2);
            EXPECT_EQ(phone->currentIndex(), -1) << phone->currentText().toStdString();
            Click(d, ui::IDOK);
            ASSERT_EQ(sms.told,
                      std::vector<std::string>{W("Телефона +7933 больше нет в списке телефонов. Выберите телефон.")});
            Choose(d, IDC_SMS_PHONE, 1);
            Click(d, ui::IDOK);
        });
    ASSERT_TRUE(v);
    EXPECT_EQ(v->phone, "+7922");
    EXPECT_EQ(v->type, 2);
}

// An alert of the server's that names no phone is no new alert: it shows
// none, never the first phone, and OK waits until the trader picks one.
TEST_F(SmsDialogs, AnAlertWithoutAPhoneShowsNoneAndOkWaitsForOne)
{
    const std::optional<SmsAlertValues> v =
        EditStoredAlert("9^DEMO^1^10.12.2009 18:45^86400^^1^^^^^0", [&](ui::Dialog& d) {
            auto* phone = d.Control<QComboBox>(IDC_SMS_PHONE);
            ASSERT_EQ(phone->count(), 2);
            EXPECT_EQ(phone->currentIndex(), -1) << phone->currentText().toStdString();
            Click(d, ui::IDOK);
            ASSERT_EQ(sms.told, std::vector<std::string>{W("Выберите телефон.")});
            Choose(d, IDC_SMS_PHONE, 1);
            Click(d, ui::IDOK);
        });
    ASSERT_TRUE(v);
    EXPECT_EQ(v->phone, "+7922");
}

// An alert whose target value is longer than its edit holds: the edit shows
// none, never the value cut to fit; OK names the value and waits until the
// trader types one, which is what goes out.
TEST_F(SmsDialogs, ATargetValueLongerThanItsEditIsNamedAndNeverCut)
{
    const std::optional<SmsAlertValues> v =
        EditStoredAlert("11^DEMO^0^^^123456789012345678.5^4^1^+7922^^^0", [&](ui::Dialog& d) {
            EXPECT_TRUE(IsChecked(d, IDC_SMS_SUBTYPE_FIRST + 4));
            EXPECT_EQ(Text(d, IDC_SMS_PRICE_CHANGE), "") << "the value cut";
            Click(d, ui::IDOK);
            ASSERT_EQ(sms.told, std::vector<std::string>{W("Значение \"123456789012345678.5\" не помещается в поле "
                                                           "\"Изменение цены последней сделки\" (17 знаков)")});
            EXPECT_TRUE(d.isVisible());
            Type(d, IDC_SMS_PRICE_CHANGE, "250,5");
            Click(d, ui::IDOK);
        });
    ASSERT_TRUE(v);
    EXPECT_EQ(v->subType, 4);
    EXPECT_EQ(v->targetValue, "250.5");
    EXPECT_EQ(sms.told.size(), 1u);
}

// A new alert starts on the first phone the server lists.
TEST_F(SmsDialogs, ANewAlertStartsOnTheFirstPhone)
{
    DlgSmsNotificationSetup dlg(phones, sms);
    ui::testing::DialogScript script;
    script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, [&](ui::Dialog& d) {
        EXPECT_EQ(d.Control<QComboBox>(IDC_SMS_PHONE)->currentText().toStdString(), "+7911");
        Choose(d, IDC_SMS_TYPE, 1);
        Click(d, ui::IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_EQ(dlg.Values().phone, "+7911");
    EXPECT_TRUE(sms.told.empty());
}

TEST_F(SmsDialogs, AFixedTimeAlertShowsItsDateTimeAndEveryDay)
{
    DlgSmsNotificationSetup dlg(phones, sms);
    dlg.LoadFromRow(alerts, 1);
    ui::testing::DialogScript script;
    script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, [&](ui::Dialog& d) {
        EXPECT_TRUE(IsChecked(d, IDC_SMS_SUBTYPE_FIRST + 2));
        EXPECT_EQ(Text(d, IDC_SMS_DATE), "10.12.2009");
        EXPECT_EQ(Text(d, IDC_SMS_TIME), "10:30");
        EXPECT_TRUE(IsChecked(d, IDC_SMS_EVERY_DAY));
        EXPECT_TRUE(d.Control(IDC_SMS_TIME)->isEnabled());
        // No instruments open: the alert keeps its own instrument.
        Click(d, IDC_SMS_EVERY_DAY);
        Click(d, ui::IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.Values().ddate, "10.12.2009 10:30");
    EXPECT_EQ(dlg.Values().dpause, -1);
    EXPECT_EQ(dlg.Values().secboard, "TQBR") << "the alert's instrument dropped on the server";
    EXPECT_EQ(dlg.Values().seccode, "SBER");
}

// A new instrument alert while no instruments are open has none to keep:
// it goes without board and code.
TEST_F(SmsDialogs, ANewInstrumentAlertWithNoInstrumentsOpenGoesWithoutOne)
{
    DlgSmsNotificationSetup dlg(phones, sms);
    ui::testing::DialogScript script;
    script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, [&](ui::Dialog& d) {
        EXPECT_EQ(d.Control<QComboBox>(IDC_SMS_INSTRUMENT)->count(), 0);
        Click(d, ui::IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_EQ(dlg.Values().type, 0);
    EXPECT_EQ(dlg.Values().secboard, "");
    EXPECT_EQ(dlg.Values().seccode, "");
}

TEST_F(SmsDialogs, AnswersWithoutTablesOrWithoutADocumentLeaveTheButtons)
{
    DlgSmsNotifications dlg(sms);
    ui::testing::DialogScript script;
    script.OnDialog(IDD_SMS_NOTIFICATIONS, [&](ui::Dialog& d) {
        ASSERT_EQ(sms.texts.size(), 1u);
        EXPECT_EQ(sms.texts[0], SmsTablesRequestText());
        auto* list = d.Control<ui::ListView>(IDC_SMS_LIST);
        dlg.OnSmsTablesReply(nullptr);
        EXPECT_FALSE(d.Control(IDC_SMS_DELETE)->isEnabled());
        // Without "tables": the list is drawn again, the buttons stay.
        dlg.OnSmsTablesReply(Answer(R"({"tables":null})"));
        EXPECT_FALSE(d.Control(IDC_SMS_DELETE)->isEnabled());
        EXPECT_EQ(list->RowCount(), 0);
        // No phones on the server: only "Удалить" comes on.
        dlg.OnSmsTablesReply(Answer(R"({"tables":[{"table":"SMS_PHONES","data":""},)"
                                    R"({"table":"SMS_ALERTS","data":"^DEMO^7^^^^0^^+7911^^^0\n\u0001\n"}]})"));
        EXPECT_TRUE(d.Control(IDC_SMS_DELETE)->isEnabled());
        EXPECT_FALSE(d.Control(IDC_SMS_ADD)->isEnabled());
        EXPECT_FALSE(d.Control(IDC_SMS_CHANGE)->isEnabled());
        ASSERT_EQ(list->RowCount(), 1);
        EXPECT_EQ(list->Text(0, 0), "? - 7");
        EXPECT_EQ(list->Text(0, 1), "");
        // An alert the server has not numbered cannot be deleted.
        list->SelectRows({0});
        Click(d, IDC_SMS_DELETE);
        EXPECT_EQ(list->RowCount(), 1);
        EXPECT_TRUE(sms.sent.empty());
        Click(d, ui::IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A tables reply replaces the rows while an alert is edited: the change goes
// to the alert the user opened, found by its server id; when the reply no
// longer lists it, the user is told and nothing is sent.
TEST_F(SmsDialogs, AnAlertEditedWhileAReplyMovedItGoesOutForItsOwnId)
{
    const char* tables = R"({"tables":[{"table":"SMS_PHONES","data":"1^+7911\n2^+7922\n\u0001\n"},)";
    const std::string both =
        std::string(tables) +
        R"({"table":"SMS_ALERTS","data":"9^DEMO^1^^^^0^^+7911^^^0\n10^DEMO^1^^^^1^^+7911^^^0\n\u0001\n"}]})";
    const std::string reversed =
        std::string(tables) +
        R"({"table":"SMS_ALERTS","data":"10^DEMO^1^^^^1^^+7911^^^0\n9^DEMO^1^^^^0^^+7911^^^0\n\u0001\n"}]})";
    const std::string without =
        std::string(tables) + R"({"table":"SMS_ALERTS","data":"9^DEMO^1^^^^0^^+7911^^^0\n\u0001\n"}]})";
    DlgSmsNotifications dlg(sms);
    ui::testing::DialogScript script;
    const auto change = [&](const std::string& reply) {
        return [&dlg, reply](ui::Dialog& d) {
            dlg.OnSmsTablesReply(Answer(reply.c_str()));
            Choose(d, IDC_SMS_PHONE, 1);
            Click(d, ui::IDOK);
        };
    };
    script.OnDialog(IDD_SMS_NOTIFICATION_SETUP, change(reversed)).OnDialog(IDD_SMS_NOTIFICATION_SETUP, change(without));
    script.OnDialog(IDD_SMS_NOTIFICATIONS, [&](ui::Dialog& d) {
        dlg.OnSmsTablesReply(Answer(both.c_str()));
        auto* list = d.Control<ui::ListView>(IDC_SMS_LIST);
        list->SelectRows({1});  // the alert numbered 10
        Click(d, IDC_SMS_CHANGE);
        ASSERT_EQ(sms.sent.size(), 1u);
        EXPECT_EQ(sms.sent[0]["sms_id"].asString(), "10");
        EXPECT_EQ(sms.sent[0]["phone"].asString(), "+7922");
        EXPECT_EQ(sms.sent[0]["sub_type"].asString(), "1");
        dlg.OnSmsTablesReply(Answer(both.c_str()));
        list->SelectRows({1});
        Click(d, IDC_SMS_CHANGE);
        EXPECT_EQ(sms.sent.size(), 1u) << "nothing is sent for an alert no longer listed";
        Click(d, ui::IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_EQ(sms.told, std::vector<std::string>{SmsAlertGoneText()});
}

TEST_F(SmsDialogs, TheSentDialogSaysItIsLoadingUntilTheAnswer)
{
    DlgSmsSent dlg(sms);
    ui::testing::DialogScript script;
    script.OnDialog(IDD_SMS_SENT, [&](ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Отправленные СМС (загрузка)");
        EXPECT_EQ(sms.texts.back(), SmsSentRequestText());
        dlg.OnSmsSentReply(nullptr);
        EXPECT_EQ(d.windowTitle().toStdString(), "Отправленные СМС");
        EXPECT_EQ(dlg.PendingRequest(), nullptr);
        Click(d, ui::IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
