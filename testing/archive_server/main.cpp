// The archive-server double as a program, for runs of the downloader and the
// terminal against it. It prints "port <n>" once it listens and serves until
// it receives SIGINT or SIGTERM.
//
//   archive_server_double --root DIR [--port N] [--front socks5|http]
//                         [--login L --password P] [--compress]
//                         [--close-after N [--mid-reply]] [--hostile list|repeat|unasked]
//                         [--generate TABLE BOARD CODE PERIOD FIRSTDAY DAYS RECORDS]
//                         [--demo MARKETFILE PERIOD DAYS RECORDS]
//
// --generate writes fixture day files under DIR before serving; --demo writes
// the DAYS days before today of every instrument of a demo market file. With --front a
// proxy of that kind (asking for the login and password when given) listens
// too and is printed as "proxy port <n>"; it reaches the double at 127.0.0.1.
// --close-after closes each connection once it has carried N replies (with
// --mid-reply, half way through the reply after them). --hostile sends
// replies that would take a gigabyte once read (compressed with --compress):
// in place of every day list, after every day's reply under its id again,
// or before every day's reply under an id nobody asked for.
#include "platform/Cp1251.h"
#include "testing/ArchiveFixture.h"
#include "testing/ArchiveServerDouble.h"
#include "testing/DemoArchive.h"
#include "testing/ProxyDouble.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage()
{
    std::fprintf(stderr, "usage: archive_server_double --root DIR [--port N] [--front socks5|http] "
                         "[--login L --password P] [--compress] [--close-after N [--mid-reply]] "
                         "[--hostile list|repeat|unasked] "
                         "[--generate TABLE BOARD CODE PERIOD FIRSTDAY DAYS RECORDS] "
                         "[--demo MARKETFILE PERIOD DAYS RECORDS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using kestra::testing::ArchiveServerOptions;
    using kestra::testing::ProxyKind;
    ArchiveServerOptions options;
    std::optional<ProxyKind> front;
    kestra::testing::ProxyScript script;
    int port = 0;
    std::optional<kestra::testing::ArchiveAction> hostile;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            const auto next = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(arg);
                return argv[++i];
            };
            if (arg == "--root") {
                options.Root = next();
            } else if (arg == "--port") {
                port = std::stoi(next());
            } else if (arg == "--front") {
                const std::string kind = next();
                if (kind == "socks5")
                    front = ProxyKind::Socks5;
                else if (kind == "http")
                    front = ProxyKind::Http;
                else
                    return Usage();
            } else if (arg == "--login") {
                script.user = next();
            } else if (arg == "--password") {
                script.password = next();
            } else if (arg == "--compress") {
                options.CompressReplies = true;
            } else if (arg == "--close-after") {
                options.CloseAfterReplies = std::stoi(next());
                if (options.CloseAfterReplies < 1) return Usage();
            } else if (arg == "--mid-reply") {
                options.CloseMidReply = true;
            } else if (arg == "--hostile") {
                const std::string what = next();
                if (what == "list")
                    hostile = kestra::testing::ArchiveAction::Huge;
                else if (what == "repeat")
                    hostile = kestra::testing::ArchiveAction::RepeatedHuge;
                else if (what == "unasked")
                    hostile = kestra::testing::ArchiveAction::UnaskedHuge;
                else
                    return Usage();
            } else if (arg == "--generate") {
                // The names as the programs keep them: texts in Windows-1251.
                const std::string table = kestra::cp1251::FromUtf8(next()), board = kestra::cp1251::FromUtf8(next()),
                                  code = kestra::cp1251::FromUtf8(next());
                const int period = std::stoi(next());
                const int first = std::stoi(next());
                const int days = std::stoi(next());
                const int records = std::stoi(next());
                if (options.Root.empty()) return Usage();
                kestra::testing::WriteDays(kestra::testing::DayFolder(options.Root, table, board, code, period), period,
                                           first, days, records);
            } else if (arg == "--demo") {
                const std::string file = next();
                const int period = std::stoi(next());
                const int days = std::stoi(next());
                const int records = std::stoi(next());
                if (options.Root.empty()) return Usage();
                kestra::testing::MarketData market;
                std::string error;
                if (!kestra::testing::LoadMarketData(file, &market, &error)) throw std::runtime_error(error);
                kestra::testing::WriteDemoArchive(options.Root, market, period, days, records);
            } else {
                return Usage();
            }
        }
        if (options.Root.empty() || port < 0 || port > 65535) return Usage();

        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);

        kestra::testing::ArchiveServerDouble server(options, static_cast<std::uint16_t>(port));
        if (hostile) {
            server.SetPolicy([action = *hostile](const kestra::testing::ArchiveRequestSeen& r) {
                // A huge reply stands in for the day list; the others come with a day's reply.
                const bool hit = action == kestra::testing::ArchiveAction::Huge ? r.Kind == 3 : r.Kind == 5;
                return hit ? action : kestra::testing::ArchiveAction::Answer;
            });
        }
        std::printf("port %u\n", static_cast<unsigned>(server.Port()));
        std::unique_ptr<kestra::testing::ProxyDouble> proxy;
        if (front) {
            proxy = std::make_unique<kestra::testing::ProxyDouble>(*front, script);
            if (!proxy->Start()) throw std::runtime_error("cannot listen for the proxy");
            std::printf("proxy port %u\n", static_cast<unsigned>(proxy->Port()));
        }
        std::fflush(stdout);
        while (!g_stop)
            ::usleep(100'000);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "archive_server_double: %s\n", e.what());
        return 1;
    }
    return 0;
}
