#include "terminal/charts/metastock/MetaStockKit.h"

namespace kestra::metastock {

std::uint32_t UnavailableMetaStockKit::StartServer(int* status)
{
    if (status) *status = kStatusNotStarted;
    return 0;
}

void UnavailableMetaStockKit::StopServer(int* status)
{
    // There is no server to stop; the call still reports success.
    if (status) *status = 0;
}

int UnavailableMetaStockKit::SendTrade(const char*, const TradeValues&, int* status)
{
    if (status) *status = kStatusNotStarted;
    return 0;
}

std::shared_ptr<IMetaStockKit> MakeProgramKit() { return std::make_shared<UnavailableMetaStockKit>(); }

}  // namespace kestra::metastock
