// Order files: one order per line, Windows-1251 text with CR LF line ends.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIdentity.h"

namespace kestra::orders {

// True when the market and board make a negotiated-deal board: the market
// is "RPS" or the boards dictionary says so.
class OrderServices;
bool IsNegotiatedDealBoard(const OrderServices& services, std::string_view market, std::string_view board);
// Looks the board up in "boards" by "etc_boardid": false when it is not there.
bool GetBoardNegotiatedFlag(const OrderServices& services, std::string_view board, bool& flag);

// The lines of an order file, each without its line end (CR LF, LF or a CR alone), in
// Windows-1251; nullopt when the file cannot be read. A file in UTF-8 (with
// its byte order mark, or valid UTF-8 holding characters beyond ASCII) is
// converted; a character Windows-1251 lacks becomes the byte 0x98, which it
// does not define, and the import refuses its line.
std::optional<std::vector<std::string>> ReadOrderFileLines(const std::filesystem::path& file);

// An order file read a line at a time, each line as ReadOrderFileLines
// gives it, holding no more of the file than a block and the line being
// read. Whether the file is UTF-8 is told by the whole file: a first pass
// over it decides, a block at a time (Scan), before the first line.
// Another program may still be writing the file: both passes read it to the
// size it had when it was opened, never further, and the reader tells
// whether it changed meanwhile.
class OrderFileReader {
public:
    using Clock = std::chrono::steady_clock;

    explicit OrderFileReader(const std::filesystem::path& file);
    ~OrderFileReader();
    OrderFileReader(const OrderFileReader&) = delete;
    OrderFileReader& operator=(const OrderFileReader&) = delete;
    // False when the file cannot be read: not there, not a file, no right.
    bool IsOpen() const { return open_; }
    // Goes on with the first pass until it is done (true) or `until` has
    // passed (false; at least one block is read each call).
    bool Scan(Clock::time_point until);
    // The next line (the first pass done first); false after the last one,
    // or when the file can no longer be read (Failed).
    bool Next(std::string& line);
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

    int fd_ = -1;
    platform::FileIdentity opened_;  // the file as it was opened
    bool open_ = false;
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
    std::string pending_;  // what the pass read beyond its last whole line
    std::size_t at_ = 0;   // where the next line starts in `pending_`
    std::uintmax_t position_ = 0;
    std::uintmax_t offset_ = 0;  // where the pass reads its next block
    std::uintmax_t limit_ = 0;   // where the reading ends: the size, or less where the file was cut short
};
// Writes the lines each followed by CR LF, through a file beside it renamed
// over the old one; false when it cannot be written.
bool WriteOrderFileLines(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace kestra::orders
