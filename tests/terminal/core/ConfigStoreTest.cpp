#include "terminal/core/Config.h"

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/UrlLaunch.h"
#include "tests/terminal/core/ConfigFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using kestra::test::ConfigFixture;
using kestra::test::ReadFile;
using kestra::test::WriteNew;
using namespace std::chrono_literals;

unsigned FileMode(const std::filesystem::path& p)
{
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

TEST(ConfigStore, CreatesItsFoldersAndKeepsForeignLogFiles)
{
    ConfigFixture f;
    WriteNew(f.dir / "Logs/notes.txt", "mine");
    WriteNew(f.dir / "Logs/1A2B.log", "old log");
    auto config = f.Make();
    EXPECT_TRUE(std::filesystem::is_directory(f.dir / "Config"));
    EXPECT_TRUE(std::filesystem::is_directory(f.dir / "NetProfiles"));
    EXPECT_TRUE(std::filesystem::exists(f.dir / "Logs/notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "Logs/1A2B.log"));
}

TEST(ConfigStore, FirstLoginWithoutUserFileMarksFirstStart)
{
    ConfigFixture f;
    {
        auto config = f.Make();
        EXPECT_FALSE(config->LoadUserFile(2));
        EXPECT_EQ(config->GetMachineFile().GetValue("Startup", "FirstStart_ivan"), "1");
        EXPECT_TRUE(f.shell.messages.empty());
        EXPECT_TRUE(f.files.sleeps.empty());  // a missing file is not tried again
    }
    EXPECT_NE(ReadFile(f.dir / "Config/main.icfm").find("FirstStart_ivan=1\n"), std::string::npos);
}

// A login is the user's first start only when his file is missing: a lost,
// damaged or stale machine-wide file never makes the defaults replace the
// settings he has, nor does a file of his that is there but would not open.
TEST(ConfigStore, FirstStartIsTheUserFileMissingWhateverTheMachineFileSays)
{
    enum class User { Missing, There, Locked };
    struct Case {
        const char* what;
        std::optional<std::string> machine;  // none: no machine-wide file
        User user;
        bool firstStart;
    };
    const Case cases[] = {
        {"no machine file, no user file", std::nullopt, User::Missing, true},
        {"no machine file, a user file", std::nullopt, User::There, false},
        {"a damaged machine file, a user file", std::string("\x01\xfe garbage \x7f\n\x02=\x03"), User::There, false},
        {"a machine file that marks a first start, a user file", std::string("[Startup]\nFirstStart_ivan=1\n"),
         User::There, false},
        {"a machine file that marks none, no user file", std::string("[Startup]\nFirstStart_ivan=0\n"), User::Missing,
         true},
        {"no machine file, a user file that would not open", std::nullopt, User::Locked, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigFixture f;
        if (c.machine) WriteNew(f.dir / "Config/main.icfm", *c.machine);
        const auto user = f.dir / "Config/_ivan_0.icf";
        if (c.user != User::Missing) WriteNew(user, "[MainWindow]\nMarker=KEEPME\n");
        if (c.user == User::Locked) f.files.busy.insert(user);
        auto config = f.Make();
        config->LoadUserFile(0);
        EXPECT_EQ(config->IsFirstStart(), c.firstStart);
        if (c.user == User::There) {
            EXPECT_EQ(config->GetString("MainWindow", "Marker"), "KEEPME");
        }
    }
}

// The machine-wide file lost where users have worked, or holding no settings
// of the terminal's, is named once, with the word that the users' files stay
// as they are; a new installation (no user's file yet) is told nothing.
TEST(ConfigStore, ALostOrDamagedMachineFileIsNamedOnce)
{
    struct Case {
        const char* what;
        std::optional<std::string> machine;
        bool userFile;
        std::string start;  // how the one message begins; empty: none
    };
    const Case cases[] = {
        {"a new installation", std::nullopt, false, ""},
        {"lost", std::nullopt, true, W("Не найден файл настроек ")},
        {"damaged", std::string("\x01\xfe garbage \x7f\n[Network]\nLastLogin=X\n"), true, W("Файл настроек ")},
        {"damaged, no user's file yet", std::string("random bytes"), false, W("Файл настроек ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigFixture f;
        const auto machine = f.dir / "Config/main.icfm";
        if (c.machine) WriteNew(machine, *c.machine);
        if (c.userFile) WriteNew(f.dir / "Config/_ivan_0.icf", "[MainWindow]\nMarker=KEEPME\n");
        {
            // Two stores read it before either writes it: it is named once.
            auto first = f.Make();
            auto second = f.Make();
            first->ReadStartupFlags();
            second->ReadStartupFlags();
            // None of the damaged file's bytes is taken for a setting.
            EXPECT_EQ(first->GetString("Network", "LastLogin", "none", &first->GetMachineFile()), "none");
        }
        if (c.start.empty()) {
            EXPECT_TRUE(f.shell.messages.empty());
            continue;
        }
        ASSERT_EQ(f.shell.messages.size(), 1u);
        const std::string& text = f.shell.messages[0];
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
        EXPECT_NE(text.find(kestra::platform::PathText(machine)), std::string::npos) << text;
        EXPECT_NE(text.find(W("Файлы настроек пользователей остаются без изменений")), std::string::npos) << text;
        // The file written at the end is the terminal's own again.
        EXPECT_NE(ReadFile(machine).find("[Startup]"), std::string::npos);
    }
}

TEST(ConfigStore, UserFileIsNamedByLoginAndProfileAndLoaded)
{
    ConfigFixture f;
    WriteNew(f.dir / "Config/_ivan_3.icf", "[Startup]\ncfg=A\n");
    auto config = f.Make();
    config->GetMachineFile().SetValue("Startup", "FirstStart_ivan", "0");
    EXPECT_TRUE(config->LoadUserFile(3));
    EXPECT_EQ(config->GetStartupCfg(), "A");
    EXPECT_FALSE(config->IsFirstStart());
}

TEST(ConfigStore, LockedUserFileIsTriedFiveTimesThenNeitherTakenAsEmptyNorOverwritten)
{
    ConfigFixture f;
    const auto file = f.dir / "Config/_ivan_1.icf";
    const std::string original = "[MainWindow1]\nRefreshTime=0.250\nSaveOnClose=1\n\n";
    WriteNew(file, original);
    WriteNew(f.dir / "Config/main.icfm", "[Startup]\nFirst=0\n");
    f.files.busy.insert(file);
    auto config = f.Make();
    config->SetProfileNumber(1);
    config->GetMachineFile().SetValue("Startup", "FirstStart_ivan", "0");
    f.files.reads.clear();
    f.files.sleeps.clear();

    EXPECT_FALSE(config->LoadUserFile(1));
    EXPECT_EQ(std::count(f.files.reads.begin(), f.files.reads.end(), file), 5);
    EXPECT_EQ(f.files.sleeps, (std::vector<std::chrono::milliseconds>(4, 200ms)));
    ASSERT_EQ(f.shell.messages.size(), 1u);
    EXPECT_NE(f.shell.messages[0].find(file.string()), std::string::npos);
    EXPECT_FALSE(config->IsFirstStart());  // the user has settings; they are just out of reach

    // The lock goes away, but this store works with defaults and must not
    // write them over the user's file.
    f.files.busy.clear();
    config->LoadMainSettings(false);
    config->SaveIfEnabled();
    EXPECT_FALSE(config->SaveUserFile());
    EXPECT_EQ(f.files.CountWrites(file), 0);
    EXPECT_EQ(ReadFile(file), original);
}

TEST(ConfigStore, RealLockOfAnotherOpenerMakesTheFileBusy)
{
    kestra::test::TempDir dir;
    const auto file = dir / "_u_0.icf";
    WriteNew(file, "[S]\nk=v\n");
    std::vector<std::chrono::milliseconds> sleeps;
    kestra::LockedSettingsFiles files([&](std::chrono::milliseconds d) { sleeps.push_back(d); });

    const int holder = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::string bytes;
    EXPECT_EQ(kestra::ReadSettingsFile(files, file, bytes), kestra::FileAccessResult::Busy);
    EXPECT_EQ(sleeps.size(), 4u);
    EXPECT_EQ(kestra::WriteSettingsFile(files, file, "x", 0600), kestra::FileAccessResult::Busy);
    EXPECT_EQ(ReadFile(file), "[S]\nk=v\n");

    ::flock(holder, LOCK_UN);
    EXPECT_EQ(kestra::ReadSettingsFile(files, file, bytes), kestra::FileAccessResult::Ok);
    EXPECT_EQ(bytes, "[S]\nk=v\n");
    ::close(holder);
}

TEST(ConfigStore, BusyUserFileSaveIsRetriedAndReported)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileNumber(0);
    const auto file = f.dir / "Config/_ivan_0.icf";
    f.files.busy.insert(file);
    EXPECT_FALSE(config->SaveUserFile());
    EXPECT_EQ(f.files.CountWrites(file), 5);
    EXPECT_EQ(f.shell.messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The login name is part of the file's name: a Cyrillic name names the file
// in the file system's letters; a name that could name another folder names
// no file at all, and the user is told once.
TEST(ConfigStore, TheLoginNameNamesTheUserFileOnlyWhenItNamesNoOtherFolder)
{
    {
        ConfigFixture f;
        auto config = f.Make(true, W("ИВАН"));
        config->SetProfileNumber(1);
        config->SetString("Startup", "cfg", "2");
        ASSERT_TRUE(config->SaveUserFile());
        EXPECT_EQ(ReadFile(f.dir / "Config/_ИВАН_1.icf"), "[Startup]\ncfg=2\n\n");
        EXPECT_TRUE(config->LoadUserFile(1));
    }
    for (const std::string name : {"../EVIL", "A/B", "..", "A\\B"}) {
        ConfigFixture f;
        WriteNew(f.dir / "EVIL_1.icf", "[Startup]\ncfg=A\n");
        auto config = f.Make(true, name);
        config->SetProfileNumber(1);
        EXPECT_FALSE(config->LoadUserFile(1)) << name;
        EXPECT_EQ(config->GetStartupCfg(), "1") << "nothing was read from elsewhere: " << name;
        config->SetString("Startup", "cfg", "2");
        EXPECT_FALSE(config->SaveUserFile()) << name;
        EXPECT_EQ(ReadFile(f.dir / "EVIL_1.icf"), "[Startup]\ncfg=A\n") << name;
        EXPECT_FALSE(std::filesystem::exists(f.dir / "_.._EVIL_1.icf")) << name;
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(f.dir.path()))
            files += entry.is_regular_file() && entry.path().extension() == ".icf";
        EXPECT_EQ(files, 1u) << name;
        ASSERT_EQ(f.shell.messages.size(), 1u) << name;
        EXPECT_EQ(f.shell.messages[0], W("Имя пользователя \"") + name +
                                           W("\" не может быть частью имени файла настроек: настройки этого "
                                             "пользователя не будут прочитаны и сохранены."));
    }
}

TEST(ConfigStore, UserFileIsSavedPrivately)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileNumber(4);
    config->SetString("Startup", "cfg", "2");
    ASSERT_TRUE(config->SaveUserFile());
    EXPECT_EQ(ReadFile(f.dir / "Config/_ivan_4.icf"), "[Startup]\ncfg=2\n\n");
    EXPECT_EQ(FileMode(f.dir / "Config/_ivan_4.icf"), 0600u);
}

TEST(ConfigStore, ExplicitFileReplacesTheProfileFile)
{
    ConfigFixture f;
    WriteNew(f.dir / "mine.icf", "[MainWindow]\nAutoLog=1\n[Startup]\ncfg=3\n");
    auto config = f.Make();
    EXPECT_FALSE(config->LoadExplicitFile());
    config->SetExplicitFile(f.dir / "mine.icf");
    ASSERT_TRUE(config->LoadExplicitFile());
    EXPECT_EQ(config->GetStartupCfg(), "3");
    config->SetStartupCfg("4");
    ASSERT_TRUE(config->SaveUserFile());
    EXPECT_EQ(ReadFile(f.dir / "mine.icf"), "[MainWindow]\nAutoLog=1\n\n[Startup]\ncfg=4\n\n");
}

// A file is settings when the terminal's own save could have written it:
// it holds a key the save writes in one of the sections every save writes.
// Another program's ini file (one with a "MainWindow" group of its own keys
// too), a file of the terminal's other sections only, the terminal's keys in
// sections of other names, random bytes and an empty file are not.
TEST(ConfigStore, ASettingsFileHoldsAKeyEverySaveWrites)
{
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"[Desktop Entry]\nName=Editor\nExec=editor %F\nType=Application\n[core]\nbare=false\nfilemode=true\n", false},
        {"[Startup]\ncfg=2\n[MF2]\nDocs=TBL\x01SECURITIES;\n", false},
        {"[MainWindow]\n[MetaStock]\n[SecSpectator]\n", false},
        {"random bytes\nno sections", false},
        {"[General]\nrecentFiles=/home/u/a.txt\n[MainWindow]\ngeometry=@ByteArray(\\x1\\xd9\\xd0\\xcb)\n"
         "windowState=@ByteArray(\\0\\0\\0\\xff)\n",
         false},
        {"[General]\nAutoLog=1\n[Window]\nRevertBids=1\n", false},
        {"[MainWindow1]\nRefreshTime=1.000\nSaveOnClose=1\n", false},
        {"[MainWindow]\nAutoLog=1\n", true},
        {"[MetaStock]\nExportList=\n", true},
        {"[SecSpectator]\nNotifications=\n", true},
        {"[Desktop Entry]\nName=x\n[MainWindow]\nRevertBids=1\n", true},
        {"[MainWindow]\ngeometry=@ByteArray(x)\nSpeedIndMax=zzz\n", true},
    };
    for (const auto& [text, settings] : cases) {
        CIniFile file;
        file.LoadText(text);
        EXPECT_EQ(CConfig::IsSettingsFile(file), settings) << text;
    }
}

// The keys the check looks for are the ones every save of the main
// settings writes in the sections it always writes, no more and no fewer.
TEST(ConfigStore, TheCheckLooksForTheKeysEverySaveWrites)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileId("1");
    config->SaveMainSettings(false);
    std::set<std::pair<std::string, std::string>> saved, looked;
    for (const std::string_view name : CConfig::kAlwaysSavedSections) {
        const IniSection* section = config->GetUserFile().FindSection(name);
        ASSERT_NE(section, nullptr) << name;
        for (const auto& [key, value] : section->values)
            saved.emplace(name, key);
    }
    for (const IniKey& key : CConfig::AlwaysSavedKeys())
        looked.emplace(key.section, key.key);
    EXPECT_EQ(looked, saved);
    EXPECT_TRUE(CConfig::IsSettingsFile(config->GetUserFile()));
}

// A file loaded as settings that holds none (random bytes, another
// program's ini file, an empty file, or a file that is not there) is refused
// with a message: the user's settings stay as they were, and so does the file.
TEST(ConfigStore, AnExplicitFileWithoutSettingsIsRefusedAndTheSettingsStay)
{
    ConfigFixture f;
    std::string random;
    std::uint32_t x = 12345;
    for (int i = 0; i < 5000; ++i) {
        x = x * 1103515245u + 12345u;
        random.push_back(static_cast<char>(x >> 24));
    }
    WriteNew(f.dir / "noise.wav", random);
    WriteNew(f.dir / "text.txt", "just a note\nwithout = sections\n");
    const std::string foreign =
        "[Desktop Entry]\nName=Editor\nExec=editor %F\nType=Application\n\n[core]\nbare=false\n";
    WriteNew(f.dir / "editor.ini", foreign);
    WriteNew(f.dir / "empty.icf", "");
    auto config = f.Make();
    config->SetString("MainWindow", "SubmitTimeout", "15");
    const std::string before = config->GetUserFile().SaveText();
    for (const char* name : {"noise.wav", "text.txt", "editor.ini", "empty.icf", "missing.icf"}) {
        f.shell.messages.clear();
        config->SetExplicitFile(f.dir / name);
        EXPECT_FALSE(config->LoadExplicitFile()) << name;
        ASSERT_EQ(f.shell.messages.size(), 1u) << name;
        EXPECT_NE(f.shell.messages[0].find((f.dir / name).string()), std::string::npos) << f.shell.messages[0];
        EXPECT_EQ(config->GetUserFile().SaveText(), before) << name;
        f.log.calls.clear();
        EXPECT_FALSE(config->ReloadUserFile(true)) << name;
        EXPECT_TRUE(f.log.calls.empty()) << name << ": " << f.log.calls.front();
        EXPECT_EQ(config->GetUserFile().SaveText(), before) << name;
    }
    EXPECT_EQ(ReadFile(f.dir / "editor.ini"), foreign);
    EXPECT_EQ(ReadFile(f.dir / "empty.icf"), "");
}

// «Импортировать» takes another profile's file only when it is settings:
// one that is missing (a profile never saved), empty, random, another
// program's or unreadable is refused with a message, and nothing is saved,
// closed or changed, in memory or on disk. «Выбрать» refuses the same files,
// except a missing one: that profile starts from the defaults.
TEST(ConfigStore, AnotherProfilesFileIsTakenOnlyWhenItIsSettings)
{
    std::string random;
    std::uint32_t x = 4242;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        random.push_back(static_cast<char>(x >> 24));
    }
    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // none: no file
        bool busy;
        std::string message;  // after the path; empty: taken
    };
    const std::string notFound = W(" не найден: настройки не изменены.");
    const std::string noSettings = W(" не содержит настроек: настройки не изменены.");
    const std::string unreadable = W(": настройки не изменены.");
    const Case cases[] = {
        {"missing", std::nullopt, false, notFound},
        {"empty", "", false, noSettings},
        {"random", random, false, noSettings},
        {"another program's", "[General]\nrecentFiles=a\n[MainWindow]\ngeometry=@ByteArray(x)\n", false, noSettings},
        {"unreadable", "[MainWindow]\nAutoLog=1\n", true, unreadable},
    };
    for (const bool makeCurrent : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (makeCurrent ? ", chosen" : ", imported"));
            ConfigFixture f;
            const auto own = f.dir / "Config/_ivan_0.icf";
            const std::string ownBytes =
                "[MainWindow]\nSubmitTimeout=15\nRevertBids=1\n\n[MF1]\nDocs=TBL\x01SECURITIES;\n\n"
                "[Startup]\ncfg=1\nLastProfile=0\n\n";
            WriteNew(own, ownBytes);
            const auto other = f.dir / "Config/_ivan_3.icf";
            if (c.bytes) WriteNew(other, *c.bytes);
            if (c.busy) f.files.busy.insert(other);
            auto config = f.Make();
            config->SetProfileNumber(0);
            ASSERT_TRUE(config->LoadUserFile(0));
            config->SetProfileId(config->GetStartupCfg());
            config->LoadMainSettings(false);
            ASSERT_TRUE(config->Main().saveOnClose);
            const std::string before = config->GetUserFile().SaveText();
            f.log.calls.clear();
            f.shell.messages.clear();
            f.files.writes.clear();

            const bool taken = config->TakeProfile(3, makeCurrent);
            if (makeCurrent && !c.bytes) {
                // A profile never saved: the current one is saved first, and
                // the chosen one starts from the defaults.
                EXPECT_TRUE(taken);
                EXPECT_TRUE(f.shell.messages.empty()) << f.shell.messages.front();
                EXPECT_EQ(config->GetProfileNumber(), 3);
                EXPECT_EQ(config->GetLastProfile(), 3);
                EXPECT_EQ(config->GetUserFile().GetValue("MainWindow", "SubmitTimeout"), "");
                EXPECT_EQ(config->ReadMain(&SMainSettings::submitTimeout), 0);
                EXPECT_NE(ReadFile(own).find("SubmitTimeout=15\n"), std::string::npos) << ReadFile(own);
                EXPECT_EQ(std::count(f.log.calls.begin(), f.log.calls.end(), "CloseAllWindows"), 1);
                continue;
            }
            EXPECT_FALSE(taken);
            ASSERT_EQ(f.shell.messages.size(), 1u);
            EXPECT_NE(f.shell.messages[0].find(other.string() + c.message), std::string::npos) << f.shell.messages[0];
            EXPECT_EQ(config->GetUserFile().SaveText(), before);
            EXPECT_EQ(config->ReadMain(&SMainSettings::submitTimeout), 15);
            EXPECT_TRUE(config->ReadMain(&SMainSettings::revertBids));
            EXPECT_EQ(config->GetProfileNumber(), 0);
            EXPECT_TRUE(f.log.calls.empty()) << f.log.calls.front();
            EXPECT_TRUE(f.files.writes.empty()) << f.files.writes.front();
            EXPECT_EQ(ReadFile(own), ownBytes);
            EXPECT_EQ(std::filesystem::exists(other), c.bytes.has_value());
            // The session's settings are still saved where they belong.
            f.files.busy.clear();
            EXPECT_TRUE(config->SaveUserFile());
            EXPECT_NE(ReadFile(own).find("SubmitTimeout=15\n"), std::string::npos);
        }
    }
}

// «Выбрать» and «Импортировать» of the profile the trader works in keep
// his session, whether its file was ever saved or not: nothing is closed,
// read back over it or started afresh, and what is on disk afterwards is
// what the session writes (nothing more when saving at close is off).
TEST(ConfigStore, TheCurrentProfileChosenOrImportedKeepsTheSession)
{
    struct Case {
        const char* what;
        bool saved;  // the profile's file was written earlier in the session
        bool makeCurrent;
        bool saveOnClose;
    };
    const Case cases[] = {
        {"never saved, chosen", false, true, true},
        {"never saved, imported", false, false, true},
        {"saved, chosen", true, true, true},
        {"saved, imported", true, false, true},
        {"never saved, chosen, no save at close", false, true, false},
        {"saved, chosen, no save at close", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigFixture f;
        const auto own = f.dir / "Config/_ivan_0.icf";
        std::filesystem::create_directories(own.parent_path());
        auto config = f.Make();
        config->SetProfileNumber(0);
        config->LoadUserFile(0);  // a first session: no file yet
        ASSERT_TRUE(config->IsFirstStart());
        config->SetProfileId(config->GetStartupCfg());
        config->LoadMainSettings(false);
        config->WriteMain(&SMainSettings::saveOnClose, c.saveOnClose);
        config->WriteMain(&SMainSettings::submitTimeout, 15);
        config->SetString("TBL1", "Name", "SECURITIES");
        std::optional<std::string> onDisk;
        if (c.saved) {
            ASSERT_TRUE(config->SaveUserFile());
            onDisk = ReadFile(own);
        }
        // The session goes on past what the file holds.
        config->WriteMain(&SMainSettings::submitTimeout, 20);
        config->SetString("TBL2", "Name", "SHORDERS");
        config->SaveMainSettings(false);
        const std::string session = config->GetUserFile().SaveText();
        f.log.calls.clear();
        f.shell.messages.clear();

        EXPECT_TRUE(config->TakeProfile(0, c.makeCurrent));
        EXPECT_TRUE(f.shell.messages.empty()) << f.shell.messages.front();
        EXPECT_EQ(std::count(f.log.calls.begin(), f.log.calls.end(), "CloseAllWindows"), 0);
        EXPECT_EQ(config->GetProfileNumber(), 0);
        EXPECT_TRUE(config->IsFirstStart()) << "no new start is made of the session";
        EXPECT_EQ(config->ReadMain(&SMainSettings::submitTimeout), 20);
        EXPECT_EQ(config->GetUserFile().SaveText(), session);
        if (c.saveOnClose) {
            EXPECT_EQ(ReadFile(own), session);
        } else if (onDisk) {
            EXPECT_EQ(ReadFile(own), *onDisk);
        } else {
            EXPECT_FALSE(std::filesystem::exists(own));
        }
    }
}

// A profile that is settings is taken: imported, the current profile takes
// it over; chosen, it becomes the current one.
TEST(ConfigStore, AnotherProfilesSettingsAreTaken)
{
    for (const bool makeCurrent : {false, true}) {
        SCOPED_TRACE(makeCurrent ? "chosen" : "imported");
        ConfigFixture f;
        WriteNew(f.dir / "Config/_ivan_0.icf", "[MainWindow]\nSubmitTimeout=15\n\n[Startup]\ncfg=1\n\n");
        WriteNew(f.dir / "Config/_ivan_3.icf", "[MainWindow]\nSubmitTimeout=7\n\n[Startup]\ncfg=4\n\n");
        auto config = f.Make();
        config->SetProfileNumber(0);
        ASSERT_TRUE(config->LoadUserFile(0));
        config->SetProfileId(config->GetStartupCfg());
        config->LoadMainSettings(false);
        f.shell.messages.clear();
        EXPECT_TRUE(config->TakeProfile(3, makeCurrent));
        EXPECT_TRUE(f.shell.messages.empty()) << f.shell.messages.front();
        EXPECT_EQ(config->ReadMain(&SMainSettings::submitTimeout), 7);
        EXPECT_EQ(config->GetProfileId(), "4");
        EXPECT_EQ(config->GetProfileNumber(), makeCurrent ? 3 : 0);
        EXPECT_FALSE(config->IsFirstStart());
    }
}

// «Загрузить» without a path reads the current profile's own file again,
// through the same check: gone or no settings, it is refused and the
// settings stay.
TEST(ConfigStore, TheProfilesOwnFileReadAgainPassesTheSameCheck)
{
    const std::optional<std::string> files[] = {std::nullopt, "", "[General]\nrecentFiles=a\n"};
    for (const auto& bytes : files) {
        SCOPED_TRACE(bytes ? *bytes : "missing");
        ConfigFixture f;
        const auto own = f.dir / "Config/_ivan_2.icf";
        auto config = f.Make();
        config->SetProfileNumber(2);
        config->SetString("MainWindow", "SubmitTimeout", "15");
        const std::string before = config->GetUserFile().SaveText();
        if (bytes) WriteNew(own, *bytes);
        EXPECT_FALSE(config->ReloadUserFile(true));
        ASSERT_EQ(f.shell.messages.size(), 1u);
        EXPECT_NE(f.shell.messages[0].find(own.string()), std::string::npos) << f.shell.messages[0];
        EXPECT_EQ(config->GetUserFile().SaveText(), before);
        EXPECT_TRUE(f.log.calls.empty()) << f.log.calls.front();
    }
    ConfigFixture f;
    WriteNew(f.dir / "Config/_ivan_2.icf", "[MainWindow]\nSubmitTimeout=7\n");
    auto config = f.Make();
    config->SetProfileNumber(2);
    EXPECT_TRUE(config->ReloadUserFile(true));
    EXPECT_EQ(config->ReadMain(&SMainSettings::submitTimeout), 7);
}

// A user file that cannot be read whole is named once in the journal, with
// the sections that were lost, and what could be read is taken.
TEST(ConfigStore, ADamagedUserFileIsNamedWithTheSectionsLost)
{
    // As the program writes it: sections in order, each ended by a blank line.
    const std::string whole = "[AccountGroups]\ndata=\n\n[ExtraAccount1]\nbVisible=0\n\n[MF1]\nDocs=\n\n"
                              "[MainWindow]\nSpeedIndMax=40\nSubmitTimeout=5\n\n[MainWindow1]\nRefreshTime=2.500\n\n"
                              "[MetaStock]\nChartCloseAction=2\n\n[SecSpectator]\nNotifications=rules\n\n"
                              "[Startup]\ncfg=1\n\n";
    {
        ConfigFixture f;
        WriteNew(f.dir / "Config/_ivan_1.icf", whole);
        auto config = f.Make();
        ASSERT_TRUE(config->LoadUserFile(1));
        EXPECT_TRUE(f.data.journal.empty()) << f.data.journal.front();
    }
    {
        // Cut inside "[MainWindow]": the rest of it and every section after it are gone.
        ConfigFixture f;
        const std::string cut = whole.substr(0, whole.find("SubmitTimeout=5") + 9);
        WriteNew(f.dir / "Config/_ivan_1.icf", cut);
        auto config = f.Make();
        ASSERT_TRUE(config->LoadUserFile(1));
        EXPECT_EQ(config->GetString("MainWindow", "SpeedIndMax"), "40");
        ASSERT_EQ(f.data.journal.size(), 1u);
        const std::string& line = f.data.journal[0];
        EXPECT_NE(line.find((f.dir / "Config/_ivan_1.icf").string()), std::string::npos) << line;
        for (const char* lost : {"[MainWindow]", "[MainWindow1]", "[MetaStock]", "[SecSpectator]"})
            EXPECT_NE(line.find(lost), std::string::npos) << lost << ": " << line;
        for (const char* kept : {"[AccountGroups]", "[ExtraAccount1]", "[MF1]"})
            EXPECT_EQ(line.find(kept), std::string::npos) << kept << ": " << line;
    }
    {
        // Garbage in place of the file: nothing of it is settings.
        ConfigFixture f;
        std::string garbage;
        std::uint32_t x = 777;
        for (int i = 0; i < 6000; ++i) {
            x = x * 1103515245u + 12345u;
            garbage.push_back(static_cast<char>(x >> 24));
        }
        WriteNew(f.dir / "Config/_ivan_1.icf", garbage);
        auto config = f.Make();
        config->LoadUserFile(1);
        ASSERT_EQ(f.data.journal.size(), 1u);
        EXPECT_NE(f.data.journal[0].find((f.dir / "Config/_ivan_1.icf").string()), std::string::npos);
    }
}

// A save that stops half-way (here: the file size limit) keeps the old file.
TEST(ConfigStore, InterruptedSaveLeavesTheOldFileIntact)
{
    ConfigFixture f;
    const auto file = f.dir / "Config/_ivan_1.icf";
    const std::string original = "[Startup]\ncfg=1\n\n";
    WriteNew(file, original);
    auto config = f.Make();
    config->SetProfileNumber(1);
    ASSERT_TRUE(config->LoadUserFile(1));
    config->SetString("Big", "data", std::string(64 * 1024, 'x'));

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = config->SaveUserFile();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(file), original);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(f.dir / "Config"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"_ivan_1.icf"});
}

TEST(ConfigStore, MachineFileIsReadAtCreationAndWrittenOncePerStore)
{
    ConfigFixture f;
    const auto machine = f.dir / "Config/main.icfm";
    {
        auto first = f.Make();
        first->SetLastNetProfile("office");
        EXPECT_EQ(f.files.CountWrites(machine), 0);
        first->SaveUserFile();
        EXPECT_EQ(f.files.CountWrites(machine), 0);
    }
    EXPECT_EQ(f.files.CountWrites(machine), 1);
    {
        auto second = f.Make();
        EXPECT_EQ(second->GetLastNetProfile(), "office");
        second->SetLastProfile(3);
    }
    EXPECT_EQ(f.files.CountWrites(machine), 2);
    EXPECT_EQ(f.Make()->GetLastProfile(), 3);
}

TEST(ConfigStore, UnreadableMachineFileIsNotSavedOver)
{
    ConfigFixture f;
    const auto machine = f.dir / "Config/main.icfm";
    WriteNew(machine, "[Startup]\nLastProfile=2\n");
    f.files.busy.insert(machine);
    {
        auto config = f.Make();
        config->SetLastProfile(4);
    }
    EXPECT_EQ(f.shell.messages.size(), 1u);
    EXPECT_EQ(ReadFile(machine), "[Startup]\nLastProfile=2\n");
    // The login's store reads it again: the trader was told once.
    f.Make().reset();
    EXPECT_EQ(f.shell.messages.size(), 1u);
    EXPECT_EQ(ReadFile(machine), "[Startup]\nLastProfile=2\n");
    // Read once more, then unreadable again: that is news again.
    f.files.busy.clear();
    f.Make().reset();
    f.files.busy.insert(machine);
    f.Make().reset();
    EXPECT_EQ(f.shell.messages.size(), 2u);
}

// The machine-wide values read at every start that are named and defaulted
// are written back as their defaults: the next start names nothing. A value
// set anew meanwhile is written as set.
TEST(ConfigStore, MachineValuesNamedAndDefaultedAreWrittenBackAsTheirDefaults)
{
    ConfigFixture f;
    const auto machine = f.dir / "Config/main.icfm";
    WriteNew(machine, "[Startup]\nNotifyAlways=abc\nLastNotifyDate=-7\nFirst=99999999999999999999\n"
                      "LastProfile=x\n\n[startup]\nMFScroll=\n");
    {
        auto config = f.Make();
        config->ReadStartupFlags();
        EXPECT_EQ(config->GetMFScroll(), 1);
        EXPECT_EQ(config->GetLastProfile(), 0);
        EXPECT_EQ(f.data.journal.size(), 5u);
        config->SetLastNetProfile("office");
    }
    const std::string saved = ReadFile(machine);
    for (const char* line : {"NotifyAlways=1\n", "LastNotifyDate=0.000000\n", "First=0\n", "LastProfile=0\n",
                             "MFScroll=1\n", "LastNetProfile=office\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in " << saved;
    f.data.journal.clear();
    {
        auto config = f.Make();
        config->ReadStartupFlags();
        EXPECT_EQ(config->GetMFScroll(), 1);
        EXPECT_EQ(config->GetLastProfile(), 0);
        // Set by the trader after it was named: his value is written.
        config->SetMFScroll(0);
    }
    EXPECT_TRUE(f.data.journal.empty()) << f.data.journal.front();
    EXPECT_NE(ReadFile(machine).find("MFScroll=0\n"), std::string::npos);
}

// The screen a user file names is "0" to "9" or "A": any other text would be
// used as the suffix of the screen's sections and leave the trader's screen
// unread. It is named once and screen 1 taken, in the file too.
TEST(ConfigStore, AStoredScreenOtherThanTheMenusIsNamedAndScreenOneTaken)
{
    struct Case {
        std::optional<std::string> stored;
        std::string screen;
        bool named;
    };
    const Case cases[] = {
        {std::nullopt, "1", false}, {"1", "1", false},  {"0", "0", false}, {"9", "9", false},
        {"A", "A", false},          {"abc", "1", true}, {"-7", "1", true}, {"", "1", true},
        {"10", "1", true},          {"a", "1", true},   {" 2", "1", true}, {"B", "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("<none>"));
        ConfigFixture f;
        auto config = f.Make();
        config->GetUserFile().GetSection("Startup");
        if (c.stored) config->SetStartupCfg(*c.stored);
        EXPECT_EQ(config->GetStartupCfg(), c.screen);
        EXPECT_EQ(config->GetStartupCfg(), c.screen);
        if (!c.named) {
            EXPECT_TRUE(f.data.journal.empty());
            continue;
        }
        ASSERT_EQ(f.data.journal.size(), 1u);
        EXPECT_EQ(f.data.journal[0], W("Настройки: значение \"") + *c.stored +
                                         W("\" параметра cfg [Startup] не является номером экрана (от 0 до 9 или A), "
                                           "взят экран 1"));
        EXPECT_EQ(config->GetString("Startup", "cfg"), "1");
    }
}

TEST(ConfigStore, StartupValuesAndDefaults)
{
    ConfigFixture f;
    auto config = f.Make();
    std::string names;
    for (int i = 0; i <= 5; ++i)
        names += W("Настройка ") + std::to_string(i) + "\t";
    EXPECT_EQ(config->GetProfileNames(), names);
    config->SetProfileNames("a\tb\t");
    EXPECT_EQ(config->GetMachineFile().GetValue("Startup", "ProfilesNames_ivan"), "a\tb\t");

    const std::pair<const char*, int> lastProfiles[] = {{"9", 0}, {"-1", 0}, {"5", 5}, {"2", 2}, {"x", 0}};
    for (const auto& [text, expected] : lastProfiles) {
        config->GetMachineFile().SetValue("Startup", "LastProfile", text);
        EXPECT_EQ(config->GetLastProfile(), expected) << text;
    }
    EXPECT_EQ(config->GetMFScroll(), 1);
    config->SetMFScroll(0);
    EXPECT_EQ(config->GetMachineFile().GetValue("startup", "MFScroll"), "0");
    EXPECT_EQ(config->GetMachineFile().GetValue("Startup", "MFScroll"), "");

    config->ReadStartupFlags();
    EXPECT_TRUE(config->IsFirstRun());
    EXPECT_EQ(config->GetMachineFile().GetValue("Startup", "First"), "0");
    EXPECT_TRUE(config->IsNotifyAlways());
    EXPECT_EQ(config->GetStartupCfg(), "1");
}

TEST(ConfigStore, CanSaveProfileTable)
{
    struct Case {
        bool window, closing, saveOnClose;
        const char* profile;
        bool expected;
    };
    const Case cases[] = {
        {true, true, true, "0", true},  {true, true, false, "1", false},  {true, false, false, "0", true},
        {true, false, true, "1", true}, {false, false, false, "1", true}, {false, false, true, "0", false},
        {false, true, true, "1", true}, {false, true, false, "1", false}, {false, true, true, "0", false},
        {true, true, true, "1", true},
    };
    ConfigFixture f;
    auto config = f.Make();
    for (const auto& c : cases) {
        config->Main().saveOnClose = c.saveOnClose;
        config->SetProfileId(c.profile);
        EXPECT_EQ(config->CanSaveProfile(c.window, c.closing), c.expected)
            << c.window << c.closing << c.saveOnClose << c.profile;
    }
}

TEST(ConfigStore, SwitchProfileRunsItsStepsInOrder)
{
    ConfigFixture f;
    kestra::test::FakeRowSet boards("boards", {"name"});
    boards.AddRow("TQBR", {"T+"});
    f.data.rowSets["boards"] = &boards;
    f.shell.extraOpen = true;
    auto config = f.Make();
    config->SetProfileId("1");
    config->LoadMainSettings(false);
    f.log.calls.clear();

    config->SwitchProfile("2", true);
    EXPECT_EQ(config->GetProfileId(), "2");
    EXPECT_EQ(config->GetStartupCfg(), "2");
    // The old profile's settings were saved before the windows closed.
    EXPECT_TRUE(config->GetUserFile().FindSection("MainWindow1"));
    EXPECT_FALSE(config->GetUserFile().FindSection("MainWindow2"));
    // The open extra-account window's place is saved with the rest.
    EXPECT_EQ(f.log.calls,
              (std::vector<std::string>{"SaveExtraAccountPlacement", "CloseAllWindows", "RefreshExtraAccountWindow",
                                        "ResendFilters", "Wake", "ProfileChanged"}));
    EXPECT_TRUE(boards.rows[0].marked);  // local tables were restored

    f.log.calls.clear();
    config->SwitchProfile("3", false);
    EXPECT_EQ(f.log.calls, (std::vector<std::string>{"SaveExtraAccountPlacement", "CloseAllWindows",
                                                     "RefreshExtraAccountWindow", "ProfileChanged"}));
}

// A profile switch the trader chooses closes the windows open; the settings
// a first login reads (a file, or a scheme from the server) open theirs
// beside the windows he opened while its data were read.
TEST(ConfigStore, AFirstLoginsSettingsLeaveTheOpenWindowsOpen)
{
    using Open = CConfig::OpenWindows;
    struct Case {
        const char* what;
        std::function<void(CConfig&, Open)> load;
    };
    const Case cases[] = {
        {"reloaded from the file", [](CConfig& c, Open open) { c.ReloadProfile(true, open); }},
        {"a scheme from the server", [](CConfig& c, Open open) { EXPECT_TRUE(c.LoadServerProfile("desk", open)); }},
    };
    for (const Case& c : cases) {
        for (const Open open : {Open::Close, Open::Keep}) {
            SCOPED_TRACE(std::string(c.what) + (open == Open::Keep ? ", kept" : ", closed"));
            ConfigFixture f;
            f.session.storedSettings = "[MainWindow]\nAutoLog=1\n[Startup]\ncfg=1\n[MF1]\nDocs=TBL\x01SECURITIES;\n";
            auto config = f.Make();
            config->SetProfileId("1");
            c.load(*config, open);
            const auto& calls = f.log.calls;
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "CloseAllWindows"), open == Open::Close ? 1 : 0)
                << ::testing::PrintToString(calls);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "ProfileChanged"), 1) << ::testing::PrintToString(calls);
        }
    }
}

TEST(ConfigStore, ReloadProfileSavesNothing)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileId("1");
    config->ReloadProfile(false);
    EXPECT_FALSE(config->GetUserFile().FindSection("MainWindow"));
    EXPECT_TRUE(config->Main().saveOnClose);  // read afresh
}

TEST(ConfigStore, EmptyServerProfileAnswerKeepsTheSettings)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetString("MainWindow1", "RefreshTime", "0.500");
    const std::string before = config->GetUserFile().SaveText();
    for (const std::optional<std::string>& answer :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("ERROR\n"),
          std::optional<std::string>("[Desktop Entry]\nName=Editor\nType=Application\n[core]\nbare=false\n"),
          std::optional<std::string>("[General]\nrecentFiles=a.txt\n[MainWindow]\ngeometry=@ByteArray(x)\n")}) {
        f.session.storedSettings = answer;
        EXPECT_FALSE(config->LoadServerProfile("desk"));
        EXPECT_EQ(config->GetUserFile().SaveText(), before);
    }
    EXPECT_EQ(f.session.requested, (std::vector<std::string>(5, "desk")));
    EXPECT_TRUE(f.data.journal.empty()) << f.data.journal.front();
}

// A scheme the server sends cut inside a line is taken as far as it goes
// and named once in the journal, with the sections it lost, as a file
// loaded cut short is.
TEST(ConfigStore, AServerSchemeCutShortIsTakenAndNamed)
{
    const std::string whole = "[MF1]\nDocs=\n\n[MainWindow]\nSpeedIndMax=40\nSubmitTimeout=5\n\n"
                              "[MainWindow1]\nRefreshTime=2.500\nSaveOnClose=1\n\n[MetaStock]\nChartCloseAction=2\n\n"
                              "[SecSpectator]\nNotifications=rules\n\n[Startup]\ncfg=1\n\n";
    ConfigFixture f;
    f.session.storedSettings = whole.substr(0, whole.find("SaveOnClose=1") + 4);
    auto config = f.Make();
    ASSERT_TRUE(config->LoadServerProfile("desk"));
    EXPECT_EQ(config->GetString("MainWindow", "SubmitTimeout"), "5");
    EXPECT_EQ(config->GetRefreshTime(), 2500);
    ASSERT_EQ(f.data.journal.size(), 1u);
    const std::string& line = f.data.journal[0];
    EXPECT_NE(line.find("\"desk\""), std::string::npos) << line;
    EXPECT_NE(line.find(W("обрывается в [MainWindow1]")), std::string::npos) << line;
    for (const char* lost : {"[MetaStock]", "[SecSpectator]"})
        EXPECT_NE(line.find(lost), std::string::npos) << lost << ": " << line;

    // The same scheme whole is taken without a word.
    f.data.journal.clear();
    f.session.storedSettings = whole;
    ASSERT_TRUE(config->LoadServerProfile("desk"));
    EXPECT_TRUE(f.data.journal.empty()) << f.data.journal.front();
}

TEST(ConfigStore, ServerProfileReplacesTheUserFile)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetString("Old", "k", "v");
    f.session.storedSettings = "[MainWindow]\nAutoLog=1\n[Startup]\ncfg=A\n[MainWindowA]\nRefreshTime=2\n";
    EXPECT_TRUE(config->LoadServerProfile("desk"));
    EXPECT_EQ(config->GetProfileId(), "A");
    EXPECT_FALSE(config->GetUserFile().FindSection("Old"));
    EXPECT_EQ(config->GetRefreshTime(), 2000);
    EXPECT_EQ(f.log.calls.back(), "BringSettingsWindowToTop");
}

TEST(ConfigStore, DeleteProfileSections)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileId("2");
    for (const char* section : {"MF2", "MainWindow2", "SECURITIES2", "MainWindow", "MF", "F_boards"})
        config->SetString(section, "k", "v");
    config->DeleteProfileSections();
    std::vector<std::string> left;
    for (const auto& [name, s] : config->GetUserFile().GetSections())
        left.push_back(name);
    EXPECT_EQ(left, (std::vector<std::string>{"F_boards", "MF", "MainWindow"}));
}

TEST(ConfigStore, WebHelpAddresses)
{
    const std::pair<int, const char*> cases[] = {
        {0, "http://h/help/index.asp?page=entinsys.html"},
        {10, "http://h/help/index.asp?page=entinsys.html"},
        {6, "http://h/help/index.asp"},
        {3, "http://h/help/index.asp?page=newability.asp"},
        {4, "http://h/help/index.asp?page=nazn-up.html"},
        {7, "http://h/help/index.asp?page=nastr.html^6-5"},
        {11, "http://h/help/index.asp?page=nastr.html^6-10"},
        {15, "http://h/help/index.asp?page=nastr.html^6-4"},
        {16, ""},
        {-1, ""},
    };
    for (const auto& [topic, address] : cases)
        EXPECT_EQ(CConfig::WebHelpAddress(topic, "h"), address) << topic;

    struct Launcher : kestra::IProgramLauncher {
        bool Launch(const std::vector<std::string>& argv) override
        {
            calls.push_back(argv);
            return true;
        }
        std::vector<std::vector<std::string>> calls;
    } launcher;
    ConfigFixture f;
    auto config = f.Make();
    config->ShowWebHelp(8, launcher);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].back(), "http://trade.example/help/index.asp?page=nastr.html^6-7");
    config->ShowWebHelp(16, launcher);
    EXPECT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(f.shell.messages,
              std::vector<std::string>{W("Извините, справочная система находится в стадии разработки.")});
}

TEST(ConfigStore, ExportListAndFeed)
{
    ConfigFixture f;
    auto config = f.Make();
    EXPECT_TRUE(config->AddExportItem("SBER", "SBER_MS", 1));
    EXPECT_FALSE(config->AddExportItem("SBER", "OTHER", 0));
    EXPECT_EQ(config->GetExportList().size(), 1u);
    EXPECT_EQ(config->FindExportItem("SBER")->symbol, "SBER_MS");
    EXPECT_TRUE(config->RemoveExportItem("SBER"));
    EXPECT_FALSE(config->RemoveExportItem("SBER"));

    config->SetMetaStockFeed(true);
    config->SetMetaStockFeed(true);
    EXPECT_EQ(f.feed.starts, 1);
    config->SetMetaStockFeed(false);
    config->SetMetaStockFeed(false);
    EXPECT_EQ(f.feed.stops, 1);
    config->SetMetaStockFeed(true);
    config.reset();  // the store stops a running feed when it goes
    EXPECT_EQ(f.feed.stops, 2);
}

TEST(ConfigStore, BoostAndRefreshWakeTheDataStore)
{
    ConfigFixture f;
    auto config = f.Make();
    config->StartBoost();
    config->Main().boost = false;
    config->StartBoost();
    config->SetRefreshTime(500);
    EXPECT_EQ(config->GetRefreshTime(), 500);
    EXPECT_EQ(f.log.calls, (std::vector<std::string>{"SetFastCycles 5", "Wake", "Wake", "Wake"}));
}

TEST(ConfigStore, NickNamesKeepTheTenMostRecent)
{
    ConfigFixture f;
    auto config = f.Make();
    for (int i = 0; i < 12; ++i)
        config->UseNickName(FormatStr("n%d", i));
    config->UseNickName("n5");
    const auto nicks = config->GetLastNicks();
    ASSERT_EQ(nicks.size(), 10u);
    EXPECT_EQ(nicks.front(), "n2");
    EXPECT_EQ(nicks.back(), "n5");
}

// The message answer handler records nick names on another thread while the
// window thread saves and reads them.
TEST(ConfigStore, NickNamesAreSharedSafelyWithAnotherThread)
{
    ConfigFixture f;
    auto config = f.Make();
    std::thread notify([&] {
        for (int i = 0; i < 200; ++i)
            config->UseNickName(FormatStr("n%d", i % 15));
    });
    for (int i = 0; i < 50; ++i) {
        config->SaveMainSettings(false);
        EXPECT_LE(config->GetLastNicks().size(), 10u);
    }
    notify.join();
    EXPECT_EQ(config->GetLastNicks().size(), 10u);
}

TEST(ConfigStore, RepoAccessByRole)
{
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"FIRMA", "", true},  {"BROKR", "0", true}, {"CLIEN", "1", true},  {"CLIEN", "0", false},
        {"SUBRK", "1", true}, {"SUBRK", "", false}, {"GUEST", "1", false}, {"", "1", false},
    };
    for (const auto& [role, repo, expected] : cases)
        EXPECT_EQ(CConfig::RepoAccessForRole(role, repo), expected) << role << repo;
}

TEST(ConfigStore, RiskPluginLoadsOnlyWithItsEntry)
{
    // The test libraries are built beside this test program.
    const auto built = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::pair<const char*, bool> cases[] = {
        {"libtest_calcrisks.so", true}, {"libtest_norisks.so", false}, {nullptr, false}};
    for (const auto& [library, loads] : cases) {
        ConfigFixture f;
        if (library) std::filesystem::copy_file(built / library, f.dir / "CalcRisks.so");
        auto env = f.Env();
        env.loadRiskPlugin = true;
        CConfig config(env);
        ASSERT_EQ(config.GetCalcRisks() != nullptr, loads) << (library ? library : "none");
        if (loads) {
            int result = 0;
            config.GetCalcRisks()("trans", "aspect", &result);
            EXPECT_EQ(result, 11);
        }
    }
}

}  // namespace
