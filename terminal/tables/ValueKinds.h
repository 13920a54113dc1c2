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
