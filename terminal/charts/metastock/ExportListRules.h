// The rules of the MetaStock dialogs that need no window: the instruments
// the add-instrument dialog offers (those not yet in the export list), their
// search, the suggested MetaStock identifier and the list dialog's captions.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CTRowSet;

namespace kestra::metastock {

// The markets of the add-instrument dialog, in the order of its list.
inline constexpr int kMarketStock = 0;
inline constexpr int kMarketRts = 1;
inline constexpr int kMarketForts = 2;
// The reference row set of a market: "securities", "rts_securities",
// "forts_securities"; empty outside 0..2.
std::string_view MarketTable(int market);

// One instrument the dialog may add.
struct ExportCandidate {
    std::string code;
    std::string board;
    std::string display;   // short name padded to 15, a tab, the board name
    std::string search;    // the display text upper-cased
    std::string chartKey;  // the row's key and the market's suffix
};

// The instruments of the row set in its sort order, without those whose
// chart key `listed` reports in the export list. Call under the row set's lock.
std::vector<ExportCandidate> ListExportCandidates(const CTRowSet& rows, std::string_view table,
                                                  const std::function<bool(std::string_view key)>& listed);

// Indexes of the candidates whose search text holds the upper-cased filter.
std::vector<int> FilterCandidates(const std::vector<ExportCandidate>& candidates, std::string_view filter);

// The identifier suggested for a chart key: its last 12 characters with the
// blanks at both ends removed.
std::string SuggestedSymbol(std::string_view chartKey);

// The list dialog's caption of a chart: its title cut before " - График".
std::string ExportListCaption(std::string_view chartTitle);

}  // namespace kestra::metastock
