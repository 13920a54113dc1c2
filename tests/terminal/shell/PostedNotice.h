// The alert engine's notice of a row, as the engine posts it to the main
// window: what an assembled test sends when it needs a notice to arrive at a
// moment of its choosing rather than when a price happens to cross a rule.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "platform/Cp1251.h"
#include "platform/ui/MessageSink.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellInterfaces.h"

namespace kestra::test {

// Posts rule 1's notice "Оповещение" with `text` ("TABLE[hh:mm:ss] CODE").
inline void PostAlertNotice(shell::CMainFrame& frame, std::string text)
{
    auto record = std::make_unique<shell::NoticeRecord>();
    record->ruleId = 1;
    record->title = cp1251::FromUtf8("Оповещение");
    record->text = std::move(text);
    platform::Message message;
    message.id = shell::CMainFrame::kMsgNotice;
    message.payload = std::move(record);
    frame.Messages().Target()->Post(std::move(message));
}

}  // namespace kestra::test
