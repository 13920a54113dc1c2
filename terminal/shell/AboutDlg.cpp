#include "terminal/shell/AboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/shell/DisplayControls.h"

namespace kestra::shell {
namespace {

using kestra::ui::Q;

QLabel* AddField(QGridLayout* grid, int row, std::string_view caption, int id)
{
    grid->addWidget(new QLabel(Q(W(caption))), row, 0);
    auto* value = new QLabel;
    ui::SetControlId(value, id);
    grid->addWidget(value, row, 1);
    return value;
}

}  // namespace

AboutFields MakeAboutFields(ISession* session, const std::string& roleName, const std::string& productVersion,
                            std::string siteAddress)
{
    AboutFields f;
    f.siteAddress = std::move(siteAddress);
    f.versionText = W("Версия: ") + productVersion;
    if (session && session->IsLoggedIn()) {
        f.memberName = session->Variable("MemberName");
        f.userName = session->UserName();
        f.roleName = roleName;
    }
    return f;
}

CAboutDlg::CAboutDlg(AboutFields fields, ui::ShellService* shell, QWidget* parent)
    : ui::Dialog(IDD, parent), fields_(std::move(fields))
{
    setWindowTitle(Q(W("О программе...")));
    auto* layout = new QVBoxLayout(this);
    auto* picture = new CStaticPicture;
    ui::SetControlId(picture, IDC_PICTURE);
    picture->Picture().LoadFromResource("LOGIN_TITLE", "REGISTRY");
    picture->setFixedHeight(std::max(68, picture->Picture().GetSizeInPixels().height()));
    layout->addWidget(picture);

    auto* grid = new QGridLayout;
    AddField(grid, 0, "Пользователь:", IDC_MEMBER_NAME);
    AddField(grid, 1, "Идентификатор:", IDC_USER_NAME);
    AddField(grid, 2, "Тип пользователя:", IDC_ROLE_NAME);
    layout->addLayout(grid);

    auto* link = new CHyperLink(nullptr, shell);
    link->setText(Q(W("Официальный сайт VOVADE-Брокер")));
    ui::SetControlId(link, IDC_LINK);
    layout->addWidget(link);

    auto* version = new QLabel(Q(W("Версия ?")));
    ui::SetControlId(version, IDC_VERSION);
    layout->addWidget(version);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    ui::SetControlId(buttons->button(QDialogButtonBox::Ok), ui::IDOK);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

bool CAboutDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    if (auto* link = Control<CHyperLink>(IDC_LINK)) link->SetAddress(fields_.siteAddress);
    if (auto* version = Control<QLabel>(IDC_VERSION)) version->setText(Q(fields_.versionText));
    m_memberName = fields_.memberName;
    m_userName = fields_.userName;
    m_roleName = fields_.roleName;
    UpdateData(false);
    return true;
}

void CAboutDlg::DoDataExchange(ui::DataExchange& dx)
{
    dx.Text(IDC_ROLE_NAME, m_roleName);
    dx.Text(IDC_MEMBER_NAME, m_memberName);
    dx.Text(IDC_USER_NAME, m_userName);
}

}  // namespace kestra::shell
