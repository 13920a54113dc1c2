#include "zivozarivid/components/demo/DemoWindow.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <random>
#include <thread>

#include "platform/Calendar.h"
#include "platform/Cp1251.h"
#include "zivozarivid/components/DirectoryListBoxEx.h"
#include "zivozarivid/components/FloatEdit.h"
#include "zivozarivid/components/InfoTable.h"
#include "zivozarivid/components/KestraIpEdit.h"
#include "zivozarivid/components/UniversalFilters.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/KestraTabControl.h"
#include "zivozarivid/components/panels/PanelManager.h"
#include "zivozarivid/components/trend/TrendView.h"

namespace kestra::components {

namespace {

TTrendSettings Series(const char* code, std::int8_t lineType, std::int8_t type)
{
    TTrendSettings s;
    s.Code = code;
    s.CodeView = code;
    s.Board = "TQBR";
    s.Interval = si1Minute;
    s.LineType = lineType;
    s.Type = type;
    return s;
}

// The chart follows the feed until the user moves its time axis.
class TFollowFeed final : public QObject {
public:
    bool Following = true;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Wheel) Following = false;
        return false;
    }
};

// The columns of the trades table by their fixed identity (ColIndex), which
// stays when the trader moves them.
struct TTradeColumns {
    int Time = -1, Code = -1, Price = -1, Volume = -1;
};

// One filter grid in the filter editor: a text, a decimal, a whole number and
// a date column, each edited by the editor's own cell editor.
void SetUpFilters(TUniversalFilterEditor* editor, QWidget* contents)
{
    auto* grid = new TUniversalFilterGrid(2, 4, contents);
    grid->setHorizontalHeaderLabels({QString::fromUtf8("Бумага"), QString::fromUtf8("Цена от"),
                                     QString::fromUtf8("Кол-во от"), QString::fromUtf8("Дата с")});
    grid->setItemDelegateForColumn(0, editor->TextEditor());
    grid->setItemDelegateForColumn(1, editor->FloatEditor());
    grid->setItemDelegateForColumn(2, editor->SpinEditor());
    grid->setItemDelegateForColumn(3, editor->DateEditor());
    const char* rows[2][4] = {{"SBER", "280.5", "10", "05.03.2024"}, {"GAZP", "160", "1", "05.03.2024"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            grid->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(rows[r][c])));
    grid->horizontalHeader()->setStretchLastSection(true);
    contents->layout()->addWidget(grid);
    editor->Grids().push_back(grid);
}

}  // namespace

Time64 TDemoSession::Open()
{
    return Time64::FromValue(platform::DaysFrom2000(2024, 3, 5) * platform::kMsPerDay + std::int64_t{10} * 3600000);
}

Time64 TDemoSession::Close() { return Open() + Time64::FromValue((std::int64_t{8} * 60 + 45) * 60000); }

TTickProducer::TTickProducer(std::shared_ptr<TDataRequest> request, std::int64_t price, unsigned seed, bool live,
                             int count, TSink sink, std::chrono::milliseconds pace)
    : thread_([=](std::stop_token stop) {
          std::mt19937 random(seed);
          std::int64_t p = price;
          const std::int64_t close = TDemoSession::Close().GetValue();
          for (std::int64_t t = TDemoSession::Open().GetValue() + 1000, i = 0;
               t <= close && (live || i < count) && !stop.stop_requested(); t += 1000, ++i) {
              p = std::max<std::int64_t>(100, p + static_cast<std::int64_t>(random() % 121) - 60);
              const std::int64_t volume = 1 + static_cast<std::int64_t>(random() % 50);
              request->Push({Time64::FromValue(t), TKestraFixed::MakeRaw(2, p), TKestraFixed::MakeRaw(0, volume)});
              sink(Time64::FromValue(t), p, volume);
              if (live) std::this_thread::sleep_for(pace);
          }
          request->SetComplete();
      })
{
}

// The feed: the data requests of the two securities, their producers, and
// the trades in the order they came, oldest first.
struct TDemoWindow::TFeed {
    TTradeColumns Columns;
    std::deque<const TRow*> Arrived;
    TTrendSettings SberCandles = Series("SBER", 2, 0), GazpLine = Series("GAZP", 0, 0),
                   SberVolume = Series("SBER", 3, 1);
    std::shared_ptr<TDataRequest> Sber = std::make_shared<TDataRequest>();
    std::shared_ptr<TDataRequest> Gazp = std::make_shared<TDataRequest>();
    // Last: stopped first when the window goes.
    std::unique_ptr<TTickProducer> SberFeed, GazpFeed;
};

TDemoWindow::TDemoWindow(bool live) : follow_(std::make_unique<TFollowFeed>()), feed_(std::make_unique<TFeed>())
{
    TPanelManager& panels = PanelManager();
    window_.setWindowTitle("Kestra components");
    auto* layout = new QVBoxLayout(&window_);
    layout->addWidget(new QLabel("SBER and GAZP, one-minute bars and trades from a fake tick feed", &window_));
    Tabs = new TKestraTabControl(&window_);
    Tabs->AddCaption(W("Рынок"));
    Tabs->AddCaption(W("Компоненты"));
    layout->addWidget(Tabs);
    Host = new TKestraScrollBox(&window_);
    Host->setFrameShape(QFrame::NoFrame);
    Host->setMinimumSize(990, 510);
    layout->addWidget(Host, 1);
    panels.Host = Host;
    panels.HorzScrollBar = Host->horizontalScrollBar();
    panels.VertScrollBar = Host->verticalScrollBar();
    panels.SetTabControl(Tabs);
    Tabs->SetTabIndex(0);
    panels.SetActiveTab(panels.Tabs().front().get());

    // The chart panel and, touching its right edge, the table panel. The
    // chart frame's menu gets the panel's move-to-tab item.
    ChartPanel = new TActivePanel(Host->Client());
    ChartPanel->Initialize();
    ChartPanel->SetTitle(W("График SBER, GAZP"));
    auto* chartFrame = new QWidget(ChartPanel);
    Chart = new TTrendView(chartFrame);
    auto* chartLayout = new QVBoxLayout(chartFrame);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(Chart);
    auto* chartMenu = new QMenu(chartFrame);
    chartMenu->addAction(QString::fromUtf8("Показать всё"), Chart, [chart = Chart] { chart->ShowAll(); });
    ChartPanel->SetFrame(chartFrame, chartMenu);
    ChartPanel->ChangeBounds(0, 0, 650, 500);
    TablePanel = new TActivePanel(Host->Client());
    TablePanel->Initialize();
    TablePanel->SetTitle(W("Сделки [SBER, GAZP]"));
    Table = new TInfoTable(TablePanel);
    // Time, security, price and volume of every trade, each column sorting
    // by what it holds.
    struct Column {
        const char* title;
        int width;
        TColStyle style;
        int* colIndex;
    };
    const Column columns[] = {{"Время", 70, csTime, &feed_->Columns.Time},
                              {"Бумага", 60, csString, &feed_->Columns.Code},
                              {"Цена", 80, csFixed, &feed_->Columns.Price},
                              {"Кол-во", 60, csInteger, &feed_->Columns.Volume}};
    for (const Column& c : columns) {
        TCol* col = Table->AddColumn();
        col->SetWidth(c.width);
        col->SetTitle(W(c.title));
        col->Style = c.style;
        if (c.style == csFixed || c.style == csInteger) col->SetColumnAlign(caRight);
        *c.colIndex = col->ColIndex;
    }
    TablePanel->SetFrame(Table);
    TablePanel->ChangeBounds(650, 0, 330, 500);

    // The components' tab: a panel holding the form made with the palette.
    ComponentsPanel = new TActivePanel(Host->Client());
    ComponentsPanel->Initialize();
    ComponentsPanel->SetTitle(W("Компоненты"));
    auto* componentsFrame = new QWidget(ComponentsPanel);
    Form.setupUi(componentsFrame);
    SetUpFilters(Form.filters, Form.filtersContents);
    ComponentsPanel->SetFrame(componentsFrame);
    ComponentsPanel->ChangeBounds(0, 0, 480, 360);
    ComponentsPanel->ChangeTab(panels.Tabs()[1].get());
    window_.resize(1010, 600);

    int candles = -1, lines = -1, volumes = -1;
    TDrawSet line;
    line.OutlineColor = clBlue;
    Chart->AddGraph(&candles, 0, &feed_->SberCandles, nullptr, nullptr, nullptr);
    Chart->AddGraph(&lines, 0, &feed_->GazpLine, nullptr, nullptr, &line);
    Chart->AddGraph(&volumes, 0, &feed_->SberVolume, nullptr, nullptr, nullptr);
    Chart->FindData(&feed_->SberCandles)->SetRequest(feed_->Sber);
    Chart->FindData(&feed_->GazpLine)->SetRequest(feed_->Gazp);
    const auto trades = [this](const char* code) -> TTickProducer::TSink {
        return [this, code](Time64 time, std::int64_t price, std::int64_t volume) {
            QMetaObject::invokeMethod(
                &window_, [=, this] { AddTrade(code, time, price, volume); }, Qt::QueuedConnection);
        };
    };
    feed_->SberFeed = std::make_unique<TTickProducer>(feed_->Sber, 28000, 7, live, kSessionTicks, trades("SBER"));
    feed_->GazpFeed = std::make_unique<TTickProducer>(feed_->Gazp, 16000, 11, live, kSessionTicks, trades("GAZP"));
    Chart->installEventFilter(follow_.get());
}

TDemoWindow::~TDemoWindow()
{
    // The producers stop before the table and the chart they feed go.
    feed_->SberFeed.reset();
    feed_->GazpFeed.reset();
}

bool TDemoWindow::SessionPlaced()
{
    // The session is on the chart once both requests are drained, the scale
    // reaches the last tick and the chart has drawn itself since the scale
    // took the last day posted; every tick is in the table too (the newest
    // thousand).
    {
        const std::lock_guard guard(Chart->Scale().Lock());
        const Time64 last = TDemoSession::Open() + Time64::FromValue(std::int64_t{kSessionTicks} * 1000);
        if (!(feed_->Sber->IsServed() && feed_->Gazp->IsServed() && Chart->Scale().HasDays() &&
              Chart->Scale().LastDay()->End >= last + Time64::FromValue(60000)))
            return false;
    }
    return Chart->DrawnWithEveryDayPosted() && Table->GetRowsCount() == kTableTrades;
}

void TDemoWindow::AddTrade(const char* code, Time64 time, std::int64_t price, std::int64_t volume)
{
    TInfoTable* table = Table;
    // The newest thousand trades: the oldest goes, wherever a sort put it.
    if (table->GetRowsCount() >= kTableTrades && !feed_->Arrived.empty()) {
        table->DeleteRow(table->RowNumber(feed_->Arrived.front()));
        feed_->Arrived.pop_front();
    }
    const TRow* row = table->AddRow();
    feed_->Arrived.push_back(row);
    const int r = table->GetRowsCount() - 1;
    const auto cell = [&](int colIndex) -> std::string& {
        return table->GetCells(table->GetColNumber(colIndex), r).Text;
    };
    const std::int64_t secondOfDay = (time.GetValue() / 1000) % 86400;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
    cell(feed_->Columns.Time) = text;
    cell(feed_->Columns.Code) = code;
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(price / 100),
                  static_cast<long long>(price % 100));
    cell(feed_->Columns.Price) = text;
    cell(feed_->Columns.Volume) = std::to_string(volume);
    // A sorted table keeps its order, and so its sort mark tells the truth.
    if (!table->SortList().empty()) table->ReSortWithAddedRows(1);
}

void TDemoWindow::FollowFeed()
{
    if (static_cast<TFollowFeed*>(follow_.get())->Following) Chart->ShowAll();
    Table->RePaint();
}

}  // namespace kestra::components
