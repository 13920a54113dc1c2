// A reference row set as the settings store sees it: keys, marks and cells,
// each call under the set's rows lock.
#pragma once
#include "terminal/core/ConfigServices.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::tables {

class RowSetSettingsView final : public kestra::ISettingsRowSet {
public:
    explicit RowSetSettingsView(CTRowSet& rows) : m_rows(rows) {}

    std::string GetName() const override;
    int GetRowCount() const override;
    std::string GetRowKey(int row) const override;
    bool IsRowMarked(int row) const override;
    void SetRowMarked(int row, bool marked) override;
    std::vector<std::string> GetMarkedKeys() const override;
    int MarkRowsByKey(const std::function<bool(const std::string& key)>& marked) override;
    int GetColumnCount() const override;
    int FindColumn(std::string_view name) const override;
    std::string GetCellText(int row, int column) const override;
    void SetCellText(int row, int column, std::string text) override;
    void RemoveAllRows() override;
    int FindOrAddRow(std::string_view key) override;

private:
    CTRowSet& m_rows;
};

}  // namespace kestra::tables
