// An order file read a line at a time: the lines are the file's lines
// whatever blocks it is read in, and whether it is UTF-8 is told by the
// file's whole lines, a character or a stray byte far down deciding for the
// first line too. A file another program still writes is read to the size
// it had when it was opened, and a last line without its line end in a file
// that changed meanwhile is told as perhaps unfinished; its bytes never
// decide how the lines before it read. In a file written within the last
// two seconds such a line waits until the file has been still that long,
// by the file's own time looked at again; the clocks are the test's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orders/OrderFileLines.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/orders/TestFileWatch.h"

namespace kestra::orders {
namespace {

using Clock = OrderFileReader::Clock;

std::vector<std::string> ReadAll(OrderFileReader& reader)
{
    std::vector<std::string> lines;
    std::string line;
    while (reader.Next(line))
        lines.push_back(line);
    return lines;
}

using TestWatch = kestra::orders::test::TestFileWatch;

// When the file was last written.
std::chrono::system_clock::time_point WrittenAt(const std::filesystem::path& file)
{
    return platform::LastWritten(*platform::IdentityOf(file));
}

class OrderFileReaderTest : public ::testing::Test {
protected:
    std::filesystem::path File(const std::string& bytes)
    {
        kestra::test::WriteFile(file, bytes);
        return file;
    }
    kestra::test::TempDir dir;
    std::filesystem::path file = dir.path() / "orders.txt";
};

// Lines far longer than any block the reader reads, a UTF-8 letter at
// every byte offset of a block's end, a last line without its line end.
TEST_F(OrderFileReaderTest, LinesAreTheFilesWhateverBlocksTheyStraddle)
{
    const std::string letter = "\xD0\x98";  // "И" in UTF-8
    std::vector<std::string> written, expected;
    written.push_back(std::string(200000, 'x'));
    for (int n = 0; n < 40000; ++n)
        written.push_back("COMMENT=" + std::string(static_cast<std::size_t>(n % 7), 'a') + letter);
    written.push_back("");
    written.push_back("last" + letter);
    std::string bytes;
    for (const std::string& line : written) {
        bytes += line + (&line == &written.back() ? "" : "\r\n");
        std::string converted = line;
        for (std::size_t at; (at = converted.find(letter)) != std::string::npos;)
            converted.replace(at, letter.size(), W("И"));
        expected.push_back(converted);
    }
    OrderFileReader reader(File(bytes), OrderFileReader::LastLine::AsItStands);
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.Size(), bytes.size());
    EXPECT_EQ(ReadAll(reader), expected);
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(reader.Position(), bytes.size());
    EXPECT_EQ(ReadOrderFileLines(file), expected);
}

// One byte that is no UTF-8 a megabyte down the file: the whole file is
// Windows-1251, its first line's bytes kept as they are.
TEST_F(OrderFileReaderTest, AByteFarDownThatIsNoUtf8KeepsTheWholeFileAsItIs)
{
    const std::string first = "COMMENT=\xD0\x98\xD0\xB2";
    std::string bytes = first + "\n";
    while (bytes.size() < 1000000)
        bytes += "COMMENT=plain\n";
    bytes += W("COMMENT=Ив") + "\n";
    OrderFileReader reader(File(bytes));
    const std::vector<std::string> lines = ReadAll(reader);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), first);
    EXPECT_EQ(lines.back(), W("COMMENT=Ив"));
}

// The pass that decides the encoding reads a block a call while its time
// has run out; the lines come once it is done, and a line before it is the
// same line.
TEST_F(OrderFileReaderTest, TheFirstPassGoesABlockAtATime)
{
    std::string bytes;
    while (bytes.size() < 1000000)
        bytes += "COMMENT=" + std::to_string(bytes.size()) + "\r\n";
    bytes += "COMMENT=\xD0\x98\r\n";
    OrderFileReader reader(File(bytes));
    int passes = 1;
    while (!reader.Scan(Clock::time_point::min()))
        ++passes;
    EXPECT_GT(passes, 1);
    EXPECT_EQ(reader.Position(), 0u);
    const std::vector<std::string> lines = ReadAll(reader);
    EXPECT_EQ(lines.front(), "COMMENT=0");
    EXPECT_EQ(lines.back(), W("COMMENT=И"));
}

// With its byte order mark the file is UTF-8 and the mark is no text of
// its first line; an empty file has no line.
TEST_F(OrderFileReaderTest, AMarkedFileAndAnEmptyOne)
{
    OrderFileReader marked(File("\xEF\xBB\xBF"
                                "CLASSCODE=TQBR\r\n\r\nCOMMENT=\xD0\x98"),
                           OrderFileReader::LastLine::AsItStands);
    EXPECT_EQ(ReadAll(marked), (std::vector<std::string>{"CLASSCODE=TQBR", "", W("COMMENT=И")}));
    OrderFileReader empty(File(""));
    EXPECT_TRUE(empty.IsOpen());
    EXPECT_TRUE(ReadAll(empty).empty());
}

// Another program writes the file while it is read: it appends when the
// reader has just opened it, has done its first pass, or has given the
// first line; it cuts the file short or writes it anew in place just after
// the open. The lines are
// those the file held when it was opened, as far as it still holds them;
// the last, when it has no line end, is told as torn; the file is told as
// changed. A file nobody writes is read whole, its last line as it is.
TEST_F(OrderFileReaderTest, AFileWrittenMeanwhileIsReadToItsSizeAtTheOpen)
{
    enum class When { Opened, Scanned, FirstLine };
    enum class Writes { Nothing, Appends, CutsShort, RewritesInPlace };
    // Many blocks of the reader's: the second pass reads most of them after
    // the first line.
    std::string many;
    std::vector<std::string> manyLines;
    for (int n = 0; many.size() < 300000; ++n) {
        manyLines.push_back("COMMENT=" + std::to_string(n));
        many += manyLines.back() + "\r\n";
    }
    manyLines.push_back("QUANTITY=4");
    const struct {
        const char* what;
        std::string before;
        Writes writes;
        std::string after;  // appended, the file cut to, or its new bytes
        std::vector<std::string> lines;
        bool torn;
        bool changed;
    } cases[] = {
        {"a line finished after the open",
         "L1\r\nL2\r\nQUANTITY=4",
         Writes::Appends,
         "4\r\nL4\r\n",
         {"L1", "L2", "QUANTITY=4"},
         true,
         true},
        {"lines added after whole ones", "L1\r\nL2\r\n", Writes::Appends, "L3\r\n", {"L1", "L2"}, false, true},
        {"a line end added", "L1\nL2", Writes::Appends, "\n", {"L1", "L2"}, true, true},
        {"cut short inside a line", "L1\nL2\nL3\n", Writes::CutsShort, "L1\nL2\nL", {"L1", "L2", "L"}, true, true},
        {"written anew, as long", "L1\nL2", Writes::RewritesInPlace, "M1\nM2", {"M1", "M2"}, true, true},
        {"nobody writes it", "L1\r\nL2", Writes::Nothing, "", {"L1", "L2"}, false, false},
        {"a long file's last line finished", many + "QUANTITY=4", Writes::Appends, "4\r\n" + many, manyLines, true,
         true},
    };
    for (const auto& c : cases)
        for (When when : {When::Opened, When::Scanned, When::FirstLine}) {
            // Written in place once the lines are being read, a small file's
            // bytes are those read before.
            const bool inPlace = c.writes == Writes::CutsShort || c.writes == Writes::RewritesInPlace;
            if (inPlace && when != When::Opened) continue;
            SCOPED_TRACE(std::string(c.what) + ", when " + std::to_string(static_cast<int>(when)));
            OrderFileReader reader(File(c.before), OrderFileReader::LastLine::AsItStands);
            ASSERT_TRUE(reader.IsOpen());
            std::vector<std::string> lines;
            std::string line;
            const auto write = [&] {
                if (c.writes == Writes::Appends) {
                    std::ofstream(file, std::ios::binary | std::ios::app) << c.after;
                } else if (c.writes == Writes::CutsShort || c.writes == Writes::RewritesInPlace) {
                    std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << c.after;
                    if (c.writes == Writes::CutsShort) std::filesystem::resize_file(file, c.after.size());
                    // Another time than the open saw, whatever the clock's grain.
                    std::filesystem::last_write_time(file,
                                                     std::filesystem::last_write_time(file) + std::chrono::seconds(2));
                }
            };
            if (when == When::Opened) write();
            reader.Scan(Clock::time_point::max());
            if (when == When::Scanned) write();
            while (reader.Next(line)) {
                lines.push_back(line);
                if (when == When::FirstLine && lines.size() == 1) write();
                const bool last = lines.size() == c.lines.size();
                EXPECT_EQ(reader.Torn(), last && c.torn) << line;
            }
            EXPECT_EQ(lines, c.lines);
            EXPECT_EQ(reader.Changed(), c.changed);
            EXPECT_FALSE(reader.Failed());
        }
}

// A UTF-8 file without its byte order mark whose writer stopped inside a
// Cyrillic character, two bytes in UTF-8: the whole lines before it read as
// the text they hold, whether the writer then finishes the line, or never
// does; the unfinished line, its broken character read as the one
// Windows-1251 lacks, is torn, or, the file still, read as it stands.
TEST_F(OrderFileReaderTest, ALineTornInsideACharacterNeverDecidesHowTheLinesBeforeItRead)
{
    const std::string test = "COMMENT=\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82";  // "Тест" in UTF-8
    const std::string whole = test + ";QUANTITY=1\r\n" + test + ";QUANTITY=2\r\n";
    const std::string torn = "COMMENT=\xD0";
    const struct {
        const char* what;
        std::string appended;  // once the reader has opened the file
        bool torn;
    } cases[] = {
        {"the line finished meanwhile", "\xA2\xD0\xB5\xD1\x81\xD1\x82\r\n", true},
        {"the file left so", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OrderFileReader reader(File(whole + torn), OrderFileReader::LastLine::AsItStands);
        ASSERT_TRUE(reader.IsOpen());
        if (!c.appended.empty()) std::ofstream(file, std::ios::binary | std::ios::app) << c.appended;
        std::vector<std::string> lines;
        std::string line;
        while (reader.Next(line)) {
            lines.push_back(line);
            EXPECT_EQ(reader.Torn(), c.torn && lines.size() == 3) << line;
        }
        EXPECT_EQ(lines, (std::vector<std::string>{W("COMMENT=Тест;QUANTITY=1"), W("COMMENT=Тест;QUANTITY=2"),
                                                   std::string("COMMENT=") + kNoCharacter}));
    }
}

// Whole lines of ASCII alone, which read the same in either encoding, and a
// last line without its line end in a file nobody writes any more: it reads
// as it would with its line end, by its whole characters. One that stops
// inside a UTF-8 character after a whole character of UTF-8 is read as
// after whole lines of UTF-8, its broken character the one Windows-1251
// lacks, which refuses it; one of UTF-8 is UTF-8, and one of Windows-1251
// stays Windows-1251, also where its last letter (any from "В" on) or its
// last bytes could begin a UTF-8 character, as with its line end.
TEST_F(OrderFileReaderTest, ALastLineCutInsideACharacterAfterAsciiLinesReadsAsAfterUtf8Lines)
{
    const std::string whole = "COMMENT=U3x1;QUANTITY=1\r\nCOMMENT=U3x2;QUANTITY=2\r\n";
    const struct {
        const char* what;
        std::string last;
        std::string read;
        bool sameWithItsLineEnd;
    } cases[] = {
        {"cut after a whole character", "COMMENT=U3x101\xD0\xA2\xD0",
         std::string("COMMENT=U3x101") + W("Т") + kNoCharacter, false},
        {"cut inside a character of three bytes after a whole one", "COMMENT=U3x101\xD0\xA2\xE2\x82",
         "COMMENT=U3x101" + W("Т") + std::string(2, kNoCharacter), false},
        {"whole, in UTF-8", "COMMENT=U3x101\xD0\xA2\xD0\xB5", "COMMENT=U3x101" + W("Те"), true},
        {"whole, in Windows-1251", "COMMENT=U3x101" + W("Тест"), "COMMENT=U3x101" + W("Тест"), true},
        {"one letter in Windows-1251 at its end", "QUANTITY=3;COMMENT=C101 " + W("Ж"),
         "QUANTITY=3;COMMENT=C101 " + W("Ж"), true},
        {"its first letter of those that begin a UTF-8 character", "QUANTITY=3;COMMENT=" + W("В"),
         "QUANTITY=3;COMMENT=" + W("В"), true},
        {"its last letter of those", "QUANTITY=3;COMMENT=" + W("ф"), "QUANTITY=3;COMMENT=" + W("ф"), true},
        {"what begins a character of UTF-8, alone", "COMMENT=U3x101\xD0", "COMMENT=U3x101" + W("Р"), true},
        {"what begins a character of three bytes, alone", "COMMENT=U3x101\xE2\x82", "COMMENT=U3x101" + W("в") + "\x82",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> expected{"COMMENT=U3x1;QUANTITY=1", "COMMENT=U3x2;QUANTITY=2", c.read};
        OrderFileReader reader(File(whole + c.last), OrderFileReader::LastLine::AsItStands);
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_EQ(ReadAll(reader), expected);
        EXPECT_FALSE(reader.Changed());
        if (!c.sameWithItsLineEnd) continue;
        for (const char* end : {"\r\n", "\n"}) {
            OrderFileReader ended(File(whole + c.last + end), OrderFileReader::LastLine::AsItStands);
            ASSERT_TRUE(ended.IsOpen());
            EXPECT_EQ(ReadAll(ended), expected) << "with its line end";
        }
    }
}

// A last line without its line end in a file nobody has touched while it
// was read, but written within the last two seconds: the reader gives no
// line for it until the file has been still for two seconds, by the file's
// own time, looked at once for each call. A writer that goes on meanwhile
// (after a pause inside the line, or one that writes the line anew in
// place and puts its time back) makes it torn; a writer that is done leaves
// it whole. A time ahead of the reader's clock is waited out by the time
// the reader watched; a file written long ago is not waited for.
TEST_F(OrderFileReaderTest, ALastLineWrittenJustNowWaitsUntilTheFileIsStill)
{
    using namespace std::chrono_literals;
    const std::string whole = W("COMMENT=Тест;QUANTITY=1") + "\r\n";
    enum class Writer { Finishes, Stops, RewritesInPlace };
    const struct {
        const char* what;
        std::chrono::milliseconds age;  // of the file's last write when the line is reached
        Writer writer;
        std::vector<std::chrono::milliseconds> waits;  // the times between looks still waiting
        std::chrono::milliseconds last;                // then the time to the look that decides
        bool torn;
    } cases[] = {
        {"a writer that pauses 0.7 s inside the line", 100ms, Writer::Finishes, {700ms}, 0ms, true},
        {"a writer that stops inside the line", 100ms, Writer::Stops, {700ms, 1199ms, 1ms}, 0ms, false},
        {"a writer that writes the line anew, its time put back", 0ms, Writer::RewritesInPlace, {1000ms}, 1000ms, true},
        {"a time an hour ahead of the clock", -3600000ms, Writer::Stops, {1000ms, 999ms, 1ms}, 0ms, false},
        {"a file written long ago", 2000ms, Writer::Stops, {}, 0ms, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        File(whole + "QUANTITY=4");
        TestWatch watch;
        watch.now = WrittenAt(file) + c.age;
        OrderFileReader reader(file, OrderFileReader::LastLine::OnceStill, watch);
        std::string line;
        ASSERT_TRUE(reader.Next(line));
        EXPECT_EQ(line, W("COMMENT=Тест;QUANTITY=1"));
        for (const std::chrono::milliseconds wait : c.waits) {
            const int looks = watch.looks;
            EXPECT_FALSE(reader.Next(line)) << line;
            EXPECT_TRUE(reader.Waiting());
            EXPECT_GT(watch.looks, looks) << "the wait never looks at the file";
            watch.Pass(wait);
        }
        if (c.writer == Writer::Finishes) {
            std::ofstream(file, std::ios::binary | std::ios::app) << "4\r\n";
        } else if (c.writer == Writer::RewritesInPlace) {
            const auto written = std::filesystem::last_write_time(file);
            std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << whole + "QUANTITY=5";
            std::filesystem::last_write_time(file, written);
        }
        watch.Pass(c.last);
        ASSERT_TRUE(reader.Next(line));
        EXPECT_FALSE(reader.Waiting());
        EXPECT_EQ(line, "QUANTITY=4");
        EXPECT_EQ(reader.Torn(), c.torn);
        EXPECT_EQ(reader.Changed(), c.torn);
        EXPECT_FALSE(reader.Next(line));
        EXPECT_FALSE(reader.Waiting());
    }
}

TEST_F(OrderFileReaderTest, AFolderAPipeOrAMissingFileCannotBeOpened)
{
    EXPECT_FALSE(OrderFileReader(dir.path()).IsOpen());
    EXPECT_TRUE(OrderFileReader(dir.path()).NotAFile());
    EXPECT_FALSE(OrderFileReader(dir.path() / "missing.txt").IsOpen());
    EXPECT_FALSE(OrderFileReader(dir.path() / "missing.txt").NotAFile());
    EXPECT_FALSE(ReadOrderFileLines(dir.path()));
    const auto pipe = dir.path() / "pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    OrderFileReader reader(pipe);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_TRUE(reader.NotAFile());
}

}  // namespace
}  // namespace kestra::orders
