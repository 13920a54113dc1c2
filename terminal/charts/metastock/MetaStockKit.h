// The outside feed kit that hands trades to MetaStock: three calls. The
// terminal talks to it only through this interface; the program installs
// the kit of this machine, tests a recording one.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

namespace kestra::metastock {

// The fifteen 32-bit values of one trade, in the order the kit takes them.
using TradeValues = std::array<std::int32_t, 15>;

// Statuses of a refused call.
inline constexpr int kStatusBusy = 8;
inline constexpr int kStatusNotStarted = 64;

class IMetaStockKit {
public:
    virtual ~IMetaStockKit() = default;
    // Starts the feed server; its thread id, 0 when the start failed (the
    // status says why).
    virtual std::uint32_t StartServer(int* status) = 0;
    virtual void StopServer(int* status) = 0;
    // Non-zero when the trade was accepted; otherwise the status says why
    // (busy, not started or another refusal). The caller sets the status to
    // 0 first.
    virtual int SendTrade(const char* symbol, const TradeValues& values, int* status) = 0;
};

// The kit of a machine without MetaStock: the server never starts and every
// trade is refused as "not started".
class UnavailableMetaStockKit final : public IMetaStockKit {
public:
    std::uint32_t StartServer(int* status) override;
    void StopServer(int* status) override;
    int SendTrade(const char* symbol, const TradeValues& values, int* status) override;
};

// The kit the running terminal uses.
std::shared_ptr<IMetaStockKit> MakeProgramKit();

}  // namespace kestra::metastock
