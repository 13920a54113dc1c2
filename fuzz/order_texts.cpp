// The order texts that come from outside: the pocket text of a saved order
// and the lines of an imported order file (the "NAME=value;" form and the
// older positional records), read into an order over the reference.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/OrderReference.h"
#include "terminal/orders/OrderData.h"

using namespace kestra::orders;
using namespace kestra::orders::test;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const bool pocket = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    FakeOrderServices& services = kestra::fuzz::OrderReference();
    COrderData order(services);
    if (pocket) {
        if (order.LoadFromString(text)) {
            std::string saved;
            order.SaveToString(saved);
            order.DescribeOrder();
            COrderData copy(services);
            copy.LoadFromString(saved);
        }
        return 0;
    }
    std::string error;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        COrderData one(services);
        if (one.ImportLine(line, error)) {
            std::string exported;
            one.ExportLine(exported);
        }
        at = end + 1;
    }
    return 0;
}
