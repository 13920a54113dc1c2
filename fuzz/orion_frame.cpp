// The frame reader as the terminal's socket drives it: bytes arrive in
// pieces of any size, each completed frame is unpacked (checksum, inflation)
// and its lines read off as an answer would be.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "terminal/core/NetCmd.h"
#include "terminal/core/OrionReq.h"

using namespace kestra;

namespace {

void ReadFrame(CROrionReq& frame)
{
    if (!frame.Unpack()) {
        // A failure sticks.
        if (frame.Unpack()) __builtin_trap();
        return;
    }
    std::string line;
    while (ReadAnswerLine(frame, line)) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // The first byte chooses the size of the pieces the socket hands over.
    const std::size_t piece = (data[0] % 16) + 1;
    ++data;
    --size;
    // The reader makes room for an announced body at once. A body longer
    // than the whole input can never complete in this run, so the input's
    // size is the limit: a larger one would only buy zeroed memory, and a
    // length over it still takes the refusal path.
    COrionFrameReader reader(static_cast<std::uint32_t>(size));
    while (size > 0) {
        if (!reader.HasFrame()) reader.SetFrame(CROrionReq::Create());
        const std::size_t take = std::min({size, piece, reader.Missing()});
        if (take != 0) std::memcpy(reader.Destination(), data, take);
        data += take;
        size -= take;
        OrionReqPtr frame;
        const COrionFrameReader::Result r = reader.Commit(take, &frame);
        if (r == COrionFrameReader::Result::Refused) break;
        if (r == COrionFrameReader::Result::Frame) ReadFrame(*frame);
    }
    return 0;
}
