// The session record: session parameters read into its fields, the message
// stamps the settings hand over, the server list with advertised servers
// merged in, and what a reset clears.
#include <gtest/gtest.h>

#include "terminal/core/AutoBuffer.h"
#include "terminal/core/Net.h"
#include "terminal/core/ServerProbe.h"

using namespace kestra;

namespace {

// Drives CNet's record directly: parameter text goes straight into ApplyLoginAnswer, so the tests
// need no connection.
class Record : public CNet {
public:
    // The record alone keeps no server connection to ask.
    std::optional<std::string> RequestStoredSettings(const std::string&) override { return std::nullopt; }
    // Each call plays one complete login answer, given as key=value lines. The storage is built
    // anew every time and moved into the record, so whatever survives between two calls is held by
    // the record itself.
    void Answer(std::string_view lines)
    {
        CAutoBuffer buffer;
        buffer.Append(lines);
        CVarStorage parameters;
        parameters.LoadLines(buffer);
        ApplyLoginAnswer("", std::move(parameters));
    }
};

TEST(NetRecord, ParameterRules)
{
    // FaceValueType=3 alone also sets the repo rate type to 3, while an explicit RepoRateType=1
    // wins over it. A zero counts as not given, leaving 1 and 2. Of the version 1.2.3.4.5 only the
    // first four parts are kept. Repo access depends on MemberType: BROKR has it without a Repo
    // line, CLIEN gets it with Repo=1, and GUEST is refused even then.
    struct Case {
        std::string lines;
        int faceValueType;
        int repoRateType;
        bool repo;
        SVersion version;
    } cases[] = {
        {"FaceValueType=3\n", 3, 3, false, {}},
        {"FaceValueType=3\nRepoRateType=1\n", 3, 1, false, {}},
        {"RepoRateType=0\n", 1, 2, false, {}},
        {"FaceValueType=0\n", 1, 2, false, {}},
        {"MicexInterface=1.2.3.4.5\n", 1, 2, false, {1, 2, 3, 4}},
        {"MemberType=CLIEN\nRepo=1\n", 1, 2, true, {}},
        {"MemberType=SUBRK\nRepo=0\n", 1, 2, false, {}},
        {"MemberType=BROKR\n", 1, 2, true, {}},
        {"MemberType=GUEST\nRepo=1\n", 1, 2, false, {}},
    };
    for (const Case& c : cases) {
        // A new record per case, because some state outlives a login and would leak into the next
        // row.
        Record record;
        record.Answer(c.lines);
        const SSessionInfo info = record.GetInfo();
        EXPECT_EQ(info.faceValueType, c.faceValueType) << c.lines;
        EXPECT_EQ(info.repoRateType, c.repoRateType) << c.lines;
        EXPECT_EQ(info.repoAccess, c.repo) << c.lines;
        EXPECT_EQ(info.interfaceVersion, c.version) << c.lines;
    }
}

TEST(NetRecord, RightsReadInTheirOrderWithDefaults)
{
    // The expected array below is positional, so the two ends of the definition table are pinned
    // first.
    ASSERT_EQ(kUserRightDefs.front().name, "confirmtrans");
    ASSERT_EQ(kUserRightDefs.back().name, "right_sms_notifications");
    Record record;
    // Rights come out as 0 or 1, not as the raw number: the 2 and the -1 at the two ends both read
    // as 1.
    record.Answer("confirmtrans=2\nright_stop_orders=0\nright_sms_notifications=-1\nright_export=\n");
    EXPECT_EQ(record.GetUserRights(), (UserRights{1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1}));
}

TEST(NetRecord, BrokerTagPresenceOutlivesLaterLogins)
{
    Record record;
    record.Answer("BrokerTag=X\n");
    record.Answer("MemberType=CLIEN\n");
    // The tag's value follows the latest login, while the presence flag stays set once any login
    // has carried the tag.
    EXPECT_EQ(record.GetInfo().brokerTag, "");
    EXPECT_TRUE(record.GetInfo().brokerTagPresent);
}

TEST(NetRecord, MessageStampsFromLoginAndSettings)
{
    Record record;
    // Nothing of its own yet: the settings' stamp is taken.
    record.OfferMessageStamp(MessageStamp::User, "2024-01-02 10:00:00");
    EXPECT_EQ(record.GetMessageStamp(MessageStamp::User), "2024-01-02 10:00:00");
    EXPECT_EQ(record.GetMessageStamp(MessageStamp::System), std::nullopt);
    // The first login stamps every queue with the server's date and time.
    record.Answer("CurrentDate=2024-05-06\nCurrentTime=11:12:13\n");
    // User is included although it already holds the settings' stamp: one taken from settings
    // gives way to the first login.
    for (MessageStamp which : {MessageStamp::System, MessageStamp::User, MessageStamp::Broadcast})
        EXPECT_EQ(record.GetMessageStamp(which), "2024-05-06 11:12:13");
    // A stamp of its own is kept against the settings' and a later login's.
    record.OfferMessageStamp(MessageStamp::System, "2020-01-01 00:00:00");
    record.Answer("CurrentDate=2025-01-01\nCurrentTime=00:00:00\n");
    EXPECT_EQ(record.GetMessageStamp(MessageStamp::System), "2024-05-06 11:12:13");
    // A reset marks them to be taken afresh.
    record.AddMessageLine(MessageQueueKind::General, "line");
    record.SetServerTime("10:00:00");
    record.Reset();
    EXPECT_EQ(record.GetServerTime(), "");
    {
        // The queues and the last message are read under the session lock, and the inner block
        // releases it before the next login is applied.
        std::lock_guard lock(record.SessionLock());
        EXPECT_TRUE(record.Queue(MessageQueueKind::General).lines.empty());
        EXPECT_TRUE(record.Queue(MessageQueueKind::General).firstLine);
        EXPECT_EQ(record.Queue(MessageQueueKind::Broadcast).lastStamp, "");
        EXPECT_EQ(record.LastMessage(), "");
    }
    // The same answer that was ignored before the reset is now accepted.
    record.Answer("CurrentDate=2025-01-01\nCurrentTime=00:00:00\n");
    EXPECT_EQ(record.GetMessageStamp(MessageStamp::Broadcast), "2025-01-01 00:00:00");
}

TEST(NetRecord, AdvertisedServersMergeIntoGroups)
{
    Record record;
    record.SetServerList({{"B", kServerGroupMain, {"b:1"}}});
    // Covers the entry forms: an extra fourth field is ignored, a2:2 joins the existing main group
    // A despite its reserve flag, b:1 is already listed and is not doubled, and an entry without
    // an address is dropped.
    ForEachAdvertisedServer("a1:1|A|0|extra,a2:2|A|1,c:3||1,b:1|B|0,|A|0",
                            [&](const std::string& address, const std::string& group, bool reserve) {
                                record.AddServer(group, address, reserve);
                            });
    const std::vector<SServerGroup> expected = {
        {"B", kServerGroupMain, {"b:1"}},
        {"A", kServerGroupMain, {"a1:1", "a2:2"}},
        {"", kServerGroupReserve, {"c:3"}},
    };
    EXPECT_EQ(record.GetServerList(), expected);
    // An unnamed entry joins no group, unless the same address is already there.
    record.AddServer("", "c:3", false);
    record.AddServer("", "d:4", true);
    // Three groups after the merge, none added for the known c:3, and one new for d:4.
    EXPECT_EQ(record.GetServerGroupCount(), 4u);
}

TEST(NetRecord, CurrentServer)
{
    Record record;
    record.SetServerList({{"A", kServerGroupMain, {"a:1", "a:2"}}, {"B", kServerGroupReserve, {"b:1"}}});
    // The position starts at the first server of the first group.
    EXPECT_EQ(record.GetCurrentServer(), "a:1");
    record.SetCurrentPosition({0, 1});
    EXPECT_EQ(record.GetCurrentServer(), "a:2");
    // A negative position means no current server and yields an empty string.
    record.SetCurrentPosition({-1, -1});
    EXPECT_EQ(record.GetCurrentServer(), "");
    record.ClearServerList();
    // Clearing the list also moves the group index from -1 back to 0, yet with no servers left the
    // address stays empty.
    EXPECT_EQ(record.GetCurrentPosition().group, 0);
    EXPECT_EQ(record.GetCurrentServer(), "");
    // At most seven characters of the name are kept before the five zeros; a shorter name is not
    // padded, so "ab" gives seven characters in all.
    EXPECT_EQ(CNet::MakeClientId("abcdefghij"), "abcdefg00000");
    EXPECT_EQ(CNet::MakeClientId("ab"), "ab00000");
}

}  // namespace
