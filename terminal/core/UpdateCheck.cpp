#include "terminal/core/UpdateCheck.h"

#include <cstdlib>
#include <ctime>

#include "platform/Cp1251.h"

namespace kestra {

namespace {

// Up to four dot-separated integers, compared part by part; missing parts
// count as 0 and parts after the fourth are ignored.
int CompareVersionTexts(std::string_view a, std::string_view b)
{
    const auto parts = [](std::string_view v) {
        long out[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4 && !v.empty(); ++i) {
            const std::size_t dot = v.find('.');
            const std::string part(v.substr(0, dot));
            out[i] = std::atol(part.c_str());
            v = dot == std::string_view::npos ? std::string_view{} : v.substr(dot + 1);
        }
        return std::to_array(out);
    };
    const auto pa = parts(a);
    const auto pb = parts(b);
    for (int i = 0; i < 4; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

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

bool IsWebAddress(std::string_view url)
{
    const std::string lower = cp1251::Lower(url.substr(0, 8));
    return (lower.rfind("http://", 0) == 0 && url.size() > 7) || (lower.rfind("https://", 0) == 0 && url.size() > 8);
}

UpdateDecision DecideUpdate(const UpdateParameters& parameters, std::string_view ownVersion,
                            const UpdateReminder& reminder, long today, bool atLogin)
{
    UpdateDecision d;
    if (!parameters.latestVersion || CompareVersionTexts(ownVersion, *parameters.latestVersion) >= 0)
        return d;
    d.mandatory = parameters.requiredVersion && CompareVersionTexts(ownVersion, *parameters.requiredVersion) < 0;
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
    if (!decision.offer)
        return false;
    if (!parameters.setupUrl || parameters.setupUrl->empty()) {
        services.ui.ShowNotice(update_text::PlainNotice());
        return true;
    }
    const UpdateDialogResult result = services.ui.ShowUpdateDialog(
        {*parameters.latestVersion, *parameters.setupUrl, reminder.notifyAlways != 0, decision.mandatory});
    services.settings.SaveReminder({result.remind ? 1 : 0, today, *parameters.latestVersion});
    if (!result.accepted) {
        if (decision.mandatory)
            services.closer.CloseTerminal();
        return true;
    }
    // The installer itself is never started: its address (or the page) is
    // opened in the browser and the terminal keeps running.
    bool opened = false;
    for (const std::optional<std::string>& address : {parameters.autoUpdateUrl, parameters.setupUrl}) {
        if (address && IsWebAddress(*address)) {
            opened = services.opener.OpenUrl(*address);
            break;
        }
    }
    if (!opened) {
        services.ui.ShowError(update_text::DownloadFailed(*parameters.setupUrl));
        if (decision.mandatory)
            services.closer.CloseTerminal();
    }
    return true;
}

bool UpdateDialogMayCancel(bool mandatory, const std::function<bool()>& confirm)
{
    return !mandatory || (confirm && confirm());
}

namespace update_text {
std::string DialogTitle() { return W("Обновление версии"); }
std::string NewVersionLine() { return W("На сервере доступна новая версия программы VOVADE-Брокер - торговый терминал"); }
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
