// The server choice: the entries in profile order, the entry selected on
// opening and what OK does to the session.
#include <gtest/gtest.h>

#include "terminal/settings/ServerChoice.h"

namespace kestra::settings {
namespace {

// The tests steer the session through its public fields. SwitchTo only records the pair it is
// given, so the current group and address stay as a test set them even after a switch.
class FakeChoiceSession : public IServerChoiceSession {
public:
    std::vector<SServerGroup> ServerGroups() const override { return groups; }
    int CurrentGroup() const override { return group; }
    int CurrentAddress() const override { return address; }
    bool IsConnected() const override { return connected; }
    void SwitchTo(int g, int a) override { switched.emplace_back(g, a); }

    // Flattened, these groups give three entries as (group, address): 0 is (0,0), 1 is (0,1), 2 is
    // (1,0). The indexes expected below rest on this layout.
    std::vector<SServerGroup> groups{{"", 0, {"a", "b:1000"}}, {"", 1, {"c"}}};
    int group = -1;
    int address = -1;
    bool connected = true;
    std::vector<std::pair<int, int>> switched;
};

TEST(ServerChoice, EveryAddressOfEveryGroupInProfileOrder)
{
    FakeChoiceSession s;
    const auto entries = ServerChoiceEntries(s.groups);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].text, "b:1000");
    // The address index restarts in each group, so "c" is address 0 of group 1.
    EXPECT_EQ((std::pair{entries[2].group, entries[2].address}), (std::pair{1, 0}));
}

TEST(ServerChoice, OpensOnTheEntryAfterTheCurrentOne)
{
    FakeChoiceSession s;
    const auto entries = ServerChoiceEntries(s.groups);
    const struct {
        // From (1,0), the last entry, the choice wraps to 0; a position that matches no entry,
        // such as (5,5), also gives 0.
        int group, address, selected;
    } cases[] = {{0, 0, 1}, {0, 1, 2}, {1, 0, 0}, {-1, -1, 0}, {5, 5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(InitialServerChoice(entries, c.group, c.address), c.selected) << c.group << ":" << c.address;
    EXPECT_EQ(InitialServerChoice({}, 0, 0), -1);
}

TEST(ServerChoice, OkSwitchesUnlessAlreadyConnectedThere)
{
    FakeChoiceSession s;
    s.group = 0;
    s.address = 1;
    const auto entries = ServerChoiceEntries(s.groups);
    EXPECT_EQ(ApplyServerChoice(s, entries, -1), ServerChoiceOutcome::NoSelection);
    EXPECT_EQ(ApplyServerChoice(s, entries, 1), ServerChoiceOutcome::AlreadyConnected);
    EXPECT_TRUE(s.switched.empty());
    EXPECT_EQ(ApplyServerChoice(s, entries, 2), ServerChoiceOutcome::Switched);
    // The fake still stands at (0,1), so entry 1 differs from the AlreadyConnected case above only
    // by the lost connection.
    s.connected = false;
    EXPECT_EQ(ApplyServerChoice(s, entries, 1), ServerChoiceOutcome::Switched);
    EXPECT_EQ(s.switched, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}}));
}

}  // namespace
}  // namespace kestra::settings
