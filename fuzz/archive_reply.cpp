// The downloader's side of the archive server's stream: frames cut off the
// received bytes by their announced length, each frame unpacked (plain or
// compressed data) and its data read as both replies the downloader waits
// for: the day list and a day's content.
#include <cstddef>
#include <cstdint>

#include "zivozarivid/Arch.h"
#include "zivozarivid/CpMsg.h"

using namespace kestra::zivozarivid;

namespace {

void ReadReplies(const Bytes& data)
{
    try {
        TRetArchID ids;
        ids.Unpack(data);
    } catch (const EUnpack&) {
    }
    try {
        TRetArchDownload day;
        day.Unpack(data);
    } catch (const EUnpack&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteView rest(data, size);
    while (!rest.empty()) {
        const std::int64_t want = TCpMsg::FrameLength(rest);
        if (want < 0 || !TCpMsg::IsComplete(rest)) break;
        const ByteView frame = rest.first(static_cast<std::size_t>(want));
        rest = rest.subspan(static_cast<std::size_t>(want));
        TCpMsg msg;
        try {
            msg.Unpack(frame);
        } catch (const EUnpack&) {
            continue;
        }
        ReadReplies(msg.Data);
    }
    // The bytes read as data with no frame around them.
    ReadReplies(Bytes(data, data + size));
    return 0;
}
