/*
 * Turns the program's arguments into one download job or an error text for the user. The arguments
 * are joined into one line, which the parser lower-cases so that keywords match in any case and
 * then cuts into words. Each word is searched for keywords; text values come out trimmed and
 * upper-cased, moments as numbers. A keyword given twice keeps its last value, and a word without
 * a keyword is passed over.
 */
#include "zivozarivid/CommandLine.h"

#include "platform/Cp1251.h"

#include <array>
#include <charconv>
#include <utility>

namespace kestra::zivozarivid {
namespace {

std::string_view TrimControl(std::string_view s)
{
    // Without the cast, where char is signed, Windows-1251 letters from 0x80 up would be negative
    // and be trimmed as blanks.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The whole text as a signed 64-bit decimal number, or nothing.
std::optional<std::int64_t> StrictInt64(std::string_view text)
{
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the text: "12x" stops at the x and gives nothing, as do an empty text
    // and a value beyond 64 bits.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The rest of the word after the first occurrence of the keyword, or nothing.
std::optional<std::string_view> ValueAfter(std::string_view word, std::string_view keyword)
{
    // Found anywhere in the word, so one dash or two will do: in "--code:lkoh" the keyword
    // "-code:" starts at 1 and leaves "lkoh".
    const auto at = word.find(keyword);
    if (at == word.npos) return std::nullopt;
    return word.substr(at + keyword.size());
}

std::string BadParameter(std::string_view keyword)
{
    return W("Параметр '") + std::string(keyword) + W("' указан не верно!");
}

}  // namespace

std::string JoinCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

std::vector<std::string> SplitCommandWords(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\r' || c == '\n') {
            if (!word.empty()) words.push_back(std::exchange(word, {}));
            continue;
        }
        word += c;
        if (c == '\'' || c == '"') {
            // In -x:"a b" the opening quote is at 3 and its partner at 7, so end is 8 and the
            // blank stays in the word. A quote left open runs to the end of the line. The loop's
            // own step then moves i from end - 1 to end.
            const auto close = line.find(c, i + 1);
            const auto end = close == line.npos ? line.size() : close + 1;
            word.append(line.substr(i + 1, end - i - 1));
            i = end - 1;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::optional<int> PeriodNumber(std::string_view code)
{
    static constexpr std::array<std::pair<std::string_view, int>, 7> kPeriods{{
        {"T", 0},
        {"1M", 5},
        {"5M", 10},
        {"15M", 30},
        {"30M", 50},
        {"1H", 60},
        {"1D", 120},
    }};
    for (const auto& [text, number] : kPeriods)
        if (code == text) return number;
    return std::nullopt;
}

bool IsSafePathPart(std::string_view part)
{
    // The length is spelled out because a plain literal would end at its NUL and drop that byte
    // from the search. Empty text passes, as a job without a caller needs.
    return part.find_first_of(std::string_view("/\\\0", 3)) == part.npos && part != "." && part != "..";
}

bool ParseArchiveCommandLine(std::string_view line, CommandLineJob& job, std::string& error)
{
    const std::string lower = cp1251::Lower(line);
    for (std::string_view required : {"-code:", "-board:", "-period:"}) {
        if (lower.find(required) == lower.npos) {
            error = W("Один из обязательных параметров не указан. Пример использования: ") + "\n" +
                    "ZivozarIvid.exe --code: LKOH --board: EQBR --period: T [1M, 5M, 15M, 20M, 1H, 1D] "
                    "[--to:] [--from:]";
            return false;
        }
    }

    // Reset only here, so a line lacking a required keyword leaves the caller's job as it was.
    job = CommandLineJob{};
    struct Named {
        std::string_view keyword;
        std::string* target;
    };
    const std::array<Named, 4> texts{
        {{"-code:", &job.code}, {"-board:", &job.board}, {"-table:", &job.table}, {"-caller:", &job.caller}}};

    for (const std::string& word : SplitCommandWords(lower)) {
        bool taken = false;
        for (const Named& named : texts) {
            if (auto value = ValueAfter(word, named.keyword)) {
                *named.target = std::string(TrimControl(cp1251::Upper(*value)));
                taken = true;
                break;
            }
        }
        // A text keyword takes the whole word: "-code:x-reload" gives the code "X-RELOAD" and does
        // not ask for a reload.
        if (taken) continue;
        if (auto value = ValueAfter(word, "-period:")) {
            const std::string code = cp1251::Upper(TrimControl(*value));
            const auto number = PeriodNumber(code);
            if (!number) {
                error = W("Указанный период '") + code + W("' не поддерживается!");
                return false;
            }
            job.period = *number;
            continue;
        }
        struct Moment {
            std::string_view keyword;
            Time64* value;
            bool* given;
        };
        // An empty or partly numeric value is refused, not read as 0; the given flags tell a
        // moment of 0 from one left out.
        for (const Moment& m : {Moment{"-from:", &job.from, &job.fromGiven}, Moment{"-to:", &job.to, &job.toGiven}}) {
            const auto value = ValueAfter(word, m.keyword);
            if (!value) continue;
            const auto ms = StrictInt64(TrimControl(*value));
            if (!ms) {
                error = BadParameter(m.keyword);
                return false;
            }
            *m.value = Time64::FromValue(*ms);
            *m.given = true;
        }
        if (word.find("-reload") != word.npos) job.reload = true;
    }

    // Code, board and table become folder names and the caller part of a file
    // name: a value that would leave its folder is refused.
    for (const Named& named : texts) {
        // Checked after the last word, so the value that finally stands is the one judged, the
        // default table included.
        if (!IsSafePathPart(*named.target)) {
            error = BadParameter(named.keyword);
            return false;
        }
    }
    return true;
}

}  // namespace kestra::zivozarivid
