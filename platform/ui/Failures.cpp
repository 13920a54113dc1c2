#include "platform/ui/Failures.h"

#include <QEvent>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/Log.h"

namespace kestra::ui {
namespace {

// Guards `sinks`: failures may come from an event of any thread.
std::mutex sinkMutex;
// The live sinks, latest last.
std::vector<const ScopedFailureSink::Sink*> sinks;

std::string WhatOf(std::exception_ptr thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return W("неизвестное исключение");
}

}  // namespace

std::string FailureText(DispatchPoint where, std::string_view what)
{
    const char* doing = "";
    switch (where.kind) {
    case DispatchPoint::Kind::Command: doing = "Ошибка при выполнении команды "; break;
    case DispatchPoint::Kind::Message: doing = "Ошибка при обработке сообщения "; break;
    case DispatchPoint::Kind::Event: doing = "Ошибка при обработке события "; break;
    }
    return W(doing) + std::to_string(where.id) + ": " + std::string(what);
}

void ReportDispatchFailure(DispatchPoint where) noexcept
{
    try {
        const std::string text = FailureText(where, WhatOf(std::current_exception()));
        ExecFlowLogger().Log(text);
        std::vector<ScopedFailureSink::Sink> told;
        {
            std::lock_guard lock(sinkMutex);
            for (auto it = sinks.rbegin(); it != sinks.rend(); ++it)
                told.push_back(**it);
        }
        for (const auto& sink : told)
            if (sink) sink(text);
    } catch (...) {
        // The report itself failed (no memory, a sink that throws): the log
        // line, when it was written, is all there is.
    }
}

ScopedFailureSink::ScopedFailureSink(Sink sink) : sink_(std::move(sink))
{
    std::lock_guard lock(sinkMutex);
    sinks.push_back(&sink_);
}

ScopedFailureSink::~ScopedFailureSink()
{
    std::lock_guard lock(sinkMutex);
    // One that ends out of order leaves the others as they were.
    std::erase(sinks, &sink_);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    const auto type = static_cast<unsigned>(event->type());
    RunGuarded({DispatchPoint::Kind::Event, type}, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace kestra::ui
