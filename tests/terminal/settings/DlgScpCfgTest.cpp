// The network-profile dialog's widget: a profile loaded on opening, its
// deletion leaving a new unsaved profile, and "Отмена" leaving no path.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "platform/Cp1251.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/settings/DlgScpCfg.h"
#include "tests/common/TestSupport.h"

namespace kestra::settings {
namespace {

namespace uit = kestra::ui::testing;

struct ScpCfgDialog : ::testing::Test {
    NetProfileDialogServices Services()
    {
        NetProfileDialogServices s;
        s.boxes = &boxes;
        s.files = &files;
        s.programFolder = dir.path();
        s.sessionTimeout = [] { return 9; };
        s.getLastDir = [this] { return lastDir; };
        s.setLastDir = [this](const std::string& d) { lastDir = d; };
        return s;
    }
    kestra::test::TempDir dir;
    uit::FakeMessageBoxService boxes;
    uit::FakeFileDialogService files;
    uit::DialogScript script;
    std::string lastDir;
};

TEST_F(ScpCfgDialog, LoadsOnOpeningAndDeletingLeavesANewProfile)
{
    const auto file = dir.path() / "my.profile.netprof";
    kestra::test::WriteFile(file, "[Network]\nServers=a:1000\n[Proxy]\nType=socks4\nHost=px\n");
    script.OnDialog(IDD_SCP_CFG, [&](ui::Dialog& d) {
        EXPECT_EQ(kestra::ui::S(d.windowTitle()), W("Сетевой профиль: my"));
        EXPECT_EQ(d.Control<QLineEdit>(IDC_SCP_SERVERS)->text(), "a:1000");
        EXPECT_EQ(d.Control<QLineEdit>(IDC_SCP_TIMEOUT)->text(), "9");
        EXPECT_TRUE(d.Control(IDC_SCP_HOST)->isEnabled());
        EXPECT_FALSE(d.Control(IDC_SCP_AUTH)->isEnabled());
        EXPECT_TRUE(d.Control(IDC_SCP_DELETE)->isEnabled());
        boxes.Script(ui::IDYES);
        uit::Click(d, IDC_SCP_DELETE);
        EXPECT_EQ(kestra::ui::S(d.windowTitle()), W("Сетевой профиль: <новый>"));
        EXPECT_EQ(d.Control<QLineEdit>(IDC_SCP_SERVERS)->text(), "");
        EXPECT_EQ(d.Control<QLineEdit>(IDC_SCP_HOST)->text(), "px");
        for (int id : {IDC_SCP_SAVE, IDC_SCP_DELETE, IDC_SCP_NEW})
            EXPECT_FALSE(d.Control(id)->isEnabled()) << id;
        EXPECT_TRUE(d.Control(IDC_SCP_SAVE_AS)->isEnabled());
        uit::Click(d, ui::IDCANCEL);
    });
    CDlgScpCfg dlg(Services());
    dlg.m_strPath = file.string();
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(dlg.m_strPath.empty());
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Вы уверены, что хотите удалить текущий сетевой профиль?"));
}

TEST_F(ScpCfgDialog, SaveWritesToItsPathAndRemembersTheFolderWhenAsked)
{
    const auto file = dir.path() / "p.netprof";
    kestra::test::WriteFile(file, "[Network]\nServers=a\n");
    files.Script(file.string());
    script.OnDialog(IDD_SCP_CFG, [&](ui::Dialog& d) {
        uit::Click(d, IDC_SCP_LOAD);
        uit::Click(d, IDC_SCP_REMEMBER_DIR);
        uit::Type(d, IDC_SCP_RESERVE, "r:1");
        uit::Click(d, IDC_SCP_SAVE);
    });
    CDlgScpCfg dlg(Services());
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.m_strPath, file.string());
    EXPECT_EQ(lastDir, file.string());
    SNetProfileFields back;
    ASSERT_EQ(LoadNetProfileFile(file, 5, back), NetProfileIo::Ok);
    EXPECT_EQ(back.servers, "a");
    EXPECT_EQ(back.reserveServers, "r:1");
    ASSERT_EQ(files.calls.size(), 1u);
    EXPECT_EQ(files.calls[0].defaultExt, "netprof");
}

// A profile whose proxy address, user and password are longer than the
// dialog's edits take (200, 50, 50 characters) shows them whole; saving it
// names the address's limit, keeps the dialog open on the address and
// writes nothing: never the cut values, nor the refused ones. Once the
// trader has given values within the limits, the profile is saved.
TEST_F(ScpCfgDialog, ProxyValuesLongerThanTheirEditsShowWholeAndAreRefusedUntilMended)
{
    const auto file = dir.path() / "long.netprof";
    const std::string host(250, 'h'), user(60, 'u'), password(60, 'p');
    const std::string original = "[Network]\nServers=a:1000\n[Proxy]\nType=SOCKS5\nAuth=on\nHost=" + host +
                                 "\nPort=1080\nUser=" + user + "\nPassword=" + password + "\n";
    kestra::test::WriteFile(file, original);
    bool openAfterRefusal = false;
    script.OnDialog(IDD_SCP_CFG, [&](ui::Dialog& d) {
        EXPECT_EQ(kestra::ui::S(d.Control<QLineEdit>(IDC_SCP_HOST)->text()), host);
        EXPECT_EQ(kestra::ui::S(d.Control<QLineEdit>(IDC_SCP_USER)->text()), user);
        EXPECT_EQ(kestra::ui::S(d.Control<QLineEdit>(IDC_SCP_PASSWORD)->text()), password);
        uit::Click(d, IDC_SCP_SAVE);
        openAfterRefusal = d.isVisible() && d.focusWidget() == d.Control(IDC_SCP_HOST);
        EXPECT_EQ(kestra::test::ReadFile(file), original);
        uit::Type(d, IDC_SCP_HOST, "proxy.example");
        uit::Type(d, IDC_SCP_USER, "alice");
        uit::Type(d, IDC_SCP_PASSWORD, "s3cret");
        uit::Click(d, IDC_SCP_SAVE);
    });
    CDlgScpCfg dlg(Services());
    dlg.m_strPath = file.string();
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_TRUE(openAfterRefusal);
    ASSERT_FALSE(script.Boxes().empty());
    EXPECT_EQ(script.Boxes().front().text, W("Введите не более 200 символов."));
    SNetProfileFields back;
    ASSERT_EQ(LoadNetProfileFile(file, 5, back), NetProfileIo::Ok);
    EXPECT_EQ(back.proxyHost, "proxy.example");
    EXPECT_EQ(back.proxyUser, "alice");
    EXPECT_EQ(back.proxyPassword, "s3cret");
    EXPECT_EQ(back.servers, "a:1000");
}

// A value refused while the dialog refreshes (a timeout of 0, then a change
// of the servers) is named, and what the user typed elsewhere stays as he
// typed it: the controls are not filled again from fields that were not read.
TEST_F(ScpCfgDialog, ARefusedValueLeavesWhatWasTypedElsewhere)
{
    std::string servers;
    std::size_t messages = 0;
    script.OnDialog(IDD_SCP_CFG, [&](ui::Dialog& d) {
        uit::Type(d, IDC_SCP_TIMEOUT, "0");
        uit::Type(d, IDC_SCP_SERVERS, "a:1000");
        servers = kestra::ui::S(d.Control<QLineEdit>(IDC_SCP_SERVERS)->text());
        messages = script.Boxes().size();
        uit::Click(d, ui::IDCANCEL);
    });
    CDlgScpCfg dlg(Services());
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(servers, "a:1000");
    EXPECT_GE(messages, 1u);
    EXPECT_EQ(script.Boxes().front().text, W("Введите целое число от 1 до 10000."));
}

// A stored timeout or port the dialog would refuse shows its default: the
// session's timeout and 3128.
TEST_F(ScpCfgDialog, StoredNumbersTheDialogWouldRefuseShowTheirDefaults)
{
    const std::pair<std::string, std::string> cases[] = {{"0", "0"}, {"abc", "x1"},      {"-7", "70000"},
                                                         {"", ""},   {"10001", "65536"}, {"99999999999", "1e3"}};
    for (const auto& [timeout, port] : cases) {
        SNetProfileFields f;
        ParseNetProfileFields("[Network]\nTimeout=" + timeout + "\n[Proxy]\nPort=" + port + "\n", 9, f);
        EXPECT_EQ(f.timeout, 9) << timeout;
        EXPECT_EQ(f.proxyPort, 3128) << port;
    }
    SNetProfileFields f;
    ParseNetProfileFields("[Network]\nTimeout= 10000 \n[Proxy]\nPort=65535\n", 9, f);
    EXPECT_EQ(f.timeout, 10000);
    EXPECT_EQ(f.proxyPort, 65535);
}

}  // namespace
}  // namespace kestra::settings
