// Helpers for tests that talk to the Orion link from a loopback peer: frames
// read off and written to a blocking socket, a port that refuses, and waits.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "terminal/core/OrionReq.h"

namespace kestra::test {

// Reads the frames a client sends, one payload at a time.
class PeerFrameReader {
public:
    explicit PeerFrameReader(int fd) : fd_(fd) {}
    // The next frame's payload; false when the stream ended first.
    bool Next(std::string& payload);

private:
    int fd_;
    COrionFrameReader reader_;
    std::deque<std::string> ready_;
};

// Writes the payload as one frame.
bool SendFrame(int fd, std::string_view payload);
// A loopback port where nothing listens.
std::uint16_t RefusedPort();
// Polls until the condition holds; false after ten seconds.
bool WaitFor(const std::function<bool()>& done);

}  // namespace kestra::test
