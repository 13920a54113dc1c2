// Windows-1251 text: the one 8-bit encoding the system keeps its texts in.
// Conversion to and from UTF-8 (for the window layer, JSON and literals) and
// the case tables used for case-insensitive comparisons.
#pragma once
#include <string>
#include <string_view>

namespace kestra::cp1251 {

std::string ToUtf8(std::string_view cp1251);
// Characters that Windows-1251 cannot hold, and bytes that are no UTF-8
// (a stray or overlong sequence, one cut short, a surrogate), become
// `missing`.
std::string FromUtf8(std::string_view utf8, char missing = '?');
// Whether the bytes are UTF-8 throughout, by the same reading.
bool IsUtf8(std::string_view text);

char ToUpper(char c);
char ToLower(char c);
void MakeUpper(std::string& s);
void MakeLower(std::string& s);
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
// <0, 0, >0 like strcmp, comparing the upper-case forms byte by byte.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace kestra::cp1251

// A UTF-8 source literal as Windows-1251 bytes: W("Отправлено: ").
inline std::string W(std::string_view utf8) { return kestra::cp1251::FromUtf8(utf8); }
