// The SMS notification dialogs: the list of the user's SMS alerts kept on
// the trading server ("СМС уведомления"), the editor of one alert
// ("Параметры СМС уведомления") and the list of messages sent ("Отправленные
// СМС"). Each list dialog holds at most one pending server request and
// cancels it when it closes, so that no answer reaches a closed window.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <json/value.h>

#include "platform/ui/Dialog.h"
#include "terminal/alerts/engine/SmsTables.h"
#include "terminal/core/JsonTask.h"
#include "terminal/core/UntakenValues.h"
#include "terminal/tables/ReferenceHold.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class CNumEdit;
class CTRowSet;
class CTableProcess;

namespace kestra::ui {
class ListView;
}

namespace kestra::alerts {

inline constexpr int IDD_SMS_NOTIFICATIONS = 439;
inline constexpr int IDD_SMS_NOTIFICATION_SETUP = 440;
inline constexpr int IDD_SMS_SENT = 441;

inline constexpr int IDC_SMS_LIST = 1562;
inline constexpr int IDC_SMS_ADD = 1554;
inline constexpr int IDC_SMS_CHANGE = 1557;
inline constexpr int IDC_SMS_DELETE = 1561;
inline constexpr int IDC_SMS_SENT = 1603;

inline constexpr int IDC_SMS_TYPE = 1623;
inline constexpr int IDC_SMS_PHONE = 1624;
inline constexpr int IDC_SMS_INSTRUMENT = 1355;
inline constexpr int IDC_SMS_SUBTYPE_FIRST = 1627;  // to 1632: sub-types 0 to 5
inline constexpr int IDC_SMS_DATE = 1615;
inline constexpr int IDC_SMS_TIME = 1590;
inline constexpr int IDC_SMS_EVERY_DAY = 1592;
inline constexpr int IDC_SMS_INTERVAL = 1633;
inline constexpr int IDC_SMS_START = 1634;
inline constexpr int IDC_SMS_LESS = 1593;
inline constexpr int IDC_SMS_GREATER = 1636;
inline constexpr int IDC_SMS_PRICE_CHANGE = 1635;
inline constexpr int IDC_SMS_PERCENT = 1637;

// What the SMS dialogs reach of the running terminal.
class SmsServices {
public:
    virtual ~SmsServices() = default;
    // Parses the JSON text and sends it over the server session; the handler
    // runs later on the UI thread unless the returned task is cancelled. Null
    // when nothing was sent.
    virtual std::shared_ptr<JsonTask> RequestJson(std::string_view text, JsonReplyHandler handler) = 0;
    // Sends a document whose answer nobody reads.
    virtual void SendJson(const Json::Value& document) = 0;
    // The data store's open table of that name; null when it is not open.
    virtual std::shared_ptr<CTableProcess> FindTable(std::string_view name) const = 0;
    // The reference set of instruments; null when there is none.
    virtual const CTRowSet* ReferenceSecurities() const = 0;
    // The reference sets held as one answer (a reload under way waited
    // for), and whether they are the current session's whole answer.
    virtual tables::ReferenceReading HoldReferenceSets() = 0;
    // A message to the user.
    virtual void Tell(const std::string& text) = 0;
};

// The user's messages for rows that went while a dialog held them: an alert
// the server's reply no longer lists, an instrument the reloaded reference
// set no longer holds.
std::string SmsAlertGoneText();
// What OK says while no phone is chosen: the alert's phone (empty for a new
// alert) is not among the server's.
std::string SmsPhoneUnchosenText(const std::string& phone);
std::string SmsInstrumentGoneText(const std::string& instrument);
// What OK says of an instrument alert while the session's answer is still to
// be read (after a login or a reconnect): no row counts, there or gone.
std::string SmsListsBeingUpdatedText();
// What OK says of an instrument alert while no instrument is chosen: the
// alert's own (board and code; empty for a new alert) is not listed.
std::string SmsInstrumentUnchosenText(const std::string& board, const std::string& code);

// "СМС уведомления".
class DlgSmsNotifications : public ui::Dialog {
    Q_OBJECT
public:
    explicit DlgSmsNotifications(SmsServices& services, QWidget* parent = nullptr);
    ~DlgSmsNotifications() override;

    void RequestSmsTables();
    void OnSmsTablesReply(JsonAnswer answer);

    SmsPhonesTable& Phones() { return phones_; }
    SmsAlertsTable& Alerts() { return alerts_; }
    // The request whose answer is awaited; null when none.
    const std::shared_ptr<JsonTask>& PendingRequest() const { return pending_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void CancelPending();
    void SetButtons();
    void ShowAlerts();
    // The alerts row of the first selected line; -1 when none.
    int SelectedRow() const;
    void Add();
    void Change();
    void Delete();
    // After a local change: the row's document goes out and the tables are read again.
    void SendAndReread(const Json::Value& document);

    SmsServices& services_;
    SmsPhonesTable phones_;
    SmsAlertsTable alerts_;
    // Counts the replies loaded: rows of the alerts table are replaced by
    // each, so a row index held across a dialog is checked against it.
    int loads_ = 0;
    std::shared_ptr<JsonTask> pending_;
    ui::ListView* list_ = nullptr;
};

// "Параметры СМС уведомления": one alert.
class DlgSmsNotificationSetup : public ui::Dialog {
    Q_OBJECT
public:
    DlgSmsNotificationSetup(SmsPhonesTable& phones, SmsServices& services, QWidget* parent = nullptr);

    void LoadFromRow(SmsAlertsTable& alerts, int row)
    {
        values_ = SmsAlertValues::LoadFromRow(alerts, row);
        existing_ = true;
    }
    void StoreToRow(SmsAlertsTable& alerts, int row) const { values_.StoreToRow(alerts, row); }
    const SmsAlertValues& Values() const { return values_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Lists the instruments; the alert's own, when listed, is the choice
    // kept at the first fill.
    void FillInstruments();
    // The alert shown as the dialog opens: its phone, instrument, sub-type
    // and the sub-type's fields.
    void ShowType();
    // The trader's choice of another type: the lists and radios the type
    // offers; the phone, instrument and sub-type he chose stay his, shown
    // again when the type offers them again, and the fields keep what he typed.
    void ChangeType(int type);
    // The instrument list for the type shown, by the one rule of every
    // list: the instrument chosen (the alert's, or the trader's pick), none
    // when the list no longer offers it; the first entry only on a new alert
    // on which none was chosen; none for a type that names none.
    void ShowInstrument();
    // The trader's pick (or the list's choice he leaves) is the choice kept.
    void KeepInstrumentShown();
    // The radios of the type shown, `subType` checked where the type offers
    // it; where it does not, none is checked and the sub-type is held, named
    // at OK, until the trader clicks one or shows a type that offers it.
    void ShowSubTypes(int subType);
    // Shows the alert's target value in the edit `id`, whole or not at all.
    void ShowTarget(int id, const std::string& value);
    void EnableByRadios();
    QAbstractButton* Radio(int subType) const { return radios_[subType]; }
    bool Checked(int id) const;

    SmsPhonesTable& phones_;
    SmsServices& services_;
    SmsAlertValues values_;
    // An alert of the server's (LoadFromRow), not a new one: no list's first
    // entry stands in for a choice it lacks.
    bool existing_ = false;
    // The instrument chosen (the alert's, or the trader's), by its reference
    // key and the entry it showed, kept while a type that names no
    // instrument is shown; gone: the list no longer offers it.
    std::string instrumentKey_;
    std::string instrumentShown_;
    bool instrumentGone_ = false;
    // The sub-type chosen: the alert's, then the radio the trader clicked;
    // and what names it: the label of the radio he clicked, the alert's
    // code for the alert's own.
    int subType_ = 0;
    std::string subTypeNamed_;
    // What the controls could not take, by control: the alert's target value
    // an edit could not hold whole (the edit shows none, never the value
    // cut), a type the list does not offer and a sub-type the type shown
    // does not offer (the list and the radios show none, never another
    // entry). OK names each and waits until the trader gives his own.
    UntakenValues untaken_;
    QComboBox* type_ = nullptr;
    QComboBox* phone_ = nullptr;
    QComboBox* instrument_ = nullptr;
    QAbstractButton* radios_[6] = {};
    QLineEdit* date_ = nullptr;
    QLineEdit* time_ = nullptr;
    QLineEdit* interval_ = nullptr;
    QLineEdit* start_ = nullptr;
    CNumEdit* priceChange_ = nullptr;
    CNumEdit* percent_ = nullptr;
};

// "Отправленные СМС".
class DlgSmsSent : public ui::Dialog {
    Q_OBJECT
public:
    explicit DlgSmsSent(SmsServices& services, QWidget* parent = nullptr);
    ~DlgSmsSent() override;

    void RequestSmsSent();
    void OnSmsSentReply(JsonAnswer answer);

    SmsSentTable& Sent() { return sent_; }
    const std::shared_ptr<JsonTask>& PendingRequest() const { return pending_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CancelPending();

    SmsServices& services_;
    SmsSentTable sent_;
    std::shared_ptr<JsonTask> pending_;
    ui::ListView* list_ = nullptr;
    int lastWidth_ = -1;
};

}  // namespace kestra::alerts
