#include "terminal/core/UpdateCheck.h"

#include <ctime>

#include "platform/Cp1251.h"
#include "terminal/core/UrlLaunch.h"
#include "terminal/core/Version.h"

namespace kestra {

namespace {

platform::CivilDate SystemToday()
{
    const std::time_t now = std::time(nullptr);
    struct tm parts {};
    localtime_r(&now, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

}  // namespace

long OleDayNumber(platform::CivilDate date)
{
    // 2000-01-01 is day 36526 of the automation calendar.
    return static_cast<long>(platform::DaysFrom2000(date.year, date.month, date.day)) + 36526;
}

UpdateDecision DecideUpdate(const UpdateParameters& parameters, std::string_view ownVersion,
                            const UpdateReminder& reminder, long today, bool atLogin)
{
    UpdateDecision d;
    if (!parameters.latestVersion || CompareVersions(ownVersion, *parameters.latestVersion) >= 0) return d;
    d.mandatory = parameters.requiredVersion && CompareVersions(ownVersion, *parameters.requiredVersion) < 0;
    d.offer = !atLogin || reminder.notifyAlways != 0 || *parameters.latestVersion != reminder.lastNotifyVersion ||
              reminder.lastNotifyDate + 7 <= today;
    return d;
}

bool CheckForUpdate(const UpdateParameters& parameters, std::string_view ownVersion, UpdateServices& services,
                    bool atLogin)
{
    const long today = OleDayNumber(services.today ? services.today() : SystemToday());
    const UpdateReminder reminder = services.settings.LoadReminder();
    const UpdateDecision decision = DecideUpdate(parameters, ownVersion, reminder, today, atLogin);
    if (!decision.offer) return false;
    if (!parameters.setupUrl || parameters.setupUrl->empty()) {
        services.ui.ShowNotice(update_text::PlainNotice());
        return true;
    }
    const UpdateDialogResult result = services.ui.ShowUpdateDialog(
        {*parameters.latestVersion, *parameters.setupUrl, reminder.notifyAlways != 0, decision.mandatory});
    services.settings.SaveReminder({result.remind ? 1 : 0, today, *parameters.latestVersion});
    if (!result.accepted) {
        if (decision.mandatory) services.closer.CloseTerminal();
        return true;
    }
    // The installer itself is never started: its address (or the page) is
    // opened in the browser and the terminal keeps running.
    bool opened = false;
    for (const std::optional<std::string>& address : {parameters.autoUpdateUrl, parameters.setupUrl}) {
        if (address && IsBrowsableUrl(*address)) {
            opened = services.opener.OpenUrl(*address);
            break;
        }
    }
    if (!opened) {
        services.ui.ShowError(update_text::DownloadFailed(*parameters.setupUrl));
        if (decision.mandatory) services.closer.CloseTerminal();
    }
    return true;
}

bool UpdateDialogMayCancel(bool mandatory, const std::function<bool()>& confirm)
{
    return !mandatory || (confirm && confirm());
}

namespace update_text {
std::string DialogTitle() { return W("Обновление версии"); }
std::string NewVersionLine()
{
    return W("На сервере доступна новая версия программы VOVADE-Брокер - торговый терминал");
}
std::string VersionLabel() { return W("Номер версии:"); }
std::string VersionPlaceholder() { return W("х.х.х.х"); }
std::string AddressLine() { return W("Загрузить данную версию терминала можно по адресу:"); }
std::string RemindCheckBox() { return W("Напоминать при каждом запуске"); }
std::string DownloadButton() { return W("Загрузить"); }
std::string CancelButton() { return W("Отмена"); }
std::string NoUpdates() { return W("Обновления отсутствуют"); }
std::string PlainNotice() { return W("На сервере доступна новая версия программы."); }
std::string MandatoryCancelQuestion()
{
    return W("Данное обновление является обязательным для корретной работы терминала.\n"
             "При отмене установки приложение будет закрыто.\n"
             "Вы уверены, что хотите отменить установку?");
}
std::string WarningCaption() { return W("Предупреждение"); }
std::string DownloadFailed(std::string_view setupUrl)
{
    return W("Ошибка при загрузке обновления!\n\nЗагрузите новую версию терминала самостоятельно\nпо адресу \"") +
           std::string(setupUrl) + "\"";
}
}  // namespace update_text

}  // namespace kestra
