// What the tests of windows that go by themselves share: a child window
// with one field, so that where the keys are can be seen, shown as the
// trader's command shows it or as an event opens it; and the ways a window
// goes.
#pragma once
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QVBoxLayout>

#include "platform/ui/Frames.h"
#include "platform/ui/WorkAtTop.h"

namespace kestra::ui::test {

// A view that holds one field.
inline View* ViewWithAField()
{
    auto* view = new View;
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(new QLineEdit);
    return view;
}

// Shows the main frame's new child window as the trader's command does (he
// then clicks into its field) or, `byAnEvent`, as an event opens it: behind
// the trader's window.
inline void ShowOpened(MainFrame& main, ChildFrame* frame, bool byAnEvent)
{
    if (byAnEvent) {
        BehindTheTradersWindow behind(main.MdiArea());
        frame->show();
        main.MdiArea()->setActiveSubWindow(frame);
    } else {
        frame->show();
        main.MdiArea()->setActiveSubWindow(frame);
        QTest::mouseClick(frame->findChild<QLineEdit*>(), Qt::LeftButton);
    }
}

// How a window goes: closed (its button, Esc, its job ended, its form closed
// after a send), or hidden and deleted later, as its document closes it.
struct Going {
    const char* how;
    void (*go)(ChildFrame&);
};
inline const Going kGoings[] = {
    {"closed", [](ChildFrame& f) { f.close(); }},
    {"hidden as its document closes it",
     [](ChildFrame& f) {
         f.hide();
         f.deleteLater();
     }},
};

}  // namespace kestra::ui::test
