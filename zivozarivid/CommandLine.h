// The downloader's command line: words, keywords with their values glued on
// ("-code:SBER"), the bar period codes and the checks on values that become
// folder names.
#pragma once
#include "zivozarivid/Time64.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::zivozarivid {

// The period number a command line leaves unset; a request keeps its low 8 bits.
inline constexpr int kPeriodNotGiven = 99999;

// What a command line names. Code, board, table and caller come out upper-cased.
struct CommandLineJob {
    std::string code;
    std::string board;
    std::string table = "ALL_TRADES";
    std::string caller;
    int period = kPeriodNotGiven;
    bool fromGiven = false;
    bool toGiven = false;
    Time64 from;
    Time64 to;
    bool reload = false;
};

// The text after the program name, as one line: the arguments joined by blanks.
std::string JoinCommandLine(int argc, const char* const* argv);

// Splits at blanks and line breaks; a stretch from a quote (' or ") to the
// next equal quote keeps its blanks and its quotes; empty words are dropped.
std::vector<std::string> SplitCommandWords(std::string_view line);

// "T", "1M", "5M", "15M", "30M", "1H", "1D" (upper case) to the period number.
std::optional<int> PeriodNumber(std::string_view code);

// False for a value that cannot safely be one folder name: holding "/", "\"
// or NUL, or being "." or "..".
bool IsSafePathPart(std::string_view part);

// Fills the job from the line; on a refused line returns false with the text
// to show the user in *error.
bool ParseArchiveCommandLine(std::string_view line, CommandLineJob& job, std::string& error);

}  // namespace kestra::zivozarivid
