// An order file as the import dialog reads it: the file's lines (CR LF or
// LF ends, a last line without one), each imported as an order in either
// form the file may hold (";"-separated NAME=value pairs, or the older
// positional record), over a reference of stock, negotiated-deal, REPO and
// deposit boards; an imported order is exported as a line and that line is
// imported again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/OrderReference.h"
#include "fuzz/Scratch.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderFileLines.h"

using namespace kestra::orders;
using namespace kestra::orders::test;

namespace {

// The file the lines are read from, one per process.
const std::filesystem::path& FilePath()
{
    static const std::filesystem::path path = kestra::fuzz::ScratchFolder("orders") / "orders.txt";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FakeOrderServices& services = kestra::fuzz::OrderReference();
    {
        std::FILE* file = std::fopen(FilePath().c_str(), "wb");
        if (!file) return 0;
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    const auto lines = ReadOrderFileLines(FilePath());
    if (!lines) return 0;
    std::string error;
    for (const std::string& line : *lines) {
        COrderData order(services);
        if (!order.ImportLine(line, error)) continue;
        std::string exported;
        order.ExportLine(exported);
        order.DescribeOrder();
        COrderData again(services);
        again.ImportLine(exported, error);
    }
    return 0;
}
