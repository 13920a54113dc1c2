// The settings store read by another thread while the UI thread reloads it.
#include "terminal/core/Config.h"

#include "tests/terminal/core/ConfigFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using kestra::test::ConfigFixture;
using kestra::test::FakeRowSet;

// What the data store's worker and the session's threads read, each round
// checked against the saved file: a reader must never see a half-loaded store.
struct ReaderResult {
    int rounds = 0;
    int wrong = 0;
};

// Runs on the reader thread with a local result and a local row set, so the store is the only
// object it shares with the UI thread besides the stop flag. The second half of the loop condition
// forces at least one round even when stop is already set before the thread gets going.
ReaderResult ReadUntil(CConfig& config, const std::atomic<bool>& stop)
{
    ReaderResult result;
    FakeRowSet boards("boards", {"name"});
    boards.rows = {{"TQBR", false, {"a"}}, {"EQNE", false, {"b"}}};
    while (!stop.load() || result.rounds == 0) {
        ++result.rounds;
        // The file holds the text "2.5" under RefreshTime, and the getter gives it back as 2500.
        bool ok = config.GetRefreshTime() == 2500;
        ok = ok && !config.ReadMain(&SMainSettings::decodeSecboard);
        ok = ok && config.ReadMain(&SMainSettings::onlyActiveOrders);
        ok = ok && config.ReadMain(&SMainSettings::revertBids);
        ok = ok && config.GetAccountType() == "FUND+";
        // Asks for the stored text itself, while the ReadMain calls above read the decoded flag,
        // so both forms of the setting are checked in one round.
        ok = ok && config.GetString("MainWindow", "DecodeSecboard") == "0";
        ok = ok && !config.ReadMain(&SMainSettings::autoLog);
        config.RestoreLocalTable(boards);
        // F_boards holds only TQBR=1, so the TQBR row must be marked and EQNE, which has no entry,
        // must not be.
        ok = ok && boards.rows[0].marked && !boards.rows[1].marked;
        if (!ok) ++result.wrong;
    }
    return result;
}

// Profile 1 with the values the readers check.
void Prepare(CConfig& config)
{
    config.SetProfileId("1");
    config.SetProfileNumber(1);
    config.SetString("MainWindow", "DecodeSecboard", "0");
    config.SetString("MainWindow", "AutoLog", "0");
    config.SetString("MainWindow", "RevertBids", "1");
    config.SetString("MainWindow1", "RefreshTime", "2.5");
    config.SetString("MainWindow1", "OnlyActiveOrders", "1");
    config.SetString("F_boards", "TQBR", "1");
}

TEST(ConfigThreads, ReadersSeeWholeSettingsWhileTheUserFileAndMainSettingsReload)
{
    ConfigFixture f;
    auto config = f.Make(false);
    Prepare(*config);
    // The loop below reloads profile 1 from disk, so its values have to be saved before the first
    // LoadUserFile.
    ASSERT_TRUE(config->SaveUserFile());
    config->SetAccountType("FUND+");
    // Loaded before the reader starts, because its very first round already expects these values.
    config->LoadMainSettings(false);

    std::atomic<bool> stop{false};
    ReaderResult result;
    std::thread reader([&] { result = ReadUntil(*config, stop); });
    for (int i = 0; i < 150; ++i) {
        ASSERT_TRUE(config->LoadUserFile(1));
        config->SetStartupCfg("1");
        config->LoadMainSettings(false);
        // Both setters write the same values the reader expects, so they add concurrent writes
        // without changing the right answer.
        config->SetAccountType("FUND+");
        config->SetRefreshTime(2500);
    }
    stop = true;
    // The result is a plain struct written by the reader thread; only after the join may it be
    // read here.
    reader.join();

    EXPECT_GT(result.rounds, 0);
    EXPECT_EQ(result.wrong, 0);
}

// Saving and switching profiles changes the user file while it is read.
TEST(ConfigThreads, ReadersSeeWholeSettingsWhileProfilesAreSavedAndSwitched)
{
    ConfigFixture f;
    auto config = f.Make(false);
    Prepare(*config);
    config->SetAccountType("FUND+");
    config->LoadMainSettings(false);

    std::atomic<bool> stop{false};
    ReaderResult result;
    std::thread reader([&] { result = ReadUntil(*config, stop); });
    for (int i = 0; i < 100; ++i) {
        config->SaveMainSettings(false);
        // The switch goes to the profile already in use, so the expected values stay the same
        // throughout.
        config->SwitchProfile("1", false);
    }
    stop = true;
    reader.join();

    EXPECT_GT(result.rounds, 0);
    EXPECT_EQ(result.wrong, 0);
}

}  // namespace
