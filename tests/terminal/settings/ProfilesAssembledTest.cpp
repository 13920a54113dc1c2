// The profiles of the settings page ("Выбрать", "Импортировать") on every
// profile the trader may choose, in every state it may be in, in the
// terminal as main puts it together, logged in to the double of the demo
// market from a private program folder for the first time, or logged out
// and in again. The trader opens a table window and sets a value; what his
// session would write is saved aside with "Сохранить" just before the click,
// and his profile's file is compared with it byte for byte after the
// log-out: no road closes a window or changes his file unless he asked for
// another profile's settings, and then his file holds those.
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/QtConvert.h"
#include "terminal/core/IniFile.h"
#include "terminal/settings/SchemesPage.h"
#include "tests/terminal/settings/DoublesTerminal.h"
#include "tests/terminal/shell/LoginReady.h"

namespace kestra::settings::test {
namespace {

// What a road should do with the session.
enum class Outcome {
    Kept,      // nothing closed or read back; the session saved as it is
    Refused,   // a box, and nothing changed
    Switched,  // the chosen profile's settings: the windows closed, the trader's profile saved first
    // The chosen profile's settings taken into the trader's profile, which
    // stays current: his windows closed, his profile saved first, the
    // screen the chosen file names made current, and his file at the
    // log-out holding the chosen profile's settings, with that screen.
    Imported,
};

// The value the chosen profile holds where it was saved apart from the
// trader's session (which sets 15).
constexpr int kChosenSubmitTimeout = 7;

struct ProfileCase {
    const char* name;
    // Brings the terminal to the state the case starts from.
    std::function<void(struct Profiles&)> before;
    // The profile selected on the page; -1: the current one, as the page
    // selects it when it opens.
    int chosen;
    bool import;  // «Импортировать», else «Выбрать»
    Outcome outcome;
    // The refusal's text before and after the chosen profile's path.
    std::string box, boxEnd;
};

void PrintTo(const ProfileCase& c, std::ostream* out) { *out << c.name; }

// What the last step posted (closes, deferred deletions) is done.
void SettleProfiles()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The screen a settings file names ("1" where it names none).
std::string StoredScreen(const std::string& file)
{
    CIniFile ini;
    ini.LoadText(file);
    return ini.GetValue("Startup", "cfg", "1");
}

// The submit timeout a settings file holds.
std::optional<int> StoredSubmitTimeout(const std::string& file)
{
    const std::string key = "\nSubmitTimeout=";
    const std::size_t at = file.find(key);
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(file.c_str() + at + key.size());
}

struct Profiles : DoublesTerminal, ::testing::WithParamInterface<ProfileCase> {
    ui::SettingsPage* Page()
    {
        CConfigSettings::ShowSettingsWindow(page::kSchemes);
        return CurrentPage(page::kSchemes);
    }
    fs::path ProfileFile(int number) const { return dir / "Config" / ("_DEMO_" + std::to_string(number) + ".icf"); }
    std::string PathOf(int number) const { return platform::PathText(ProfileFile(number)); }
    void Select(ui::SettingsPage& page, int number)
    {
        auto* list = page.Control<QListWidget>(IDC_PROFILES_LIST);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == number) list->setCurrentRow(i);
    }
    // «Сохранить» to this path, or to the profile's own file with none.
    void Save(const std::optional<fs::path>& file = std::nullopt)
    {
        ui::SettingsPage* page = Page();
        ASSERT_NE(page, nullptr);
        page->Control<QLineEdit>(IDC_SETTINGS_PATH)->setText(file ? ui::Q(platform::PathText(*file)) : QString());
        page->Control<QPushButton>(IDC_SETTINGS_SAVE)->click();
        page->Control<QLineEdit>(IDC_SETTINGS_PATH)->clear();
        SettleProfiles();
    }
    // «Выбрать» of a profile never saved: it starts from the defaults.
    void ChooseNew(int number)
    {
        ui::SettingsPage* page = Page();
        ASSERT_NE(page, nullptr);
        Select(*page, number);
        page->Control<QPushButton>(IDC_PROFILE_CHOOSE)->click();
        SettleProfiles();
        ASSERT_EQ(Config().GetProfileNumber(), number);
    }
    ui::Document* SecuritiesWindow() { return app->FindTableDocument("SECURITIES"); }
    // The profile saved to its own file from a session of its own: no
    // table window, and kChosenSubmitTimeout.
    void SaveChosen(int number)
    {
        ASSERT_EQ(SecuritiesWindow(), nullptr);
        const int held = Config().ReadMain(&SMainSettings::submitTimeout);
        Config().WriteMain(&SMainSettings::submitTimeout, kChosenSubmitTimeout);
        ASSERT_NO_FATAL_FAILURE(Save(ProfileFile(number)));
        ASSERT_EQ(StoredSubmitTimeout(kestra::test::ReadFile(ProfileFile(number))), kChosenSubmitTimeout);
        Config().WriteMain(&SMainSettings::submitTimeout, held);
    }
    // The trader logs out (his session saved to his profile's file) and in
    // again, in the same terminal and program folder, as the fixture
    // logged him in.
    void LogOutAndIn()
    {
        const int profile = Config().GetProfileNumber();
        const unsigned ready = kestra::test::DataReadyNotices(*app);
        app->Logout();
        SettleProfiles();
        ASSERT_FALSE(app->IsLoggedIn());
        ASSERT_TRUE(fs::exists(ProfileFile(profile))) << "the log-out saves the session";
        app->CommandLine().m_bLogin = true;
        app->GetMainFrame()->ExecuteCommand(shell::ID_APP_START);
        ASSERT_TRUE(QTest::qWaitFor([&] { return kestra::test::LoggedInAndReady(*app, ready); }, kWaitMs));
        SettleProfiles();
        ASSERT_EQ(Config().GetProfileNumber(), profile);
        ASSERT_FALSE(Config().IsFirstStart());
    }
};

const std::string kForeign = "[Desktop Entry]\nName=Editor\nExec=editor %F\n\n[MainWindow]\ngeometry=@ByteArray(x)\n";

TEST_P(Profiles, NoRoadClosesAWindowOrChangesTheTradersFileUnlessHeAskedForAnother)
{
    const ProfileCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.before(*this));
    const int own = Config().GetProfileNumber();
    const int chosen = c.chosen < 0 ? own : c.chosen;
    app->ShowTableWindow("SECURITIES");
    SettleProfiles();
    ASSERT_NE(SecuritiesWindow(), nullptr);
    Config().WriteMain(&SMainSettings::submitTimeout, 15);
    const fs::path aside = dir / "aside.icf";
    ASSERT_NO_FATAL_FAILURE(Save(aside));
    const std::string session = kestra::test::ReadFile(aside);
    ASSERT_NE(session.find("SubmitTimeout=15\n"), std::string::npos);
    const std::optional<std::string> chosenBefore =
        fs::exists(ProfileFile(chosen)) ? std::optional(kestra::test::ReadFile(ProfileFile(chosen))) : std::nullopt;

    ui::SettingsPage* page = Page();
    ASSERT_NE(page, nullptr);
    if (c.chosen >= 0) Select(*page, c.chosen);
    auto* list = page->Control<QListWidget>(IDC_PROFILES_LIST);
    ASSERT_NE(list->currentItem(), nullptr);
    ASSERT_EQ(list->currentItem()->data(Qt::UserRole).toInt(), chosen) << "the page selects the current profile";
    // «Импортировать» is offered for another profile only.
    EXPECT_EQ(page->Control(IDC_PROFILE_IMPORT)->isEnabled(), chosen != own);
    const std::size_t boxesBefore = boxes.calls.size();
    const int lastBefore = Config().GetLastProfile();
    const QPointer<ui::SettingsPage> same(page);
    page->Control<QPushButton>(c.import ? IDC_PROFILE_IMPORT : IDC_PROFILE_CHOOSE)->click();
    SettleProfiles();
    // The page stays, its buttons for the profile selected, which may be the current one now.
    ASSERT_TRUE(same) << "the page went";
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(page->Control(IDC_PROFILE_IMPORT)->isEnabled(),
              list->currentItem()->data(Qt::UserRole).toInt() != Config().GetProfileNumber());

    switch (c.outcome) {
    case Outcome::Kept:
    case Outcome::Refused:
        EXPECT_NE(SecuritiesWindow(), nullptr) << "a window was closed";
        EXPECT_EQ(Config().GetProfileNumber(), own);
        EXPECT_EQ(Config().ReadMain(&SMainSettings::submitTimeout), 15);
        if (c.outcome == Outcome::Kept) {
            EXPECT_EQ(boxes.calls.size(), boxesBefore) << boxes.calls.back().text;
        } else {
            ASSERT_EQ(boxes.calls.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.calls.back().text, c.box + PathOf(chosen) + c.boxEnd);
        }
        break;
    case Outcome::Switched:
        EXPECT_EQ(boxes.calls.size(), boxesBefore) << boxes.calls.back().text;
        EXPECT_EQ(Config().GetProfileNumber(), chosen);
        if (chosenBefore) {
            EXPECT_EQ(Config().ReadMain(&SMainSettings::submitTimeout), StoredSubmitTimeout(*chosenBefore));
        }
        break;
    case Outcome::Imported:
        EXPECT_EQ(boxes.calls.size(), boxesBefore) << boxes.calls.back().text;
        EXPECT_EQ(Config().GetProfileNumber(), own);
        EXPECT_EQ(Config().ReadMain(&SMainSettings::submitTimeout), kChosenSubmitTimeout);
        EXPECT_EQ(SecuritiesWindow(), nullptr) << "the session's window stayed open";
        EXPECT_EQ(kestra::test::ReadFile(ProfileFile(own)), session) << "the trader's profile saved first";
        ASSERT_TRUE(chosenBefore.has_value());
        EXPECT_EQ(Config().GetProfileId(), StoredScreen(*chosenBefore));
        break;
    }
    // «Выбрать» stores the chosen profile as the last one; the rest leave it.
    EXPECT_EQ(Config().GetLastProfile(),
              c.outcome == Outcome::Kept || c.outcome == Outcome::Switched ? chosen : lastBefore);
    if (c.outcome != Outcome::Kept) {
        EXPECT_EQ(fs::exists(ProfileFile(chosen)) ? std::optional(kestra::test::ReadFile(ProfileFile(chosen)))
                                                  : std::nullopt,
                  chosenBefore)
            << "the chosen profile's file";
    }

    app->Logout();
    SettleProfiles();
    ASSERT_FALSE(app->IsLoggedIn());
    if (c.outcome == Outcome::Imported) {
        // The chosen profile's settings, as its file holds them, and the
        // screen the re-apply took from them, which it writes into them.
        CIniFile imported;
        imported.LoadText(*chosenBefore);
        imported.SetValue("Startup", "cfg", StoredScreen(*chosenBefore));
        EXPECT_EQ(kestra::test::ReadFile(ProfileFile(own)), imported.SaveText())
            << "the trader's file at the log-out holds the chosen profile's settings";
    } else {
        EXPECT_EQ(kestra::test::ReadFile(ProfileFile(own)), session) << "the trader's file at the log-out";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRoadAndState, Profiles,
    ::testing::Values(
        // The current profile: «Выбрать» as the page opens on it.
        ProfileCase{
            "the current profile of a first session, never saved", [](Profiles&) {}, -1, false, Outcome::Kept, {}, {}},
        ProfileCase{"the current profile, saved in this session",
                    [](Profiles& t) { ASSERT_NO_FATAL_FAILURE(t.Save()); },
                    -1,
                    false,
                    Outcome::Kept,
                    {},
                    {}},
        ProfileCase{"the current profile, its file another program's on disk",
                    [](Profiles& t) {
                        fs::create_directories(t.dir / "Config");
                        kestra::test::WriteFile(t.ProfileFile(0), kForeign);
                    },
                    -1,
                    false,
                    Outcome::Kept,
                    {},
                    {}},
        ProfileCase{"a profile just started by «Выбрать», never saved",
                    [](Profiles& t) { ASSERT_NO_FATAL_FAILURE(t.ChooseNew(4)); },
                    -1,
                    false,
                    Outcome::Kept,
                    {},
                    {}},
        // Another profile.
        ProfileCase{"another profile never saved, chosen", [](Profiles&) {}, 3, false, Outcome::Switched, {}, {}},
        ProfileCase{"another profile never saved, imported", [](Profiles&) {}, 3, true, Outcome::Refused,
                    W("Файл настроек "), W(" не найден: настройки не изменены.")},
        ProfileCase{"another profile saved, chosen",
                    [](Profiles& t) { ASSERT_NO_FATAL_FAILURE(t.Save(t.ProfileFile(3))); },
                    3,
                    false,
                    Outcome::Switched,
                    {},
                    {}},
        ProfileCase{"another profile another program's, chosen",
                    [](Profiles& t) {
                        fs::create_directories(t.dir / "Config");
                        kestra::test::WriteFile(t.ProfileFile(3), kForeign);
                    },
                    3, false, Outcome::Refused, W("Файл "), W(" не содержит настроек: настройки не изменены.")},
        ProfileCase{"another profile another program's, imported",
                    [](Profiles& t) {
                        fs::create_directories(t.dir / "Config");
                        kestra::test::WriteFile(t.ProfileFile(3), kForeign);
                    },
                    3, true, Outcome::Refused, W("Файл "), W(" не содержит настроек: настройки не изменены.")},
        ProfileCase{"another profile, from a profile just started, chosen",
                    [](Profiles& t) { ASSERT_NO_FATAL_FAILURE(t.ChooseNew(4)); },
                    2,
                    false,
                    Outcome::Switched,
                    {},
                    {}},
        ProfileCase{"another profile saved, imported",
                    [](Profiles& t) { ASSERT_NO_FATAL_FAILURE(t.SaveChosen(3)); },
                    3,
                    true,
                    Outcome::Imported,
                    {},
                    {}},
        // A later session: the trader logged out and in again.
        ProfileCase{"the current profile of a later session, saved by the log-out",
                    [](Profiles& t) { ASSERT_NO_FATAL_FAILURE(t.LogOutAndIn()); },
                    -1,
                    false,
                    Outcome::Kept,
                    {},
                    {}},
        ProfileCase{"another profile saved in an earlier session, chosen in a later one",
                    [](Profiles& t) {
                        ASSERT_NO_FATAL_FAILURE(t.SaveChosen(3));
                        ASSERT_NO_FATAL_FAILURE(t.LogOutAndIn());
                    },
                    3,
                    false,
                    Outcome::Switched,
                    {},
                    {}}));

}  // namespace
}  // namespace kestra::settings::test
