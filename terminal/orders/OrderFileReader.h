// An order file read a line at a time, while another program may still be
// writing it.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileIdentity.h"

namespace kestra::orders {

// Windows-1251 defines no character 0x98: a file line holding it holds
// something the file's text is not, and a character of a UTF-8 file that
// Windows-1251 lacks is read as it.
inline constexpr char kNoCharacter = '\x98';

// How a reader looks at a file another program may still be writing: the
// file as its open descriptor shows it now, the clock the file's times are
// kept in, and a clock that only goes forward. Tests stand in for them.
class FileWatch {
public:
    virtual ~FileWatch() = default;
    virtual platform::FileIdentity Look(int fd) const = 0;
    virtual std::chrono::system_clock::time_point Now() const = 0;
    virtual std::chrono::steady_clock::time_point Steady() const = 0;
};
// The system's own.
const FileWatch& SystemFileWatch();

// The lines of an order file, each without its line end (CR LF, LF or a CR
// alone), in Windows-1251, the file taken as it stands (nobody writes it
// any more); nullopt when the file cannot be read. A file in UTF-8 (with its
// byte order mark, or valid UTF-8 holding characters beyond ASCII) is
// converted; a character Windows-1251 lacks becomes kNoCharacter, and the
// import refuses its line.
std::optional<std::vector<std::string>> ReadOrderFileLines(const std::filesystem::path& file);

// An order file read a line at a time, each line as ReadOrderFileLines
// gives it, holding no more of the file than a block and the line being
// read. Another program may still be writing the file: both passes read it
// to the size it had when it was opened, never further, and the reader
// tells whether it changed meanwhile. A last line without its line end may
// be one its writer has not finished: it is kept apart from the lines
// before it until it is known whole. Whether the file is UTF-8 is told by
// its whole lines: a first pass over them decides, a block at a time
// (Scan), before the first line; an unfinished last line never decides it.
class OrderFileReader {
public:
    using Clock = std::chrono::steady_clock;

    // What becomes of a last line without its line end in a file nobody
    // changed while it was read.
    enum class LastLine {
        // In a file written within the last kStill, it is read again once
        // the file has not changed for kStill: Next gives no line meanwhile
        // (Waiting tells why), each call looking at the file once. If the
        // file changed, the line is torn.
        OnceStill,
        // Taken as it stands: the file is one nobody writes any more.
        AsItStands,
    };
    static constexpr std::chrono::seconds kStill{2};

    explicit OrderFileReader(const std::filesystem::path& file, LastLine last = LastLine::OnceStill,
                             const FileWatch& watch = SystemFileWatch());
    ~OrderFileReader();
    OrderFileReader(const OrderFileReader&) = delete;
    OrderFileReader& operator=(const OrderFileReader&) = delete;
    // False when the file cannot be read: not there, not a file, no right.
    bool IsOpen() const { return open_; }
    // The name is there but is no plain file (a pipe, a device, a folder).
    bool NotAFile() const { return notAFile_; }
    // Goes on with the first pass until it is done (true) or `until` has
    // passed (false; at least one block is read each call).
    bool Scan(Clock::time_point until);
    // The next line (the first pass done first); false after the last one,
    // while the last one waits (Waiting), or when the file can no longer be
    // read (Failed).
    bool Next(std::string& line);
    // Next gave no line because the last one, without its line end, waits
    // for the file to be still.
    bool Waiting() const { return waiting_; }
    // The file could not be read to its end.
    bool Failed() const { return failed_; }
    // The file is not as it was when it was opened (written, cut short, or
    // its time changed): known once the last line has been read.
    bool Changed() const { return changed_; }
    // The line Next gave last is the file's last, without a line end, in a
    // file that changed meanwhile: its writer may not have finished it.
    bool Torn() const { return torn_; }
    // Bytes of the file behind the lines read so far, and its size when it
    // was opened.
    std::uintmax_t Position() const { return position_; }
    std::uintmax_t Size() const { return opened_.size; }

private:
    // Appends the next block of the file to `to`; false at its end or on a failure.
    bool ReadBlock(std::string& to);
    // The first pass is done: the second one starts at the file's start.
    void Rewind();
    // Once the second pass has come to the end: whether the file changed.
    void Ended();
    // Whether the last line, the rest of `pending_`, is known whole or torn
    // (lastTorn_); false while it waits for the file to be still.
    bool LastLineSettled();
    // The last line as the file holds it now.
    std::optional<std::string> LastLineAgain();
    // Whether the last line alone is read as UTF-8: where the whole lines
    // hold nothing beyond ASCII, they tell nothing.
    bool LastLineInUtf8(const std::string& line) const;

    const LastLine last_;
    const FileWatch& watch_;
    int fd_ = -1;
    platform::FileIdentity opened_;  // the file as it was opened
    bool open_ = false;
    bool notAFile_ = false;
    bool failed_ = false;
    bool scanned_ = false;
    bool mark_ = false;         // the file starts with UTF-8's byte order mark
    bool valid_ = true;         // UTF-8 throughout, as far as the first pass read
    bool beyondAscii_ = false;  // a byte above 0x7F, as far as it read
    bool utf8_ = false;         // the lines are converted from UTF-8
    bool rewound_ = false;      // the second pass has begun
    bool ended_ = false;        // the second pass has read the whole file
    bool checked_ = false;      // whether the file changed has been looked at
    bool changed_ = false;
    bool torn_ = false;
    bool waiting_ = false;          // the last line waits for the file to be still
    bool settled_ = false;          // the last line is known whole or torn
    bool lastTorn_ = false;         // ... and which
    Clock::time_point waitedFrom_;  // when the wait began, by the watch's clock
    std::string pending_;           // what the pass read beyond its last whole line
    std::size_t at_ = 0;            // where the next line starts in `pending_`
    std::uintmax_t position_ = 0;
    std::uintmax_t offset_ = 0;  // where the pass reads its next block
    std::uintmax_t limit_ = 0;   // where the reading ends: the size, or less where the file was cut short
};

}  // namespace kestra::orders
