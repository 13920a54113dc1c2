/*
 * Fills and searches combo boxes, keeps item views from choosing a row by themselves, and builds a
 * row list on QTreeWidget. A combo item stores its number and its full text beside the label,
 * because the label may be shortened, and lookups go by the stored values. A list row stores its
 * number in its item, so the number moves along when SortRows puts the items in a new order. Rows
 * are otherwise addressed by index, which holds only until rows are removed or sorted.
 */
#include "platform/ui/Controls.h"

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
#include "platform/ui/QtConvert.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>
#include <numeric>

namespace kestra::ui {
namespace {

// Role of a list row's number, read and written in column 0 only.
constexpr int kDataRole = Qt::UserRole + 1;

// Hands a view the keyboard as a click would: Qt's view takes a row for
// current on any other focus-in when it has none.
class NoRowOnFocus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The copy sent below comes through this filter as well, and passing_ lets it straight on
        // to the view. Returning true afterwards stops the original event, which would have made a
        // row current.
        if (event->type() != QEvent::FocusIn || passing_) return false;
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        const auto* focus = static_cast<QFocusEvent*>(event);
        if (!view || view->currentIndex().isValid() || focus->reason() == Qt::MouseFocusReason) return false;
        QFocusEvent asClick(QEvent::FocusIn, Qt::MouseFocusReason);
        passing_ = true;
        QCoreApplication::sendEvent(view, &asClick);
        passing_ = false;
        return true;
    }

private:
    bool passing_ = false;
};

}  // namespace

// The filter is a child of the view, so it is deleted together with it.
void KeepNoRowOnFocus(QAbstractItemView& view) { view.installEventFilter(new NoRowOnFocus(&view)); }

void ShowAsRowList(QTreeView& view)
{
    view.setRootIsDecorated(false);
    view.setItemsExpandable(false);
    view.setUniformRowHeights(true);
    view.setAllColumnsShowFocus(true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setSortingEnabled(false);
    KeepNoRowOnFocus(view);
}

void ForgetRowsLeaving(QAbstractItemView& view, int first, int last)
{
    QItemSelectionModel* selection = view.selectionModel();
    if (!selection) return;
    // Both ends count, and rows are those directly under the view's root: with first 2 and last 4,
    // a current row 4 is cleared and a current row 5 stays.
    const QModelIndex current = selection->currentIndex();
    // The rows going take their own selection with them; only the current
    // one would hand its choice on to a neighbour.
    if (current.isValid() && current.parent() == view.rootIndex() && current.row() >= first && current.row() <= last)
        selection->clearCurrentIndex();
}

namespace {

// Where a filled item keeps its whole Windows-1251 text.
constexpr int kWholeTextRole = Qt::UserRole + 1;

}  // namespace

void FillCombo(QComboBox* combo, const std::vector<ComboItem>& items)
{
    combo->clear();
    // A server's text of any length: the combo shows, measures and elides no
    // more of it than the screen shows; the item keeps it whole for its owner.
    for (const ComboItem& item : items) {
        combo->addItem(Q(ShownOnScreen(item.text, *combo)), QVariant::fromValue<qlonglong>(item.data));
        // Kept as bytes, so ComboText returns what was given without converting it from a QString.
        combo->setItemData(combo->count() - 1, QByteArray::fromStdString(item.text), kWholeTextRole);
    }
    // Adding an item to an empty combo can make it current, so the choice is cleared after the
    // loop.
    combo->setCurrentIndex(-1);
}

std::string ComboText(const QComboBox* combo, int index)
{
    if (index < 0 || index >= combo->count()) return {};
    const QVariant whole = combo->itemData(index, kWholeTextRole);
    // Items that were not added by FillCombo have no stored text; for them the label is converted
    // back.
    return whole.isValid() ? whole.toByteArray().toStdString() : S(combo->itemText(index));
}

int FindComboText(const QComboBox* combo, std::string_view text)
{
    for (int i = 0; i < combo->count(); ++i)
        if (ComboText(combo, i) == text) return i;
    return -1;
}

int FindComboData(const QComboBox* combo, std::int64_t data)
{
    for (int i = 0; i < combo->count(); ++i) {
        QVariant v = combo->itemData(i);
        // Without the isValid test an item that has no number would read as 0 and be found by a
        // search for 0.
        if (v.isValid() && v.toLongLong() == data) return i;
    }
    return -1;
}

void SetValueTyping(QComboBox* combo, bool typing)
{
    // Each switch to editable makes a new edit with Qt's completing one.
    combo->setEditable(typing);
    // A combo that is not editable has no line edit to set a completer on.
    if (!typing) return;
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
}

ListView::ListView(QWidget* parent) : QTreeWidget(parent)
{
    ShowAsRowList(*this);
    setItemDelegate(new CellTextDelegate(this));
    // ShowAsRowList turns sorting off, which in a tree view also stops the header from taking
    // clicks, so clicks have to be allowed after that call.
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &ListView::HeaderClicked);
    connect(this, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { emit RowActivated(indexOfTopLevelItem(item)); });
}

void ListView::SetColumns(const std::vector<ListColumn>& columns)
{
    setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const ListColumn& c : columns)
        titles << Q(c.title);
    setHeaderLabels(titles);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        setColumnWidth(i, columns[i].width);
        // NewItem copies the alignment from the header item, so columns are set before rows are
        // added; rows already in the list keep the alignment they have.
        headerItem()->setTextAlignment(i, Qt::Alignment(columns[i].alignRight ? Qt::AlignRight : Qt::AlignLeft));
    }
}

int ListView::AddRow(const std::vector<std::string>& texts, std::int64_t data)
{
    addTopLevelItem(NewItem(texts, data));
    return topLevelItemCount() - 1;
}

void ListView::AddRows(const std::vector<Row>& rows)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows)
        items.push_back(NewItem(row.texts, row.data));
    addTopLevelItems(items);
}

QTreeWidgetItem* ListView::NewItem(const std::vector<std::string>& texts, std::int64_t data) const
{
    // The item belongs to nobody until the caller inserts it; from then on the list owns it.
    auto* item = new QTreeWidgetItem;
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        item->setText(i, Q(ShownCellText(texts[static_cast<std::size_t>(i)])));
        // Texts beyond the last column are stored too, but there is no header alignment to copy
        // for them.
        if (i < columnCount()) item->setTextAlignment(i, Qt::Alignment(headerItem()->textAlignment(i)));
    }
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    return item;
}

void ListView::RemoveRow(int row)
{
    ForgetRowsLeaving(*this, row, row);
    // Taking an item out ends the list's ownership, hence the delete. A row out of range gives
    // null, and deleting null does nothing.
    delete takeTopLevelItem(row);
}

void ListView::Clear() { clear(); }

int ListView::RowCount() const { return topLevelItemCount(); }

// Returns the text as the cell stores it. AddRow and SetText pass it through ShownCellText first,
// so it need not equal what they were given. A row out of range reads as empty.
std::string ListView::Text(int row, int column) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    return item ? S(item->text(column)) : std::string();
}

void ListView::SetText(int row, int column, std::string_view text)
{
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, Q(ShownCellText(text)));
}

std::int64_t ListView::RowData(int row) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    // A row out of range reads as 0, which is also the number of a row added without one.
    return item ? item->data(0, kDataRole).toLongLong() : 0;
}

void ListView::SetRowData(int row, std::int64_t data)
{
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
}

int ListView::FindData(std::int64_t data) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(0, kDataRole).toLongLong() == data) return i;
    return -1;
}

void ListView::SetMultiSelect(bool many)
{
    setSelectionMode(many ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

std::vector<int> ListView::SelectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

void ListView::SelectRows(const std::vector<int>& rows)
{
    clearSelection();
    for (int row : rows) {
        QTreeWidgetItem* item = topLevelItem(row);
        if (!item) continue;
        item->setSelected(true);
        // Selecting through the items goes past the view's one-row rule, so the loop keeps that
        // rule itself by stopping at the first row that exists.
        if (selectionMode() == QAbstractItemView::SingleSelection) break;
    }
    // NoUpdate moves the current row without touching the selection just made: for rows 2 and 5 in
    // a multi-select list both stay selected and 2 becomes current.
    if (!rows.empty() && topLevelItem(rows.front()))
        setCurrentItem(topLevelItem(rows.front()), 0, QItemSelectionModel::NoUpdate);
}

int ListView::CurrentRow() const
{
    QTreeWidgetItem* item = currentItem();
    return item ? indexOfTopLevelItem(item) : -1;
}

void ListView::SetCurrentRow(int row)
{
    // Unlike SelectRows, this lets the view select the row it makes current. Any index out of
    // range, -1 included, leaves no row current.
    if (QTreeWidgetItem* item = topLevelItem(row))
        setCurrentItem(item);
    else
        setCurrentItem(nullptr);
}

void ListView::SetSortMark(int column, bool ascending)
{
    if (column < 0) {
        header()->setSortIndicatorShown(false);
        return;
    }
    header()->setSortIndicatorShown(true);
    // The view's own sorting is off, so this only draws the arrow and moves no row.
    header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::optional<std::pair<int, bool>> ListView::SortMark() const
{
    if (!header()->isSortIndicatorShown()) return std::nullopt;
    return std::pair<int, bool>(header()->sortIndicatorSection(), header()->sortIndicatorOrder() == Qt::AscendingOrder);
}

void ListView::SortRows(const std::function<bool(int rowA, int rowB)>& less)
{
    // Row numbers are sorted while the rows still stand in their old places, because less looks
    // rows up by their old index. For rows C, A, B and an alphabetical less, order becomes 1, 2,
    // 0.
    std::vector<int> order(static_cast<std::size_t>(topLevelItemCount()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<QTreeWidgetItem*> items;
    std::vector<bool> selected;
    for (int row : order) {
        items.push_back(topLevelItem(row));
        // Taking a row out of the view drops its selection, so it is noted first.
        selected.push_back(topLevelItem(row)->isSelected());
    }
    // takeTopLevelItem removes items without deleting them, so this pointer and those in items
    // stay valid through the move.
    QTreeWidgetItem* current = currentItem();
    while (topLevelItemCount() > 0)
        takeTopLevelItem(0);
    for (QTreeWidgetItem* item : items)
        addTopLevelItem(item);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->setSelected(selected[i]);
    // Comes last and with NoUpdate, so that the restored selection is left as it is.
    if (current) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

}  // namespace kestra::ui
