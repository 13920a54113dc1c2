/*
 * Opens the table windows the application asks for and carries out what their dialogs decide. A
 * request gets a CTableData from the data store, or a numbered copy of one, and passes it to Open,
 * which builds document, frame and view around it; table settings that need a finished window
 * follow afterwards. The filter dialogs work on models loaded while the reference sets are held,
 * and their Apply writes marks back, saves them, clears a sent flag and wakes the worker. The
 * store and the configuration are looked up again at each use and may be null, so the methods
 * check before using them. The extra-account window is tracked by one QPointer shared by its show,
 * refresh, save and close calls.
 */
#include "terminal/tablewindows/TableWindows.h"

#include <QApplication>
#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/ui/Frames.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/WindowPolicy.h"
#include "terminal/core/Config.h"
#include "terminal/core/WindowLayout.h"
#include "terminal/shell/AppMenus.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/OrderDoc.h"
#include "terminal/shell/WindowRules.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tables/GroupPositions.h"
#include "terminal/tables/ReferenceHold.h"
#include "terminal/tablewindows/AccGroupDlg.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/DialogWidgets.h"
#include "terminal/tablewindows/FilterDialogs.h"
#include "terminal/tablewindows/GrainWindowDocs.h"
#include "terminal/tablewindows/GroupPositionsWindows.h"
#include "terminal/tablewindows/TableDialogs.h"
#include "terminal/tablewindows/TableWindowRules.h"

namespace kestra::tablewindows {
namespace {

constexpr std::string_view kPositionsTable = "MEMBERSPOSITIONS";

// The section of the extra accounts and the window's placement (with the
// profile's suffix).
constexpr std::string_view kExtraAccountSection = "ExtraAccount";

// Picks the settings field as a pointer to member, so StoredAccount and StoreAccount read and
// write the same field for a market. Stock leaves the switch by break and shares the last return
// with a value outside the enumeration.
std::string SMainSettings::*ExtraAccountSetting(AccountMarket market)
{
    switch (market) {
    case AccountMarket::Rts: return &SMainSettings::extraAccountRts;
    case AccountMarket::Forts: return &SMainSettings::extraAccountForts;
    case AccountMarket::Stock: break;
    }
    return &SMainSettings::extraAccount;
}

// The extra-account window as the settings store places it: a saved
// rectangle gives its position, the window keeps the size it was made with.
class ExtraAccountWindowPlacement final : public IPlacementWindow {
public:
    explicit ExtraAccountWindowPlacement(QWidget& window) : window_(window) {}
    WindowRole GetRole() const override { return WindowRole::ExtraAccount; }
    SWindowPlacement GetPlacement() const override
    {
        const QRect r = ui::NormalPlace(window_);
        SWindowPlacement p;
        // Right and bottom are stored as left plus width and top plus height. QRect::right() would
        // be one less: a window at 100 that is 300 wide gives 400 here, against 399 from Qt, and a
        // size taken from the difference stays 300.
        p.normal = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return p;
    }
    void SetPlacement(const SWindowPlacement& placement) override
    {
        const QRect now = window_.geometry();
        const SRect& r = placement.normal;
        const shell::WinRect at = shell::ExtraAccountPlacement({now.x(), now.y(), now.width(), now.height()},
                                                               {r.left, r.top, r.Width(), r.Height()});
        // A place stored on a larger screen lands on this one, with the
        // frame the window manager puts around it, whenever it gets to it.
        ui::AskPlace(window_, QRect(at.x, at.y, at.width, at.height), Qt::WindowNoState);
    }

private:
    // Held by reference, so the window must outlive the adapter. The adapters here are locals made
    // for a single load or save call.
    QWidget& window_;
};

}  // namespace

// Open casts the created document to CBrokerDoc, so the document factory has to keep producing
// that type or a class derived from it.
std::unique_ptr<ui::DocTemplate> MakeTablesTemplate()
{
    ui::DocTemplate::Factories f;
    f.document = [] { return std::make_unique<CBrokerDoc>(); };
    f.frame = [] { return new CChildFrame; };
    f.view = [] { return new CBrokerView; };
    return std::make_unique<ui::DocTemplate>(shell::kDocTemplateResource, std::move(f), shell::DocumentMenu());
}

void InstallTableWindows(shell::BrokerAppParts& parts)
{
    // The factory installed before is moved out and captured by the new one, which answers the
    // Tables kind itself and hands other kinds on. With no earlier factory those kinds get null.
    // InstallGrainWindows runs afterwards and so receives parts that already hold this wrapper.
    auto others = std::move(parts.docTemplate);
    parts.docTemplate = [others](const shell::TemplateDesc& desc) -> std::unique_ptr<ui::DocTemplate> {
        if (desc.kind == shell::TemplateKind::Tables) return MakeTablesTemplate();
        return others ? others(desc) : nullptr;
    };
    InstallGrainWindows(parts);
}

CDataStorage* TableWindowOpener::Store() const { return app_.Storage(); }

// The shared path of server tables, copies and the journal. The order matters: the document has
// its table and journal flag before the frame is made and before OnNewDocument may refuse, and its
// title before the first update. Null means that no usable window came about, and callers then
// undo or skip their own later steps.
ui::Document* TableWindowOpener::Open(std::shared_ptr<CTableData> table, bool ownCopy, const std::string& title,
                                      bool eventJournal)
{
    ui::DocTemplate* t = app_.GetTemplate(shell::TemplateKind::Tables);
    ui::MainFrame* main = app_.GetMainFrame();
    if (!t || !main || !table) return nullptr;
    auto* doc = dynamic_cast<CBrokerDoc*>(t->CreateDocument());
    if (!doc) return nullptr;
    doc->SetTable(std::move(table), ownCopy);
    doc->SetEventJournal(eventJournal);
    ui::ChildFrame* frame = t->CreateFrame(*doc, *main);
    if (!doc->OnNewDocument()) {
        // The frame exists by the time the document refuses, so the unique_ptr takes it over and
        // deletes it on return.
        std::unique_ptr<ui::ChildFrame> refused(frame);
        return nullptr;
    }
    // Callers may pass an empty title, as OpenEventLog does; the document's own title text is used
    // then.
    doc->SetTitle(title.empty() ? doc->GetTitleText() : title);
    t->InitialUpdateFrame(frame, *doc, true);
    // Checked after the first update: a document left without a view is reported as a failed open,
    // and callers do not get its pointer.
    if (doc->GetViews().empty()) return nullptr;
    return doc;
}

// Builds the table with its refresh flag at 0 and raises the flag after the window exists, and
// then only when the request wants refreshing. When Open fails, the function returns before that
// step.
ui::Document* TableWindowOpener::OpenTableWindow(const shell::TableWindowRequest& request)
{
    CDataStorage* store = Store();
    if (!store) return nullptr;
    auto fresh = std::make_shared<CTableData>(request.tableName, &store->GetTableServices());
    fresh->SetRefreshFlag(0);
    // From here on the pointer returned by the store is used and not `fresh`, because the window
    // must show the table the store holds. A result that is null or of another type ends the
    // request.
    auto table = std::dynamic_pointer_cast<CTableData>(store->AddTable(fresh));
    if (!table) return nullptr;
    if (request.historyInterval) {
        {
            // Rows already in the set would otherwise stand beside those of the requested
            // interval. The lock covers just the clearing and is released before the parameter
            // calls.
            std::lock_guard lock(table->GetRowsLock());
            table->GetRowSet()->Clear();
        }
        table->SetParameterText(*request.historyInterval);
        table->SetParameterRefreshWanted(true);
    }
    // A title given is the table's name on screen, which the window's caption
    // shows with the row count whenever the table changes.
    if (!request.title.empty()) table->SetCaption(request.title);
    // Done before Open, so the sums are computed by the time the view is created.
    if (request.groupPositions) ComputeGroupPositions(*store, table);
    ui::Document* doc = Open(table, false, request.title);
    if (!doc) return nullptr;
    if (request.refresh) table->SetRefreshFlag(1);
    table->Reapply();
    return doc;
}

// Arranges the sums in two steps: one run now over the positions already present, then a run for
// later merges. Both use the update processor set on the table, so it must be in place before
// either step.
void TableWindowOpener::ComputeGroupPositions(CDataStorage& store, const std::shared_ptr<CTableData>& table)
{
    // The sums come from the positions table: opened first when it is not.
    if (!store.FindTable(kPositionsTable)) app_.ShowTableWindow(kPositionsTable);
    CDataStorage* storePtr = &store;
    // The group set is looked up and read at each call instead of being captured, so a later run
    // sees edited groups. A missing set gives an empty map. The lambda keeps a plain pointer to
    // the store, which therefore has to outlive the table's processor.
    auto groups = [storePtr] {
        const CTRowSet* set = storePtr->GetReferenceSet("AccountGroups");
        if (!set) return GroupClientsMap{};
        std::lock_guard lock(set->GetRowsLock());
        return BuildGroupClientsMap(*set);
    };
    table->SetUpdateProcessor(std::make_unique<GroupMembersPositionsUpdateProcessor>(table->GetRowSet(), groups));
    // Looked up again because the table may have been opened just above, and that can fail.
    // Without positions the first run is skipped, while the forwarding below is still requested.
    if (const auto positions = store.FindTable(kPositionsTable)) table->RunUpdateProcessor(*positions, {});
    // Every later merge of the positions reaches the sums through the alert engine.
    if (shell::IAlertWindows* alerts = app_.Openers().alerts)
        alerts->ForwardMerges(table, std::string(kPositionsTable));
}

// The copy is not added to the store; it is passed to Open as the document's own table and takes
// its rows from the source. Caption and layout are copied and the source is linked before the
// window is built, so the view starts with the right columns.
ui::Document* TableWindowOpener::OpenTableCopyWindow(const shell::TableCopyRequest& request)
{
    CDataStorage* store = Store();
    auto source = store ? std::dynamic_pointer_cast<CTableData>(store->FindTable(request.sourceTable)) : nullptr;
    if (!source) return nullptr;
    auto copy = std::make_shared<CTableData>(request.name, &store->GetTableServices());
    copy->SetCaption(source->GetCaption());
    copy->CopyLayoutFrom(*source);
    copy->SetSource(source.get(), request.number);
    // A request without a title gets the source's caption and the copy's number: caption "Orders"
    // with number 2 gives "Orders - 2".
    const std::string title =
        request.title.empty() ? source->GetCaption() + " - " + std::to_string(request.number) : request.title;
    ui::Document* doc = Open(copy, true, title);
    if (!doc) {
        // The link was made before Open, so a failed window has to take it back.
        copy->SetSource(nullptr, 0);
        return nullptr;
    }
    // Raised before the source is asked for its rows, so the copy is ready when they arrive.
    copy->SetRefreshFlag(1);
    // The source sends its rows again, so the copy starts with all of them.
    const std::vector<std::string> names{source->GetTableName()};
    store->RequestParameterRefresh(&names);
    copy->Reapply();
    return doc;
}

ui::Document* TableWindowOpener::OpenEventLog()
{
    CDataStorage* store = Store();
    // The empty deleter lets the store's own table travel as a shared_ptr without being destroyed
    // when the last pointer goes.
    if (!store) return nullptr;
    // The journal belongs to the data store, which outlives its windows.
    std::shared_ptr<CTableData> journal(&store->GetJournal().GetTable(), [](CTableData*) {});
    ui::Document* doc = Open(journal, false, {}, true);
    // The journal may hold rows from before the window was opened; this makes the new view take
    // them in.
    if (doc) journal->NotifyViews(CTableProcess::kRowsChanged, 0);
    return doc;
}

// No value means the dialog was cancelled, which is different from 0 days. The -1 stands for no
// earlier count, for which InitialHistoryDays gives 5.
std::optional<int> TableWindowOpener::AskHistoryInterval()
{
    DlgSetupHistoryTableInterval dialog(-1);
    if (dialog.DoModal() != ui::IDOK) return std::nullopt;
    return HistoryDaysToSend(dialog.GetInterval());
}

void TableWindowOpener::NotAvailable()
{
    app_.Boxes().Show(W("Это окно пока недоступно."), W("Таблицы"), ui::MbIcon::Information);
}

// The model is loaded while the reference sets are held, and the hold ends before the modal dialog
// starts, so reloads are not blocked while the user chooses. Rows may therefore disappear in the
// meantime; ApplyAccountsFilter finds that out when it writes the marks.
void TableWindowOpener::ShowAccountsFilter(int market, bool brokerDialog)
{
    CDataStorage* store = Store();
    const auto which = static_cast<FilterMarket>(market);
    CTRowSet* set = store ? store->GetReferenceSet(ClientTablesOf(which).accounts) : nullptr;
    if (!set) return;
    // Brokers choose among many clients: their dialog searches and sorts.
    if (brokerDialog && which == FilterMarket::Stock) {
        BrokerFilterModel model;
        {
            // The dialog lists the clients of one answer: a reload under way
            // is waited for, and none starts while they are read.
            const tables::ReferenceReading reading = app_.HoldReferenceSets(true);
            WaitCursor wait;
            model.Load(*set);
        }
        CDlgAccountsFilterBroker dialog(
            std::move(model),
            [this, which](const BrokerFilterModel& chosen) {
                // Capturing `chosen` by reference is enough, since ApplyAccountsFilter calls the
                // function before it returns and does not keep it.
                return ApplyAccountsFilter(which, [&chosen](CTRowSet& rows, std::string_view extra) {
                    return chosen.ApplyMarks(rows, extra);
                });
            },
            app_.GetMainFrame());
        dialog.DoModal();
        return;
    }
    AccountsFilterModel model;
    {
        const tables::ReferenceReading reading = app_.HoldReferenceSets(true);
        WaitCursor wait;
        model.Load(*set, which);
    }
    CDlgAccountsFilter dialog(
        std::move(model),
        [this, which](const AccountsFilterModel& chosen) {
            return ApplyAccountsFilter(
                which, [&chosen](CTRowSet& rows, std::string_view extra) { return chosen.ApplyMarks(rows, extra); });
        },
        app_.GetMainFrame());
    dialog.DoModal();
}

void TableWindowOpener::RowsGone(const FilterMarks& marks)
{
    app_.Boxes().Show(FilterRowsGoneText(marks.gone), {}, ui::MbIcon::Warning);
}

// Returns true when the marks were written and the resend was started. On false nothing has been
// saved, no flag cleared and the extra-account window left as it was.
bool TableWindowOpener::ApplyAccountsFilter(FilterMarket market,
                                            const std::function<FilterMarks(CTRowSet&, std::string_view)>& mark)
{
    CDataStorage* store = Store();
    CTRowSet* set = store ? store->GetReferenceSet(ClientTablesOf(market).accounts) : nullptr;
    if (!set) return false;
    CConfig* settings = app_.Configuration();
    // The extra-account window offers only clients of the filter: it is
    // opened afresh, keeping its client when that client is still chosen.
    const bool reopenExtra = IsExtraAccountWindowOpen() && market == FilterMarket::Stock && settings;
    // Read before marks are written or the window closes, so the choice can be put back below. It
    // stays empty when the window is not to be reopened.
    const std::string extra = reopenExtra ? settings->ReadMain(&SMainSettings::extraAccount) : std::string();
    FilterMarks marks;
    {
        // The rows are found by key and marked in one answer, and the marks
        // of every filter table are kept with the settings before a reload
        // clears the tables and reads the kept marks back.
        const tables::ReferenceReading reading = app_.HoldReferenceSets(true);
        marks = mark(*set, extra);
        if (marks.Applied() && settings) settings->SaveLocalTables();
    }
    // The message box comes after the hold has ended, so a waiting user does not keep reloads from
    // running.
    if (!marks.Applied()) {
        RowsGone(marks);
        return false;
    }
    const bool extraKept = marks.extraKept;
    // Cleared only once every mark is written: the worker reads the marks
    // when it finds the flag cleared.
    const CDataStorage::Filter filter = market == FilterMarket::Forts ? CDataStorage::kFortsClientsFilter
                                        : market == FilterMarket::Rts ? CDataStorage::kRtsClientsFilter
                                                                      : CDataStorage::kClientsFilter;
    store->ClearFilterSent(filter);
    store->WakeWorker();
    if (reopenExtra) {
        // ShowExtraAccountWindow returns at once while the pointer is set, so the old window has
        // to close first. The account is written and the tables filtered again before the new
        // window is made, so that it starts from the restored choice.
        if (extraAccount_) extraAccount_->CloseWindow();
        if (extraKept && !extra.empty()) {
            settings->WriteMain(&SMainSettings::extraAccount, extra);
            ResyncExtraAccountTables();
        }
        ShowExtraAccountWindow();
    }
    // The order form's account choices follow the filter.
    shell::ReloadOrderForm(app_);
    return true;
}

void TableWindowOpener::ShowSecuritiesFilter(int market)
{
    CDataStorage* store = Store();
    const auto which = static_cast<FilterMarket>(market);
    const SecuritiesFilterTables names = SecuritiesTablesOf(which);
    CTRowSet* boards = store ? store->GetReferenceSet(names.boards) : nullptr;
    CTRowSet* instruments = store ? store->GetReferenceSet(names.instruments) : nullptr;
    if (!boards || !instruments) return;
    SecuritiesFilterModel model;
    {
        // The boards and their instruments, both of one answer.
        const tables::ReferenceReading reading = app_.HoldReferenceSets(true);
        WaitCursor wait;
        model.Load(*boards, *instruments, which);
    }
    CDlgSecuritiesFilter dialog(
        std::move(model), which,
        [this, which](const SecuritiesFilterModel& chosen) { return ApplySecuritiesFilter(chosen, which); },
        app_.GetMainFrame());
    dialog.DoModal();
}

// Writes the marks, then collects the order books and charts whose instruments have lost theirs,
// saves, and closes those windows. Collecting comes first because it needs the row locks and walks
// the templates' document lists.
bool TableWindowOpener::ApplySecuritiesFilter(const SecuritiesFilterModel& model, FilterMarket market)
{
    CDataStorage* store = Store();
    const SecuritiesFilterTables names = SecuritiesTablesOf(market);
    CTRowSet* boards = store ? store->GetReferenceSet(names.boards) : nullptr;
    CTRowSet* instruments = store ? store->GetReferenceSet(names.instruments) : nullptr;
    if (!boards || !instruments) return false;
    // The windows of instruments that left the filter are found and the
    // marks kept in the answer the marks were written in.
    std::optional<tables::ReferenceReading> reading(app_.HoldReferenceSets(true));
    if (const FilterMarks marks = model.ApplyMarks(*boards, *instruments); !marks.Applied()) {
        reading.reset();
        RowsGone(marks);
        return false;
    }
    // The order books of instruments that left the filter would get no more
    // data: their windows close.
    std::vector<ui::Document*> gone;
    if (ui::DocTemplate* t = app_.GetTemplate(shell::TemplateKind::Tables)) {
        std::lock_guard lock(instruments->GetRowsLock());
        for (ui::Document* d : t->Documents()) {
            auto* doc = dynamic_cast<CBrokerDoc*>(d);
            if (!doc || doc->IsClosing()) continue;
            const std::string name = doc->TableName();
            // The instrument's key starts at the fifth character, after "BID" and one more: a name
            // made of "BID", one character and "ABC" looks up "ABC". Shorter names have no such
            // position and are skipped.
            if (name.size() < 4 || !name.starts_with("BID")) continue;
            const CTRow* row = instruments->FindRow(std::string_view(name).substr(4));
            // An instrument that is not found leaves its window open; a mark of 0 on an existing
            // row is what closes it.
            if (row && row->GetMark() == 0) gone.push_back(doc);
        }
    }
    // So would the charts of those instruments (keys of this market only).
    if (ui::DocTemplate* t = app_.GetTemplate(shell::TemplateKind::Charts)) {
        const std::string_view suffix = market == FilterMarket::Forts ? "^F" : market == FilterMarket::Rts ? "^R" : "";
        std::lock_guard lock(instruments->GetRowsLock());
        for (ui::Document* d : t->Documents()) {
            auto* chart = dynamic_cast<shell::IChartDocument*>(d);
            if (!chart || d->IsClosing()) continue;
            const std::string key = chart->ChartName();
            const bool marked = key.size() >= 2 && key[key.size() - 2] == '^';
            // Keeps the chart keys of this market. For Forts, "ABC^F" passes and is looked up as
            // "ABC", while "ABC^R" and plain "ABC" are skipped. For the stock market the suffix is
            // empty and each string ends with an empty one, so the extra test for emptiness is
            // what rejects keys with a caret; plain "ABC" is looked up whole.
            if (marked ? !std::string_view(key).ends_with(suffix) || suffix.empty() : !suffix.empty()) continue;
            const CTRow* row = instruments->FindRow(std::string_view(key).substr(0, key.size() - suffix.size()));
            if (row && row->GetMark() == 0) gone.push_back(d);
        }
    }
    if (CConfig* settings = app_.Configuration()) settings->SaveLocalTables();
    reading.reset();
    // Runs after the loops and outside the locks, since closing a document can change the list its
    // template was being walked through.
    for (ui::Document* doc : gone)
        doc->OnCloseDocument();
    const CDataStorage::Filter filter = market == FilterMarket::Forts ? CDataStorage::kFortsSecuritiesFilter
                                        : market == FilterMarket::Rts ? CDataStorage::kRtsListingsFilter
                                                                      : CDataStorage::kSecuritiesFilter;
    // The flag is cleared before the worker is woken; the other way round it could look, find the
    // filter already sent and go back to waiting.
    store->ClearFilterSent(filter);
    store->WakeWorker();
    // The order form's instrument lists follow the filter.
    shell::ReloadOrderForm(app_);
    return true;
}

void TableWindowOpener::ShowAccountGroups()
{
    CDataStorage* store = Store();
    CTRowSet* groups = store ? store->GetReferenceSet("AccountGroups") : nullptr;
    const CTRowSet* accounts = store ? store->GetReferenceSet("accounts") : nullptr;
    if (!groups || !accounts) return;
    // This dialog gets the row sets themselves, not a model loaded from them, so both must stay
    // valid until DoModal returns.
    CDlgAccGroup dialog(*groups, *accounts, app_.Boxes(), app_.GetMainFrame());
    dialog.DoModal();
    // The groups' positions windows and their summary follow the groups.
    RefreshOpenGroupPositionsWindows(app_, *store);
}
CConfig* TableWindowOpener::Config() const { return app_.Configuration(); }

// Keeps at most one window: a second call while one is open does nothing. Without a store or a
// configuration no window is made, as its lists and its stored choice come from them.
void TableWindowOpener::ShowExtraAccountWindow()
{
    if (extraAccount_) return;
    CConfig* config = Config();
    if (!Store() || !config) return;
    auto* window = new CDlgSelectAccount(*this, app_.GetMainFrame());
    // A QPointer turns null by itself when the window is destroyed, so the other methods can test
    // it without owning the window.
    extraAccount_ = window;
    window->CreateModeless();
    // The terminal's keys work while the window has the focus.
    if (shell::CMainFrame* frame = app_.GetMainFrame()) window->addActions(frame->Keys().Actions());
    // The saved position, with the size the window was made with.
    ExtraAccountWindowPlacement placement(*window);
    config->LoadWindowPlacement(placement, config->AddProfileSuffix(kExtraAccountSection), {});
}

void TableWindowOpener::RefreshExtraAccountWindow()
{
    if (extraAccount_) extraAccount_->Refresh();
}

void TableWindowOpener::CloseExtraAccountWindow()
{
    if (extraAccount_) extraAccount_->CloseWindow();
}

// The pointer is cleared only if it still refers to this window, so a late close cannot drop
// another one. The placement is saved from the reference, which does not depend on the pointer
// just cleared.
void TableWindowOpener::Closing(CDlgSelectAccount& window)
{
    if (extraAccount_ == &window) extraAccount_.clear();
    SavePlacement(window);
}

void TableWindowOpener::SaveExtraAccountPlacement()
{
    if (extraAccount_) SavePlacement(*extraAccount_);
}

void TableWindowOpener::SavePlacement(CDlgSelectAccount& window)
{
    CConfig* config = Config();
    // Without a configuration, or when it does not allow the profile to be saved, the place is
    // dropped silently.
    if (!config || !config->CanSaveProfile(false, false)) return;
    ExtraAccountWindowPlacement placement(window);
    config->SaveWindowPlacement(placement, config->AddProfileSuffix(kExtraAccountSection));
}

const CTRowSet* TableWindowOpener::AccountsTable(AccountMarket market) const
{
    CDataStorage* store = Store();
    if (!store) return nullptr;
    switch (market) {
    case AccountMarket::Stock: return store->GetReferenceSet("accounts");
    case AccountMarket::Rts: return store->GetReferenceSet("rts_accounts");
    case AccountMarket::Forts: return store->GetReferenceSet("forts_accounts");
    }
    // Reached for a value outside the enumeration; callers get null, as they do without a store.
    return nullptr;
}

// Without a configuration the result is empty, which a caller cannot tell from an empty stored
// account.
std::string TableWindowOpener::StoredAccount(AccountMarket market) const
{
    const CConfig* config = Config();
    return config ? config->ReadMain(ExtraAccountSetting(market)) : std::string();
}

void TableWindowOpener::StoreAccount(AccountMarket market, std::string value)
{
    if (CConfig* config = Config()) config->WriteMain(ExtraAccountSetting(market), std::move(value));
}

void TableWindowOpener::Tell(const std::string& text)
{
    app_.Boxes().Show(text, W("Выбор клиента"), ui::MbIcon::Warning);
}

void TableWindowOpener::ResyncExtraAccountTables()
{
    CDataStorage* store = Store();
    if (!store) return;
    store->ForEachOpenTable([](CTableProcess& process) {
        if (process.IsZombie() || process.IsBidTable()) return;
        // Each table gets its own filter text back: the text stays the same, and the call is made
        // for the new run of the filter. Processes that are no CTableData are passed over.
        if (auto* table = dynamic_cast<CTableData*>(&process)) table->SetFilter(table->GetFilterText());
    });
}
// The interface asks for this method; the opener keeps no links between windows, so the call does
// nothing.
void TableWindowOpener::LinkWindows(ui::Document&, ui::Document&) {}

// Returns true once the instrument's row was found, even when the target holds an error that is
// then shown to the user. False means a missing table, missing order services or an unknown key.
bool TableWindowOpener::OpenInstrumentWindow(std::string_view referenceTable, std::string_view key, int mode)
{
    CDataStorage* store = Store();
    CTRowSet* set = store ? store->GetReferenceSet(referenceTable) : nullptr;
    if (!set || !rowOrders_.services) return false;
    const ChartLookupSettings settings = CurrentChartLookup(app_, app_.GetCommandContext().marketMode);
    ChartTarget target;
    {
        // The instrument and its board's name, read from one answer.
        const tables::ReferenceReading reading = app_.HoldReferenceSets(true);
        std::lock_guard lock(set->GetRowsLock());
        const CTRow* row = set->FindRow(std::string(key));
        if (!row) return false;
        // The target is worked out while the row is locked, because `row` points into the set. It
        // is opened after lock and hold have ended, as that may show a message box or create a
        // window.
        target = ChartTargetForInstrument(row, mode, referenceTable, *rowOrders_.services, settings);
    }
    OpenChartTarget(app_, target, mode);
    return true;
}

// An error takes precedence over the mode. A target without the key or name its mode needs opens
// nothing and shows nothing.
void OpenChartTarget(shell::CBrokerApp& app, const ChartTarget& target, int mode)
{
    if (target.error != 0)
        app.Boxes().Show(ChartErrorText(target.error), {}, ui::MbIcon::Error);
    else if (mode == kChartMode && !target.chartKey.empty())
        app.ShowChart(target.chartKey);
    else if (mode == kBookMode && !target.bookName.empty())
        app.ShowTableWindow(target.bookName);
}

// Without a configuration the two decode options keep their defaults; the market mode comes from
// the caller in either case.
ChartLookupSettings CurrentChartLookup(shell::CBrokerApp& app, int marketMode)
{
    ChartLookupSettings settings;
    if (CConfig* config = app.Configuration()) {
        settings.decodeSecboard = config->Main().decodeSecboard;
        settings.decodeSeccode = config->Main().decodeSeccode;
    }
    settings.marketMode = marketMode;
    return settings;
}

}  // namespace kestra::tablewindows
