// The assembled terminal started with "senddump" naming a crash report of
// its program folder: the login sends it to the server as "crash_report"
// with the file in Base64, and the file is deleted, so it goes once.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/shell/AssembledShell.h"

namespace kestra::shell {
namespace {

using kestra::ui::test::WaitFor;

const std::string kReport = "broker_crash_4321.dmp";
const std::string kBytes("dump\x00\x01\xFFreport", 13);
const std::string kBase64 = "ZHVtcAAB/3JlcG9ydA==";  // the bytes above, standard Base64 with "=" padding

struct CrashReportAtLogin : AssembledShell {
    void SetUp() override
    {
        beforeLogin_ = [] { kestra::test::WriteFile(kReport, kBytes); };
        extraArgs_ = {"/senddump", kReport};
        AssembledShell::SetUp();
    }
};

TEST_F(CrashReportAtLogin, TheNamedReportIsSentOnceAndDeleted)
{
    const auto sent = [&] {
        std::size_t n = 0;
        for (const std::string& text : server_->CommandTexts())
            if (text.find("\"crash_report\"") != std::string::npos &&
                text.find("\"" + kBase64 + "\"") != std::string::npos)
                ++n;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return sent() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(dir_ / kReport); }));
}

}  // namespace
}  // namespace kestra::shell
