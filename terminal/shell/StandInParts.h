// The parts start-up makes while the real settings store, data store and
// window kinds are not there yet: an in-memory settings store and documents
// that only carry their kind's name.
#pragma once
#include "terminal/shell/BrokerApp.h"

namespace kestra::shell {

BrokerAppParts StandInParts();

// A document template of stand-in documents named after the document class.
std::unique_ptr<ui::DocTemplate> MakeStandInTemplate(std::string_view documentName);

}  // namespace kestra::shell
