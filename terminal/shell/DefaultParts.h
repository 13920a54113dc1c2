// The parts the terminal starts with: the settings store over CConfig, the
// splash, the news viewer, the unread-notice viewer's template, the data
// store with the server session wired to it, and documents that only carry
// their kind's name while the window kinds of the other subsystems are not
// there yet.
#pragma once
#include "terminal/shell/BrokerApp.h"

namespace kestra {
struct SessionTimings;
}

namespace kestra::shell {

BrokerAppParts DefaultParts();
// The same, with other waits and spacings of the server session.
BrokerAppParts DefaultParts(const SessionTimings& sessionTimings);

// A document template of stand-in documents named after the document class.
std::unique_ptr<ui::DocTemplate> MakeStandInTemplate(std::string_view documentName);

// The news viewer's template: CNewsDoc in the terminal's child frame with
// CNewsEditView reading the running application's data store.
std::unique_ptr<ui::DocTemplate> MakeNewsTemplate();

// The unread-notice viewer's template, with a plain viewer listing the
// unread notices until the alert rules bring their own.
std::unique_ptr<ui::DocTemplate> MakeStandInNotificationsTemplate();

}  // namespace kestra::shell
