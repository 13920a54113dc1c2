// The "Оповещения" page over a settings store of its own.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/Config.h"
#include "terminal/settings/NotificationsPage.h"
#include "tests/common/TestSupport.h"

namespace kestra::settings {
namespace {

namespace uit = kestra::ui::testing;

// The store in a program folder of its own.
CConfig::Environment NotificationsEnv(const std::filesystem::path& folder)
{
    CConfig::Environment env;
    // Both folders lie in the test's temporary folder, so the store does not depend on the
    // settings of an installed program.
    env.programFolder = folder;
    env.tempFolder = folder;
    env.loadRiskPlugin = false;
    return env;
}

// The order of the members matters: they are destroyed in reverse, so the page goes before the
// file service and the config it was built on, and the config goes before its folder.
struct NotificationsPage : ::testing::Test {
    kestra::test::TempDir folder;
    CConfig config{NotificationsEnv(folder.path())};
    // OnInitialUpdate loads the controls from the config, so a test sets its starting values
    // before calling Open. A second call replaces the page with a new one.
    void Open()
    {
        page = std::make_unique<FormCfgSecurityNotifications>(config, files);
        page->OnInitialUpdate();
    }
    QCheckBox* Box(int id) { return page->Control<QCheckBox>(id); }
    QLineEdit* Path() { return page->Control<QLineEdit>(IDC_NOTIFY_SOUND_PATH); }

    uit::FakeFileDialogService files;
    uit::DialogScript script;
    std::unique_ptr<FormCfgSecurityNotifications> page;
};

TEST_F(NotificationsPage, LoadingAndEnablingFollowTheSoundPath)
{
    struct Case {
        const char* path;
        bool ownSound;
    };
    // The own-sound box has no setting of its own: on loading it is checked exactly when the
    // stored path is not empty, and the path field and the browse button are enabled with it.
    for (const Case& c : {Case{"", false}, Case{"/snd/ring.wav", true}}) {
        config.Main().soundPath = c.path;
        config.Main().showWindowOnAlert = true;
        config.Main().showTableWindow = false;
        config.Main().playSoundOnAlert = true;
        Open();
        EXPECT_TRUE(Box(IDC_NOTIFY_SHOW_WINDOW)->isChecked());
        EXPECT_FALSE(Box(IDC_NOTIFY_SHOW_TABLE)->isChecked());
        EXPECT_TRUE(Box(IDC_NOTIFY_PLAY_SOUND)->isChecked());
        EXPECT_EQ(Box(IDC_NOTIFY_OWN_SOUND)->isChecked(), c.ownSound) << c.path;
        EXPECT_EQ(Path()->isEnabled(), c.ownSound) << c.path;
        EXPECT_EQ(page->Control(IDC_NOTIFY_BROWSE)->isEnabled(), c.ownSound) << c.path;
        EXPECT_EQ(Path()->text().toStdString(), c.path);
    }
}

TEST_F(NotificationsPage, EachBoxIsStoredAtOnce)
{
    // The starting values differ, so the clicks cover both directions: two boxes go on and one
    // goes off. The config is read right after the clicks, with no step to apply or close the
    // page.
    config.Main().showWindowOnAlert = false;
    config.Main().showTableWindow = false;
    config.Main().playSoundOnAlert = true;
    Open();
    Box(IDC_NOTIFY_SHOW_WINDOW)->click();
    Box(IDC_NOTIFY_SHOW_TABLE)->click();
    Box(IDC_NOTIFY_PLAY_SOUND)->click();
    EXPECT_TRUE(config.Main().showWindowOnAlert);
    EXPECT_TRUE(config.Main().showTableWindow);
    EXPECT_FALSE(config.Main().playSoundOnAlert);
}

TEST_F(NotificationsPage, UncheckingOwnSoundEmptiesThePathAndCheckingLeavesItEmpty)
{
    config.Main().soundPath = "/snd/ring.wav";
    Open();
    // Unchecking clears the stored path at once, so the old file name is gone for good.
    Box(IDC_NOTIFY_OWN_SOUND)->click();
    EXPECT_EQ(config.Main().soundPath, "");
    EXPECT_FALSE(Path()->isEnabled());
    // Checked with an empty path is a state that only a click can reach; a page opened on an empty
    // path shows the box unchecked.
    Box(IDC_NOTIFY_OWN_SOUND)->click();
    EXPECT_EQ(config.Main().soundPath, "");
    EXPECT_TRUE(Path()->isEnabled());
    EXPECT_TRUE(page->Control(IDC_NOTIFY_BROWSE)->isEnabled());

    // Typed, then chosen.
    Path()->setText(QString::fromUtf8("/snd/звон.mp3"));
    // setText alone is enough to store the path, without Enter or a loss of focus.
    EXPECT_EQ(config.Main().soundPath, W("/snd/звон.mp3"));
    // One answer is scripted for two clicks on the browse button: the first click uses it up, and
    // the second finds none, which counts as a cancelled dialog.
    files.Script(W("/snd/бип.wav"));
    page->Control<QPushButton>(IDC_NOTIFY_BROWSE)->click();
    EXPECT_EQ(config.Main().soundPath, W("/snd/бип.wav"));
    ASSERT_EQ(files.calls.size(), 1u);
    EXPECT_EQ(files.calls[0].defaultExt, "mp3");
    // The filter is a run of caption and pattern pairs separated by "|", with one more "|" at the
    // end.
    EXPECT_EQ(files.calls[0].filter, W("MP3 файлы (*.mp3)|*.mp3|WAV файлы (*.wav)|*.wav|Все файлы|*.*|"));
    // Cancelled: nothing changes.
    page->Control<QPushButton>(IDC_NOTIFY_BROWSE)->click();
    EXPECT_EQ(config.Main().soundPath, W("/snd/бип.wav"));
}

}  // namespace
}  // namespace kestra::settings
