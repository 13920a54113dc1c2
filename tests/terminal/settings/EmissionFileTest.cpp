// The emission file of the "Интерфейс" page: code, tab, value with its
// blanks removed; lines without a tab and blank lines.
#include <gtest/gtest.h>

#include "terminal/settings/InterfacePage.h"

namespace kestra::settings {
namespace {

TEST(EmissionFile, LinesBecomeEntriesOfTheMap)
{
    std::map<std::string, std::string> map{{"OLD", "1"}};
    const int count = ReadEmissionLines("  KDRE\t12 345\r\n"
                                        "\n"
                                        "   \n"
                                        "LONE CODE\n"
                                        "GRAN \t 7 7\n"
                                        "KDRE\t99\n"
                                        "\tLEAD\n",
                                        map);
    // Blank lines are neither kept nor counted; a leading tab is trimmed with the line.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(map,
              (std::map<std::string, std::string>{{"KDRE", "99"}, {"LONE CODE", ""}, {"GRAN", "77"}, {"LEAD", ""}}));
}

}  // namespace
}  // namespace kestra::settings
