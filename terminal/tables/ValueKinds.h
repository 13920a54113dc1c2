// Value kinds of table columns and the free conversions between the stored,
// display and normalized (fixed-width, byte-comparable) forms of a value.
#pragma once
#include <string>
#include <string_view>

namespace kestra::tables {

// A column's value kind fixes how its texts are parsed, shown and compared.
enum ValueKindCode : int {
    kKindText = 0,
    kKindInteger = 1,
    kKindAmount = 2,
    kKindTwoDecimals = 3,
    kKindPrice = 4,    // implied decimals of the row
    kKindDecimal = 5,  // decimals of the column
    kKindDate = 6,     // YYYYMMDD
    kKindTime = 7,     // HHMMSS
    kKindBoard = 8,
    kKindSecurity = 9,
    kKindPayCondition = 10,
    kKindMessageType = 11,  // journal message type 0..3
    kKindEnumeration = 12,
};

bool IsNumericKind(int kind);  // kinds 1 to 5

// Cleaning of a text stored into a cell of the given kind (leading zeros of
// numbers dropped, dates and times brought to their fixed lengths).
std::string CleanStoredText(int kind, std::string_view text);
// The same into out, reusing its buffer; text may be a view of out.
void CleanStoredTextTo(int kind, std::string_view text, std::string& out);

// Whether the cleaning leaves the text as it is, told from its length and
// ends alone: true for nearly every token of a poll answer, which a merge
// then stores without the cleaning's call.
inline bool IsStoredAsIs(int kind, std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    switch (kind) {
    case kKindInteger:
    case kKindAmount:
    case kKindTwoDecimals:
    case kKindPrice:
    case kKindDecimal: {
        if (text.empty()) return true;
        const char first = text.front();
        return !blank(first) && first != '0' && first != '.' && !blank(text.back());
    }
    case kKindDate: return text.size() == 8;
    case kKindTime: return text.size() == 6;
    case kKindEnumeration: return true;
    default: return text.empty() || !blank(text.back());
    }
}

// Part of a sort key for one column: from the cell's normalized form (kinds
// 1, 2, 3, 5 and others) or its display text (kind 4), numbers made
// byte-comparable; descending columns have every byte mirrored.
std::string BuildSortKeyPart(int kind, int width, std::string_view normalized, std::string_view display,
                             bool ascending);

}  // namespace kestra::tables

// Typed or display text to the stored form; width is the column width.
// False when a reference lookup fails (the text is then left as it was).
bool ParseValueByKind(std::string& text, int decimals, int kind, int width);
// Stored form to display form. Kind 12 leaves out untouched.
void FormatValueByKind(int kind, std::string& out, std::string_view stored, int decimals);
// Every byte but '-' becomes 105 minus the byte: '0' <-> '9', '1' <-> '8'...
void InvertDigits(std::string& buffer);
// Order of two normalized numbers; an empty text equals anything.
int CompareValueKeys(std::string_view a, std::string_view b);
// A leading '-' becomes '0' (fixed-width fields of transactions).
void ReplaceLeadingMinus(std::string& text);
