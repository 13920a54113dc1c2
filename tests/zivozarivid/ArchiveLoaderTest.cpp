#include "zivozarivid/Tarchiveloader.h"

#include "platform/Cp1251.h"
#include "testing/ArchiveFixture.h"
#include "testing/ArchiveServerDouble.h"
#include "tests/common/TestSupport.h"
#include "zivozarivid/vcl/IniFile.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <optional>
#include <regex>
#include <stdexcept>
#include <sys/stat.h>

namespace kestra::zivozarivid {
namespace {

using kestra::test::ReadFile;
using kestra::test::TempDir;
using kestra::test::WriteFile;

// Points the shared temporary folder at a scratch folder for one test.
class ArchiveLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old value is copied before setenv replaces it, because the pointer from getenv may
        // not survive the change.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
        ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    }
    void TearDown() override
    {
        // An unset variable and an empty one are different states, so the variable is removed when
        // there was none before. Otherwise later tests would be pointed at a deleted folder.
        if (saved_)
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    // The run log with each entry's date and time replaced by "|".
    std::string RunLog() const
    {
        // The pattern starts with a line break, so an entry counts only at the start of a line:
        // "\n10.01.2024 09:30:00: text" becomes "\n|text". Continuation lines inside an entry have
        // no stamp and stay as they are.
        static const std::regex stamp("\n\\d{2}\\.\\d{2}\\.\\d{4} \\d{2}:\\d{2}:\\d{2}: ");
        return std::regex_replace(ReadFile(dir_ / "ArchiveLoader.log"), stamp, "\n|");
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before a test compares
        // the full list. Comparing the full list also catches files nobody expected.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;
    std::optional<std::string> saved_;
};

// Collects messages instead of showing them. The function returned by Fn points back at this
// object, so the box must outlive the loader that was given it.
struct Box {
    std::vector<std::pair<std::string, std::string>> shown;
    TArchiveLoader::MessageBoxFn Fn()
    {
        return [this](const std::string& caption, const std::string& text) { shown.emplace_back(caption, text); };
    }
};

TEST_F(ArchiveLoaderTest, AcceptedLineFillsTheRequest)
{
    TArchiveLoader loader;
    // With no -to on the line the end of the range is taken from the clock during parsing, so it
    // can't be compared exactly. Two readings taken around the call, with the same 1.0 subtracted,
    // bound it from both sides.
    const Time64 before(Now() - 1.0);
    ASSERT_EQ(loader.ParseCommandLine("-code:sber -board:tqbr -period:1d"), 1);
    const Time64 after(Now() - 1.0);
    EXPECT_EQ(loader.Request.code, "SBER");
    EXPECT_EQ(loader.Request.board, "TQBR");
    // The text "1d" becomes period number 120, the same number the server fixture below uses for
    // its "1 day" data.
    EXPECT_EQ(loader.Request.period, 120);
    EXPECT_EQ(loader.Table, "ALL_TRADES");
    EXPECT_EQ(loader.Request.from.GetValue(), 0);
    EXPECT_GE(loader.Request.to, before);
    EXPECT_LE(loader.Request.to, after);
    EXPECT_FALSE(loader.Reload);
}

TEST_F(ArchiveLoaderTest, RequestKeepsTheLowBitsOfThePeriodAndGivenTimes)
{
    TArchiveLoader loader;
    EXPECT_EQ(
        loader.SetRequest("A", "B", kPeriodNotGiven, true, true, Time64::FromValue(5), Time64::FromValue(9), true), 1);
    // SetRequest does not refuse the marker for a missing period: it returns 1 and the request
    // holds 159, what remains of the marker in the narrower field. Refusing a missing period is
    // left to the command line parser.
    EXPECT_EQ(loader.Request.period, 159);
    EXPECT_EQ(loader.Request.from.GetValue(), 5);
    EXPECT_EQ(loader.Request.to.GetValue(), 9);
    EXPECT_TRUE(loader.Reload);
}

TEST_F(ArchiveLoaderTest, DefaultSettingsFileWrittenWhenMissing)
{
    {
        TArchiveLoader loader;
        // The caller is given as "Kestra", but a newly written file is named with it in capitals.
        ASSERT_EQ(loader.ParseCommandLine("-code:a -board:b -period:t -caller:Kestra"), 1);
    }
    const auto file = dir_ / "KESTRAArchiveLoader.ini";
    const std::string text = ReadFile(file);
    std::smatch m;
    // regex_match must cover the whole text, so a missing, extra or reordered key fails. The two
    // ports are captured because their values are not fixed; only their range is checked below.
    ASSERT_TRUE(std::regex_match(text, m,
                                 std::regex("\\[Network\\]\nHID=102\nIP=127\\.0\\.0\\.1\nPort=(\\d+)\n\n"
                                            "\\[Proxy\\]\nUseProxy=0\nProxyIP=127\\.0\\.0\\.1\nProxyPort=(\\d+)\n"
                                            "ProxyAuth=0\nProxyLogin=\nProxyPassword=\nProxyType=\n\n"
                                            "\\[Output\\]\nDirectory=Archive\n")))
        << text;
    for (int i : {1, 2}) {
        const int port = std::stoi(m[i]);
        EXPECT_GE(port, 1024);
        EXPECT_LE(port, 65534);
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the owner may read or write the file, which has a place for the proxy password. The
    // mask drops the file type bits that stat returns along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ArchiveLoaderTest, ExistingSettingsFileIsNeverChanged)
{
    // Leaves out most keys on purpose: neither parsing nor reading may complete the file with
    // defaults.
    const std::string text = "[Network]\nIP=10.0.0.1\n";
    WriteFile(dir_ / "ArchiveLoader.ini", text);
    {
        TArchiveLoader loader;
        ASSERT_EQ(loader.ParseCommandLine("-code:a -board:b -period:t"), 1);
        loader.ReadSettings();
        EXPECT_EQ(loader.SettingsFileName(), dir_ / "ArchiveLoader.ini");
    }
    EXPECT_EQ(ReadFile(dir_ / "ArchiveLoader.ini"), text);
}

TEST_F(ArchiveLoaderTest, SettingsFoundByNameWithoutRegardToCase)
{
    // Section and key names are in lower case here and one key has spaces around its equals sign;
    // all of it must still be read.
    WriteFile(dir_ / "KestraArchiveLoader.ini", "[network]\nhid=7\nIP = arc.example\nPort=1500\n");
    TArchiveLoader loader;
    ASSERT_EQ(loader.ParseCommandLine("-code:a -board:b -period:t -caller:Kestra"), 1);
    EXPECT_EQ(loader.SettingsFileName(), dir_ / "KestraArchiveLoader.ini");
    loader.ReadSettings();
    EXPECT_EQ(loader.Hid, 7);
    EXPECT_EQ(loader.Ip, "arc.example");  // a host name is taken as given
    EXPECT_EQ(loader.Port, 1500);
    // No KESTRAArchiveLoader.ini beside it: a match in another case counts as found, so no default
    // file is written.
    EXPECT_EQ(Files(), (std::vector<std::string>{"ArchiveLoader.log", "KestraArchiveLoader.ini"}));
}

// A caller named in Cyrillic letters (the command line's text, Windows-1251):
// its file is found by the name the file system gives it, whatever the case.
TEST_F(ArchiveLoaderTest, ACallerNamedInCyrillicFindsItsSettingsFile)
{
    WriteFile(dir_ / "КестраArchiveLoader.ini", "[Network]\nHID=7\n");
    TArchiveLoader loader;
    // The caller differs from the file name in two ways, in encoding and in the case of its
    // letters, so a plain byte comparison would not find the file.
    ASSERT_EQ(loader.ParseCommandLine("-code:a -board:b -period:t -caller:" + W("кЕСТРА")), 1);
    EXPECT_EQ(loader.SettingsFileName(), dir_ / "КестраArchiveLoader.ini");
    loader.ReadSettings();
    EXPECT_EQ(loader.Hid, 7);
}

// Of several files whose names match without regard to case, the newest is
// read, whatever its spelling.
TEST_F(ArchiveLoaderTest, NewestMatchingSettingsFileWins)
{
    const auto now = std::filesystem::file_time_type::clock::now();
    // Both orders are tried. With false, the file spelled exactly like the caller is the older
    // one, so HID 1 from the other file must win; with true, the exact one is newer and gives 2.
    for (const bool exactIsNewer : {false, true}) {
        WriteFile(dir_ / "KestraArchiveLoader.ini", "[Network]\nHID=1\n");
        WriteFile(dir_ / "KESTRAArchiveLoader.ini", "[Network]\nHID=2\n");
        // The times are set by hand, since two files written one right after the other might not
        // differ in time.
        std::filesystem::last_write_time(dir_ / "KestraArchiveLoader.ini",
                                         exactIsNewer ? now - std::chrono::hours(1) : now);
        std::filesystem::last_write_time(dir_ / "KESTRAArchiveLoader.ini",
                                         exactIsNewer ? now : now - std::chrono::hours(1));
        TArchiveLoader loader;
        loader.Caller = "KESTRA";
        loader.ReadSettings();
        EXPECT_EQ(loader.Hid, exactIsNewer ? 2 : 1);
    }
}

// A run without the terminal's file leaves a default file behind; the file the
// terminal writes at its next login is read from then on.
TEST_F(ArchiveLoaderTest, DefaultFileNeverHidesTheTerminalsFile)
{
    {
        // This first loader finds no settings and leaves the default file, whose name is the
        // caller in capitals.
        TArchiveLoader loader;
        ASSERT_EQ(loader.ParseCommandLine("-code:a -board:b -period:t -caller:Kestra"), 1);
    }
    ASSERT_TRUE(std::filesystem::exists(dir_ / "KESTRAArchiveLoader.ini"));
    // Moves the default file five minutes back, so the file written next is clearly the newer of
    // the two.
    std::filesystem::last_write_time(dir_ / "KESTRAArchiveLoader.ini",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
    WriteFile(dir_ / "KestraArchiveLoader.ini", "[Network]\nHID=102\nIP=127.0.0.1\nPort=1911\n");
    TArchiveLoader loader;
    ASSERT_EQ(loader.ParseCommandLine("-code:a -board:b -period:t -caller:Kestra"), 1);
    loader.ReadSettings();
    EXPECT_EQ(loader.Port, 1911);
    EXPECT_EQ(loader.SettingsFileName(), dir_ / "KestraArchiveLoader.ini");
}

TEST_F(ArchiveLoaderTest, MissingKeysReadAsDefaults)
{
    // Covers three ways a value can be missing: text that is no number (HID=abc gives 102), an
    // empty value (ProxyPort) and keys or sections that are not there at all.
    WriteFile(dir_ / "ArchiveLoader.ini", "[Network]\nHID=abc\n[Proxy]\nProxyPort=\n");
    TArchiveLoader loader;
    loader.ReadSettings();
    EXPECT_EQ(loader.Hid, 102);
    EXPECT_EQ(loader.Ip, "127.0.0.1");
    EXPECT_GE(loader.Port, 1024);
    EXPECT_LE(loader.Port, 65534);
    EXPECT_FALSE(loader.UseProxy);
    EXPECT_EQ(loader.ProxyIP, "127.0.0.1");
    EXPECT_GE(loader.ProxyPort, 1024);
    EXPECT_LE(loader.ProxyPort, 65534);
    EXPECT_FALSE(loader.ProxyAuth);
    EXPECT_EQ(loader.ProxyLogin, "");
    EXPECT_EQ(loader.ProxyPassword, "");
    EXPECT_EQ(loader.ProxyType, "");
    EXPECT_EQ(loader.Directory, "");  // an absent directory is the current folder, not "Archive"
}

TEST_F(ArchiveLoaderTest, EveryKeyRead)
{
    // Lines end in CR LF, and the CR must not stick to the values. The password "p=w" shows that
    // only the first equals sign divides key from value, and the Cyrillic directory must come back
    // as the same Windows-1251 bytes.
    WriteFile(dir_ / "ArchiveLoader.ini",
              "[Network]\r\nHID=102\r\nIP=10.1.2.3\r\nPort=7000\r\n[Proxy]\r\nUseProxy=5\r\nProxyIP=proxy.lan\r\n"
              "ProxyPort=3128\r\nProxyAuth=1\r\nProxyLogin=user\r\nProxyPassword=p=w\r\nProxyType=socks5\r\n"
              "[Output]\r\nDirectory=" +
                  W("Архив") + "\r\n");
    TArchiveLoader loader;
    loader.ReadSettings();
    EXPECT_EQ(loader.Ip, "10.1.2.3");
    EXPECT_EQ(loader.Port, 7000);
    EXPECT_TRUE(loader.UseProxy);  // any non-zero integer is true
    EXPECT_EQ(loader.ProxyIP, "proxy.lan");
    EXPECT_EQ(loader.ProxyPort, 3128);
    EXPECT_TRUE(loader.ProxyAuth);
    EXPECT_EQ(loader.ProxyLogin, "user");
    EXPECT_EQ(loader.ProxyPassword, "p=w");
    EXPECT_EQ(loader.ProxyType, "socks5");
    EXPECT_EQ(loader.Directory, W("Архив"));
}

struct RefusedLine {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string line;
    // Empty stands for the usage text, which the test then fetches from the parser.
    std::string message;
};

class ArchiveLoaderRefusedTest : public ArchiveLoaderTest, public ::testing::WithParamInterface<RefusedLine> {};

TEST_P(ArchiveLoaderRefusedTest, ShowsTheMessageWritesNoSettingsAndLogsOnlyTheLine)
{
    Box box;
    {
        // The loader is destroyed before the folder is examined, so anything it writes at its end
        // is already in the log.
        TArchiveLoader loader;
        loader.SetMessageBox(box.Fn());
        EXPECT_EQ(loader.ParseCommandLine(GetParam().line), 0);
    }
    std::string message = GetParam().message;
    if (message.empty()) {  // the usage text, pinned with the parser
        CommandLineJob job;
        // Parses the same line directly and takes the message the parser fills in, so the long
        // usage text is not repeated here.
        ParseArchiveCommandLine(GetParam().line, job, message);
    }
    // An ASSERT, because the lines below index the first entry and must not run on an empty list.
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].first, "Archive Loader");
    EXPECT_EQ(box.shown[0].second, message);
    EXPECT_EQ(Files(), std::vector<std::string>{"ArchiveLoader.log"});
    EXPECT_EQ(RunLog(), W("\n|Командная строка: ") + GetParam().line + W("\n|Загрузка завершена"));
}

// The code becomes a folder name in the output path, so ".." is refused like any other malformed
// value. The bad period is quoted back exactly as typed.
INSTANTIATE_TEST_SUITE_P(Lines, ArchiveLoaderRefusedTest,
                         ::testing::Values(RefusedLine{"MissingPeriod", "-code:a -board:b", ""},
                                           RefusedLine{"BadPeriod", "-code:a -board:b -period:20M",
                                                       W("Указанный период '20M' не поддерживается!")},
                                           RefusedLine{"BadFrom", "-code:a -board:b -period:t -from:abc",
                                                       W("Параметр '-from:' указан не верно!")},
                                           RefusedLine{"UnsafeCode", "-code:.. -board:b -period:t",
                                                       W("Параметр '-code:' указан не верно!")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveLoaderTest, RunLogOfAJob)
{
    // This text must be gone afterwards: the expected log begins directly with the first entry, so
    // each run starts its log anew.
    WriteFile(dir_ / "ArchiveLoader.log", "left from an earlier run");
    WriteFile(dir_ / "ArchiveLoader.ini",
              "[Network]\nHID=102\nIP=arc.example\nPort=7000\n[Output]\nDirectory=Archive\n");
    // The last argument takes the place of the download step. It receives the loader with request
    // and settings already filled in, and its return value comes back as the result of the run.
    const auto result = RunArchiveLoader("-code:sber -board:tqbr -period:1d", {}, [](TArchiveLoader& loader) {
        loader.Log("download " + loader.Request.code);
        return kDownloadNoDays;
    });
    EXPECT_EQ(result, kDownloadNoDays);
    // Fixes the order of the entries: the command line, the start, the settings file and its
    // values, the lines of the step, the end. The values form a single entry, so they have one "|"
    // and tabs after it.
    EXPECT_EQ(RunLog(), W("\n|Командная строка: -code:sber -board:tqbr -period:1d"
                          "\n|Запуск приложения"
                          "\n|Загрузка конфигурации из файла ") +
                            (dir_ / "ArchiveLoader.ini").string() +
                            W("\n|Загружена конфигурация:\n\tHID:102\n\tIP:arc.example\n\tПорт:7000\n\tКаталог:Archive"
                              "\n|download SBER"
                              "\n|Загрузка завершена"));
}

TEST_F(ArchiveLoaderTest, ExceptionBecomesALogLineAndResultMinusOne)
{
    // An exception from the step does not leave RunArchiveLoader. It becomes a result code, and
    // the closing entry still follows the error in the log.
    const auto result = RunArchiveLoader("-code:a -board:b -period:t", {},
                                         [](TArchiveLoader&) -> int { throw std::runtime_error("boom"); });
    EXPECT_EQ(result, kDownloadNotFormed);
    const std::string log = RunLog();
    EXPECT_NE(log.find(W("\n|Загрузка прервана ошибкой: boom\n|Загрузка завершена")), std::string::npos) << log;
}

TEST_F(ArchiveLoaderTest, RefusedLineHasNoResult)
{
    Box box;
    // An empty optional keeps a refused line apart from the result codes of jobs that ran. The
    // reason reaches the user through the message box, once.
    EXPECT_EQ(RunArchiveLoader("-code:a", box.Fn()), std::nullopt);
    EXPECT_EQ(box.shown.size(), 1u);
}

TEST_F(ArchiveLoaderTest, TheDownloadStepFetchesTheRangeFromTheServer)
{
    TempDir fixture, out;
    // Four days from 20240111 to 20240114. The range asked for below begins at the second, so the
    // first must stay on the server.
    const auto days =
        testing::WriteDays(testing::DayFolder(fixture.path(), "ALL_TRADES", "TQBR", "SBER", 120), 120, 20240111, 4, 1);
    testing::ArchiveServerOptions options;
    options.Root = fixture.path();
    testing::ArchiveServerDouble server(options);
    // The port is known only once the server exists, so the settings file is written after it.
    WriteFile(dir_ / "ArchiveLoader.ini", "[Network]\nHID=102\nIP=127.0.0.1\nPort=" + std::to_string(server.Port()) +
                                              "\n[Output]\nDirectory=" + out.path().string() + "\n");
    const std::string range = " -from:" + std::to_string(testing::DayStart(days[1])) +
                              " -to:" + std::to_string(testing::DayStart(days[3]) + 1);
    // No step is passed here, so the built-in download runs. The table name is in lower case on
    // the line and must reach the server and the folder names in capitals.
    EXPECT_EQ(RunArchiveLoader("-code:sber -board:tqbr -table:all_trades -period:1d" + range), kDownloadDone);

    const auto folder = out / "ALL_TRADES/TQBR/SBER/1 day";
    EXPECT_FALSE(std::filesystem::exists(folder / std::to_string(days[0])));
    for (std::size_t i = 1; i < days.size(); ++i)
        EXPECT_EQ(
            ReadFile(folder / std::to_string(days[i])),
            ReadFile(testing::DayFolder(fixture.path(), "ALL_TRADES", "TQBR", "SBER", 120) / std::to_string(days[i])));
    const std::string log = RunLog();
    // The list counts all four days the server has; the range in the next check covers just the
    // last three.
    EXPECT_NE(log.find(W("\n|Получен список идентификаторов. Количество: 4")), std::string::npos) << log;
    EXPECT_NE(log.find(W("\n|Получение данных за период 20240112..20240114")), std::string::npos) << log;
    // The table and the board travel in one field, joined by "^".
    EXPECT_EQ(server.Requests().at(0).Board, "ALL_TRADES^TQBR");
}

}  // namespace
}  // namespace kestra::zivozarivid
