// The layouts and captions a table takes when the data store registers it:
// order books and the temporary position and limit tables the terminal
// defines itself, and the server tables described in "tables".
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "terminal/tables/QuickFilter.h"

class CTHeader;

namespace kestra {
class JournalSink;
}

namespace kestra::tables {

// Order books by the prefix of their name ("BIDS", "BIDR", "BIDF"/"BIDD").
enum class OrderBookKind { kNone, kStock, kRts, kDerivatives };
OrderBookKind OrderBookKindOf(std::string_view tableName);

// The reference row of an order book's instrument.
struct SOrderBookInstrument {
    std::string code;
    std::string shortName;
    std::string boardName;
    std::string caption;  // derivatives: the instrument's caption
    int decimals = 2;
    int minStep = 1;
    bool repo = false;              // a REPO board, with or without the central counterparty
    bool counterpartyRepo = false;  // a REPO board with the central counterparty
};

// A server table's row of the "tables" reference set.
struct STableDescription {
    std::string description;  // "mtes_Description"
    std::string flags;        // "mtes_TableFlags"
};

// What set-up and re-filtering need of the data store and the settings store.
// Called without any table's rows lock held, except GetQuickFilterSettings
// (see CTableData::RefilterRows), which must take no rows lock itself. The
// defaults stand for a store without such data.
class TableSetupServices {
public:
    virtual ~TableSetupServices() = default;
    // The instrument of an order book: the key is the book's name after its
    // four-character prefix, as the name holds it (padding included); looked up
    // in "securities", "rts_securities" or the derivatives instruments.
    virtual std::optional<SOrderBookInstrument> FindOrderBookInstrument(OrderBookKind, std::string_view) const
    {
        return std::nullopt;
    }
    virtual std::optional<STableDescription> FindTableDescription(std::string_view) const { return std::nullopt; }
    // The client, "EXT_ID" and "KOD" filters, the client filter mode and
    // "OnlyActiveOrders".
    virtual SQuickFilterSettings GetQuickFilterSettings() const { return {}; }
    // "RevertBids": order books in descending price order.
    virtual bool RevertBids() const { return false; }
    // Where a table's notices go (a filter dropped for a missing column).
    virtual kestra::JournalSink* GetJournal() const { return nullptr; }
};

// Defines the columns of an order book. REPO books show the REPO columns and
// a rate caption; "(П/К)"/"(К/П)" captions replace "(Продажа)"/"(Покупка)"
// in REPO books with the central counterparty when the setting asks for it.
// Lines of a book carry no key: the first token is "Bid", the second "Price".
void DefineOrderBookColumns(CTHeader& header, bool repo, bool counterpartyCaptions);
// The caption of an order book from its instrument.
std::string OrderBookCaption(OrderBookKind kind, const SOrderBookInstrument& instrument);

// The temporary member positions ("tmpMembersPositions_" + suffix) and
// derivatives limits ("FO_tmp_limits_" + suffix) tables.
bool IsTemporaryLayoutTable(std::string_view tableName);
// Defines the columns of such a table; false for any other name.
bool DefineTemporaryTableColumns(CTHeader& header, std::string_view tableName);

}  // namespace kestra::tables
