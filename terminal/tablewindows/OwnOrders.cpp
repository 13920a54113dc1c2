/*
 * Matches the rows of an own-orders table to an order book by instrument, price and side. The
 * book's name gives the table and the key; OrderColumns finds the table's columns, and its Read
 * turns a row into an OwnOrder when the row is active and has that key. OwnVolumesByPrice sums the
 * orders into a map that ApplyOwnVolumes writes into the book's rows, while the two Find functions
 * collect row keys instead. Prices are matched as display texts, so the orders and the book must
 * format them alike.
 */
#include "terminal/tablewindows/OwnOrders.h"

#include <cstdlib>
#include <optional>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTField.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tablewindows/RowCells.h"

namespace kestra::tablewindows {
namespace {

std::string NoBlanks(std::string text)
{
    std::erase(text, ' ');
    return text;
}

// atoll stops at a blank after the digits, so "1 250" would read as 1 without NoBlanks; text that
// is no number gives 0.
long long Integer(const std::string& text) { return std::atoll(NoBlanks(text).c_str()); }

// What an own order of the book is: its price text, side and volume.
struct OwnOrder {
    std::string price;
    bool buy = true;
    long long volume = 0;
};

// The columns of an own-orders table; `ok` false when one is missing.
struct OrderColumns {
    bool futures = false;
    int status = -1, board = -1, code = -1, isin = -1, price = -1, buy = -1, sell = -1, tip = -1, amount = -1,
        member = -1;
    bool ok = false;

    OrderColumns(const CTHeader& h, std::string_view table)
    {
        futures = table == "FUTORDER";
        // Not part of `ok`: without this column OwnVolumesByPrice merely skips its account filter.
        member = h.FindColumn("MEMBERID");
        if (futures) {
            status = h.FindColumn("STATUS");
            isin = h.FindColumn("ISIN");
            price = h.FindColumn("PRICE");
            tip = h.FindColumn("TIP");
            amount = h.FindColumn("AMOUNT");
            ok = status >= 0 && isin >= 0 && price >= 0 && tip >= 0 && amount >= 0;
        } else {
            status = h.FindColumn("ETC_STATUS");
            board = h.GetBoardColumn();
            code = h.GetSecurityColumn();
            price = h.FindColumn("ETC_PRICE");
            buy = h.FindColumn("ETC_BUY");
            sell = h.FindColumn("ETC_SELL");
            ok = status >= 0 && board >= 0 && code >= 0 && price >= 0 && buy >= 0 && sell >= 0;
        }
    }

    // The row as an own order of the book, or none.
    std::optional<OwnOrder> Read(const CTRow& row, std::string_view key) const
    {
        if (row.GetDisplayText(status) != W("Активная")) return std::nullopt;
        OwnOrder o;
        if (futures) {
            if (NoBlanks(FormattedCell(row, isin, false)) != key) return std::nullopt;
            o.price = row.GetDisplayText(price);
            o.buy = row.GetText(tip) == "B";
            o.volume = Integer(row.GetText(amount));
        } else {
            // Same layout as BookKeyOf: the board filled to four characters, then the code, so
            // "EQ" and "ABC" give "EQ  ABC". Without the padding a short board would not match its
            // key.
            if (TrimRight(PadRight(Trim(FormattedCell(row, board, false)), 4) + Trim(row.GetText(code))) != key)
                return std::nullopt;
            o.price = row.GetDisplayText(price);
            o.buy = !Trim(row.GetDisplayText(buy)).empty();
            o.volume = Integer(row.GetText(o.buy ? buy : sell));
        }
        return o;
    }
};

}  // namespace

std::string OwnOrdersTableOf(std::string_view book)
{
    if (book.starts_with("BIDS")) return "SHORDERS";
    if (book.starts_with("BIDD")) return "FO_SHORDERS";
    if (book.starts_with("BIDF")) return "FUTORDER";
    return {};
}

// Looks past the prefix as well: "BIDSFOB ABC" gives "FO_SHORDERS" here, where OwnOrdersTableOf
// gives "SHORDERS". A name that fits neither test gets "SHORDERS", so the result is never empty.
std::string OwnOrdersColumnTableOf(std::string_view book)
{
    if (book.starts_with("BIDF")) return "FUTORDER";
    return book.size() > 4 && book.substr(4).starts_with("FOB ") ? "FO_SHORDERS" : "SHORDERS";
}

// "BIDSEQ  ABC" gives "EQ  ABC"; trailing blanks go, as they do from the key built in Read.
std::string BookKeyOf(std::string_view book) { return book.size() > 4 ? TrimRight(book.substr(4)) : std::string(); }

std::map<std::string, long long> OwnVolumesByPrice(const CTRowSet& orders, std::string_view ordersTable,
                                                   std::string_view bookKey, std::string_view extraAccount)
{
    std::map<std::string, long long> out;
    const OrderColumns columns(orders.GetHeader(), ordersTable);
    if (!columns.ok) return out;
    // The account limits the sums only when all three conditions hold; otherwise orders of every
    // member count.
    const bool byAccount = !columns.futures && columns.member >= 0 && !extraAccount.empty();
    orders.ForEachRow([&](const CTRow& row) {
        if (byAccount && Trim(row.GetText(columns.member)) != Trim(extraAccount)) return;
        const auto o = columns.Read(row, bookKey);
        if (!o) return;
        // Sells count negative, so a buy of 5 and a sell of 3 at one price leave 2. For "FUTORDER"
        // both add up, to 8.
        out[o->price] += columns.futures || o->buy ? o->volume : -o->volume;
    });
    return out;
}

bool ApplyOwnVolumes(CTRowSet& book, const std::map<std::string, long long>& volumes, bool highlight,
                     const CTRow* priceHidden)
{
    // Static so that its address stays the same between calls: the reset below knows this colour
    // by address, and leaves rows coloured otherwise alone.
    static const int colour = kOwnOrderColour;
    const CTHeader& h = book.GetHeader();
    const int own = h.FindColumn("OWN_BIDS");
    const int price = h.FindColumn("Price");
    if (own < 0 || price < 0 || book.GetCount() == 0) return false;
    for (int i = 0; i < book.GetCount(); ++i) {
        CTRow* row = book.GetRow(i);
        const std::string text = row->GetDisplayText(price);
        // Own orders stand at a price the trader sees beside them.
        const bool priced = row != priceHidden && std::atof(NoBlanks(text).c_str()) != 0;
        const auto it = priced ? volumes.find(text) : volumes.end();
        // A net of 0, from buys and sells that cancel out, clears the cell just as having no
        // orders does.
        if (it != volumes.end() && it->second != 0) {
            row->SetText(own, std::to_string(std::llabs(it->second)));
            if (highlight) row->SetBackColorRef(&colour);
        } else {
            row->SetText(own, "");
            // A row whose orders are gone does not keep their colour.
            if (row->GetBackColorRef() == &colour) row->SetBackColorRef(nullptr);
        }
    }
    return true;
}

bool FindOwnOrdersAtPrice(const CTRowSet& orders, std::string_view ordersTable, std::string_view bookKey,
                          std::string_view price, bool buy, std::vector<std::string>& keys, bool clearFirst)
{
    if (clearFirst) keys.clear();
    const OrderColumns columns(orders.GetHeader(), ordersTable);
    if (columns.ok) {
        orders.ForEachRow([&](const CTRow& row) {
            const auto o = columns.Read(row, bookKey);
            if (o && o->price == price && o->buy == buy) keys.push_back(row.GetKey());
        });
    }
    // With clearFirst false the keys of earlier calls stay, so true may mean that those alone were
    // found.
    return !keys.empty();
}

std::vector<std::vector<std::string>> FindOwnOrdersAtPrices(const CTRowSet& orders, std::string_view ordersTable,
                                                            std::string_view bookKey,
                                                            const std::vector<std::pair<std::string, bool>>& levels)
{
    std::vector<std::vector<std::string>> keys(levels.size());
    const OrderColumns columns(orders.GetHeader(), ordersTable);
    if (!columns.ok || levels.empty()) return keys;
    // Maps each level to its positions in `levels`, so one pass over the orders serves them all
    // and a repeated level gets its keys at each position.
    std::map<std::pair<std::string, bool>, std::vector<std::size_t>> wanted;
    for (std::size_t i = 0; i < levels.size(); ++i)
        wanted[levels[i]].push_back(i);
    orders.ForEachRow([&](const CTRow& row) {
        const auto o = columns.Read(row, bookKey);
        if (!o) return;
        const auto it = wanted.find({o->price, o->buy});
        if (it == wanted.end()) return;
        for (std::size_t level : it->second)
            keys[level].push_back(row.GetKey());
    });
    return keys;
}

// Reads the same column as OrderColumns::Read, so the text can be passed to FindOwnOrdersAtPrice.
std::string OwnOrderPrice(const CTRow& order, std::string_view ordersTable)
{
    return order.GetDisplayTextByName(ordersTable == "FUTORDER" ? "PRICE" : "ETC_PRICE");
}

}  // namespace kestra::tablewindows
