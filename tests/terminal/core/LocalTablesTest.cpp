#include "terminal/core/Config.h"

#include "platform/Cp1251.h"
#include "tests/terminal/core/ConfigFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using kestra::test::ConfigFixture;
using kestra::test::FakeData;
using kestra::test::FakeRowSet;

std::vector<bool> Marks(const FakeRowSet& rows)
{
    std::vector<bool> marks;
    for (const auto& row : rows.rows)
        marks.push_back(row.marked);
    return marks;
}

TEST(LocalTables, FilterMarksRoundTripAndEmptyFilterMarksAll)
{
    ConfigFixture f;
    auto config = f.Make();
    FakeRowSet boards("boards", {"name"});
    boards.AddRow("TQBR", {}, true);
    boards.AddRow("EQOB", {}, false);
    boards.AddRow("TQTF", {}, true);
    config->SaveLocalTable(boards);
    EXPECT_EQ(config->GetUserFile().FindSection("F_boards")->values.size(), 2u);

    for (auto& row : boards.rows)
        row.marked = false;
    config->RestoreLocalTable(boards);
    EXPECT_EQ(Marks(boards), (std::vector<bool>{true, false, true}));

    // A section that marks none of the current rows, or no section at all.
    config->SetString("F_boards", "GONE", "1");
    config->GetUserFile().GetSection("F_boards", true).values["GONE"] = "1";
    config->RestoreLocalTable(boards);
    EXPECT_EQ(Marks(boards), (std::vector<bool>{true, true, true}));
    FakeRowSet securities("securities", {"code"});
    securities.AddRow("SBER", {}, false);
    config->RestoreLocalTable(securities);
    EXPECT_EQ(Marks(securities), std::vector<bool>{true});
}

TEST(LocalTables, SavedForEveryFilterTableAndAccounts)
{
    ConfigFixture f;
    FakeRowSet accounts("accounts", {"memberid"});
    accounts.AddRow("A1", {}, true);
    FakeRowSet forts("forts_accounts", {"id"});
    forts.AddRow("F1", {}, false);
    forts.AddRow("F2", {}, false);
    f.data.rowSets = {{"accounts", &accounts}, {"forts_accounts", &forts}};
    auto config = f.Make();
    config->SaveLocalTables();
    EXPECT_EQ(config->GetString("F_accounts", "A1"), "1");
    EXPECT_TRUE(config->GetUserFile().FindSection("F_forts_accounts"));

    config->RestoreLocalTables();  // "accounts" is restored by the data store itself
    EXPECT_EQ(Marks(forts), (std::vector<bool>{true, true}));
}

// A reference table that the storage worker reads again between any two of
// the settings store's calls: the same rows, each with its own mark, come
// back in the other order.
class ReloadedBetweenCalls : public FakeRowSet {
public:
    using FakeRowSet::FakeRowSet;
    int GetRowCount() const override { return Reloaded(FakeRowSet::GetRowCount()); }
    std::string GetRowKey(int row) const override { return Reloaded(FakeRowSet::GetRowKey(row)); }
    bool IsRowMarked(int row) const override { return Reloaded(FakeRowSet::IsRowMarked(row)); }
    void SetRowMarked(int row, bool marked) override
    {
        FakeRowSet::SetRowMarked(row, marked);
        Reload();
    }
    std::vector<std::string> GetMarkedKeys() const override { return Reloaded(FakeRowSet::GetMarkedKeys()); }
    int MarkRowsByKey(const std::function<bool(const std::string&)>& marked) override
    {
        return Reloaded(FakeRowSet::MarkRowsByKey(marked));
    }
    std::set<std::string> MarkedKeys() const
    {
        std::set<std::string> keys;
        for (const Row& row : rows)
            if (row.marked) keys.insert(row.key);
        return keys;
    }

private:
    template <class T>
    T Reloaded(T result) const
    {
        Reload();
        return result;
    }
    void Reload() const
    {
        auto& own = const_cast<std::vector<Row>&>(rows);
        std::reverse(own.begin(), own.end());
    }
};

// Marks go with the rows' keys both ways: a reload between reading a row's
// key and its mark never gives one row's mark to another (which would send
// the server another filter).
TEST(LocalTables, AReloadBetweenTwoCallsNeverGivesOneRowsMarkToAnother)
{
    ConfigFixture f;
    auto config = f.Make();
    ReloadedBetweenCalls boards("boards", {"name"});
    boards.AddRow("TQBR", {}, true);
    boards.AddRow("EQOB", {}, false);
    boards.AddRow("TQTF", {}, false);
    config->SaveLocalTable(boards);
    const IniSection* saved = config->GetUserFile().FindSection("F_boards");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->values, (std::map<std::string, std::string, std::less<>>{{"TQBR", "1"}}));

    config->GetUserFile().GetSection("F_boards", true).values = {{"TQTF", "1"}};
    config->RestoreLocalTable(boards);
    EXPECT_EQ(boards.MarkedKeys(), std::set<std::string>{"TQTF"});
}

// A mark is the filter dialog's check, 0 or 1. Any other stored text is
// named once in the journal and leaves its row out, as a row without a mark
// is; a good mark is taken. When no row is left marked, the filter passes
// everything.
TEST(LocalTables, AMarkThatIsNoFlagIsNamedOnceAndLeavesItsRowOut)
{
    struct Case {
        const char* text;
        const char* line;  // the journal's line; empty: none
    };
    const Case cases[] = {
        {"abc", "Настройки: значение \"abc\" параметра EQOB [F_boards] не является числом, "
                "взято значение по умолчанию 0"},
        {"-1", "Настройки: значение \"-1\" параметра EQOB [F_boards] вне пределов от 0 до 1, "
               "взято значение по умолчанию 0"},
        {"2", "Настройки: значение \"2\" параметра EQOB [F_boards] вне пределов от 0 до 1, "
              "взято значение по умолчанию 0"},
        {"99999999999999999999", "Настройки: значение \"99999999999999999999\" параметра EQOB [F_boards] "
                                 "вне пределов от 0 до 1, взято значение по умолчанию 0"},
        {"0", ""},
    };
    for (const auto& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        FakeRowSet boards("boards", {"name"});
        boards.AddRow("TQBR", {}, false);
        boards.AddRow("EQOB", {}, false);
        config->GetUserFile().GetSection("F_boards", true).values = {{"TQBR", "1"}, {"EQOB", c.text}};
        // The lines come back for the caller to add once it holds the rows no more.
        const std::vector<std::string> lines = config->RestoreLocalTable(boards);
        EXPECT_EQ(config->RestoreLocalTable(boards), std::vector<std::string>{}) << "named once";
        EXPECT_EQ(Marks(boards), (std::vector<bool>{true, false})) << c.text;
        const std::vector<std::string> expected =
            *c.line ? std::vector<std::string>{W(c.line)} : std::vector<std::string>{};
        EXPECT_EQ(lines, expected) << c.text;
    }

    // Every mark damaged: nothing passes, which is everything; each is named.
    ConfigFixture f;
    auto config = f.Make();
    FakeRowSet boards("boards", {"name"});
    boards.AddRow("TQBR", {}, false);
    boards.AddRow("EQOB", {}, false);
    f.data.rowSets = {{"boards", &boards}};
    config->GetUserFile().GetSection("F_boards", true).values = {{"TQBR", "x"}, {"EQOB", "1.0"}};
    config->RestoreLocalTables();
    EXPECT_EQ(Marks(boards), (std::vector<bool>{true, true}));
    EXPECT_EQ(f.data.journal, (std::vector<std::string>{
                                  W("Настройки: значение \"x\" параметра TQBR [F_boards] не является числом, "
                                    "взято значение по умолчанию 0"),
                                  W("Настройки: значение \"1.0\" параметра EQOB [F_boards] не является числом, "
                                    "взято значение по умолчанию 0"),
                              }));
}

// A profile switch marks the filter tables of one answer: the data store
// holds them against a reload while they are marked.
TEST(LocalTables, AProfileSwitchMarksTheFilterTablesWhileTheDataStoreHoldsThem)
{
    struct Held : FakeRowSet {
        Held(const FakeData& data, std::string name) : FakeRowSet(std::move(name), {"name"}), data(data) {}
        void SetRowMarked(int row, bool marked) override
        {
            unheld += data.holding == 0 ? 1 : 0;
            FakeRowSet::SetRowMarked(row, marked);
        }
        int MarkRowsByKey(const std::function<bool(const std::string&)>& marked) override
        {
            unheld += data.holding == 0 ? 1 : 0;
            return FakeRowSet::MarkRowsByKey(marked);
        }
        const FakeData& data;
        int unheld = 0;
    };
    ConfigFixture f;
    Held boards(f.data, "boards");
    boards.AddRow("TQBR", {}, false);
    boards.AddRow("EQOB", {}, false);
    Held securities(f.data, "securities");
    securities.AddRow("TQBRSBER", {}, false);
    f.data.rowSets = {{"boards", &boards}, {"securities", &securities}};
    auto config = f.Make();
    config->SetProfileId("1");
    // Nothing saved on the way: the marks kept are these.
    config->Main().saveOnClose = false;
    config->GetUserFile().GetSection("F_boards", true).values["EQOB"] = "1";

    config->SwitchProfile("2", true);
    EXPECT_EQ(Marks(boards), (std::vector<bool>{false, true}));
    EXPECT_EQ(Marks(securities), std::vector<bool>{true});
    EXPECT_EQ(boards.unheld + securities.unheld, 0) << "marked while a reload could read the tables again";
    EXPECT_EQ(f.data.holding, 0);
}

TEST(LocalTables, RowsRoundTripByteForByte)
{
    ConfigFixture f;
    auto config = f.Make();
    FakeRowSet groups("AccountGroups", {"group", "account", "clients"});
    groups.AddRow("1", {"G1", "ACC1", "C1"});
    groups.AddRow("2", {"G2", "ACC2", "C2"});
    groups.AddRow("3", {"", "", "a@b,c@d"});
    config->SaveTableRows(groups, "AccountGroups");
    const std::string expected = "1\x01G1\x01"
                                 "ACC1\x01"
                                 "C1\x01\x02\x01"
                                 "2\x01G2\x01"
                                 "ACC2\x01"
                                 "C2\x01\x02\x01"
                                 "3\x01\x01\x01"
                                 "a@b,c@d\x01\x02\x01";
    EXPECT_EQ(config->GetString("AccountGroups", "data"), expected);

    FakeRowSet loaded("AccountGroups", {"group", "account", "clients"});
    loaded.AddRow("stale", {"x", "y", "z"});
    config->LoadTableRows(loaded, "AccountGroups");
    ASSERT_EQ(loaded.rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.rows[i].key, groups.rows[i].key);
        EXPECT_EQ(loaded.rows[i].cells, groups.rows[i].cells);
    }
    EXPECT_EQ(CConfig::FormatTableRows(loaded), expected);
}

TEST(LocalTables, ExtraColumnTextsAreDropped)
{
    FakeRowSet rows("T", {"a", "b"});
    const std::vector<std::string> untaken = CConfig::ParseTableRows("k\x01"
                                                                     "1\x01"
                                                                     "2\x01"
                                                                     "3\x01\x02\x01"
                                                                     "k2\x01"
                                                                     "9\x01\x02\x01"
                                                                     "k\x01"
                                                                     "5\x01\x02\x01",
                                                                     rows);
    EXPECT_TRUE(untaken.empty());
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0].cells, (std::vector<std::string>{"5", "2"}));  // a later row of the same key updates it
    EXPECT_EQ(rows.rows[1].cells, (std::vector<std::string>{"9", ""}));
}

// A text that stops before its row's end (no row at all, or a row cut
// short) adds no row and is named once; the rows before it are taken.
TEST(LocalTables, ARowWithoutItsEndIsNamedAndLeftOut)
{
    struct Case {
        const char* text;
        std::vector<std::string> keys;
        const char* untaken;  // empty: every row taken
    };
    const Case cases[] = {
        {"abc", {}, "abc"},
        {"1\x01G1\x01"
         "ACC1\x01\x02\x01"
         "2\x01G2",
         {"1"},
         "2\x01G2"},
        {"1\x01G1\x01\x02\x01", {"1"}, ""},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        config->SetString("AccountGroups", "data", c.text);
        FakeRowSet loaded("AccountGroups", {"group", "account", "clients"});
        config->LoadTableRows(loaded, "AccountGroups");
        std::vector<std::string> keys;
        for (const auto& row : loaded.rows)
            keys.push_back(row.key);
        EXPECT_EQ(keys, c.keys) << c.text;
        if (*c.untaken == 0) {
            EXPECT_TRUE(f.data.journal.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(f.data.journal.size(), 1u) << c.text;
        EXPECT_NE(f.data.journal[0].find("[AccountGroups]"), std::string::npos) << f.data.journal[0];
        // The journal shows a control byte as '?'.
        std::string shown = c.untaken;
        std::replace(shown.begin(), shown.end(), '\x01', '?');
        EXPECT_NE(f.data.journal[0].find("\"" + shown + "\""), std::string::npos) << f.data.journal[0];
    }
}

}  // namespace
