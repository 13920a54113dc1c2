// The About box (dialog 100): the title picture, the terminal's version,
// who is logged in, and a link to the brokerage's web site.
#pragma once
#include <string>

#include "platform/ui/Dialog.h"
#include "platform/ui/Services.h"
#include "terminal/shell/ShellInterfaces.h"

namespace kestra::shell {

// What the box shows; the user texts stay empty unless a session is logged in.
struct AboutFields {
    std::string memberName;  // "MemberName"
    std::string userName;
    std::string roleName;
    std::string versionText;  // "Версия: " and the file version
    std::string siteAddress;  // the brokerage's web site
};
AboutFields MakeAboutFields(ISession* session, const std::string& roleName, const std::string& productVersion,
                            std::string siteAddress = {});

class CAboutDlg : public ui::Dialog {
    Q_OBJECT
public:
    // The template's size and its title picture's, in dialog units.
    static constexpr int kWidth = 330;
    static constexpr int kHeight = 142;
    static constexpr int kPictureWidth = 330;
    static constexpr int kPictureHeight = 68;

    enum {
        IDD = 100,
        IDC_PICTURE = 1405,
        IDC_MEMBER_NAME = 1406,
        IDC_ROLE_NAME = 1407,
        IDC_USER_NAME = 1408,
        IDC_LINK = 1497,
        IDC_VERSION = 1014,
    };

    // `shell` opens the link (the desktop's when null).
    explicit CAboutDlg(AboutFields fields, ui::ShellService* shell = nullptr, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    std::string m_roleName;
    std::string m_memberName;
    std::string m_userName;

private:
    AboutFields fields_;
};

}  // namespace kestra::shell
