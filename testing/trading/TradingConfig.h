// The config file of the standalone trading-server double: its ports, hello
// lines, users, session parameters, market data file and simulator pace.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/trading/TradingGroup.h"
#include "testing/trading/TradingServer.h"

namespace kestra::testing {

struct TradingConfig {
    TradingGroupSettings group;
    HelloSettings hello;
    // One server of the group per port; 0 takes any free port.
    std::vector<std::uint16_t> ports;
    std::filesystem::path market;
    // Market data files added to it ("extra_markets", comma-separated).
    std::vector<std::filesystem::path> extraMarkets;
    // Every connection is cut at a command starting with this text, which
    // stays unanswered ("close_at"; TradingServer::SetCloseAt); empty: none is.
    std::string closeAt;
    // Poll answers cut two characters into the first value of this column
    // their blocks carry ("cut_poll_in"; TradingGroup::CutPollAnswers), as
    // many as "cut_polls" says (default 1); empty: none is.
    std::string cutPollIn;
    int cutPolls = 1;
    // Poll answers cut to their first this many bytes ("cut_poll_at";
    // TradingGroup::CutPollAnswersAt), as many as "cut_polls" says; none:
    // none is.
    std::optional<std::size_t> cutPollAt;
    // The first poll answer of each connection is held this long
    // ("hold_first_poll_ms"; TradingServer::SetHoldFirstPoll); zero: none is.
    std::chrono::milliseconds holdFirstPoll{0};
    // Every connection is cut right after it has answered "close_after_count"
    // (default 1) commands starting with this text ("close_after";
    // TradingServer::SetCloseAfter); empty: none is.
    std::string closeAfter;
    int closeAfterCount = 1;
    // Simulator period; zero: the market stands still.
    std::chrono::milliseconds tick{500};
};

// Reads config text (UTF-8; texts become Windows-1251). A relative market
// file is taken from `folder`. False with a message when a value is bad.
bool ParseTradingConfig(std::string_view utf8, const std::filesystem::path& folder, TradingConfig* out,
                        std::string* error);
bool LoadTradingConfig(const std::filesystem::path& file, TradingConfig* out, std::string* error);

}  // namespace kestra::testing
