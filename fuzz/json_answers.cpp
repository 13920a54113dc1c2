// The JSON answers of the session as the terminal reads them. The first byte
// chooses the answer: the SMS tables (phones and alerts, each alert's type
// name, description, dialog values and the documents built back from it),
// the sent SMS messages, or the update check's session parameters (versions
// compared with the terminal's, the offer decided and shown through stand-in
// windows); any other answer goes through the generic reply of a JSON
// request, written back as a request text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/JsonReaderStacks.h"
#include "terminal/alerts/engine/SmsTables.h"
#include "terminal/core/JsonDocs.h"
#include "terminal/core/UpdateCheck.h"
#include "terminal/core/Version.h"

using namespace kestra;
using namespace kestra::alerts;

namespace {

// The update check's windows: every choice comes from the input.
class Ui : public UpdateUi, public UrlOpener, public TerminalCloser, public UpdateSettings {
public:
    explicit Ui(std::uint8_t choices) : choices_(choices) {}
    void ShowNotice(const std::string&) override {}
    UpdateDialogResult ShowUpdateDialog(const UpdateDialogData& data) override
    {
        (void)data.version.size();
        return {(choices_ & 1) != 0, (choices_ & 2) != 0};
    }
    void ShowError(const std::string&) override {}
    void ShowWarning(const std::string&, const std::string&) override {}
    bool OpenUrl(const std::string& url) override { return !url.empty() && (choices_ & 4) != 0; }
    void CloseTerminal() override {}
    UpdateReminder LoadReminder() const override { return reminder; }
    void SaveReminder(const UpdateReminder& r) override { reminder = r; }

    UpdateReminder reminder;

private:
    std::uint8_t choices_;
};

// Cuts the next line off the text.
std::optional<std::string> NextLine(std::string_view& text)
{
    if (text.empty()) return std::nullopt;
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line == "-") return std::nullopt;  // a parameter the login did not carry
    return line;
}

void SmsTablesAnswer(const Json::Value& answer)
{
    SmsPhonesTable phones;
    SmsAlertsTable alerts;
    if (!LoadSmsTables(answer, phones, alerts)) return;
    for (int row = 0; row < phones.GetCount(); ++row)
        (void)phones.GetPhone(row);
    for (int row = 0; row < alerts.GetCount(); ++row) {
        (void)alerts.GetTypeName(row);
        (void)alerts.GetDescription(row);
        const SmsAlertValues values = SmsAlertValues::LoadFromRow(alerts, row);
        (void)FormatJsonRequest(BuildSmsAlertRequest(alerts, row));
        values.StoreToRow(alerts, row);
        (void)alerts.GetDescription(row);
        (void)FormatJsonRequest(BuildSmsDeleteRequest(alerts, row));
    }
}

void UpdateAnswer(std::uint8_t choices, std::string_view text)
{
    UpdateParameters parameters;
    const std::optional<std::string> own = NextLine(text);
    parameters.latestVersion = NextLine(text);
    parameters.requiredVersion = NextLine(text);
    parameters.setupUrl = NextLine(text);
    parameters.autoUpdateUrl = NextLine(text);
    Ui ui(choices);
    ui.reminder.notifyAlways = choices >> 7;
    ui.reminder.lastNotifyVersion = std::string(text);
    ui.reminder.lastNotifyDate = static_cast<long>(choices) * 3;
    UpdateServices services{ui, ui, ui, ui, [] { return platform::CivilDate{2024, 3, 5}; }};
    const std::string ownVersion = own.value_or("1.0.0.0");
    if (parameters.latestVersion) (void)CompareVersions(ownVersion, *parameters.latestVersion);
    (void)DecideUpdate(parameters, ownVersion, ui.reminder, 45356, (choices & 8) != 0);
    (void)CheckForUpdate(parameters, ownVersion, services, (choices & 8) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((choice & 0x30) == 0x20) {
        UpdateAnswer(choice, text);
        return 0;
    }
    const std::optional<Json::Value> answer = ParseJsonText(text);
    if (!answer) return 0;
    switch (choice & 0x30) {
    case 0x00: SmsTablesAnswer(*answer); break;
    case 0x10: {
        SmsSentTable sent;
        LoadSmsSent(*answer, sent);
        for (int row = 0; row < sent.GetCount(); ++row)
            (void)sent.message.GetText(*sent.GetRow(row));
        break;
    }
    default: (void)ParseJsonText(WriteJsonText(*answer)); break;
    }
    return 0;
}
