/*
 * Checks how one command line text becomes an archive job, or is refused with a message. Two
 * tables of rows drive the parser: accepted lines are compared with the job field by field,
 * refused lines with the exact error text. The plain tests after them cover the helpers directly:
 * splitting a line into words, joining program arguments into a line, and judging whether a name
 * may be part of a path. Each test uses its own job and error string, so no result carries over.
 * Russian text is held in Windows-1251 and converted to UTF-8 where it is printed.
 */
#include "zivozarivid/CommandLine.h"

#include "platform/Cp1251.h"

#include <gtest/gtest.h>

namespace kestra::zivozarivid {
namespace {

struct AcceptedRow {
    const char* name;
    std::string line;
    std::string code, board, table, caller;
    // A code, not a count of minutes: the rows pair t with 0, 1m with 5, 5m with 10, 15m with 30,
    // 30m with 50, 1h with 60 and 1d with 120.
    int period;
    // Needed beside the values because a time of 0 is valid: "-from:0" expects true with 0, while
    // a line without "-from:" expects false with 0.
    bool fromGiven, toGiven;
    std::int64_t from, to;
    bool reload;
};

class CommandLineAcceptedTest : public ::testing::TestWithParam<AcceptedRow> {};

TEST_P(CommandLineAcceptedTest, FillsTheJob)
{
    const AcceptedRow& row = GetParam();
    CommandLineJob job;
    std::string error;
    // Stops the case on a refusal, so the fields of an unfilled job are not compared; the parser's
    // message then explains the failure.
    ASSERT_TRUE(ParseArchiveCommandLine(row.line, job, error)) << cp1251::ToUtf8(error);
    EXPECT_EQ(job.code, row.code);
    EXPECT_EQ(job.board, row.board);
    EXPECT_EQ(job.table, row.table);
    EXPECT_EQ(job.caller, row.caller);
    EXPECT_EQ(job.period, row.period);
    EXPECT_EQ(job.fromGiven, row.fromGiven);
    EXPECT_EQ(job.toGiven, row.toGiven);
    EXPECT_EQ(job.from.GetValue(), row.from);
    EXPECT_EQ(job.to.GetValue(), row.to);
    EXPECT_EQ(job.reload, row.reload);
}

// A keyword is found anywhere in a word, and the first one in it takes the rest: "-table:x-code:y"
// gives code Y and leaves the table at ALL_TRADES. A blank ends the word, so "-code: SBER" is
// accepted with an empty code and SBER is ignored as a word without a keyword. Quotes keep blanks
// together but stay in the value. The last argument names the cases, so row names must be unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineAcceptedTest,
    ::testing::Values(
        AcceptedRow{"Minimal", "-code:sber -board:tqbr -period:1d", "SBER", "TQBR", "ALL_TRADES", "", 120, false, false,
                    0, 0, false},
        AcceptedRow{"KeywordsInAnyCase", "-CODE:sber -Board:TqBr -PERIOD:t", "SBER", "TQBR", "ALL_TRADES", "", 0, false,
                    false, 0, 0, false},
        AcceptedRow{"BlankAfterColonLeavesValueEmpty", "-code: SBER -board:tqbr -period:1m", "", "TQBR", "ALL_TRADES",
                    "", 5, false, false, 0, 0, false},
        AcceptedRow{"KeywordInsideALongerWord", "x-code:abc -board:b -period:5m", "ABC", "B", "ALL_TRADES", "", 10,
                    false, false, 0, 0, false},
        AcceptedRow{"LaterValueWins", "-code:a -code:b -board:c -period:15m", "B", "C", "ALL_TRADES", "", 30, false,
                    false, 0, 0, false},
        AcceptedRow{"ReloadTwiceIsReload", "-code:a -board:b -period:30m -reload -RELOAD", "A", "B", "ALL_TRADES", "",
                    50, false, false, 0, 0, true},
        AcceptedRow{"TableAndCallerUpperCased", "-code:a -board:b -period:1h -table:orders -caller:Kestra", "A", "B",
                    "ORDERS", "KESTRA", 60, false, false, 0, 0, false},
        AcceptedRow{"TimesAsMillisecondCounts", "-code:a -board:b -period:1d -from:1000 -to:289571696789", "A", "B",
                    "ALL_TRADES", "", 120, true, true, 1000, 289571696789, false},
        AcceptedRow{
            "AsTheTerminalWritesIt",
            "-code:SBER -board:TQBR -table:ALL_TRADES -period:1D -to:758592000000 -from:0 -caller:Kestra -reload",
            "SBER", "TQBR", "ALL_TRADES", "KESTRA", 120, true, true, 0, 758592000000, true},
        AcceptedRow{"QuotedStretchKeepsBlanksAndQuotes", "-code:'a b' -board:x -period:t", "'A B'", "X", "ALL_TRADES",
                    "", 0, false, false, 0, 0, false},
        AcceptedRow{"LineBreaksEndWords", "-code:a\n-board:b\r\n-period:t", "A", "B", "ALL_TRADES", "", 0, false, false,
                    0, 0, false},
        AcceptedRow{"ValuesTrimmedOfControlCharacters", "-code:a\t -board:b\x01 -period:1d\t", "A", "B", "ALL_TRADES",
                    "", 120, false, false, 0, 0, false},
        AcceptedRow{"CyrillicValuesUpperCased", W("-code:сбер -board:тqbr -period:T"), W("СБЕР"), W("ТQBR"),
                    "ALL_TRADES", "", 0, false, false, 0, 0, false},
        AcceptedRow{"FirstKeywordOfTheWordWins", "-table:x-code:y -board:b -period:t", "Y", "B", "ALL_TRADES", "", 0,
                    false, false, 0, 0, false},
        AcceptedRow{"WordsWithoutKeywordsIgnored", "junk -code:a -board:b -period:t 42", "A", "B", "ALL_TRADES", "", 0,
                    false, false, 0, 0, false},
        AcceptedRow{"SignedTimes", "-code:a -board:b -period:t -from:-5 -to:+7", "A", "B", "ALL_TRADES", "", 0, true,
                    true, -5, 7, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedRow {
    const char* name;
    std::string line;
    std::string error;
};

// Expected whole when the code, board or period keyword is absent, so any change of wording in the
// parser must be repeated here.
const std::string kUsage =
    W("Один из обязательных параметров не указан. Пример использования: \n") +
    "ZivozarIvid.exe --code: LKOH --board: EQBR --period: T [1M, 5M, 15M, 20M, 1H, 1D] [--to:] [--from:]";

class CommandLineRefusedTest : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(CommandLineRefusedTest, GivesTheMessage)
{
    CommandLineJob job;
    std::string error;
    EXPECT_FALSE(ParseArchiveCommandLine(GetParam().line, job, error));
    // Both sides are converted so that a mismatch prints as readable text.
    EXPECT_EQ(cp1251::ToUtf8(error), cp1251::ToUtf8(GetParam().error));
}

// A missing keyword and an empty value differ: no "-period:" gives the usage text, while
// "-period:" with nothing after it is reported as an unsupported period ''. Messages quote the
// period upper-cased, so "../1d" appears as '../1D'. The last row passes its length, 28, because a
// string built from the bare literal would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineRefusedTest,
    ::testing::Values(
        RefusedRow{"Empty", "", kUsage}, RefusedRow{"NoCode", "-board:b -period:t", kUsage},
        RefusedRow{"NoBoard", "-code:a -period:t", kUsage}, RefusedRow{"NoPeriod", "-code:a -board:b", kUsage},
        RefusedRow{"UsageFormIsNotAPeriod", "-code:a -board:b -period:20M",
                   W("Указанный период '20M' не поддерживается!")},
        RefusedRow{"EmptyPeriod", "-code:a -board:b -period:", W("Указанный период '' не поддерживается!")},
        RefusedRow{"PeriodAsAPath", "-code:a -board:b -period:../1d", W("Указанный период '../1D' не поддерживается!")},
        RefusedRow{"FromNotANumber", "-code:a -board:b -period:t -from:abc", W("Параметр '-from:' указан не верно!")},
        RefusedRow{"FromEmpty", "-code:a -board:b -period:t -from:", W("Параметр '-from:' указан не верно!")},
        RefusedRow{"FromBeyond64Bits", "-code:a -board:b -period:t -from:99999999999999999999",
                   W("Параметр '-from:' указан не верно!")},
        RefusedRow{"ToWithTrailingText", "-code:a -board:b -period:t -to:12x", W("Параметр '-to:' указан не верно!")},
        RefusedRow{"CodeIsParentFolder", "-code:.. -board:b -period:t", W("Параметр '-code:' указан не верно!")},
        RefusedRow{"CodeIsCurrentFolder", "-code:. -board:b -period:t", W("Параметр '-code:' указан не верно!")},
        RefusedRow{"BoardWithSlash", "-code:a -board:x/y -period:t", W("Параметр '-board:' указан не верно!")},
        RefusedRow{"TableWithBackslash", "-code:a -board:b -period:t -table:x\\y",
                   W("Параметр '-table:' указан не верно!")},
        RefusedRow{"CallerLeavingTheFolder", "-code:a -board:b -period:t -caller:../x",
                   W("Параметр '-caller:' указан не верно!")},
        RefusedRow{"CodeWithNul", std::string("-code:a\0b -board:b -period:t", 28),
                   W("Параметр '-code:' указан не верно!")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTest, WordSplitting)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitCommandWords("  a  b\nc\r\n"), (V{"a", "b", "c"}));
    // A quote may open in mid-word, the other kind of quote inside it is plain text, and letters
    // after the closing quote still belong to the word.
    EXPECT_EQ(SplitCommandWords("-x:\"a b\" 'c \" d'e f"), (V{"-x:\"a b\"", "'c \" d'e", "f"}));
    // An unclosed quote runs to the end of the line, blanks included.
    EXPECT_EQ(SplitCommandWords("'open to the end"), (V{"'open to the end"}));
    EXPECT_EQ(SplitCommandWords(""), V{});
}

TEST(CommandLineTest, ArgumentsJoinWithBlanks)
{
    // The program's own name comes first and is left out of the joined line, so a count of 1 gives
    // an empty line.
    const char* argv[] = {"zivozarivid", "-code:SBER", "-board:TQBR", "-period:1D"};
    EXPECT_EQ(JoinCommandLine(4, argv), "-code:SBER -board:TQBR -period:1D");
    EXPECT_EQ(JoinCommandLine(1, argv), "");
}

TEST(CommandLineTest, PathParts)
{
    // The last entry gives its length so that the zero byte is part of the name.
    const std::string_view bads[] = {"..", ".", "a/b", "/", "a\\b", std::string_view("a\0", 2)};
    for (std::string_view bad : bads)
        EXPECT_FALSE(IsSafePathPart(bad)) << bad;
    // Dots are refused only when the whole name is "." or "..", so "..." and "..A" pass, as does
    // an empty name.
    const std::string_view goods[] = {"", "SBER", "...", "ALL_TRADES", "A.B", "..A"};
    for (std::string_view good : goods)
        EXPECT_TRUE(IsSafePathPart(good)) << good;
}

}  // namespace
}  // namespace kestra::zivozarivid
