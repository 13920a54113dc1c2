// A list of rows in columns over a ListSource, for lists too long to hold
// as items: the view asks the source for the cells of the rows on screen
// only, whatever the number of rows. Like the dialogs' ListView it makes no
// row current until one is chosen (see KeepNoRowOnFocus). The rows the user
// chose and the current row stay with their keys when the source's rows
// change (rows removed, moved or added anywhere), and a row that leaves
// takes its choice along, never handing it to a neighbour. No typed letter
// chooses a row: a search as you type would read every row.
#pragma once
#include <QTreeView>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/ListSource.h"

namespace kestra::ui {

class SourceListView : public QTreeView {
    Q_OBJECT
public:
    explicit SourceListView(ListSource& source, QWidget* parent = nullptr);
    ~SourceListView() override;

    void SetColumns(const std::vector<ListColumn>& columns);
    int ColumnCount() const;

    // The source has rows appended after those the view shows: the view
    // takes them as one insertion, whatever their number.
    void RowsAppended();
    // `change` changes the source's rows in any way; the rows chosen and
    // the current row are found again by their keys once it has.
    void ChangeRows(const std::function<void()>& change);

    int RowCount() const;
    std::string Text(int row, int column) const;
    std::int64_t RowData(int row) const;

    // One selected row at most (the default) or many.
    void SetMultiSelect(bool many);
    std::vector<int> SelectedRows() const;  // in row order
    void SelectRows(const std::vector<int>& rows);
    int CurrentRow() const;  // -1: none
    void SetCurrentRow(int row);

    void keyboardSearch(const QString& search) override;

signals:
    // Double click or Enter on a row.
    void RowActivated(int row);

private:
    class Model;
    ListSource& source_;
    Model* model_;
};

}  // namespace kestra::ui
