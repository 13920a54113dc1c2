#include "terminal/core/StoredSettings.h"

#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <string>

namespace kestra {
namespace {

// A stored value not taken is named by why: not a number, outside the page's
// limits, or a refresh period that is not 0 but rounds to 0 ms, which the
// connection page shows as "Не обновлять" (the limits allow it, the rounding
// does not).
TEST(StoredValueNote, NamesWhyTheValueWasNotTaken)
{
    constexpr StoredSetting period{"RefreshTime", SettingType::Seconds, 0, 300000, 1000};
    constexpr StoredSetting width{"PriceSize", SettingType::Integer, 0, 100, 40};
    const struct {
        StoredSetting setting;
        const char* text;
        double value;
        const char* why;
    } cases[] = {
        {period, "0.0004", 1000,
         "округляется до 0 мс, а 0 мс означает \"Не обновлять\", взято значение по умолчанию 1"},
        {period, "1e-4", 1000, "округляется до 0 мс, а 0 мс означает \"Не обновлять\", взято значение по умолчанию 1"},
        {period, "-0.0004", 1000, "вне пределов от 0 до 300, взято значение по умолчанию 1"},
        {period, "300.001", 1000, "вне пределов от 0 до 300, взято значение по умолчанию 1"},
        {period, "1,5", 1000, "не является числом, взято значение по умолчанию 1"},
        {width, "101", 40, "вне пределов от 0 до 100, взято значение по умолчанию 40"},
        {width, "4x", 40, "не является числом, взято значение по умолчанию 40"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> notes;
        const StoredValue read = ReadStoredValue(c.setting, std::string(c.text), "MainWindow1", &notes);
        EXPECT_EQ(read.value, c.value) << c.text;
        EXPECT_TRUE(Untaken(read.how)) << c.text;
        ASSERT_EQ(notes.size(), 1u) << c.text;
        EXPECT_EQ(notes[0], W("Настройки: значение \"") + c.text + W("\" параметра ") + std::string(c.setting.key) +
                                W(" [MainWindow1] ") + W(c.why))
            << cp1251::ToUtf8(notes[0]);
    }
    // A period that rounds to a whole millisecond, and 0 itself, are taken.
    for (const auto& [text, ms] : {std::pair{"0.0005", 1.0}, std::pair{"0", 0.0}, std::pair{"0.0015", 2.0}}) {
        std::vector<std::string> notes;
        const StoredValue read = ReadStoredValue(period, std::string(text), "MainWindow1", &notes);
        EXPECT_EQ(read.how, StoredRead::Taken) << text;
        EXPECT_EQ(read.value, ms) << text;
        EXPECT_TRUE(notes.empty()) << text;
    }
}

}  // namespace
}  // namespace kestra
