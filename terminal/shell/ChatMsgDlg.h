// The dialog that sends a text message to another user through the server
// (command 12): an addressee, chosen from the recent correspondents or
// typed, and the message.
#pragma once
#include "platform/ui/Dialog.h"
#include "platform/ui/Services.h"
#include "terminal/shell/ServerCommands.h"
#include <string>
#include <vector>

class CComboBoxCM;

namespace kestra {
inline constexpr int IDD_CHAT_MESSAGE = 194;
inline constexpr int IDC_CHAT_MESSAGE = 1295;
inline constexpr int IDC_CHAT_ADDRESSEE = 1359;
inline constexpr int kChatMessageMaxLength = 250;
inline constexpr int kChatAddresseeMaxLength = 5;
}  // namespace kestra

class CDlgChatMsg : public kestra::ui::Dialog {
    Q_OBJECT
public:
    // `recentNicks`: the settings store's recent correspondents, oldest first.
    CDlgChatMsg(kestra::IServerCommands& session, kestra::ui::MessageBoxService& boxes,
                std::vector<std::string> recentNicks, QWidget* parent = nullptr);

    std::string presetAddressee;  // set by the caller before showing
    std::string addressee;
    std::string message;

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(kestra::ui::DataExchange& dx) override;

private:
    kestra::IServerCommands& session_;
    kestra::ui::MessageBoxService& boxes_;
    std::vector<std::string> recentNicks_;
    CComboBoxCM* addresseeBox_ = nullptr;
};
