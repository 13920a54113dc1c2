// Text and number helpers over Windows-1251 text in std::string: printf-style
// formatting, fixed-width alignment, token cutting, number parsing and packed
// prices. Number parsing and formatting never depend on the process locale.
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// A new text formatted printf-style, always with '.' as the decimal point.
std::string FormatStr(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The string resource with that number, empty when there is none.
std::string LoadResString(unsigned id);

// The value of a key in a string-to-string map, or an empty text.
template <class Map, class Key>
std::string LookupOrEmpty(const Map& map, const Key& key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::string() : std::string(it->second);
}

// Fill characters after (PadRight) or before (PadLeft) the text until it is
// `width` long; a longer text is returned unchanged.
std::string PadRight(std::string_view text, int width, char fill = ' ');
std::string PadLeft(std::string_view text, int width, char fill = ' ');
// A fixed-width field: a longer text keeps its first (AlignLeft) or last
// (AlignRight) `width` characters, a shorter one is padded on the right or left.
std::string AlignLeft(std::string_view text, int width, char fill = ' ');
std::string AlignRight(std::string_view text, int width, char fill = ' ');

// A blank every three digits of the whole part, left of the decimal
// separator (the first '.' or ',', as the trader typed it) or of the end,
// not before a leading '-': "1234567.89" -> "1 234 567.89", "1000,5" ->
// "1 000,5".
std::string GroupThousands(std::string_view text);

// Upper-cases the first character that is not ' ', '"', '\'' or '.';
// returns the text's length.
int CapitalizeFirst(std::string& text);

// Returns the part before the first separator and removes it and the
// separator from `text`; without a separator returns all and empties `text`.
std::string CutToken(std::string& text, char separator);
// The same with a separator of several characters (an empty one never matches).
std::string CutTokenStr(std::string& text, std::string_view separator);

// False for a leading '-'; otherwise true when the integer part (before the
// first '.', or the first ',' when there is no '.') is above 0, or is 0
// while the fraction is not zero.
bool IsPositiveNumber(std::string_view text);

// Every ',' read as '.', then converted like atof.
double ParseDouble(std::string_view text);

// A packed price: the low 4 bits are the number of decimals, the rest (shifted
// arithmetically, so the sign stays) the mantissa.
double UnpackPrice(std::int64_t packed);

// Rounds halves away from zero: 2.5 -> 3, -2.5 -> -3.
double RoundHalfAway(double x);

namespace kestra {

// Whether value is one of the listed ones.
template <class T>
bool IsOneOf(const T& value, std::initializer_list<std::type_identity_t<T>> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The text without its blanks (thousands are grouped with blanks on screen).
inline std::string NoBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ') out.push_back(c);
    return out;
}

// Fills the string table LoadResString reads (id -> Windows-1251 text).
void RegisterResString(unsigned id, std::string text);

// atoi without its undefined overflow: leading white space, an optional sign,
// then digits; anything else ends the number; out-of-range values saturate.
int AtoI(std::string_view text);
std::int64_t AtoI64(std::string_view text);
// atof in the C locale: the longest numeric prefix after white space, else 0.
double AtoF(std::string_view text);

// White space (blank, tab, CR, LF, VT, FF) removed from one or both ends.
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);

// The pieces between the separators, empty ones too ("a\t\tb" is three). At
// most `most` pieces when given, the last holding the rest of the text.
std::vector<std::string_view> SplitAt(std::string_view text, char separator, std::size_t most = std::string_view::npos);

}  // namespace kestra
