// Helpers of the panel tests: waiting on the event loop, a key sent to a
// widget, and reference row sets of instruments.
#pragma once
// The table headers come before any Qt header: Qt defines "slots" as a word of its own.
#include "terminal/tables/CTRowSet.h"

#include "platform/Cp1251.h"
#include "tests/platform/ui/UiTestSupport.h"
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <memory>
#include <string>

namespace kestra::shell::test {

using ui::test::WaitFor;

inline void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline void Key(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// An instrument reference row set: code (key), name, board.
struct InstrumentRow {
    const char* code;
    const char* name;  // UTF-8
    const char* board;
};

inline std::unique_ptr<CTRowSet> MakeInstruments(std::string_view setName, std::initializer_list<InstrumentRow> rows)
{
    auto set = std::make_unique<CTRowSet>();
    set->SetName(setName);
    set->GetHeader().AddColumn("etc_seccode", 12, 0, 0);
    set->GetHeader().AddColumn(setName == "fo_secinfo" ? "etc_secname" : "etc_shortname", 30, 0, -1);
    set->GetHeader().AddColumn("etc_boardname", 12, 0, -1);
    for (const InstrumentRow& r : rows) {
        auto row = std::make_unique<CTRow>(set.get());
        row->SetText(0, r.code);
        row->SetText(1, W(r.name));
        row->SetText(2, r.board);
        set->AddRow(r.code, std::move(row));
    }
    return set;
}

}  // namespace kestra::shell::test
