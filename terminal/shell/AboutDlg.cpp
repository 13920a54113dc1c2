#include "terminal/shell/AboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"

namespace kestra::shell {
namespace {

QString Q(std::string_view cp1251) { return QString::fromStdString(cp1251::ToUtf8(cp1251)); }

QLabel* AddField(QGridLayout* grid, int row, std::string_view caption, int id)
{
    grid->addWidget(new QLabel(Q(W(caption))), row, 0);
    auto* value = new QLabel;
    ui::SetControlId(value, id);
    grid->addWidget(value, row, 1);
    return value;
}

}  // namespace

AboutFields MakeAboutFields(ISession* session, const std::string& roleName, const std::string& productVersion)
{
    AboutFields f;
    f.versionText = W("Версия: ") + productVersion;
    if (session && session->IsLoggedIn()) {
        f.memberName = session->Variable("MemberName");
        f.userName = session->UserName();
        f.roleName = roleName;
    }
    return f;
}

CAboutDlg::CAboutDlg(AboutFields fields, std::function<void()> openSite, QWidget* parent)
    : ui::Dialog(parent), fields_(std::move(fields)), openSite_(std::move(openSite))
{
    setWindowTitle(Q(W("О программе...")));
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel;
    ui::SetControlId(picture, IDC_PICTURE);
    picture->setPixmap(QPixmap(":/REGISTRY/LOGIN_TITLE"));
    layout->addWidget(picture);

    auto* grid = new QGridLayout;
    AddField(grid, 0, "Пользователь:", IDC_MEMBER_NAME);
    AddField(grid, 1, "Идентификатор:", IDC_USER_NAME);
    AddField(grid, 2, "Тип пользователя:", IDC_ROLE_NAME);
    layout->addLayout(grid);

    auto* link = new QLabel(QStringLiteral("<a href=\"site\">%1</a>").arg(Q(W("Официальный сайт VOVADE-Брокер"))));
    ui::SetControlId(link, IDC_LINK);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link, &QLabel::linkActivated, this, [this] {
        if (openSite_)
            openSite_();
    });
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
    if (auto* version = Control<QLabel>(IDC_VERSION))
        version->setText(Q(fields_.versionText));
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
