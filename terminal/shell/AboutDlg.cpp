#include "terminal/shell/AboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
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
    // A name of any length from the server leaves the box its size: what
    // does not fit is cut, and read in the tip as far as the screen shows it.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(value, row, 1);
    return value;
}

// The box's template is laid out in dialog units of its 8-point font: a
// quarter of the average letter width across, an eighth of the height down.
QSize DialogUnits(const QWidget& dialog, int across, int down)
{
    QFont font = dialog.font();
    font.setPointSize(8);
    const QFontMetrics m(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int baseX = (m.horizontalAdvance(letters) / 26 + 1) / 2;
    const int baseY = m.height();
    return {(across * baseX + 2) / 4, (down * baseY + 4) / 8};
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
    // 330 x 142 units, the title picture 330 x 68 across the whole top; the
    // user's fields, the link and the version under it, the button beside them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picture = new CStaticPicture;
    ui::SetControlId(picture, IDC_PICTURE);
    picture->Picture().LoadFromResource("LOGIN_TITLE", "REGISTRY");
    picture->setFixedHeight(DialogUnits(*this, kPictureWidth, kPictureHeight).height());
    layout->addWidget(picture);

    auto* below = new QHBoxLayout;
    const QSize margin = DialogUnits(*this, 7, 7);
    below->setContentsMargins(margin.width(), margin.height() / 2, margin.width(), margin.height() / 2);
    auto* texts = new QVBoxLayout;
    auto* grid = new QGridLayout;
    AddField(grid, 0, "Пользователь:", IDC_MEMBER_NAME);
    AddField(grid, 1, "Идентификатор:", IDC_USER_NAME);
    AddField(grid, 2, "Тип пользователя:", IDC_ROLE_NAME);
    grid->setColumnStretch(1, 1);
    texts->addLayout(grid);

    auto* link = new CHyperLink(nullptr, shell);
    link->setText(Q(W("Официальный сайт VOVADE-Брокер")));
    ui::SetControlId(link, IDC_LINK);
    texts->addWidget(link);

    auto* version = new QLabel(Q(W("Версия ?")));
    ui::SetControlId(version, IDC_VERSION);
    texts->addWidget(version);
    below->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Vertical);
    ui::SetControlId(buttons->button(QDialogButtonBox::Ok), ui::IDOK);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    below->addWidget(buttons, 0, Qt::AlignBottom);
    layout->addLayout(below);
    // The template's size; larger only where the system's fonts leave its
    // texts no room.
    resize(DialogUnits(*this, kWidth, kHeight).expandedTo(minimumSizeHint()));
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
    for (int id : {IDC_MEMBER_NAME, IDC_USER_NAME, IDC_ROLE_NAME})
        if (auto* value = Control<QLabel>(id)) value->setToolTip(value->text());
    return true;
}

void CAboutDlg::DoDataExchange(ui::DataExchange& dx)
{
    if (dx.Saving()) {
        dx.Text(IDC_ROLE_NAME, m_roleName);
        dx.Text(IDC_MEMBER_NAME, m_memberName);
        dx.Text(IDC_USER_NAME, m_userName);
        return;
    }
    // The server's names go to their labels, and so to their tips, as far as
    // the screen shows them.
    for (auto [id, name] : {std::pair{IDC_ROLE_NAME, &m_roleName}, std::pair{IDC_MEMBER_NAME, &m_memberName},
                            std::pair{IDC_USER_NAME, &m_userName}}) {
        std::string shown(ui::ShownOnScreen(*name, *this));
        dx.Text(id, shown);
    }
}

}  // namespace kestra::shell
