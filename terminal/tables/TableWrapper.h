// Named-column access to a row set: a wrapper over a table's rows (owning the
// table when it made it), column references found by name on first use, and
// tables with computed columns.
#pragma once
#include <memory>
#include <string>
#include <string_view>

class CTRow;
class CTRowSet;
class CTableProcess;
class TableWrapper;

// A column named at construction; its index is looked up at first use, kept
// once found, and looked up again at every use while the column is missing.
class TableColumnRef {
public:
    explicit TableColumnRef(std::string_view name) : m_name(name) {}
    virtual ~TableColumnRef() = default;

    const std::string& GetName() const { return m_name; }
    void Bind(TableWrapper* wrapper, CTRowSet* rows);
    bool IsBound() const { return m_rows != nullptr; }
    TableWrapper* GetWrapper() const { return m_wrapper; }

    // -1 while the column is missing (or the reference is not bound).
    int GetIndex();
    bool Resolve() { return GetIndex() >= 0; }
    // A missing column reads as an empty text (0) and takes no value.
    std::string GetText(const CTRow& row);
    std::string GetDisplayText(const CTRow& row);
    int GetInt(const CTRow& row);
    void SetValue(CTRow& row, std::string_view text);

private:
    friend class VirtualTable;
    std::string m_name;
    int m_index = -1;
    TableWrapper* m_wrapper = nullptr;
    CTRowSet* m_rows = nullptr;
};

// A column of a computed table: its name and the caption it is shown with.
class ComputedColumnRef : public TableColumnRef {
public:
    ComputedColumnRef(std::string_view name, std::string caption) : TableColumnRef(name), m_caption(std::move(caption))
    {
    }
    const std::string& GetCaption() const { return m_caption; }

private:
    std::string m_caption;
};

class TableWrapper {
public:
    // Over rows owned elsewhere.
    explicit TableWrapper(CTRowSet* rows);
    // Owns the table and wraps its rows; throws std::invalid_argument when the
    // table has no row set.
    explicit TableWrapper(std::unique_ptr<CTableProcess> table);
    virtual ~TableWrapper();
    TableWrapper(const TableWrapper&) = delete;
    TableWrapper& operator=(const TableWrapper&) = delete;

    CTRowSet* GetRowSet() const { return m_rows; }
    CTableProcess* GetOwnedTable() const { return m_owned.get(); }
    int GetCount() const;
    // Throws std::invalid_argument outside the rows.
    CTRow* GetRow(int index) const;
    // Fills the owned table from a stored copy of server data, as an update
    // block. False (and nothing done) without an owned table.
    bool LoadFromText(std::string_view text);

protected:
    // Hands a reference out, binding it to this wrapper the first time.
    TableColumnRef& Use(TableColumnRef& ref);

private:
    CTRowSet* m_rows;
    std::unique_ptr<CTableProcess> m_owned;
};

// A wrapper whose row set gets computed columns.
class VirtualTable : public TableWrapper {
public:
    using TableWrapper::TableWrapper;
    // The index of the reference's column: an existing column of that name, or
    // a new visible one (width 17, no key) of the kind with the reference's caption.
    int AddColumn(ComputedColumnRef& ref, int kind);
};
