// The application's window services: finding, activating and opening table
// windows, copy windows, charts, the event log, the news viewer, the
// extra-account window and the members-positions forms, and the backup of
// the settings folder.
#include <QMdiArea>
#include <filesystem>

#include "platform/Cp1251.h"
#include "platform/TempFolder.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "platform/ui/WorkAtTop.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/NewsViewer.h"
#include "terminal/shell/WindowRules.h"

namespace kestra::shell {
namespace {

// Finds an open document of type Doc whose name matches without regard to case under Windows-1251
// rules. Documents of other types in the same template are skipped, as are closing ones, so a
// window on its way out is never activated again.
template <class Doc, class Name>
ui::Document* FindIn(ui::DocTemplate* t, std::string_view wanted, Name name)
{
    if (!t) return nullptr;
    for (ui::Document* d : t->Documents()) {
        if (d->IsClosing()) continue;
        if (auto* typed = dynamic_cast<Doc*>(d); typed && cp1251::EqualNoCase(name(*typed), wanted)) return d;
    }
    return nullptr;
}

// The template's first document that is not closing; null when none.
ui::Document* FirstOpen(ui::DocTemplate* t)
{
    if (t)
        for (ui::Document* d : t->Documents())
            if (!d->IsClosing()) return d;
    return nullptr;
}

}  // namespace

ui::Document* CBrokerApp::FindTableDocument(std::string_view table) const
{
    return FindIn<ITableDocument>(GetTemplate(TemplateKind::Tables), table,
                                  [](const ITableDocument& d) { return d.TableName(); });
}

ui::Document* CBrokerApp::FindChartDocument(std::string_view key) const
{
    return FindIn<IChartDocument>(GetTemplate(TemplateKind::Charts), key,
                                  [](const IChartDocument& d) { return d.ChartName(); });
}

// Restores a minimised window before raising and activating it. A null document or one without a
// frame is ignored.
void CBrokerApp::ActivateDocument(ui::Document* doc)
{
    ui::ChildFrame* frame = doc ? doc->GetFrame() : nullptr;
    if (!frame) return;
    if (frame->isMinimized()) frame->showNormal();
    frame->raise();
    if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
}

// Activates the table's window if it is open, otherwise opens one. Null means that nothing opened:
// no table service, a table not available to this user, a cancelled interval question or a failed
// open.
ui::Document* CBrokerApp::ShowTableWindow(std::string_view table, bool ask)
{
    if (ui::Document* open = FindTableDocument(table)) {
        ActivateDocument(open);
        return open;
    }
    ITableWindows* tables = openers_.tables;
    if (!tables) return nullptr;
    // Tested after the search, so an RTS table that is already open can still be activated.
    // Missing settings count as RTS not being available.
    if (IsRtsOnlyTable(table) && !(settings_ && settings_->IsRtsAvailable())) return nullptr;

    TableWindowRequest request;
    request.tableName = std::string(table);
    request.title = SpecialTableTitle(table);
    request.groupPositions = table == kGroupPositionsTable;
    // Names that begin with ":" are opened without a refresh.
    request.refresh = !table.starts_with(':');
    // The interval is asked for only when the caller allows questions; otherwise a history table
    // opens with historyInterval left at its default.
    if (ask && IsHistoryTable(table)) {
        auto interval = tables->AskHistoryInterval();
        if (!interval) return nullptr;
        request.historyInterval = std::to_string(*interval);
    }
    ui::Document* doc = tables->OpenTableWindow(request);
    if (!doc) return nullptr;
    if (dataStore_) dataStore_->WakeWorker();
    // In the grain mode some tables come with a second window. The two are linked only if the
    // companion opened; without it the table window still stays and is returned.
    if (GetCommandContext().grainMode && GrainCompanionOf(table))
        if (ui::Document* companion = OpenGrainCompanion(table)) tables->LinkWindows(*doc, *companion);
    return doc;
}

// Finds or opens the companion window of a grain table. Template index 0 selects the bids template
// and any other index the purchase template; a table without a companion gives null.
ui::Document* CBrokerApp::OpenGrainCompanion(std::string_view table)
{
    auto companion = GrainCompanionOf(table);
    ui::DocTemplate* t =
        companion ? GetTemplate(companion->templateIndex == 0 ? TemplateKind::GrainBids : TemplateKind::GrainPurchase)
                  : nullptr;
    if (!t || !frame_) return nullptr;
    // There is one companion window per template, so an open one is brought forward instead of
    // opening another.
    if (ui::Document* open = FirstOpen(t)) {
        ActivateDocument(open);
        return open;
    }
    ui::Document* doc = t->OpenNew(*frame_);
    if (doc) doc->SetTitle(companion->title);
    return doc;
}

// Accepts two forms of name. One starting with "~" is a full copy name and keeps its number; any
// other is a source table, for which a new number is taken and a copy name made.
ui::Document* CBrokerApp::OpenTableCopyWindow(std::string_view name, std::string_view title)
{
    TableCopyRequest request;
    request.title = std::string(title);
    bool added = false;
    if (name.starts_with('~')) {
        auto parsed = ParseCopyName(name);
        if (!parsed) return nullptr;
        request.number = parsed->number;
        request.sourceTable = parsed->sourceTable;
        request.name = std::string(name);
        // False when the number was already held. In that case a failed open below must not
        // release it, since it belongs to someone else.
        added = tableCopyNumbers_.insert(parsed->number).second;
    } else {
        request.number = TakeCopyNumber(tableCopyNumbers_);
        added = true;
        request.sourceTable = std::string(name);
        request.name = MakeCopyName(request.number, name);
    }
    // Searches by the complete copy name, so the same copy is activated and not opened twice.
    if (ui::Document* open = FindTableDocument(request.name)) {
        ActivateDocument(open);
        return open;
    }
    ui::Document* doc = openers_.tables ? openers_.tables->OpenTableCopyWindow(request) : nullptr;
    // No window holds the number when none opened.
    if (!doc && added) tableCopyNumbers_.erase(request.number);
    if (doc && dataStore_) dataStore_->WakeWorker();
    return doc;
}

// Gives a copy's number back for reuse. Names that do not parse as copy names are ignored, so it
// can be called for any table name.
void CBrokerApp::ReleaseTableCopyNumber(std::string_view table)
{
    if (auto copy = ParseCopyName(table)) tableCopyNumbers_.erase(copy->number);
}

// Activates the chart with this key or opens a new one. The worker is woken only when a new chart
// has opened.
ui::Document* CBrokerApp::ShowChart(std::string_view key)
{
    if (ui::Document* open = FindChartDocument(key)) {
        ActivateDocument(open);
        return open;
    }
    ui::Document* doc = openers_.charts ? openers_.charts->OpenChart(std::string(key)) : nullptr;
    if (doc && dataStore_) dataStore_->WakeWorker();
    return doc;
}

// Recognises the journal by IsEventJournal and not by its table name, so the name it carries does
// not matter.
ui::Document* CBrokerApp::FindEventLog() const
{
    if (ui::DocTemplate* t = GetTemplate(TemplateKind::Tables))
        for (ui::Document* d : t->Documents())
            if (auto* table = dynamic_cast<ITableDocument*>(d); table && !d->IsClosing() && table->IsEventJournal())
                return d;
    return nullptr;
}

ui::Document* CBrokerApp::ShowEventLog()
{
    if (ui::Document* open = FindEventLog()) {
        ActivateDocument(open);
        return open;
    }
    return openers_.tables ? openers_.tables->OpenEventLog() : nullptr;
}

void CBrokerApp::BringUpEventLog()
{
    // A record comes while the trader works in a window, often an order
    // window that stays open after a send: the journal shows itself without
    // covering that window or taking its keys, so that his next click or key
    // goes where he means it to.
    ui::BehindTheTradersWindow behind(frame_ ? frame_->MdiArea() : nullptr);
    if (ui::Document* journal = FindEventLog())
        if (ui::ChildFrame* shown = journal->GetFrame(); shown && shown->IsFrameMinimized()) shown->RestoreFrame();
    ShowEventLog();
}

// Keeps to a single news window: the first one not closing is activated, and a new one is opened
// only when there is none.
ui::Document* CBrokerApp::ShowNewsWindow()
{
    ui::DocTemplate* t = GetTemplate(TemplateKind::News);
    if (!t || !frame_) return nullptr;
    if (ui::Document* open = FirstOpen(t)) {
        ActivateDocument(open);
        return open;
    }
    return t->OpenNew(*frame_);
}

// Opens or activates the news window and puts the text into its view. If the window or the view is
// not there, the text is dropped.
void CBrokerApp::ShowNewsText(const std::string& text, const std::string& extra)
{
    auto* news = dynamic_cast<CNewsDoc*>(ShowNewsWindow());
    if (CNewsEditView* view = news ? news->GetView() : nullptr) view->ShowNewsText(text, extra);
}

// Does nothing while the extra-account window is open, so a second one is not opened.
void CBrokerApp::OnShowSelectAccount()
{
    if (!openers_.tables || openers_.tables->IsExtraAccountWindowOpen()) return;
    openers_.tables->ShowExtraAccountWindow();
}

ui::DocTemplate* CBrokerApp::GetMembersPositionsTemplate() { return GetLazyTemplate(kMembersPositionsView); }
ui::DocTemplate* CBrokerApp::GetUploadPositionsTemplate() { return GetLazyTemplate(kUploadPositionsView); }

// With activate set, an open form that has a view is reused and its title stays as it was;
// otherwise a new form is opened. The result is the form's first view, or null when there is no
// template, frame, document or view.
ui::View* CBrokerApp::OpenMembersPositionsForm(ui::DocTemplate* form, const std::string& title, bool activate)
{
    if (!form || !frame_) return nullptr;
    if (ui::Document* open = activate ? FirstOpen(form) : nullptr; open && !open->GetViews().empty()) {
        ActivateDocument(open);
        return open->GetViews().front();
    }
    ui::Document* doc = form->OpenNew(*frame_);
    if (!doc || doc->GetViews().empty()) return nullptr;
    doc->SetTitle(title);
    return doc->GetViews().front();
}

// Copies the Config folder into KESTRA_CONFIG under the temporary folder and returns false at the
// first step that fails. Failures of the file calls come back through ec.
bool CBrokerApp::BackupConfigFolder()
{
    std::error_code ec;
    const std::filesystem::path source = programFolder_ / "Config";
    if (!std::filesystem::is_directory(source, ec)) return false;
    auto temp = platform::TempFolder();
    if (!temp) return false;
    const std::filesystem::path target = *temp / "KESTRA_CONFIG";
    std::filesystem::create_directories(target, ec);
    if (ec) return false;
    // Copies subfolders too and replaces files left by an earlier backup. Files in the target that
    // the source no longer has are not removed.
    std::filesystem::copy(source, target,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    return !ec;
}

// Charts come before tables, and the cascade and tile layouts depend on this order. Only documents
// with a frame that are not closing are listed, so each one can be placed.
std::vector<ui::Document*> CBrokerApp::ChartAndTableDocuments() const
{
    std::vector<ui::Document*> out;
    for (TemplateKind kind : {TemplateKind::Charts, TemplateKind::Tables})
        if (ui::DocTemplate* t = GetTemplate(kind))
            for (ui::Document* d : t->Documents())
                if (!d->IsClosing() && d->GetFrame()) out.push_back(d);
    return out;
}

}  // namespace kestra::shell
