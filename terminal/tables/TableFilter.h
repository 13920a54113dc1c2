// The filter of a server table's rows: a text of terms joined by '&' and '|'
// (AND binding more strongly than OR, parentheses grouping), parsed once into
// a tree and matched against rows whenever the table re-filters.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/RowFilter.h"

class CTRow;
class CTHeader;

namespace kestra {
class JournalSink;
}

// Which of a table's filters a journal line speaks of: the trader's filter
// of the table's fields, the instruments chosen for the window, or a group
// positions window's group.
enum class FilterRole { Fields, Instruments, Group };

// How the journal names the filter: "Фильтр таблицы 'caption'" and the like.
std::string FilterWords(FilterRole role, std::string_view tableCaption);

class TableFilter : public RowFilter {
public:
    class IFilterEntry {
    public:
        virtual bool Match(const CTRow& row, const CTHeader& header) const = 0;
        // A readable form for display and tracing; not parsed back.
        virtual std::string ToString() const = 0;
        virtual ~IFilterEntry() = default;
        // The highest column index a term of the node names, or -1.
        virtual int GetHighestColumn() const = 0;
        // The first column a term of the node names for which the test holds, or -1.
        virtual int FindColumn(const std::function<bool(int)>& test) const = 0;
    };

    // "<column> <operator>\x03<value>\x03": the cell's normalized form compared
    // with the value by the column's kind.
    class FilterTerm : public IFilterEntry {
    public:
        enum Operator : int { kLess = 0, kLessEqual = 1, kEqual = 2, kNotEqual = 3, kGreaterEqual = 4, kGreater = 5 };
        FilterTerm(int column, int op, std::string value) : m_column(column), m_operator(op), m_value(std::move(value))
        {
        }
        // A column the header lacks, or one the server no longer sends,
        // matches nothing (never throws).
        bool Match(const CTRow& row, const CTHeader& header) const override;
        std::string ToString() const override;
        int GetHighestColumn() const override { return m_column; }
        int FindColumn(const std::function<bool(int)>& test) const override { return test(m_column) ? m_column : -1; }
        int GetColumn() const { return m_column; }
        int GetOperator() const { return m_operator; }
        const std::string& GetValue() const { return m_value; }
        // The operator number of a text; an unknown text is taken as "=".
        static int OperatorFromText(std::string_view text);

    private:
        int m_column;
        int m_operator;
        std::string m_value;
    };

    // The children of an AND or OR node, in order; owned.
    class FilterList : public IFilterEntry {
    public:
        using Children = std::vector<std::unique_ptr<IFilterEntry>>;
        explicit FilterList(Children children) : m_children(std::move(children)) {}
        const Children& GetChildren() const { return m_children; }
        int GetHighestColumn() const override;
        int FindColumn(const std::function<bool(int)>& test) const override;

    protected:
        std::string Join(std::string_view separator) const;
        Children m_children;
    };
    // AND: every child matches (no children: matches).
    class FilterComposition : public FilterList {
    public:
        using FilterList::FilterList;
        bool Match(const CTRow& row, const CTHeader& header) const override;
        std::string ToString() const override { return Join(" & "); }
    };
    // OR: some child matches (no children: matches nothing).
    class FilterSet : public FilterList {
    public:
        using FilterList::FilterList;
        bool Match(const CTRow& row, const CTHeader& header) const override;
        std::string ToString() const override { return Join(" | "); }
    };

    TableFilter() = default;
    ~TableFilter() override = default;
    TableFilter(const TableFilter&) = delete;
    TableFilter& operator=(const TableFilter&) = delete;

    // One part is the text as it is; several give their non-empty parts, each
    // in parentheses, joined by '&'. The text is parsed only when it differs
    // from the current one. True when the filter is not empty.
    bool SetFilter(const std::vector<std::string>& parts);
    // Null for an empty text or one that holds no term.
    static std::unique_ptr<IFilterEntry> Parse(std::string_view text);
    // The text with the column number of each term the filter reads replaced
    // by `column` of it (a term without digits reads column 0), the rest
    // byte for byte. When `column` gives -1 for some term, the first such
    // term's number is put in `unplaced` and the text comes back empty.
    static std::string MapColumns(std::string_view text, const std::function<int(int)>& column, int& unplaced);

    const std::string& GetText() const { return m_text; }
    // Dropped because a column it names left (DropIfColumnsMissing): the
    // filter is no longer in force, though its text is kept.
    bool IsDropped() const { return m_dropped; }
    const IFilterEntry* GetRoot() const { return m_root.get(); }
    std::string ToString() const { return m_root ? m_root->ToString() : std::string(); }

    // RowFilter: an empty filter lets every row pass.
    bool IsEmpty() const override { return !m_root; }
    bool Match(const CTRow& row, const CTHeader& header) const override;

    // A filter naming a column the header does not have (a saved filter after
    // the server's columns changed), or one the server no longer sends (it
    // stays in the header, empty), is dropped, with a journal line naming the
    // filter by its role and table (and the column that left); its text is
    // kept, so setting it again does not bring it back. Call it with the
    // header the rows are matched against. True when dropped.
    bool DropIfColumnsMissing(const CTHeader& header, kestra::JournalSink* journal, FilterRole role,
                              std::string_view tableCaption);

private:
    std::string m_text;
    std::unique_ptr<IFilterEntry> m_root;
    bool m_dropped = false;
};
