/*
 * Runs the two stacked plots of a chart window and turns mouse, keyboard and menu input into
 * changes of the chart model or of the visible time range. The document owns the panes that the
 * plots draw from and holds the model, so handlers fetch both through GetChartDoc and do nothing
 * when either is absent. A model notice reaches OnModelChanged, which scrolls, recalculates the
 * axes and repaints; zoom commands compute a range from the bottom axis and pass it to ApplyZoom.
 * Where ChartLock and WithDays are used together, ChartLock is taken first. Order and quote
 * commands look the instrument up in a reference table and must hold that table's row lock while
 * they use the row.
 */
#include "terminal/chartwindows/ChartView.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <ctime>
#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/Services.h"
#include "platform/ui/WinIds.h"
#include "terminal/charts/model/ChartData.h"
#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/chartwindows/ChartDoc.h"
#include "terminal/core/Config.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tablewindows/RowCharts.h"
#include "terminal/tablewindows/RowOrders.h"

namespace kestra::chartwindows {

using charts::CChartData;
using charts::CChartDays;
using charts::CRAxe;

namespace {

// Without a running application object the message is dropped silently.
void Inform(std::string_view utf8)
{
    if (shell::CBrokerApp* app = shell::CBrokerApp::Get()) app->Boxes().Show(W(utf8), {}, ui::MbIcon::Information);
}

// If the local midnight can't be worked out the result is 0, so the comparisons with the last
// day's date fail for a day that isn't dated at the epoch.
std::time_t TodayMidnight() { return charts::LocalMidnight(std::time(nullptr)).value_or(0); }

}  // namespace

ui::MenuDef ChartPeriodMenu()
{
    // The order must match kPeriodCommands, because the same index picks the text, the command and
    // the period given to ChangePeriod. Index 2, for example, pairs "5 минут" with command 33020.
    static constexpr std::string_view kTexts[7] = {"1 сек (тик)", "1 минута", "5 минут", "15 минут",
                                                   "30 минут",    "1 час",    "1 день"};
    ui::MenuDef menu;
    for (int i = 0; i < 7; ++i)
        menu.push_back(ui::MenuItem::Command(kPeriodCommands[i], W(kTexts[i])));
    return menu;
}

// RegisterCommands gives these three entries the tool numbers 4, 5 and 6, in the order shown here.
ui::MenuDef ChartFibonacciMenu()
{
    return {ui::MenuItem::Command(ID_CHART_FIB_LINES, W("Линии")), ui::MenuItem::Command(ID_CHART_FIB_ARCS, W("Дуги")),
            ui::MenuItem::Command(ID_CHART_FIB_FAN, W("Веер"))};
}

CChartView::CChartView()
{
    sink_ = new ui::MessageSink(this);
    // The model posts its change notice to this sink through Target(), so the handler must be in
    // place before the model is given that target.
    sink_->On(CTableProcess::kDefaultMessage, [this](ui::Message&) { OnModelChanged(); });
    // Moves are needed with no button pressed too, since mouseMoveEvent changes the cursor when
    // the pointer is over the splitter bar.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    RegisterCommands();
}

CChartView::~CChartView()
{
    // The areas point into the document's panes; they go first.
    delete upper_;
    // Deleting null does nothing, so a view whose plots were never created also passes through
    // here.
    delete lower_;
}

// Gives null when there is no document or it is of another type, which is why callers test the
// result.
CChartDoc* CChartView::GetChartDoc() const { return dynamic_cast<CChartDoc*>(GetDocument()); }

std::shared_ptr<platform::MessageTarget> CChartView::Target() const { return sink_->Target(); }

void CChartView::OnInitialUpdate()
{
    // The plots come first because OnModelChanged returns at once while upper_ is null. The direct
    // call then shows days the model already had before this view existed.
    CreatePlots();
    OnModelChanged();
}

// Builds both areas and plots over the document's panes. Without a chart nothing is created and
// the pointers stay null, the state the other methods test for. A repeated call replaces the
// earlier plots.
void CChartView::CreatePlots()
{
    CChartDoc* doc = GetChartDoc();
    if (!doc || !doc->GetChart()) return;
    // Held until the plots are laid out, so code that takes the same lock can't change the chart
    // halfway through the setup.
    std::lock_guard lock(doc->GetChart()->ChartLock());
    charts::ChartPanes& panes = doc->Panes();
    delete upper_;
    delete lower_;
    upperArea_ = new charts::CChartArea(doc->Shared(), panes.upper);
    lowerArea_ = new charts::CChartArea(doc->Shared(), panes.lower);
    // The link is made in both directions, and before either area is given to its plot.
    upperArea_->SetPartner(lowerArea_);
    lowerArea_->SetPartner(upperArea_);
    upper_ = new charts::CRChartPlot(panes.upper, this);
    upper_->setObjectName(QStringLiteral("100"));
    upper_->SetEvenGrid(false);
    upper_->Create(upperArea_);
    upper_->ShowAxe(2, false);
    // The formatter captures the area itself, not the view, so it keeps using this area even if
    // upperArea_ is later pointed at a new one.
    upper_->SetAxesFormatter([area = upperArea_](double v, int i) { return area->FormatAxeValue(v, i); });
    lower_ = new charts::CRChartPlot(panes.lower, this);
    lower_->setObjectName(QStringLiteral("101"));
    lower_->SetEvenGrid(true);
    lower_->Create(lowerArea_);
    lower_->ShowAxe(2, false);
    // Axis 3 is the bottom time axis. The lower plot hides its own, while zoom and scrolling work
    // on the upper plot's axis 3.
    lower_->ShowAxe(3, false);
    panes.lower.axes[0].SetDragScale(false);
    panes.lower.axes[1].SetDragScale(false);
    panes.lower.axeSize[1] = 55;
    lower_->SetAxesFormatter([area = lowerArea_](double v, int i) { return area->FormatAxeValue(v, i); });
    // Key presses go to the area that has the focus, so the view filters both areas to catch "+"
    // and "-" in eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(upperArea_), static_cast<QWidget*>(lowerArea_)})
        w->installEventFilter(this);
    upper_->show();
    lower_->show();
    // Earlier resize events were ignored because there were no plots, so the first real geometry
    // is set here.
    RecalcLayout();
}

void CChartView::ApplyLook()
{
    // Testing upper_ is enough for both plots, since CreatePlots makes them together.
    if (!upper_) return;
    upper_->RecalcLayout();
    lower_->RecalcLayout();
    RecalcLayout();
    RedrawPlots(true);
}

void CChartView::SetChartType(int type)
{
    if (upperArea_)
        upperArea_->SetChartType(type);
    else if (CChartDoc* doc = GetChartDoc())
        doc->Panes().upper.chartType = type;
}

void CChartView::RedrawPlots(bool modified)
{
    for (charts::CRChartPlot* plot : {upper_, lower_}) {
        if (!plot) continue;
        // The modified mark has to be set before RedrawAll, or this repaint would leave the
        // background as it was.
        if (modified) plot->GetArea()->SetModified(true);
        plot->RedrawAll();
    }
}

// The flag is never cleared. It stops a notice that was already posted when the document closed
// and is delivered afterwards.
void CChartView::DetachChart() { detached_ = true; }

double CChartView::SplitPos() const
{
    CChartDoc* doc = GetChartDoc();
    // The split position is kept in the model's view settings, not in this class. 1.0 means that
    // the indicator pane is closed, and it is also the answer when there is no chart.
    return doc && doc->GetChart() ? doc->GetChart()->view.splitPos : 1.0;
}

// Worked out afresh from the current height at each call, so painting, hit testing and layout
// agree after a resize or a drag.
charts::SplitterGeometry CChartView::Splitter() const { return charts::SplitterLayout(height(), SplitPos()); }

void CChartView::RecalcLayout()
{
    if (!upper_) return;
    if (!lower_) {
        upper_->setGeometry(rect());
        return;
    }
    const charts::SplitterGeometry g = Splitter();
    upper_->setGeometry(0, 0, width(), g.upperHeight);
    lower_->setGeometry(0, g.lowerTop, width(), g.lowerHeight);
    // With the split at 1.0 the lower pane is closed; a height of zero hides the widget instead of
    // leaving an empty one in place.
    lower_->setVisible(g.lowerHeight > 0);
    // The bar is painted by the view itself, so moving the plots must also repaint the view.
    update();
}

void CChartView::resizeEvent(QResizeEvent*) { RecalcLayout(); }

void CChartView::paintEvent(QPaintEvent*)
{
    const charts::SplitterGeometry g = Splitter();
    if (g.barHeight <= 0) return;
    QPainter p(this);
    p.fillRect(0, g.barTop, width(), g.barHeight, QColor(127, 127, 127));
}

void CChartView::mousePressEvent(QMouseEvent* e)
{
    const int y = e->position().toPoint().y();
    const charts::SplitterGeometry g = Splitter();
    if (e->button() != Qt::LeftButton || !charts::SplitterBarContains(g, y)) return;
    setCursor(Qt::SizeVerCursor);
    dragging_ = true;
    // Remembers where in the bar it was gripped, so the bar doesn't jump to the pointer. With the
    // bar's top at 300 and a press at 303 the offset is 3, and a move to 350 then stands for a bar
    // top of 347 before any limits.
    dragOffset_ = y - g.barTop;
    // Keeps the moves and the release coming to the view when the pointer passes over a plot or
    // leaves the window.
    grabMouse();
}

void CChartView::mouseMoveEvent(QMouseEvent* e)
{
    const int y = e->position().toPoint().y();
    if (!dragging_) {
        setCursor(charts::SplitterBarContains(Splitter(), y) ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    CChartDoc* doc = GetChartDoc();
    if (!doc || !doc->GetChart()) return;
    // The new position goes into the model, and RecalcLayout reads it back from there through
    // SplitPos.
    doc->GetChart()->view.splitPos = charts::SplitPosAfterDrag(y, dragOffset_, height(), SplitPos());
    RecalcLayout();
}

void CChartView::mouseReleaseEvent(QMouseEvent* e)
{
    if (!dragging_) return;
    // Must run while dragging_ is still set, otherwise it would take the hover branch and the
    // final pointer position would be lost.
    mouseMoveEvent(e);
    dragging_ = false;
    releaseMouse();
}

void CChartView::contextMenuEvent(QContextMenuEvent* e)
{
    if (CChartDoc* doc = GetChartDoc()) doc->ShowContextMenu(e->globalPos().x(), e->globalPos().y());
}

bool CChartView::eventFilter(QObject* watched, QEvent* event)
{
    // "+" and "-" typed into the chart zoom without reaching the area.
    if (event->type() == QEvent::KeyPress) {
        // Compares the typed text and not the key code, so the main keys and the numeric keypad
        // both work, whatever the keyboard layout.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text == QStringLiteral("+")) {
            Zoom(ID_CHART_ZOOM_IN);
            return true;
        }
        if (text == QStringLiteral("-")) {
            Zoom(ID_CHART_ZOOM_OUT);
            return true;
        }
    }
    return ui::View::eventFilter(watched, event);
}

// ---- the model's notice

void CChartView::OnModelChanged()
{
    CChartDoc* doc = GetChartDoc();
    CChartData* chart = doc ? doc->GetChart() : nullptr;
    if (!chart || !upper_ || detached_) return;
    std::lock_guard lock(chart->ChartLock());
    const bool any = chart->WithDays([](CChartDays& d) { return d.GetDayCount() > 0; });
    // With no days loaded the plots stay as they are. This test also protects AutoScrollStep,
    // which reads the last day without checking for one.
    if (!any) return;
    // Periods whose history limit is negative are not scrolled. The scroll comes before
    // RecalcAxes, so the axes are recalculated for the range that will be shown.
    if (chart->view.autoScroll && charts::PeriodAt(chart->GetPeriod()).historyLimitDays >= 0) AutoScrollStep();
    upperArea_->SetModified(true);
    lowerArea_->SetModified(true);
    charts::RecalcAxes(*chart, doc->Panes(), false, std::time(nullptr));
    const double last = chart->WithDays([](CChartDays& d) { return d.GetLastClose(); });
    for (charts::CRChartPlot* plot : {upper_, lower_}) {
        // The marker stands at the last close on the price axis if the view settings ask for it;
        // the volume axis has its marker switched off.
        plot->Pane().PriceAxe().SetValueMarker(chart->view.lastPrice, last);
        plot->Pane().VolumeAxe().SetValueMarker(false, 0);
        plot->RedrawAll();
    }
}

// ---- zoom

charts::ZoomContext CChartView::ZoomFor(CRAxe& bottom)
{
    // The document and its chart must exist, and callers hold ChartLock so that the mapping, the
    // bar count and the axis limits belong to one state of the model.
    CChartData* chart = GetChartDoc()->GetChart();
    charts::ZoomContext z;
    // Assigns just the base part of the context; the remaining fields are filled in below.
    static_cast<charts::ChartTimeMapping&>(z) = charts::TimeMappingOf(*chart);
    chart->WithDays([&](CChartDays& d) {
        z.periodIndex = d.GetPeriod();
        // An empty chart counts as one bar, so the zoom rules never receive a zero count.
        z.barCount = std::max(d.GetBarCount(), 1);
    });
    const charts::SAxeRect in = bottom.InnerRect();
    z.innerLeft = in.left;
    z.innerRight = in.right;
    // The small letters hold the visible range and the capitals the whole range the axis can show.
    z.a = bottom.GetMin();
    z.b = bottom.GetMax();
    z.A = bottom.GetTotalMin();
    z.B = bottom.GetTotalMax();
    return z;
}

void CChartView::ApplyZoom(std::pair<double, double> range)
{
    // Written as a negated "less than" so that an empty range, a reversed one and one containing
    // NaN are all turned away.
    if (!upper_ || !(range.first < range.second)) return;
    // The request goes through the plot, not straight to the axis; 3 is the index of the bottom
    // axis.
    upper_->OnAxeRangeRequest(range.first, range.second, 3);
}

void CChartView::AutoScrollStep()
{
    CChartData* chart = GetChartDoc()->GetChart();
    CRAxe& bottom = upper_->Pane().axes[3];
    std::time_t end = 0;
    std::int64_t seconds = 0;
    chart->WithDays([&](CChartDays& d) {
        // Needs at least one day, which OnModelChanged has checked under the same ChartLock.
        end = d.Days().back()->display.GetEndTime();
        seconds = d.GetPeriodSeconds();
    });
    // An empty result means that no scrolling is needed and the range stays put.
    if (auto range = charts::AutoScrollRange(ZoomFor(bottom), end, seconds, chart->view.autoTime)) ApplyZoom(*range);
}

void CChartView::Zoom(unsigned command)
{
    CChartDoc* doc = GetChartDoc();
    CChartData* chart = doc ? doc->GetChart() : nullptr;
    if (!chart || !upper_) return;
    CRAxe& bottom = upper_->Pane().axes[3];
    std::lock_guard lock(chart->ChartLock());
    const charts::ZoomContext z = ZoomFor(bottom);
    switch (command) {
    case ID_CHART_ZOOM_IN:
        // Zooming in may give no range, in which case the command has no effect; zooming out
        // always gives one.
        if (auto range = charts::ZoomInRange(z)) ApplyZoom(*range);
        break;
    case ID_CHART_ZOOM_OUT: ApplyZoom(charts::ZoomOutRange(z)); break;
    case ID_CHART_WHOLE: ApplyZoom({z.A, z.B}); break;
    case ID_CHART_TODAY: {
        // The bounds are copied out of the day list, so no reference into it is used after the
        // callback ends. The value stays empty if the last loaded day isn't today.
        std::optional<std::pair<double, double>> today;
        chart->WithDays([&](CChartDays& d) {
            if (d.GetDayCount() > 0 && d.Days().back()->date == TodayMidnight())
                today = {static_cast<double>(d.Days().back()->display.GetBeginTime()),
                         static_cast<double>(d.Days().back()->display.GetEndTime())};
        });
        if (!today) {
            Inform("Нет данных за текущий день.");
            return;
        }
        ApplyZoom(charts::ClampZoom(z, *today));
        break;
    }
    default: break;
    }
}

// ---- period

void CChartView::ChangePeriod(int n)
{
    CChartDoc* doc = GetChartDoc();
    CChartData* chart = doc ? doc->GetChart() : nullptr;
    if (!chart) return;
    bool lastIsToday = false;
    chart->WithDays(
        [&](CChartDays& d) { lastIsToday = d.GetDayCount() > 0 && d.Days().back()->date == TodayMidnight(); });
    const charts::ChartHistoryRange now{chart->GetPeriod(), chart->splitPeriod, chart->splitDays, chart->timeBegin,
                                        chart->timeEnd};
    const charts::PeriodChangePlan plan = charts::PlanPeriodChange(now, n, lastIsToday);
    if (plan.ticksNotice) Inform("Для выбранного шага доступен только период \"Текущий день\"");
    // A refused change leaves the period and the history range untouched, though the notice above
    // may already have been shown.
    if (!plan.proceed) return;
    // The range is stored before the model's ChangePeriod call, so the model already has it when
    // the period changes.
    chart->splitPeriod = plan.range.rangeMode;
    chart->splitDays = plan.range.splitDays;
    chart->timeBegin = plan.range.timeBegin;
    chart->timeEnd = plan.range.timeEnd;
    double a = 0;
    bool exactLastDay = false;
    if (upper_) {
        CRAxe& bottom = upper_->Pane().axes[3];
        a = bottom.GetMin();
        const double b = bottom.GetMax();
        chart->WithDays([&](CChartDays& d) {
            if (d.GetDayCount() == 0) return;
            const charts::CStockChartData& last = d.Days().back()->display;
            // In range mode 0 the left edge is taken to be the start of the last day, so the test
            // below depends on the right edge alone. With a last day of 10:00 to 18:45, a view of
            // 14:00 to 18:45 gives a = 10:00 and passes; a view ending at 17:00 doesn't.
            if (plan.range.rangeMode == 0) a = static_cast<double>(last.GetBeginTime());
            exactLastDay = static_cast<double>(last.GetBeginTime()) == a && static_cast<double>(last.GetEndTime()) == b;
        });
        // For a daily period the saved left edge is the start of the whole range, read before the
        // model changes.
        if (charts::IsDailyPeriod(n)) a = bottom.GetTotalMin();
    }
    chart->ChangePeriod(n);
    doc->SetTitle(chart->GetChartTitle());
    // Must follow ChangePeriod, since it puts the saved left edge on the axis as the change left
    // it.
    if (exactLastDay && upper_) upper_->Pane().axes[3].SetMin(a);
    RedrawPlots(true);
}

// ---- the instrument row

const CTRow* CChartView::FindInstrumentRow(std::string* tableName) const
{
    CChartDoc* doc = GetChartDoc();
    CChartData* chart = doc ? doc->GetChart() : nullptr;
    const tablewindows::RowOrderParts* parts = doc ? doc->RowOrders() : nullptr;
    if (!chart || !parts || !parts->services) return nullptr;
    // The table is chosen from the chart key the window was opened with, while the row key is
    // built from the board and code.
    const charts::InstrumentRowLookup lookup =
        charts::InstrumentRowKey(chart->GetBoard(), chart->GetCode(), charts::ChartSourceTableOfKey(doc->ChartName()));
    const char* name = lookup.table == charts::InstrumentTable::Derivatives ? "fo_secinfo"
                       : lookup.table == charts::InstrumentTable::Forts     ? "forts_securities"
                                                                            : "securities";
    // The name is given out before the row is looked for, so a caller can learn which set to lock
    // even if the row is missing.
    if (tableName) *tableName = name;
    const CTRowSet* rows = parts->services->ReferenceSet(name);
    if (!rows) return nullptr;
    const int index = rows->FindRowIndex(lookup.key);
    // The pointer leads into the row set and may be used only while that set's row lock is held.
    return index >= 0 ? rows->GetRow(index) : nullptr;
}

// Works in two stages: the order step is prepared under the reference reading, then run after that
// reading and the row lock are released.
void CChartView::OrderCommand(unsigned command)
{
    CChartDoc* doc = GetChartDoc();
    const tablewindows::RowOrderParts* parts = doc ? doc->RowOrders() : nullptr;
    if (!parts || !parts->Complete()) return;
    const tablewindows::RowOrderContext context = tablewindows::RowOrderContext::From(*parts->services);
    std::string table;
    // The order is made from a copy of the instrument's row: making it takes
    // server tables' locks, which may not be waited for under a reference
    // set's.
    std::unique_ptr<CTRow> row;
    std::optional<tablewindows::RowOrderStep> step;
    {
        // The instrument, its board and the clients the order names are
        // read from one reference answer.
        const tables::ReferenceReading reading = tablewindows::HoldReferenceSets(parts);
        // This first call is just for the table name, because the set to lock isn't known yet. The
        // row itself is looked up again under the lock.
        FindInstrumentRow(&table);
        if (const CTRowSet* rows = parts->services->ReferenceSet(table)) {
            std::lock_guard lock(rows->GetRowsLock());
            if (const CTRow* found = FindInstrumentRow()) row = CTRow::CopyOutsideTheSet(*found);
        }
        // The row may be null here if the instrument wasn't found; PrepareOrderCommand then
        // decides whether there is a step to run.
        step = tablewindows::PrepareOrderCommand(command, row.get(), table, table, false, false, *parts->services,
                                                 context);
    }
    if (!step) return;
    tablewindows::PartsOrderSink sink(*parts);
    tablewindows::RunOrderStep(std::move(*step), sink);
}

void CChartView::ShowQuotes()
{
    CChartDoc* doc = GetChartDoc();
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    const tablewindows::RowOrderParts* parts = doc ? doc->RowOrders() : nullptr;
    if (!app || !parts || !parts->services) return;
    std::string table;
    tablewindows::ChartTarget target;
    {
        // The instrument and its board's name, read from one answer.
        const tables::ReferenceReading reading = tablewindows::HoldReferenceSets(parts);
        FindInstrumentRow(&table);
        const CTRowSet* rows = parts->services->ReferenceSet(table);
        if (!rows) return;
        std::lock_guard lock(rows->GetRowsLock());
        const CTRow* row = FindInstrumentRow();
        if (!row) return;
        // The target is filled in while the row is locked and used after the block, so the window
        // is opened with no reference lock held.
        target = tablewindows::ChartTargetForRow(row, tablewindows::kBookMode, table, *parts->services, {});
    }
    if (!target.bookName.empty()) app->ShowTableWindow(target.bookName);
}

void CChartView::TogglePlaceholders()
{
    CChartData* chart = GetChartDoc() ? GetChartDoc()->GetChart() : nullptr;
    if (!chart) return;
    bool changed = false;
    {
        std::lock_guard lock(chart->ChartLock());
        chart->WithDays([&](CChartDays& d) {
            if (d.GetDayCount() == 0) return;
            charts::CChartDay& day = *d.Days().back();
            // Switching the empty bars changes where the day ends, so the new end time is stored
            // before the axis parts are rebuilt from the days. Just the last day is switched.
            day.endTime = day.display.UpdateEmptyBars(!day.display.GetPlaceholdersOn());
            d.BuildAxeParts();
            changed = true;
        });
    }
    // Sent after ChartLock is released, so a view that takes the lock in response isn't notified
    // while it is held. With no days nothing changed and no notice is sent.
    if (changed) chart->NotifyViews(CTableProcess::kRowsChanged, 0);
}

// ---- commands

void CChartView::RegisterCommands()
{
    // The index is captured by value, so each command keeps its own period: command 33020 calls
    // ChangePeriod(2) and is checked while the model's period is 2.
    for (int i = 0; i < 7; ++i) {
        OnCommand(kPeriodCommands[i], [this, i] { ChangePeriod(i); });
        CommandTarget::OnUpdate(kPeriodCommands[i], [this, i](ui::CmdUI& ui) {
            CChartDoc* doc = GetChartDoc();
            ui.Enable();
            ui.SetCheck(doc && doc->GetChart() && doc->GetChart()->GetPeriod() == i);
        });
    }
    OnCommand(ID_CHART_CHOOSE_PERIOD, [] {
        if (shell::CBrokerApp* app = shell::CBrokerApp::Get())
            app->TrackPopupMenu(ChartPeriodMenu(), QCursor::pos().x(), QCursor::pos().y());
    });
    // Ties a command to a tool number of the upper area. The check mark is read back from the
    // area, so it stays right when the tool changes in some other way.
    auto tool = [this](unsigned id, int number) {
        OnCommand(id, [this, number] {
            if (upperArea_) upperArea_->SetTool(number);
        });
        CommandTarget::OnUpdate(id, [this, number](ui::CmdUI& ui) {
            ui.Enable(upperArea_ != nullptr);
            ui.SetCheck(upperArea_ && upperArea_->GetTool() == number);
        });
    };
    tool(ID_CHART_POINTER, 0);
    tool(ID_CHART_HORIZONTALS, 1);
    tool(ID_CHART_VERTICALS, 2);
    tool(ID_CHART_LINES, 3);
    tool(ID_CHART_FIB_ARCS, 5);
    tool(ID_CHART_FIB_FAN, 6);
    tool(ID_CHART_FIB_LINES, 4);
    CommandTarget::OnUpdate(ID_CHART_FIB_LINES, [this](ui::CmdUI& ui) {
        // The lines tool is offered only while the area has no Fibonacci levels, a condition the
        // other tools don't have.
        ui.Enable(upperArea_ && !upperArea_->HasFibLevels());
        ui.SetCheck(upperArea_ && upperArea_->GetTool() == 4);
    });
    OnCommand(ID_CHART_FIBONACCI, [] {
        if (shell::CBrokerApp* app = shell::CBrokerApp::Get())
            app->TrackPopupMenu(ChartFibonacciMenu(), QCursor::pos().x(), QCursor::pos().y());
    });
    CommandTarget::OnUpdate(ID_CHART_FIBONACCI, [this](ui::CmdUI& ui) {
        ui.Enable();
        ui.SetCheck(upperArea_ && upperArea_->GetTool() == 4);
    });
    OnCommand(ID_CHART_DELETE_ALL, [this] {
        if (upperArea_) upperArea_->ClearLines(true);
    });
    CommandTarget::OnUpdate(ID_CHART_DELETE_ALL,
                            [this](ui::CmdUI& ui) { ui.Enable(upperArea_ && upperArea_->HasLines()); });
    OnCommand(ID_CHART_DELETE_SELECTED, [this] {
        if (upperArea_) upperArea_->DeleteSelectedLines();
    });
    CommandTarget::OnUpdate(ID_CHART_DELETE_SELECTED,
                            [this](ui::CmdUI& ui) { ui.Enable(upperArea_ && upperArea_->HasSelectedLine()); });
    for (unsigned id : {ID_CHART_ZOOM_IN, ID_CHART_ZOOM_OUT, ID_CHART_WHOLE, ID_CHART_TODAY}) {
        OnCommand(id, [this, id] { Zoom(id); });
        CommandTarget::OnUpdate(id, [this, id](ui::CmdUI& ui) {
            CChartDoc* doc = GetChartDoc();
            const bool daily = doc && doc->GetChart() && charts::IsDailyPeriod(doc->GetChart()->GetPeriod());
            // The current-day zoom is disabled for daily periods; the other three zoom commands
            // stay enabled.
            ui.Enable(!(id == ID_CHART_TODAY && daily));
            ui.SetCheck(false);
        });
    }
    OnCommand(ID_CHART_AUTOSCROLL, [this] {
        // Nothing is redrawn here: the new setting takes effect at the next model notice, when
        // OnModelChanged reads it.
        if (CChartDoc* doc = GetChartDoc(); doc && doc->GetChart())
            doc->GetChart()->view.autoScroll = !doc->GetChart()->view.autoScroll;
    });
    CommandTarget::OnUpdate(ID_CHART_AUTOSCROLL, [this](ui::CmdUI& ui) {
        CChartDoc* doc = GetChartDoc();
        ui.Enable();
        ui.SetCheck(doc && doc->GetChart() && doc->GetChart()->view.autoScroll);
    });
    OnCommand(ID_CHART_DAY_SEPARATORS, [this] {
        if (CChartDoc* doc = GetChartDoc(); doc && doc->GetChart()) {
            doc->GetChart()->view.daySeparators = !doc->GetChart()->view.daySeparators;
            // The plots are marked modified so that their backgrounds are drawn again with the new
            // setting.
            RedrawPlots(true);
        }
    });
    CommandTarget::OnUpdate(ID_CHART_DAY_SEPARATORS, [this](ui::CmdUI& ui) {
        CChartDoc* doc = GetChartDoc();
        ui.Enable();
        ui.SetCheck(doc && doc->GetChart() && doc->GetChart()->view.daySeparators);
    });
    OnCommand(ID_CHART_INDICATOR_PANE, [this] {
        CChartDoc* doc = GetChartDoc();
        if (!doc || !doc->GetChart()) return;
        doc->GetChart()->view.splitPos = charts::ToggledSplitPos(doc->GetChart()->view.splitPos);
        RecalcLayout();
    });
    CommandTarget::OnUpdate(ID_CHART_INDICATOR_PANE, [this](ui::CmdUI& ui) {
        CChartDoc* doc = GetChartDoc();
        CChartData* chart = doc ? doc->GetChart() : nullptr;
        // Split mode 0 disables the command. The check mark shows that the pane is open, meaning
        // that the split position differs from 1.0.
        ui.Enable(chart && chart->view.splitMode != 0);
        ui.SetCheck(chart && chart->view.splitPos != 1.0);
    });
    OnCommand(ID_CHART_PLACEHOLDERS, [this] { TogglePlaceholders(); });
    for (unsigned id : kChartOrderCommands) {
        OnCommand(id, [this, id] { OrderCommand(id); });
        CommandTarget::OnUpdate(id, [this](ui::CmdUI& ui) {
            CChartDoc* doc = GetChartDoc();
            ui.Enable(doc && doc->RowOrders() && doc->RowOrders()->Complete());
        });
    }
    OnCommand(ID_CHART_SHOW_QUOTES, [this] { ShowQuotes(); });
    CommandTarget::OnUpdate(ID_CHART_SHOW_QUOTES, [this](ui::CmdUI& ui) {
        CChartDoc* doc = GetChartDoc();
        const tablewindows::RowOrderParts* parts = doc ? doc->RowOrders() : nullptr;
        std::string table;
        const CTRowSet* rows = nullptr;
        if (parts && parts->services) {
            // The same two lookups as in ShowQuotes: the first names the table, the second finds
            // the row under that table's lock.
            FindInstrumentRow(&table);
            rows = parts->services->ReferenceSet(table);
        }
        bool found = false;
        if (rows) {
            std::lock_guard lock(rows->GetRowsLock());
            found = FindInstrumentRow() != nullptr;
        }
        // The command needs both a row that is present now and a table that passes the chart test,
        // which is given the name in upper case.
        ui.Enable(found && tablewindows::IsChartableTable(cp1251::Upper(table), tablewindows::kChartMode, 0));
    });
    OnCommand(ID_CHART_CLOSE, [this] {
        if (CChartDoc* doc = GetChartDoc()) doc->OnCloseDocument();
    });
}

}  // namespace kestra::chartwindows
