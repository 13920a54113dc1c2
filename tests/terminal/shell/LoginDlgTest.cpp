/*
 * Tests the login dialog from its plain rules up to a whole run. The first group calls the free
 * functions that list profile files, choose one, find their folder, split the settings names and
 * check the fields, with no window at all. The next tests open a modeless dialog over a temporary
 * profile folder, fill its members, send key presses or call its handlers, then read the controls
 * and members back. The last two go through the runner, which takes the login values in and hands
 * them back in the same structure. Text members and list texts are compared in the program's own
 * encoding, widget texts as Qt strings.
 */
#include "terminal/shell/LoginDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/shell/LoginFlow.h"
#include "tests/common/TestSupport.h"

namespace {

using namespace kestra::shell;
namespace ui = kestra::ui;

using kestra::ui::Q;

// Sends one key press per character straight to the widget, whether or not it has the focus. The
// key code is 0 because the edit takes the character from the event's text. sendEvent delivers at
// once, so the caller can check the result on the next line without running an event loop.
void Type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

// Six names, numbered 0 to 5, each followed by a tab. The last tab ends a name and does not start
// an empty seventh one.
std::string DefaultNames()
{
    std::string names;
    for (int i = 0; i <= 5; ++i)
        names += W("Настройка ") + std::to_string(i) + "\t";
    return names;
}

// Gives the items in the order the box shows them, which can differ from the order of the list
// they came from. Texts are converted from UTF-8 so that they compare equal to W() literals.
std::vector<std::string> ComboTexts(QComboBox* box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i)
        out.push_back(kestra::cp1251::FromUtf8(box->itemText(i).toStdString()));
    return out;
}

// A program folder whose profile folder mixes what must be listed with what must not. Four files
// count: the extension matches in either case, and a.b.netprof has a second dot to test where the
// name is cut. notes.txt has the wrong extension.
class ProfileFolder {
public:
    ProfileFolder()
    {
        std::filesystem::create_directories(Profiles());
        for (const char* name : {"Main.netprof", "Backup.netprof", "notes.txt", "Old.NETPROF", "a.b.netprof"})
            kestra::test::WriteFile(Profiles() / name, "[Network]\n");
        // A directory with the right extension, which must not appear as a profile.
        std::filesystem::create_directories(Profiles() / "dir.netprof");
    }
    std::filesystem::path Program() const { return dir_.path(); }
    std::filesystem::path Profiles() const { return dir_.path() / "NetProfiles"; }

private:
    kestra::test::TempDir dir_;
};

// Stands in for the profile dialog: it records the path it was given and answers with saveAs. An
// empty saveAs answers with an empty string, which means nothing was saved. Otherwise the file is
// on disk before the path is returned, so the caller can already find it.
class EditorStub : public INetProfileEditor {
public:
    std::string Edit(const std::string& path) override
    {
        asked.push_back(path);
        if (!saveAs.empty()) kestra::test::WriteFile(saveAs, "[Network]\n");
        return saveAs.string();
    }
    std::vector<std::string> asked;
    std::filesystem::path saveAs;
};

TEST(LoginDlgRulesTest, ProfileFilesAreListedByNameUpToTheFirstDot)
{
    ProfileFolder folder;
    auto entries = ListNetProfiles(folder.Profiles());
    std::vector<std::string> texts;
    for (const auto& e : entries) {
        texts.push_back(e.text);
        EXPECT_EQ(std::filesystem::path(e.path).parent_path(), folder.Profiles());
    }
    // Byte order here: capitals come before the small "a", which is what remains of a.b.netprof.
    // The combo box orders the same entries differently.
    EXPECT_EQ(texts, (std::vector<std::string>{"Backup", "Main", "Old", "a"}));
    // Cutting at a leading dot would leave an empty text, so such a name is kept whole.
    EXPECT_EQ(NetProfileListText(".hidden.netprof"), ".hidden.netprof");
    EXPECT_TRUE(ListNetProfiles(folder.Profiles() / "missing").empty());
}

// A profile in a Cyrillic folder, itself named in Cyrillic: listed in the
// program's text, and its path names the file.
TEST(LoginDlgRulesTest, AProfileOfACyrillicFolderIsListedAndNamedAsText)
{
    kestra::test::TempDir dir;
    const std::filesystem::path folder = dir / "Документы";
    std::filesystem::create_directories(folder);
    kestra::test::WriteFile(folder / "Офис.netprof", "[Network]\n");
    const auto entries = ListNetProfiles(folder);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, W("Офис"));
    EXPECT_EQ(entries[0].path, kestra::platform::PathText(dir.path()) + W("/Документы/Офис.netprof"));
    // The entry's path is text in the program's encoding, so it must go through FilePath before
    // the file system can look it up.
    EXPECT_TRUE(std::filesystem::exists(kestra::platform::FilePath(entries[0].path)));
}

// The result is an index into the entries as passed, not a position in the box. With no match the
// box's first item wins: Backup sorts before Main, so the answer is 1 although Main is entry 0.
// Spaces around a path are ignored, and an empty list gives -1.
TEST(LoginDlgRulesTest, ChosenProfileBySamePathIgnoringCaseElseByListText)
{
    std::vector<NetProfileEntry> entries{{"/p/NetProfiles/Main.netprof", "Main"},
                                         {"/p/NetProfiles/Backup.netprof", "Backup"}};
    const std::pair<std::string, int> cases[] = {
        {"/P/NETPROFILES/backup.NETPROF", 1},
        {"  /p/NetProfiles/Backup.netprof ", 1},
        {"Main", 0},
        {"Backup", 1},
        // The bare name must match exactly; else the item the sorted box
        // shows first.
        {"backup", 1},
        {"", 1},
        {"/other/Backup.netprof", 1},
    };
    for (const auto& [chosen, index] : cases)
        EXPECT_EQ(ChooseNetProfile(entries, chosen), index) << chosen;
    EXPECT_EQ(ChooseNetProfile({}, "Main"), -1);
}

// An empty setting means NetProfiles under the program folder. Otherwise everything after the last
// separator is dropped, so a folder must be stored with a trailing separator to be kept whole,
// while a stored file path gives the file's folder.
TEST(LoginDlgRulesTest, ProfileFolderIsTheLastFolderSettingUpToItsLastSeparator)
{
    EXPECT_EQ(NetProfileFolder("/opt/ruzore", ""), std::filesystem::path("/opt/ruzore/NetProfiles"));
    EXPECT_EQ(NetProfileFolder("/opt/ruzore", "/home/u/profiles/x.netprof"), std::filesystem::path("/home/u/profiles"));
    // A stored folder written with "\\" separators names the same folder with "/".
    EXPECT_EQ(NetProfileFolder("/opt/ruzore", "C:\\Prog\\Net\\"), std::filesystem::path("C:/Prog/Net"));
    // A stored folder is text: a Cyrillic one names the file system's folder.
    EXPECT_EQ(NetProfileFolder("/opt/ruzore", W("/home/ivan/Документы/x.netprof")),
              std::filesystem::path("/home/ivan/Документы"));
}

// The second argument is the highest index allowed, not a count: 5 lets six names through, and 1
// cuts four names down to A and B. A shorter list is not padded, and an empty one gives no names.
TEST(LoginDlgRulesTest, SettingsNamesFromTheStoredListOrTheDefaults)
{
    EXPECT_EQ(SettingsProfileNames(DefaultNames(), 5).size(), 6u);
    EXPECT_EQ(SettingsProfileNames(DefaultNames(), 5)[5], W("Настройка 5"));
    EXPECT_EQ(SettingsProfileNames("Work\tHome\t", 5), (std::vector<std::string>{"Work", "Home"}));
    EXPECT_EQ(SettingsProfileNames("A\tB\tC\tD", 1), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(SettingsProfileNames("", 5).empty());
}

// The user name is checked before the password. When both are filled but a list has no selection,
// the focus still goes to the password; an empty user name takes precedence over a missing
// profile.
TEST(LoginDlgRulesTest, OkNeedsAllFourAndSendsTheFocusToTheFirstMissingText)
{
    struct Case {
        std::string user, password;
        bool settings, profile;
        LoginFocus focus;
    };
    const Case cases[] = {
        {"U", "P", true, true, LoginFocus::None},      {"", "P", true, true, LoginFocus::User},
        {"", "", true, true, LoginFocus::User},        {"U", "", true, true, LoginFocus::Password},
        {"U", "P", false, true, LoginFocus::Password}, {"U", "P", true, false, LoginFocus::Password},
        {"", "P", true, false, LoginFocus::User},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckLoginFields(c.user, c.password, c.settings, c.profile), c.focus)
            << c.user << "/" << c.password << c.settings << c.profile;
}

// Gives each test its own folder and editor. The setup holds a plain pointer to the editor, which
// stays valid because the dialogs are locals of the test body and end before the fixture does.
// MakeSetup returns a copy that a test may change.
struct LoginDlgTest : ::testing::Test {
    LoginDialogSetup MakeSetup()
    {
        LoginDialogSetup s;
        s.programFolder = folder.Program();
        s.profileNames = DefaultNames();
        s.version = "5.6.7.8";
        s.netProfileEditor = &editor;
        return s;
    }
    ProfileFolder folder;
    EditorStub editor;
};

TEST_F(LoginDlgTest, PreselectedProfileAndDefaultSettingsNames)
{
    CLoginDlg dlg(MakeSetup());
    // Differs from the file's name in case only. It still selects Backup, and after OK the member
    // holds the path as spelled on disk.
    dlg.m_strNetProfile = (folder.Profiles() / "BACKUP.NETPROF").string();
    dlg.m_nSettingsIndex = 3;
    dlg.m_strUser = "TRADER";
    dlg.CreateModeless();

    auto* profiles = dlg.Control<QComboBox>(IDC_LOGIN_NETPROFILE);
    EXPECT_EQ(ComboTexts(profiles), (std::vector<std::string>{"a", "Backup", "Main", "Old"}));
    EXPECT_EQ(profiles->currentText(), "Backup");
    auto* settings = dlg.Control<QComboBox>(IDC_LOGIN_SETTINGS);
    ASSERT_EQ(settings->count(), 6);
    // Each item carries its index in the stored list, because the box's position is not a reliable
    // index once the names are sorted.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(settings->itemData(i).toInt(), i);
    EXPECT_EQ(settings->currentText(), Q(W("Настройка 3")));
    EXPECT_EQ(dlg.Control<QLineEdit>(IDC_LOGIN_USER)->text(), "TRADER");
    EXPECT_EQ(dlg.Control<QLabel>(IDC_LOGIN_VERSION)->text(), "5.6.7.8");
    // OK is available while the password is still empty; missing text is dealt with when OK is
    // pressed.
    EXPECT_TRUE(dlg.IsOkEnabled());
    EXPECT_TRUE(dlg.Control(IDC_LOGIN_HELP)->isHidden());

    Type(dlg.Control(IDC_LOGIN_PASSWORD), "pwd");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), ui::IDOK);
    EXPECT_EQ(dlg.m_strNetProfile, (folder.Profiles() / "Backup.netprof").string());
    EXPECT_EQ(dlg.m_nSettingsIndex, 3);
    EXPECT_EQ(dlg.m_strPassword, "PWD");
}

TEST_F(LoginDlgTest, TitlePictureIsShown)
{
    CLoginDlg dlg(MakeSetup());
    dlg.CreateModeless();
    auto* title = dlg.Control<QLabel>(IDC_LOGIN_TITLE);
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->pixmap().isNull());
}

// The box sorts the names to Alpha, Home, Work. Index 5 matches none of them, so the first item,
// Alpha, is taken, and the member becomes 2, its place in the stored list. This happens on
// opening, before any OK.
TEST_F(LoginDlgTest, BareNameSelectsItsItemAndUnknownSettingsIndexTakesTheFirst)
{
    LoginDialogSetup setup = MakeSetup();
    setup.profileNames = "Work\tHome\tAlpha\t";
    CLoginDlg dlg(setup);
    dlg.m_strNetProfile = "Main";
    dlg.m_nSettingsIndex = 5;
    dlg.CreateModeless();
    EXPECT_EQ(dlg.Control<QComboBox>(IDC_LOGIN_NETPROFILE)->currentText(), "Main");
    auto* settings = dlg.Control<QComboBox>(IDC_LOGIN_SETTINGS);
    EXPECT_EQ(settings->currentText(), "Alpha");
    EXPECT_EQ(dlg.m_nSettingsIndex, 2);
}

TEST(LoginDlgFallbackTest, WithoutAChoiceTheBoxsFirstItemIsSelectedAndUsed)
{
    // Capitals sort before small letters byte by byte, but not in the box.
    kestra::test::TempDir dir;
    std::filesystem::create_directories(dir / "NetProfiles");
    for (const char* name : {"a.netprof", "B.netprof"})
        kestra::test::WriteFile(dir / "NetProfiles" / name, "[Network]\n");
    LoginDialogSetup setup;
    setup.programFolder = dir.path();
    setup.profileNames = DefaultNames();
    CLoginDlg dlg(setup);
    dlg.m_strUser = "TRADER";
    dlg.m_strPassword = "PWD";
    dlg.CreateModeless();
    auto* profiles = dlg.Control<QComboBox>(IDC_LOGIN_NETPROFILE);
    EXPECT_EQ(ComboTexts(profiles), (std::vector<std::string>{"a", "B"}));
    EXPECT_EQ(profiles->currentIndex(), 0);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), ui::IDOK);
    EXPECT_EQ(dlg.m_strNetProfile, (dir / "NetProfiles" / "a.netprof").string());
}

// A refused OK leaves the result at 0 and moves the focus to the first empty edit, user name
// first. The dialog's own focusWidget is asked, which does not depend on the window being active.
TEST_F(LoginDlgTest, OkRefusedWithAFieldMissingKeepsTheDialogOpen)
{
    CLoginDlg dlg(MakeSetup());
    dlg.m_strNetProfile = "Main";
    dlg.CreateModeless();
    auto* user = dlg.Control<QLineEdit>(IDC_LOGIN_USER);
    auto* password = dlg.Control<QLineEdit>(IDC_LOGIN_PASSWORD);

    dlg.OnOK();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(dlg.focusWidget(), user);

    Type(user, "u");
    dlg.OnOK();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), password);

    Type(password, "p");
    dlg.OnOK();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), ui::IDOK);
}

TEST_F(LoginDlgTest, NoProfileFilesKeepOkOffUntilOneIsMadeThroughTheButton)
{
    std::filesystem::remove_all(folder.Profiles());
    std::filesystem::create_directories(folder.Profiles());
    CLoginDlg dlg(MakeSetup());
    dlg.m_strUser = "U";
    dlg.m_strPassword = "P";
    dlg.CreateModeless();
    EXPECT_FALSE(dlg.IsOkEnabled());
    // Called directly, past the disabled button: the handler itself must refuse when no profile is
    // selected.
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), 0);

    editor.saveAs = folder.Profiles() / "New.netprof";
    dlg.Control<QPushButton>(IDC_LOGIN_EDIT_NETPROFILE)->click();
    // With nothing selected the editor gets an empty path. The file it saves is then listed,
    // selected and enough to turn OK on.
    ASSERT_EQ(editor.asked, (std::vector<std::string>{""}));
    EXPECT_TRUE(dlg.IsOkEnabled());
    EXPECT_EQ(dlg.Control<QComboBox>(IDC_LOGIN_NETPROFILE)->currentText(), "New");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), ui::IDOK);
    EXPECT_EQ(dlg.m_strNetProfile, editor.saveAs.string());
}

TEST_F(LoginDlgTest, EditingGivesTheSelectedProfileToTheProfileDialog)
{
    CLoginDlg dlg(MakeSetup());
    dlg.m_strNetProfile = "Backup";
    dlg.CreateModeless();
    dlg.OnEditNetProfile();  // nothing saved: the choice stays
    // The editor receives the full path of the selected entry, although the dialog was given only
    // the bare name.
    ASSERT_EQ(editor.asked, (std::vector<std::string>{(folder.Profiles() / "Backup.netprof").string()}));
    EXPECT_EQ(dlg.Control<QComboBox>(IDC_LOGIN_NETPROFILE)->currentText(), "Backup");
}

TEST_F(LoginDlgTest, UserAndPasswordBecomeCapitalsAndStopAtTwelve)
{
    CLoginDlg dlg(MakeSetup());
    dlg.m_strNetProfile = "Main";
    dlg.CreateModeless();
    auto* user = dlg.Control<QLineEdit>(IDC_LOGIN_USER);
    auto* password = dlg.Control<QLineEdit>(IDC_LOGIN_PASSWORD);
    // Fifteen characters are typed and the last three, "efg", are dropped. Cyrillic letters are
    // capitalised as well.
    Type(user, "trader12abcdefg");
    Type(password, Q(W("пароль")));
    EXPECT_EQ(user->text(), "TRADER12ABCD");
    EXPECT_EQ(password->text(), Q(W("ПАРОЛЬ")));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), ui::IDOK);
    EXPECT_EQ(dlg.m_strUser, "TRADER12ABCD");
    EXPECT_EQ(dlg.m_strPassword, W("ПАРОЛЬ"));
}

// With the last argument true and every value present, the runner accepts without anyone answering
// a dialog. The bare profile name comes back as the full path.
TEST_F(LoginDlgTest, AcceptedAtOnceWithTheCommandLineValues)
{
    LoginDialogRunner runner;
    LoginDialogData data{"DEMO", "DEMO", 1, "Main"};
    ASSERT_TRUE(runner.Run(MakeSetup(), data, true));
    EXPECT_EQ(data.user, "DEMO");
    EXPECT_EQ(data.settingsIndex, 1);
    EXPECT_EQ(data.netProfile, (folder.Profiles() / "Main.netprof").string());
}

TEST_F(LoginDlgTest, MissingPasswordShowsTheDialogThroughTheRunner)
{
    ui::testing::DialogScript script;
    // Registered before Run, since the handler answers the dialog while Run is still waiting for
    // it. The same true flag does not skip the dialog here, because the password is empty.
    script.OnDialog(IDD_LOGIN, [](ui::Dialog& d) {
        EXPECT_EQ(d.Control<QLineEdit>(IDC_LOGIN_USER)->text(), "DEMO");
        ui::testing::Type(d, IDC_LOGIN_PASSWORD, "secret");
        ui::testing::Click(d, ui::IDOK);
    });
    LoginDialogRunner runner;
    LoginDialogData data{"DEMO", "", 1, "Main"};
    ASSERT_TRUE(runner.Run(MakeSetup(), data, true));
    EXPECT_EQ(data.password, "SECRET");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_EQ(script.Dialogs().size(), 1u);

    // Cancelled: nothing comes back.
    script.Answer(IDD_LOGIN, ui::IDCANCEL);
    LoginDialogData other{"DEMO", "", 1, "Main"};
    EXPECT_FALSE(runner.Run(MakeSetup(), other, false));
    EXPECT_TRUE(other.password.empty());
}

}  // namespace
