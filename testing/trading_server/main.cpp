// The trading-server double as a program: serves the market of its config
// file on loopback until it is interrupted.
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "testing/trading/DerivativesMarket.h"
#include "testing/trading/TradingConfig.h"

using namespace kestra::testing;

// Loads the config and market data, starts one server per configured port over a single shared
// group, then sleeps until SIGINT or SIGTERM. It returns 2 for wrong usage or data that does not
// load, 1 when a port cannot be opened, and 0 after a stop signal.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CONFIG-FILE\n", argv[0]);
        return 2;
    }
    // Block the stop signals before any thread starts, so that only sigwait sees them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    TradingConfig config;
    MarketData market;
    std::string error;
    // The order matters: config.market is filled by the first call and read by the second, which
    // is skipped when the first fails.
    if (!LoadTradingConfig(argv[1], &config, &error) || !LoadMarketData(config.market, &market, &error)) {
        std::fprintf(stderr, "trading_server: %s\n", error.c_str());
        return 2;
    }
    for (const auto& extra : config.extraMarkets) {
        if (!AddMarketData(extra, &market, &error)) {
            std::fprintf(stderr, "trading_server: %s\n", error.c_str());
            return 2;
        }
    }
    // Counted now because the market is moved into the group on the next line. A market without a
    // "securities" reference counts as 0.
    const std::size_t securities =
        market.FindReference("securities") ? market.FindReference("securities")->rows.size() : 0;
    // Shared by the servers, so clients on different ports meet the same market.
    auto group = std::make_shared<TradingGroup>(config.group, std::move(market));
    std::vector<std::unique_ptr<TradingServer>> servers;
    for (std::uint16_t port : config.ports) {
        auto server = std::make_unique<TradingServer>(group, config.hello);
        // The closing and holding rules are set before Start, so they are in place for the first
        // connection.
        server->SetCloseAt(config.closeAt);
        server->SetCloseAfter(config.closeAfter, config.closeAfterCount);
        if (config.holdFirstPoll.count() > 0) server->SetHoldFirstPoll(true, config.holdFirstPoll);
        if (!server->Start(port)) {
            std::fprintf(stderr, "trading_server: cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(port));
            return 1;
        }
        std::printf("trading_server: group %s listening on 127.0.0.1:%u\n", config.group.name.c_str(),
                    static_cast<unsigned>(server->Port()));
        servers.push_back(std::move(server));
    }
    std::printf("trading_server: %zu securities, %zu users, tick %lld ms\n", securities, config.group.users.size(),
                static_cast<long long>(config.tick.count()));
    if (!config.closeAt.empty())
        std::printf("trading_server: every connection is closed at a command starting with \"%s\"\n",
                    config.closeAt.c_str());
    if (!config.closeAfter.empty())
        std::printf("trading_server: every connection is closed right after its answer to %d commands starting "
                    "with \"%s\"\n",
                    config.closeAfterCount, config.closeAfter.c_str());
    if (!config.cutPollIn.empty()) {
        group->CutPollAnswers(config.cutPollIn, config.cutPolls);
        std::printf("trading_server: %d poll answers are cut inside a value of %s\n", config.cutPolls,
                    config.cutPollIn.c_str());
    }
    // Independent of the cut above, though both use the same number of polls. It is tested for
    // presence, not for zero, so a cut to 0 bytes can be asked for.
    if (config.cutPollAt) {
        group->CutPollAnswersAt(*config.cutPollAt, config.cutPolls);
        std::printf("trading_server: %d poll answers are cut to their first %zu bytes\n", config.cutPolls,
                    *config.cutPollAt);
    }
    if (config.holdFirstPoll.count() > 0)
        std::printf("trading_server: the first poll answer of each connection is held %lld ms\n",
                    static_cast<long long>(config.holdFirstPoll.count()));
    // Output to a pipe or file is buffered in blocks, so without the flush a reader there would
    // not see these lines while the program waits below.
    std::fflush(stdout);
    if (config.tick.count() > 0) group->StartTicking(config.tick);

    int signal = 0;
    // Takes one of the blocked signals without running a handler, so the shutdown below is
    // ordinary code on the main thread.
    sigwait(&stop, &signal);
    // Ticking ends before the servers are destroyed, while the group is still held here.
    group->StopTicking();
    servers.clear();
    return 0;
}
