// The update offer (dialog 382 "Обновление версии"): the new version, the
// address it can be fetched from as a link, the reminder check box, and
// "Загрузить" / "Отмена". Cancelling a mandatory update asks first.
#pragma once
#include <string>

#include "platform/ui/Dialog.h"

class CHyperLink;

namespace kestra::ui {
class MessageBoxService;
class ShellService;
}  // namespace kestra::ui

namespace kestra::shell {

inline constexpr int IDD_UPDATE = 382;
inline constexpr int IDC_UPDATE_NEW_VERSION = 1503;
inline constexpr int IDC_UPDATE_VERSION = 1014;
inline constexpr int IDC_UPDATE_ADDRESS_LINE = 1504;
inline constexpr int IDC_UPDATE_LINK = 1505;
inline constexpr int IDC_UPDATE_REMIND = 1353;

class CUpdateDialog : public ui::Dialog {
    Q_OBJECT
public:
    // `shell` opens the link (the desktop's when null); the question of a
    // mandatory update's cancelling goes to `boxes`.
    CUpdateDialog(ui::MessageBoxService& boxes, ui::ShellService* shell, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnCancel() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    std::string m_version;  // shown in 1014
    std::string m_address;  // the link's address
    bool m_remind = true;   // check box 1353
    bool m_mandatory = false;

private:
    ui::MessageBoxService& boxes_;
    CHyperLink* link_ = nullptr;
};

}  // namespace kestra::shell
