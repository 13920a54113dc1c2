// A window to look at the chart control with: two securities fed by a fake
// tick producer: candles of one, a line of the other, and the first one's
// volumes, each in a pane of its own.
// With "--snapshot <file.png>" the producer delivers a fixed trading session
// at once, and the program saves the chart's image when it is drawn and ends.
#include "platform/Calendar.h"
#include "zivozarivid/components/trend/TrendView.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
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

// Random-walk ticks, one second of session time apart. Live: one tick every
// 20 ms until stopped; otherwise `count` ticks at once, then complete.
class TickProducer {
public:
    TickProducer(std::shared_ptr<TDataRequest> request, std::int64_t price, unsigned seed, bool live, int count)
        : thread_([=](std::stop_token stop) {
              std::mt19937 random(seed);
              std::int64_t p = price;
              std::int64_t t = SessionStart().GetValue();
              for (int i = 0; (live || i < count) && !stop.stop_requested(); ++i) {
                  p = std::max<std::int64_t>(100, p + static_cast<std::int64_t>(random() % 121) - 60);
                  t += 1000;
                  request->Push({Time64::FromValue(t), TKestraFixed::MakeRaw(2, p),
                                 TKestraFixed::MakeRaw(0, 1 + static_cast<std::int64_t>(random() % 50))});
                  if (live) std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              request->SetComplete();
          })
    {
    }

private:
    std::jthread thread_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString snapshot;
    for (int i = 1; i + 1 < argc; ++i)
        if (QString(argv[i]) == "--snapshot") snapshot = argv[i + 1];
    const bool live = snapshot.isEmpty();

    QWidget window;
    window.setWindowTitle("Kestra components");
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("SBER and GAZP, one-minute bars from a fake tick feed", &window));
    auto* chart = new TTrendView(&window);
    chart->setMinimumSize(640, 480);
    layout->addWidget(chart, 1);
    window.resize(800, 600);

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
    TickProducer sberFeed(sber, 28000, 7, live, kSessionTicks);
    TickProducer gazpFeed(gazp, 16000, 11, live, kSessionTicks);

    QTimer timer;
    int waited = 0;
    int result = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (live) {
            chart->ShowAll();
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
        if (placed) {
            chart->ShowAll();
            chart->CalcPaint();
            result = chart->Bitmap().Image().save(snapshot, "PNG") ? 0 : 2;
            app.exit(result);
        } else if (++waited > 600) {
            std::fprintf(stderr, "the session did not reach the chart\n");
            app.exit(1);
        }
    });
    timer.start(live ? 1000 : 50);
    window.show();
    return app.exec();
}
