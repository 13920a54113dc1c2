// The terminal and the downloader pass times to each other on the command
// line: both must encode a date the same way.
#include "terminal/core/Time64.h"
#include "zivozarivid/Time64.h"
#include "zivozarivid/vcl/DateTime.h"

#include <gtest/gtest.h>

namespace {

struct Stamp {
    int y, mo, d, h, mi, s, ms;
    std::int64_t expected;
};

TEST(SharedTime, TerminalAndDownloaderAgree)
{
    for (const Stamp& c : {Stamp{2000, 1, 1, 0, 0, 0, 0, 0}, Stamp{2009, 3, 5, 12, 34, 56, 789, 289571696789},
                           Stamp{2024, 3, 5, 14, 7, 9, 42, 762962829042}, Stamp{2000, 2, 29, 23, 59, 59, 999, -1},
                           Stamp{2100, 3, 1, 0, 0, 1, 0, -1}}) {
        CTime64 t;
        t.SetParts(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
        if (c.expected >= 0) {
            EXPECT_EQ(t.GetValue(), c.expected);
        }
        auto z = kestra::zivozarivid::Time64::FromValue(t.GetValue());
        std::int32_t y = 0;
        std::uint8_t mo = 0, d = 0, h = 0, mi = 0, s = 0;
        std::uint16_t ms = 0;
        z.Decode(&y, &mo, &d, &h, &mi, &s, &ms);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(mo, c.mo);
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(mi, c.mi);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(ms, c.ms);
    }
}

}  // namespace
