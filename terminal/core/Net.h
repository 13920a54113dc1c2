// The server session's record: who is logged in, the parameters and rights the
// server sent at login, the message lines waiting for the main frame and the
// trading servers the session may use.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/core/ConfigServices.h"
#include "terminal/core/MessageLines.h"
#include "terminal/core/NetProfile.h"
#include "terminal/core/VarStorage.h"
#include "terminal/core/Version.h"

namespace kestra {

// The rights of a login, in the order the login variables fill them.
enum class UserRight : std::size_t {
    ConfirmTrans = 0,
    OnlyConfirmTrans,
    OnlyConfirmRecv,
    ChangePos,
    DU,
    StopOrders,
    Alerts,
    TechAnalysis,
    Export,
    VirtualScr,
    ColorSchemes,
    HistGraph,
    News,
    SmsNotifications,
};
inline constexpr std::size_t kUserRightCount = 14;
using UserRights = std::array<std::uint8_t, kUserRightCount>;

// The login variable of each right and its value when the server sends none.
struct UserRightDef {
    std::string_view name;
    std::uint8_t fallback;
};
extern const std::array<UserRightDef, kUserRightCount> kUserRightDefs;
UserRights DefaultUserRights();

// What the server said about the user at the last login.
struct SSessionInfo {
    std::string serverType;  // second line of "LOGIN OK"
    std::string sessionId;
    std::string subrk;
    std::string role;  // "MemberType"
    std::string memberName;
    std::string rtsFirmName;
    std::string rtsFirmId;
    std::string micexDerivativesFirmId;
    std::string brokerTag;
    std::string tariffsLink;
    bool zerno = false;
    bool subAccount = false;
    bool brokerTagPresent = false;  // a non-empty tag was seen at some login
    bool passwordExpired = false;
    bool repoAccess = false;
    int orderNumber = 0;
    int faceValueType = 1;
    int repoRateType = 2;
    int micexMarket = 0;
    UserRights rights = DefaultUserRights();
    SVersion interfaceVersion;  // "MicexInterface"
    std::int64_t tradeOpenTime = 10 * 3600 + 30 * 60;
};

// The message queues the main frame drains.
enum class MessageQueueKind : int {
    General = 1,    // general messages and the terminal's own lines
    User = 2,       // "USERMESSAGES"
    Broadcast = 3,  // "BCMESSAGES" and "FUTSYSMESSAGES"
};

// The network profile's servers, with the one in use.
struct SServerPosition {
    int group = -1;
    int address = -1;
};

class CNet : public IConfigSession {
public:
    // Base time-out of the keep-alive in seconds until a network profile gives one.
    static constexpr int kDefaultBaseTimeout = 5;

    CNet();
    ~CNet() override;
    CNet(const CNet&) = delete;
    CNet& operator=(const CNet&) = delete;

    // Not logged in any more: the message lines, their stamps, the server
    // time and the last message go.
    virtual void Reset();
    // Forgets the server's session id.
    virtual bool ClearSessionId();

    // Set by the login flow before the login. The password only ever feeds
    // the login digest.
    void SetUser(std::string user, std::string password);
    std::string GetUserName() const;
    // The first 7 characters of the user name followed by "00000".
    static std::string MakeClientId(std::string_view user);
    void SetClientId(std::string id);
    std::string GetClientId() const;

    bool IsActive() const { return active_.load(); }
    SSessionInfo GetInfo() const;
    UserRights GetUserRights() const;
    bool HasRight(UserRight right) const;
    // A copy of every parameter of the last "LOGIN OK".
    CVarStorage GetParameters() const;
    std::string GetParameter(std::string_view name) const;
    std::string GetSessionId() const;
    // "http://" and the host of the server last connected to.
    std::string GetWebBase() const;

    void SetBaseTimeout(int seconds);
    int GetBaseTimeout() const;

    // The session lock: it guards the message queues, the last message and
    // the server time, which the main frame reads and changes under it.
    std::recursive_mutex& SessionLock() const { return sessionMutex_; }
    // Under SessionLock().
    MessageLineQueue& Queue(MessageQueueKind kind);
    std::string& LastMessage() { return lastMessage_; }
    const std::string& ServerTime() const { return serverTime_; }
    // Each line as the main frame reads it: "%Y-%m-%d %H:%M:%S", a blank and
    // the text, or "$ " and the text for a line of the terminal's own.
    void AddMessageLine(MessageQueueKind queue, std::string line);
    void SetServerTime(std::string text);
    std::string GetServerTime() const;

    // The server list. ClearServerList prefers the first server of the first group.
    void AddServer(const std::string& groupName, const std::string& address, bool reserve);
    void ClearServerList();
    void SetServerList(std::vector<SServerGroup> groups);
    std::vector<SServerGroup> GetServerList() const;
    std::size_t GetServerGroupCount() const;
    // The entry of the current server; empty when none is chosen.
    std::string GetCurrentServer() const;
    SServerPosition GetCurrentPosition() const;
    void SetCurrentPosition(SServerPosition position);
    // The server a reconnect tries first (the server-choice dialog).
    void SetReconnectTarget(SServerPosition position);

    // IConfigSession.
    void OfferMessageStamp(MessageStamp which, const std::string& text) override;
    std::optional<std::string> GetMessageStamp(MessageStamp which) const override;
    std::string GetServerHost() const override;

protected:
    // The parameters of a "LOGIN OK" answer replace the old ones and are read
    // into the record.
    void ApplyLoginAnswer(std::string serverType, CVarStorage parameters);
    // Reads the record's fields from the parameters (session lock held).
    void ParseSessionParameters();
    void SetWebHost(std::string_view host);
    std::string GetPassword() const;
    SServerPosition TakeReconnectTarget();

    // Guards every field below. Recursive: the main frame holds it while it
    // drains the queues through calls that take it again.
    mutable std::recursive_mutex sessionMutex_;
    std::atomic<bool> active_{false};

private:
    std::string user_;
    std::string password_;
    std::string clientId_;
    std::string webBase_;
    std::string webHost_;
    int baseTimeout_ = kDefaultBaseTimeout;
    CVarStorage parameters_;
    SSessionInfo info_;
    std::array<MessageLineQueue, 3> queues_;
    std::string lastMessage_;
    std::string serverTime_;
    std::vector<SServerGroup> servers_;
    SServerPosition current_;
    SServerPosition reconnect_;
};

}  // namespace kestra
