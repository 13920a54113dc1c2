#include "terminal/shell/LoginUpdateCheck.h"

#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/testing/FakeServices.h"
#include "tests/terminal/shell/ShellFakes.h"

namespace {

using namespace kestra::shell;
namespace ui = kestra::ui;

class VersionedSettings : public kestra::shell::testing::FakeSettingsStore {
public:
    std::string ProductVersion() const override { return "7.0.0.0"; }
};

struct UpdateCheckTest : ::testing::Test {
    UpdateCheckParts Parts()
    {
        return {boxes, settings,
                [this](const std::string& url) {
                    urls.push_back(url);
                    return true;
                },
                [this] { ++closes; },
                [] {
                    return kestra::platform::CivilDate{2024, 3, 1};
                }};
    }
    kestra::UpdateParameters Offer(bool mandatory)
    {
        kestra::UpdateParameters p;
        p.latestVersion = "8.0.0.0";
        if (mandatory) p.requiredVersion = "8.0.0.0";
        p.setupUrl = "https://example.com/setup";
        return p;
    }
    ui::testing::FakeMessageBoxService boxes;
    VersionedSettings settings;
    std::vector<std::string> urls;
    int closes = 0;
};

TEST_F(UpdateCheckTest, AcceptedOfferOpensTheAddressAndKeepsTheReminder)
{
    auto parts = Parts();
    boxes.Script(ui::IDYES, false);
    EXPECT_TRUE(RunUpdateCheck(parts, Offer(false), true));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].checkText, W("Напоминать при каждом запуске"));
    EXPECT_NE(boxes.calls[0].text.find("8.0.0.0"), std::string::npos);
    EXPECT_EQ(urls, (std::vector<std::string>{"https://example.com/setup"}));
    EXPECT_EQ(settings.machine["Startup/NotifyAlways"], "0");
    EXPECT_EQ(settings.machine["Startup/LastNotifyVersion"], "8.0.0.0");
    EXPECT_EQ(closes, 0);
}

TEST_F(UpdateCheckTest, DeclinedMandatoryUpdateAsksThenClosesTheTerminal)
{
    auto parts = Parts();
    boxes.Script(ui::IDNO);   // the offer
    boxes.Script(ui::IDNO);   // not sure: the offer again
    boxes.Script(ui::IDNO);   // the offer
    boxes.Script(ui::IDYES);  // sure
    EXPECT_TRUE(RunUpdateCheck(parts, Offer(true), true));
    EXPECT_EQ(boxes.calls.size(), 4u);
    EXPECT_EQ(boxes.calls[1].text, kestra::update_text::MandatoryCancelQuestion());
    EXPECT_TRUE(urls.empty());
    EXPECT_EQ(closes, 1);
}

TEST_F(UpdateCheckTest, SameVersionOffersNothing)
{
    auto parts = Parts();
    kestra::UpdateParameters p;
    p.latestVersion = "7.0.0.0";
    EXPECT_FALSE(RunUpdateCheck(parts, p, true));
    EXPECT_TRUE(boxes.calls.empty());
}

}  // namespace
