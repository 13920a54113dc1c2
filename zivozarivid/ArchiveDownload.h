// One archive job over the communicator: ask the archive server for the days
// it holds, then fetch every day of the range that has no file yet (on a
// reload: every day of the range, each replacing its old file once it has
// arrived whole) into the output folder tree
// "<base>/<table>/<board>/<code>/<period folder>/YYYYMMDD".
#pragma once
#include "zivozarivid/Arch.h"
#include "zivozarivid/Communicator.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kestra::zivozarivid {

// Everything one job needs: where the server is, what to fetch, where to put it.
struct TDownloadParams {
    std::int32_t Hid = 102;
    std::string Ip;
    std::int32_t Port = 0;
    bool UseProxy = false;
    std::string ProxyIP;
    std::int32_t ProxyPort = 0;
    bool ProxyAuth = false;
    std::string ProxyLogin;
    std::string ProxyPassword;
    std::string ProxyType;  // "SOCKS5" or "HTTP", compared upper-cased

    std::string Table;  // upper-case, as are board and code
    std::string Board;
    std::string Code;
    std::uint8_t Period = kUnsetPeriod;
    Time64Value From = 0;
    Time64Value To = 0;
    std::int32_t FromDay = 0;  // YYYYMMDD of From and To: days outside are not fetched
    std::int32_t ToDay = 0;
    // Fetch the range's days anew: each listed day replaces its file when it
    // arrives whole, a day answered with no data and a day of the range the
    // list leaves out lose theirs, and a day left unanswered keeps its file
    // and counts as missing.
    bool Reload = false;

    std::filesystem::path BaseFolder;  // see OutputBaseFolder
    // How long one query is waited for; also how long a temporary day file
    // in the folder may go unwritten before it counts as left behind.
    std::chrono::milliseconds WaitTimeout{20000};
};

// Receives each run-log line (Windows-1251).
using RunLogFn = std::function<void(const std::string&)>;

// How often the day list, or a day, is asked for at most when its request is
// lost with its connection (a day's request sent ahead of its turn not counted).
inline constexpr int kDayAttempts = 3;

// The most days a day list may name. The server lists each day it holds
// once: this is every calendar day of more than five centuries, more than
// any archive holds, yet the list's reply (800,005 bytes) and its ids stay
// a small part of what a job may use. A list announcing more is refused.
inline constexpr std::int32_t kMaxListedDays = 200'000;
// The most plain data of a day list's reply: its kind, its count and the ids.
inline constexpr std::int64_t kMaxListReply = 1 + 4 + 4 * static_cast<std::int64_t>(kMaxListedDays);

// The job; returns one of the job results kDownload... of Tarchiveloader.h.
// The communicator should be fresh: the job registers its link. A request
// sent but not answered when its connection ended is asked again on a new
// connection, up to kDayAttempts times. Table, board and code are refused
// (kDownloadNoFolder) before anything is sent when they cannot be folder names.
// The temporary day files a run ended mid-write left in the folder are
// removed when the job reaches its folder, before the list is asked, once
// they are older than WaitTimeout. A reload whose list names no day of the
// range removes nothing. Each day is on disk before its name is, the days'
// own files flushed in batches while the next days come (never the whole
// file system); a job whose folder cannot be flushed at its end ends with
// kDownloadNotOnDisk. A thread the job cannot start, or memory it cannot
// get on any of its threads, throws (std::bad_alloc for memory): never a
// wait for a request its connection can no longer carry. The days already
// handed over to be put on disk are put in place, named in the run log and
// their names made to last first.
int DownloadArchive(TCommunicator& communicator, const TDownloadParams& params, const RunLogFn& log);

// Waits for the query to end, at most the time-out; true when it ended without
// error, else the run log says why (a reply refused says what was wrong with
// it). onArrived, when given, is called once the whole reply is in, before
// it has been read. Throws std::bad_alloc when the query's connection ran
// out of memory.
bool WaitQuery(const TClientQuery& query, std::chrono::milliseconds timeout, const RunLogFn& log,
               const std::function<void()>& onArrived = {});

// The folder name of a period number; empty for a number that is no period.
std::string PeriodFolderName(int period);

// The base of the output tree from the settings' "Directory" value (text,
// Windows-1251, as the settings file holds it) and the current folder: empty
// gives the current folder, "./x" and any relative value lie under it, an
// absolute value stands alone. Backslashes count as folder separators.
std::filesystem::path OutputBaseFolder(std::string_view directory, const std::filesystem::path& current);

// Whether a file name is a day file's: eight digits, nothing else.
bool IsDayFileName(std::string_view name);

// Writes the block to a temporary file beside the name and renames it into
// place once whole and on disk; on any failure the old file stays and no
// temporary file is left. The rename lasts once the folder is flushed, which
// the job does once, when its days are done.
bool SaveArchiveFile(const std::filesystem::path& name, ByteView data);

}  // namespace kestra::zivozarivid
