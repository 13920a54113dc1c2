// Throughput of Orion frame packing and unpacking beside plain zlib and memcpy
// of the same bytes (the ceiling), for small, medium and large bodies.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/core/OrionReq.h"

using namespace kestra;

namespace {

// Text that compresses like the server's table answers: repeated fields with
// changing numbers.
std::string Body(std::size_t n)
{
    std::string s;
    // The loop may overshoot n by less than one line. A line has at most 22 characters (10 of
    // fixed text, 5 digits, a tab, up to 5 digits and the line feed), so 64 spare bytes avoid a
    // reallocation.
    s.reserve(n + 64);
    for (unsigned i = 0; s.size() < n; ++i)
        s += "SBER\tTQBR\t" + std::to_string(25000 + (i * 37) % 900) + "\t" + std::to_string(i * 13 % 100000) + "\n";
    s.resize(n);
    return s;
}

// The count is that of the uncompressed body in both directions, so the speeds of plain, packed
// and copied runs can be compared whatever the size on the wire.
void SetBytes(benchmark::State& state, std::size_t n)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// One flag turns on both compression and the checksum. The frame is built inside the loop, so its
// construction, filling and destruction belong to the measured time.
void Pack(benchmark::State& state, bool compressed)
{
    const std::string body = Body(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        CROrionReq frame;
        frame.Append(body);
        frame.SetCompress(compressed);
        frame.SetChecksum(compressed);
        frame.Pack();
        benchmark::DoNotOptimize(frame.GetReadPtr());
    }
    SetBytes(state, body.size());
}

void Unpack(benchmark::State& state, bool compressed)
{
    const std::string body = Body(static_cast<std::size_t>(state.range(0)));
    // The wire bytes are packed once, outside the timing. Each iteration feeds them whole to a new
    // reader, so one Feed has to deliver the frame that front() takes.
    const std::string wire = PackOrionFrame(body, compressed, compressed);
    for (auto _ : state) {
        COrionFrameReader reader;
        std::vector<OrionReqPtr> frames;
        reader.Feed(wire.data(), wire.size(), frames);
        frames.front()->Unpack();
        benchmark::DoNotOptimize(frames.front()->GetReadPtr());
    }
    SetBytes(state, body.size());
}

void BM_PackPlain(benchmark::State& state) { Pack(state, false); }
void BM_PackCompressed(benchmark::State& state) { Pack(state, true); }
void BM_UnpackPlain(benchmark::State& state) { Unpack(state, false); }
void BM_UnpackCompressed(benchmark::State& state) { Unpack(state, true); }

void BM_ZlibCompress(benchmark::State& state)
{
    const std::string body = Body(static_cast<std::size_t>(state.range(0)));
    // compressBound gives the worst-case packed size, so compress cannot run out of room even if
    // the text did not shrink.
    std::vector<Bytef> out(compressBound(body.size()));
    for (auto _ : state) {
        // The length is read as the capacity and overwritten with the packed size, so it has to be
        // set again before each call.
        uLongf n = out.size();
        compress(out.data(), &n, reinterpret_cast<const Bytef*>(body.data()), body.size());
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, body.size());
}

void BM_ZlibUncompress(benchmark::State& state)
{
    const std::string body = Body(static_cast<std::size_t>(state.range(0)));
    std::vector<Bytef> packed(compressBound(body.size()));
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(body.data()), body.size());
    std::vector<Bytef> out(body.size() + 8);
    for (auto _ : state) {
        uLongf n = out.size();
        uncompress(out.data(), &n, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, body.size());
}

void BM_Memcpy(benchmark::State& state)
{
    const std::string body = Body(static_cast<std::size_t>(state.range(0)));
    std::vector<char> out(body.size());
    for (auto _ : state) {
        std::memcpy(out.data(), body.data(), body.size());
        benchmark::DoNotOptimize(out.data());
        // Tells the compiler that memory may be read here, so it cannot drop the copy as unused.
        benchmark::ClobberMemory();
    }
    SetBytes(state, body.size());
}

// A compressed, check-summed frame and plain compress() of the same bytes,
// one after the other in each iteration, so both meet the same allocator
// state whatever ran before; the ratio is to stay within its limit.
void BM_PackBesideZlib(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string body = Body(static_cast<std::size_t>(state.range(0)));
    std::vector<Bytef> out(compressBound(body.size()));
    // The braces set both sums to zero; a duration declared without them would start with an
    // undefined value.
    std::chrono::duration<double, std::micro> pack{}, zlib{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            // The inner block ends the frame's life before t1 is read, so freeing its memory is
            // charged to the frame and not to zlib.
            CROrionReq frame;
            frame.Append(body);
            frame.SetCompress(true);
            frame.SetChecksum(true);
            frame.Pack();
            benchmark::DoNotOptimize(frame.GetReadPtr());
        }
        const auto t1 = Clock::now();
        uLongf n = out.size();
        compress(out.data(), &n, reinterpret_cast<const Bytef*>(body.data()), body.size());
        benchmark::DoNotOptimize(out.data());
        const auto t2 = Clock::now();
        pack += t1 - t0;
        zlib += t2 - t1;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["frame_us"] = pack.count() / runs;
    state.counters["zlib_us"] = zlib.count() / runs;
    // This is the ratio of the totals, not the mean of single ratios, so one odd iteration weighs
    // no more than its time: 12 ms of frames against 10 ms of zlib gives 1.2.
    state.counters["ratio"] = pack.count() / zlib.count();
    state.counters["limit"] = 1.2;
}

}  // namespace

// Expands to calls chained on what BENCHMARK returns, so it must stand between the macro and the
// semicolon.
#define ORION_SIZES ->Arg(100)->Arg(10 * 1024)->Arg(1024 * 1024)
BENCHMARK(BM_PackPlain) ORION_SIZES;
BENCHMARK(BM_UnpackPlain) ORION_SIZES;
BENCHMARK(BM_PackCompressed) ORION_SIZES;
BENCHMARK(BM_UnpackCompressed) ORION_SIZES;
BENCHMARK(BM_ZlibCompress) ORION_SIZES;
BENCHMARK(BM_ZlibUncompress) ORION_SIZES;
BENCHMARK(BM_Memcpy) ORION_SIZES;
BENCHMARK(BM_PackBesideZlib) ORION_SIZES;
