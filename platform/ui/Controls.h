// Controls the forms and dialogs share beyond plain Qt ones: combo boxes
// filled with item data, and a report-style list view with columns, a sort
// mark in the header and one or many selected rows. Texts are Windows-1251.
#pragma once
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;

namespace kestra::ui {

struct ComboItem {
    std::string text;
    std::int64_t data = 0;
};

// Replaces the items of `combo` (nothing selected afterwards). An item shows
// no more of its text than the screen does (ShownOnScreen) and keeps it whole.
void FillCombo(QComboBox* combo, const std::vector<ComboItem>& items);
// The whole text of item `index` as FillCombo was given it; empty when none.
std::string ComboText(const QComboBox* combo, int index);
// Index of the first item with that text (as FillCombo was given it); -1 when none.
int FindComboText(const QComboBox* combo, std::string_view text);
// Index of the first item with that data; -1 when none.
int FindComboData(const QComboBox* combo, std::int64_t data);
// A value box offering its list. With `typing` on any text may be typed and
// stays exactly as typed: nothing completes it from the list (a typed prefix
// of a listed value is not that value) and Enter neither adds it to the list
// nor swaps it for a listed one; a listed value is taken only when chosen.
// With `typing` off only a listed value can be chosen.
void SetValueTyping(QComboBox* combo, bool typing);

// The toolkit's list, tree and table views make their first row current as
// the keyboard comes to one that has no row current (a Tab, a dialog opening
// on it), and Enter, a command or a choice would then act on a row the
// trader never chose. A view so kept has a row current only once a click, a
// key or the program makes one current.
// GridView needs no call: its own focusInEvent and moveCursor keep every grid so, the focus-in keeping its reason.
void KeepNoRowOnFocus(QAbstractItemView& view);
// A view shown as a list of rows in columns: flat rows, all as high as the
// first (the view lays out any number of rows without asking for their
// cells), a row chosen whole and one at a time, in the order its owner gives
// them, and no row current until one is chosen (KeepNoRowOnFocus).
void ShowAsRowList(QTreeView& view);
// To be called just before rows `first` to `last` of `view` go: the current
// row among them takes its choice along. The toolkit would make the next row
// current as the current one goes (and select it in a one-row list), so a
// second "Удалить" would remove a row the trader never chose.
void ForgetRowsLeaving(QAbstractItemView& view, int first, int last);

struct ListColumn {
    std::string title;
    int width = 80;
    bool alignRight = false;
};

// A list of rows in columns (no row current until one is chosen, see
// KeepNoRowOnFocus; a row removed takes its choice along). Each row carries
// one number (its data) that the owner finds it by. Clicking a header
// announces the column; the owner sorts the rows (SortRows) and sets the
// header's sort mark. A cell keeps no more of its text than the widest
// column shows (ShownCellText), and draws no more of it than its width in
// pixels and one character, as a grid's cell does.
class ListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    void SetColumns(const std::vector<ListColumn>& columns);
    // Adds a row at the end; its index.
    int AddRow(const std::vector<std::string>& texts, std::int64_t data = 0);
    // Adds rows at the end in one go: the view takes them as one insertion,
    // whatever their number.
    struct Row {
        std::vector<std::string> texts;
        std::int64_t data = 0;
    };
    void AddRows(const std::vector<Row>& rows);
    void RemoveRow(int row);
    void Clear();
    int RowCount() const;
    std::string Text(int row, int column) const;
    void SetText(int row, int column, std::string_view text);
    std::int64_t RowData(int row) const;
    void SetRowData(int row, std::int64_t data);
    // First row with that data; -1 when none.
    int FindData(std::int64_t data) const;

    // One selected row at most (the default) or many.
    void SetMultiSelect(bool many);
    std::vector<int> SelectedRows() const;  // in row order
    void SelectRows(const std::vector<int>& rows);
    int CurrentRow() const;  // -1: none
    void SetCurrentRow(int row);

    // The sort mark: the arrow in the header of `column` (-1: no mark).
    void SetSortMark(int column, bool ascending);
    // (column, ascending) of the mark; nullopt when none is shown.
    std::optional<std::pair<int, bool>> SortMark() const;
    // Reorders the rows by `less` on row indices (stable); the selection
    // stays with its rows.
    void SortRows(const std::function<bool(int rowA, int rowB)>& less);

signals:
    void HeaderClicked(int column);
    // Double click or Enter on a row.
    void RowActivated(int row);

private:
    QTreeWidgetItem* NewItem(const std::vector<std::string>& texts, std::int64_t data) const;
};

}  // namespace kestra::ui
