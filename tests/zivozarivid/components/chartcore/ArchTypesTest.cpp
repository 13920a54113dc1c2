/*
 * Pins the chart's constant tables, the period-to-length conversion, the comparison of series
 * identity and the default settings to literal values. The tables are parallel arrays: one index
 * picks a code and its name or length, so their entries must keep the same order. Russian names
 * are compared as Windows-1251 text, which is why the literals here go through W first.
 */
#include "zivozarivid/components/chartcore/ArchTypes.h"

#include <gtest/gtest.h>

#include "platform/Cp1251.h"

namespace kestra::components {
namespace {

TEST(ArchTypes, PeriodTablesInOrder)
{
    struct Row {
        std::int32_t code;
        const char* en;
        const char* ru;
    };
    // A code is not a number of minutes: 5 stands for one minute and 30 for fifteen.
    const Row rows[] = {{0, "Ticks", "Тиковый"},      {1, "1 second", "1 секунда"},   {5, "1 minute", "1 минута"},
                        {10, "5 minutes", "5 минут"}, {30, "15 minutes", "15 минут"}, {50, "30 minutes", "30 минут"},
                        {60, "1 hour", "1 час"},      {120, "1 day", "1 день"}};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(kPeriodCodes[i], rows[i].code) << i;
        EXPECT_EQ(kPeriodNamesEn[i], rows[i].en) << i;
        EXPECT_EQ(kPeriodNamesRu[i], W(rows[i].ru)) << i;
    }
    // Windows-1251 bytes, not UTF-8: "1 час" is five bytes.
    EXPECT_EQ(kPeriodNamesRu[6], std::string("1 \xF7\xE0\xF1"));
}

TEST(ArchTypes, ShortPeriodListHasNoSecond)
{
    const std::int32_t codes[] = {0, 5, 10, 30, 50, 60, 120};
    const char* names[] = {"Ticks", "1 minute", "5 minutes", "15 minutes", "30 minutes", "1 hour", "1 day"};
    // Ticks have length 1 here, while PeriodToMilliseconds gives 1000 for the same code; a day is
    // 0 in both.
    const std::int64_t lengths[] = {1, 60000, 300000, 900000, 1800000, 3600000, 0};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(kPeriodCodesNoSecond[i], codes[i]);
        EXPECT_EQ(kPeriodNamesNoSecond[i], names[i]);
        EXPECT_EQ(kPeriodLengthsNoSecond[i], lengths[i]);
    }
}

TEST(ArchTypes, LineTypeNames)
{
    const char* names[] = {"Линия", "Бары", "Свечи", "Объём"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(kLineTypeCodes[i], static_cast<std::int8_t>(i));
        EXPECT_EQ(kLineTypeNames[i], W(names[i]));
    }
}

TEST(ArchTypes, PeriodToMilliseconds)
{
    // Codes in no table, such as 2, 15 or a negative one, give 0 just as the day does, so a caller
    // must rule out 0 before dividing by the result.
    const std::pair<std::int32_t, std::int64_t> cases[] = {{0, 1000},    {1, 1000},     {5, 60000},    {10, 300000},
                                                           {30, 900000}, {50, 1800000}, {60, 3600000}, {120, 0},
                                                           {-1, 0},      {2, 0},        {15, 0},       {INT32_MIN, 0}};
    for (const auto& [code, ms] : cases)
        EXPECT_EQ(PeriodToMilliseconds(code), ms) << code;
}

TEST(ArchTypes, SeriesIdentityIgnoresDisplayTextOnly)
{
    // The second field is the display text and is left out of the comparison; a difference in one
    // of the other three, even in the case of the code, makes another series.
    const TSec base{"SBER", "Sber", "TQBR", "MICEX"};
    EXPECT_TRUE(SameSec(base, TSec{"SBER", "other", "TQBR", "MICEX"}));
    EXPECT_FALSE(SameSec(base, TSec{"sber", "Sber", "TQBR", "MICEX"}));
    EXPECT_FALSE(SameSec(base, TSec{"SBER", "Sber", "EQBR", "MICEX"}));
    EXPECT_FALSE(SameSec(base, TSec{"SBER", "Sber", "TQBR", "RTS"}));
    TTrendSettings s;
    static_cast<TSec&>(s) = base;
    EXPECT_TRUE(SameSec(s, base));
}

TEST(ArchTypes, DefaultSettings)
{
    const TTrendSettings s;
    EXPECT_TRUE(s.Code.empty() && s.CodeView.empty() && s.Board.empty() && s.Adp.empty());
    EXPECT_EQ(s.TimeBegin.GetValue(), 0);
    EXPECT_EQ(s.TimeEnd.GetValue(), 0);
    EXPECT_EQ(s.UseTimeBegin, 0);
    EXPECT_EQ(s.UseTimeEnd, 0);
    EXPECT_EQ(s.LineType, 0);
    EXPECT_EQ(s.Type, 0);
}

}  // namespace
}  // namespace kestra::components
