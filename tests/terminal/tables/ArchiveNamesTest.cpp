/*
 * Checks how the terminal names things for the archive downloader: period codes and folders, the
 * argument list that starts it, the folder and file names of its day files, and the search for the
 * program itself. The period index ties these together, since the same number selects the code on
 * the command line and the last folder of the path. Names become both arguments and path parts, so
 * the tests pair accepted values with refused ones. Refusal is an empty result, not an exception.
 * Only the program search touches the disk, inside a temporary folder.
 */
#include "terminal/tables/ArchiveNames.h"

#include "platform/Cp1251.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using kestra::ArchiveCommand;

CTime64 At(int y, int mo, int d, int h = 0, int mi = 0)
{
    CTime64 t;
    t.SetParts(y, mo, d, h, mi);
    return t;
}

TEST(ArchiveNames, PeriodCodesAndFolders)
{
    const std::tuple<int, const char*, const char*> cases[] = {
        {0, "T", "Ticks"},        {1, "1M", "1 minute"}, {2, "5M", "5 minutes"}, {3, "15M", "15 minutes"},
        {4, "30M", "30 minutes"}, {5, "1H", "1 hour"},   {6, "1D", "1 day"},
    };
    for (const auto& [index, code, folder] : cases) {
        EXPECT_EQ(kestra::ArchivePeriodCode(index), code);
        EXPECT_EQ(kestra::ArchivePeriodFolder(index), folder);
    }
    // Indexes on both sides of the range 0 to 6 give an empty result, which the command and folder
    // builders tested below turn into a refusal of their own.
    for (int index : {-1, 7, 100}) {
        EXPECT_FALSE(kestra::ArchivePeriodCode(index)) << index;
        EXPECT_FALSE(kestra::ArchivePeriodFolder(index)) << index;
    }
}

TEST(ArchiveNames, CommandLineIsOneArgumentPerKeywordWithReloadLast)
{
    ArchiveCommand command{"SBER", "TQBR", "ALL_TRADES", 2, At(2024, 1, 2), At(2024, 1, 5), false};
    const std::string from = std::to_string(At(2024, 1, 2).GetValue());
    const std::string to = std::to_string(At(2024, 1, 5).GetValue());
    // Pins the unit before the arguments are compared: 2 January 2024 is day 8767, and 8767 *
    // 86,400,000 = 757,468,800,000. Without this, a wrong unit would appear alike in the expected
    // and the built strings and go unnoticed.
    ASSERT_EQ(from, "757468800000");  // days since 2000-01-01 times 86,400,000
    // Whole vectors are compared, so the order counts too, with -to ahead of -from. Period index 2
    // becomes 5M.
    const std::vector<std::string> plain{"/opt/kestra/Archive/zivozarivid",
                                         "-code:SBER",
                                         "-board:TQBR",
                                         "-table:ALL_TRADES",
                                         "-period:5M",
                                         "-to:" + to,
                                         "-from:" + from,
                                         "-caller:Kestra"};
    EXPECT_EQ(kestra::BuildArchiveCommand("/opt/kestra/Archive/zivozarivid", command), plain);

    command.reload = true;
    auto reload = plain;
    reload.push_back("-reload");
    EXPECT_EQ(kestra::BuildArchiveCommand("/opt/kestra/Archive/zivozarivid", command), reload);
}

TEST(ArchiveNames, CommandLineRefusesUnsafeValuesAndUnknownPeriods)
{
    const ArchiveCommand good{"SBER", "TQBR", "ALL_TRADES", 0, At(2024, 1, 2), At(2024, 1, 2), false};
    // The unchanged command has to pass first. Each copy below then differs from it in one field,
    // so a refusal can be put down to that field alone. It also shows that a range of a single day
    // is accepted.
    ASSERT_TRUE(kestra::BuildArchiveCommand("/p", good));
    auto badCode = good;
    badCode.code = "SBER -reload";
    auto badBoard = good;
    // The blank would let a code carry what looks like a second keyword.
    badBoard.board = "../etc";
    auto badTable = good;
    badTable.table = "";
    auto badPeriod = good;
    badPeriod.periodIndex = 7;
    for (const auto& command : {badCode, badBoard, badTable, badPeriod})
        EXPECT_FALSE(kestra::BuildArchiveCommand("/p", command)) << command.code << command.board << command.table;
}

TEST(ArchiveNames, SafeNames)
{
    // Dots are refused only as the whole names "." and "..", which would change the folder; "..."
    // and a dot inside a name pass. Cyrillic letters pass although their bytes lie above ASCII.
    // The string with a zero byte needs its explicit length, or it would end after "a" and be an
    // acceptable name.
    const std::pair<std::string, bool> cases[] = {
        {"SBER", true},       {"TQBR", true},
        {"ALL_TRADES", true}, {"RU000A0JX0J2", true},
        {"SBER-P.1", true},   {W("Газпром"), true},
        {"...", true},        {"", false},
        {".", false},         {"..", false},
        {"a/b", false},       {"/", false},
        {"a\\b", false},      {std::string("a\0b", 3), false},
        {"a b", false},       {"a\tb", false},
        {"\x7f", false},      {"a\"b", false},
        {"a'b", false},
    };
    for (const auto& [value, safe] : cases)
        EXPECT_EQ(kestra::IsSafeArchiveName(value), safe) << value;
}

TEST(ArchiveNames, DayFolderUnderProgramFolder)
{
    EXPECT_EQ(kestra::ArchiveDayFolder("/opt/k", "ALL_TRADES", "TQBR", "SBER", 0),
              std::filesystem::path("/opt/k/Archive/Archive/ALL_TRADES/TQBR/SBER/Ticks"));
    EXPECT_EQ(kestra::ArchiveDayFolder("/opt/k", "ALL_TRADES", "TQBR", "SBER", 5),
              std::filesystem::path("/opt/k/Archive/Archive/ALL_TRADES/TQBR/SBER/1 hour"));
    // Named as the downloader names its folders: upper case, a name in
    // Cyrillic letters as the file system spells it.
    EXPECT_EQ(kestra::ArchiveDayFolder("/opt/k", "all_trades", "tqbr", W("sberп"), 6),
              std::filesystem::path("/opt/k/Archive/Archive/ALL_TRADES/TQBR/SBERП/1 day"));
    EXPECT_EQ(kestra::ArchiveDayFileName(2024, 1, 5), "20240105");
    // The year is padded to four digits, which keeps names eight characters long.
    EXPECT_EQ(kestra::ArchiveDayFileName(999, 12, 31), "09991231");

    // Each row breaks one part and leaves the others valid, so table, board, code and period are
    // each shown to be checked.
    const std::tuple<std::string, std::string, std::string, int> refused[] = {
        {"..", "TQBR", "SBER", 0},        {"ALL_TRADES", "..", "SBER", 0},    {"ALL_TRADES", "TQBR", "..", 0},
        {"ALL_TRADES", "TQBR", "a/b", 0}, {"ALL_TRADES", "T\\Q", "SBER", 0},  {"ALL_TRADES", "TQBR", ".", 0},
        {"ALL_TRADES", "TQBR", "", 0},    {"ALL_TRADES", "TQBR", "SBER", -1}, {"ALL_TRADES", "TQBR", "SBER", 7},
    };
    for (const auto& [table, board, code, period] : refused)
        EXPECT_FALSE(kestra::ArchiveDayFolder("/opt/k", table, board, code, period)) << table << board << code;
}

TEST(ArchiveNames, ProgramFoundInArchiveFolderThenBesideTheTerminal)
{
    using kestra::test::WriteFile;
    const kestra::test::TempDir dir;
    const auto programFolder = dir.path() / "home";
    const auto installed = programFolder / "Archive" / "zivozarivid";
    const auto beside = dir.path() / "bin" / "zivozarivid";
    const auto buildTree = dir.path() / "zivozarivid" / "zivozarivid";
    const auto own = dir.path() / "bin" / "ruzore";
    // The parent folder has to exist before the file is written, and the execute bit is set
    // afterwards, since the search looks for it.
    const auto makeProgram = [](const std::filesystem::path& p) {
        std::filesystem::create_directories(p.parent_path());
        WriteFile(p, "#!/bin/sh\n");
        ::chmod(p.c_str(), 0755);
    };

    // Nothing there: the installed place, so the start fails with that path.
    EXPECT_EQ(kestra::FindArchiveProgram(programFolder, own), installed);
    // From terminal/x/ruzore the neighbouring place would be terminal/x/zivozarivid and the build
    // tree's terminal/zivozarivid/zivozarivid. This file sits at neither, so the installed path is
    // still the answer.
    makeProgram(dir.path() / "terminal" / "zivozarivid");  // not on any candidate path
    EXPECT_EQ(kestra::FindArchiveProgram(programFolder, dir.path() / "terminal" / "x" / "ruzore"), installed);

    // The candidates appear from the lowest priority to the highest and earlier ones stay in
    // place, so each new result proves that the later one wins: build tree, then beside the
    // terminal, then installed.
    makeProgram(buildTree);
    EXPECT_EQ(kestra::FindArchiveProgram(programFolder, own), buildTree);
    makeProgram(beside);
    EXPECT_EQ(kestra::FindArchiveProgram(programFolder, own), beside);
    // A file that is not executable is not a program.
    std::filesystem::create_directories(installed.parent_path());
    WriteFile(installed, "data");
    EXPECT_EQ(kestra::FindArchiveProgram(programFolder, own), beside);
    ::chmod(installed.c_str(), 0755);
    EXPECT_EQ(kestra::FindArchiveProgram(programFolder, own), installed);
    // Even a relative program folder and an empty own path give an absolute result, which keeps
    // its meaning when the working folder changes.
    EXPECT_TRUE(kestra::FindArchiveProgram("relative", {}).is_absolute());
}

}  // namespace
