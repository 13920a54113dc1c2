/*
 * Holds the session's shared state under one recursive lock: the user, the server list, the login
 * parameters and the message queues. A login answer enters through ApplyLoginAnswer, which stores
 * the parameters and has ParseSessionParameters derive info_ and the first message stamps from
 * them. Most getters return copies that stay valid after the lock is released, while Queue returns
 * a reference that the caller must use under SessionLock. Reset clears the message state but
 * leaves the user, the parameters and the servers.
 */
#include "terminal/core/Net.h"

#include <algorithm>
#include <utility>

#include "terminal/core/AutoBuffer.h"
#include "terminal/core/Config.h"
#include "terminal/core/Time64.h"

namespace kestra {

// Rows must stand in the order of UserRight, because HasRight uses the enum value as an index into
// rights filled row by row from this table. A row too few still compiles and leaves a right with
// an empty name.
const std::array<UserRightDef, kUserRightCount> kUserRightDefs = {{
    {"confirmtrans", 0},
    {"only_confirmtrans", 0},
    {"only_confirmrecv", 0},
    {"change_pos", 0},
    {"right_DU", 0},
    {"right_stop_orders", 1},
    {"right_alerts", 1},
    {"right_tech_analysis", 1},
    {"right_export", 1},
    {"right_virtual_scr", 1},
    {"right_color_schemes", 1},
    {"right_hist_graph", 1},
    {"right_news", 1},
    {"right_sms_notifications", 0},
}};

UserRights DefaultUserRights()
{
    UserRights rights{};
    for (std::size_t i = 0; i < kUserRightCount; ++i)
        rights[i] = kUserRightDefs[i].fallback;
    return rights;
}

namespace {

// Must choose the same slots as Queue, which subtracts 1 from its kind: User is 1 and Broadcast 2
// in both.
std::size_t StampQueue(MessageStamp which)
{
    switch (which) {
    case MessageStamp::User: return 1;
    case MessageStamp::Broadcast: return 2;
    default: return 0;
    }
}

}  // namespace

CNet::CNet()
{
    // Marks each queue as waiting, so that a stamp offered before login, or else the login time,
    // is accepted.
    for (MessageLineQueue& q : queues_)
        q.firstLine = true;
}

CNet::~CNet() = default;

void CNet::Reset()
{
    // The flag is atomic and is cleared before the lock is taken, so IsActive turns false even
    // while another thread holds the lock.
    active_.store(false);
    std::lock_guard lock(sessionMutex_);
    for (MessageLineQueue& q : queues_) {
        q.lines.clear();
        q.lastStamp.clear();
        q.firstLine = true;
    }
    serverTime_.clear();
    lastMessage_.clear();
}

bool CNet::ClearSessionId()
{
    std::lock_guard lock(sessionMutex_);
    // Clears the field in info_ only; parameters_ keeps the text of the last answer.
    info_.sessionId.clear();
    return true;
}

void CNet::SetUser(std::string user, std::string password)
{
    std::lock_guard lock(sessionMutex_);
    user_ = std::move(user);
    password_ = std::move(password);
}

std::string CNet::GetUserName() const
{
    std::lock_guard lock(sessionMutex_);
    return user_;
}

std::string CNet::GetPassword() const
{
    std::lock_guard lock(sessionMutex_);
    return password_;
}

// Longer names are cut and shorter ones are not padded: "ABCDEFGHI" gives "ABCDEFG00000" and
// "AB12" gives "AB1200000".
std::string CNet::MakeClientId(std::string_view user) { return std::string(user.substr(0, 7)) + "00000"; }

void CNet::SetClientId(std::string id)
{
    std::lock_guard lock(sessionMutex_);
    clientId_ = std::move(id);
}

std::string CNet::GetClientId() const
{
    std::lock_guard lock(sessionMutex_);
    return clientId_;
}

SSessionInfo CNet::GetInfo() const
{
    std::lock_guard lock(sessionMutex_);
    return info_;
}

UserRights CNet::GetUserRights() const
{
    std::lock_guard lock(sessionMutex_);
    return info_.rights;
}

bool CNet::HasRight(UserRight right) const
{
    std::lock_guard lock(sessionMutex_);
    return info_.rights[static_cast<std::size_t>(right)] != 0;
}

CVarStorage CNet::GetParameters() const
{
    std::lock_guard lock(sessionMutex_);
    return parameters_;
}

std::string CNet::GetParameter(std::string_view name) const
{
    std::lock_guard lock(sessionMutex_);
    return parameters_.GetString(name);
}

std::string CNet::GetSessionId() const
{
    std::lock_guard lock(sessionMutex_);
    return info_.sessionId;
}

std::string CNet::GetWebBase() const
{
    std::lock_guard lock(sessionMutex_);
    return webBase_;
}

std::string CNet::GetServerHost() const
{
    std::lock_guard lock(sessionMutex_);
    return webHost_;
}

void CNet::SetWebHost(std::string_view host)
{
    std::lock_guard lock(sessionMutex_);
    webHost_ = host;
    // Both fields change under one lock, so the base address and the host stay in step.
    webBase_ = "http://" + webHost_;
}

void CNet::SetBaseTimeout(int seconds)
{
    std::lock_guard lock(sessionMutex_);
    baseTimeout_ = seconds;
}

int CNet::GetBaseTimeout() const
{
    std::lock_guard lock(sessionMutex_);
    return baseTimeout_;
}

// Takes no lock itself. Kinds 1 to 3 map to slots 0 to 2, so a new kind also needs a larger
// queues_ array.
MessageLineQueue& CNet::Queue(MessageQueueKind kind) { return queues_[static_cast<std::size_t>(kind) - 1]; }

void CNet::AddMessageLine(MessageQueueKind queue, std::string line)
{
    std::lock_guard lock(sessionMutex_);
    Queue(queue).lines.push_back(std::move(line));
}

void CNet::SetServerTime(std::string text)
{
    std::lock_guard lock(sessionMutex_);
    serverTime_ = std::move(text);
}

std::string CNet::GetServerTime() const
{
    std::lock_guard lock(sessionMutex_);
    return serverTime_;
}

void CNet::OfferMessageStamp(MessageStamp which, const std::string& text)
{
    std::lock_guard lock(sessionMutex_);
    MessageLineQueue& q = queues_[StampQueue(which)];
    // Accepts a stamp only while the queue has none or still waits for its first line. Accepting
    // it clears firstLine, so a second offer is ignored unless the first was empty or Reset came
    // between.
    if (!q.lastStamp.empty() && !q.firstLine) return;
    q.lastStamp = text;
    q.firstLine = false;
}

std::optional<std::string> CNet::GetMessageStamp(MessageStamp which) const
{
    std::lock_guard lock(sessionMutex_);
    const std::string& stamp = queues_[StampQueue(which)].lastStamp;
    if (stamp.empty()) return std::nullopt;
    return stamp;
}

// ---- server list

void CNet::AddServer(const std::string& groupName, const std::string& address, bool reserve)
{
    std::lock_guard lock(sessionMutex_);
    // An address already in a group of the same name is ignored, and this holds for nameless
    // groups too. The same address may still stand in groups with different names.
    for (SServerGroup& g : servers_) {
        if (g.name != groupName) continue;
        if (std::find(g.addresses.begin(), g.addresses.end(), address) != g.addresses.end()) return;
    }
    // Only named groups grow. Adding "a" and then "b" without a name makes two groups of one
    // address each, while under one name they share a group.
    if (!groupName.empty()) {
        for (SServerGroup& g : servers_) {
            if (g.name == groupName) {
                g.addresses.push_back(address);
                return;
            }
        }
    }
    // `reserve` counts only here, when the group is created; an address joining an existing group
    // takes that group's kind.
    servers_.push_back({groupName, reserve ? kServerGroupReserve : kServerGroupMain, {address}});
}

void CNet::ClearServerList()
{
    std::lock_guard lock(sessionMutex_);
    servers_.clear();
    // Position 0, 0 is set even though the list is now empty. GetCurrentServer checks the range
    // and returns an empty string until a server is added.
    current_ = {0, 0};
}

void CNet::SetServerList(std::vector<SServerGroup> groups)
{
    std::lock_guard lock(sessionMutex_);
    servers_ = std::move(groups);
    current_ = {0, 0};
}

std::vector<SServerGroup> CNet::GetServerList() const
{
    std::lock_guard lock(sessionMutex_);
    return servers_;
}

std::size_t CNet::GetServerGroupCount() const
{
    std::lock_guard lock(sessionMutex_);
    return servers_.size();
}

std::string CNet::GetCurrentServer() const
{
    std::lock_guard lock(sessionMutex_);
    // Covers the initial -1, -1 as well as a position that no longer fits after the list was
    // replaced, since SetCurrentPosition stores what it is given.
    if (current_.group < 0 || current_.address < 0 || static_cast<std::size_t>(current_.group) >= servers_.size())
        return {};
    const auto& addresses = servers_[static_cast<std::size_t>(current_.group)].addresses;
    if (static_cast<std::size_t>(current_.address) >= addresses.size()) return {};
    return addresses[static_cast<std::size_t>(current_.address)];
}

SServerPosition CNet::GetCurrentPosition() const
{
    std::lock_guard lock(sessionMutex_);
    return current_;
}

void CNet::SetCurrentPosition(SServerPosition position)
{
    std::lock_guard lock(sessionMutex_);
    current_ = position;
}

void CNet::SetReconnectTarget(SServerPosition position)
{
    std::lock_guard lock(sessionMutex_);
    reconnect_ = position;
}

SServerPosition CNet::TakeReconnectTarget()
{
    std::lock_guard lock(sessionMutex_);
    // Reading resets the target to -1, -1, so one choice serves one reconnect.
    return std::exchange(reconnect_, SServerPosition{});
}

// ---- login answer

void CNet::ApplyLoginAnswer(std::string serverType, CVarStorage parameters)
{
    std::lock_guard lock(sessionMutex_);
    info_.serverType = std::move(serverType);
    parameters_ = std::move(parameters);
    // Parsed under the same lock, so no reader sees new parameters beside a record from the
    // previous login.
    ParseSessionParameters();
}

void CNet::ParseSessionParameters()
{
    const CVarStorage& p = parameters_;
    SSessionInfo& s = info_;
    // Set back to the defaults first, or a value from an earlier login would survive an answer
    // that omits the variable.
    s.faceValueType = 1;
    s.repoRateType = 2;

    s.role = p.GetString("MemberType");
    s.repoAccess = CConfig::RepoAccessForRole(s.role, p.GetString("Repo"));
    s.memberName = p.GetString("MemberName");
    s.rtsFirmId = p.GetString("RtsFirmId");
    s.rtsFirmName = p.GetString("RtsFirmName");
    s.micexDerivativesFirmId = p.GetString("MicexDerivativesFirmID");

    const bool anyFirst =
        std::any_of(queues_.begin(), queues_.end(), [](const MessageLineQueue& q) { return q.firstLine; });
    // One waiting queue is enough to give all three the login time, replacing stamps that the
    // others had already accepted. When none waits and the general queue has a stamp, as on a
    // login without Reset, the stamps are kept.
    if (queues_[0].lastStamp.empty() || anyFirst) {
        const std::string stamp = p.GetString("CurrentDate") + " " + p.GetString("CurrentTime");
        for (MessageLineQueue& q : queues_) {
            q.lastStamp = stamp;
            q.firstLine = false;
        }
    }

    s.sessionId = p.GetString("SessionID");
    s.subAccount = p.GetString("SubType") == "1";
    s.subrk = p.GetString("Subrk");
    s.orderNumber = p.GetInt("OrderNum");
    s.zerno = p.GetString("Zerno") == "1";

    std::string value;
    if (p.GetVar("FaceValueType", value)) s.faceValueType = p.GetInt("FaceValueType");
    // Zero counts as not given. With neither variable sent the pair is 1 and 2; a face value type
    // of 3 alone gives 3 and 3; 3 with a rate type of 0 gives 3 and 2.
    if (s.faceValueType == 0) s.faceValueType = 1;
    if (p.GetVar("RepoRateType", value))
        s.repoRateType = p.GetInt("RepoRateType");
    else if (s.faceValueType == 3)
        s.repoRateType = 3;
    if (s.repoRateType == 0) s.repoRateType = 2;

    s.brokerTag = p.GetString("BrokerTag");
    // Set but not cleared here, so it stays true when a later login sends no tag.
    if (!s.brokerTag.empty()) s.brokerTagPresent = true;
    s.tariffsLink = p.GetString("tariffs_link");
    s.passwordExpired = p.GetInt("PwdExpired") != 0;
    s.micexMarket = p.GetInt("MicexMarket");

    // Every right is rewritten at each login, so none carries over from the last user. Any nonzero
    // number is stored as 1; without its variable "right_news" becomes 1 and "right_DU" 0.
    for (std::size_t i = 0; i < kUserRightCount; ++i)
        s.rights[i] = p.GetInt(kUserRightDefs[i].name, kUserRightDefs[i].fallback) != 0 ? 1 : 0;

    s.interfaceVersion = SVersion::Parse(p.GetString("MicexInterface"));
    // The fallback text is the same time as the record's initial value, 37800 seconds.
    s.tradeOpenTime = ParseTimeOfDay(p.GetString("TradeOpenTime", "10:30"));
}

}  // namespace kestra
