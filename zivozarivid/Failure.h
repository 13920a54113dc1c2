// How a failure reads in the run log. Memory the program could not get is
// said in words, wherever it ran out, as every other failure's text is; the
// lines that say it are made when the program is built, so that writing
// them takes no memory.
#pragma once
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>

namespace kestra::zivozarivid {

// A Windows-1251 text made from a UTF-8 literal of Latin and Cyrillic
// letters when the program is built.
template <std::size_t N>
struct FixedText {
    char bytes[N] = {};
    std::size_t size = 0;
    constexpr std::string_view View() const { return {bytes, size}; }
};

template <std::size_t N>
consteval FixedText<N> Cp1251Text(const char (&utf8)[N])
{
    FixedText<N> text;
    for (std::size_t i = 0; i + 1 < N;) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            text.bytes[text.size++] = static_cast<char>(lead);
            ++i;
            continue;
        }
        if ((lead & 0xE0) != 0xC0 || i + 2 >= N) throw "not a letter of Windows-1251";
        const unsigned code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        i += 2;
        if (code >= 0x410 && code <= 0x44F)
            text.bytes[text.size++] = static_cast<char>(code - 0x410 + 0xC0);
        else if (code == 0x401)  // Ё
            text.bytes[text.size++] = static_cast<char>(0xA8);
        else if (code == 0x451)  // ё
            text.bytes[text.size++] = static_cast<char>(0xB8);
        else
            throw "not a letter of Windows-1251";
    }
    return text;
}

inline constexpr auto kNoMemory = Cp1251Text("не хватило памяти");
// The run log's line for a job that memory ended, and every run's last line.
inline constexpr auto kNoMemoryLine = Cp1251Text("Загрузка прервана ошибкой: не хватило памяти");
inline constexpr auto kEndLine = Cp1251Text("Загрузка завершена");

// "не хватило памяти" (Windows-1251).
std::string NoMemoryText();

// The failure's text (Windows-1251): NoMemoryText for memory that could not
// be had, else what the exception says.
std::string FailureText(const std::exception& e);

// Whether a system call's error number says the system had no memory for
// it (for the call itself, or a socket's buffers). The one rule that tells
// memory refused from every other failure: the checks below ask it.
bool NoMemoryError(int error);

// Throws std::bad_alloc when a call on a file or folder failed because the
// system had no memory for it: that is memory refused, as any other, not a
// file that is missing nor a disk that failed.
void ThrowIfMemoryRefused(const std::error_code& error);

// Throws std::bad_alloc when a socket call's error number says the system
// had no memory for it (for the socket's buffers or the call itself): that is
// memory refused, as any other, for which no server, proxy or connection is
// to blame.
void ThrowIfNoMemory(int error);

}  // namespace kestra::zivozarivid
