/*
 * Checks the store of named values: the two ways text gets into it and what the getters answer for
 * present, absent and non-numeric values. ParseAssignments reads pairs divided by semicolons and
 * upper-cases the names, whereas LoadLines reads one pair per line and keeps the names as written.
 */
#include "terminal/core/VarStorage.h"

#include "platform/Cp1251.h"
#include "terminal/core/AutoBuffer.h"

#include <gtest/gtest.h>

namespace {

TEST(VarStorage, ParseAssignmentsTable)
{
    using V = CVarStorage::Map;
    // The first '=' divides name from value, so "A=x=y" gives "x=y". Names are compared after
    // upper-casing, and the later of two equal ones wins.
    const std::pair<const char*, V> cases[] = {
        {" user = ivan ; Code=7", V{{"USER", "ivan"}, {"CODE", "7"}}},
        {"A=1;B=", V{{"A", "1"}, {"B", ""}}},
        {"A=x=y;", V{{"A", "x=y"}}},
        {"no assignment", V{}},
        {"A=1;junk", V{{"A", "1"}}},
        {"a=1;A=2", V{{"A", "2"}}},
    };
    for (const auto& [text, vars] : cases) {
        CVarStorage store;
        EXPECT_EQ(store.ParseAssignments(text), !vars.empty()) << text;
        EXPECT_EQ(store.GetVars(), vars) << text;
    }
    CVarStorage ru;
    ru.ParseAssignments(W("имя=Иван"));
    // Upper-casing must reach Cyrillic letters, not just ASCII.
    EXPECT_EQ(ru.GetString(W("ИМЯ")), W("Иван"));
}

TEST(VarStorage, LoadLinesTrimsNamesOnly)
{
    CAutoBuffer buffer(16);
    buffer.Append(" Name = value \r\nFlag\n=orphan\nDealer=a=b");
    CVarStorage store;
    store.LoadLines(buffer);
    // The value keeps its spaces but loses the carriage return; a line without '=' becomes a name
    // with an empty value, and a line without a name is dropped.
    EXPECT_EQ(store.GetVars(), (CVarStorage::Map{{"Name", " value "}, {"Flag", ""}, {"Dealer", "a=b"}}));
    // Loading uses the buffer up.
    EXPECT_EQ(buffer.GetCount(), 0u);
}

TEST(VarStorage, Getters)
{
    CVarStorage store;
    std::string value = "stale";
    EXPECT_FALSE(store.GetVar("x", value));
    // A failed lookup also clears the output, so an old value cannot pass for a stored one.
    EXPECT_EQ(value, "");
    store["x"] = "42abc";
    store.SetVar("y", "text");
    EXPECT_TRUE(store.GetVar("x", value));
    EXPECT_EQ(value, "42abc");
    EXPECT_EQ(store.GetInt("x", 5), 42);
    EXPECT_EQ(store.GetInt("X", 5), 5);  // names are case-sensitive
    // The default is for missing names; a stored text without leading digits counts as 0.
    EXPECT_EQ(store.GetInt("y", 5), 0);
    EXPECT_EQ(store.GetString("z", "def"), "def");
    store.Clear();
    EXPECT_EQ(store.GetCount(), 0u);
}

}  // namespace
