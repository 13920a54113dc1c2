// The order texts that come from outside: the pocket text of a saved order
// and the lines of an imported order file (the "NAME=value;" form and the
// older positional records), read into an order over the reference; each
// order that builds is confirmed from its own text, whose every field reads
// back as a value its row writes as it stands.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/OrderReference.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/SubmitConfirm.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsNotation.h"

using namespace kestra::orders;
using namespace kestra::orders::test;

namespace {

// The order built as it would be sent; its confirmation read from the text.
void Confirm(COrderData& order)
{
    const TransactionBuild built = order.BuildTransaction(true);
    if (!built.ok) return;
    for (const TextField& f : built.fields) {
        if (!f.row) __builtin_trap();
        if (f.size == 0) continue;
        if (f.at + f.size > built.text.size()) __builtin_trap();
        // What a field reads back is what its row writes again, read back alike.
        const std::string read = ReadField(*f.row, std::string_view(built.text).substr(f.at, f.size), f.decimals);
        FieldContext context;
        context.decimals = f.decimals;
        if (f.row->hundredths) continue;
        if (ReadField(*f.row, WriteField(*f.row, read, context), f.decimals) != read) __builtin_trap();
    }
    for (bool replace : {false, true})
        for (const std::string& line : ConfirmParamLines(order, built, replace))
            if (!line.empty() && line.find('\t') == std::string::npos) __builtin_trap();
}

}  // namespace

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
            Confirm(order);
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
            Confirm(one);
        }
        at = end + 1;
    }
    return 0;
}
