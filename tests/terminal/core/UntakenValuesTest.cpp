// The one keeping of a value a control could not take, and the one rule by
// which a list filled again settles its entry.
#include "terminal/core/UntakenValues.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/KeptChoice.h"

namespace {

using kestra::KeptPick;
using kestra::PickKept;
using kestra::UntakenValues;

TEST(UntakenValues, AValueNotTakenIsKeptWholeNamedAndReleasedByTheTrader)
{
    UntakenValues held;
    EXPECT_FALSE(held.Give(1278, "MC0000100000", false, 5));
    EXPECT_TRUE(held.Holds(1278));
    EXPECT_FALSE(held.Empty());
    EXPECT_EQ(held.ValueOr(1278, ""), "MC0000100000") << "kept whole";
    EXPECT_EQ(held.Named(1278, W("Клиент")), W("Значение \"MC0000100000\" не помещается в поле \"Клиент\" (5 знаков)"));
    // The trader types his own: the control stands for what it shows.
    EXPECT_TRUE(held.Release(1278));
    EXPECT_FALSE(held.Release(1278));
    EXPECT_EQ(held.ValueOr(1278, "MC001"), "MC001");
    EXPECT_EQ(held.Named(1278, W("Клиент")), "");
    EXPECT_TRUE(held.Empty());
}

TEST(UntakenValues, AValueTakenReleasesWhatTheControlHeld)
{
    UntakenValues held;
    held.Give(1039, "ABCDEFGHIJKL", false, 8);
    held.Give(1031, "1234567890123", false, 10);
    EXPECT_EQ(held.Controls(), (std::vector<int>{1031, 1039}));
    EXPECT_TRUE(held.Give(1039, "AB", true, 8));
    EXPECT_EQ(held.Controls(), std::vector<int>{1031});
    held.Clear();
    EXPECT_TRUE(held.Empty());
}

// A stored side neither of a pair of radios stands for: kept whole for both,
// released by the trader's click on either, and by nothing written to one
// of them as its own (a caption).
TEST(UntakenValues, AValueShownByTwoControlsIsKeptForBothAndReleasedByEither)
{
    for (const int clicked : {1011, 1012}) {
        SCOPED_TRACE(clicked);
        UntakenValues held;
        EXPECT_FALSE(held.Give("BuySell", {1011, 1012}, "X", false));
        EXPECT_TRUE(held.Holds("BuySell"));
        EXPECT_TRUE(held.Holds(1011));
        EXPECT_TRUE(held.Holds(1012));
        EXPECT_FALSE(held.Holds(1013));
        EXPECT_FALSE(held.Empty());
        EXPECT_TRUE(held.Controls().empty()) << "neither holds a value of its own";
        ASSERT_EQ(held.SharedValues().size(), 1u);
        EXPECT_EQ(held.SharedValues()[0].name, "BuySell");
        EXPECT_EQ(held.SharedValues()[0].ids, (std::vector<int>{1011, 1012}));
        EXPECT_EQ(held.SharedValues()[0].value, "X") << "kept whole";
        EXPECT_TRUE(held.Give(1011, "Buy", true));
        EXPECT_TRUE(held.Holds("BuySell")) << "a radio's caption gives no side";
        EXPECT_TRUE(held.Release(clicked));
        EXPECT_FALSE(held.Holds("BuySell"));
        EXPECT_FALSE(held.Holds(1011));
        EXPECT_FALSE(held.Holds(1012));
        EXPECT_FALSE(held.Release(clicked));
        EXPECT_TRUE(held.Empty());
    }
}

// A stored flag kept by name stands for itself whole, whatever its controls
// show, until it is released; then what they show is the value.
TEST(UntakenValues, AValueKeptByNameStandsInPlaceOfWhatItsControlsShow)
{
    UntakenValues held;
    EXPECT_EQ(held.ValueOr("Link_Ext2", "1"), "1");
    held.Give("Link_Ext2", {}, "3", false);
    EXPECT_TRUE(held.Holds("Link_Ext2"));
    EXPECT_EQ(held.ValueOr("Link_Ext2", "1"), "3");
    EXPECT_EQ(held.ValueOr("Link_BuySell", "B"), "B") << "another name holds nothing";
    EXPECT_FALSE(held.Release(1353)) << "a value no control shows is released by its name alone";
    EXPECT_TRUE(held.Release("Link_Ext2"));
    EXPECT_EQ(held.ValueOr("Link_Ext2", "2"), "2");
}

struct NamedCase {
    const char* value;
    int width;
    const char* utf8;
};

TEST(UntakenValues, TheWordsNameWhyTheControlDidNotTakeIt)
{
    const NamedCase cases[] = {
        {"ABCDEFGHIJKL", 8, "Значение \"ABCDEFGHIJKL\" не помещается в поле \"Примечание\" (8 знаков)"},
        // A picker given no date that exists holds no such value at all.
        {"2026123", 0, "Недопустимое значение \"2026123\" в поле \"Примечание\""},
        // Not too long for its edit, yet not taken.
        {"ABC", 8, "Недопустимое значение \"ABC\" в поле \"Примечание\""},
        {"AB\x01"
         "C",
         8, "Недопустимый символ в поле \"Примечание\""},
    };
    for (const NamedCase& c : cases) {
        SCOPED_TRACE(c.value);
        UntakenValues held;
        held.Give(1039, c.value, false, c.width);
        EXPECT_EQ(held.Named(1039, W("Примечание")), W(c.utf8));
    }
}

struct PickCase {
    const char* what;
    std::vector<std::string> keys;
    const char* kept;
    int fallback;
    KeptPick expected;
};

TEST(KeptChoice, AListFilledAgainChoosesTheKeptEntryNoneWhenItLeftAndItsDefaultOnlyWhereNothingWasChosen)
{
    const PickCase cases[] = {
        {"the kept entry, wherever it now stands", {"NC3", "NC9", "NC4"}, "NC4", 0, {2, false}},
        {"a kept entry that left is none, named", {"NC3", "NC9"}, "NC4", 0, {-1, true}},
        {"left, from a list without a default too", {"NC3", "NC9"}, "NC4", -1, {-1, true}},
        {"left from a list now empty", {}, "NC4", 0, {-1, true}},
        {"never chosen: the default", {"NC3", "NC9"}, "", 0, {0, false}},
        {"never chosen, no default: none, nothing named", {"NC3", "NC9"}, "", -1, {-1, false}},
        {"never chosen, an empty list", {}, "", 0, {-1, false}},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KeptPick pick = PickKept(
            static_cast<int>(c.keys.size()), [&c](int i) { return c.keys[static_cast<std::size_t>(i)]; }, c.kept,
            c.fallback);
        EXPECT_EQ(pick.index, c.expected.index);
        EXPECT_EQ(pick.gone, c.expected.gone);
    }
}

}  // namespace
