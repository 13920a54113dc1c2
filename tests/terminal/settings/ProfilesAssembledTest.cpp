// The profiles of the settings page ("Выбрать", "Импортировать") on every
// profile the trader may choose, in every state it may be in, in the
// terminal as main puts it together, logged in to the double of the demo
// market from a private program folder for the first time. The trader opens
// a table window and sets a value; what his session would write is saved
// aside with "Сохранить" just before the click, and his profile's file is
// compared with it byte for byte after the log-out: no road closes a window
// or changes his file unless he asked for another profile's settings.
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>
#include <string>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/QtConvert.h"
#include "terminal/settings/SchemesPage.h"
#include "tests/terminal/settings/DoublesTerminal.h"

namespace kestra::settings::test {
namespace {

// What a road should do with the session.
enum class Outcome {
    Kept,      // nothing closed or read back; the session saved as it is
    Refused,   // a box, and nothing changed
    Switched,  // the chosen profile's settings: the windows closed, the trader's profile saved first
};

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
        break;
    }
    if (c.outcome != Outcome::Kept) {
        EXPECT_EQ(fs::exists(ProfileFile(chosen)) ? std::optional(kestra::test::ReadFile(ProfileFile(chosen)))
                                                  : std::nullopt,
                  chosenBefore)
            << "the chosen profile's file";
    }

    app->Logout();
    SettleProfiles();
    ASSERT_FALSE(app->IsLoggedIn());
    EXPECT_EQ(kestra::test::ReadFile(ProfileFile(own)), session) << "the trader's file at the log-out";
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
                    {}}));

}  // namespace
}  // namespace kestra::settings::test
