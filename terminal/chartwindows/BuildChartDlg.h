// The build-chart dialog ("Создание графика", dialog 147): every instrument
// of one instruments table sorted by name, narrowed as the user types; OK
// gives the chosen entry, whose board and code name the new chart.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

class CTRowSet;

namespace kestra::chartwindows {

struct BuildChartEntry {
    std::string code;
    std::string text;  // name padded to 15, then a tab and the board name when there is one
    std::string board;
    std::string rowKey;  // the row's key, found again once chosen (empty in a table without keys)
};

// The entries of the table in its name order (the table's own sort is put
// back); `tableName` is its lower-case data-store name. The caller holds the
// table's rows lock.
std::vector<BuildChartEntry> BuildChartEntries(CTRowSet& table, std::string_view tableName);
// The indexes of the entries whose upper-cased text holds the upper-cased filter.
std::vector<int> FilterBuildChartEntries(const std::vector<BuildChartEntry>& entries, std::string_view filter);

class CBuildChartDlg : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 147;
    static constexpr int kList = 1065;
    static constexpr int kSearch = 1331;

    CBuildChartDlg(std::vector<BuildChartEntry> entries, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    // -1 until OK picks an entry.
    int ChosenEntry() const { return chosen_; }
    const std::vector<BuildChartEntry>& Entries() const { return entries_; }

private:
    void ApplyFilter();

    std::vector<BuildChartEntry> entries_;
    int chosen_ = -1;
};

}  // namespace kestra::chartwindows
