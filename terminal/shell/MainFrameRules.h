// The main frame's rules as plain functions: draining a queue of message
// lines, the status texts, the connection-speed indicator and the periodic
// re-notification of quiet tables.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/core/MessageLines.h"
#include "terminal/shell/ShellInterfaces.h"

namespace kestra::shell {

// Message-line kinds (the wparam of WM_USER+14).
inline constexpr int kLinesServerTime = 0;
inline constexpr int kLinesMessages = 1;
inline constexpr int kLinesUser = 2;
inline constexpr int kLinesBroadcast = 3;
inline constexpr int kLinesPollAnswered = 100;

inline constexpr int kMaxBoxLines = 10;

struct DrainSettings {
    int lastMsgShow = 1;      // 2: every line pops up; 1: error lines only; other: none
    bool userMsgShow = true;  // user messages pop up
};

struct DrainResult {
    std::string boxText;  // lines to pop up, each ended by "\n"
    int boxLines = 0;
    bool more = false;           // lines were left in the queue
    bool statusChanged = false;  // the status texts are to be refreshed
};

// Drains queue `kind` (under the session lock). `nowStamp` is the local
// time "%Y-%m-%d %H:%M:%S"; the last message shown goes to `lastMessage`.
// `counted`: lines a box holds already (one that waits to be shown); the
// drain stops once the box has kMaxBoxLines.
DrainResult DrainMessageLines(int kind, MessageLineQueue& queue, std::string& lastMessage,
                              const DrainSettings& settings, std::string_view nowStamp, int counted = 0);

// The local time as a message-line stamp.
std::string LocalStamp(std::chrono::system_clock::time_point t);

// Pane 1's text: cut to 123 characters and "..." from 128 characters on.
std::string CutStatusText(std::string_view text);

// Pane 2's text: the role name with the order-confirmation mode.
std::string UserRoleText(const std::string& roleName, const UserRights* rights);

// The indicator's position: full for a fast poll, emptying as the round
// trip nears the maximum; the minimum while disconnected.
int ConnectionProgressPos(bool connected, std::optional<std::chrono::milliseconds> inFlight,
                          std::chrono::milliseconds lastDuration, int minimum, int maximum);

// Tables quiet for longer than this are notified again by timer 100.
inline constexpr std::chrono::milliseconds kQuietTableTime{2500};

// Notifies (wparam 2) every open server table, not marked for release, that
// has been quiet for longer than kQuietTableTime; returns how many.
int RenotifyQuietTables(IDataStore& data, SteadyTime now);

}  // namespace kestra::shell
