// A window to look at the components with. On the tab "Рынок", two titled
// panels on a scrolling host, one with the chart control and one with the
// table of trades: two securities are fed by a fake tick producer, and the
// chart shows candles of one, a line of the other, and the first one's
// volumes, each in a pane of its own; the table lists every tick. The chart
// follows the feed until the mouse or the wheel moves its time axis; a right
// click brings up its panel's menu. On the tab "Компоненты", a panel holds a
// form made with the form designer's palette (ComponentsFrame.ui): the
// IP-address edit, the decimal spin edit, the folder list and the filter
// editor with a filter grid whose cells its editors edit.
// With "--snapshot <file.png>" the producer delivers a fixed trading session
// at once, and the program saves the chart's image when it is drawn and ends;
// "--panels <file.png>" saves the picture of the host with the market panels
// too and writes one line per panel to the standard output; "--components
// <file.png>" then shows the second tab, saves its picture and writes the
// components its panel holds.
#include "platform/Calendar.h"
#include "platform/Cp1251.h"
#include "ui_ComponentsFrame.h"
#include "zivozarivid/components/DirectoryListBoxEx.h"
#include "zivozarivid/components/FloatEdit.h"
#include "zivozarivid/components/InfoTable.h"
#include "zivozarivid/components/KestraIpEdit.h"
#include "zivozarivid/components/UniversalFilters.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/KestraTabControl.h"
#include "zivozarivid/components/panels/PanelManager.h"
#include "zivozarivid/components/trend/TrendView.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

namespace {

using namespace kestra::components;

// 10:00 of a fixed trading day.
Time64 SessionStart()
{
    return Time64::FromValue(kestra::platform::DaysFrom2000(2024, 3, 5) * kestra::platform::kMsPerDay +
                             std::int64_t{10} * 3600000);
}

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

// One tick as the table shows it; handed to the window thread.
using TickSink = std::function<void(Time64 time, std::int64_t price, std::int64_t volume)>;

// Random-walk ticks, one second of session time apart. Live: one tick every
// 20 ms until stopped; otherwise `count` ticks at once, then complete.
class TickProducer {
public:
    TickProducer(std::shared_ptr<TDataRequest> request, std::int64_t price, unsigned seed, bool live, int count,
                 TickSink sink)
        : thread_([=](std::stop_token stop) {
              std::mt19937 random(seed);
              std::int64_t p = price;
              std::int64_t t = SessionStart().GetValue();
              for (int i = 0; (live || i < count) && !stop.stop_requested(); ++i) {
                  p = std::max<std::int64_t>(100, p + static_cast<std::int64_t>(random() % 121) - 60);
                  t += 1000;
                  const std::int64_t volume = 1 + static_cast<std::int64_t>(random() % 50);
                  request->Push({Time64::FromValue(t), TKestraFixed::MakeRaw(2, p), TKestraFixed::MakeRaw(0, volume)});
                  sink(Time64::FromValue(t), p, volume);
                  if (live) std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              request->SetComplete();
          })
    {
    }

private:
    std::jthread thread_;
};

// The table of trades: time, security, price and volume of every tick.
void SetUpTradesTable(TInfoTable* table)
{
    const std::pair<const char*, int> columns[] = {{"Время", 70}, {"Бумага", 60}, {"Цена", 80}, {"Кол-во", 60}};
    for (const auto& [title, width] : columns) {
        TCol* col = table->AddColumn();
        col->SetWidth(width);
        col->SetTitle(W(title));
    }
    for (int c : {2, 3})
        table->GetCols(c)->SetColumnAlign(caRight);
}

void AddTrade(TInfoTable* table, const char* code, Time64 time, std::int64_t price, std::int64_t volume)
{
    // The newest thousand trades.
    if (table->GetRowsCount() >= 1000) table->DeleteRow(0);
    table->AddRow();
    const int row = table->GetRowsCount() - 1;
    const std::int64_t secondOfDay = (time.GetValue() / 1000) % 86400;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
    table->GetCells(0, row).Text = text;
    table->GetCells(1, row).Text = code;
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(price / 100),
                  static_cast<long long>(price % 100));
    table->GetCells(2, row).Text = text;
    table->GetCells(3, row).Text = std::to_string(volume);
}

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

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString snapshot, panelsPicture, componentsPicture;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString(argv[i]) == "--snapshot") snapshot = argv[i + 1];
        if (QString(argv[i]) == "--panels") panelsPicture = argv[i + 1];
        if (QString(argv[i]) == "--components") componentsPicture = argv[i + 1];
    }
    const bool live = snapshot.isEmpty();

    InitPanelUnit();
    TPanelManager& panels = PanelManager();
    // The chart frame's menu; the chart's panel adds its move-to-tab item.
    QMenu chartMenu;
    QWidget window;
    window.setWindowTitle("Kestra components");
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("SBER and GAZP, one-minute bars and trades from a fake tick feed", &window));
    auto* tabs = new TKestraTabControl(&window);
    tabs->AddCaption(W("Рынок"));
    tabs->AddCaption(W("Компоненты"));
    layout->addWidget(tabs);
    auto* host = new TKestraScrollBox(&window);
    host->setFrameShape(QFrame::NoFrame);
    host->setMinimumSize(990, 510);
    layout->addWidget(host, 1);
    panels.Host = host;
    panels.HorzScrollBar = host->horizontalScrollBar();
    panels.VertScrollBar = host->verticalScrollBar();
    panels.SetTabControl(tabs);
    tabs->SetTabIndex(0);
    panels.SetActiveTab(panels.Tabs().front().get());

    // The chart panel and, touching its right edge, the table panel.
    auto* chartPanel = new TActivePanel(host->Client());
    chartPanel->Initialize();
    chartPanel->SetTitle(W("График SBER, GAZP"));
    auto* chartFrame = new QWidget(chartPanel);
    auto* chart = new TTrendView(chartFrame);
    auto* chartLayout = new QVBoxLayout(chartFrame);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(chart);
    chartMenu.addAction(QString::fromUtf8("Показать всё"), chart, [chart] { chart->ShowAll(); });
    chartPanel->SetFrame(chartFrame, &chartMenu);
    chartPanel->ChangeBounds(0, 0, 650, 500);
    auto* tablePanel = new TActivePanel(host->Client());
    tablePanel->Initialize();
    tablePanel->SetTitle(W("Сделки [SBER, GAZP]"));
    auto* table = new TInfoTable(tablePanel);
    SetUpTradesTable(table);
    tablePanel->SetFrame(table);
    tablePanel->ChangeBounds(650, 0, 330, 500);

    // The components' tab: a panel holding the form made with the palette.
    auto* componentsPanel = new TActivePanel(host->Client());
    componentsPanel->Initialize();
    componentsPanel->SetTitle(W("Компоненты"));
    auto* componentsFrame = new QWidget(componentsPanel);
    Ui::ComponentsFrame form;
    form.setupUi(componentsFrame);
    SetUpFilters(form.filters, form.filtersContents);
    componentsPanel->SetFrame(componentsFrame);
    componentsPanel->ChangeBounds(0, 0, 480, 360);
    componentsPanel->ChangeTab(panels.Tabs()[1].get());
    window.resize(1010, 600);

    int candles = -1, lines = -1, volumes = -1;
    const TTrendSettings sberCandles = Series("SBER", 2, 0), gazpLine = Series("GAZP", 0, 0),
                         sberVolume = Series("SBER", 3, 1);
    TDrawSet line;
    line.OutlineColor = clBlue;
    chart->AddGraph(&candles, 0, &sberCandles, nullptr, nullptr, nullptr);
    chart->AddGraph(&lines, 0, &gazpLine, nullptr, nullptr, &line);
    chart->AddGraph(&volumes, 0, &sberVolume, nullptr, nullptr, nullptr);

    auto sber = std::make_shared<TDataRequest>();
    auto gazp = std::make_shared<TDataRequest>();
    chart->FindData(&sberCandles)->SetRequest(sber);
    chart->FindData(&gazpLine)->SetRequest(gazp);
    constexpr int kSessionTicks = 1200;
    const auto trades = [&window, table](const char* code) -> TickSink {
        return [&window, table, code](Time64 time, std::int64_t price, std::int64_t volume) {
            QMetaObject::invokeMethod(
                &window, [=] { AddTrade(table, code, time, price, volume); }, Qt::QueuedConnection);
        };
    };
    TickProducer sberFeed(sber, 28000, 7, live, kSessionTicks, trades("SBER"));
    TickProducer gazpFeed(gazp, 16000, 11, live, kSessionTicks, trades("GAZP"));

    TFollowFeed follow;
    chart->installEventFilter(&follow);
    QTimer timer;
    int waited = 0;
    int result = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (live) {
            if (follow.Following) chart->ShowAll();
            table->RePaint();
            return;
        }
        // The session is on the chart once both requests are drained and
        // the scale reaches the last tick.
        bool placed = false;
        {
            const std::lock_guard guard(chart->Scale().Lock());
            const Time64 last = SessionStart() + Time64::FromValue(std::int64_t{kSessionTicks} * 1000);
            placed = sber->IsServed() && gazp->IsServed() && chart->Scale().HasDays() &&
                     chart->Scale().LastDay()->End >= last + Time64::FromValue(60000);
        }
        // Every tick is in the table too (the newest thousand).
        placed = placed && table->GetRowsCount() == 1000;
        if (placed) {
            chart->ShowAll();
            chart->CalcPaint();
            result = chart->Bitmap().Image().save(snapshot, "PNG") ? 0 : 2;
            if (result == 0 && !panelsPicture.isEmpty()) {
                table->RePaint();
                panels.ActivatePanel(tablePanel);
                result = host->grab().save(panelsPicture, "PNG") ? 0 : 2;
                for (const TActivePanel* p : panels.Panels()) {
                    const bool holdsTable = p->Table() != nullptr;
                    const char* kind = holdsTable ? "table" : p->findChild<TTrendView*>() ? "chart" : "form";
                    std::printf("panel %d %d %d %d %s %d %s\n", p->x(), p->y(), p->width(), p->height(), kind,
                                holdsTable ? p->Table()->GetRowsCount() : 0,
                                kestra::cp1251::ToUtf8(p->Title()).c_str());
                }
                std::fflush(stdout);
            }
            if (result == 0 && !componentsPicture.isEmpty()) {
                // The second tab shows the components' panel.
                tabs->setCurrentIndex(1);
                QApplication::processEvents();
                result = componentsPanel->isVisible() && host->grab().save(componentsPicture, "PNG") ? 0 : 2;
                QStringList names;
                for (const QWidget* w : componentsPanel->findChildren<QWidget*>()) {
                    const QString name = w->metaObject()->className();
                    if (name.startsWith("kestra::components::")) names << name.mid(20);
                }
                names.removeDuplicates();
                names.sort();
                std::printf("components %s\n", names.join(' ').toUtf8().constData());
                std::fflush(stdout);
            }
            app.exit(result);
        } else if (++waited > 600) {
            std::fprintf(stderr, "the session did not reach the chart\n");
            app.exit(1);
        }
    });
    timer.start(live ? 1000 : 50);
    window.show();
    const int code = app.exec();
    timer.stop();
    // The panels still on the window outlive the manager.
    FinalizePanelUnit();
    return code;
}
