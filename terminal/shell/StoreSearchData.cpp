#include "terminal/shell/StoreSearchData.h"

#include <mutex>
#include <optional>

#include "terminal/core/Log.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/OrderDoc.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/shell/WindowRules.h"
#include "terminal/tables/ReferenceHold.h"

namespace kestra::shell {
namespace {

CDataStorage* Store()
{
    CBrokerApp* app = CBrokerApp::Get();
    auto* data = app ? dynamic_cast<ShellDataStore*>(app->DataStore()) : nullptr;
    return data ? &data->Store() : nullptr;
}

// Runs `fn` on the instrument's row under its set's rows lock; false when the row is gone.
template <class F>
bool WithRow(const InstrumentRef& ref, F fn)
{
    CDataStorage* store = Store();
    CTRowSet* set = store ? store->GetReferenceSet(ref.rowSet) : nullptr;
    if (!set) return false;
    std::lock_guard lock(set->GetRowsLock());
    CTRow* row = set->FindRow(ref.key);
    if (!row) return false;
    fn(*set, *row);
    return true;
}

}  // namespace

void StoreSearchData::ReadReferenceSets(const std::function<void(const RowSetFinder&)>& reader)
{
    CBrokerApp* app = CBrokerApp::Get();
    CDataStorage* store = Store();
    if (!app || !store) {
        reader([](std::string_view) -> const CTRowSet* { return nullptr; });
        return;
    }
    // The instruments of every market and their boards, read as one answer:
    // a reload clears and reads them again only while no search reads them.
    const tables::ReferenceReading reading = app->HoldReferenceSets(true);
    reader([store](std::string_view name) -> const CTRowSet* { return store->GetReferenceSet(name); });
}

std::optional<bool> StoreSearchData::IsInFilter(const InstrumentRef& ref)
{
    std::optional<bool> marked;
    WithRow(ref, [&](CTRowSet&, CTRow& row) { marked = row.GetMark() != 0; });
    return marked;
}

bool StoreSearchData::AddSecurityToFilter(const InstrumentRef& ref)
{
    CBrokerApp* app = CBrokerApp::Get();
    CDataStorage* store = Store();
    {
        // The instrument and its board are marked in the rows of one answer:
        // a reload between the two would leave the board of another.
        std::optional<tables::ReferenceReading> reading;
        if (app) reading.emplace(app->HoldReferenceSets(true));
        std::string board;
        if (!WithRow(ref, [&board](CTRowSet&, CTRow& row) {
                row.SetMark(1);
                if (const std::string* text = row.GetTextByName(kBoardColumn)) board = *text;
            }))
            return false;
        // The instrument's board is chosen as well.
        CTRowSet* boards =
            store ? store->GetReferenceSet(ref.rowSet == "forts_securities" ? "forts_boards" : "boards") : nullptr;
        if (boards) {
            std::lock_guard lock(boards->GetRowsLock());
            const int column = boards->GetHeader().FindColumn(kBoardColumn);
            for (int i = 0; column >= 0 && i < boards->GetCount(); ++i) {
                CTRow* row = boards->GetRow(i);
                if (row && row->GetMark() == 0 && row->GetDisplayText(column) == board) row->SetMark(1);
            }
        }
    }
    // The order form's instrument lists take in the new instrument.
    if (app) ReloadOrderForm(*app);
    if (!store) return true;
    // The market's instrument filter goes to the server again at the next cycle.
    if (ref.rowSet == "securities") store->ClearFilterSent(CDataStorage::kSecuritiesFilter);
    if (ref.rowSet == "forts_securities") store->ClearFilterSent(CDataStorage::kFortsSecuritiesFilter);
    store->WakeWorker();
    return true;
}

bool StoreSearchData::OpenChartForTableRow(const InstrumentRef& ref, int mode)
{
    // The table windows find the instrument and name its book or chart as
    // they do for a row of theirs.
    CBrokerApp* app = CBrokerApp::Get();
    ITableWindows* tables = app ? app->Openers().tables : nullptr;
    return tables && tables->OpenInstrumentWindow(ref.rowSet, ref.key, mode);
}

void StoreSearchData::ShowSearchResults(const std::vector<FoundInstrument>& found)
{
    // The results dialog belongs to the table windows.
    CBrokerApp* app = CBrokerApp::Get();
    if (app && app->Openers().tables) app->Openers().tables->ShowSearchResults(found);
}

}  // namespace kestra::shell
