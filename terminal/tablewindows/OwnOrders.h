// The user's own active orders as an order book shows them: the net volume
// per price in the book's "OWN_BIDS" column with the own-order row colour,
// and the own orders at one price and side, found by their row keys so that
// a later action finds them again (or finds them gone). Qt-free; the caller
// holds the rows locks the functions name.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CTRowSet;
class CTRow;

namespace kestra::tablewindows {

// The colour of rows holding own orders (red 152, green 252, blue 152).
inline constexpr int kOwnOrderColour = 152 | (252 << 8) | (152 << 16);

// The book's own-orders table chosen by its prefix ("BIDS" -> "SHORDERS",
// "BIDD" -> "FO_SHORDERS", "BIDF" -> "FUTORDER"); empty for "BIDR" books.
std::string OwnOrdersTableOf(std::string_view book);
// The table the "OWN_BIDS" column counts: "FUTORDER" for "BIDF" books,
// "FO_SHORDERS" for keys beginning with "FOB ", "SHORDERS" otherwise.
std::string OwnOrdersColumnTableOf(std::string_view book);
// The book's instrument key: its name without the first four characters, right-trimmed.
std::string BookKeyOf(std::string_view book);

// Net own volume per price display text: buys added and sells subtracted
// ("FUTORDER": volumes added as they are). With an extra account and a
// "MEMBERID" column only that account's orders count. The caller holds the
// orders' rows lock.
std::map<std::string, long long> OwnVolumesByPrice(const CTRowSet& orders, std::string_view ordersTable,
                                                   std::string_view bookKey, std::string_view extraAccount);

// Writes "OWN_BIDS" of every row of the book with a non-zero price: the
// absolute net volume at that price, or empty; rows with own orders get the
// own-order colour when `highlight` is on, rows without lose it. A row
// without a price, and `priceHidden` (the row the book's window shows with
// its price hidden, null for none), never shows own orders: whatever it
// held of them goes. The caller holds the book's rows lock. False when the
// book lacks the columns.
bool ApplyOwnVolumes(CTRowSet& book, const std::map<std::string, long long>& volumes, bool highlight,
                     const CTRow* priceHidden = nullptr);

// Appends the keys of the own orders of the book at exactly that price
// display text and side; true when the list is not empty afterwards.
bool FindOwnOrdersAtPrice(const CTRowSet& orders, std::string_view ordersTable, std::string_view bookKey,
                          std::string_view price, bool buy, std::vector<std::string>& keys, bool clearFirst);
// The same for several levels (price display text and side) in one pass
// over the orders: the keys of each level's own orders, level by level.
std::vector<std::vector<std::string>> FindOwnOrdersAtPrices(const CTRowSet& orders, std::string_view ordersTable,
                                                            std::string_view bookKey,
                                                            const std::vector<std::pair<std::string, bool>>& levels);

// The price display text of an own order.
std::string OwnOrderPrice(const CTRow& order, std::string_view ordersTable);

}  // namespace kestra::tablewindows
