/*
 * Checks the builders and readers behind the terminal's JSON requests by calling them directly on
 * values, with no session or thread involved. A filled SystemInfo goes through
 * BuildSystemInfoJson, and FormatJsonRequest puts a byte count line before a document's text.
 * ParseJsonText is the way back from text to a value, and reports refusal as an empty optional.
 * CollectSystemInfo reads the real machine, so its test fixes exact values just for what comes
 * from the screen source.
 */
#include <gtest/gtest.h>

#include <json/value.h>

#include "platform/Cp1251.h"
#include "terminal/core/JsonDocs.h"

namespace kestra {
namespace {

class TwoScreens : public ScreenInfoSource {
public:
    std::vector<DisplaySize> Screens() const override { return {{1920, 1080}, {1280, 1024}}; }
    std::string ThemeName() const override { return W("Тема"); }
};

TEST(SystemInfoJson, HoldsExactlyTheMembersWithTheirTypes)
{
    SystemInfo info;
    info.os = "Linux 6.1.0";
    info.memory = 15934;
    info.displays = 1;
    info.resolution = "1920x1080";
    info.macAddresses = "00:11:22:33:44:55";
    const Json::Value doc = BuildSystemInfoJson(info);
    // jsoncpp returns member names sorted, so the expected list is alphabetical, and comparing
    // whole lists catches an extra member as well as a missing one.
    EXPECT_EQ(doc.getMemberNames(), (std::vector<std::string>{"dotnet", "mac_addr", "memory_mb", "msg", "num_displays",
                                                              "os", "resolution", "theme"}));
    EXPECT_EQ(doc["msg"].asString(), "system_info");
    EXPECT_EQ(doc["os"].asString(), "Linux 6.1.0");
    EXPECT_TRUE(doc["memory_mb"].isInt());
    EXPECT_EQ(doc["memory_mb"].asInt(), 15934);
    EXPECT_TRUE(doc["num_displays"].isInt());
    EXPECT_EQ(doc["resolution"].asString(), "1920x1080");
    EXPECT_EQ(doc["mac_addr"].asString(), "00:11:22:33:44:55");
    // The theme was never set, yet it has to be an empty string and not null. asString gives ""
    // for null too, so the type needs its own check.
    EXPECT_TRUE(doc["theme"].isString());
    EXPECT_EQ(doc["theme"].asString(), "");
    EXPECT_EQ(doc["dotnet"].asString(), "");
}

TEST(SystemInfoJson, CollectsFromTheMachineAndTheWindowLayer)
{
    const TwoScreens screens;
    const SystemInfo info = CollectSystemInfo(&screens);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(info.os.rfind("Linux ", 0), 0u);
    EXPECT_GT(info.memory, 0);
    EXPECT_EQ(info.displays, 2);
    EXPECT_EQ(info.resolution, "1920x1080; 1280x1024");
    EXPECT_FALSE(info.macAddresses.empty());
    EXPECT_TRUE(info.dotnetVersions.empty());
    // Texts travel as UTF-8.
    EXPECT_EQ(BuildSystemInfoJson(info)["theme"].asString(), "Тема");

    // A null source stands for no window layer: it must give zero screens and empty texts, not a
    // crash.
    const SystemInfo bare = CollectSystemInfo(nullptr);
    EXPECT_EQ(bare.displays, 0);
    EXPECT_EQ(bare.resolution, "");
    EXPECT_EQ(bare.theme, "");
}

NetworkAdapter Adapter(int type, unsigned char first, unsigned char last)
{
    NetworkAdapter a;
    a.type = type;
    // Eight bytes are filled but six are printed, so an EE in the result would mean the length was
    // overrun. The first byte decides pass 1, and the last one tells adapters apart.
    a.address = {first, 0x11, 0x22, 0x33, 0x44, last, 0xEE, 0xEE};
    return a;
}

TEST(MacAddresses, ThreePassesAtMostFive)
{
    using Adapters = std::vector<NetworkAdapter>;
    struct Case {
        std::optional<Adapters> adapters;
        std::string expected;
    };
    Adapters six;
    for (unsigned char i = 1; i <= 6; ++i)
        six.push_back(Adapter(kAdapterEthernet, 0xA0, i));
    // Passes run in order and stop at the first that finds something. In the fourth case pass 1
    // finds the wireless adapter at 0x10, the lowest start it takes, so the wired one at 0x02 is
    // left out although pass 2 would accept it.
    const Case cases[] = {
        {std::nullopt, "00:00:00:00:00:00"},
        {Adapters{}, "00:00:00:00:00:00"},
        {six, "A0:11:22:33:44:01; A0:11:22:33:44:02; A0:11:22:33:44:03; A0:11:22:33:44:04; A0:11:22:33:44:05"},
        // Pass 1 skips addresses starting below 0x10 and other adapters.
        {Adapters{Adapter(kAdapterEthernet, 0x02, 1), Adapter(kAdapterOther, 0xA0, 2),
                  Adapter(kAdapterWireless, 0x10, 3)},
         "10:11:22:33:44:03"},
        // Pass 2: any wired or wireless adapter.
        {Adapters{Adapter(kAdapterOther, 0xA0, 1), Adapter(kAdapterEthernet, 0x02, 2)}, "02:11:22:33:44:02"},
        // Pass 3: any adapter.
        {Adapters{Adapter(kAdapterOther, 0xA0, 1), Adapter(kAdapterOther, 0x00, 2)},
         "A0:11:22:33:44:01; 00:11:22:33:44:02"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMacAddresses(c.adapters), c.expected);
}

TEST(JsonRequestText, CountsTheBytesOfTheUtf8Text)
{
    Json::Value doc(Json::objectValue);
    doc["msg"] = "x";
    // {"msg":"x"} is 11 bytes; neither the line feed after the count nor the final one is counted.
    EXPECT_EQ(FormatJsonRequest(doc), "j11\n{\"msg\":\"x\"}\n");
    doc["text"] = cp1251::ToUtf8(W("Да"));
    // The added member takes 14 bytes, as each Cyrillic letter is two in UTF-8: 11 + 14 = 25.
    // Counting characters would give 23.
    EXPECT_EQ(FormatJsonRequest(doc), "j25\n{\"msg\":\"x\",\"text\":\"Да\"}\n");
    EXPECT_EQ(WriteJsonText(Json::Value(Json::objectValue)), "{}");
}

// The answers are read by the reader's ordinary rules, comments included;
// a document that is not JSON at all is refused.
TEST(JsonRequestText, OrdinaryParseReadsCommentsAndRefusesBrokenDocuments)
{
    for (const char* good : {"{\"get\":\"SMS_SENT\"}", "{/* c */ \"get\": \"SMS_SENT\" // c\n}",
                             "{\"get\":\"SMS_SENT\",}", "{\"get\":\"SMS_SENT\"} trailing"}) {
        const auto value = ParseJsonText(good);
        ASSERT_TRUE(value.has_value()) << good;
        EXPECT_EQ((*value)["get"].asString(), "SMS_SENT") << good;
    }
    for (const char* bad : {"{'get':'x'}", "{\"a\":1", "", "get"})
        EXPECT_FALSE(ParseJsonText(bad).has_value()) << bad;
}

TEST(JsonRequestText, NestingPastTheReadersDepthIsRefusedNotThrown)
{
    for (const char open : {'[', '{'}) {
        std::string deep;
        for (int i = 0; i < 1500; ++i)
            deep += open == '[' ? "[" : "{\"a\":";
        // jsoncpp throws once nesting passes its stack limit, 1000 by default, and 1500 levels go
        // beyond it. The exception must end inside ParseJsonText and come out as an empty result.
        EXPECT_NO_THROW(EXPECT_FALSE(ParseJsonText(deep).has_value())) << open;
    }
    // Nesting well inside the limit still reads.
    std::string nested(100, '[');
    nested += std::string(100, ']');
    EXPECT_TRUE(ParseJsonText(nested).has_value());
}

}  // namespace
}  // namespace kestra
