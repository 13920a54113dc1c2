// The instrument a table row names, per table family, turned into the key
// of its price chart ("^D", "^R", "^F" and "^I" mark the derivatives, RTS,
// FORTS and index families) or the name of its order book. Qt-free: the
// table window shows the error texts and opens what is found.
#pragma once
#include <string>
#include <string_view>

class CTRow;

namespace kestra::orders {
class OrderServices;
}

namespace kestra::tablewindows {

inline constexpr unsigned ID_BUILD_CHART = 33073;
inline constexpr unsigned ID_SHOW_BOOK = 33074;
inline constexpr unsigned ID_ADD_ALERT = 33180;
inline constexpr unsigned ID_REMOVE_INSTRUMENTS = 33233;
inline constexpr unsigned ID_RAISE_ORDER = 33175;
inline constexpr unsigned ID_LOWER_ORDER = 33176;

enum ChartMode { kChartMode = 0, kBookMode = 1 };

// The error codes of a chart request and their texts: 3 "Выбрана
// неправильная таблица!", 4 "Не найдены код режима и инструмента!", any other
// code "Невозможно построить график!".
std::string ChartErrorText(int code);

// Whether a row of the table can name a chart (mode 0) or an order book (mode 1).
bool IsChartableTable(std::string_view table, int mode, int marketMode);

// What a chart request comes to: a chart key or a book name to open, an
// error to show, or nothing at all (an instrument not found silently).
struct ChartTarget {
    std::string chartKey;
    std::string bookName;
    int error = 0;
    bool Silent() const { return chartKey.empty() && bookName.empty() && error == 0; }
};

struct ChartLookupSettings {
    bool decodeSecboard = false;  // "DecodeSecboard"
    bool decodeSeccode = false;   // "DecodeSeccode"
    int marketMode = 0;
};

// The chart key or book of a row of the table (the caller holds the row's
// rows lock; the reference tables are locked here one at a time).
ChartTarget ChartTargetForRow(const CTRow* row, int mode, std::string_view table, const orders::OrderServices& services,
                              const ChartLookupSettings& settings);

// The chart key or book of an instrument row of a reference table (the
// instrument search): the row goes to ChartTargetForRow under its table's
// upper-cased name, except that an RTS instrument row names its own
// "issueid" (no table of the RTS family is a reference table, and the row
// holds the key itself).
ChartTarget ChartTargetForInstrument(const CTRow* row, int mode, std::string_view referenceTable,
                                     const orders::OrderServices& services, const ChartLookupSettings& settings);

// The chart of an order book's own instrument.
std::string ChartKeyOfBook(std::string_view bookName);

}  // namespace kestra::tablewindows
