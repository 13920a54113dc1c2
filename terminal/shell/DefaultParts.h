// The parts the terminal starts with: the settings store over CConfig, the
// data store with the server session wired to it, and documents that only
// carry their kind's name while the window kinds of the other subsystems
// are not there yet.
#pragma once
#include "terminal/shell/BrokerApp.h"

namespace kestra::shell {

BrokerAppParts DefaultParts();

// A document template of stand-in documents named after the document class.
std::unique_ptr<ui::DocTemplate> MakeStandInTemplate(std::string_view documentName);

}  // namespace kestra::shell
