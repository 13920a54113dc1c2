// Order files: one order per line, Windows-1251 text with CR LF line ends.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
class OrderFileReader {
public:
    using Clock = std::chrono::steady_clock;

    explicit OrderFileReader(const std::filesystem::path& file);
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
    // Bytes of the file behind the lines read so far, and its size.
    std::uintmax_t Position() const { return position_; }
    std::uintmax_t Size() const { return size_; }

private:
    // Appends the next block of the file to `to`; false at its end or on a failure.
    bool ReadBlock(std::string& to);
    // The first pass is done: the second one starts at the file's start.
    void Rewind();

    std::ifstream in_;
    bool open_ = false;
    bool failed_ = false;
    bool scanned_ = false;
    bool mark_ = false;         // the file starts with UTF-8's byte order mark
    bool valid_ = true;         // UTF-8 throughout, as far as the first pass read
    bool beyondAscii_ = false;  // a byte above 0x7F, as far as it read
    bool utf8_ = false;         // the lines are converted from UTF-8
    bool rewound_ = false;      // the second pass has begun
    bool ended_ = false;        // the second pass has read the whole file
    std::string pending_;       // what the pass read beyond its last whole line
    std::size_t at_ = 0;        // where the next line starts in `pending_`
    std::uintmax_t position_ = 0;
    std::uintmax_t size_ = 0;
};
// Writes the lines each followed by CR LF, through a file beside it renamed
// over the old one; false when it cannot be written.
bool WriteOrderFileLines(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace kestra::orders
