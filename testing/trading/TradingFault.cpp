/*
 * Builds the bytes of a deliberately broken answer, one switch branch per fault, from the good
 * frame or in place of it. The caller sends out.bytes and heeds silenceAfter.
 */
#include "testing/trading/TradingFault.h"

#include "terminal/core/OrionReq.h"

namespace kestra::testing {

FaultyAnswer FaultyFrames(TradingFault fault, const std::string& answerFrame)
{
    FaultyAnswer out;
    switch (fault) {
    case TradingFault::Garbage: {
        // Flags: compressed, one-byte prefix, one-byte length; prefix 50, then noise.
        const std::string body = std::string(1, '\x32') + "this is no zlib stream";
        // The length counts the prefix byte too: 1 + 22 = 23, which fits the single length byte.
        out.bytes = std::string(1, static_cast<char>(kOrionCompressFlag | (1 << 5) | 1)) +
                    static_cast<char>(body.size()) + body;
        break;
    }
    case TradingFault::HalfFrame:
        out.bytes = answerFrame.substr(0, answerFrame.size() / 2);
        // Later bytes on the connection would be read as the rest of this frame.
        out.silenceAfter = true;
        break;
    case TradingFault::BadChecksum: {
        // The same payload packed with a checksum, then the checksum's low byte flipped.
        CROrionReq frame;
        std::string payload;
        std::vector<OrionReqPtr> frames;
        COrionFrameReader reader;
        reader.Feed(answerFrame.data(), answerFrame.size(), frames);
        if (!frames.empty() && frames.front()->Unpack()) payload = std::string(frames.front()->View());
        // A frame that cannot be unpacked, or whose payload is empty, is replaced by a short
        // stand-by text, so there is still a checksum to change.
        out.bytes = PackOrionFrame(payload.empty() ? std::string("OKK\n") : payload, false, true);
        const std::size_t lengthBytes =
            OrionWidthBytes(static_cast<std::uint8_t>(out.bytes[0]) & kOrionLengthWidthMask);
        // The checksum follows the flag byte and the length, at index 2 for a one-byte length. XOR
        // with a nonzero value is sure to change the byte.
        out.bytes[1 + lengthBytes] = static_cast<char>(out.bytes[1 + lengthBytes] ^ 0x5A);
        break;
    }
    case TradingFault::Unsolicited: out.bytes = answerFrame + PackOrionFrame("STRAY ANSWER\n"); break;
    }
    return out;
}

}  // namespace kestra::testing
