// A window to look at the components with (DemoWindow.h). On the tab
// "Рынок", the chart shows candles of one security, a line of the other, and
// the first one's volumes, each in a pane of its own; the table lists every
// tick. The live feed runs one trading session, from 10:00 to 18:45 of its
// day, at one second of it every 20 ms, and the market is closed after it.
// The chart follows the feed until the mouse or the wheel moves its time
// axis; a right click brings up its panel's menu. On the tab
// "Компоненты", the filter grid's cells are edited by the filter editor's
// own editors.
// With "--snapshot <file.png>" the producer delivers a fixed trading session
// at once, and the program saves the chart's image when it is drawn and ends;
// "--panels <file.png>" saves the picture of the host with the market panels
// too and writes one line per panel to the standard output; "--components
// <file.png>" then shows the second tab, saves its picture and writes the
// components its panel holds.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "platform/Cp1251.h"
#include "zivozarivid/components/InfoTable.h"
#include "zivozarivid/components/demo/DemoWindow.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/KestraTabControl.h"
#include "zivozarivid/components/panels/PanelManager.h"
#include "zivozarivid/components/trend/TrendView.h"

using namespace kestra::components;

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
    int code = 0;
    {
        TDemoWindow demo(live);
        TPanelManager& panels = PanelManager();
        QTimer timer;
        int waited = 0;
        int result = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (live) {
                demo.FollowFeed();
                return;
            }
            if (demo.SessionPlaced()) {
                TTrendView* chart = demo.Chart;
                chart->ShowAll();
                chart->CalcPaint();
                result = chart->Bitmap().Image().save(snapshot, "PNG") ? 0 : 2;
                if (result == 0 && !panelsPicture.isEmpty()) {
                    demo.Table->RePaint();
                    panels.ActivatePanel(demo.TablePanel);
                    result = demo.Host->grab().save(panelsPicture, "PNG") ? 0 : 2;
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
                    demo.Tabs->setCurrentIndex(1);
                    QApplication::processEvents();
                    result =
                        demo.ComponentsPanel->isVisible() && demo.Host->grab().save(componentsPicture, "PNG") ? 0 : 2;
                    QStringList names;
                    for (const QWidget* w : demo.ComponentsPanel->findChildren<QWidget*>()) {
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
        demo.Window().show();
        code = app.exec();
        timer.stop();
    }
    FinalizePanelUnit();
    return code;
}
