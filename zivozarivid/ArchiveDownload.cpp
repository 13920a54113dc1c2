#include "zivozarivid/ArchiveDownload.h"

#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/FolderNames.h"
#include "platform/MakeFolders.h"
#include "zivozarivid/CommandLine.h"
#include "zivozarivid/DayCommits.h"
#include "zivozarivid/Failure.h"
#include "zivozarivid/Proxy.h"
#include "zivozarivid/Tarchiveloader.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>
#include <set>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace kestra::zivozarivid {

namespace fs = std::filesystem;

namespace {

// The job's folder as the run log shows it (Windows-1251), with its closing
// separator. Table, board and code name their folders by their own bytes,
// as the terminal looks them up.
std::string FolderText(const TDownloadParams& params, const std::string& periodName)
{
    std::string text = platform::PathText(params.BaseFolder);
    if (!text.ends_with('/')) text += '/';
    text += params.Table + "/" + params.Board + "/" + params.Code + "/";
    if (!periodName.empty()) text += periodName + "/";
    return text;
}

std::int32_t ProxyKind(const std::string& type)
{
    const std::string upper = cp1251::Upper(type);
    if (upper == "SOCKS5") return kProxySocks5;
    if (upper == "HTTP") return kProxyHttp;
    return 0;
}

// One request and its reply; the query is none when it failed (logged).
struct Exchange {
    bool formed = false;
    std::shared_ptr<TClientQuery> query;
    bool dropped = false;  // failed because its connection ended before the reply
};

// Says which replies nobody waited for the connection has dropped since the
// last look: a server sending them is worth knowing of. One that could not
// be read past is named refused, and why, as a reply a query waited for is.
void LogDroppedFrames(TCommunicator& communicator, const RunLogFn& log)
{
    for (const TDroppedFrame& frame : communicator.TakeDroppedFrames()) {
        if (!frame.Refusal.empty())
            log(W("Ответ сервера отвергнут: сообщение ") + std::to_string(frame.Id) + ", " + frame.Refusal + ".");
        else
            log(W("Отброшен ответ сервера, которого не ждали: сообщение ") + std::to_string(frame.Id) + ", " +
                std::to_string(frame.Length) + W(" байт"));
    }
}

// Waits for a query already sent.
Exchange Await(TCommunicator& communicator, std::shared_ptr<TClientQuery> query, const TDownloadParams& params,
               const RunLogFn& log, const std::function<void()>& onArrived = {})
{
    Exchange e;
    e.formed = true;
    e.query = std::move(query);
    const bool ok = WaitQuery(*e.query, params.WaitTimeout, log, onArrived);
    LogDroppedFrames(communicator, log);
    if (!ok) {
        e.dropped = e.query->Dropped();
        e.query.reset();
    }
    return e;
}

// Sends one packed command and waits for its reply.
Exchange Ask(TCommunicator& communicator, const TDownloadParams& params, TBaseCmd& command, const RunLogFn& log,
             const std::function<void()>& onArrived = {}, std::shared_ptr<TReplySink> sink = nullptr,
             std::int64_t replyLimit = kHeldReplyLimit)
{
    try {
        command.PackChecked();
    } catch (const std::bad_alloc&) {
        throw;  // the job cannot go on
    } catch (const std::exception& ex) {
        log(FailureText(ex));
        return {};
    }
    auto query = communicator.NewQuery(params.Hid, command.Packed(), false, 0, 0, std::move(sink), replyLimit);
    if (!query) return {};
    return Await(communicator, std::move(query), params, log, onArrived);
}

// The day files of the folder, by name, in name order.
std::vector<fs::path> DayFilesOf(const fs::path& folder)
{
    std::vector<fs::path> days;
    for (const std::string& name : platform::FolderNames(folder)) {
        if (!IsDayFileName(name)) continue;
        fs::path day = folder / name;
        std::error_code typeError;
        if (!fs::is_directory(day, typeError)) days.push_back(std::move(day));
    }
    std::sort(days.begin(), days.end());
    return days;
}

void RemoveDayFile(const fs::path& day, const RunLogFn& log)
{
    std::error_code removeError;
    const bool removed = fs::remove(day, removeError);
    ThrowIfMemoryRefused(removeError);
    log(W("Удаление ") + day.filename().string() + (removed ? W(" ОК") : W(" Ошибка!")));
}

// A reload replaces the folder's days one by one as each new one arrives
// whole, so a server that lists its days and then drops or falls silent
// costs no day that is on disk. What goes at once are the days of the
// range the server's list leaves out: it holds no data for them.
void RemoveUnlistedDays(const fs::path& folder, const std::string& folderText, const std::vector<std::int32_t>& listed,
                        std::int32_t fromDay, std::int32_t toDay, const RunLogFn& log)
{
    log(W("Необходимо перезакачать данные в ") + folderText);
    for (const fs::path& day : DayFilesOf(folder)) {
        const std::int32_t id = std::stoi(day.filename().string());
        if (id < fromDay || id > toDay) continue;  // the job asked nothing about it
        if (std::find(listed.begin(), listed.end(), id) == listed.end()) RemoveDayFile(day, log);
    }
}

}  // namespace

std::string PeriodFolderName(int period)
{
    switch (period) {
    case 0: return "Ticks";
    case 1: return "1 second";
    case 5: return "1 minute";
    case 10: return "5 minutes";
    case 30: return "15 minutes";
    case 50: return "30 minutes";
    case 60: return "1 hour";
    case 120: return "1 day";
    default: return "";
    }
}

fs::path OutputBaseFolder(std::string_view directory, const fs::path& current)
{
    if (directory.empty()) return current;
    const fs::path path = platform::FilePath(directory);
    if (path.is_absolute()) return path;
    if (path.native().starts_with("./")) return current / path.native().substr(2);
    return current / path;
}

bool IsDayFileName(std::string_view name)
{
    return name.size() == 8 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool SaveArchiveFile(const fs::path& name, ByteView data)
{
    // Every day's bytes are on disk before its rename, a new day's too:
    // renamed first, a power loss could leave an empty file under the day's
    // name, which later runs would skip as present (and, on a reload, in
    // place of a whole day). The renames are made durable with the job's one
    // folder flush.
    return platform::WriteFileAtomically(name,
                                         std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                                         platform::kNormalFileMode, nullptr, platform::Flush::Bytes);
}

bool WaitQuery(const TClientQuery& query, std::chrono::milliseconds timeout, const RunLogFn& log,
               const std::function<void()>& onArrived)
{
    log(W("Ожидание запроса..."));
    std::chrono::steady_clock::duration left = timeout;
    if (onArrived) {
        const auto start = std::chrono::steady_clock::now();
        if (query.WaitArrived(left) && query.Arrived()) onArrived();
        left = std::max<std::chrono::steady_clock::duration>(timeout - (std::chrono::steady_clock::now() - start),
                                                             std::chrono::steady_clock::duration::zero());
    }
    std::string failure;
    if (!query.WaitOver(left)) {
        failure = W("Превышен таймаут ожидания.");
    } else if (query.ErrorCode() == kQueryNoMemory) {
        // Its connection ran out of memory and carries nothing more.
        throw std::bad_alloc();
    } else if (query.ErrorCode() == kQueryReplyRefused) {
        failure = W("Ответ сервера отвергнут: ") + query.Refusal() + ".";
    } else if (query.ErrorCode() != 0) {
        failure = W("Код: ") + std::to_string(query.ErrorCode());
    } else {
        log(W("Запрос успешно выполнен"));
        return true;
    }
    log(W("Запрос завершен с ошибкой. ") + failure);
    return false;
}

namespace {

// A day's reply as it arrives (on the connection's receiving thread): the
// reply's kind byte and its block's count, then the block's bytes straight
// into the day's new file. Read by the job once the query is over.
class DayReply final : public TReplySink {
public:
    explicit DayReply(fs::path day) : day_(std::move(day)) {}

    void Begin() override
    {
        file_.Open(day_);
        ThrowIfNoMemory();
        head_.clear();
        count_ = -1;
        written_ = 0;
        whole_ = false;
    }

    void Take(ByteView bytes) override
    {
        while (head_.size() < kHead && !bytes.empty()) {
            head_.push_back(bytes.front());
            bytes = bytes.subspan(1);
            if (head_.size() == kHead) {
                std::int32_t at = 1;  // after the kind
                count_ = UnpackInt(head_, at);
            }
        }
        if (count_ <= written_) return;  // bytes after the block are not the day's
        const auto take = static_cast<std::size_t>(std::min<std::int64_t>(count_ - written_, std::ssize(bytes)));
        file_.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), take));
        ThrowIfNoMemory();
        written_ += static_cast<std::int64_t>(take);
    }

    void End(bool whole) override
    {
        // A block that counts more bytes than came is no day.
        whole_ = whole && count_ >= 0 && written_ == count_;
        if (!whole_) file_.Discard();
    }

    // Whether the reply read as a day.
    bool Readable() const { return whole_; }
    std::int32_t BlockLength() const { return static_cast<std::int32_t>(count_); }
    // The day's new file, written whole; not open when it could not be made or written.
    platform::AtomicFileWriter TakeFile() { return std::move(file_); }

private:
    static constexpr std::size_t kHead = 5;  // the kind, then the block's count

    // Memory the system refused the file is no fault of the disk's: the job cannot go on.
    void ThrowIfNoMemory() const { ThrowIfMemoryRefused(file_.Error()); }

    const fs::path day_;
    platform::AtomicFileWriter file_;
    Bytes head_;
    std::int64_t count_ = -1;
    std::int64_t written_ = 0;
    bool whole_ = false;
};

// The days of the list, each asked for in turn, with the next day's request
// sent ahead as soon as a day's whole reply is in, so that its trip overlaps
// the writing of the day before. Requests still go in the list's order, each
// only once the reply before it has come on the connection. A day's reply
// goes to its new file as it arrives; the file is then put on disk and
// renamed into place by the commits' threads while the next days come.
class DayLoop {
public:
    DayLoop(TCommunicator& communicator, const TDownloadParams& params, const RunLogFn& log,
            const std::vector<std::int32_t>& ids, const fs::path& folder, std::string folderText)
        : communicator_(communicator), params_(params), log_(log), ids_(ids), folder_(folder),
          folderText_(std::move(folderText)), serverBoard_(params.Table + "^" + params.Board)
    {
        // Taken now, so that looking at the days ended takes no memory.
        ended_.reserve(commits_.InFlight() + 1);
    }

    // Asks for every day of the list in turn and waits until every day
    // written is in place; the number of days of the range that are still
    // not on disk at the end. A job that cannot go on (memory, a thread)
    // throws, once the days already handed over are in place and named.
    int Run()
    {
        try {
            int missing = 0;
            for (std::size_t index = 0; index < ids_.size(); ++index) {
                commits_.TakeEnded(ended_);
                missing += LogEnded();
                if (!Day(index)) ++missing;
            }
            commits_.Finish(ended_);
            return missing + LogEnded();
        } catch (...) {
            Unwind();
            throw;
        }
    }

private:
    std::string DayText(std::int32_t id) const { return folderText_ + std::to_string(id); }
    fs::path DayPath(std::int32_t id) const { return folder_ / std::to_string(id); }

    // Logs each day whose file has ended (the days taken into ended_): in
    // place under the day's name, or not (its old file stays); the number of
    // the latter. A day is named written only once it is in place.
    int LogEnded()
    {
        NameDaysInPlace();
        int failed = 0;
        for (const auto& day : ended_) {
            if (day.committed) continue;
            writtenLines_.erase(day.day);
            log_(W("Ошибка при записи данных в файл ") + DayText(day.day));
            ++failed;
        }
        ended_.clear();
        return failed;
    }

    // Names written the days of ended_ now in place, each once, by the line
    // made when it was handed over: memory that runs out meanwhile costs no
    // day in place its line.
    void NameDaysInPlace()
    {
        for (const auto& day : ended_) {
            const auto line = writtenLines_.find(day.day);
            if (!day.committed || line == writtenLines_.end()) continue;
            log_(line->second);
            writtenLines_.erase(line);
        }
    }

    // The job ends early: the days handed over are put in place all the
    // same (a thread that ran out of memory putting them there leaves the
    // rest their old files), named, and their names made to last.
    void Unwind() noexcept
    {
        try {
            NameDaysInPlace();
            ended_.clear();
            commits_.Drain(ended_);
            NameDaysInPlace();
        } catch (...) {
            // The run log could not take a line: the days stay in place.
        }
        platform::FlushFolder(folder_);
    }

    void Fill(std::int32_t id, TArchDownload& ask) const
    {
        ask.Code = params_.Code;
        ask.Board = serverBoard_;
        ask.Period = params_.Period;
        ask.Id = id;
    }

    // Sends the request of the next day that will be asked for after this one.
    void SendAhead(std::size_t current)
    {
        for (std::size_t next = current + 1; next < ids_.size(); ++next) {
            const std::int32_t id = ids_[next];
            // The same day again finds the file about to be written, and asks nothing.
            if (id == ids_[current]) return;
            if (id < params_.FromDay || id > params_.ToDay || Held(id)) continue;  // skipped at its turn: no request
            TArchDownload ask;
            Fill(id, ask);
            try {
                ask.PackChecked();
            } catch (const std::bad_alloc&) {
                throw;  // the job cannot go on
            } catch (const std::exception&) {
                return;  // asked again at its turn, which logs why it cannot be
            }
            auto reply = std::make_shared<DayReply>(DayPath(id));
            if (auto query = communicator_.NewQuery(params_.Hid, ask.Packed(), false, 0, 0, reply))
                ahead_ = Ahead{next, std::move(query), std::move(reply)};
            return;
        }
    }

    // One day of the list at its turn; false when it is a day of the range
    // that is not on disk afterwards (or, for a day whose file is being put
    // on disk, will not be: counted when it ends).
    bool Day(std::size_t index)
    {
        const std::int32_t id = ids_[index];
        log_(W("Запрос на получение идентификатора ") + std::to_string(id));
        if (Held(id)) {
            log_(W("Запрос отменен. Файл ") + DayText(id) + W(" уже существует!"));
            return true;
        }
        if (id < params_.FromDay || id > params_.ToDay) {
            log_(W("Запрос отменен. Идентификатор ") + std::to_string(id) +
                 W(" не удовлетворяет ограничениям по времени."));
            return true;
        }
        std::shared_ptr<TClientQuery> sentAhead;
        std::shared_ptr<DayReply> reply;
        if (ahead_.index == index && ahead_.query) {
            sentAhead = std::move(ahead_.query);
            reply = std::move(ahead_.reply);
        }
        ahead_ = {};
        const auto next = [&] { SendAhead(index); };
        // A request lost with its connection is asked again on the next one. A
        // request sent ahead is not counted: its connection may have ended
        // with the day before it.
        for (int attempt = 0;;) {
            Exchange day;
            if (sentAhead) {
                day = Await(communicator_, std::move(sentAhead), params_, log_, next);
            } else {
                ++attempt;
                TArchDownload ask;
                Fill(id, ask);
                reply = std::make_shared<DayReply>(DayPath(id));
                day = Ask(communicator_, params_, ask, log_, next, reply);
            }
            if (!day.formed) {
                log_(W("Запрос не сформирован: ") + communicator_.LastError);
                return false;
            }
            if (day.query) return Save(id, *reply);
            if (!day.dropped || attempt >= kDayAttempts) return false;
            log_(W("Соединение разорвано до ответа. Повторный запрос идентификатора ") + std::to_string(id));
        }
    }

    // Whether the day needs no request: it was fetched earlier in this run,
    // or, except on a reload, its file is on disk (a reload replaces the
    // files there before as their days arrive, not skips them).
    bool Held(std::int32_t id) const
    {
        if (fetched_.count(id) != 0) return true;
        if (params_.Reload) return false;
        return OnDisk(id);
    }

    // Whether the day's file is on disk; memory the system refuses the look
    // is memory refused, not a file that is missing.
    bool OnDisk(std::int32_t id) const
    {
        std::error_code ec;
        const bool onDisk = fs::exists(DayPath(id), ec);
        ThrowIfMemoryRefused(ec);
        return onDisk;
    }

    // Hands the day's new file over to be put in place. On a reload a day
    // the server has no data for loses its old file, as a folder emptied
    // first would.
    bool Save(std::int32_t id, DayReply& reply)
    {
        if (!reply.Readable()) {
            log_(W("Запрос завершен с ошибкой. Ответ сервера не разобран."));
            return false;
        }
        log_(W("Получен ответ. Длина: ") + std::to_string(reply.BlockLength()) + W(" байт"));
        platform::AtomicFileWriter file = reply.TakeFile();
        if (params_.Reload && reply.BlockLength() == 0) {
            fetched_.insert(id);
            if (OnDisk(id)) RemoveDayFile(DayPath(id), log_);
            return true;
        }
        if (!file.IsOpen()) {
            log_(W("Ошибка при записи данных в файл ") + DayText(id));
            return false;
        }
        // The reply is in its file; whether it is put in place is logged
        // when the file's turn comes, by a line made now.
        fetched_.insert(id);
        writtenLines_[id] = W("Ответ записан в файл ") + DayText(id);
        commits_.Add(id, std::move(file));
        return true;
    }

    TCommunicator& communicator_;
    const TDownloadParams& params_;
    const RunLogFn& log_;
    const std::vector<std::int32_t>& ids_;
    const fs::path folder_;
    const std::string folderText_;  // with its closing separator
    // The server knows a board by its table; the folder keeps the board alone.
    const std::string serverBoard_;

    struct Ahead {
        std::size_t index = 0;
        std::shared_ptr<TClientQuery> query;  // none when nothing went ahead
        std::shared_ptr<DayReply> reply;
    } ahead_;
    std::set<std::int32_t> fetched_;  // days written (or found empty) by this run
    // The line that names each day handed over written, until it is logged.
    std::unordered_map<std::int32_t, std::string> writtenLines_;
    DayCommits commits_;
    std::vector<DayCommits::Outcome> ended_;  // the days ended that the last look took
};

}  // namespace

int DownloadArchive(TCommunicator& communicator, const TDownloadParams& params, const RunLogFn& log)
{
    log(W("Загрузка идентификаторов файлов"));

    TLinkDir* dir = communicator.AddLink(params.Hid, params.Ip, params.Port);
    communicator.Compress = true;
    communicator.CompressLimit = kCompressLimit;
    dir->UseProxy = params.UseProxy;
    dir->ProxyIP = params.ProxyIP;
    dir->ProxyPort = static_cast<std::uint16_t>(params.ProxyPort);
    dir->ProxyAuth = params.ProxyAuth;
    dir->ProxyLogin = params.ProxyLogin;
    dir->ProxyPassword = params.ProxyPassword;
    dir->ProxyType = ProxyKind(params.ProxyType);

    // Names from the command line become folders: none may climb out of the
    // tree. Nor is a request sent whose texts the server would read cut short.
    for (const std::string* part : {&params.Table, &params.Board, &params.Code}) {
        if (!zivozarivid::IsSafePathPart(*part)) {
            log(W("Недопустимое имя каталога: \"") + *part + "\"");
            log(W("Ошибка в процессе создание каталога! Код -3."));
            return zivozarivid::kDownloadNoFolder;
        }
    }

    // A period without a folder name (the command line named none) leaves
    // its days in the code's folder itself.
    fs::path folder = params.BaseFolder / platform::FilePath(params.Table) / platform::FilePath(params.Board) /
                      platform::FilePath(params.Code);
    const std::string periodName = PeriodFolderName(params.Period);
    if (!periodName.empty()) folder /= periodName;
    const std::string folderText = FolderText(params, periodName);

    // A run ended between a day's write and its rename (killed, a power loss)
    // left that day's temporary file; no one else will take it away. It goes
    // before the list is asked, so a list that is empty or cannot be had
    // leaves none either. A file written within the time a job waits for a
    // reply may be a save still going on, on another machine sharing the
    // folder: it stays.
    for (const auto& left : platform::RemoveLeftoverTemporaries(folder, IsDayFileName, params.WaitTimeout))
        log(W("Удаление ") + left.name + (left.removed ? W(" ОК") : W(" Ошибка!")));

    TArchReq request;
    request.Code = params.Code;
    request.Board = params.Table + "^" + params.Board;
    request.Period = params.Period;
    request.From = params.From;
    request.To = params.To;
    Exchange list;
    for (int attempt = 1;; ++attempt) {
        list = Ask(communicator, params, request, log, {}, nullptr, kMaxListReply);
        if (list.query || !list.dropped || attempt >= kDayAttempts) break;
        log(W("Соединение разорвано до ответа. Повторный запрос списка идентификаторов"));
    }
    if (!list.formed) {
        log(W("Ошибка в процессе загрузки идентификаторов файлов! Код -1."));
        return zivozarivid::kDownloadNotFormed;
    }
    TRetArchID ids;
    bool listRead = list.query != nullptr;
    if (listRead) {
        try {
            ids.Unpack(list.query->Reply().Data);
        } catch (const EUnpack&) {
            log(W("Запрос завершен с ошибкой. Ответ сервера не разобран."));
            listRead = false;
        }
    }
    if (!listRead) {
        log(W("Ошибка в процессе загрузки идентификаторов файлов! Код -2."));
        return zivozarivid::kDownloadFailed;
    }
    log(W("Получен список идентификаторов. Количество: ") + std::to_string(std::ssize(ids.Ids)));
    // An answer that names no day of the range must not wipe an archive: a
    // reload then keeps every day.
    const std::string noDayRemoved = W("Сервер не назвал ни одного дня: файлы не удалены.");
    if (ids.Ids.empty()) {
        if (params.Reload) log(noDayRemoved);
        return zivozarivid::kDownloadNoDays;
    }

    log(W("Создание каталога ") + folderText);
    // Every folder on the way is looked at, and made when missing, by calls
    // whose own reason stands: a folder above the job's that the system had
    // no memory to look at is memory refused, not a folder that is missing.
    std::error_code ec;
    const bool made = platform::MakeFolders(folder, ec);
    ThrowIfMemoryRefused(ec);
    if (!made) {
        log(W("Ошибка в процессе создание каталога! Код -3."));
        return zivozarivid::kDownloadNoFolder;
    }

    if (params.Reload) {
        const bool rangeListed = std::any_of(ids.Ids.begin(), ids.Ids.end(), [&](std::int32_t id) {
            return id >= params.FromDay && id <= params.ToDay;
        });
        if (rangeListed)
            RemoveUnlistedDays(folder, folderText, ids.Ids, params.FromDay, params.ToDay, log);
        else
            log(noDayRemoved);
    }

    char range[96];
    std::snprintf(range, sizeof range, "%d..%d", params.FromDay, params.ToDay);
    log(W("Получение данных за период ") + range);

    const int missing = DayLoop(communicator, params, log, ids.Ids, folder, folderText).Run();
    LogDroppedFrames(communicator, log);
    // The days written are on disk before the job reports them done: each
    // was flushed before its rename, and this makes the renames (and a
    // reload's removals) last. A folder that cannot be flushed is a disk
    // error: the days may not be there after a power loss; one the system
    // had no memory to flush is memory refused.
    std::error_code flushError;
    const bool flushed = platform::FlushFolder(folder, &flushError);
    ThrowIfMemoryRefused(flushError);
    if (!flushed) log(W("Ошибка при записи на диск каталога ") + folderText);
    if (missing != 0) log(W("Не загружено дней: ") + std::to_string(missing));
    if (missing != 0) return zivozarivid::kDownloadIncomplete;
    return flushed ? zivozarivid::kDownloadDone : zivozarivid::kDownloadNotOnDisk;
}

}  // namespace kestra::zivozarivid
