// The data store as the main frame sees it.
#include <gtest/gtest.h>

#include "terminal/core/AutoBuffer.h"
#include "terminal/shell/MainFrameRules.h"
#include "terminal/shell/ShellDataStore.h"

namespace kestra::shell {
namespace {

class ServerTable final : public CTableProcess {
public:
    explicit ServerTable(std::string_view name) { SetTableName(name); }
    int GetKind() const override { return 1; }
};

TEST(ShellDataStore, QuietServerTablesAreRenotifiedOncePerPeriod)
{
    ShellDataStore data(std::make_unique<CDataStorage>());
    data.Store().AddTable(std::make_shared<ServerTable>("DEALS"));
    data.Store().AddTable(std::make_shared<CTableProcess>());  // not a server table
    auto released = std::make_shared<ServerTable>("ORDERS");
    released->SetReleaseOnNextUpdate(true);
    data.Store().AddTable(released);
    const SteadyTime now = std::chrono::steady_clock::now() + kQuietTableTime * 2;
    EXPECT_EQ(RenotifyQuietTables(data, now), 1);
    EXPECT_EQ(RenotifyQuietTables(data, now), 0);
    EXPECT_EQ(RenotifyQuietTables(data, now + kQuietTableTime * 2), 1);
}

TEST(ShellDataStore, PollTimeAndSchemes)
{
    ShellDataStore data(std::make_unique<CDataStorage>());
    EXPECT_FALSE(data.PollSendTime().has_value());
    EXPECT_FALSE(data.FirstSchemeId().has_value());
    data.Store().SendPoll();
    EXPECT_TRUE(data.PollSendTime().has_value());
    EXPECT_TRUE(data.TakePollSendTime().has_value());
    EXPECT_FALSE(data.PollSendTime().has_value());
    CAutoBuffer answer;
    answer.Append(std::string_view("schemes\n7^First^d\n8^Second^d\n\x02\n"));
    data.Store().LoadReferenceTables(answer);
    EXPECT_EQ(data.FirstSchemeId(), "7");
    EXPECT_EQ(data.Session(), nullptr);
}

}  // namespace
}  // namespace kestra::shell
