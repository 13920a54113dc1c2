// The server choice dialog (command 33119): every address of every server
// group of the session; OK moves the session to the chosen one.
#pragma once
#include "platform/ui/Dialog.h"
#include "terminal/settings/ServerChoice.h"

class QListWidget;

namespace kestra::ui {
class MessageBoxService;
}

namespace kestra::settings {

inline constexpr int IDD_SELECT_SERVER = 390;
inline constexpr int IDC_SERVER_LIST = 1167;

class CDlgSelectServer : public ui::Dialog {
    Q_OBJECT
public:
    CDlgSelectServer(IServerChoiceSession& session, ui::MessageBoxService& boxes, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;

private:
    IServerChoiceSession& session_;
    ui::MessageBoxService& boxes_;
    QListWidget* list_;
    std::vector<ServerChoiceEntry> entries_;
};

}  // namespace kestra::settings
