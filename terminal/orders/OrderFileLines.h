// Order files: one order per line, Windows-1251 text with CR LF line ends.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/orders/OrderFileReader.h"

namespace kestra::orders {

// True when the market and board make a negotiated-deal board: the market
// is "RPS" or the boards dictionary says so.
class OrderServices;
bool IsNegotiatedDealBoard(const OrderServices& services, std::string_view market, std::string_view board);
// Looks the board up in "boards" by "etc_boardid": false when it is not there.
bool GetBoardNegotiatedFlag(const OrderServices& services, std::string_view board, bool& flag);

// Writes the lines each followed by CR LF, through a file beside it renamed
// over the old one; false when it cannot be written.
bool WriteOrderFileLines(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace kestra::orders
