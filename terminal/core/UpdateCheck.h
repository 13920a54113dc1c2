// The update check after a login and on the menu command: whether a newer
// version is offered, the offer itself, the reminder settings, and the
// mandatory update that closes the terminal when declined. Downloaded
// programs are never run: an accepted update opens its web address.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Calendar.h"

namespace kestra {

// Session parameters of the login answer.
struct UpdateParameters {
    std::optional<std::string> latestVersion;    // "SetupLatestVersion"
    std::optional<std::string> requiredVersion;  // "ClientRequiredVersion"
    std::optional<std::string> setupUrl;         // "SetupUrl"
    std::optional<std::string> autoUpdateUrl;    // "SetupAutoUpdateUrl"
};

// The "Startup" settings "NotifyAlways", "LastNotifyDate" (whole days since
// 30 December 1899) and "LastNotifyVersion".
struct UpdateReminder {
    int notifyAlways = 0;
    long lastNotifyDate = 0;
    std::string lastNotifyVersion;
};

// The settings store's side: the in-memory copies and their saving.
class UpdateSettings {
public:
    virtual ~UpdateSettings() = default;
    virtual UpdateReminder LoadReminder() const = 0;
    // Updates the in-memory copies and writes the three keys.
    virtual void SaveReminder(const UpdateReminder& reminder) = 0;
};

struct UpdateDialogData {
    std::string version;   // the offered version
    std::string setupUrl;  // the link's address
    bool remind = true;
    bool mandatory = false;
};

struct UpdateDialogResult {
    bool accepted = false;  // "Загрузить"
    bool remind = false;    // the check box when the dialog ended
};

// What the check asks of the window layer.
class UpdateUi {
public:
    virtual ~UpdateUi() = default;
    virtual void ShowNotice(const std::string& text) = 0;  // information, OK
    virtual UpdateDialogResult ShowUpdateDialog(const UpdateDialogData& data) = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowWarning(const std::string& text, const std::string& caption) = 0;
};

// Opens a web address in the user's browser (OpenUrlInBrowser); false when
// it could not. The check hands it only http and https addresses.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool OpenUrl(const std::string& url) = 0;
};

// Closes the terminal without saving the settings at log-out.
class TerminalCloser {
public:
    virtual ~TerminalCloser() = default;
    virtual void CloseTerminal() = 0;
};

struct UpdateServices {
    UpdateUi& ui;
    UrlOpener& opener;
    TerminalCloser& closer;
    UpdateSettings& settings;
    std::function<platform::CivilDate()> today;  // local date; the system's when empty
};

// Whole days since 30 December 1899 of a date (the whole part of an OLE
// automation date).
long OleDayNumber(platform::CivilDate date);

struct UpdateDecision {
    bool offer = false;
    bool mandatory = false;
};

// Steps before any window: is there a newer version, is it mandatory, and
// is it offered now (at login only after a week, a new version or with
// "NotifyAlways"; the menu command always).
UpdateDecision DecideUpdate(const UpdateParameters& parameters, std::string_view ownVersion,
                            const UpdateReminder& reminder, long today, bool atLogin);

// The whole check. True when an update was offered (or the plain notice
// shown); false when there is none to offer now (the menu command then
// shows NoUpdatesText()).
bool CheckForUpdate(const UpdateParameters& parameters, std::string_view ownVersion, UpdateServices& services,
                    bool atLogin);

// The dialog's "Отмена" (also Escape and the close box): true when the
// dialog may end; a mandatory update asks `confirm` (Yes = true) first.
bool UpdateDialogMayCancel(bool mandatory, const std::function<bool()>& confirm);

// The check's texts (Windows-1251).
namespace update_text {
std::string DialogTitle();         // "Обновление версии"
std::string NewVersionLine();      // dialog text 1503
std::string VersionLabel();        // "Номер версии:"
std::string VersionPlaceholder();  // "х.х.х.х"
std::string AddressLine();         // dialog text 1504
std::string RemindCheckBox();      // "Напоминать при каждом запуске"
std::string DownloadButton();      // "Загрузить"
std::string CancelButton();        // "Отмена"
std::string NoUpdates();           // "Обновления отсутствуют"
std::string PlainNotice();         // "На сервере доступна новая версия программы."
std::string MandatoryCancelQuestion();
std::string WarningCaption();  // "Предупреждение"
std::string DownloadFailed(std::string_view setupUrl);
}  // namespace update_text

}  // namespace kestra
