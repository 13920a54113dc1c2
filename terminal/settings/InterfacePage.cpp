/*
 * Builds the interface page and carries each change from its control straight into config_. Most
 * check boxes come from the InterfaceOptions table, which drives their creation, loading and
 * storing; the delay, scrolling, message and signing controls have handlers of their own.
 * OnInitialUpdate copies the stored values into the controls, with loaded_ holding back the delay
 * handler meanwhile. Check boxes and radio buttons are connected to clicked, which setChecked does
 * not emit, so code can set them without triggering a store. The buttons reach the journal,
 * certificate, session and files through services_ and files_.
 */
#include "terminal/settings/InterfacePage.h"

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/Services.h"
#include "terminal/core/Config.h"
#include "terminal/settings/ConfigTree.h"
#include "terminal/shell/ChangePwdDlg.h"
#include "terminal/shell/ShellInterfaces.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kestra::settings {

namespace {

// The position of an id is the stored lastMsgShow value: 0 never, 1 errors only, 2 all.
// OnInitialUpdate indexes the array with it and OnMessages stores it, so reordering would change
// the meaning of saved settings.
constexpr int kMessageIds[] = {IDC_UI_MSG_NEVER, IDC_UI_MSG_ERRORS, IDC_UI_MSG_ALL};

}  // namespace

// Takes the text line by line, shortening the view as it goes. The line " AB 1 \t 10 000\r" is
// trimmed at both ends, gives the key "AB 1" and, with its blanks dropped, the value "10000". The
// count is of lines, not of keys, so two lines with the same key count as 2 but leave one entry.
int ReadEmissionLines(std::string_view text, std::map<std::string, std::string>& map)
{
    const auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    };
    map.clear();
    int count = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // A last line without a line feed makes find return npos; substr then takes all that is
        // left, and the emptied view ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The line is already trimmed, so a tab at its start is gone and cannot produce an empty
        // key. Without any tab the whole line is the key and the value stays empty.
        const std::size_t tab = line.find('\t');
        std::string_view key = line.substr(0, tab);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.remove_suffix(1);
        if (key.empty()) continue;
        std::string value;
        if (tab != std::string_view::npos)
            for (char c : line.substr(tab + 1))
                if (c != ' ' && c != '\t') value += c;
        map[std::string(key)] = std::move(value);
        ++count;
    }
    return count;
}

const std::vector<InterfaceOption>& InterfaceOptions()
{
    // The table is static because the page's click handlers keep references to its rows. The
    // IDC_UI_USER_MSG row has to stay last: the constructor takes it with back() for the message
    // group.
    static const std::vector<InterfaceOption> options = {
        {IDC_UI_AUTO_CLOSE, "Закрывать окно ввода заяки после отправки", &SMainSettings::autoCloseOrder, false},
        {IDC_UI_KILL_ON_EDIT, "Сразу снимать заявку при вызове диалога изменения", &SMainSettings::killOrderOnEdit,
         false},
        {IDC_UI_AUTO_LOG, "&Открывать журнал при появлении в нем новых сообщений", &SMainSettings::autoLog, false},
        {IDC_UI_WND_ALIGN, "Прилипание окон", &SMainSettings::wndAlign, false},
        {IDC_UI_SAVE_ON_CLOSE, "Со&хранять настройки окна при его закрытии", &SMainSettings::saveOnClose, false},
        {IDC_UI_DECODE_SECCODE, "Расшифровывать код инструмента", &SMainSettings::decodeSeccode, true},
        {IDC_UI_DECODE_SECBOARD, "Расшифровывать код режима", &SMainSettings::decodeSecboard, true},
        {IDC_UI_REPLACE_CP_BS, "К/П и П/К для РЕПО с ЦК и валютных свопов", &SMainSettings::replaceCpBs, true},
        {IDC_UI_REVERT_BIDS, "Перевернуть стакан котировок", &SMainSettings::revertBids, false},
        {IDC_UI_HIGHLIGHT_OWN, "Подсвечивать свои заявки", &SMainSettings::highlightOwnBids, false},
        {IDC_UI_BOOST, "Ускоренное обновление после отправки транзакции", &SMainSettings::boost, false},
        {IDC_UI_USER_MSG, "Пользовательские", &SMainSettings::userMsgShow, false},
    };
    return options;
}

CFormCfgUI::CFormCfgUI(CConfig& config, ui::MessageBoxService& boxes, ui::FileDialogService& files,
                       InterfacePageServices services, QWidget* parent)
    : SettingsPage(page::kUi, parent), config_(config), boxes_(boxes), files_(files), services_(std::move(services))
{
    auto* layout = new QVBoxLayout(this);
    auto* submitRow = new QHBoxLayout;
    auto* submit = new QCheckBox(QString::fromUtf8("&Подтвержд. ввод заявки  Задержка, с."), this);
    ui::SetControlId(submit, IDC_UI_SUBMIT);
    // The delay's limits are those the store reads the stored delay with.
    constexpr StoredSetting delayLimits = stored::kSubmitTimeout;
    auto* delay = new QLineEdit(this);
    // The field takes as many characters as the upper limit has digits, so a limit of 99 allows
    // two.
    delay->setMaxLength(static_cast<int>(std::to_string(delayLimits.Max()).size()));
    delay->setValidator(new QIntValidator(delayLimits.Min(), delayLimits.Max(), delay));
    ui::SetControlId(delay, IDC_UI_SUBMIT_DELAY);
    auto* spin = new QSpinBox(this);
    spin->setRange(delayLimits.Min(), delayLimits.Max());
    ui::SetControlId(spin, IDC_UI_SUBMIT_SPIN);
    submitRow->addWidget(submit);
    submitRow->addWidget(delay);
    submitRow->addWidget(spin);
    layout->addLayout(submitRow);
    connect(submit, &QCheckBox::clicked, this, [this](bool on) { OnSubmit(on); });
    // The spin box stores nothing itself. Its new value is written into the field, whose
    // textChanged runs OnDelay, and that stores the number. OnDelay moves the spin box the other
    // way with its signals blocked, so the two do not chase each other.
    connect(spin, &QSpinBox::valueChanged, delay, [delay](int v) { delay->setText(QString::number(v)); });
    connect(delay, &QLineEdit::textChanged, this, [this] { OnDelay(); });

    auto* scroll = new QCheckBox(QString::fromUtf8("С&кроллинг главного окна"), this);
    ui::SetControlId(scroll, IDC_UI_MF_SCROLL);
    layout->addWidget(scroll);
    connect(scroll, &QCheckBox::clicked, this, [this](bool on) { OnScroll(on); });

    for (const InterfaceOption& option : InterfaceOptions()) {
        // This option is given its box in the message group below; without the skip there would be
        // two controls with one id.
        if (option.control == IDC_UI_USER_MSG) continue;
        auto* box = new QCheckBox(QString::fromUtf8(option.text), this);
        ui::SetControlId(box, option.control);
        layout->addWidget(box);
        // The row is captured by reference, which holds because the table lives as long as the
        // program.
        connect(box, &QCheckBox::clicked, this, [this, &option](bool on) { OnOption(option, on); });
    }

    auto* messages = new QGroupBox(QString::fromUtf8("Всплывающие сообщения:"), this);
    auto* ml = new QHBoxLayout(messages);
    const char* texts[] = {"Никогда", "Только ошибки", "Все"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(texts[i]), messages);
        ui::SetControlId(radio, kMessageIds[i]);
        ml->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this] { OnMessages(); });
    }
    const InterfaceOption& user = InterfaceOptions().back();
    auto* userBox = new QCheckBox(QString::fromUtf8(user.text), messages);
    ui::SetControlId(userBox, user.control);
    ml->addWidget(userBox);
    connect(userBox, &QCheckBox::clicked, this, [this, &user](bool on) { OnOption(user, on); });
    layout->addWidget(messages);

    // Two ways of signing orders, one at a time.
    auto* signRow = new QHBoxLayout;
    auto* sign = new QCheckBox(QString::fromUtf8("Подписывать заявки"), this);
    ui::SetControlId(sign, IDC_UI_SIGN);
    auto* certificate = new QPushButton(QString::fromUtf8("&Сменить сертификат..."), this);
    ui::SetControlId(certificate, IDC_UI_CHANGE_CERTIFICATE);
    signRow->addWidget(sign);
    signRow->addWidget(certificate);
    layout->addLayout(signRow);
    auto* messagePro = new QCheckBox(QString::fromUtf8("Подписывать заявки с помощью Message-PRO"), this);
    ui::SetControlId(messagePro, IDC_UI_SIGN_MESSAGE_PRO);
    layout->addWidget(messagePro);
    connect(sign, &QCheckBox::clicked, this, [this](bool on) { OnSign(on); });
    connect(certificate, &QPushButton::clicked, this, [this] { OnChangeCertificate(); });
    connect(messagePro, &QCheckBox::clicked, this, [this](bool on) { OnSignMessagePro(on); });

    auto* journal = new QPushButton(QString::fromUtf8("Очистить &журнал событий..."), this);
    ui::SetControlId(journal, IDC_UI_CLEAR_JOURNAL);
    layout->addWidget(journal);
    connect(journal, &QPushButton::clicked, this, [this] { OnClearJournal(); });
    auto* password = new QPushButton(QString::fromUtf8("&Сменить пароль..."), this);
    ui::SetControlId(password, IDC_UI_CHANGE_PASSWORD);
    layout->addWidget(password);
    connect(password, &QPushButton::clicked, this, [this] { OnChangePassword(); });
    auto* emissions = new QPushButton(QString::fromUtf8("&Загрузить файл эмиссий..."), this);
    ui::SetControlId(emissions, IDC_UI_LOAD_EMISSIONS);
    layout->addWidget(emissions);
    connect(emissions, &QPushButton::clicked, this, [this] { OnLoadEmissions(); });
    layout->addStretch();
}

void CFormCfgUI::OnInitialUpdate()
{
    // Filling the delay field fires textChanged. With loaded_ false OnDelay returns at once, so
    // loading the page does not write the delay back to the store. The flag is cleared here as
    // well, for a page that is loaded again.
    loaded_ = false;
    for (const InterfaceOption& option : InterfaceOptions())
        Control<QCheckBox>(option.control)->setChecked(config_.ReadMain(option.member));
    const bool submit = config_.ReadMain(&SMainSettings::submitFlag);
    Control<QCheckBox>(IDC_UI_SUBMIT)->setChecked(submit);
    Control(IDC_UI_SUBMIT_DELAY)->setEnabled(submit);
    Control(IDC_UI_SUBMIT_SPIN)->setEnabled(submit);
    // The stored delay is shown whole, as the confirmation counts it down,
    // never cut to the two digits or held to the 0 to 99 the trader types.
    const int delay = config_.ReadMain(&SMainSettings::submitTimeout);
    ShowWhole(Control<QLineEdit>(IDC_UI_SUBMIT_DELAY), QString::number(delay));
    ShowWhole(Control<QSpinBox>(IDC_UI_SUBMIT_SPIN), delay);
    Control<QCheckBox>(IDC_UI_MF_SCROLL)->setChecked(config_.GetMFScroll() != 0);
    // A value other than 0, 1 or 2 leaves every button clear.
    static_assert(std::size(kMessageIds) == stored::kLastMsgShow.Max() + 1);
    const int messages = config_.ReadMain(&SMainSettings::lastMsgShow);
    // The value becomes an array index, so the range check comes first; the static_assert keeps
    // the array as long as the range is wide.
    if (messages >= stored::kLastMsgShow.Min() && messages <= stored::kLastMsgShow.Max())
        Control<QRadioButton>(kMessageIds[messages])->setChecked(true);
    const bool signTrans = config_.ReadMain(&SMainSettings::signTrans);
    Control<QCheckBox>(IDC_UI_SIGN)->setChecked(signTrans);
    // The certificate can be changed only while signing with a certificate is on. OnSign,
    // OnChangeCertificate and OnSignMessagePro keep the button in step with that setting.
    Control(IDC_UI_CHANGE_CERTIFICATE)->setEnabled(signTrans);
    loaded_ = true;
    // The first way shows only where the server signs orders.
    Control(IDC_UI_SIGN)->setVisible(config_.IsSigningAllowed());
    Control<QCheckBox>(IDC_UI_SIGN_MESSAGE_PRO)->setChecked(config_.ReadMain(&SMainSettings::signTransWithMessagePro));
}

void CFormCfgUI::OnOption(const InterfaceOption& option, bool on)
{
    // The member pointer in the row names the setting, so one handler serves the whole table. The
    // value is stored before the notice appears, and the notice has only an OK button, so it
    // cannot undo the change.
    config_.WriteMain(option.member, on);
    if (option.restartNotice)
        boxes_.Show(W("Возможно, потребуется перезапустить программу."), {}, ui::MbIcon::Information,
                    ui::MbButtons::Ok);
}

void CFormCfgUI::OnSubmit(bool on)
{
    // Switching the confirmation off only disables the delay controls; the stored delay stays and
    // is there when it is switched on again.
    config_.WriteMain(&SMainSettings::submitFlag, on);
    Control(IDC_UI_SUBMIT_DELAY)->setEnabled(on);
    Control(IDC_UI_SUBMIT_SPIN)->setEnabled(on);
}

void CFormCfgUI::OnDelay()
{
    // Runs both for typing and for text set by the spin box.
    if (!loaded_) return;
    // An emptied field keeps the spin's last position.
    bool ok = false;
    const int value = Control<QLineEdit>(IDC_UI_SUBMIT_DELAY)->text().toInt(&ok);
    auto* spin = Control<QSpinBox>(IDC_UI_SUBMIT_SPIN);
    // Typing "7" moves the spin box to 7 and stores 7. If the field is then emptied, toInt fails,
    // the spin box stays at 7 and 7 is stored again. Without the blocker the spin box would write
    // its own text back into the field during typing, turning "07" into "7".
    if (ok && value >= 0) {
        QSignalBlocker block(spin);
        ShowWhole(spin, value);
    }
    config_.WriteMain(&SMainSettings::submitTimeout, spin->value());
}

void CFormCfgUI::OnScroll(bool on)
{
    config_.SetMFScroll(on ? 1 : 0);
    boxes_.Show(W("Изменения вступят в силу только после перезагрузки программы."), {}, ui::MbIcon::Information,
                ui::MbButtons::Ok);
}

void CFormCfgUI::OnMessages()
{
    // The three buttons share this handler, so it looks for the checked one. Buttons with the same
    // parent exclude each other, so only one index is stored.
    for (int i = 0; i < 3; ++i)
        if (Control<QRadioButton>(kMessageIds[i])->isChecked()) config_.WriteMain(&SMainSettings::lastMsgShow, i);
}

void CFormCfgUI::OnSign(bool on)
{
    using Way = CConfig::SigningWay;
    // The choice is stored first and taken back below if no certificate comes of it. With marker 0
    // and SelectCertificate returning 0, the setting goes on, then off again, and the box is
    // cleared.
    config_.ChooseSigning(Way::Certificate, on);
    if (on) {
        // Only one way of signing may be on, so turning this one on turns Message-PRO off in both
        // the store and its box.
        if (config_.ReadMain(&SMainSettings::signTransWithMessagePro)) {
            config_.ChooseSigning(Way::MessagePro, false);
            Control<QCheckBox>(IDC_UI_SIGN_MESSAGE_PRO)->setChecked(false);
        }
        // A marker other than 0 stands for a certificate chosen earlier, and the trader is then
        // not asked again.
        if (config_.GetCertificateMarker() == 0) {
            const bool chosen = config_.SelectCertificate() != 0;
            config_.ChooseSigning(Way::Certificate, chosen);
            Control<QCheckBox>(IDC_UI_SIGN)->setChecked(chosen);
        }
    }
    // The setting is read back instead of using the argument, since a failed certificate choice
    // may have turned it off.
    Control(IDC_UI_CHANGE_CERTIFICATE)->setEnabled(config_.ReadMain(&SMainSettings::signTrans));
}

void CFormCfgUI::OnChangeCertificate()
{
    // A page without this service gets 0, the same as no certificate chosen, and so ends with
    // signing switched off.
    const int marker = services_.changeCertificate ? services_.changeCertificate() : 0;
    // Zero is stored too; a zero marker is what makes OnSign ask for a certificate the next time.
    config_.SetCertificateMarker(marker);
    if (marker == 0) {
        config_.ChooseSigning(CConfig::SigningWay::Certificate, false);
        Control<QCheckBox>(IDC_UI_SIGN)->setChecked(false);
        Control(IDC_UI_CHANGE_CERTIFICATE)->setEnabled(false);
    }
}

void CFormCfgUI::OnSignMessagePro(bool on)
{
    using Way = CConfig::SigningWay;
    // When the store already agrees with the box there is nothing to change, and the key set-up is
    // not opened a second time.
    if (on == config_.ReadMain(&SMainSettings::signTransWithMessagePro)) return;
    config_.ChooseSigning(Way::MessagePro, on);
    if (!on) return;
    // The certificate way goes off before the key set-up opens and is not restored here
    // afterwards. If the set-up then ends without a key, both ways are off.
    if (config_.ReadMain(&SMainSettings::signTrans)) {
        Control<QCheckBox>(IDC_UI_SIGN)->setChecked(false);
        config_.ChooseSigning(Way::Certificate, false);
        Control(IDC_UI_CHANGE_CERTIFICATE)->setEnabled(false);
    }
    // The result of the set-up is not returned; it is learned by reading the setting again below,
    // so that check has to come after this call.
    if (services_.keySetup) services_.keySetup->ShowKeySetup();
    // The set-up switches this way off when no key was set up: here, where
    // the trader has just ticked it, that is his choice.
    if (!config_.ReadMain(&SMainSettings::signTransWithMessagePro)) {
        config_.ChooseSigning(Way::MessagePro, false);
        Control<QCheckBox>(IDC_UI_SIGN_MESSAGE_PRO)->setChecked(false);
    }
}

void CFormCfgUI::OnClearJournal()
{
    // Only an explicit Yes clears the journal; any other answer leaves it as it is.
    if (boxes_.Show(W("Вы уверены, что хотить очистить журнал?"), {}, ui::MbIcon::Question, ui::MbButtons::YesNo) !=
        ui::IDYES)
        return;
    if (services_.clearJournal) services_.clearJournal();
}

void CFormCfgUI::OnChangePassword()
{
    // The session is asked for at each click instead of being kept, because the page may outlive a
    // login. With no session, or one without commands, the button does nothing.
    shell::ISession* session = services_.session ? services_.session() : nullptr;
    if (!session || !session->Commands()) return;
    // The dialog refuses blanks and control bytes before anything is sent.
    CChangePwdDlg dlg(boxes_, this);
    // The user name has to be in the dialog before DoModal runs it.
    dlg.userId = session->UserName();
    if (dlg.DoModal() != ui::IDOK) return;
    // Sent without waiting for the answer.
    SendPasswordChange(*session->Commands(), dlg);
}

void CFormCfgUI::OnLoadEmissions()
{
    ui::FileDialogRequest request;
    request.defaultExt = "txt";
    const std::optional<std::string> path = files_.Choose(request, this);
    // No path means that no file was chosen: the stored emissions stay and no message is shown.
    if (!path) return;
    // Binary mode passes line ends through unchanged. ReadEmissionLines trims the "\r", so files
    // with CRLF and LF line ends give the same entries.
    std::ifstream in(platform::FilePath(*path), std::ios::binary);
    if (!in) {
        boxes_.Show(W("Ошибка при открытии файла."), {}, ui::MbIcon::Error, ui::MbButtons::Ok);
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::map<std::string, std::string> map;
    // The map is moved into the store on the next line, so the number for the message is taken
    // here and not from the map. The new map is written whole: a file without usable lines stores
    // an empty one and reports 0.
    const int count = ReadEmissionLines(text.str(), map);
    config_.WriteMain(&SMainSettings::mapEmission, std::move(map));
    // The buffer has room for the sentence and the longest int; snprintf would cut a longer text
    // instead of writing past the end.
    char message[96];
    std::snprintf(message, sizeof message, W("Загружено %d записей.").c_str(), count);
    boxes_.Show(message, {}, ui::MbIcon::Information, ui::MbButtons::Ok);
}

}  // namespace kestra::settings
