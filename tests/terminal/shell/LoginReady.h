// What an assembled test waits for after it starts a login, before it works
// the windows: the main window has acted on that login's data-ready notice,
// which comes once the reference tables and the filters are in (after the
// reference notice). The store's rows alone come in the middle of the
// reference answer, before any window has heard of them.
#pragma once
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/MainFrame.h"

namespace kestra::test {

// The data-ready notices of a login the main window has acted on so far.
inline unsigned DataReadyNotices(const shell::CBrokerApp& app)
{
    return app.GetMainFrame() ? app.GetMainFrame()->DataReadyNotices() : 0;
}

// Logged in, and the main window has acted on a data-ready notice beyond
// the `before` it had when the login began.
inline bool LoggedInAndReady(const shell::CBrokerApp& app, unsigned before = 0)
{
    return app.IsLoggedIn() && DataReadyNotices(app) > before;
}

}  // namespace kestra::test
