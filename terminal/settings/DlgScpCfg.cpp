/*
 * Runs a modal editor for one network profile, with m_strPath naming its file and m_fields holding
 * its contents. Controls and fields are matched in a single exchange list used in both directions.
 * Clicks on the proxy choices pass through RefreshControls, which reads the controls, shows the
 * fields again and sets what is enabled; loading and starting anew show their values first and
 * then end in the same call. Saving reads the controls, writes the file and closes the dialog
 * unless a value was refused. The outside world is reached through services, whose members may be
 * unset.
 */
#include "terminal/settings/DlgScpCfg.h"

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/Services.h"
#include "terminal/core/Net.h"

#include "platform/ui/QtConvert.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kestra::settings {

namespace {

using kestra::ui::QUtf8;

// Creates the widget without a parent; the layout it joins hands it to the dialog or the group
// box. The id is what Control and the exchange list find it by.
template <class T>
T* Make(int id, QString text = {})
{
    T* w = new T(text);
    ui::SetControlId(w, id);
    return w;
}

}  // namespace

CDlgScpCfg::CDlgScpCfg(NetProfileDialogServices services, QWidget* parent)
    : Dialog(IDD_SCP_CFG, parent), services_(std::move(services))
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QUtf8("Сервер:")), row, 0);
    grid->addWidget(Make<QLineEdit>(IDC_SCP_SERVERS), row++, 1, 1, 3);
    grid->addWidget(new QLabel(QUtf8("Резервный сервер:")), row, 0);
    grid->addWidget(Make<QLineEdit>(IDC_SCP_RESERVE), row++, 1, 1, 3);
    grid->addWidget(new QLabel(QUtf8("Сервер архивов:")), row, 0);
    grid->addWidget(Make<QLineEdit>(IDC_SCP_ARCHIVE), row++, 1, 1, 3);
    grid->addWidget(new QLabel(QUtf8("Таймаут на разрыв соединения:")), row, 0);
    auto* timeout = Make<QLineEdit>(IDC_SCP_TIMEOUT);
    // The validator just restrains typing. The limits that decide whether a value is accepted are
    // the stored ones checked in Exchange.
    timeout->setValidator(new QIntValidator(0, 99999, timeout));
    grid->addWidget(timeout, row++, 1);

    auto* proxy = new QGroupBox(QUtf8("Прокси"));
    auto* pg = new QGridLayout(proxy);
    auto* kinds = new QHBoxLayout;
    const std::pair<int, const char*> radios[] = {{IDC_SCP_NO_PROXY, "не использовать"},
                                                  {IDC_SCP_SOCKS4, "SOCKS4"},
                                                  {IDC_SCP_SOCKS4A, "SOCKS4A"},
                                                  {IDC_SCP_SOCKS5, "SOCKS5"},
                                                  {IDC_SCP_HTTP11, "HTTP 1.1"}};
    for (const auto& [id, text] : radios) {
        auto* r = Make<QRadioButton>(id, QUtf8(text));
        kinds->addWidget(r);
        // clicked comes from the user and not from setChecked, so filling the radios from the
        // fields does not start a refresh.
        connect(r, &QRadioButton::clicked, this, [this] { RefreshControls(); });
    }
    pg->addLayout(kinds, 0, 0, 1, 4);
    pg->addWidget(new QLabel(QUtf8("Адрес:")), 1, 0);
    auto* host = Make<QLineEdit>(IDC_SCP_HOST);
    host->setMaxLength(200);
    pg->addWidget(host, 1, 1);
    pg->addWidget(new QLabel(QUtf8("Порт:")), 1, 2);
    auto* port = Make<QLineEdit>(IDC_SCP_PORT);
    port->setValidator(new QIntValidator(0, 999999, port));
    pg->addWidget(port, 1, 3);
    auto* auth = Make<QCheckBox>(IDC_SCP_AUTH, QUtf8("Для работы требуется авторизация:"));
    connect(auth, &QCheckBox::clicked, this, [this] { RefreshControls(); });
    pg->addWidget(auth, 2, 0, 1, 4);
    pg->addWidget(new QLabel(QUtf8("Пользователь:")), 3, 0);
    auto* user = Make<QLineEdit>(IDC_SCP_USER);
    user->setMaxLength(50);
    pg->addWidget(user, 3, 1);
    pg->addWidget(new QLabel(QUtf8("Пароль:")), 3, 2);
    auto* password = Make<QLineEdit>(IDC_SCP_PASSWORD);
    password->setMaxLength(50);
    password->setEchoMode(QLineEdit::Password);
    pg->addWidget(password, 3, 3);
    grid->addWidget(proxy, row++, 0, 1, 4);

    auto* remember = Make<QCheckBox>(IDC_SCP_REMEMBER_DIR, QUtf8("Запомнить папку"));
    connect(remember, &QCheckBox::clicked, this, [this] { OnRememberDir(); });
    grid->addWidget(remember, row++, 0, 1, 4);

    auto* buttons = new QHBoxLayout;
    const std::pair<int, const char*> commands[] = {
        {IDC_SCP_LOAD, "Загрузить..."}, {IDC_SCP_NEW, "Создать новый"},        {IDC_SCP_DELETE, "Удалить"},
        {IDC_SCP_SAVE, "Сохранить"},    {IDC_SCP_SAVE_AS, "Сохранить как..."}, {ui::IDCANCEL, "Отмена"}};
    for (const auto& [id, text] : commands) {
        auto* b = Make<QPushButton>(id, QUtf8(text));
        // In a Qt dialog an auto-default button can be pressed by Enter in an edit. Turned off,
        // Enter in a text field does not set off one of these commands.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        // The id is copied into the slot, as the loop's binding is gone by the time of a click.
        connect(b, &QPushButton::clicked, this, [this, id = id] {
            switch (id) {
            case IDC_SCP_LOAD: OnLoad(); break;
            case IDC_SCP_NEW: StartNew(); break;
            case IDC_SCP_DELETE: OnDelete(); break;
            case IDC_SCP_SAVE: OnSave(); break;
            case IDC_SCP_SAVE_AS: OnSaveAs(); break;
            // The cancel button is the one entry of the table without a case of its own.
            default: OnCancel(); break;
            }
        });
    }
    grid->addLayout(buttons, row++, 0, 1, 4);
    connect(Control<QLineEdit>(IDC_SCP_SERVERS), &QLineEdit::textEdited, this, [this] { RefreshControls(); });
    m_fields.timeout = 5;
}

// The timeout handed to both loading and starting a new profile; CNet's default stands in when the
// caller gave no callback.
int CDlgScpCfg::SessionTimeout() const
{
    return services_.sessionTimeout ? services_.sessionTimeout() : CNet::kDefaultBaseTimeout;
}

// Without a message box service the text is dropped, so callers must report the failure by their
// result as well.
void CDlgScpCfg::Error(const std::string& text)
{
    if (services_.boxes) services_.boxes->Show(text, {}, ui::MbIcon::Error);
}

void CDlgScpCfg::DoDataExchange(ui::DataExchange& dx) { Exchange(dx, m_fields); }

// One list for both directions, which dx decides. Each limit check directly follows the value it
// belongs to, and a refused value ends the reading there, so the order of the lines decides which
// field is complained about first.
void CDlgScpCfg::Exchange(ui::DataExchange& dx, SNetProfileFields& fields)
{
    dx.Text(IDC_SCP_HOST, fields.proxyHost);
    dx.MaxChars(IDC_SCP_HOST, fields.proxyHost, 200);
    dx.Int(IDC_SCP_TIMEOUT, fields.timeout);
    dx.MinMax(IDC_SCP_TIMEOUT, fields.timeout, stored::kNetTimeout.Min(), stored::kNetTimeout.Max());
    dx.Text(IDC_SCP_USER, fields.proxyUser);
    dx.MaxChars(IDC_SCP_USER, fields.proxyUser, 50);
    dx.Text(IDC_SCP_PASSWORD, fields.proxyPassword);
    dx.MaxChars(IDC_SCP_PASSWORD, fields.proxyPassword, 50);
    dx.Int(IDC_SCP_PORT, fields.proxyPort);
    dx.MinMax(IDC_SCP_PORT, fields.proxyPort, stored::kProxyPort.Min(), stored::kProxyPort.Max());
    // proxyKind is the position in this list: 0 for no proxy, 1 for SOCKS4, up to 4 for HTTP 1.1.
    // RefreshControls and StartNew repeat the list and must keep the same order.
    dx.Radio({IDC_SCP_NO_PROXY, IDC_SCP_SOCKS4, IDC_SCP_SOCKS4A, IDC_SCP_SOCKS5, IDC_SCP_HTTP11}, fields.proxyKind);
    dx.Text(IDC_SCP_SERVERS, fields.servers);
    dx.Check(IDC_SCP_AUTH, fields.proxyAuth);
    dx.Text(IDC_SCP_ARCHIVE, fields.archiveServer);
    dx.Text(IDC_SCP_RESERVE, fields.reserveServers);
    // A local that is thrown away after a read: the tick is shown from m_sLastDir, and a change to
    // it is taken up by OnRememberDir instead.
    bool remember = !m_sLastDir.empty();
    dx.Check(IDC_SCP_REMEMBER_DIR, remember);
}

bool CDlgScpCfg::ReadControls(SNetProfileFields& fields)
{
    // Read into a copy: a refused value must not reach the fields, and the
    // fields after it must not be taken as they stood before.
    SNetProfileFields read = fields;
    if (!ui::ExchangeData(*this, true, [&](ui::DataExchange& dx) { Exchange(dx, read); })) return false;
    fields = read;
    return true;
}

bool CDlgScpCfg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Fetched before the first UpdateData, because the tick of the folder box is derived from it.
    if (services_.getLastDir) m_sLastDir = services_.getLastDir();
    UpdateData(false);
    // A path that cannot be read ends as a new profile: StartNew empties m_strPath, so a later
    // save does not go to that file unasked.
    if (m_strPath.empty() || !ReadNetProfile()) StartNew();
    RefreshControls();
    return true;
}

void CDlgScpCfg::RefreshControls()
{
    // Showing the fields may raise signals that lead back here; the flag ends such a nested call
    // at once. It is cleared on the last line, so a return added in between would switch
    // refreshing off for good.
    if (refreshing_) return;
    refreshing_ = true;
    // A field out of its limits is named and keeps the focus; the controls
    // then stay as the user left them (the fields after it were not read,
    // and showing the fields again would put back what he changed).
    const bool read = ReadControls(m_fields);
    if (services_.getLastDir) m_sLastDir = services_.getLastDir();
    int kind = m_fields.proxyKind;
    if (read) {
        // No radio chosen gives a negative kind, which is turned into 0, no proxy, before the
        // fields are shown.
        if (m_fields.proxyKind < 0) m_fields.proxyKind = 0;
        kind = m_fields.proxyKind;
        UpdateData(false);
    } else {
        // The read was refused, so m_fields may lag behind the radios. The kind is read alone into
        // a local: with a refused port and a click on SOCKS5, kind becomes 3 and the right
        // controls are enabled, while m_fields.proxyKind stays as it was.
        ui::DataExchange dx(*this, true);
        dx.Radio({IDC_SCP_NO_PROXY, IDC_SCP_SOCKS4, IDC_SCP_SOCKS4A, IDC_SCP_SOCKS5, IDC_SCP_HTTP11}, kind);
        Control<QCheckBox>(IDC_SCP_REMEMBER_DIR)->setChecked(!m_sLastDir.empty());
    }
    auto* auth = Control<QCheckBox>(IDC_SCP_AUTH);
    // The tick is taken from the control and not from m_fields, which is out of date after a
    // refused read.
    const NetProfileEnabling e = NetProfileEnablingFor(kind, auth->isChecked(), !m_strPath.empty());
    Control(IDC_SCP_HOST)->setEnabled(e.address);
    Control(IDC_SCP_PORT)->setEnabled(e.address);
    auth->setEnabled(e.auth);
    Control(IDC_SCP_USER)->setEnabled(e.user);
    Control(IDC_SCP_PASSWORD)->setEnabled(e.user);
    for (int id : {IDC_SCP_DELETE, IDC_SCP_SAVE, IDC_SCP_NEW})
        Control(id)->setEnabled(e.fileCommands);
    // Saving under another name asks for its own path, so it does not depend on a profile being
    // open.
    Control(IDC_SCP_SAVE_AS)->setEnabled(true);
    refreshing_ = false;
}

// Loads the file at m_strPath into a copy and takes it over only on success, so a failed load
// leaves m_fields alone. A file that opened but could not be read still puts its name in the
// title; one that did not open leaves the title unchanged.
bool CDlgScpCfg::ReadNetProfile()
{
    // The file gives every field: what the controls hold does not matter.
    SNetProfileFields read = m_fields;
    switch (LoadNetProfileFile(platform::FilePath(m_strPath), SessionTimeout(), read)) {
    case NetProfileIo::CannotOpen: Error(W("Ошибка при открытии файла для чтения.")); return false;
    case NetProfileIo::CannotLoad:
        setWindowTitle(QString::fromStdString(cp1251::ToUtf8(NetProfileCaption(m_strPath))));
        Error(W("Ошибка при чтении файла."));
        return false;
    case NetProfileIo::Ok: break;
    }
    setWindowTitle(QString::fromStdString(cp1251::ToUtf8(NetProfileCaption(m_strPath))));
    m_fields = read;
    // Must come before RefreshControls, which starts by reading the controls: with the old texts
    // still in them, the loaded fields would be overwritten.
    UpdateData(false);
    RefreshControls();
    return true;
}

// Folds a refused value and a failed write into false. The save commands need to tell them apart
// and call Write themselves.
bool CDlgScpCfg::WriteNetProfile() { return Write() == WriteResult::Written; }

CDlgScpCfg::WriteResult CDlgScpCfg::Write()
{
    // A value the dialog refuses is never written: the file stays as it was.
    if (!ReadControls(m_fields)) return WriteResult::Refused;
    // m_fields already holds the new values here, and keeps them even if the file cannot be
    // written.
    if (SaveNetProfileFile(platform::FilePath(m_strPath), m_fields) != NetProfileIo::Ok) {
        Error(W("Ошибка при открытии файла для записи."));
        return WriteResult::Failed;
    }
    setWindowTitle(QString::fromStdString(cp1251::ToUtf8(NetProfileCaption(m_strPath))));
    return WriteResult::Written;
}

void CDlgScpCfg::StartNew()
{
    // Only what a new profile empties or resets is shown anew; the proxy
    // address, port, user, password and reserve servers keep what the
    // controls hold, whatever it is.
    m_strPath.clear();
    // Reset on a copy, from which just the five fields below are shown and taken back; a change to
    // another field of the copy is lost. A further field to be reset must be added in both places.
    SNetProfileFields fresh = m_fields;
    StartNewNetProfile(fresh, SessionTimeout());
    ui::ExchangeData(*this, false, [&](ui::DataExchange& dx) {
        dx.Text(IDC_SCP_SERVERS, fresh.servers);
        dx.Text(IDC_SCP_ARCHIVE, fresh.archiveServer);
        dx.Radio({IDC_SCP_NO_PROXY, IDC_SCP_SOCKS4, IDC_SCP_SOCKS4A, IDC_SCP_SOCKS5, IDC_SCP_HTTP11}, fresh.proxyKind);
        dx.Check(IDC_SCP_AUTH, fresh.proxyAuth);
        dx.Int(IDC_SCP_TIMEOUT, fresh.timeout);
    });
    m_fields.servers = fresh.servers;
    m_fields.archiveServer = fresh.archiveServer;
    m_fields.proxyKind = fresh.proxyKind;
    m_fields.proxyAuth = fresh.proxyAuth;
    m_fields.timeout = fresh.timeout;
    setWindowTitle(QString::fromStdString(cp1251::ToUtf8(NetProfileCaption({}))));
    // Comes after the new values are in the controls, since it reads them back, and after the path
    // is emptied, since that decides what is enabled.
    RefreshControls();
}

void CDlgScpCfg::OnSave()
{
    // A refused value keeps the dialog open on its control; a write that
    // failed has been told, and the dialog closes as the command says.
    if (Write() == WriteResult::Refused) return;
    EndDialog(ui::IDOK);
}

void CDlgScpCfg::OnSaveAs()
{
    if (!services_.files) return;
    // Checked before a file is asked for: a refused value names no file.
    SNetProfileFields checked = m_fields;
    if (!ReadControls(checked)) return;
    ui::FileDialogRequest request;
    request.save = true;
    request.filter = kNetProfileFilter;
    request.defaultExt = "netprof";
    // A new profile gets a proposed name in the NetProfiles folder under the program folder; an
    // open one proposes its own path.
    request.initialPath = m_strPath.empty()
                              ? platform::PathText(services_.programFolder / "NetProfiles") + W("/Новый.netprof")
                              : m_strPath;
    std::optional<std::string> chosen = services_.files->Choose(request, this);
    // No choice leaves the dialog open with the path and fields as they were.
    if (!chosen) return;
    m_strPath = *chosen;
    if (Write() == WriteResult::Refused) return;
    EndDialog(ui::IDOK);
}

void CDlgScpCfg::OnLoad()
{
    if (!services_.files) return;
    ui::FileDialogRequest request;
    request.filter = kNetProfileFilter;
    request.defaultExt = "netprof";
    request.initialPath = m_strPath;
    std::optional<std::string> chosen = services_.files->Choose(request, this);
    if (!chosen) return;
    m_strPath = *chosen;
    ReadNetProfile();
    // Runs after the path has changed, so that with the box ticked the memory moves on to the
    // profile just chosen.
    OnRememberDir();
}

void CDlgScpCfg::OnDelete()
{
    // Without a message box service nothing can be confirmed, and so nothing is deleted.
    if (!services_.boxes || services_.boxes->Show(W("Вы уверены, что хотите удалить текущий сетевой профиль?"), {},
                                                  ui::MbIcon::Question, ui::MbButtons::YesNo) != ui::IDYES)
        return;
    std::error_code ec;
    // remove gives false without an error code when the file does not exist, so a file already
    // gone also ends in the message. The form is emptied only after a real deletion.
    if (std::filesystem::remove(platform::FilePath(m_strPath), ec) && !ec)
        StartNew();
    else
        Error(W("Ошибка при попытке удаления файла."));
}

void CDlgScpCfg::OnRememberDir()
{
    const bool checked = Control<QCheckBox>(IDC_SCP_REMEMBER_DIR)->isChecked();
    // The whole profile path is kept, file name included. An empty string means that nothing is
    // remembered, which is also how the tick is derived from it.
    m_sLastDir = checked ? m_strPath : std::string();
    if (services_.setLastDir) services_.setLastDir(m_sLastDir);
}

// Empties the path, which tells the caller that the dialog was cancelled. A folder memory already
// passed to setLastDir is not taken back.
void CDlgScpCfg::OnCancel()
{
    m_strPath.clear();
    Dialog::OnCancel();
}

}  // namespace kestra::settings
