/*
 * Shows the rows of a ListSource in a tree view without copying them. The nested model keeps only
 * the columns and a row count, and fetches a cell's text from the source when the view asks for
 * it. The source therefore has to report its changes: RowsAppended for rows added at the end,
 * ChangeRows for anything else. ChangeRows resets the model, which makes Qt forget the selection
 * and position, so it notes them by row key first and restores them afterwards.
 */
#include "platform/ui/SourceListView.h"

#include "platform/ui/CellTextDelegate.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>

#include "platform/ui/QtConvert.h"

namespace kestra::ui {

// The source as Qt's views read it: the rows it was last told of, and the
// cells asked for one at a time.
class SourceListView::Model final : public QAbstractTableModel {
public:
    // The source is held by reference and must outlive the model. Its rows are counted here, so a
    // source that is already filled shows at once.
    Model(ListSource& source, QObject* parent) : QAbstractTableModel(parent), source_(source), rows_(source.RowCount())
    {
    }

    void SetColumns(const std::vector<ListColumn>& columns)
    {
        beginResetModel();
        columns_ = columns;
        endResetModel();
    }
    // Called after the source has grown. With 10 rows known and 13 now there, rows 10 to 12 are
    // announced as inserted, and the selection on the earlier ones survives. A source that shrank
    // cannot be told as an insertion and gets a full reset; an equal count does nothing, so
    // changed texts are not redrawn by this call.
    void Appended()
    {
        const int now = source_.RowCount();
        if (now < rows_) {
            Change([] {});
            return;
        }
        if (now == rows_) return;
        beginInsertRows(QModelIndex(), rows_, now - 1);
        rows_ = now;
        endInsertRows();
    }
    // The change runs inside the reset, so the view drops its old indexes before the rows move,
    // and the count is read only after the change is done.
    void Change(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        rows_ = source_.RowCount();
        endResetModel();
    }

    // A valid parent has no rows: the list is flat, though a tree view shows it.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Checked against the count the view was told of, not the source's present one, so rows
        // not yet announced are not read.
        if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount()) return {};
        if (role == Qt::DisplayRole) return Q(std::string(ShownCellText(source_.Text(index.row(), index.column()))));
        if (role == Qt::TextAlignmentRole) return Alignment(index.column());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
        if (role == Qt::DisplayRole) return Q(columns_[static_cast<std::size_t>(section)].title);
        if (role == Qt::TextAlignmentRole) return Alignment(section);
        return {};
    }

private:
    QVariant Alignment(int column) const
    {
        const bool right = columns_[static_cast<std::size_t>(column)].alignRight;
        return QVariant::fromValue(Qt::Alignment(right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }

    ListSource& source_;
    std::vector<ListColumn> columns_;
    int rows_ = 0;
};

SourceListView::SourceListView(ListSource& source, QWidget* parent)
    : QTreeView(parent), source_(source), model_(new Model(source, this))
{
    setModel(model_);
    setItemDelegate(new CellTextDelegate(this));
    ShowAsRowList(*this);
    // A column sized to its contents is sized to the rows on screen.
    header()->setResizeContentsPrecision(0);
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit RowActivated(index.row());
    });
}

SourceListView::~SourceListView() = default;

void SourceListView::SetColumns(const std::vector<ListColumn>& columns)
{
    // The model comes first: the header has no sections to size until the columns exist.
    model_->SetColumns(columns);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        setColumnWidth(i, columns[static_cast<std::size_t>(i)].width);
}

int SourceListView::ColumnCount() const { return model_->columnCount(); }

void SourceListView::RowsAppended() { model_->Appended(); }

// Runs `change` on the source and keeps the user's place by entry, not by row number. If the entry
// selected at row 3 moves to row 5, row 5 is selected afterwards; an entry that is gone is simply
// dropped.
void SourceListView::ChangeRows(const std::function<void()>& change)
{
    std::vector<std::uint64_t> chosen;
    // Keys are read before the change, while the row numbers still fit the source.
    for (int row : SelectedRows())
        chosen.push_back(source_.RowKey(row));
    const int current = CurrentRow();
    // Key 0 stands for no row here, so an entry whose key is 0 is not restored as the current or
    // top row.
    const std::uint64_t currentKey = current >= 0 ? source_.RowKey(current) : 0;
    const QModelIndex top = indexAt(QPoint(0, 0));
    const std::uint64_t topKey = top.isValid() ? source_.RowKey(top.row()) : 0;

    model_->Change(change);

    std::vector<int> rows;
    for (std::uint64_t key : chosen)
        if (const int row = source_.RowOfKey(key); row >= 0 && row < RowCount()) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t last = i;
        // Neighbouring rows are joined into one range, so a large selection does not become one
        // range per row: 2, 3, 4, 7 gives 2 to 4 and 7 to 7. The `<=` also takes in a row that
        // appears twice.
        while (last + 1 < rows.size() && rows[last + 1] <= rows[last] + 1)
            ++last;
        selection.select(model_->index(rows[i], 0), model_->index(rows[last], 0));
        i = last + 1;
    }
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The current row only where its own entry is: none when it left.
    if (const int row = currentKey ? source_.RowOfKey(currentKey) : -1; row >= 0 && row < RowCount())
        selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
    // The rows the user looked at stay in sight.
    if (const int row = topKey ? source_.RowOfKey(topKey) : -1; row >= 0 && row < RowCount())
        scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtTop);
}

int SourceListView::RowCount() const { return model_->rowCount(); }

std::string SourceListView::Text(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return {};
    return source_.Text(row, column);
}

// A row out of range gives 0, which a caller cannot tell from a row whose data is 0.
std::int64_t SourceListView::RowData(int row) const { return row < 0 || row >= RowCount() ? 0 : source_.RowData(row); }

void SourceListView::SetMultiSelect(bool many)
{
    setSelectionMode(many ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// Ranges come in the order they were selected and may cover the same row more than once, so the
// rows are sorted and repeats removed.
std::vector<int> SourceListView::SelectedRows() const
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Replaces the selection; an empty list just clears it. Rows out of range are skipped, and in
// single selection the first valid one ends the loop. The current row follows only the first entry
// given: -1, 4, 6 in single selection selects row 4 and leaves the current row where it was.
void SourceListView::SelectRows(const std::vector<int>& rows)
{
    clearSelection();
    QItemSelection selection;
    for (int row : rows) {
        if (row < 0 || row >= RowCount()) continue;
        selection.select(model_->index(row, 0), model_->index(row, 0));
        if (selectionMode() == QAbstractItemView::SingleSelection) break;
    }
    selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!rows.empty() && rows.front() >= 0 && rows.front() < RowCount())
        selectionModel()->setCurrentIndex(model_->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
}

int SourceListView::CurrentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

// The view's own setCurrentIndex also applies the selection mode, so the row is selected as well,
// unlike the NoUpdate calls above. A row out of range leaves no current row.
void SourceListView::SetCurrentRow(int row)
{
    if (row >= 0 && row < RowCount())
        setCurrentIndex(model_->index(row, 0));
    else
        setCurrentIndex(QModelIndex());
}

// Left empty to switch off Qt's search by typed letters, which would look through the rows' texts
// and move the current row.
void SourceListView::keyboardSearch(const QString&) {}

}  // namespace kestra::ui
