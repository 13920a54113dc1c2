/*
 * Turns INI text into a TradingConfig, checking each number against a range and stopping at the
 * first bad value with a message that names its section. The [server] keys are gathered into a map
 * and read through small lambdas that supply defaults. Users are read next, because [retries] and
 * [refusals] may only name users already known. The result is built in a local object and moved to
 * the caller at the end, so a failed parse leaves the caller's config unchanged. LoadTradingConfig
 * feeds a file's text through the same path.
 */
#include "testing/trading/TradingConfig.h"

#include <ctime>

#include "platform/Cp1251.h"
#include "terminal/core/IniFile.h"
#include "terminal/core/StrUtils.h"
#include "testing/trading/MarketData.h"

namespace kestra::testing {

namespace {

// The section's keys and values with surrounding blanks removed.
std::vector<std::pair<std::string, std::string>> Entries(const CIniFile& ini, std::string_view section)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (const IniSection* s = ini.FindSection(section))
        for (const auto& [key, value] : s->values)
            out.emplace_back(kestra::Trim(key), kestra::Trim(value));
    return out;
}

// Accepts decimal digits only, from 0 to max; a sign, a blank or an empty text fails. *out is
// written on success alone.
bool ParseCount(std::string_view text, long long max, long long* out)
{
    if (text.empty()) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Testing after each digit stops a long text before v can overflow: with max 65535,
        // "70000" passes at 7000 and fails at 70000.
        if (v > max) return false;
    }
    *out = v;
    return true;
}

}  // namespace

bool ParseTradingConfig(std::string_view utf8, const std::filesystem::path& folder, TradingConfig* out,
                        std::string* error)
{
    CIniFile ini;
    ini.LoadText(cp1251::FromUtf8(utf8));
    TradingConfig config;
    // Any preset parameters are dropped here; the session section or the defaults fill the list at
    // the end.
    config.group.parameters.clear();
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };

    std::map<std::string, std::string> server;
    for (auto& [key, value] : Entries(ini, "server"))
        server[key] = value;
    // The default stands in for an absent key only. A key with an empty value gives the empty
    // text, so an empty "ports" ends in "no port given".
    auto text = [&](const char* key, std::string def) {
        const auto it = server.find(key);
        return it == server.end() ? def : it->second;
    };
    // Differs from text in that a key present with an empty value is an error, not a default.
    auto number = [&](const char* key, long long def, long long max, long long* v) {
        const auto it = server.find(key);
        if (it == server.end()) {
            *v = def;
            return true;
        }
        return ParseCount(it->second, max, v);
    };

    config.group.name = text("group", "main");
    config.group.serverType = text("server_type", "TEST");
    config.hello.protocol = text("protocol", "X1");
    config.hello.revision = text("revision", "1");
    config.hello.load = text("load", "0");
    config.hello.available = text("available", "1");
    config.hello.advertised = text("advertised", "");
    config.closeAt = text("close_at", "");
    config.cutPollIn = text("cut_poll_in", "");
    config.closeAfter = text("close_after", "");

    std::string ports = text("ports", "1911");
    while (!ports.empty()) {
        long long port = 0;
        // Trimming after the cut allows blanks around commas, as in "1911, 1912". Port 0 passes,
        // since it asks for any free port.
        const std::string item = kestra::Trim(CutToken(ports, ','));
        if (!ParseCount(item, 65535, &port)) return fail("[server] ports: \"" + item + "\" is not a port number");
        config.ports.push_back(static_cast<std::uint16_t>(port));
    }
    if (config.ports.empty()) return fail("[server] ports: no port given");

    const std::string market = text("market", "");
    if (market.empty()) return fail("[server] market: no market data file given");
    config.market = std::filesystem::path(market).is_absolute() ? std::filesystem::path(market) : folder / market;
    // The text needs a name of its own because the loop below works with views into it.
    const std::string extras = text("extra_markets", "");
    for (const std::string_view extra : SplitAt(extras, ',')) {
        const std::string name = kestra::Trim(extra);
        // Empty items are skipped, so the default empty text adds no file.
        if (!name.empty())
            config.extraMarkets.push_back(std::filesystem::path(name).is_absolute() ? std::filesystem::path(name)
                                                                                    : folder / name);
    }

    long long v = 0;
    // The limit is the largest 32-bit value, so the cast below loses nothing.
    if (!number("seed", 1, 0xFFFFFFFFLL, &v)) return fail("[server] seed: not a number");
    config.group.seed = static_cast<std::uint32_t>(v);
    if (!number("tick_ms", 500, 3'600'000, &v)) return fail("[server] tick_ms: not a number of milliseconds");
    config.tick = std::chrono::milliseconds(v);
    if (!number("changes_per_tick", 3, 100'000, &v)) return fail("[server] changes_per_tick: not a number");
    config.group.changesPerTick = static_cast<int>(v);
    if (!number("cut_polls", 1, 1'000'000'000, &v)) return fail("[server] cut_polls: not a number");
    config.cutPolls = static_cast<int>(v);
    // Absence must be told apart from 0 here: without the key cutPollAt stays unset, while "0" is
    // a real length.
    if (server.contains("cut_poll_at")) {
        if (!number("cut_poll_at", 0, 1'000'000'000, &v)) return fail("[server] cut_poll_at: not a number of bytes");
        config.cutPollAt = static_cast<std::size_t>(v);
    }
    if (!number("hold_first_poll_ms", 0, 3'600'000, &v))
        return fail("[server] hold_first_poll_ms: not a number of milliseconds");
    config.holdFirstPoll = std::chrono::milliseconds(v);
    // Zero lies within ParseCount's range and needs a test of its own, as the count starts at 1.
    if (!number("close_after_count", 1, 1'000'000'000, &v) || v == 0)
        return fail("[server] close_after_count: not a number of answers");
    config.closeAfterCount = static_cast<int>(v);
    if (!number("first_token", 100, 1'000'000'000'000LL, &v)) return fail("[server] first_token: not a number");
    config.group.firstToken = static_cast<std::uint64_t>(v);
    if (!number("first_session", 0, 1'000'000'000'000LL, &v)) return fail("[server] first_session: not a number");
    // 0: count from the start time, so a restarted server never hands out a
    // session marker a client still holds from before.
    config.group.firstSessionId =
        v != 0 ? static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(std::time(nullptr));

    // Indexing creates the user. The contains checks in the next two sections rely on it, and
    // without them a mistyped name there would add a user with no password set.
    for (auto& [name, password] : Entries(ini, "users"))
        config.group.users[name].password = password;
    for (auto& [name, count] : Entries(ini, "retries")) {
        long long n = 0;
        if (!config.group.users.contains(name) || !ParseCount(count, 1000, &n))
            return fail("[retries] " + name + ": not a user with a number");
        config.group.users[name].retries = static_cast<int>(n);
    }
    for (auto& [name, refusal] : Entries(ini, "refusals")) {
        if (!config.group.users.contains(name)) return fail("[refusals] " + name + ": not a user");
        std::string rest = refusal;
        // The first word is cut off and the rest becomes the text: "CUSTOMERROR Try later" is
        // stored as "CUSTOMERROR", a line feed and "Try later".
        const std::string word = CutToken(rest, ' ');
        if (word != "USERLIMIT" && word != "CUSTOMERROR")
            return fail("[refusals] " + name + ": USERLIMIT or CUSTOMERROR <text>");
        config.group.users[name].refusal = word + '\n' + kestra::Trim(rest);
    }
    const auto session = Entries(ini, "session");
    // A session section with entries replaces the default parameters entirely; the two are not
    // merged.
    config.group.parameters = session.empty() ? DefaultSessionParameters() : session;
    *out = std::move(config);
    return true;
}

// The config file's own folder is the base for relative market paths, so the working directory
// does not matter for them.
bool LoadTradingConfig(const std::filesystem::path& file, TradingConfig* out, std::string* error)
{
    return ParseTextFile(file, error, [&](std::string_view bytes, std::string* e) {
        return ParseTradingConfig(bytes, file.parent_path(), out, e);
    });
}

}  // namespace kestra::testing
