// The opener's dialogs over the whole set of tables: the open-table dialog
// of command 33013 and the results dialog of the instrument search.
#include "platform/Cp1251.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/StoreSearchData.h"
#include "terminal/shell/WindowRules.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/GroupPositionsWindows.h"
#include "terminal/tablewindows/OpenTablesDlg.h"
#include "terminal/tablewindows/SecuritiesQuickActionDlg.h"
#include "terminal/tablewindows/TableWindows.h"

#include <QMetaObject>
#include <optional>

namespace kestra::tablewindows {
namespace {

// Carries out the choices made in the open-table dialog by passing them to the application. It
// holds references only, so the application and the store must outlive it.
class AppOpenTablesActions final : public OpenTablesActions {
public:
    AppOpenTablesActions(shell::CBrokerApp& app, CDataStorage& store, std::function<void()> notAvailable)
        : app_(app), store_(store), notAvailable_(std::move(notAvailable))
    {
    }

    void CloseTableWindows() override
    {
        ui::DocTemplate* t = app_.GetTemplate(shell::TemplateKind::Tables);
        if (!t) return;
        // The open documents are gathered first, so that none is closed while the template's own
        // list is being walked. Those already closing are left out and not closed a second time.
        std::vector<ui::Document*> open;
        for (ui::Document* d : t->Documents())
            if (!d->IsClosing()) open.push_back(d);
        for (ui::Document* d : open)
            d->OnCloseDocument();
    }

    void ShowTable(const std::string& name) override { app_.ShowTableWindow(name, true); }

    void OpenCopyWithInstrumentChoice(const std::string& name) override
    {
        auto* doc = dynamic_cast<CBrokerDoc*>(app_.OpenTableCopyWindow(name));
        if (!doc) return;
        // Posted, as the window's own command: the window is found again by
        // its name, since it may close first.
        const std::string copy = doc->TableName();
        // The posted call captures the application and the name, not this object, which lives on
        // the stack of ShowOpenTables and may be gone when the call runs. With the main frame as
        // its context, Qt drops the call if the frame is destroyed first.
        shell::CBrokerApp* app = &app_;
        QMetaObject::invokeMethod(
            app_.GetMainFrame(),
            [app, copy] {
                if (auto* open = dynamic_cast<CBrokerDoc*>(app->FindTableDocument(copy)))
                    open->OnCmdMsg(ID_CHOOSE_INSTRUMENTS);
            },
            Qt::QueuedConnection);
    }

    // The namespace qualifier matters: without it the name would find this method and call it
    // again without end.
    bool ChooseGroupAndOpenPositions() override { return tablewindows::ChooseGroupAndOpenPositions(app_, store_); }

    void ShowGroupSums() override { app_.ShowTableWindow(shell::kGroupPositionsTable); }

    void Tell(const std::string& text) override { app_.Boxes().Show(text, W("Открыть таблицы"), ui::MbIcon::Warning); }

private:
    shell::CBrokerApp& app_;
    CDataStorage& store_;
    std::function<void()> notAvailable_;
};

}  // namespace

void TableWindowOpener::ShowOpenTables()
{
    CDataStorage* store = Store();
    if (!store) return;
    // Declared before the dialog, and therefore destroyed after it, since the dialog calls back
    // into it.
    AppOpenTablesActions actions(app_, *store, [this] { NotAvailable(); });
    const bool groupEntries = shell::HasRight(app_.GetUserRights(), UserRight::ChangePos);
    // An optional lets the dialog be built inside the hold on the reference sets and run outside
    // it. DoModal lasts as long as the user keeps the dialog open, and the hold should not last
    // with it.
    std::optional<CDlgOpenTables> dialog;
    {
        // The groups' dictionary and the tables the server offers, both of
        // one answer: a reload replaces the two together.
        const tables::ReferenceReading reading = app_.HoldReferenceSets(true);
        dialog.emplace(store->FindEnumeration("TablesDef"), store->GetReferenceSet("tables"), groupEntries, actions,
                       app_.GetMainFrame());
    }
    dialog->DoModal();
}

// An empty result list opens no dialog. The search data is a local declared ahead of the dialog,
// so it stays alive until the modal run is over.
void TableWindowOpener::ShowSearchResults(const std::vector<shell::FoundInstrument>& found)
{
    CDataStorage* store = Store();
    if (!store || found.empty()) return;
    shell::StoreSearchData search;
    DlgSecuritiesQuickAction dialog(found, *store, search, app_, app_.GetMainFrame());
    dialog.DoModal();
}

}  // namespace kestra::tablewindows
