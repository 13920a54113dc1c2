// The order-book update conversion of the merge: a block's price lines put
// in price order before the rows are merged.
#pragma once
#include <string>
#include <string_view>

class CTColumn;

namespace kestra::tables {

// Copies the block's first line unchanged, then its data lines up to the
// end line (a line holding the byte 0x01) sorted by their second token, the
// price, read as the price column reads values: ascending, or descending
// ("RevertBids"); lines of equal price keep their order. The end line and
// everything after it (the update token line) follow unchanged. Each line
// keeps its own line end.
std::string ConvertBidsUpdate(std::string_view block, const CTColumn& priceColumn, int decimals, bool descending);

}  // namespace kestra::tables
