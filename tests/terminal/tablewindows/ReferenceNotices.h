// The main window's reference notices as an assembled test sees them: each
// reload of the reference tables posts one, with the load's number, and the
// refill of the order form it asks for runs at the top. Watched from before
// the login: a fixture makes it beside the application it makes.
#pragma once
#include <cstdint>

#include "platform/ui/WorkAtTop.h"
#include "terminal/shell/MainFrame.h"
#include "tests/common/MessageWatch.h"

namespace kestra::tablewindows {

class ReferenceNotices {
public:
    ReferenceNotices()
        : watch_(shell::CMainFrame::kMsgReferenceReloaded, [](const QObject& window, const platform::Message&) {
              return dynamic_cast<const shell::CMainFrame*>(&window) != nullptr;
          })
    {
    }

    // The notices the main window has had so far.
    unsigned Count() const { return watch_.Count(); }
    // The load the last of them told of (0: none yet).
    std::uint64_t Load() const { return static_cast<std::uint64_t>(watch_.LastL()); }
    // The notice of load `load` or of a later one has come, and what it asks
    // of the windows is done: the order form's refill has run (the notice of
    // a load a newer one replaced refills nothing; the newer one's notice
    // follows).
    bool Refilled(std::uint64_t load) const { return Load() >= load && !ui::WorkWaiting(); }

private:
    test::MessageWatch watch_;
};

}  // namespace kestra::tablewindows
