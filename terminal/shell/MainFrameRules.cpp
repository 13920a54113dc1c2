/*
 * Decides, without touching any window, what the main frame shows: which queued lines reach the
 * status bar or a message box, how status texts read, where the connection indicator stands and
 * which tables are announced again. Callers pass in the queue, settings and clock values. Between
 * drains, the queue's last stamp and text are what keep repeated lines out.
 */
#include "terminal/shell/MainFrameRules.h"

#include <algorithm>
#include <ctime>

#include "platform/Cp1251.h"

namespace kestra::shell {
namespace {

constexpr std::size_t kStampLength = 19;

// User lines have their own switch; for the other kinds 2 shows every line, 1 only those
// containing the error word.
bool PopsUp(int kind, std::string_view line, const DrainSettings& s)
{
    if (kind == kLinesUser) return s.userMsgShow;
    if (s.lastMsgShow == 2) return true;
    static const std::string error = W("ОШИБКА");
    return s.lastMsgShow == 1 && line.find(error) != std::string_view::npos;
}

}  // namespace

DrainResult DrainMessageLines(int kind, MessageLineQueue& q, std::string& lastMessage, const DrainSettings& settings,
                              std::string_view nowStamp, int counted)
{
    DrainResult r;
    if (kind == kLinesServerTime) {
        r.statusChanged = true;
        return r;
    }
    if (kind < kLinesMessages || kind > kLinesBroadcast) return r;
    if (q.lastStamp.empty()) {
        q.lastStamp = std::string(nowStamp);
        q.lastText.clear();
        q.firstLine = true;
    }
    // Only lines that pop up use up the box's room, and `counted` is room already taken. Lines
    // left at the limit stay queued and set `more`.
    while (!q.lines.empty() && counted + r.boxLines < kMaxBoxLines) {
        std::string line = std::move(q.lines.front());
        q.lines.pop_front();
        bool local = kind == kLinesMessages && !line.empty() && line[0] == '$';
        if (local) line = std::string(nowStamp) + line.substr(1);  // shown with the time it is drained
        if (line.size() < kStampLength) continue;
        std::string stamp = line.substr(0, kStampLength);
        std::string body = line.size() > 20 ? line.substr(20) : std::string();
        // Stamps run from year to second, so comparing them as text orders them by time; within
        // one second a different body still counts as new.
        bool isNew = stamp > q.lastStamp || (stamp == q.lastStamp && body != q.lastText);
        if (!isNew && !q.firstLine && !local) continue;
        if (kind == kLinesMessages) {
            lastMessage = line.substr(11);
            // Local lines leave the mark alone, otherwise a local clock running ahead would hide
            // later server lines.
            if (!local) {
                q.lastStamp = stamp;
                q.lastText = body;
                q.firstLine = false;
            }
            r.statusChanged = true;
        } else if (q.lastStamp <= stamp || q.firstLine) {
            q.lastStamp = stamp;
            q.lastText = body;
            q.firstLine = false;
        }
        if (PopsUp(kind, line, settings)) {
            r.boxText += line;
            r.boxText += '\n';
            ++r.boxLines;
        }
    }
    r.more = !q.lines.empty();
    return r;
}

std::string LocalStamp(std::chrono::system_clock::time_point t)
{
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string CutStatusText(std::string_view text)
{
    // 127 bytes pass whole; 128 become 123 plus the dots, 126.
    if (text.size() >= 128) return std::string(text.substr(0, 123)) + "...";
    return std::string(text);
}

std::string UserRoleText(const std::string& roleName, const UserRights* rights)
{
    std::string text = roleName;
    if (text.empty()) return text;
    if (HasRight(rights, UserRight::OnlyConfirmRecv))
        text += W(" - подтверждение заявок");
    else if (HasRight(rights, UserRight::OnlyConfirmTrans))
        text += W(" - заявки с подтверждением");
    return text;
}

int ConnectionProgressPos(bool connected, std::optional<std::chrono::milliseconds> inFlight,
                          std::chrono::milliseconds lastDuration, int minimum, int maximum)
{
    if (!connected) return minimum;
    long long d = lastDuration.count();
    if (inFlight) d = std::max<long long>(d, inFlight->count());
    // The inner max keeps clamp's bounds ordered if the range is reversed. Faster polls stand
    // higher: with 0 to 1000, 200 ms gives 800, and a poll pending for 700 ms lowers it to 300.
    d = std::clamp<long long>(d, minimum, std::max(minimum, maximum));
    return static_cast<int>(minimum + maximum - d);
}

int RenotifyQuietTables(IDataStore& data, SteadyTime now)
{
    int count = 0;
    data.ForEachOpenTable([&](IQuietTable& table) {
        if (!table.IsServerTable() || table.IsMarkedForRelease()) return;
        table.WithNotifyTime([&](SteadyTime& last) {
            if (now - last > kQuietTableTime) {
                // Restarts the quiet period, so the next pass skips this table until it has
                // elapsed again.
                last = now;
                table.NotifyViews(2, 0);
                ++count;
            }
        });
    });
    return count;
}

}  // namespace kestra::shell
