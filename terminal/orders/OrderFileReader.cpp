#include "terminal/orders/OrderFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Cp1251.h"

namespace kestra::orders {

namespace {

constexpr std::size_t kReadBlock = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool Ascii(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Where the last character of `text` begins when `text` is valid UTF-8 but
// for its end, which stops inside that character: what a writer leaves that
// stopped in the middle of a character. None otherwise.
std::optional<std::size_t> Utf8CutInsideACharacter(std::string_view text)
{
    // The last character's first byte, at most three bytes back.
    std::size_t lead = text.size();
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xC0) == 0x80) continue;
        lead = text.size() - back;
        break;
    }
    if (lead == text.size()) return std::nullopt;
    const auto c = static_cast<unsigned char>(text[lead]);
    if (c < 0xC2 || c > 0xF4) return std::nullopt;
    const std::size_t length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (text.size() - lead >= length || !cp1251::IsUtf8(text.substr(0, lead))) return std::nullopt;
    return lead;
}

class SystemWatch final : public FileWatch {
public:
    platform::FileIdentity Look(int fd) const override { return platform::IdentityOfOpen(fd); }
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
    std::chrono::steady_clock::time_point Steady() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const FileWatch& SystemFileWatch()
{
    static const SystemWatch watch;
    return watch;
}

std::optional<std::vector<std::string>> ReadOrderFileLines(const std::filesystem::path& file)
{
    OrderFileReader reader(file, OrderFileReader::LastLine::AsItStands);
    if (!reader.IsOpen()) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (reader.Next(line))
        lines.push_back(std::move(line));
    if (reader.Failed()) return std::nullopt;
    return lines;
}

OrderFileReader::OrderFileReader(const std::filesystem::path& file, LastLine last, const FileWatch& watch)
    : last_(last), watch_(watch)
{
    // Not waiting for a writer, should the name be a pipe's.
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return;
    if (!S_ISREG(st.st_mode)) {
        notAFile_ = true;
        return;
    }
    opened_ = platform::IdentityFromStat(st);
    limit_ = opened_.size;
    open_ = true;
    // A file that cannot be read at all cannot be opened, as for the trader.
    std::string first;
    if (!ReadBlock(first) && failed_) {
        open_ = false;
        return;
    }
    mark_ = first.starts_with(kByteOrderMark);
    pending_ = std::move(first);
    // With its mark the file is UTF-8, whatever it holds.
    if (mark_) scanned_ = true;
}

OrderFileReader::~OrderFileReader()
{
    if (fd_ >= 0) ::close(fd_);
}

bool OrderFileReader::ReadBlock(std::string& to)
{
    // What another program writes after the open is not read: the file
    // ends where it ended then.
    if (failed_ || offset_ >= limit_) return false;
    const std::size_t had = to.size();
    const auto want = static_cast<std::size_t>(std::min<std::uintmax_t>(kReadBlock, limit_ - offset_));
    to.resize(had + want);
    ssize_t n = 0;
    do
        n = ::pread(fd_, to.data() + had, want, static_cast<off_t>(offset_));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        failed_ = true;
        to.resize(had);
        return false;
    }
    to.resize(had + static_cast<std::size_t>(n));
    offset_ += static_cast<std::uintmax_t>(n);
    // A file cut short meanwhile ends, for both passes, where it ends now.
    if (n == 0) limit_ = offset_;
    return n > 0;
}

bool OrderFileReader::Scan(Clock::time_point until)
{
    while (!scanned_) {
        // The pass reads whole lines: a UTF-8 character never holds a line
        // end, so lines read one by one are UTF-8 just when the file is.
        // What follows the last line end, at the file's end too, is no
        // whole line: its writer may stop inside a character.
        const bool more = ReadBlock(pending_);
        const std::size_t end = pending_.find_last_of("\r\n");
        if (end != std::string::npos) {
            const std::string_view lines(pending_.data(), end);
            const bool ascii = Ascii(lines);
            beyondAscii_ = beyondAscii_ || !ascii;
            // Lines of ASCII alone are UTF-8 as they are.
            valid_ = valid_ && (ascii || cp1251::IsUtf8(lines));
            pending_.erase(0, end);
        }
        scanned_ = !more || !valid_;
        if (!scanned_ && Clock::now() >= until) return false;
    }
    if (!rewound_) Rewind();
    return true;
}

void OrderFileReader::Rewind()
{
    rewound_ = true;
    // An order file is Windows-1251; one written in UTF-8 (with its byte
    // order mark, or valid UTF-8 holding characters beyond ASCII) is read
    // as such and converted.
    utf8_ = mark_ || (valid_ && beyondAscii_);
    pending_.clear();
    at_ = 0;
    offset_ = 0;
    if (failed_) return;
    if (ReadBlock(pending_) && mark_ && pending_.starts_with(kByteOrderMark)) {
        at_ = kByteOrderMark.size();
        position_ = at_;
    }
}

void OrderFileReader::Ended()
{
    // Once, when the last byte has been read: what is written later is no
    // change to what was read.
    if (checked_ || !ended_) return;
    checked_ = true;
    changed_ = !(watch_.Look(fd_) == opened_);
}

bool OrderFileReader::LastLineSettled()
{
    if (settled_) return true;
    const auto settle = [this](bool torn) {
        settled_ = true;
        waiting_ = false;
        lastTorn_ = torn;
        changed_ = changed_ || torn;
        return true;
    };
    // The file changed while it was read: its writer may not have finished
    // the line.
    if (changed_) return settle(true);
    if (last_ == LastLine::AsItStands) return settle(false);
    // Whether the file is still being written is what its own time says,
    // looked at again after a pause: one look cannot tell a writer that
    // paused inside the line from one that is done.
    const platform::FileIdentity now = watch_.Look(fd_);
    if (!(now == opened_)) return settle(true);
    const auto still = watch_.Now() - platform::LastWritten(now);
    if (!waiting_) {
        if (still >= kStill) return settle(false);
        waiting_ = true;
        waitedFrom_ = watch_.Steady();
        return false;
    }
    // A time ahead of this machine's clock (another machine's, on a shared
    // folder) is waited out by the time watched.
    if (still < kStill && watch_.Steady() - waitedFrom_ < kStill) return false;
    // Still long enough: the line is read again, as the file holds it now.
    const std::optional<std::string> again = LastLineAgain();
    const bool same = again && *again == std::string_view(pending_).substr(at_) && watch_.Look(fd_) == opened_;
    return settle(!same);
}

std::optional<std::string> OrderFileReader::LastLineAgain()
{
    const std::size_t length = pending_.size() - at_;
    if (offset_ < length) return std::nullopt;
    std::string again(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd_, again.data() + got, length - got, static_cast<off_t>(offset_ - length + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return again;
}

bool OrderFileReader::LastLineInUtf8(const std::string& line) const
{
    if (utf8_) return true;
    // After whole lines of Windows-1251 the last line is Windows-1251 too.
    if (beyondAscii_ || Ascii(line)) return false;
    // Whole lines of ASCII alone read the same either way: the last line
    // decides as it would with its line end, by its whole characters. It is
    // UTF-8 when it is; one that stops inside a UTF-8 character is UTF-8
    // when a whole character before the cut shows it is, and its broken
    // character then refuses it. The bytes of a cut character alone show
    // nothing: every Windows-1251 letter from "В" on begins a UTF-8
    // character too, so a line that ends in one is Windows-1251, as it is
    // with its line end.
    if (cp1251::IsUtf8(line)) return true;
    const std::optional<std::size_t> cut = Utf8CutInsideACharacter(line);
    return cut && !Ascii(std::string_view(line).substr(0, *cut));
}

bool OrderFileReader::Next(std::string& line)
{
    torn_ = false;
    if (!open_) return false;
    if (!rewound_) Scan(Clock::time_point::max());
    // A line ends at CR LF, at LF, or at a CR alone: a CR that ends what is
    // read so far waits for the next byte, which may be its LF.
    const auto unsettled = [this](std::size_t end) {
        return end == std::string::npos || (pending_[end] == '\r' && end + 1 == pending_.size());
    };
    std::size_t end = pending_.find_first_of("\r\n", at_);
    while (unsettled(end) && !ended_) {
        pending_.erase(0, at_);
        if (end != std::string::npos) end -= at_;
        at_ = 0;
        const std::size_t searched = end == std::string::npos ? pending_.size() : end;
        if (ReadBlock(pending_))
            end = pending_.find_first_of("\r\n", searched);
        else
            ended_ = true;
    }
    if (failed_) return false;
    Ended();
    bool last = false;
    if (end == std::string::npos) {
        // The last line, without a line end: perhaps one its writer has not
        // finished.
        if (at_ >= pending_.size()) return false;
        if (!LastLineSettled()) return false;
        end = pending_.size();
        torn_ = lastTorn_;
        last = true;
    }
    std::size_t next = end;
    if (next < pending_.size()) next += pending_.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    line.assign(pending_, at_, end - at_);
    position_ += next - at_;
    at_ = next;
    // A character Windows-1251 lacks, and a byte that is no UTF-8, becomes
    // the byte it does not define, which refuses its line.
    if (last ? LastLineInUtf8(line) : utf8_) line = cp1251::FromUtf8(line, kNoCharacter);
    return true;
}

}  // namespace kestra::orders
