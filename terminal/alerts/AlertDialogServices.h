// What the alert rule dialogs reach of the running terminal: the open tables
// of the data store, the texts' reference sets and role, message boxes and
// the file chooser, and the engine that holds the rules.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "terminal/alerts/engine/AlertTexts.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tables/ReferenceHold.h"

namespace kestra::ui {
class MessageBoxService;
class FileDialogService;
}  // namespace kestra::ui

namespace kestra::alerts {

class TableSpectator;

class AlertDialogServices : public tables::TableFinder {
public:
    // The data store's open tables, in its order.
    virtual std::vector<std::shared_ptr<CTableProcess>> OpenTables() const = 0;
    virtual SpectatorTextContext TextContext() const = 0;
    // The texts' reference sets held while rows' titles are read from them,
    // before the table's rows lock (ReferenceHold.h): a title's instrument
    // and board names come from one answer.
    virtual tables::ReferenceReading HoldReferenceSets() = 0;
    virtual ui::MessageBoxService& Boxes() = 0;
    virtual ui::FileDialogService& Files() = 0;
    virtual TableSpectator& Engine() = 0;
};

// A rule's rows as the dialogs show them: each row's title, its instrument
// and board names read from one reference answer.
std::string RuleRowsText(const SpectatorRule& rule, AlertDialogServices& services);

}  // namespace kestra::alerts
