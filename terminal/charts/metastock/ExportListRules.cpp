/*
 * Turns a market's sorted instrument rows into the choices of the add dialog and narrows them by
 * typed text. The market picks the table name, and that name decides which columns give code and
 * board and which suffix the chart key gets. Filtering yields indexes into the candidate vector,
 * so they hold only while that vector is unchanged. The remaining functions derive an identifier
 * from a chart key and a caption from a chart title.
 */
#include "terminal/charts/metastock/ExportListRules.h"

#include "platform/Cp1251.h"
#include "terminal/charts/model/ChartModelOpener.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::metastock {

namespace {

// Finds a column by its place in the row key. The result -1 is passed on as it is, and the text
// lookup below reads it as an empty string.
int KeyColumn(const CTHeader& header, int order)
{
    for (int c = 0; c < header.GetColumnCount(); ++c)
        if (header.GetColumn(c)->GetKeyOrder() == order) return c;
    return -1;
}

}  // namespace

std::string_view MarketTable(int market)
{
    switch (market) {
    case kMarketStock: return "securities";
    case kMarketRts: return "rts_securities";
    case kMarketForts: return "forts_securities";
    default: return {};
    }
}

std::vector<ExportCandidate> ListExportCandidates(const CTRowSet& rows, std::string_view table,
                                                  const std::function<bool(std::string_view key)>& listed)
{
    const CTHeader& header = rows.GetHeader();
    int boardColumn = -1, codeColumn = -1;
    // The first two branches leave boardColumn at -1, so candidates of these tables have an empty
    // board.
    if (table == "rts_securities") {
        codeColumn = header.FindColumn("issueid");
    } else if (table == "forts_securities") {
        codeColumn = KeyColumn(header, 1);
    } else {
        boardColumn = KeyColumn(header, 0);
        codeColumn = KeyColumn(header, 1);
    }
    const int boardName = header.FindColumn("etc_boardname");
    const int shortName = header.FindColumn("etc_shortname");
    std::vector<ExportCandidate> out;
    rows.ForEachSortedRow(0, [&](const CTRow& row) {
        auto text = [&](int column) {
            return column >= 0 && column < row.GetColumnCount() ? row.GetText(column) : std::string();
        };
        if (row.GetColumnCount() == 0) return true;
        ExportCandidate c;
        c.code = text(codeColumn);
        c.board = text(boardColumn);
        c.display = PadRight(text(shortName), 15) + "\t" + text(boardName);
        // The chart key is the row's own key (the padded board and code a
        // chart binds by) with the market's suffix.
        c.chartKey = charts::SecurityKeyOf(rows.GetKeyText(rows.GetRowIndex(&row)), {}, table);
        // An empty `listed` function leaves no instrument out.
        if (listed && listed(c.chartKey)) return true;
        c.search = cp1251::Upper(c.display);
        out.push_back(std::move(c));
        return true;
    });
    return out;
}

std::vector<int> FilterCandidates(const std::vector<ExportCandidate>& candidates, std::string_view filter)
{
    // An empty filter matches every candidate, because an empty string is found at position 0.
    const std::string wanted = cp1251::Upper(filter);
    std::vector<int> out;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].search.find(wanted) != std::string::npos) out.push_back(static_cast<int>(i));
    return out;
}

std::string SuggestedSymbol(std::string_view chartKey)
{
    // Trimming follows the cut, so blanks that the cut brings to the front go too and the result
    // can be shorter than 12. A 15-character key is read from index 3.
    if (chartKey.size() > 12) chartKey = chartKey.substr(chartKey.size() - 12);
    return kestra::Trim(chartKey);
}

std::string ExportListCaption(std::string_view chartTitle)
{
    const std::string cut = W(" - График");
    const auto at = chartTitle.find(cut);
    return std::string(at == std::string_view::npos ? chartTitle : chartTitle.substr(0, at));
}

}  // namespace kestra::metastock
