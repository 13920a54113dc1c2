// The "Сортировка" page of a table window: the table's sort columns (each
// ascending or descending, the first deciding first) and how many rows the
// window shows: all, the first N or the last N. Every change reaches the
// table at once.
#pragma once
#include "platform/ui/SettingsHost.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/tables/CTRowSet.h"

#include <string>
#include <utility>
#include <vector>

class CTableData;
struct STableWindowSettings;

namespace kestra::settings {

inline constexpr int IDC_SORT_COLUMNS = 1329;
inline constexpr int IDC_SORT_ADD = 1399;
inline constexpr int IDC_SORT_LIST = 1167;
inline constexpr int IDC_SORT_ASCENDING = 1354;
inline constexpr int IDC_SORT_UP = 1401;
inline constexpr int IDC_SORT_DOWN = 1402;
inline constexpr int IDC_SORT_REMOVE = 1400;
inline constexpr int IDC_SORT_REMOVE_ALL = 1403;
inline constexpr int IDC_SORT_ALL_ROWS = 1341;
inline constexpr int IDC_SORT_FIRST_ROWS = 1342;
inline constexpr int IDC_SORT_LAST_ROWS = 1343;
inline constexpr int IDC_SORT_ROW_COUNT = 1331;

// The page's bound is the one the store reads a stored N with.
inline constexpr int kMaxRowScope = stored::kRecordsScopeN.Max();

// N of the row scope from its text: not a number counts as 0, and the
// value is held to 0..10000.
int ClampRowScope(const std::string& text);

// "%s (%s)": the caption and "+" for ascending or "-" for descending.
std::string SortEntryText(const std::string& caption, bool ascending);

struct SortButtons {
    bool up = false;
    bool down = false;
    bool direction = false;
    bool remove = false;
    bool add = false;
    bool count = false;
    friend bool operator==(const SortButtons&, const SortButtons&) = default;
};

class ITableSortView {
public:
    virtual ~ITableSortView() = default;
    virtual void SetColumns(const std::vector<std::pair<std::string, int>>& columns) = 0;
    // The header index of the chosen column; -1 for none.
    virtual int ChosenColumn() const = 0;
    virtual void SetEntries(const std::vector<std::string>& entries, int selected) = 0;
    virtual int SelectedEntry() const = 0;
    virtual bool Ascending() const = 0;
    virtual void SetAscending(bool on) = 0;
    // The checked row radio (0, 1, 2), -1 for none.
    virtual int RowMode() const = 0;
    virtual void SetRowMode(int mode) = 0;
    virtual std::string RowCountText() const = 0;
    virtual void SetRowCountText(const std::string& text) = 0;
    virtual void EnableButtons(const SortButtons& buttons) = 0;
};

class TableSortPresenter {
public:
    TableSortPresenter(CTableData& table, STableWindowSettings& kept, ITableSortView& view);

    void Load();
    void OnColumnChosen() { UpdateButtons(); }
    void OnEntrySelected();
    void OnAdd();
    void OnRemove();
    void OnRemoveAll();
    void OnUp();
    void OnDown();
    void OnDirection();
    void OnRows();

    const std::vector<SSortColInfo>& Columns() const { return sort_; }

private:
    void ShowEntries(int selected);
    void Hand();
    void UpdateButtons();
    std::string Caption(int column) const;

    CTableData& table_;
    STableWindowSettings& kept_;
    ITableSortView& view_;
    std::vector<SSortColInfo> sort_;
    std::vector<std::string> captions_;  // by header index
    bool bidTable_ = false;
    bool initialising_ = true;
    // The count the table had when the page showed it: a mode chosen with
    // its text untouched keeps it whole, however far out of the range the
    // trader may type.
    int shownCount_ = 0;
};

class CFormCfgTblSort : public ui::SettingsPage, private ITableSortView {
    Q_OBJECT
public:
    CFormCfgTblSort(CTableData& table, STableWindowSettings& kept, QWidget* parent = nullptr);
    void OnInitialUpdate() override { presenter_.Load(); }
    bool OnKillActive() override { return true; }

private:
    void SetColumns(const std::vector<std::pair<std::string, int>>& columns) override;
    int ChosenColumn() const override;
    void SetEntries(const std::vector<std::string>& entries, int selected) override;
    int SelectedEntry() const override;
    bool Ascending() const override;
    void SetAscending(bool on) override;
    int RowMode() const override;
    void SetRowMode(int mode) override;
    std::string RowCountText() const override;
    void SetRowCountText(const std::string& text) override;
    void EnableButtons(const SortButtons& buttons) override;

    TableSortPresenter presenter_;
    bool filling_ = false;
};

}  // namespace kestra::settings
