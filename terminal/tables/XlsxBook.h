// The parts of a workbook package that the table export reads and changes:
// the list of sheets (the workbook part, its relationships and the content
// types), the mark by which the terminal knows the workbooks it made, and the
// worksheets it writes into. Every other part of the package (the trader's
// other sheets, styles, shared strings, drawings) stays in the file as it is.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "terminal/tables/XlsxPackage.h"
#include "terminal/tables/XlsxSheet.h"

namespace kestra::tables::xlsx {

class XlsxBook {
public:
    enum class Readable { Ok, Foreign, Unreadable };
    // Reads the list of sheets of a package (not their cells yet). Foreign
    // when the package lacks the terminal's mark; Unreadable when it has it
    // but its parts cannot be read back.
    static Readable Read(const ZipReader& zip, std::unique_ptr<XlsxBook>* book);
    // A new package in memory, marked as the terminal's, without sheets.
    static std::unique_ptr<XlsxBook> New();
    // Whether the package carries the terminal's mark.
    static bool HasOwnMark(const ZipReader& zip);

    // Whether every part is in memory (nothing is read from a file).
    bool IsNew() const { return m_new; }
    int SheetCount() const { return static_cast<int>(m_sheets.size()); }
    // A sheet by its name (Windows-1251): exactly, else (when `anyCase`)
    // without regard to case; -1 when there is none.
    int FindSheet(const std::string& name, bool anyCase) const;
    bool IsWorksheet(int index) const { return m_sheets[index].worksheet; }
    // The sheet's cells; null until read.
    XlsxSheet* Cells(int index) { return m_sheets[index].cells.get(); }
    // Reads the sheet's cells from the package; false when they cannot be read back.
    bool ReadCells(int index, const ZipReader& zip);
    // Bytes of a member's compressed data in the file as last read or written
    // (see XlsxSheet::StoredBytes); given to every sheet whose cells are used.
    using StoredBytes =
        std::function<std::optional<std::string>(const std::string& member, std::uint64_t from, std::uint64_t length)>;
    void SetStoredBytes(StoredBytes read) { m_stored = std::move(read); }
    // Adds an empty worksheet of that name after the others.
    void AddSheet(const std::string& name);

    bool Changed() const;
    // The members to write and to remove to bring the file up to date.
    void Collect(std::vector<PackageMember>& members, std::vector<std::string>& removed);
    // They were written: nothing is changed from here on.
    void Saved();

private:
    struct Part {
        std::string name;
        std::string text;
        bool changed = false;
    };
    struct Sheet {
        std::string name;      // Windows-1251
        std::string part;      // the member's name
        std::string relation;  // the id of its relationship
        bool worksheet = true;
        std::unique_ptr<XlsxSheet> cells;
    };

    bool HasMember(const std::string& name) const;
    // Inserts the text before the end tag of the part's element of that local name.
    static bool InsertBeforeEnd(Part& part, std::string_view element, const std::string& text);
    // Drops the cached calculation order, which names cells whose formulas
    // are gone: the workbook program builds it anew.
    void DropCalculationChain();
    // Asks a reader of the book to compute every formula when it opens it.
    void AskForRecalculation();
    void GiveStoredBytes(Sheet& sheet);

    bool m_new = false;
    Part m_types, m_workbook, m_relations;
    std::vector<Part> m_fixed;        // the other parts of a new package
    std::set<std::string> m_members;  // the names in the file, in lower case
    std::vector<std::string> m_removed;
    std::vector<Sheet> m_sheets;
    bool m_chainDropped = false;
    StoredBytes m_stored;
};

}  // namespace kestra::tables::xlsx
