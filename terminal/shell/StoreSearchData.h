// The instrument search over the running terminal's data store: its
// reference tables searched under the store's reference lock, the instrument
// filter marks, and charts opened through the application.
#pragma once
#include "terminal/shell/InstrumentSearchPanel.h"

namespace kestra::shell {

class StoreSearchData final : public ISearchData {
public:
    void ReadReferenceSets(const std::function<void(const RowSetFinder&)>& reader) override;
    std::optional<bool> IsInFilter(const InstrumentRef& ref) override;
    bool AddSecurityToFilter(const InstrumentRef& ref) override;
    bool OpenChartForTableRow(const InstrumentRef& ref, int mode) override;
    void ShowSearchResults(const std::vector<FoundInstrument>& found) override;
};

}  // namespace kestra::shell
