// The clocks an order file reader waits by, set by a test; the file itself
// is looked at as it is.
#pragma once
#include <chrono>

#include "platform/FileIdentity.h"
#include "terminal/orders/OrderFileReader.h"

namespace kestra::orders::test {

class TestFileWatch final : public FileWatch {
public:
    platform::FileIdentity Look(int fd) const override
    {
        ++looks;
        return platform::IdentityOfOpen(fd);
    }
    std::chrono::system_clock::time_point Now() const override { return now; }
    std::chrono::steady_clock::time_point Steady() const override { return steady; }
    // Both clocks go on by the same time.
    void Pass(std::chrono::milliseconds time)
    {
        now += time;
        steady += time;
    }

    std::chrono::system_clock::time_point now;
    std::chrono::steady_clock::time_point steady;
    mutable int looks = 0;  // how often the file was looked at
};

}  // namespace kestra::orders::test
