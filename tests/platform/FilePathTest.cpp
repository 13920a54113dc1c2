// Paths between the program's Windows-1251 text and the file system's UTF-8
// names: a Cyrillic folder is the same folder on both sides.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "tests/common/TestSupport.h"

namespace kestra::platform {
namespace {

TEST(FilePath, TextAndFileSystemNamesMeetInBothDirections)
{
    struct Case {
        const char* utf8;  // the file system's name, as this source writes it
    } cases[] = {{"/home/ivan/Документы/emission.txt"}, {"Документы"}, {"/tmp/plain.txt"}, {""}};
    for (const Case& c : cases) {
        const std::string text = W(c.utf8);
        EXPECT_EQ(FilePath(text).native(), c.utf8);
        EXPECT_EQ(PathText(std::filesystem::path(c.utf8)), text);
    }
    // A stored path in the Parts' notation.
    EXPECT_EQ(FilePath(W("\\Config\\Профиль.icf")).native(), "/Config/Профиль.icf");
}

TEST(FilePath, AFileWrittenByTextIsFoundByItsFolder)
{
    test::TempDir dir;
    const std::string text = PathText(dir.path()) + W("/Документы");
    std::filesystem::create_directories(FilePath(text));
    test::WriteFile(FilePath(text + W("/файл.txt")), "x");
    EXPECT_TRUE(std::filesystem::exists(dir / "Документы" / "файл.txt"));
}

TEST(FilePath, APlainNameNamesNoOtherFolder)
{
    const std::pair<std::string, bool> cases[] = {{"IVAN", true},
                                                  {W("ИВАН"), true},
                                                  {"", true},
                                                  {"A.B", true},
                                                  {"..", false},
                                                  {"../ETC", false},
                                                  {"A/B", false},
                                                  {"A\\B", false},
                                                  {"..A", false},
                                                  {"A..", false},
                                                  {std::string("A\0B", 3), false}};
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(IsPlainName(text), plain) << text;
}

}  // namespace
}  // namespace kestra::platform
