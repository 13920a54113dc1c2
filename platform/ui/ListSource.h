// What a long list shows, as the list asks for it: how many rows it has,
// and the text of a cell of a row on screen, one at a time, so that the
// source reads no more of its rows than the list shows. Each row carries a
// number (its data) and is named by a key of its own, by which the list
// keeps the rows the user chose wherever the rows move.
#pragma once
#include <cstdint>
#include <string>

namespace kestra::ui {

class ListSource {
public:
    virtual ~ListSource() = default;

    virtual int RowCount() const = 0;
    // Windows-1251; asked for the rows on screen only.
    virtual std::string Text(int row, int column) = 0;
    virtual std::int64_t RowData(int row) const = 0;
    // The key of a row's entry (never 0 for a row), and the row of a key
    // now: -1 when no row has it any more.
    virtual std::uint64_t RowKey(int row) const = 0;
    virtual int RowOfKey(std::uint64_t key) const = 0;
};

}  // namespace kestra::ui
