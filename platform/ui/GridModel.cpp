#include "platform/ui/GridModel.h"

#include "platform/ui/CellTextDelegate.h"

#include "platform/Cp1251.h"
#include "platform/ui/GridRules.h"
#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace kestra::ui {
namespace {

const std::array<char16_t, 256>& Cp1251Table()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            QString s = QString::fromStdString(cp1251::ToUtf8(std::string(1, static_cast<char>(b))));
            t[static_cast<std::size_t>(b)] = s.isEmpty() ? u'?' : s.at(0).unicode();
        }
        return t;
    }();
    return table;
}

QVariant ColorVariant(ColorRef c)
{
    if (!IsColor(c)) return {};
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

}  // namespace

QString FromCp1251(std::string_view text)
{
    const auto& table = Cp1251Table();
    QString s(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* out = s.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = QChar(table[static_cast<unsigned char>(text[i])]);
    return s;
}

GridModel::GridModel(GridSource& source, Clock clock, QObject* parent)
    : QAbstractTableModel(parent), source_(source), clock_(std::move(clock))
{
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
    RowsLock lock(source_);
    rows_ = source_.RowCount();
    columns_ = source_.ColumnCount();
    headers_ = HeadersLocked(columns_);
    columnIds_ = ColumnIdsLocked(columns_);
}

std::vector<std::string> GridModel::ColumnIdsLocked(int columns) const
{
    // A column is held by its name, which stays with it wherever it moves
    // and whatever the table's next description brings; one without a name
    // by its place.
    std::vector<std::string> ids;
    ids.reserve(static_cast<std::size_t>(std::max(columns, 0)));
    for (int c = 0; c < columns; ++c) {
        const GridColumnInfo* info = source_.Column(c);
        if (info && !info->name.empty()) {
            ids.push_back(info->name);
            continue;
        }
        std::string place = std::to_string(c);
        place.insert(place.begin(), '\x01');
        ids.push_back(std::move(place));
    }
    return ids;
}

std::string GridModel::ColumnId(int column) const
{
    return column >= 0 && column < static_cast<int>(columnIds_.size()) ? columnIds_[static_cast<std::size_t>(column)]
                                                                       : std::string();
}

std::vector<std::string> GridModel::HeadersLocked(int columns) const
{
    std::vector<std::string> headers;
    headers.reserve(static_cast<std::size_t>(std::max(columns, 0)));
    for (int c = 0; c < columns; ++c) {
        const GridColumnInfo* info = source_.Column(c);
        headers.push_back(info ? HeaderText(info->caption, info->sortMarker) : std::string());
    }
    return headers;
}

void GridModel::SetHighlightPeriod(std::chrono::milliseconds refreshTime) { period_ = HighlightPeriod(refreshTime); }

void GridModel::SetImages(QIcon down, QIcon up)
{
    images_[0] = std::move(down);
    images_[1] = std::move(up);
}

void GridModel::Refresh()
{
    int rows, columns;
    std::vector<std::string> headers, columnIds;
    // Where each held row's key is now, read in the same look as the rows.
    std::map<int, int> moves;
    {
        RowsLock lock(source_);
        rows = source_.RowCount();
        columns = source_.ColumnCount();
        headers = HeadersLocked(columns);
        columnIds = ColumnIdsLocked(columns);
        for (const auto& [row, key] : held_) {
            ++keyLookups_;
            const int now = source_.RowOfKey(key);
            moves.emplace(row, now >= 0 && now < rows ? now : -1);
        }
        // The lines the views show take the rows the table has on them now:
        // what the views paint from here on.
        std::map<int, std::string> shown;
        if (source_.NamesRowsByKey())
            for (const auto& [line, key] : painted_)
                if (line < rows)
                    if (std::string now = source_.RowKey(line); !now.empty()) shown.emplace(line, std::move(now));
        painted_ = std::move(shown);
    }
    lastMoves_ = moves;
    columnIds_ = std::move(columnIds);
    // Rows named by no key stay on their lines: the lines that went take
    // their selection along.
    if (rows < rows_) selection_.DropLinesFrom(rows);
    if (columns != columns_) {
        // The views lose what they hold in a reset; the held rows are kept
        // where their keys are now, for the views to take back.
        std::map<int, std::string> held;
        for (const auto& [row, line] : moves)
            if (line >= 0) held.emplace(line, held_[row]);
        beginResetModel();
        rows_ = rows;
        columns_ = columns;
        headers_ = std::move(headers);
        held_ = std::move(held);
        endResetModel();
        return;
    }
    // New lines come at the end before the held rows move to them; lines
    // that go leave from the end after the held rows moved off them.
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    }
    MoveHeldRows(moves, rows);
    if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    // Most notices change rows only: the header repaints when it changed.
    if (columns_ > 0 && headers != headers_) {
        headers_ = std::move(headers);
        emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    }
    // Not a dataChanged of every cell: a view repaints all it shows on
    // that, and a notice comes whether or not anything changed (the
    // periodic notice of a quiet table, a merge of unchanged values).
    emit cellsChanged();
}

void GridModel::MoveHeldRows(const std::map<int, int>& moves, int rows)
{
    // A line that goes takes what the views hold on it along: the toolkit
    // would put a focus there on the line before it. The views' list of
    // what they hold is asked for only when no held row moves and lines go
    // (a refresh of a table that only changed values does neither); a
    // persistent index is always on a line the model has (rows_).
    if (std::all_of(moves.begin(), moves.end(), [](const auto& m) { return m.first == m.second; })) {
        if (rows >= rows_) return;
        const QModelIndexList from = persistentIndexList();
        if (std::none_of(from.begin(), from.end(), [&](const QModelIndex& i) { return i.row() >= rows; })) return;
    }
    // The views keep their focus, and the part of the selection they are
    // shown, as persistent indexes, which a layout change moves: the focus
    // row moves to its key's line; the selection is shown again from its
    // keys afterwards.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList saved = persistentIndexList();
    QModelIndexList to;
    to.reserve(saved.size());
    std::set<std::pair<int, int>> taken;
    for (const QModelIndex& index : saved) {
        const auto move = moves.find(index.row());
        if (move != moves.end()) {
            to.push_back(move->second < 0 ? QModelIndex() : this->index(move->second, index.column()));
            if (move->second >= 0) taken.emplace(move->second, index.column());
        } else {
            to.push_back(index.row() >= rows ? QModelIndex() : index);
        }
    }
    // An index that stays where a held row's index comes to goes: two on one
    // cell would be one to the toolkit, which then loses the held one when
    // the other is let go. What the views show of their selection there is
    // shown again from its keys.
    for (qsizetype i = 0; i < saved.size(); ++i)
        if (moves.find(saved[i].row()) == moves.end() && taken.contains({saved[i].row(), saved[i].column()}))
            to[i] = QModelIndex();
    changePersistentIndexList(saved, to);
    std::map<int, std::string> held;
    for (const auto& [row, line] : moves)
        if (line >= 0) held.emplace(line, std::move(held_[row]));
    held_ = std::move(held);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridModel::HoldRows(const std::vector<int>& rows)
{
    std::map<int, std::string> held;
    std::vector<int> fresh;
    for (int row : rows) {
        if (row < 0 || row >= rows_ || held.contains(row)) continue;
        if (auto it = held_.find(row); it != held_.end())
            held.emplace(row, it->second);
        else
            fresh.push_back(row);
    }
    if (!fresh.empty() && source_.NamesRowsByKey()) {
        // The row the trader chose is the one he saw on the line.
        std::vector<int> unpainted;
        for (int row : fresh)
            if (std::string key = PaintedKey(row); !key.empty())
                held.emplace(row, std::move(key));
            else
                unpainted.push_back(row);
        if (!unpainted.empty()) {
            RowsLock lock(source_);
            for (int row : unpainted)
                if (std::string key = source_.RowKey(row); !key.empty()) held.emplace(row, std::move(key));
        }
    }
    held_ = std::move(held);
}

std::string GridModel::ShownKey(int row) const
{
    if (row < 0 || !source_.NamesRowsByKey()) return {};
    if (std::string key = HeldKey(row); !key.empty()) return key;
    if (std::string key = PaintedKey(row); !key.empty()) return key;
    RowsLock lock(source_);
    return source_.RowKey(row);
}

void GridModel::KeepPainted(const std::function<bool(int row)>& shown)
{
    std::erase_if(painted_, [&](const auto& line) { return !shown(line.first); });
}

void GridModel::NotePainted(const GridCells& cells)
{
    for (int r = cells.firstRow; r < cells.firstRow + cells.rows; ++r)
        if (const std::string* key = cells.KeyOf(r)) {
            if (key->empty())
                painted_.erase(r);
            else
                painted_[r] = *key;
        }
}

const std::string& GridModel::PaintedKey(int row) const
{
    static const std::string none;
    const auto it = painted_.find(row);
    return it == painted_.end() ? none : it->second;
}

std::string GridModel::HeldKey(int row) const
{
    const auto it = held_.find(row);
    return it == held_.end() ? std::string() : it->second;
}

int GridModel::HeldLineOf(const std::string& key) const
{
    if (key.empty()) return -1;
    const auto it = std::find_if(held_.begin(), held_.end(), [&](const auto& held) { return held.second == key; });
    return it == held_.end() ? -1 : it->first;
}

int GridModel::HoldKeyOnItsLine(const std::string& key)
{
    if (key.empty() || !source_.NamesRowsByKey()) return -1;
    int line = -1;
    {
        RowsLock lock(source_);
        ++keyLookups_;
        line = source_.RowOfKey(key);
    }
    if (line < 0 || line >= rows_) return -1;
    held_[line] = key;
    return line;
}

std::string GridModel::KeyLocked(int row) const
{
    return source_.NamesRowsByKey() ? source_.RowKey(row) : std::string();
}

GridSelection::Block GridModel::BlockOf(int firstRow, int lastRow, int firstColumn, int lastColumn,
                                        const std::function<bool(int)>& skip) const
{
    GridSelection::Block block;
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, rows_ - 1);
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, static_cast<int>(columnIds_.size()) - 1);
    for (int c = firstColumn; c <= lastColumn; ++c)
        block.columns.push_back(columnIds_[static_cast<std::size_t>(c)]);
    if (lastRow < firstRow) return block;
    // The row the trader chose on a line is the one he sees there.
    std::vector<int> unseen;
    std::vector<int> keyless;
    const bool keyed = source_.NamesRowsByKey();
    for (int row = firstRow; row <= lastRow; ++row) {
        if (skip && skip(row)) continue;
        if (!keyed)
            keyless.push_back(row);
        else if (std::string key = HeldKey(row); !key.empty())
            block.keys.insert(std::move(key));
        else if (const std::string& painted = PaintedKey(row); !painted.empty())
            block.keys.insert(painted);
        else
            unseen.push_back(row);
    }
    if (!unseen.empty()) {
        RowsLock lock(source_);
        for (int row : unseen)
            if (std::string key = source_.RowKey(row); !key.empty())
                block.keys.insert(std::move(key));
            else
                keyless.push_back(row);
    }
    std::sort(keyless.begin(), keyless.end());
    for (int row : keyless)
        if (!block.lines.empty() && block.lines.back().second == row - 1)
            block.lines.back().second = row;
        else
            block.lines.emplace_back(row, row);
    return block;
}

std::vector<char> GridModel::SelectedCells(int firstRow, int lastRow) const
{
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, rows_ - 1);
    const int columns = static_cast<int>(columnIds_.size());
    if (lastRow < firstRow || columns == 0) return {};
    std::vector<char> cells(static_cast<std::size_t>(lastRow - firstRow + 1) * static_cast<std::size_t>(columns), 0);
    if (selection_.Empty()) return cells;
    const auto look = [&] {
        std::size_t at = 0;
        for (int row = firstRow; row <= lastRow; ++row) {
            const std::string key = KeyLocked(row);
            for (const std::string& column : columnIds_)
                cells[at++] = selection_.Contains(key, row, column) ? 1 : 0;
        }
    };
    // Rows named by no key are selected by their lines: nothing to read.
    if (!source_.NamesRowsByKey()) {
        look();
        return cells;
    }
    RowsLock lock(source_);
    look();
    return cells;
}

void GridModel::ForEachSelectedRowLocked(const GridSelection& selection, const std::function<bool(int)>& shown,
                                         const std::function<bool(int, const std::string*)>& f) const
{
    if (selection.Empty()) return;
    const int count = std::min(rows_, source_.RowCount());
    const int lines = source_.RowCount();
    bool more = true;
    // A row selected by its key is still selected when the table has moved
    // it past the lines the model has taken so far; one selected by its line
    // only on a line the model has. Only the model's lines can be hidden.
    const auto take = [&](int line, const std::string* key) {
        if (line < 0 || line >= (key ? lines : count) || (line < count && shown && !shown(line))) return true;
        return more = f(line, key);
    };
    if (source_.NamesRowsByKey())
        selection.ForEachKey(columnIds_, [&](const std::string& key) {
            ++keyLookups_;
            return take(source_.RowOfKey(key), &key);
        });
    if (more)
        selection.ForEachLine(count, columnIds_, [&](int line) {
            // A line whose row has a key now is held by that key, not by its line.
            return !KeyLocked(line).empty() || take(line, nullptr);
        });
}

void GridModel::ForEachSelectedRow(const std::function<bool(int)>& shown,
                                   const std::function<bool(int, const std::string&)>& f) const
{
    if (selection_.Empty()) return;
    RowsLock lock(source_);
    static const std::string kNoKey;
    ForEachSelectedRowLocked(selection_, shown,
                             [&](int line, const std::string* key) { return f(line, key ? *key : kNoKey); });
}

void GridModel::ForEachSelectedRowInOrderLocked(const GridSelection& selection, const std::function<bool(int)>& shown,
                                                const std::function<bool(int, const std::string&)>& f) const
{
    if (selection.Empty()) return;
    const int count = std::min(rows_, source_.RowCount());
    const GridSelection::Reader reader(selection, columnIds_);
    // Few rows selected: each found by its key, then put in order. Many:
    // the lines walked in order, each row's key looked for in the selection,
    // which costs no look-up of a line by its key.
    constexpr std::size_t kFewPerLine = 16;
    if (reader.Named() * kFewPerLine < static_cast<std::size_t>(count)) {
        std::vector<std::pair<int, const std::string*>> found;
        ForEachSelectedRowLocked(selection, shown, [&](int line, const std::string* key) {
            found.emplace_back(line, key);
            return true;
        });
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        static const std::string kNoKey;
        for (const auto& [line, key] : found)
            if (!f(line, key ? *key : kNoKey)) return;
        return;
    }
    const int lines = source_.RowCount();
    source_.ForEachRowKey(0, [&](int line, const std::string& key) {
        if (line >= lines) return false;
        // A row past the lines the model has taken so far is still selected
        // by its key; one named by no key is selected by a line it has not.
        const bool taken = line < count;
        if (!taken && key.empty()) return true;
        if (!reader.Holds(key, line) || (taken && shown && !shown(line))) return true;
        return f(line, key);
    });
}

void GridModel::ForEachSelectedRowInOrder(const std::function<bool(int)>& shown,
                                          const std::function<bool(int, const std::string&)>& f) const
{
    ForEachRowInOrder(selection_, shown, f);
}

void GridModel::ForEachRowInOrder(const GridSelection& taken, const std::function<bool(int)>& shown,
                                  const std::function<bool(int, const std::string&)>& f) const
{
    if (taken.Empty()) return;
    RowsLock lock(source_);
    ForEachSelectedRowInOrderLocked(taken, shown, f);
}

std::vector<std::pair<int, std::string>> GridModel::SelectedRowsLocked(const std::function<bool(int)>& shown,
                                                                       std::size_t limit) const
{
    std::vector<std::pair<int, std::string>> rows;
    if (limit == 0) return rows;
    ForEachSelectedRowInOrderLocked(selection_, shown, [&](int line, const std::string& key) {
        rows.emplace_back(line, key);
        return rows.size() < limit;
    });
    return rows;
}

std::vector<std::pair<int, std::string>> GridModel::SelectedRows(const std::function<bool(int)>& shown,
                                                                 std::size_t limit) const
{
    if (selection_.Empty()) return {};
    RowsLock lock(source_);
    return SelectedRowsLocked(shown, limit);
}

bool GridModel::CellSelected(int row, int column) const
{
    if (selection_.Empty() || row < 0 || row >= rows_) return false;
    RowsLock lock(source_);
    return selection_.Contains(KeyLocked(row), row, ColumnId(column));
}

int GridModel::CountSelectedCells(int limit, const std::function<bool(int)>& shown) const
{
    if (selection_.Empty() || limit <= 0) return 0;
    RowsLock lock(source_);
    int count = 0;
    // Row by row until the count is reached: a large selection is not read whole.
    static const std::string kNoKey;
    ForEachSelectedRowLocked(selection_, shown, [&](int line, const std::string* key) {
        for (const std::string& column : columnIds_)
            if (count < limit && selection_.Contains(key ? *key : kNoKey, line, column)) ++count;
        return count < limit;
    });
    return count;
}

void GridModel::DropFromSelection(const std::vector<int>& lines)
{
    if (selection_.Empty() || lines.empty()) return;
    RowsLock lock(source_);
    const int count = source_.RowCount();
    for (int line : lines)
        if (line >= 0 && line < count) selection_.DropRow(KeyLocked(line), line);
}

std::string GridModel::SelectedRowsText(const std::function<bool(int row)>& shown) const
{
    std::string text;
    if (selection_.Empty()) return text;
    RowsLock lock(source_);
    bool first = true;
    for (const auto& [row, key] : SelectedRowsLocked(shown)) {
        if (!first) text += "\r\n";
        first = false;
        for (int c = 0; c < columns_; ++c) {
            if (c > 0) text += '\t';
            const GridCellView cell = CellLocked(row, c);
            if (cell.valid) text += cell.text;
        }
    }
    return text;
}

std::string GridModel::Look::Text(int row, int column) const
{
    const GridCellView cell = model_.CellLocked(row, column);
    return cell.valid ? cell.text : std::string();
}

std::string GridModel::Look::Key(int row) const
{
    return model_.source_.NamesRowsByKey() ? model_.source_.RowKey(row) : std::string();
}

void GridModel::InOneLook(const std::function<void(const Look&)>& look) const
{
    RowsLock lock(source_);
    look(Look(*this));
}

std::chrono::steady_clock::time_point GridCells::FirstFade() const
{
    std::chrono::steady_clock::time_point first{};
    for (const GridCellView& cell : cells)
        if (cell.fades != std::chrono::steady_clock::time_point{} &&
            (first == std::chrono::steady_clock::time_point{} || cell.fades < first))
            first = cell.fades;
    return first;
}

GridCells GridModel::ReadCells(int firstRow, int lastRow, int firstColumn, int lastColumn, bool withKeys) const
{
    GridCells block;
    firstRow = std::max(firstRow, 0);
    firstColumn = std::max(firstColumn, 0);
    lastRow = std::min(lastRow, rows_ - 1);
    lastColumn = std::min(lastColumn, columns_ - 1);
    if (lastRow < firstRow || lastColumn < firstColumn) return block;
    block.cells.reserve(static_cast<std::size_t>(lastRow - firstRow + 1) *
                        static_cast<std::size_t>(lastColumn - firstColumn + 1));
    const bool keyed = withKeys && source_.NamesRowsByKey();
    {
        RowsLock lock(source_);
        for (int r = firstRow; r <= lastRow; ++r) {
            for (int c = firstColumn; c <= lastColumn; ++c)
                block.cells.push_back(CellLocked(r, c));
            if (keyed) block.keys.push_back(source_.RowKey(r));
        }
    }
    block.firstRow = firstRow;
    block.rows = lastRow - firstRow + 1;
    block.firstColumn = firstColumn;
    block.columns = lastColumn - firstColumn + 1;
    return block;
}

void GridModel::BeginFrame(int firstRow, int lastRow, int firstColumn, int lastColumn, bool withKeys)
{
    frame_ = ReadCells(firstRow, lastRow, firstColumn, lastColumn, withKeys);
}

GridCells GridModel::EndFrame() { return std::exchange(frame_, {}); }

GridCellView GridModel::Cell(int row, int column) const
{
    RowsLock lock(source_);
    return CellLocked(row, column);
}

GridCellView GridModel::CellLocked(int row, int column) const
{
    GridCellView cell;
    const GridColumnInfo* info = source_.Column(column);
    if (!info || row < 0) return cell;
    const int gridRow = row + 1;
    const bool fixed = column < source_.FixedColumnCount() || gridRow < source_.FixedRowCount();
    if (fixed && ShowsDash(info->name, gridRow))
        cell.text.assign(1, '-');
    else if (!source_.CellText(row, column, cell.text))
        return cell;
    cell.valid = true;
    cell.rightAligned = IsRightAligned(info->kind);

    GridCellStyle style;
    source_.CellStyle(row, column, style);
    const auto now = clock_();
    auto current = [&](ColorRef c, GridCellStyle::TimePoint since, Highlight which) {
        if (!IsColor(c)) return false;
        if (now - since <= period_) {
            // It ends once the period is over: the first moment past it.
            const auto ends = since + period_ + std::chrono::milliseconds(1);
            if (cell.fades == GridCellStyle::TimePoint{} || ends < cell.fades) cell.fades = ends;
            return true;
        }
        source_.ClearHighlight(row, column, which);
        return false;
    };

    if (current(style.foreHighlight, style.foreSince, Highlight::Fore))
        cell.fore = style.foreHighlight;
    else if (IsColor(style.foreColor))
        cell.fore = style.foreColor;

    const bool band = !fixed && IsBandRow(gridRow);
    if (current(style.backHighlight, style.backSince, Highlight::Back)) {
        cell.back = style.backHighlight;
    } else if (IsColor(style.backColor)) {
        cell.back = style.backColor;
    } else if (colors_.highlightSelection && IsColor(colors_.selection) &&
               (rowSelected_ ? rowSelected_(row) : selection_.RowHas(KeyLocked(row), row, columnIds_))) {
        cell.back = colors_.selection;
    } else if (colors_.quoteColoring && source_.IsBidTable()) {
        std::optional<bool> sell = gridRow != 1 ? source_.IsSellQuote(row) : std::nullopt;
        if (sell)
            cell.back = *sell ? (band ? colors_.quoteSell : colors_.quoteSellDark)
                              : (band ? colors_.quoteBuy : colors_.quoteBuyDark);
    } else if (band) {
        cell.back = colors_.band;
    }

    if (info->flagged) {
        if (auto image = ArrowImage(cell.text)) cell.image = *image;
    }
    return cell;
}

std::string GridModel::Header(int column) const
{
    return column >= 0 && column < static_cast<int>(headers_.size()) ? headers_[static_cast<std::size_t>(column)]
                                                                     : std::string();
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant GridModel::RoleValue(const GridCellView& cell, int role) const
{
    if (!cell.valid) return {};
    switch (role) {
    case Qt::DisplayRole: return FromCp1251(ShownCellText(cell.text));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::Alignment((cell.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::ForegroundRole: return ColorVariant(cell.fore);
    case Qt::BackgroundRole: return ColorVariant(cell.back);
    case Qt::DecorationRole:
        if (cell.image == 0 || cell.image == 1) {
            const QIcon& icon = images_[cell.image];
            if (!icon.isNull()) return icon;
        }
        return {};
    default: return {};
    }
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::TextAlignmentRole:
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
    case Qt::DecorationRole:
        if (const GridCellView* cached = frame_.At(index.row(), index.column())) return RoleValue(*cached, role);
        return RoleValue(Cell(index.row(), index.column()), role);
    default: return {};
    }
}

void GridModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const
{
    // One lock and one rules pass serve every role the painter asks for.
    GridCellView read;
    const GridCellView* cell = index.isValid() ? frame_.At(index.row(), index.column()) : &read;
    if (!cell) {
        read = Cell(index.row(), index.column());
        cell = &read;
    }
    for (QModelRoleData& rd : roleDataSpan)
        rd.setData(RoleValue(*cell, rd.role()));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return FromCp1251(ShownCellText(Header(section)));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

}  // namespace kestra::ui
