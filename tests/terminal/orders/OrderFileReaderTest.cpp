// An order file read a line at a time: the lines are the file's lines
// whatever blocks it is read in, and whether it is UTF-8 is told by the
// whole file, a character or a stray byte far down deciding for the first
// line too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orders/OrderFileLines.h"
#include "tests/common/TestSupport.h"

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
    OrderFileReader reader(File(bytes));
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
                                "CLASSCODE=TQBR\r\n\r\nCOMMENT=\xD0\x98"));
    EXPECT_EQ(ReadAll(marked), (std::vector<std::string>{"CLASSCODE=TQBR", "", W("COMMENT=И")}));
    OrderFileReader empty(File(""));
    EXPECT_TRUE(empty.IsOpen());
    EXPECT_TRUE(ReadAll(empty).empty());
}

TEST_F(OrderFileReaderTest, AFolderOrAMissingFileCannotBeOpened)
{
    EXPECT_FALSE(OrderFileReader(dir.path()).IsOpen());
    EXPECT_FALSE(OrderFileReader(dir.path() / "missing.txt").IsOpen());
    EXPECT_FALSE(ReadOrderFileLines(dir.path()));
}

}  // namespace
}  // namespace kestra::orders
