// The rule record's stored form under "SecSpectator"/"Notifications", the
// watchable tables and the values the form cannot carry.
#include <gtest/gtest.h>

#include "terminal/alerts/engine/AlertRule.h"

#include "platform/Cp1251.h"

#include <cstdio>

namespace {

using namespace kestra::alerts;

TEST(SpectatorRule, EveryFieldRoundTripsThroughTheStoredForm)
{
    SpectatorRule rule;
    rule.id = 4;
    rule.enabled = true;
    rule.table = "DEALS_TIME";
    rule.filter = "2 > \x03"
                  "100\x03";
    rule.conditionText = " [Qty] > \"100\" ";
    rule.newRowsOnly = true;
    rule.rowKeys = {"B7", "A1"};
    rule.sound = false;
    rule.soundFile = "/home/u/bell.wav";
    rule.detailed = false;
    rule.repeatMinutes = 5;
    rule.seenKeys = "not written";
    rule.playing = true;

    const std::string text = SpectatorRuleToString(rule, {"17", "103"});
    // Field 9 (editor) before field 10 (repeat); field 11 from the matched keys, byte order.
    EXPECT_EQ(text, "DEALS_TIME*2 > \x03"
                    "100\x03* [Qty] > \"100\" *1*1*A1!B7*0*/home/u/bell.wav*0*5*103!17");

    SpectatorRule back = SpectatorRuleFromString(text);
    EXPECT_EQ(back.id, -1);
    EXPECT_EQ(back.seenKeys, "103!17");
    EXPECT_FALSE(back.playing);
    back.id = rule.id;
    back.seenKeys = rule.seenKeys;
    back.playing = rule.playing;
    EXPECT_EQ(back, rule);

    // The opposite flags, and a table without seen keys: field 11 stays empty.
    SpectatorRule other;
    other.table = "SECURITIES";
    other.enabled = false;
    EXPECT_EQ(SpectatorRuleToString(other, {"KEY"}), "SECURITIES***0*0**1**1*0*");
    EXPECT_EQ(SpectatorRuleFromString("SECURITIES***0*0**1**1*0*"), other);
}

TEST(SpectatorRule, RulesJoinWithBarsAndEmptyPiecesAreSkipped)
{
    SpectatorRule a, b;
    a.table = "SHORDERS";
    b.table = "MM_STATS";
    b.repeatMinutes = 3;
    const std::string text = SpectatorRulesToString({a, b}, {{"9"}, {"1", "2"}});
    EXPECT_EQ(text, "SHORDERS***1*0**1**1*0*9|MM_STATS***1*0**1**1*3*1!2");
    EXPECT_EQ(SpectatorRulesToString({}, {}), "");

    int unread = -1;
    EXPECT_TRUE(SpectatorRulesFromString("", &unread).empty());
    EXPECT_EQ(unread, 0);
    EXPECT_TRUE(SpectatorRulesFromString("|||").empty());
    const auto rules = SpectatorRulesFromString("|" + text + "||", &unread);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].table, "SHORDERS");
    EXPECT_EQ(rules[1].repeatMinutes, 3);
    EXPECT_EQ(unread, 0);
}

TEST(SpectatorRule, OlderAndDamagedTexts)
{
    struct Case {
        const char* text;
        const char* table;
        int repeat;
        const char* seen;
        std::vector<std::string> columns;
    };
    const Case cases[] = {
        {"SHORDERS*f*c*1*0**1**1", "SHORDERS", 0, "", {}},                   // nine fields: before repeats existed
        {"SHORDERS*f*c*1*0**1**1*7", "SHORDERS", 7, "", {}},                 // ten fields
        {"SHORDERS*f*c*1*0**1**1*7*k", "SHORDERS", 7, "k", {}},              // eleven: before names were kept
        {"SHORDERS*f*c*1*0**1**1*7*k*A^B", "SHORDERS", 7, "k", {"A", "B"}},  // twelve: the column names
        {"SHORDERS*f*c*1*0**1**1*7*k*A*B", "SHORDERS", 7, "", {}},           // thirteen: neither keys nor names
        {"SHORDERS*f*c*1*0**1*", "", 0, "", {}},                             // eight: dropped
    };
    for (const Case& c : cases) {
        const SpectatorRule rule = SpectatorRuleFromString(c.text);
        EXPECT_EQ(rule.table, c.table) << c.text;
        EXPECT_EQ(rule.repeatMinutes, c.repeat) << c.text;
        EXPECT_EQ(rule.seenKeys, c.seen) << c.text;
        EXPECT_EQ(rule.columns, c.columns) << c.text;
    }
    int unread = 0;
    EXPECT_EQ(SpectatorRulesFromString("SHORDERS*f|SECURITIES*f*c*1*0**1**1", &unread).size(), 2u);
    EXPECT_EQ(unread, 1);

    // Flags are 0 or 1, blanks and a sign allowed; any other text takes the
    // flag's default (on, off, on, on).
    const SpectatorRule flags = SpectatorRuleFromString("T*f*c* 2*-1*!!b!!a!*x**+1*0*");
    EXPECT_TRUE(flags.enabled);
    EXPECT_FALSE(flags.newRowsOnly);
    EXPECT_TRUE(flags.sound);
    EXPECT_TRUE(flags.detailed);
    EXPECT_EQ(flags.rowKeys, (SpectatorKeys{"a", "b"}));
    EXPECT_EQ(SpectatorKeysToString(flags.rowKeys), "a!b");
}

// The names the condition's numbers meant are written as a twelfth field and
// read back, an empty name kept in its place; a rule without names is written
// in eleven fields, as before names were kept; a name that would split the
// stored form leaves the names out.
TEST(SpectatorRule, TheColumnNamesAreWrittenAfterTheElevenFields)
{
    SpectatorRule rule;
    rule.table = "SECURITIES";
    rule.filter = "2 > \x03"
                  "1\x03";
    EXPECT_EQ(SpectatorRuleToString(rule, {}), "SECURITIES*2 > \x03"
                                               "1\x03**1*0**1**1*0*");
    rule.columns = {"ETC_SECBOARD", "", "ETC_LAST"};
    const std::string text = SpectatorRuleToString(rule, {});
    EXPECT_EQ(text, "SECURITIES*2 > \x03"
                    "1\x03**1*0**1**1*0**ETC_SECBOARD^^ETC_LAST");
    EXPECT_EQ(SpectatorRuleFromString(text), rule);
    rule.columns = {"A", "B*C"};
    EXPECT_EQ(SpectatorRuleToString(rule, {}), "SECURITIES*2 > \x03"
                                               "1\x03**1*0**1**1*0*");
}

TEST(SpectatorRule, WatchableTablesAreNamedExactly)
{
    for (const char* name : {"SHORDERS", "STOPORDERS", "SECURITIES", "DEALS_TIME", "MEMBERSPOSITIONS", "RECVNEGDEALS",
                             "FUTRECVADDRORDER", "FO_RECVNEGDEALS", "RECVREPORTS", "RPTRADES"})
        EXPECT_TRUE(IsSpectatorTable(name, "CLIEN")) << name;
    EXPECT_FALSE(IsSpectatorTable("shorders", "CLIEN"));
    EXPECT_FALSE(IsSpectatorTable("!LOG!", "BROKR"));
    EXPECT_FALSE(IsSpectatorTable("~1~SHORDERS", "BROKR"));
    EXPECT_TRUE(IsSpectatorTable("MM_STATS", "BROKR"));
    EXPECT_TRUE(IsSpectatorTable("MM_STATS", "FIRMA"));
    EXPECT_FALSE(IsSpectatorTable("MM_STATS", "CLIEN"));
    EXPECT_FALSE(IsSpectatorTable("MM_STATS", "BKOFC"));
    EXPECT_TRUE(IsSeenKeyTable("DEALS_TIME"));
    EXPECT_FALSE(IsSeenKeyTable("SECURITIES"));
    EXPECT_FALSE(IsSeenKeyTable("MEMBERSPOSITIONS"));
}

TEST(SpectatorRule, ValuesThatWouldSplitTheStoredFormAreRefused)
{
    SpectatorRule good;
    good.table = "SHORDERS";
    good.filter = "(1 = \x03"
                  "B\x03 | 2 > \x03"
                  "5\x03)";
    good.conditionText = " [Side] = \"B\"  OR  [Qty] > \"5\" ";
    good.rowKeys = {"K1"};
    EXPECT_TRUE(IsStorableSpectatorRule(good));

    struct Case {
        const char* what;
        void (*spoil)(SpectatorRule&);
    };
    const Case cases[] = {
        {"star in the condition text", [](SpectatorRule& r) { r.conditionText = "a*b"; }},
        {"bar in the condition text", [](SpectatorRule& r) { r.conditionText = "a|b"; }},
        {"star in a value of the condition", [](SpectatorRule& r) { r.filter = "1 = \x03*\x03"; }},
        {"bar in the sound file", [](SpectatorRule& r) { r.soundFile = "/a|b.wav"; }},
        {"star in the sound file", [](SpectatorRule& r) { r.soundFile = "/a*.wav"; }},
        {"bang in a row key", [](SpectatorRule& r) { r.rowKeys = {"K!1"}; }},
        {"bar in a row key", [](SpectatorRule& r) { r.rowKeys = {"K|1"}; }},
        {"star in a row key", [](SpectatorRule& r) { r.rowKeys = {"K*1"}; }},
        {"empty row key", [](SpectatorRule& r) { r.rowKeys = {""}; }},
    };
    for (const Case& c : cases) {
        SpectatorRule bad = good;
        c.spoil(bad);
        EXPECT_FALSE(IsStorableSpectatorRule(bad)) << c.what;
    }
    EXPECT_TRUE(IsStorableSpectatorValue("a!b"));
    EXPECT_FALSE(IsStorableSpectatorKey("a!b"));
}

// The flags are the rule dialog's check boxes (0 or 1) and the repeat its
// minutes (0 to 9999): a field that is none of these takes the rule's
// default (on, off, on, on; no repeat) and its words name the rule by its
// place in "Notifications"; the good fields beside it are taken.
TEST(SpectatorRule, AFieldTheRuleDialogWouldRefuseIsNamedAndTheDefaultTaken)
{
    struct Case {
        int field;  // the field's index among the "*"-separated ones
        const char* text;
        const char* line;  // the words; empty: none
    };
    const Case cases[] = {
        {3, "abc",
         "Настройки: значение \"abc\" параметра Notifications/2/enabled [SecSpectator] не является числом, "
         "взято значение по умолчанию 1"},
        {3, "2",
         "Настройки: значение \"2\" параметра Notifications/2/enabled [SecSpectator] вне пределов от 0 до 1, "
         "взято значение по умолчанию 1"},
        {4, "-1",
         "Настройки: значение \"-1\" параметра Notifications/2/newRowsOnly [SecSpectator] вне пределов от 0 "
         "до 1, взято значение по умолчанию 0"},
        {6, "99999999999999999999",
         "Настройки: значение \"99999999999999999999\" параметра Notifications/2/sound "
         "[SecSpectator] вне пределов от 0 до 1, взято значение по умолчанию 1"},
        {8, "",
         "Настройки: значение \"\" параметра Notifications/2/detailed [SecSpectator] не является числом, "
         "взято значение по умолчанию 1"},
        {9, "-3",
         "Настройки: значение \"-3\" параметра Notifications/2/repeatMinutes [SecSpectator] вне пределов "
         "от 0 до 9999, взято значение по умолчанию 0"},
        {9, "10000",
         "Настройки: значение \"10000\" параметра Notifications/2/repeatMinutes [SecSpectator] вне "
         "пределов от 0 до 9999, взято значение по умолчанию 0"},
        {9, "99999999999999999999",
         "Настройки: значение \"99999999999999999999\" параметра "
         "Notifications/2/repeatMinutes [SecSpectator] вне пределов от 0 до 9999, взято "
         "значение по умолчанию 0"},
        {9, "5x",
         "Настройки: значение \"5x\" параметра Notifications/2/repeatMinutes [SecSpectator] не является "
         "числом, взято значение по умолчанию 0"},
        {9, "9999", ""},
    };
    for (const auto& c : cases) {
        // Opposite to the defaults, so that a default taken shows.
        std::vector<std::string> fields = {"SHORDERS", "", "", "0", "1", "K1", "0", "", "0", "5", ""};
        fields[c.field] = c.text;
        std::string text;
        for (std::size_t i = 0; i < fields.size(); ++i)
            text += (i ? "*" : "") + fields[i];
        std::vector<std::string> notes;
        const SpectatorRule rule = SpectatorRuleFromString(text, &notes, 2);
        EXPECT_EQ(rule.table, "SHORDERS");
        EXPECT_EQ(rule.rowKeys, SpectatorKeys{"K1"});
        EXPECT_EQ(rule.enabled, c.field == 3 && *c.line) << c.text;
        EXPECT_EQ(rule.newRowsOnly, c.field != 4) << c.text;
        EXPECT_EQ(rule.sound, c.field == 6) << c.text;
        EXPECT_EQ(rule.detailed, c.field == 8) << c.text;
        EXPECT_EQ(rule.repeatMinutes, c.field != 9 ? 5 : *c.line ? 0 : 9999) << c.text;
        const std::vector<std::string> expected =
            *c.line ? std::vector<std::string>{W(c.line)} : std::vector<std::string>{};
        EXPECT_EQ(notes, expected) << c.field << "=" << c.text;
    }
}

}  // namespace
