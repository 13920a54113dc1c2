#include "testing/trading/TradingGroup.h"

#include "testing/trading/ClientFilter.h"

#include <algorithm>
#include <deque>
#include <set>

#include "platform/Cp1251.h"
#include "terminal/core/Md5.h"
#include "terminal/core/StrUtils.h"
#include "testing/trading/TransactionFields.h"

namespace kestra::testing {

namespace {

using fields::kAccepted;
using fields::kRefused;

// A session remembers this many of the update tokens it handed out.
constexpr std::size_t kRememberedTokens = 4096;
// A group keeps this many sessions; logging in beyond it forgets the oldest.
constexpr std::size_t kMaxSessions = 256;

// The table a subscription name reads: server tables end in "T"; charts ("C")
// read the market's chart lines instead, and anything else has no rows here.
std::string_view TableOf(std::string_view subscription)
{
    if (subscription.size() < 2 || subscription.back() != 'T') return {};
    return subscription.substr(0, subscription.size() - 1);
}

// Where a block is cut two characters into the first value of the column
// (index `column` of the table's columns) that holds more than two; npos
// when no line of it has one.
std::size_t CutInside(std::string_view block, int column, bool keyed)
{
    std::size_t start = 0;
    while (start < block.size()) {
        const std::size_t end = std::min(block.find('\n', start), block.size());
        const auto tokens = SplitAt(block.substr(start, end - start), '^');
        const std::size_t at = static_cast<std::size_t>(column) + (keyed ? 1 : 0);
        const bool removal = keyed && tokens.size() > 1 && tokens[1] == "###";
        if (!removal && at < tokens.size() && tokens[at].size() > 2)
            return static_cast<std::size_t>(tokens[at].data() - block.data()) + 2;
        start = end + 1;
    }
    return std::string_view::npos;
}

}  // namespace

struct TradingGroup::Session {
    std::uint64_t id = 0;
    std::string user;
    std::string marker;
    // The open tables in poll-bit order, by subscription name.
    std::vector<std::string> list;
    // Per subscription: the last change the client holds.
    std::map<std::string, std::uint64_t, std::less<>> cursors;
    // Instrument keys of the securities filter; all when empty and unset.
    std::set<std::string, std::less<>> securities;
    bool securitiesFiltered = false;
    // Trading accounts of the client filter; all when unset.
    std::optional<NameSet> accounts;
    std::uint64_t nextToken = 0;
    std::map<std::string, std::uint64_t, std::less<>> tokens;  // token -> change number
    std::deque<std::string> tokenOrder;
    bool headerDue = true;
};

std::vector<std::pair<std::string, std::string>> DefaultSessionParameters()
{
    return {{"MemberType", "CLIEN"}, {"MemberName", W("Тестовый клиент")},
            {"OrderNum", "0"},       {"MicexInterface", "23.0.0.0"},
            {"MicexMarket", "0"},    {"PwdExpired", "0"}};
}

TradingGroup::TradingGroup(TradingGroupSettings settings, MarketData market)
    : settings_(std::move(settings)), market_(std::move(market), settings_.seed), nextSession_(settings_.firstSessionId)
{
}

TradingGroup::~TradingGroup() { StopTicking(); }

void TradingGroup::SetClock(MarketClock clock)
{
    std::lock_guard lock(mutex_);
    market_.SetClock(std::move(clock));
}

void TradingGroup::Tick(int steps)
{
    std::lock_guard lock(mutex_);
    for (int i = 0; i < steps; ++i)
        market_.Tick(settings_.changesPerTick);
}

void TradingGroup::StartTicking(std::chrono::milliseconds period)
{
    StopTicking();
    {
        std::lock_guard lock(tickerMutex_);
        tickerStop_ = false;
    }
    ticker_ = std::thread([this, period] {
        std::unique_lock lock(tickerMutex_);
        while (!tickerWake_.wait_for(lock, period, [this] { return tickerStop_; })) {
            lock.unlock();
            Tick();
            lock.lock();
        }
    });
}

void TradingGroup::StopTicking()
{
    {
        std::lock_guard lock(tickerMutex_);
        tickerStop_ = true;
    }
    tickerWake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
}

void TradingGroup::CutPollAnswers(std::string column, int times)
{
    std::lock_guard lock(mutex_);
    cutColumn_ = std::move(column);
    cutsLeft_ = times;
}

void TradingGroup::CutPollAnswersAt(std::size_t bytes, int times)
{
    std::lock_guard lock(mutex_);
    cutAtBytes_ = bytes;
    cutsAtLeft_ = times;
}

std::vector<std::uint64_t> TradingGroup::Sessions() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::uint64_t> out;
    for (const auto& [id, s] : sessions_)
        out.push_back(id);
    return out;
}

std::vector<std::string> TradingGroup::SubscriptionList(std::uint64_t session) const
{
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(session);
    return it == sessions_.end() ? std::vector<std::string>() : it->second->list;
}

TradingGroup::Session* TradingGroup::FindSession(ConnectionState& connection)
{
    for (auto next = successors_.find(connection.session); next != successors_.end();
         next = successors_.find(connection.session))
        connection.session = next->second;
    const auto it = sessions_.find(connection.session);
    return it == sessions_.end() ? nullptr : it->second.get();
}

void TradingGroup::RestartSessions()
{
    std::lock_guard lock(mutex_);
    std::map<std::uint64_t, std::unique_ptr<Session>> restarted;
    for (auto& [id, s] : sessions_) {
        s->id = nextSession_++;
        s->marker = 'S' + std::to_string(s->id);
        s->headerDue = true;
        successors_[id] = s->id;
        restarted.emplace(s->id, std::move(s));
    }
    sessions_ = std::move(restarted);
}

std::string TradingGroup::Answer(ConnectionState& connection, std::string_view payload)
{
    if (payload.empty()) return {};
    const char letter = payload[0];
    const std::string_view args = payload.substr(1);
    std::lock_guard lock(mutex_);
    if (letter == 'l') return Login(connection, args);
    Session* s = FindSession(connection);
    if (letter == 'j') return AnswerJsonCommand(sms_, s ? std::string_view(s->user) : std::string_view(), args);
    if (!s) return letter == 'x' ? std::string(1, '\0') : std::string(kRefused);
    switch (letter) {
    case 'q':
        sessions_.erase(s->id);
        connection.session = 0;
        return std::string(kAccepted);
    case 'i': return market_.ReferenceAnswer();
    case 'f': return Filter(*s, args);
    case 'x': return Poll(*s);
    case 's': return Reannounce(*s, args);
    case 'a':
    case 'r': {
        // An open starts the table over (the client clears it); a refresh goes
        // on from what the client holds. Either way the table goes last.
        const std::string name(args.substr(0, args.find('\t')));
        std::erase(s->list, name);
        s->list.push_back(name);
        if (letter == 'a' || !s->cursors.contains(name)) s->cursors[name] = 0;
        return std::string(kAccepted);
    }
    case 'w': std::erase(s->list, std::string(args)); return std::string(kAccepted);
    case 'z':
        // The client clears the table at its next update: send it whole.
        if (std::find(s->list.begin(), s->list.end(), args) != s->list.end()) s->cursors[std::string(args)] = 0;
        return std::string(kAccepted);
    case 'o': return market_.PlaceOrder(s->user, args);
    case 'p': return ChangePassword(*s, args);
    case 'g': {
        // Settings the server keeps by name; an empty answer for any other.
        const auto& stored = market_.Data().storedSettings;
        const auto it = stored.find(std::string(args.substr(0, args.find('\t'))));
        return it == stored.end() ? std::string() : it->second;
    }
    case 'm': return market_.MembersCommand(args);
    case 't':
    case 'c': return std::string(kAccepted);
    default: return {};
    }
}

std::string TradingGroup::Login(ConnectionState& connection, std::string_view args)
{
    const auto parts = SplitAt(args, ' ');
    const std::string_view user = parts[0];
    const std::string_view digest = parts.size() > 1 ? parts[1] : std::string_view();
    const std::string_view previous = parts.size() > 3 ? parts[3] : std::string_view();
    const auto it = settings_.users.find(user);
    if (it == settings_.users.end() || digest != CMD5Checksum::GetMD5(connection.challenge + it->second.password))
        return "LOGIN FAILED\n";
    const TradingUser& account = it->second;
    if (connection.retriesGiven < account.retries) {
        ++connection.retriesGiven;
        return "RETRY\n";
    }
    if (!account.refusal.empty()) return account.refusal;

    // A client coming back with the number of a session the group still keeps
    // gets that session, its tables and tokens; anyone else a new one.
    Session* s = nullptr;
    if (!previous.empty()) {
        const auto found = sessions_.find(static_cast<std::uint64_t>(kestra::AtoI64(previous)));
        if (found != sessions_.end() && found->second->user == user) s = found->second.get();
    }
    if (!s) {
        auto fresh = std::make_unique<Session>();
        fresh->id = nextSession_++;
        fresh->user = std::string(user);
        fresh->marker = 'S' + std::to_string(fresh->id);
        fresh->nextToken = settings_.firstToken;
        s = fresh.get();
        sessions_.emplace(s->id, std::move(fresh));
        if (sessions_.size() > kMaxSessions) sessions_.erase(sessions_.begin());
    }
    // A client's subscriptions belong to its connection: one coming back
    // either announces its tables again (and goes on from their tokens) or,
    // having reset its own list, opens them one by one. Polls answered from
    // the old list would lay the update bitmap out for tables the client no
    // longer counts.
    s->list.clear();
    s->headerDue = true;
    connection.session = s->id;

    std::string answer = "LOGIN OK\n" + settings_.serverType + '\n';
    bool sessionIdGiven = false;
    for (const auto& [name, value] : settings_.parameters) {
        if (name == "DbSessionId") continue;
        sessionIdGiven = sessionIdGiven || name == "SessionID";
        answer += name + '=' + value + '\n';
    }
    const std::string id = std::to_string(s->id);
    if (!sessionIdGiven) answer += "SessionID=" + id + '\n';
    answer += "DbSessionId=" + id + '\n';
    return answer;
}

std::string TradingGroup::IssueToken(Session& s, std::uint64_t seq)
{
    std::string token = std::to_string(s.nextToken++);
    s.tokens[token] = seq;
    s.tokenOrder.push_back(token);
    if (s.tokenOrder.size() > kRememberedTokens) {
        s.tokens.erase(s.tokenOrder.front());
        s.tokenOrder.pop_front();
    }
    return token;
}

std::string TradingGroup::Poll(Session& s)
{
    market_.UpdateClock();
    const std::uint64_t now = market_.LastChange();
    const std::size_t n = s.list.size() + 1;
    std::string bitmap((n + 7) / 8, '\0');
    const TableReader reader{s.user, s.securitiesFiltered ? &s.securities : nullptr,
                             s.accounts ? &*s.accounts : nullptr};

    std::vector<std::string> blocks(s.list.size());
    bool any = false;
    for (std::size_t i = 0; i < s.list.size(); ++i) {
        LiveTable* table = market_.FindTable(TableOf(s.list[i]));
        std::uint64_t& cursor = s.cursors[s.list[i]];
        const bool changed = table ? table->AppendChanges(cursor, reader, &blocks[i]) != 0
                                   : market_.Charts().AppendChanges(s.list[i], cursor, &blocks[i]) != 0;
        if (changed) {
            bitmap[(i + 1) / 8] = static_cast<char>(bitmap[(i + 1) / 8] | (1 << ((i + 1) % 8)));
            any = true;
        }
        cursor = now;
    }

    // Tokens go out in the order they appear: the session's, then the tables'.
    std::string out = bitmap;
    if (s.headerDue || any) {
        bitmap[0] = static_cast<char>(bitmap[0] | 1);
        out = bitmap + s.marker + "\n\x01\n" + IssueToken(s, now) + '\n';
        s.headerDue = false;
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].empty()) continue;
        if (cutsLeft_ > 0) {
            const LiveTable* table = market_.FindTable(TableOf(s.list[i]));
            const int column = table ? table->Def().ColumnIndex(cutColumn_) : -1;
            const std::size_t cut =
                column >= 0 ? CutInside(blocks[i], column, table->Def().Keyed()) : std::string::npos;
            if (cut != std::string::npos) {
                --cutsLeft_;
                return out + blocks[i].substr(0, cut);
            }
        }
        out += blocks[i] + "\x01\n" + IssueToken(s, now) + '\n';
    }
    if (any && cutsAtLeft_ > 0) {
        --cutsAtLeft_;
        out.resize(std::min(out.size(), cutAtBytes_));
    }
    return out;
}

std::string TradingGroup::Reannounce(Session& s, std::string_view text)
{
    // The session's token, then each open table with the token of the last
    // block the client took for it; every field ends with 0x01.
    auto fields = SplitAt(text, '\x01');
    if (!fields.empty() && fields.back().empty()) fields.pop_back();
    s.list.clear();
    for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
        const std::string name(fields[i]);
        const auto known = s.tokens.find(fields[i + 1]);
        s.cursors[name] = known == s.tokens.end() ? 0 : known->second;
        std::erase(s.list, name);
        s.list.push_back(name);
    }
    s.headerDue = true;
    return std::string(kAccepted);
}

std::string TradingGroup::Filter(Session& s, std::string_view text)
{
    const auto blank = text.find(' ');
    const std::string_view name = text.substr(0, blank);
    const std::string_view list = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    if (name == "Clients") {
        s.accounts = ParseClientList(list);
        // The client takes the rows again as the filter now lets them through.
        for (auto& [table, cursor] : s.cursors)
            cursor = 0;
        return std::string(kAccepted);
    }
    if (name != "SecBC") return std::string(kAccepted);
    for (auto& [table, cursor] : s.cursors)
        cursor = 0;
    // "*" or 'key','key',... (keys hold blanks, so only the apostrophes delimit them).
    s.securities.clear();
    s.securitiesFiltered = list != "*";
    if (!s.securitiesFiltered) return std::string(kAccepted);
    std::string_view rest = list;
    for (;;) {
        const auto open = rest.find('\'');
        if (open == std::string_view::npos) break;
        const auto close = rest.find('\'', open + 1);
        if (close == std::string_view::npos) return std::string(kRefused);
        s.securities.emplace(rest.substr(open + 1, close - open - 1));
        rest.remove_prefix(close + 1);
    }
    if (s.securities.empty()) {
        s.securitiesFiltered = false;
        return std::string(kRefused);
    }
    return std::string(kAccepted);
}

std::string TradingGroup::ChangePassword(Session& s, std::string_view text)
{
    const auto parts = SplitAt(text, ' ');
    if (parts.size() != 3 || parts[0] != s.user || parts[2].empty()) return std::string(kRefused);
    const auto it = settings_.users.find(parts[0]);
    if (it == settings_.users.end() || it->second.password != parts[1]) return std::string(kRefused);
    it->second.password = std::string(parts[2]);
    return std::string(kAccepted);
}

}  // namespace kestra::testing
