/*
 * Opens the modal chat message dialog with the addressee filled in. It follows the chain from
 * application to data store, session and commands, and returns silently if a link is missing.
 * Without a settings store the list of recent nicks is empty.
 */
#include "terminal/shell/ShellDialogs.h"

#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ChatMsgDlg.h"

namespace kestra::shell {

SessionDialogs::SessionDialogs(CBrokerApp& app) : app_(app) {}

void SessionDialogs::ShowChatMessage(const std::string& addressee)
{
    IDataStore* data = app_.DataStore();
    ISession* session = data ? data->Session() : nullptr;
    IServerCommands* commands = session ? session->Commands() : nullptr;
    if (!commands) return;
    ISettingsStore* settings = app_.Settings();
    CDlgChatMsg dlg(*commands, app_.Boxes(), settings ? settings->GetLastNicks() : std::vector<std::string>{},
                    app_.GetMainFrame());
    dlg.presetAddressee = addressee;
    dlg.DoModal();
}

}  // namespace kestra::shell
