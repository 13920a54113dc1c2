/*
 * Gives order-book tables and two families of temporary tables their fixed columns, and builds the
 * caption of an order-book window. The table name is the starting point: its leading characters
 * select an order-book kind or a temporary layout. Both column definers describe their columns as
 * a list and pass it to one helper, which appends them to the caller's header and numbers their
 * display positions. Captions are put together from the instrument's fields according to the kind.
 * Nothing is kept between calls except constant texts and layouts.
 */
#include "terminal/tables/TableSetup.h"

#include <array>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::tables {

namespace {

// One column to add. The order of these in a list is the order of the header's columns, which can
// differ from the display order once some are hidden.
struct ColumnDesc {
    const char* name;
    std::string caption;
    int width;
    int kind;
    bool visible;
};

// Visible columns take the display positions from 0 in column order; hidden
// ones follow them, so the shown columns leave no gap.
void AddColumns(CTHeader& header, const std::vector<ColumnDesc>& columns)
{
    // The visible columns are counted first because a hidden one may come before a visible one. In
    // an order book without REPO five of ten are visible: OWN_BIDS, last in the list, gets
    // position 4, and the hidden FirmId gets 5. Numbering starts at 0 whatever columns the header
    // already holds.
    int visible = 0;
    for (const ColumnDesc& c : columns)
        visible += c.visible ? 1 : 0;
    int nextVisible = 0;
    int nextHidden = visible;
    for (const ColumnDesc& c : columns) {
        CTColumn* column = header.AddColumn(c.name, c.caption, c.width, c.kind, c.visible, -1);
        column->SetPosition(c.visible ? nextVisible++ : nextHidden++);
    }
}

const std::string kQuotes = W("Котировки");

}  // namespace

OrderBookKind OrderBookKindOf(std::string_view tableName)
{
    // The name must go on past the fourth character, so "BIDS" alone is no order book. The length
    // test also keeps the index 3 below in range. Matching is case-sensitive.
    if (tableName.size() <= 4 || !tableName.starts_with("BID")) return OrderBookKind::kNone;
    switch (tableName[3]) {
    case 'S': return OrderBookKind::kStock;
    case 'R': return OrderBookKind::kRts;
    case 'F':
    case 'D': return OrderBookKind::kDerivatives;
    default: return OrderBookKind::kNone;
    }
}

// All ten columns are added in either mode; repo only decides whether the five REPO columns show
// and how Price is captioned, so column indexes are the same for both.
void DefineOrderBookColumns(CTHeader& header, bool repo, bool counterpartyCaptions)
{
    const std::string sell = counterpartyCaptions ? W("(П/К)") : W("(Продажа)");
    const std::string buy = counterpartyCaptions ? W("(К/П)") : W("(Покупка)");
    const std::string lots = W(" Лоты");
    const std::string repoSum = W(" Сумма РЕПО");
    AddColumns(header, {
                           // The lots one can sell into (the bids) and buy from (the offers).
                           {"Bid", sell + lots, 10, kKindInteger, true},
                           {"Price", repo ? W("Ставка, %") : W("Цена"), 16, kKindPrice, true},
                           {"Offer", buy + lots, 10, kKindInteger, true},
                           {"Income", W("Доходность"), 10, kKindDecimal, true},
                           {"FirmId", W("Фирма"), 12, kKindText, repo},
                           {"SettleCode", W("Код расчетов"), 8, kKindText, repo},
                           {"RepoRate", W("Ставка РЕПО"), 10, kKindDecimal, repo},
                           // The REPO sums are computed: numbers with two decimals.
                           {"BuyRepoSum", sell + repoSum, 16, kKindTwoDecimals, repo},
                           {"SellRepoSum", buy + repoSum, 16, kKindTwoDecimals, repo},
                           {"OWN_BIDS", W("Свои заявки"), 10, kKindText, true},
                       });
}

std::string OrderBookCaption(OrderBookKind kind, const SOrderBookInstrument& instrument)
{
    const std::string dash = " - ";
    switch (kind) {
    case OrderBookKind::kStock: return instrument.shortName + dash + instrument.boardName + dash + kQuotes;
    case OrderBookKind::kRts:
        return W("РТС") + dash + instrument.code + dash + instrument.shortName + dash + instrument.boardName + dash +
               kQuotes;
    case OrderBookKind::kDerivatives: {
        // A view into the instrument's own text: removing a prefix moves the view and leaves the
        // instrument unchanged.
        std::string_view caption = instrument.caption;
        // The longer forms first: "Фьючерс" is a prefix of the two before it.
        static const std::array<std::string, 4> kPrefixes = {W("Фьючерс на "), W("Фьючерс "), W("Фьючерс"),
                                                             W("Фьюч. ")};
        // At most one prefix is removed. "Фьючерс на X" becomes "X - фьючерс - Котировки"; were
        // the bare "Фьючерс" tried first, " на X" would be left. A caption with none of them is
        // used whole.
        for (const std::string& prefix : kPrefixes) {
            if (caption.starts_with(prefix)) {
                caption.remove_prefix(prefix.size());
                break;
            }
        }
        return std::string(caption) + W(" - фьючерс") + dash + kQuotes;
    }
    case OrderBookKind::kNone: break;
    }
    return {};
}

namespace {

struct TemporaryLayout {
    std::string_view prefix;
    std::vector<ColumnDesc> columns;
};

// Built on the first call and kept until the program ends, so pointers to its elements stay valid.
const std::vector<TemporaryLayout>& TemporaryLayouts()
{
    static const std::vector<TemporaryLayout> layouts = {
        {"tmpMembersPositions_",
         {{"firmid", W("Фирма"), 12, kKindText, true},
          {"memberid", W("Код клиента"), 12, kKindText, true},
          {"membername", W("Клиент"), 20, kKindText, true},
          {"curcode", W("Валюта/Торговый счет"), 12, kKindText, true},
          {"seccode", W("Инструмент"), 12, kKindText, true},
          {"secname", W("Наименование инструмента"), 20, kKindText, true},
          {"openbal", W("Входящий"), 16, kKindDecimal, true},
          {"limit1", W("Кредит"), 16, kKindDecimal, true}}},
        {"FO_tmp_limits_",
         {{"tran_type", W("Операция"), 12, kKindText, true},
          {"account", W("Счет"), 12, kKindText, true},
          {"currid", W("Валюта"), 8, kKindText, true},
          {"limit", W("Ограничение"), 16, kKindDecimal, true},
          {"limitbuy", W("Лимит на покупку"), 16, kKindDecimal, true},
          {"limitsell", W("Лимит на продажу"), 16, kKindDecimal, true}}},
    };
    return layouts;
}

const TemporaryLayout* FindTemporaryLayout(std::string_view tableName)
{
    for (const TemporaryLayout& layout : TemporaryLayouts()) {
        if (tableName.starts_with(layout.prefix)) return &layout;
    }
    return nullptr;
}

}  // namespace

bool IsTemporaryLayoutTable(std::string_view tableName) { return FindTemporaryLayout(tableName) != nullptr; }

// Returns false with the header untouched when no prefix matches.
bool DefineTemporaryTableColumns(CTHeader& header, std::string_view tableName)
{
    const TemporaryLayout* layout = FindTemporaryLayout(tableName);
    if (!layout) return false;
    AddColumns(header, layout->columns);
    return true;
}

}  // namespace kestra::tables
