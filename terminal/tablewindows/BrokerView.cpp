#include "terminal/tablewindows/BrokerView.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <mutex>
#include <string_view>

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
#include "platform/ui/Frames.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ShellResources.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BidsDrag.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/TableDialogs.h"
#include "terminal/tablewindows/TableGridBinding.h"
#include "terminal/tablewindows/TableWindowRules.h"

namespace kestra::tablewindows {
namespace {

QColor ToQColor(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

bool IsHistory(std::string_view name) { return name == "HISTORDERS" || name == "HISTDEALS"; }

// Values are measured over the first rows (more than a screenful), shown or
// not yet laid out.
constexpr int kMeasuredRows = 200;

// A caption less the mark a sort adds to it.
std::string_view WithoutSortMark(std::string_view caption)
{
    for (std::string_view mark : {std::string_view(" (+)"), std::string_view(" (-)")})
        if (caption.ends_with(mark)) return caption.substr(0, caption.size() - mark.size());
    return caption;
}

// Calls back each time a widget has taken a new size.
class SizeWatch : public QObject {
public:
    SizeWatch(QWidget& widget, std::function<void()> resized) : QObject(&widget), resized_(std::move(resized))
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) resized_();
        return false;
    }

private:
    std::function<void()> resized_;
};

QFont MakeFont(const SLogFont& f, const QFont& base)
{
    QFont font = base;
    if (!f.face.empty()) font.setFamily(ui::FromCp1251(f.face));
    if (f.height != 0) font.setPixelSize(ui::FontPixels(f.height));
    font.setBold(f.weight >= 700);
    font.setItalic(f.italic != 0);
    return font;
}

}  // namespace

CBrokerView::CBrokerView(QWidget* parent) : ui::View(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    waiting_ = new QLabel(QString::fromUtf8("Получаем обновление таблицы..."), this);
    waiting_->setAlignment(Qt::AlignCenter);
    layout->addWidget(waiting_);
    grid_ = new ui::GridView(this);
    grid_->setObjectName(QString::number(kGridControlId));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSortingEnabled(false);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows carry no numbers: leading columns are fixed by the table's settings.
    grid_->verticalHeader()->hide();
    grid_->setShowGrid(true);
    grid_->hide();
    layout->addWidget(grid_);
    setFocusProxy(grid_);
    // A width given to a column (not one a fit to the window made) is what
    // later fits start from.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (fitting_ || logical < 0 || logical >= static_cast<int>(fitBase_.size())) return;
        fitBase_[static_cast<std::size_t>(logical)] = size;
    });
    // Columns fit the room the grid shows them in, which it has only once
    // the window's layout is through: a window restored from maximised is
    // sized before its grid is.
    new SizeWatch(*grid_->viewport(), [this] {
        CBrokerDoc* doc = GetBrokerDoc();
        if (ready_ && !fitting_ && doc && doc->fitColumns) FitColumns();
    });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int logical) {
        if (CBrokerDoc* doc = GetBrokerDoc()) doc->OnGridClick(0, grid_->horizontalHeader()->visualIndex(logical));
    });
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (CBrokerDoc* doc = GetBrokerDoc()) doc->OnGridClick(index.row() + 1, index.column());
    });
    RegisterCommands();
    RegisterOrderCommands();
    WatchMenus();
}

CBrokerView::~CBrokerView() { DetachTable(); }

CBrokerDoc* CBrokerView::GetBrokerDoc() const { return dynamic_cast<CBrokerDoc*>(GetDocument()); }

void CBrokerView::OnInitialUpdate()
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (!table || binding_) return;
    binding_ = std::make_unique<TableGridBinding>(*table, table->GetView(), *grid_);
    // Notices that queue up while the window is busy (a fast table merges
    // many blocks per frame) are taken together: one refresh after the last
    // of them, with their wparam bits joined.
    binding_->SetNoticeHandler([this](std::uintptr_t wparam, std::intptr_t lparam) {
        if (lparam != 0) return;
        const bool scheduled = pendingNotice_.has_value();
        // Any notice may ask for sizing; scrolling stays off only when every one said so.
        const std::uintptr_t size = (pendingNotice_.value_or(0) | wparam) & 1;
        const std::uintptr_t quiet = pendingNotice_.value_or(2) & wparam & 2;
        pendingNotice_ = size | quiet;
        if (!scheduled)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const std::uintptr_t bits = pendingNotice_.value_or(0);
                    pendingNotice_.reset();
                    OnTableChanged(bits, 0);
                },
                Qt::QueuedConnection);
    });
    // Rows the table holds already show without waiting for its next change;
    // an empty table shows the waiting text until its first update.
    bool hasRows = false;
    {
        std::lock_guard lock(table->GetRowsLock());
        hasRows = table->GetView().GetCount() > 0;
    }
    if (hasRows) table->NotifyViews(CTableProcess::kRowsChanged, 0);
    AttachOwnOrders();
}

void CBrokerView::DetachTable()
{
    DetachOwnOrders();
    binding_.reset();
}

void CBrokerView::OnTableChanged(std::uintptr_t wparam, std::intptr_t lparam)
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (lparam != 0 || !table || !grid_ || !table->GetRowSet()) return;
    const bool created = !ready_;
    if (created) {
        ready_ = true;
        waiting_->hide();
        grid_->show();
        ApplyArrowImages();
        ApplyTableColors();
        ApplyFont();
    }
    // The terminal-wide options the settings window changes: the quote
    // colours of order books and how long a changed cell stays highlighted.
    ApplyGridSettings();
    const bool book = CTableProcess::IsBidTable(table->GetTableName());
    if (book) UpdateOwnOrdersColumn();
    int previous = 0;
    {
        std::lock_guard lock(table->GetRowsLock());
        if (book && created) SizeNewOrderBookFrame();
        const int shownRows = table->GetView().GetCount();
        // The rows the grid holds, which it took with the notice: the table
        // may have more by now, and they come to the grid with the notice
        // that follows. The columns are sized by the rows the grid shows.
        previous = storedRows_;
        storedRows_ = grid_->model() ? grid_->model()->rowCount() : 0;
        if (doc->columnWidthsPending) {
            ApplyColumnWidths();
            doc->columnWidthsPending = false;
        }
        // The fixed rows below the header and the fixed columns stay in
        // place while the grid scrolls, as many as the grid has.
        const CTRowSet& set = *table->GetRowSet();
        grid_->SetFrozen(std::min(std::max(set.GetFixedRows(), 1), shownRows + 1) - 1,
                         std::min(std::max(set.GetFixedColumns(), 0), set.GetHeader().GetVisibleCount()));
        const int before = visibleRows_;
        visibleRows_ = ApplyRowVisibility();
        if (created || doc->titlePending || shownRows != table->GetRowSet()->GetCount() || shownRows != previous ||
            before != visibleRows_) {
            UpdateTitle();
            doc->titlePending = false;
        }
    }
    bool sized = false;
    if (doc->autoSizePending || (wparam & 1) || previous == 0) {
        if (doc->autoSizeMode == 4) {
            AutoSize(3);
            // Sized once by its values, not by a header alone: a window that
            // opened before its table had rows sizes again when they come.
            if (storedRows_ > 0) doc->autoSizeMode = 0;
            sized = true;
        } else {
            AutoSize(doc->autoSizeMode);
        }
        doc->autoSizePending = false;
    }
    KeepSortMarksInSight();
    if (doc->fitColumns && sized) WidenFrameForColumns();
    if (doc->fitColumns) FitColumns();
    if (doc->autoScroll && !(wparam & 2)) AutoScroll();
    // A notice comes whether or not anything changed (a quiet table is
    // told again every few seconds): the grid repaints the cells that look
    // different now, the own orders of a book among them, and nothing else.
    grid_->UpdateChangedCells();
    if (pendingSelection_) {
        const MatchPairs pairs = std::move(*pendingSelection_);
        pendingSelection_.reset();
        SelectMatchingRow(pairs);
    }
}

void CBrokerView::ApplyColumnWidths()
{
    CTableData* table = GetBrokerDoc()->GetTable();
    const CTHeader& header = table->GetRowSet()->GetHeader();
    const int count = grid_->horizontalHeader()->count();
    for (int i = 0; i < header.GetColumnCount(); ++i) {
        CTColumn* column = const_cast<CTHeader&>(header).GetColumn(i);
        const int position = column->GetPosition();
        if (!column->IsVisible() || position < 0 || position >= count) continue;
        if (column->GetPixelWidth() <= 0) column->SetPixelWidth(grid_->horizontalHeader()->sectionSizeHint(position));
        if (column->GetPixelWidth() > 0) grid_->setColumnWidth(position, column->GetPixelWidth());
    }
}

int CBrokerView::ApplyRowVisibility()
{
    CTableData* table = GetBrokerDoc()->GetTable();
    const CTRowSetView& view = table->GetView();
    const CTRowSet& rows = *table->GetRowSet();
    const int lines = view.GetCount();
    // A row's mark does not depend on the sort order: a view of all rows
    // counts them by index, which is much cheaper than walking the order.
    int hidden = 0;
    if (view.GetMode() == CTRowSetView::kAll)
        rows.ForEachRow([&hidden](const CTRow& row) { hidden += row.GetMark() == 0 ? 1 : 0; });
    else
        view.ForEachLine([&hidden](int, const CTRow& row) { hidden += row.GetMark() == 0 ? 1 : 0; });
    // Only a table that hides rows, or hid some before, pays for a pass over the grid's rows.
    if (hidden != 0 || hiddenRows_ != 0) {
        // A row the filter hides takes its own focus and selection along;
        // the other rows the trader selected stay selected. A row hidden at
        // an earlier notice left the selection then, and a hidden row is
        // never taken into it: only the rows whose mark changed since are
        // looked at, however many rows the selection holds.
        const bool selected = grid_->GetGridModel() && !grid_->GetGridModel()->Selection().Empty();
        std::vector<int> newlyHidden;
        view.ForEachLine([&](int line, const CTRow& row) {
            const bool shown = row.GetMark() != 0;
            if (grid_->isRowHidden(line) == shown) grid_->SetRowShown(line, shown);
            if (selected && !shown && row.MarkChangedSince(marksSeen_)) newlyHidden.push_back(line);
        });
        grid_->DropFromSelection(newlyHidden);
        QItemSelectionModel* selection = grid_->selectionModel();
        const QModelIndex current = selection->currentIndex();
        if (current.isValid() && grid_->isRowHidden(current.row()))
            selection->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    hiddenRows_ = hidden;
    marksSeen_ = rows.GetMarkChanges();
    return lines - hidden;
}

void CBrokerView::UpdateTitle()
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc->GetTable();
    TitleCounts counts;
    counts.total = table->GetRowSet()->GetCount();
    counts.fixedRows = std::min(std::max(1, table->GetRowSet()->GetFixedRows()), table->GetView().GetCount() + 1);
    if (ready_) counts.shown = visibleRows_;
    doc->SetTitle(TableTitle(table->GetCaption(), doc->showRowCount, counts, table->GetTableName(), doc->defaultRef));
}

void CBrokerView::AutoSize(int mode)
{
    if (mode < 1 || mode > 3) return;
    ui::GridModel* model = grid_->GetGridModel();
    if (!model || (mode == 2 && model->rowCount() < 1)) return;
    QHeaderView* header = grid_->horizontalHeader();
    const int rows = std::min(model->rowCount(), kMeasuredRows);
    for (int c = 0; c < header->count(); ++c) {
        const int byHeader = mode != 2 ? CaptionWidth(c) : 0;
        const int byData = mode != 1 ? DataWidth(c, rows) : 0;
        grid_->setColumnWidth(c, std::max({byHeader, byData, 15}));
    }
}

int CaptionTextWidth(const QHeaderView& header, const QString& caption)
{
    // The header shows the captions of columns with selected cells in bold:
    // the caption fits in either weight.
    QFont bold = header.font();
    bold.setBold(true);
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    // A caption of any length is measured as far as the screen shows it: a
    // column is no wider.
    return QFontMetrics(bold).horizontalAdvance(ui::ShownOnScreen(caption, header)) + 2 * margin + 2;
}

int CBrokerView::CaptionWidth(int column) const
{
    QHeaderView* header = grid_->horizontalHeader();
    const QString caption = grid_->model()->headerData(column, Qt::Horizontal).toString();
    return std::max(header->sectionSizeHint(column), CaptionTextWidth(*header, caption));
}

void CBrokerView::KeepSortMarksInSight()
{
    ui::GridModel* model = grid_->GetGridModel();
    if (!model) return;
    std::vector<std::string> captions;
    for (int c = 0; c < model->columnCount(); ++c)
        captions.push_back(model->Header(c));
    // A sort marks its column's caption after the columns were sized: a
    // column that showed its caption whole grows to show it whole with the
    // mark. One the trader made narrower than its caption stays so.
    if (captions.size() == captions_.size())
        for (std::size_t c = 0; c < captions.size(); ++c) {
            const std::string& was = captions_[c];
            const std::string& now = captions[c];
            if (now == was || WithoutSortMark(now) != WithoutSortMark(was)) continue;
            const int column = static_cast<int>(c);
            const int width = grid_->columnWidth(column);
            const int wanted = CaptionWidth(column);
            if (width >= CaptionTextWidth(*grid_->horizontalHeader(), ui::FromCp1251(was)) && width < wanted)
                grid_->setColumnWidth(column, wanted);
        }
    captions_ = std::move(captions);
}

int CBrokerView::DataWidth(int column, int rows) const
{
    // As the cell painter lays a cell out: a value with its change arrow
    // beside it needs the arrow's room too. The column's cells are read
    // under one hold of the rows lock.
    ui::GridModel* model = grid_->GetGridModel();
    if (!model || rows <= 0) return 0;
    model->BeginFrame(0, rows - 1, column, column);
    int widest = 0;
    for (int r = 0; r < rows; ++r)
        widest = std::max(widest, grid_->CellWidthHint(r, column));
    model->EndFrame();
    return widest;
}

void CBrokerView::WidenFrameForColumns()
{
    ui::ChildFrame* frame = GetParentFrame();
    if (!frame || frame->isMaximized()) return;
    QHeaderView* header = grid_->horizontalHeader();
    int wanted = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!grid_->isColumnHidden(c)) wanted += header->sectionSize(c);
    // Rows the window cannot show at once bring the vertical scroll bar,
    // which takes its width from the columns: the frame holds both. The
    // bar shows only once the grid has laid out the rows it took.
    const QSize room = grid_->maximumViewportSize();
    if (grid_->verticalHeader()->length() > room.height())
        wanted += grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_->verticalScrollBar());
    // The frame widens when its columns grow, never because room came free
    // beside it: a window the trader placed does not change its size when he
    // closes its neighbours.
    if (wanted <= widenedFor_) return;
    widenedFor_ = wanted;
    const int missing = wanted - room.width();
    if (missing <= 0) return;
    frame->ResizeItself(QSize(frame->width() + missing, frame->height()));
    for (QWidget* w : {static_cast<QWidget*>(frame), static_cast<QWidget*>(this)})
        if (w->layout()) w->layout()->activate();
}

void CBrokerView::AutoScroll()
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc->GetTable();
    switch (doc->autoScrollType) {
    case 2: grid_->scrollToTop(); return;
    case 1: grid_->scrollToBottom(); return;
    case 0: break;
    default: return;
    }
    if (!table->IsBidTable()) return;
    int target = 1;
    {
        std::lock_guard lock(table->GetRowsLock());
        const CTRowSetView& view = table->GetView();
        const CTRowSet& rows = *table->GetRowSet();
        for (int line = 0; line < view.GetCount(); ++line) {
            const int index = view.GetRowIndex(line);
            if (index >= 0 && index < rows.GetCount() && rows.GetRow(index)->GetText(0) != "-") ++target;
        }
    }
    // Grid rows count the header as row 0.
    const int first = grid_->rowAt(0) + 1;
    int last = grid_->rowAt(grid_->viewport()->height() - 1) + 1;
    if (last <= 0) last = grid_->model() ? grid_->model()->rowCount() : first;
    const int steps = OrderBookScrollSteps(target, first, last);
    QScrollBar* bar = grid_->verticalScrollBar();
    for (int i = 0; i < std::abs(steps); ++i)
        bar->triggerAction(steps > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
}

void CBrokerView::FitColumns()
{
    QHeaderView* header = grid_->horizontalHeader();
    const int available = grid_->viewport()->width();
    // Fitted from the widths the columns were given (sized, stored or
    // dragged by the user), never from widths an earlier fit rounded: fits
    // one after the other, as the window and its scroll bars change, would
    // otherwise shrink the columns a little each time.
    if (static_cast<int>(fitBase_.size()) != header->count()) {
        fitBase_.clear();
        for (int c = 0; c < header->count(); ++c)
            fitBase_.push_back(header->sectionSize(c));
    }
    int sum = 0;
    for (int c = 0; c < header->count(); ++c)
        sum += fitBase_[static_cast<std::size_t>(c)];
    if (sum <= 0 || available <= 0) return;
    // A narrow window (a book opened by the screen's edge, tiled windows)
    // takes its room from the columns with room to spare, never from a
    // column's values: a price cut to "285..." cannot be read.
    ui::GridModel* model = grid_->GetGridModel();
    const int rows = model ? std::min(model->rowCount(), kMeasuredRows) : 0;
    std::vector<int> needs;
    for (int c = 0; c < header->count(); ++c)
        needs.push_back(DataWidth(c, rows));
    const std::vector<int> widths = FitColumnWidths(fitBase_, needs, available);
    fitting_ = true;
    for (int c = 0; c < header->count(); ++c)
        grid_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    fitting_ = false;
}

void CBrokerView::SizeNewOrderBookFrame()
{
    ui::ChildFrame* frame = GetParentFrame();
    CTableData* table = GetBrokerDoc()->GetTable();
    if (!frame) return;
    const auto size =
        OrderBookFrameSize({frame->width(), frame->height()}, table->GetRowSet()->GetHeader().GetVisibleCount());
    // A new book's frame keeps its top-left corner, as its rule says; the
    // rows it has no room for scroll.
    if (size) frame->ResizeItself(QSize(size->width, size->height), ui::SelfSizing::KeepsItsCorner);
}

void CBrokerView::ApplyTableColors()
{
    if (!grid_ || !ready_) return;
    CBrokerDoc* doc = GetBrokerDoc();
    if (!doc) return;
    STableWindowSettings s;
    s.colors = doc->Colors();
    // The background goes into the style sheet with the grid lines: the grid
    // paints its background through the viewport, which a style sheet gives a
    // palette of its own, so the grid's palette never reaches it.
    grid_->setStyleSheet(QString("QTableView { gridline-color: %1; background-color: %2; }")
                             .arg(ToQColor(s.colors[4]).name(), ToQColor(s.colors[1]).name()));
    // The palette after the style sheet: setting one polishes the grid again,
    // which would put back the palette's earlier colours.
    QPalette palette = grid_->palette();
    palette.setColor(QPalette::Text, ToQColor(s.colors[0]));
    palette.setColor(QPalette::Base, ToQColor(s.colors[1]));
    palette.setColor(QPalette::ButtonText, ToQColor(s.colors[2]));
    palette.setColor(QPalette::Button, ToQColor(s.colors[3]));
    grid_->setPalette(palette);
    if (ui::GridModel* model = grid_->GetGridModel()) {
        ui::GridColors colours = model->Colors();
        colours.band = static_cast<ui::ColorRef>(s.colors[5]);
        colours.selection = s.colors[7] < 0 ? ui::CLR_NONE : static_cast<ui::ColorRef>(s.colors[7]);
        model->SetColors(colours);
    }
    // Polishing for the style sheet fixes the headers' fonts as they stand;
    // they keep the table's font rather than whatever the polish found.
    ApplyFont();
    grid_->viewport()->update();
}

void CBrokerView::ApplyArrowImages()
{
    CTableData* table = GetBrokerDoc()->GetTable();
    ui::GridModel* model = grid_->GetGridModel();
    if (!model) return;
    bool flagged = false;
    {
        std::lock_guard lock(table->GetRowsLock());
        const CTHeader& header = table->GetRowSet()->GetHeader();
        for (int i = 0; i < header.GetColumnCount() && !flagged; ++i)
            flagged = const_cast<CTHeader&>(header).GetColumn(i)->GetFlags() == 1;
    }
    // The settings store's 13 x 12 pictures: image 0 the down arrow, image 1 the up arrow.
    if (!flagged) return;
    EnsureShellResources();
    model->SetImages(QIcon(QStringLiteral(":/bitmap/378")), QIcon(QStringLiteral(":/bitmap/377")));
}

void CBrokerView::ApplyGridSettings()
{
    ui::GridModel* model = grid_ ? grid_->GetGridModel() : nullptr;
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    const CConfig* stored = app ? app->Configuration() : nullptr;
    if (!model || !stored) return;
    const CConfig& config = *stored;
    const SQuoteColors quotes = config.ReadMain(&SMainSettings::quoteColors);
    ui::GridColors colours = model->Colors();
    colours.quoteColoring = quotes.scheme != 0;
    colours.quoteBuy = static_cast<ui::ColorRef>(quotes.buy);
    colours.quoteBuyDark = static_cast<ui::ColorRef>(quotes.buyDark);
    colours.quoteSell = static_cast<ui::ColorRef>(quotes.sell);
    colours.quoteSellDark = static_cast<ui::ColorRef>(quotes.sellDark);
    model->SetColors(colours);
    model->SetHighlightPeriod(std::chrono::milliseconds(config.GetRefreshTime()));
}

void CBrokerView::ApplyFont()
{
    CBrokerDoc* doc = GetBrokerDoc();
    if (!grid_ || !ready_ || !doc) return;
    const QFont font = MakeFont(doc->font, grid_->font());
    grid_->setFont(font);
    // The headers are the grid's fixed cells: one font for all of it.
    grid_->horizontalHeader()->setFont(font);
    grid_->verticalHeader()->setFont(font);
}

std::vector<int> CBrokerView::ColumnWidths() const
{
    std::vector<int> out;
    if (!grid_ || !ready_) return out;
    const QHeaderView* header = grid_->horizontalHeader();
    for (int i = 0; i < header->count(); ++i)
        out.push_back(header->sectionSize(header->logicalIndex(i)));
    return out;
}

void CBrokerView::resizeEvent(QResizeEvent* event)
{
    // The grid's own size follows from the layout; its columns are fitted
    // when it has taken it.
    ui::View::resizeEvent(event);
}

void CBrokerView::RegisterCommands()
{
    const auto withGrid = [this](ui::CmdUI& ui) { ui.enabled = GetGrid() != nullptr; };
    CommandTarget::OnUpdate(ID_TABLE_PRINT, withGrid);
    CommandTarget::OnUpdate(ID_AUTOSIZE_DATA, withGrid);
    CommandTarget::OnUpdate(ID_AUTOSIZE_HEADER, withGrid);
    CommandTarget::OnUpdate(ID_AUTOSIZE_BOTH, withGrid);
    OnCommand(ID_TABLE_PRINT, [this] { Print(); });
    OnCommand(ID_AUTOSIZE_DATA, [this] { AutoSize(2); });
    OnCommand(ID_AUTOSIZE_HEADER, [this] { AutoSize(1); });
    OnCommand(ID_AUTOSIZE_BOTH, [this] { AutoSize(3); });
    OnCommand(ID_TABLE_CLOSE, [this] {
        if (CBrokerDoc* doc = GetBrokerDoc()) doc->OnCloseDocument();
    });
    OnCommand(ID_TILE_VERTICALLY, [this] { TileVertically(); });
    OnCommand(ID_GRID_SEARCH, [this] { Search(); });
    CommandTarget::OnUpdate(ID_SHOW_QUOTES, [this](ui::CmdUI& ui) {
        CBrokerDoc* doc = GetBrokerDoc();
        ui.enabled = GetGrid() && doc && cp1251::EqualNoCase(doc->TableName(), "SECURITIES") && FocusGridRow() > 0;
    });
    OnCommand(ID_SHOW_QUOTES, [this] {
        CBrokerDoc* doc = GetBrokerDoc();
        if (doc && GetGrid()) doc->OpenOrderBookOfRow(FocusPick());
    });
    OnCommand(ID_HISTORY_INTERVAL, [this] { ChangeHistoryInterval(); });
}

void CBrokerView::TileVertically()
{
    ui::ChildFrame* frame = GetParentFrame();
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area) return;
    // Minimised windows keep their place, as the frame's tiling leaves icons.
    // The topmost window takes the first place.
    std::vector<QMdiSubWindow*> windows;
    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if ((*it)->isVisible() && !(*it)->isMinimized()) windows.push_back(*it);
    const QSize client = area->viewport()->size();
    const std::vector<TileRect> rects =
        VerticalTileLayout(client.width(), client.height(), static_cast<int>(windows.size()));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i]->isMaximized()) windows[i]->showNormal();
        windows[i]->setGeometry(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    }
}

void CBrokerView::Search()
{
    CBrokerDoc* doc = GetBrokerDoc();
    if (!GetGrid() || !doc || !doc->GetTable()) return;
    DlgGridSearch dialog(*grid_, doc->GetTable()->GetCaption());
    dialog.DoModal();
}

void CBrokerView::ChangeHistoryInterval()
{
    CBrokerDoc* doc = GetBrokerDoc();
    CTableData* table = doc ? doc->GetTable() : nullptr;
    if (!table || !IsHistory(table->GetTableName())) return;
    DlgSetupHistoryTableInterval dialog(AtoI(doc->defaultRef));
    // Cancel keeps the interval the table has.
    if (dialog.DoModal() != ui::IDOK) return;
    const std::string days = std::to_string(HistoryDaysToSend(dialog.GetInterval()));
    table->SetParameterText(days);
    doc->defaultRef = days;
    doc->titlePending = true;
    table->SetRefreshFlag(1);
    table->SetParameterRefreshWanted(true);
    if (shell::CBrokerApp* app = shell::CBrokerApp::Get())
        if (shell::IDataStore* store = app->DataStore()) store->WakeWorker();
}

void CBrokerView::Print()
{
    CBrokerDoc* doc = GetBrokerDoc();
    if (!GetGrid() || !grid_->GetGridModel() || !doc) return;
    // The grid as it shows now, its columns at their widths, its captions
    // over them on every page.
    const ui::PrintedGrid printed = ui::ReadPrintedGrid(*grid_, doc->GetTitle());
    if (shell::CBrokerApp* app = shell::CBrokerApp::Get()) {
        app->Printer().PrintGrid(printed, this);
        return;
    }
    ui::QtPrintService printer;
    printer.PrintGrid(printed, this);
}

}  // namespace kestra::tablewindows
