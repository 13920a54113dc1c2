#include "terminal/alerts/SmsDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/alerts/AlertDialogParts.h"
#include "terminal/core/KeptChoice.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableProcess.h"

namespace kestra::alerts {
namespace {

using kestra::ui::Q;
using kestra::ui::QUtf8;
using kestra::ui::S;

ui::ListView* ReportList(QWidget* parent, const std::vector<ui::ListColumn>& columns)
{
    auto* list = WithId(new ui::ListView(parent), IDC_SMS_LIST);
    list->SetColumns(columns);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    return list;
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

// "hh:mm" of the time part of a ddate text: the two parts after the first
// blank, up to the colons.
std::string TimeOf(std::string_view ddate)
{
    const std::size_t blank = ddate.find(' ');
    return blank == std::string_view::npos ? std::string() : HoursMinutesOf(ddate.substr(blank + 1));
}

std::string Cell(const CTRow& row, std::string_view column)
{
    const std::string* text = row.GetTextByName(column);
    return text ? *text : std::string();
}

}  // namespace

// ---- "СМС уведомления"

DlgSmsNotifications::DlgSmsNotifications(SmsServices& services, QWidget* parent)
    : ui::Dialog(IDD_SMS_NOTIFICATIONS, parent), services_(services)
{
    setWindowTitle(QUtf8("СМС уведомления"));
    setSizeGripEnabled(false);
    list_ = ReportList(this, {{W("Тип"), 150}, {W("Условие"), 370}});
    QPushButton* add = Button(this, IDC_SMS_ADD, "Добавить...");
    QPushButton* change = Button(this, IDC_SMS_CHANGE, "Изменить...");
    QPushButton* remove = Button(this, IDC_SMS_DELETE, "Удалить");
    QPushButton* sent = Button(this, IDC_SMS_SENT, "Отправленные СМС...");
    QPushButton* ok = Button(this, ui::IDOK, "OK");
    ok->setDefault(true);

    // The list stretches; the buttons keep to the lower corners.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(change);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(sent);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    connect(change, &QPushButton::clicked, this, [this] { Change(); });
    connect(list_, &ui::ListView::RowActivated, this, [this](int) { Change(); });
    connect(remove, &QPushButton::clicked, this, [this] { Delete(); });
    connect(sent, &QPushButton::clicked, this, [this] {
        DlgSmsSent dlg(services_, this);
        dlg.DoModal();
    });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

DlgSmsNotifications::~DlgSmsNotifications() { CancelPending(); }

bool DlgSmsNotifications::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    for (int id : {IDC_SMS_ADD, IDC_SMS_CHANGE, IDC_SMS_DELETE})
        Control(id)->setEnabled(false);
    RequestSmsTables();
    return true;
}

void DlgSmsNotifications::OnOK()
{
    CancelPending();
    ui::Dialog::OnOK();
}

void DlgSmsNotifications::OnCancel()
{
    CancelPending();
    ui::Dialog::OnCancel();
}

void DlgSmsNotifications::CancelPending()
{
    if (pending_) pending_->Cancel();
    pending_.reset();
}

void DlgSmsNotifications::RequestSmsTables()
{
    CancelPending();
    pending_ = services_.RequestJson(SmsTablesRequestText(), [this](JsonAnswer answer) { OnSmsTablesReply(answer); });
}

void DlgSmsNotifications::OnSmsTablesReply(JsonAnswer answer)
{
    pending_.reset();
    if (!answer) return;
    ++loads_;
    if (LoadSmsTables(*answer, phones_, alerts_)) SetButtons();
    ShowAlerts();
}

void DlgSmsNotifications::SetButtons()
{
    Control(IDC_SMS_DELETE)->setEnabled(true);
    const bool phones = phones_.GetCount() > 0;
    Control(IDC_SMS_ADD)->setEnabled(phones);
    Control(IDC_SMS_CHANGE)->setEnabled(phones);
}

void DlgSmsNotifications::ShowAlerts()
{
    list_->Clear();
    for (int row = 0; row < alerts_.GetCount(); ++row)
        list_->AddRow({alerts_.GetTypeName(row), alerts_.GetDescription(row)}, row);
}

int DlgSmsNotifications::SelectedRow() const
{
    const std::vector<int> lines = list_->SelectedRows();
    if (lines.empty() || lines.front() >= alerts_.GetCount()) return -1;
    return lines.front();
}

void DlgSmsNotifications::Add()
{
    DlgSmsNotificationSetup dlg(phones_, services_, this);
    if (dlg.DoModal() != ui::IDOK) return;
    const int row = alerts_.GetRowSet()->AddRow("");
    dlg.StoreToRow(alerts_, row);
    ShowAlerts();
    SendAndReread(BuildSmsAlertRequest(alerts_, row));
}

void DlgSmsNotifications::Change()
{
    int row = SelectedRow();
    if (row < 0) return;
    // A reply may replace the rows while the alert is edited: the alert is
    // found again by its server id.
    const std::string id = alerts_.smsId.GetDisplayText(*alerts_.GetRow(row));
    const int loads = loads_;
    DlgSmsNotificationSetup dlg(phones_, services_, this);
    dlg.LoadFromRow(alerts_, row);
    if (dlg.DoModal() != ui::IDOK) return;
    if (loads_ != loads) {
        row = -1;
        for (int r = 0; !id.empty() && r < alerts_.GetCount() && row < 0; ++r)
            if (alerts_.smsId.GetDisplayText(*alerts_.GetRow(r)) == id) row = r;
        if (row < 0) {
            services_.Tell(SmsAlertGoneText());
            return;
        }
    }
    dlg.StoreToRow(alerts_, row);
    ShowAlerts();
    SendAndReread(BuildSmsAlertRequest(alerts_, row));
}

void DlgSmsNotifications::Delete()
{
    const int row = SelectedRow();
    // An alert the server has not confirmed yet has no id to delete by.
    if (row < 0 || alerts_.smsId.GetDisplayText(*alerts_.GetRow(row)).empty()) return;
    const Json::Value document = BuildSmsDeleteRequest(alerts_, row);
    alerts_.GetRowSet()->DeleteRow(row);
    ShowAlerts();
    SendAndReread(document);
}

void DlgSmsNotifications::SendAndReread(const Json::Value& document)
{
    services_.SendJson(document);
    RequestSmsTables();
}

// ---- "Параметры СМС уведомления"

DlgSmsNotificationSetup::DlgSmsNotificationSetup(SmsPhonesTable& phones, SmsServices& services, QWidget* parent)
    : ui::Dialog(IDD_SMS_NOTIFICATION_SETUP, parent), phones_(phones), services_(services)
{
    setWindowTitle(QUtf8("Параметры СМС уведомления"));
    type_ = WithId(new QComboBox(this), IDC_SMS_TYPE);
    phone_ = WithId(new QComboBox(this), IDC_SMS_PHONE);
    instrument_ = WithId(new QComboBox(this), IDC_SMS_INSTRUMENT);
    auto* group = new QGroupBox(QUtf8("Параметры"), this);
    for (int i = 0; i < 6; ++i) {
        auto* radio = WithId(new QRadioButton(Q(SmsSubTypeLabel(0, i)), group), IDC_SMS_SUBTYPE_FIRST + i);
        // The buttons exclude each other by hand: all of them may be off.
        radio->setAutoExclusive(false);
        radios_[i] = radio;
    }
    date_ = WithId(new QLineEdit(group), IDC_SMS_DATE);
    time_ = WithId(new QLineEdit(group), IDC_SMS_TIME);
    auto* everyDay = WithId(new QCheckBox(QUtf8("Каждый день"), group), IDC_SMS_EVERY_DAY);
    interval_ = WithId(new QLineEdit(group), IDC_SMS_INTERVAL);
    start_ = WithId(new QLineEdit(group), IDC_SMS_START);
    auto* less = WithId(new QCheckBox(QUtf8("<="), group), IDC_SMS_LESS);
    auto* greater = WithId(new QCheckBox(QUtf8(">="), group), IDC_SMS_GREATER);
    priceChange_ = WithId(new CNumEdit(group), IDC_SMS_PRICE_CHANGE);
    percent_ = WithId(new CNumEdit(group), IDC_SMS_PERCENT);
    QPushButton* ok = Button(this, ui::IDOK, "OK");
    ok->setDefault(true);
    QPushButton* cancel = Button(this, ui::IDCANCEL, "Отмена");

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QUtf8("Уведомление:"), this), 0, 0);
    top->addWidget(type_, 0, 1);
    top->addWidget(new QLabel(QUtf8("Телефон:"), this), 1, 0);
    top->addWidget(phone_, 1, 1);
    top->addWidget(new QLabel(QUtf8("Инструмент:"), this), 2, 0);
    top->addWidget(instrument_, 2, 1);
    auto* grid = new QGridLayout(group);
    grid->addWidget(radios_[0], 0, 0, 1, 4);
    grid->addWidget(radios_[1], 1, 0, 1, 4);
    grid->addWidget(radios_[2], 2, 0, 1, 4);
    grid->addWidget(new QLabel(QUtf8("Дата (дд.мм.гггг)"), group), 3, 0);
    grid->addWidget(date_, 3, 1);
    grid->addWidget(new QLabel(QUtf8("Время"), group), 3, 2);
    grid->addWidget(time_, 3, 3);
    grid->addWidget(everyDay, 4, 1);
    grid->addWidget(radios_[3], 5, 0, 1, 2);
    grid->addWidget(interval_, 5, 2);
    grid->addWidget(new QLabel(QUtf8("(чч:мм)"), group), 5, 3);
    grid->addWidget(new QLabel(QUtf8("начиная с   (чч:мм)"), group), 6, 1);
    grid->addWidget(start_, 6, 2);
    grid->addWidget(radios_[4], 7, 0, 1, 2);
    grid->addWidget(less, 7, 2);
    grid->addWidget(greater, 7, 3);
    grid->addWidget(priceChange_, 8, 1);
    grid->addWidget(radios_[5], 9, 0, 1, 3);
    grid->addWidget(percent_, 9, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(type_, &QComboBox::activated, this, [this](int index) {
        untaken_.Release(IDC_SMS_TYPE);
        ChangeType(index);
    });
    connect(instrument_, &QComboBox::activated, this, [this] { KeepInstrumentShown(); });
    for (int i = 0; i < 6; ++i)
        connect(radios_[i], &QAbstractButton::clicked, this, [this, i] {
            for (int other = 0; other < 6; ++other)
                radios_[other]->setChecked(other == i);
            subType_ = i;
            subTypeNamed_ = S(radios_[i]->text());
            untaken_.Release(IDC_SMS_SUBTYPE_FIRST);
            EnableByRadios();
        });
    // What the trader types is the value now, whatever the alert held.
    for (int id : {IDC_SMS_PRICE_CHANGE, IDC_SMS_PERCENT})
        connect(Control<QLineEdit>(id), &QLineEdit::textChanged, this, [this, id] { untaken_.Release(id); });
    connect(less, &QAbstractButton::clicked, this, [greater](bool on) { greater->setChecked(!on); });
    connect(greater, &QAbstractButton::clicked, this, [less](bool on) { less->setChecked(!on); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool DlgSmsNotificationSetup::Checked(int id) const
{
    auto* button = Control<QAbstractButton>(id);
    return button && button->isChecked();
}

bool DlgSmsNotificationSetup::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    for (CNumEdit* edit : {priceChange_, percent_}) {
        edit->realMode = true;
        edit->decimals = 8;
        edit->maxDigits = 17;
        edit->allowMinus = false;
        edit->setMaxLength(17);
    }
    for (int type = 0; type < 3; ++type)
        type_->addItem(Q(SmsAlertTypeName(type)));
    for (int row = 0; row < phones_.GetCount(); ++row)
        phone_->addItem(Q(phones_.GetPhone(row)));
    date_->setText(QUtf8(Today()));
    FillInstruments();
    ShowType();
    return true;
}

std::string SmsAlertGoneText()
{
    return W("Уведомления больше нет в списке сервера: список обновился, пока было открыто окно. Изменения не "
             "сохранены.");
}

std::string SmsPhoneUnchosenText(const std::string& phone)
{
    if (phone.empty()) return W("Выберите телефон.");
    return W("Телефона ") + phone + W(" больше нет в списке телефонов. Выберите телефон.");
}

std::string SmsInstrumentUnchosenText(const std::string& board, const std::string& code)
{
    if (Trim(code).empty()) return W("Выберите инструмент.");
    return W("Инструмента ") + Trim(code) + " (" + Trim(board) +
           W(") больше нет в списке инструментов. Выберите "
             "инструмент.");
}

std::string SmsInstrumentGoneText(const std::string& instrument)
{
    return W("Инструмента ") + instrument +
           W(" больше нет в справочнике: справочник обновился с сервера. Выберите инструмент снова.");
}

std::string SmsListsBeingUpdatedText() { return W("списки обновляются, повторите попытку"); }

void DlgSmsNotificationSetup::FillInstruments()
{
    instrument_->clear();
    const std::shared_ptr<CTableProcess> table = services_.FindTable("SECURITIES");
    const CTRowSet* reference = services_.ReferenceSecurities();
    if (!table || !table->GetRowSet() || !reference) return;
    // An item holds its reference row's key: the reference set may be
    // reloaded while the dialog is open.
    struct Item {
        std::string text;
        std::string key;
        bool current;
    };
    std::vector<Item> items;
    {
        const CTRowSet& rows = *table->GetRowSet();
        // The order of a merge: the server table's rows, then the reference set's.
        std::lock_guard lock(rows.GetRowsLock());
        std::lock_guard referenceLock(reference->GetRowsLock());
        for (int i = 0; i < rows.GetCount(); ++i) {
            const CTRow& row = *rows.GetRow(i);
            if (Cell(row, "ETC_MARKETCODE") != "FOND" || Cell(row, "ETC_SECBOARD") == "EQCC") continue;
            const CTRow* ref = reference->FindRow(row.GetKey());
            if (!ref) continue;
            items.push_back(
                {Cell(*ref, "etc_shortname") + " - " + Cell(*ref, "etc_boardname"), row.GetKey(),
                 Cell(row, "ETC_SECBOARD") == values_.secboard && Cell(row, "ETC_SECCODE") == values_.seccode});
        }
    }
    // The list is sorted by its texts.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.text < b.text; });
    const Item* alerts = nullptr;
    for (const Item& item : items) {
        instrument_->addItem(Q(item.text), QByteArray(item.key.data(), static_cast<qsizetype>(item.key.size())));
        if (item.current && !alerts) alerts = &item;
    }
    // The list takes no entry by itself: ShowInstrument settles it. The
    // alert's own instrument is its choice until the trader picks another.
    instrument_->setCurrentIndex(-1);
    if (instrumentKey_.empty() && alerts) {
        instrumentKey_ = alerts->key;
        instrumentShown_ = alerts->text;
    }
}

void DlgSmsNotificationSetup::ShowType()
{
    // A new alert starts on the first phone; an alert whose phone is no
    // longer listed shows none, and OK waits until the trader picks one,
    // so the message never goes to a number he did not choose.
    phone_->setCurrentIndex(
        PickKept(
            phone_->count(), [this](int i) { return S(phone_->itemText(i)); }, values_.phone, existing_ ? -1 : 0)
            .index);
    ShowInstrument();
    subType_ = values_.subType;
    subTypeNamed_ = std::to_string(values_.subType);
    ShowSubTypes(subType_);
    // A type the list does not offer shows none, never another, named at OK.
    const bool listed = values_.type >= 0 && values_.type < type_->count();
    type_->setCurrentIndex(listed ? values_.type : -1);
    untaken_.Give(IDC_SMS_TYPE, SmsAlertTypeName(values_.type), listed);

    switch (values_.subType) {
    case 2: {
        date_->setText(Q(values_.ddate.substr(0, values_.ddate.find(' '))));
        time_->setText(Q(TimeOf(values_.ddate)));
        Control<QAbstractButton>(IDC_SMS_EVERY_DAY)->setChecked(values_.dpause > 0);
        break;
    }
    case 3:
        start_->setText(Q(TimeOf(values_.ddate)));
        if (values_.dpause > 0) interval_->setText(QUtf8(FormatHoursMinutes(values_.dpause)));
        break;
    case 4:
        ShowTarget(IDC_SMS_PRICE_CHANGE, values_.targetValue);
        Control<QAbstractButton>(IDC_SMS_LESS)->setChecked(values_.clause == 0);
        Control<QAbstractButton>(IDC_SMS_GREATER)->setChecked(values_.clause == 1);
        break;
    case 5: ShowTarget(IDC_SMS_PERCENT, values_.targetValue); break;
    default: break;
    }
    EnableByRadios();
}

void DlgSmsNotificationSetup::ShowTarget(int id, const std::string& value)
{
    auto* edit = Control<QLineEdit>(id);
    const bool whole = EditHolds(*edit, value);
    edit->setText(whole ? Q(value) : QString());
    // After the text: its change is no typing of the trader's.
    untaken_.Give(id, value, whole, edit->maxLength());
}

void DlgSmsNotificationSetup::ChangeType(int type)
{
    // The phone is the trader's whatever the type; the instrument he chose
    // is kept while a type that names none is shown.
    KeepInstrumentShown();
    values_.type = type;
    ShowInstrument();
    ShowSubTypes(subType_);
    EnableByRadios();
}

void DlgSmsNotificationSetup::ShowInstrument()
{
    instrument_->setEnabled(values_.type == 0);
    if (values_.type != 0) {
        instrument_->setCurrentIndex(-1);
        return;
    }
    // The instrument chosen; one the list no longer offers is none, named at
    // OK, never another entry; an alert whose own instrument is not listed,
    // or an alert of the server's that names none (one of another type),
    // shows none until the trader picks. Only a new alert on which none was
    // chosen starts on the first entry.
    const KeptPick pick = PickKept(
        instrument_->count(), [this](int i) { return instrument_->itemData(i).toByteArray().toStdString(); },
        instrumentKey_, existing_ || !values_.seccode.empty() ? -1 : 0);
    instrument_->setCurrentIndex(pick.index);
    instrumentGone_ = pick.gone;
}

void DlgSmsNotificationSetup::KeepInstrumentShown()
{
    if (instrument_->currentIndex() < 0) return;
    instrumentKey_ = instrument_->currentData().toByteArray().toStdString();
    instrumentShown_ = S(instrument_->currentText());
    instrumentGone_ = false;
}

void DlgSmsNotificationSetup::ShowSubTypes(int subType)
{
    for (QAbstractButton* radio : radios_) {
        radio->setEnabled(false);
        radio->setChecked(false);
    }
    int enabled = 0;
    if (values_.type == 0)
        enabled = 6;
    else if (values_.type == 1)
        enabled = 4;
    else if (values_.type == 2)
        enabled = 2;
    for (int i = 0; i < enabled; ++i)
        radios_[i]->setEnabled(true);
    // The last two keep their own labels.
    for (int i = 0; i < std::min(enabled, 4); ++i)
        radios_[i]->setText(Q(SmsSubTypeLabel(values_.type, i)));
    // A sub-type the type does not offer (the alert's own, stored with
    // another type, or one the trader clicked under the type shown before)
    // checks none, never the type's first in its place: it is held, named at
    // OK, and comes back with a type that offers it.
    const bool offered = subType >= 0 && subType < enabled;
    if (offered) radios_[subType]->setChecked(true);
    untaken_.Give(IDC_SMS_SUBTYPE_FIRST, subTypeNamed_, offered);
}

void DlgSmsNotificationSetup::EnableByRadios()
{
    const auto follow = [this](std::initializer_list<int> ids, int subType) {
        const bool on = radios_[subType]->isChecked();
        for (int id : ids)
            Control(id)->setEnabled(on);
    };
    follow({IDC_SMS_DATE, IDC_SMS_TIME, IDC_SMS_EVERY_DAY}, 2);
    follow({IDC_SMS_INTERVAL, IDC_SMS_START}, 3);
    follow({IDC_SMS_LESS, IDC_SMS_GREATER, IDC_SMS_PRICE_CHANGE}, 4);
    follow({IDC_SMS_PERCENT}, 5);
}

void DlgSmsNotificationSetup::OnOK()
{
    SmsAlertValues v;
    v.type = type_->currentIndex();
    if (phone_->currentIndex() < 0) {
        services_.Tell(SmsPhoneUnchosenText(values_.phone));
        return;
    }
    v.phone = S(phone_->currentText());
    // A type or sub-type the dialog does not offer goes nowhere: the trader gives his own.
    for (auto [id, caption] : {std::pair{IDC_SMS_TYPE, "Уведомление"}, std::pair{IDC_SMS_SUBTYPE_FIRST, "Параметры"}})
        if (untaken_.Holds(id)) {
            services_.Tell(untaken_.Named(id, W(caption)));
            return;
        }
    v.subType = 0;
    for (int i = 1; i < 6; ++i)
        if (radios_[i]->isChecked()) {
            v.subType = i;
            break;
        }
    // An instrument alert whose instrument the list does not offer waits for
    // the trader's choice, as for the phone, never another's: the one he
    // picked that left is named as gone.
    if (v.type == 0 && instrument_->currentIndex() < 0 && instrument_->count() > 0) {
        services_.Tell(instrumentGone_ ? SmsInstrumentGoneText(instrumentShown_)
                                       : SmsInstrumentUnchosenText(values_.secboard, values_.seccode));
        return;
    }
    // With no instrument list open to choose from, an alert confirmed as it
    // stands keeps its own instrument: sent without one, the server would
    // drop it with no word. A new alert has none to keep.
    if (v.type == 0 && instrument_->count() == 0) {
        v.secboard = values_.secboard;
        v.seccode = values_.seccode;
    }
    const CTRowSet* reference = services_.ReferenceSecurities();
    if (v.type == 0 && instrument_->currentIndex() >= 0 && reference) {
        const std::string key = instrument_->currentData().toByteArray().toStdString();
        bool gone = false;
        bool unread = false;
        {
            // The instrument's row of the current session's whole answer:
            // until the session is known (a login, a reconnect) the rows held
            // may be the old session's, and none counts, there or gone.
            const tables::ReferenceReading reading = services_.HoldReferenceSets();
            if (!reading.Whole()) {
                unread = true;
            } else {
                std::lock_guard lock(reference->GetRowsLock());
                if (const CTRow* ref = reference->FindRow(key)) {
                    v.secboard = Cell(*ref, "etc_secboard");
                    v.seccode = Cell(*ref, "etc_seccode");
                } else {
                    gone = true;
                }
            }
        }
        if (unread) {
            // The alert stays as the trader made it, for OK once the lists are read.
            services_.Tell(SmsListsBeingUpdatedText());
            return;
        }
        if (gone) {
            // The list shows what the reference set holds now, and none in
            // place of the instrument that left, until the trader picks.
            KeepInstrumentShown();
            services_.Tell(SmsInstrumentGoneText(instrumentShown_));
            FillInstruments();
            ShowInstrument();
            return;
        }
    }
    // A target value its edit could not hold is none: the trader gives one.
    const int targetEdit = v.subType == 4 ? IDC_SMS_PRICE_CHANGE : v.subType == 5 ? IDC_SMS_PERCENT : 0;
    if (untaken_.Holds(targetEdit)) {
        services_.Tell(untaken_.Named(targetEdit, W(v.subType == 4 ? "Изменение цены последней сделки"
                                                                   : "Процент изменения цены последней сделки")));
        return;
    }
    const auto points = [](std::string text) {
        std::replace(text.begin(), text.end(), ',', '.');
        return text;
    };
    switch (v.subType) {
    case 2:
        v.ddate = S(date_->text()) + " " + S(time_->text());
        if (Checked(IDC_SMS_EVERY_DAY)) v.dpause = 86400;
        break;
    case 3:
        v.ddate = Today() + " " + S(start_->text());
        v.dpause = ParseHoursMinutes(S(interval_->text()));
        break;
    case 4:
        v.clause = Checked(IDC_SMS_GREATER) ? 1 : 0;
        v.targetValue = points(S(priceChange_->text()));
        break;
    case 5:
        v.clause = 1;
        v.targetValue = points(S(percent_->text()));
        break;
    default: break;
    }
    values_ = v;
    ui::Dialog::OnOK();
}

// ---- "Отправленные СМС"

DlgSmsSent::DlgSmsSent(SmsServices& services, QWidget* parent) : ui::Dialog(IDD_SMS_SENT, parent), services_(services)
{
    setWindowTitle(QUtf8("Отправленные СМС"));
    setMinimumSize(200, 150);
    // The missing letter of the last caption is as the users know it.
    list_ = ReportList(this, {{W("Дата"), 120}, {W("Телефон"), 80}, {W("Сообщене"), 400}});
    list_->header()->setStretchLastSection(false);
    QPushButton* ok = Button(this, ui::IDOK, "OK");
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

DlgSmsSent::~DlgSmsSent() { CancelPending(); }

bool DlgSmsSent::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    setWindowTitle(QUtf8("Отправленные СМС (загрузка)"));
    RequestSmsSent();
    return true;
}

void DlgSmsSent::OnOK()
{
    CancelPending();
    ui::Dialog::OnOK();
}

void DlgSmsSent::OnCancel()
{
    CancelPending();
    ui::Dialog::OnCancel();
}

void DlgSmsSent::CancelPending()
{
    if (pending_) pending_->Cancel();
    pending_.reset();
}

void DlgSmsSent::RequestSmsSent()
{
    CancelPending();
    pending_ = services_.RequestJson(SmsSentRequestText(), [this](JsonAnswer answer) { OnSmsSentReply(answer); });
}

void DlgSmsSent::OnSmsSentReply(JsonAnswer answer)
{
    pending_.reset();
    setWindowTitle(QUtf8("Отправленные СМС"));
    if (!answer) return;
    LoadSmsSent(*answer, sent_);
    list_->Clear();
    for (int row = 0; row < sent_.GetCount(); ++row) {
        const CTRow& r = *sent_.GetRow(row);
        list_->AddRow({sent_.ddate.GetDisplayText(r), sent_.phone.GetDisplayText(r), sent_.message.GetDisplayText(r)},
                      row);
    }
}

void DlgSmsSent::resizeEvent(QResizeEvent* event)
{
    ui::Dialog::resizeEvent(event);
    // The message column takes what the window gains or loses in width.
    const int width = event->size().width();
    if (lastWidth_ >= 0 && width != lastWidth_) {
        const int last = list_->columnCount() - 1;
        list_->setColumnWidth(last, std::max(0, list_->columnWidth(last) + width - lastWidth_));
    }
    lastWidth_ = width;
}

}  // namespace kestra::alerts
