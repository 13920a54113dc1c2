// The broken answers the trading-server double sends on purpose, for the
// session tests: what a faulty server, a bad line or a confused peer puts on
// the wire in place of a command's answer frame.
#pragma once
#include <string>

namespace kestra::testing {

enum class TradingFault {
    Garbage,      // a well-framed answer whose compressed body is not zlib data
    HalfFrame,    // the first half of the answer frame, then silence on that connection
    BadChecksum,  // the answer frame with its checksum changed
    Unsolicited,  // the answer, then a second frame that answers nothing
};

struct FaultyAnswer {
    std::string bytes;
    bool silenceAfter = false;  // the connection answers nothing more
};

// The bytes to send instead of `answerFrame` (the packed answer).
FaultyAnswer FaultyFrames(TradingFault fault, const std::string& answerFrame);

}  // namespace kestra::testing
