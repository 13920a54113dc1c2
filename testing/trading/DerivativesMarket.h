// Adds a market data file to a market: the derivatives market and FORTS of
// the demo double live in a file of their own ("derivatives.market").
#pragma once
#include <filesystem>
#include <string>

#include "testing/trading/MarketData.h"

namespace kestra::testing {

// Appends the file's reference blocks, dictionaries and tables to `into`;
// false with the file's error, `into` unchanged.
bool AddMarketData(const std::filesystem::path& file, MarketData* into, std::string* error);

}  // namespace kestra::testing
