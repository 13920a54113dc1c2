// The "Фильтр" page of a table window: the user builds a row filter term by
// term (field, comparison, value), joins terms with AND and OR and groups
// them in brackets. The page keeps two texts of one expression: the machine
// text the table evaluates and the readable text shown on the page; the
// table takes both whenever the expression is complete and in use.
#pragma once
#include "platform/ui/SettingsHost.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CTableData;
class CTColumn;
struct STableWindowSettings;

namespace kestra::settings {

// Control ids of the page.
inline constexpr int IDC_FILTER_FIELDS = 1167;
inline constexpr int IDC_FILTER_LESS = 1207;
inline constexpr int IDC_FILTER_LESS_EQUAL = 1208;
inline constexpr int IDC_FILTER_EQUAL = 1209;
inline constexpr int IDC_FILTER_NOT_EQUAL = 1210;
inline constexpr int IDC_FILTER_GREATER = 1211;
inline constexpr int IDC_FILTER_GREATER_EQUAL = 1212;
inline constexpr int IDC_FILTER_VALUE = 1214;
inline constexpr int IDC_FILTER_APPEND = 1219;
inline constexpr int IDC_FILTER_AND = 1217;
inline constexpr int IDC_FILTER_OR = 1216;
inline constexpr int IDC_FILTER_OPEN = 1215;
inline constexpr int IDC_FILTER_CLOSE = 1218;
inline constexpr int IDC_FILTER_CLEAR = 1222;
inline constexpr int IDC_FILTER_USE = 1230;
inline constexpr int IDC_FILTER_TEXT = 1223;

// The comparisons in the order of their radio buttons (1207..1212).
enum class FilterOp { Less, LessEqual, Equal, NotEqual, Greater, GreaterEqual };
std::string_view FilterOpText(FilterOp op);
// Only "=" and "<>" compare texts; the others need a number, date or time.
bool IsOrderingOp(FilterOp op);

// The expression as it is built: its two texts, the open brackets and
// whether a term or a joining word comes next.
class FilterExpression {
public:
    FilterExpression() = default;
    // A saved expression: complete, so a term may not follow it directly.
    FilterExpression(std::string machine, std::string readable);

    // The value is already in the form the table compares (FilterValue).
    void AppendTerm(int column, std::string_view caption, FilterOp op, std::string_view value, std::string_view typed);
    void AppendAnd();
    void AppendOr();
    void OpenBracket();
    void CloseBracket();
    void Clear();

    const std::string& Machine() const { return machine_; }
    const std::string& Readable() const { return readable_; }
    bool ExpectsTerm() const { return !afterTerm_; }
    int OpenBrackets() const { return open_; }
    // Empty, or after a term with every bracket closed.
    bool Complete() const { return machine_.empty() || (afterTerm_ && open_ == 0); }

private:
    std::string machine_;
    std::string readable_;
    int open_ = 0;
    bool afterTerm_ = false;
};

// A typed value in the form the table's filter compares the column's cells
// in: amounts without blanks; numbers, dates and times in the column's
// normalized form (decimals counted after the first "."); texts padded as
// the cells are.
std::string FilterValue(const CTColumn& column, std::string_view typed);

// What the page's controls show and hold.
class ITableFilterView {
public:
    virtual ~ITableFilterView() = default;
    // Captions with their header indexes, already sorted.
    virtual void SetFields(const std::vector<std::pair<std::string, int>>& fields) = 0;
    // The header index of the selected field; -1 for none.
    virtual int SelectedField() const = 0;
    virtual FilterOp Op() const = 0;
    virtual void SelectOp(FilterOp op) = 0;
    virtual void EnableOrderingOps(bool enabled) = 0;
    virtual void SetValues(const std::vector<std::string>& values) = 0;
    virtual std::string TypedValue() const = 0;
    virtual bool Use() const = 0;
    virtual void SetUse(bool use) = 0;
    virtual void ShowExpression(const std::string& readable) = 0;
    virtual void EnableButtons(bool append, bool open, bool close, bool andOr) = 0;
};

class TableFilterPresenter {
public:
    // `kept` holds the window's filter settings (readable text, use switch).
    TableFilterPresenter(CTableData& table, STableWindowSettings& kept, ITableFilterView& view);

    void Load();
    void OnFieldSelected();
    void OnAppend();
    void OnAnd();
    void OnOr();
    void OnOpen();
    void OnClose();
    void OnClear();
    void OnUse();

    const FilterExpression& Expression() const { return expr_; }

private:
    void Changed(bool apply);
    void UpdateButtons();
    void Apply();

    CTableData& table_;
    STableWindowSettings& kept_;
    ITableFilterView& view_;
    FilterExpression expr_;
};

class CFormCfgTblFilter : public ui::SettingsPage, private ITableFilterView {
    Q_OBJECT
public:
    CFormCfgTblFilter(CTableData& table, STableWindowSettings& kept, QWidget* parent = nullptr);
    void OnInitialUpdate() override { presenter_.Load(); }
    bool OnKillActive() override { return true; }

private:
    void SetFields(const std::vector<std::pair<std::string, int>>& fields) override;
    int SelectedField() const override;
    FilterOp Op() const override;
    void SelectOp(FilterOp op) override;
    void EnableOrderingOps(bool enabled) override;
    void SetValues(const std::vector<std::string>& values) override;
    std::string TypedValue() const override;
    bool Use() const override;
    void SetUse(bool use) override;
    void ShowExpression(const std::string& readable) override;
    void EnableButtons(bool append, bool open, bool close, bool andOr) override;

    TableFilterPresenter presenter_;
};

}  // namespace kestra::settings
