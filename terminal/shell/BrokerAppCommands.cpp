// The application's global commands: registration of every command's
// handler and rule, and the handlers that are not window services.
#include <QAction>
#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <filesystem>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/shell/AboutDlg.h"
#include "terminal/shell/AppMenus.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/MetaStockHooks.h"
#include "terminal/shell/OwnerDrawMenu.h"
#include "terminal/shell/ShellOrderForms.h"
#include "terminal/shell/WindowRules.h"

namespace kestra::shell {
namespace {

// Reads a session variable for callers that may have no session. A null session gives an empty
// string, so the context below can treat "no session" and "variable not set" the same way.
std::string SessionVariable(ISession* session, std::string_view name)
{
    return session ? session->Variable(name) : std::string();
}

}  // namespace

// Gathers what the command rules look at into one value: login state, role and rights, market
// variables, settings, open windows. Fields whose source is null keep the defaults of
// CommandContext. It is built anew on each call, so a caller that needs consistent answers takes
// it once and passes it on.
CommandContext CBrokerApp::GetCommandContext() const
{
    CommandContext c;
    c.loggedIn = loggedIn_;
    IDataStore* data = dataStore_.get();
    ISession* session = data ? data->Session() : nullptr;
    c.hasSession = session != nullptr;
    if (session) {
        c.role = session->RoleCode();
        c.rights = session->Rights();
        c.subBroker = session->IsSubBroker();
    }
    c.marketMode = kestra::AtoI(SessionVariable(session, "MicexMarket"));
    c.derivativesFirm = SessionVariable(session, "MicexDerivativesFirmID");
    c.interfaceVersion = SVersion::Parse(SessionVariable(session, "MicexInterface"));
    c.grainMode = SessionVariable(session, "Zerno") == "1";
    if (const ISettingsStore* s = settings_.get()) {
        c.repo = s->HasRepoAccess();
        c.rtsAvailable = s->IsRtsAvailable();
        c.fortsAvailable = s->IsFortsAvailable();
        c.accountType = s->GetAccountType();
        c.onlyActiveOrders = s->OnlyActiveOrders();
        c.currentProfile = s->CurrentProfile();
    }
    c.extraAccountOpen = openers_.tables && openers_.tables->IsExtraAccountWindowOpen();
    // Counts only what ChartAndTableDocuments returns, so a window that is already closing or has
    // no frame does not count.
    c.chartAndTableWindows = static_cast<int>(ChartAndTableDocuments().size());
    // The callback holds the bare store pointer and asks for the count when called, not when the
    // context is made. The context must therefore not be kept longer than the data store. Without
    // a store the callback stays unset.
    if (data) c.rowCount = [data](std::string_view table) { return data->RowCount(table); };
    // The kinds the order forms' kind lists offer, as they offer them now.
    // The grain market's kinds are none of theirs: their own form serves
    // them in the grain mode.
    c.kindOffered = [this](int kind) {
        // Kinds 31, 32 and 33 are answered before any list is built. Kind 32 returns true here,
        // while kind 34 goes on to the search in the offered kinds.
        if (kind >= 31 && kind <= 33) return true;
        // The order services take a non-const application, while this method is const; the cast
        // bridges the two. The list is computed on every call, so asking about many kinds repeats
        // that work.
        ShellOrderServices services(const_cast<CBrokerApp&>(*this));
        const std::vector<int> offered = orders::OfferedKinds(orders::OfferContextFrom(services));
        return std::find(offered.begin(), offered.end(), kind) != offered.end();
    };
    return c;
}

// A service supplied in parts_ wins. Otherwise the Qt one is made on first use and kept in
// ownShell_, so later calls return the same object. FileDialogs and Printer follow the same
// pattern.
ui::ShellService& CBrokerApp::Shell()
{
    if (parts_.shell) return *parts_.shell;
    if (!ownShell_) ownShell_ = std::make_unique<ui::QtShellService>();
    return *ownShell_;
}

// Hands out a reference to the supplied dialog service or to one the application creates once and
// owns; callers must not delete it.
ui::FileDialogService& CBrokerApp::FileDialogs()
{
    if (parts_.fileDialogs) return *parts_.fileDialogs;
    if (!ownFileDialogs_) ownFileDialogs_ = std::make_unique<ui::QtFileDialogService>();
    return *ownFileDialogs_;
}

// Chooses the supplied print service first and makes the Qt one only when printing is first asked
// for.
ui::PrintService& CBrokerApp::Printer()
{
    if (parts_.printer) return *parts_.printer;
    if (!ownPrinter_) ownPrinter_ = std::make_unique<ui::QtPrintService>();
    return *ownPrinter_;
}

// The frame's own box service comes first, and the choice is made at each call. Before the frame
// exists a message goes through parts_ or the application's own service; once it exists, through
// the frame. Callers should ask again each time instead of keeping the reference.
ui::MessageBoxService& CBrokerApp::Boxes()
{
    if (frame_) return frame_->Boxes();
    if (parts_.messageBoxes) return *parts_.messageBoxes;
    if (!ownBoxes_) ownBoxes_ = std::make_unique<ui::QtMessageBoxService>();
    return *ownBoxes_;
}

// Binds command ids to their rules and handlers. The lambdas capture the application and read
// settings_, loginFlow_ and the openers when the command runs, so a service that is absent then
// makes the command do nothing instead of failing.
void CBrokerApp::RegisterAppCommands()
{
    // Every rule reads one context snapshot, taken when the rule runs.
    auto rule = [this](ui::CmdUI& ui) { ui = EvaluateCommand(ui.id, GetCommandContext()); };
    // Only table entries marked with a rule get an update handler here; the new-order commands get
    // theirs in RegisterNewOrderCommands.
    for (const AppCommandDef& def : AppCommandTable())
        if (def.rule) OnUpdate(def.id, rule);

    // Returns the current pointer at each call. Capturing openers_.tables itself would freeze the
    // value it has during registration.
    auto tables = [this] { return openers_.tables; };
    OnCommand(cmd::kReconnect, [this] {
        if (loginFlow_) loginFlow_->Reconnect();
    });
    OnCommand(cmd::kDisconnect, [this] {
        if (loginFlow_) loginFlow_->Disconnect();
    });
    OnCommand(cmd::kSelectServer, [this] {
        if (loginFlow_) loginFlow_->SelectServer();
    });
    OnCommand(cmd::kCheckUpdate, [this] { OnCheckUpdate(); });
    OnCommand(cmd::kUpdatePage, [this] { OnUpdatePage(); });
    OnCommand(cmd::kHelp, [this] { OnHelp(); });
    OnCommand(cmd::kAbout, [this] { OnAbout(); });
    OnCommand(cmd::kAboutToo, [this] { OnAbout(); });
    OnCommand(cmd::kWebSite, [this] {
        if (settings_) settings_->ShowWebHelp(5);
    });

    OnCommand(cmd::kMessages, [this] { ShowTableWindow("MESSAGES"); });
    // A double click on the status bar's envelope icon opens the server messages.
    OnCommand(CMainFrame::kIconControlBase + CMainFrame::kPaneEnvelope, [this] { ShowTableWindow("MESSAGES"); });
    OnCommand(cmd::kUserMessages, [this] { ShowTableWindow("USERMESSAGES"); });
    OnCommand(cmd::kNews, [this] { ShowTableWindow("NEWS"); });
    OnCommand(cmd::kEventLog, [this] { ShowEventLog(); });
    OnCommand(cmd::kOpenTables, [tables] {
        if (auto* t = tables()) t->ShowOpenTables();
    });
    OnCommand(cmd::kSelectAccount, [this] { OnShowSelectAccount(); });
    OnCommand(cmd::kChatMessage, [this] {
        if (openers_.dialogs) openers_.dialogs->ShowChatMessage({});
    });
    // Flips the stored flag first and then has the store apply the table settings again, so that
    // the second step works with the new value. Without a data store only the setting changes.
    OnCommand(cmd::kOnlyActiveOrders, [this] {
        if (!settings_) return;
        settings_->SetOnlyActiveOrders(!settings_->OnlyActiveOrders());
        if (dataStore_) dataStore_->ReapplyTableSettings();
    });
    OnCommand(cmd::kCloseAll, [this] { OnCloseAll(); });
    OnCommand(cmd::kCloseAllToo, [this] { OnCloseAll(); });
    OnCommand(cmd::kCascade, [this] { OnCascade(); });
    OnCommand(cmd::kTile, [this] { OnTile(); });
    // One handler serves the whole id range and receives the id, which OnChartByMarket turns into
    // a market.
    OnCommandRange(cmd::kChartStock, cmd::kChartDerivatives, [this](unsigned id) { OnChartByMarket(id); });
    OnCommand(cmd::kChangePosition, [this] { OnOpenMembersForm(cmd::kChangePosition); });
    OnCommand(cmd::kUploadPositions, [this] { OnOpenMembersForm(cmd::kUploadPositions); });
    OnCommand(cmd::kUploadLimits, [this] { OnOpenMembersForm(cmd::kUploadLimits); });

    OnCommand(cmd::kFilterAccounts, [this] { OnAccountsFilter(); });
    // The number names the market of the filter: 0 here, 2 for the RTS commands and 1 for the
    // FORTS commands below. The main accounts filter goes through OnAccountsFilter instead,
    // because it also needs the user's role.
    OnCommand(cmd::kFilterSecurities, [tables] {
        if (auto* t = tables()) t->ShowSecuritiesFilter(0);
    });
    OnCommand(cmd::kFilterRtsAccounts, [tables] {
        if (auto* t = tables()) t->ShowAccountsFilter(2, false);
    });
    OnCommand(cmd::kFilterRtsSecurities, [tables] {
        if (auto* t = tables()) t->ShowSecuritiesFilter(2);
    });
    OnCommand(cmd::kFilterFortsAccounts, [tables] {
        if (auto* t = tables()) t->ShowAccountsFilter(1, false);
    });
    OnCommand(cmd::kFilterFortsSecurities, [tables] {
        if (auto* t = tables()) t->ShowSecuritiesFilter(1);
    });
    OnCommand(cmd::kAccountGroups, [tables] {
        if (auto* t = tables()) t->ShowAccountGroups();
    });

    OnCommand(cmd::kSettings, [this] {
        if (openers_.settings) openers_.settings->ShowSettings(SettingsPage::Connection);
    });
    OnCommand(cmd::kSaveSettings, [this] {
        if (settings_) settings_->SaveMainSettings();
    });
    // The id is passed on because it tells which profile was chosen; ProfileForCommand does the
    // mapping.
    OnCommandRange(cmd::kProfileFirst, cmd::kProfileLast, [this](unsigned id) { OnSwitchProfile(id); });
    OnCommand(cmd::kExportList, [this] {
        if (metaStockWindows_) metaStockWindows_->ShowExportList();
    });
    OnCommand(cmd::kExportAdd, [this] {
        if (metaStockWindows_) metaStockWindows_->ShowExportAddSecurity();
    });
    OnCommand(cmd::kExportStartAll, [this] { OnExportStartAll(); });
    OnCommand(cmd::kExportStopAll, [this] { OnExportStopAll(); });
    OnCommand(cmd::kExportSettings, [this] {
        if (openers_.settings) openers_.settings->ShowSettings(SettingsPage::MetaStockExport);
    });
    OnCommand(cmd::kAlerts, [this] {
        if (openers_.alerts) openers_.alerts->ShowAlertRules();
    });
    OnCommand(cmd::kSms, [this] {
        if (openers_.alerts) openers_.alerts->ShowSmsNotifications();
    });
    OnCommand(cmd::kImportOrders, [this] { OnImportOrders(); });
    // Needs an active child window as well as the order service; with no window active the command
    // does nothing.
    OnCommand(cmd::kTestOrders, [this] {
        if (openers_.orders && frame_ && frame_->ActiveChild()) openers_.orders->ShowTestOrders();
    });
    // Has a handler that deliberately does nothing, so the id counts as handled.
    OnCommand(cmd::kEmpty, [] {});
    // The table menu's own tables.
    OnCommand(cmd::kStopOrdersTable, [this] { ShowTableWindow("STOPORDERS"); });
    OnCommand(cmd::kRtsSecuritiesTable, [this] { ShowTableWindow("ISSUE"); });
    OnCommand(cmd::kLimitsTable, [this] { ShowTableWindow("LIMITS"); });
    OnCommand(cmd::kOffSystemOrdersTable, [this] { ShowTableWindow("SHNEGDEALS"); });
    // The account's positions, orders and trades, narrowed by the client
    // chosen in the extra-account window.
    OnCommand(cmd::kAccountTables, [this] {
        for (std::string_view table : {"MEMBERSPOSITIONS", "SHORDERS", "DEALS_TIME"})
            ShowTableWindow(table);
    });
    OnCommand(cmd::kOrderPocket, [this] {
        if (openers_.orders) openers_.orders->ShowOrderPocket();
    });

    RegisterNewOrderCommands();
}

// Gives every entry of the new-order table both a rule and a handler. The rule and OnNewOrder each
// take a fresh context, so what was enabled when a menu was drawn is decided again when the
// command runs.
void CBrokerApp::RegisterNewOrderCommands()
{
    auto rule = [this](ui::CmdUI& ui) { ui = EvaluateCommand(ui.id, GetCommandContext()); };
    for (const NewOrderDef& def : NewOrderTable()) {
        OnUpdate(def.id, rule);
        // The id is copied into the lambda, since def is only a loop reference and the handler
        // runs long after the loop has ended.
        OnCommand(def.id, [this, id = def.id] { OnNewOrder(id); });
    }
}

// Asks ResolveNewOrder what the id means in the present state: show the pop-up of order kinds,
// open a form, or do nothing. The form path creates a draft, sets its kind, fills it from the
// table row and offers it to the form opener.
void CBrokerApp::OnNewOrder(unsigned id)
{
    NewOrderAction action = ResolveNewOrder(id, GetCommandContext());
    if (action.what == NewOrderAction::Kind::Popup) {
        ShowNewOrderPopup();
        return;
    }
    if (action.what != NewOrderAction::Kind::Open || !openers_.orders) return;
    // The order is the command's until a form takes it: without a form it goes with the command.
    std::unique_ptr<IOrderDraft> order = openers_.orders->NewOrder();
    if (!order) return;
    // Without a kind from the resolver the draft keeps the action and kind that NewOrder gave it.
    // With one, the action is set to 0 and the kind is set before the row fills the draft.
    if (action.kind) {
        order->SetAction(0);
        order->SetKind(*action.kind);
    }
    order->FillFromTableRow();
    openers_.orders->OpenOrderForm(order);
}

// Opens the menu at the mouse pointer. QCursor::pos is already in screen coordinates, which is
// what TrackPopupMenu expects.
void CBrokerApp::ShowNewOrderPopup()
{
    QPoint at = QCursor::pos();
    TrackPopupMenu(NewStopOrderPopup(), at.x(), at.y());
}

// Runs the pop-up for the active child window, or for the frame when there is none, and then
// executes the chosen command there. RunPopupMenu only reports the choice; the execution is here.
void CBrokerApp::TrackPopupMenu(const ui::MenuDef& def, int screenX, int screenY)
{
    if (!frame_) return;
    // Events run while the menu is open: a window may come up or close, and
    // what the rules looked at may change. The chosen command goes to the
    // window whose menu it was, and only while its rule still enables it, as
    // a key's command does.
    QPointer<ui::ChildFrame> owner = frame_->ActiveChild();
    // Remembers that there was a window at all. The QPointer becomes null when the window is
    // destroyed, so null alone could mean either case: with no window from the start the command
    // still goes to the frame, but with a window that closed under the menu it is dropped.
    const bool forChild = owner != nullptr;
    const unsigned chosen = RunPopupMenu(def, screenX, screenY, owner);
    // A result of 0 means nothing was chosen. The frame is tested again because the modal loop has
    // run since the first test.
    if (chosen == 0 || !frame_ || (forChild && !owner)) return;
    if (!frame_->UpdateCommandIn(owner, chosen).enabled) return;
    frame_->ExecuteCommandIn(owner, chosen);
}

// Shows the menu modally and returns the chosen id, or 0 without a frame. It executes nothing, so
// a caller can check the state again before acting on the answer.
unsigned CBrokerApp::RunPopupMenu(const ui::MenuDef& def, int screenX, int screenY, ui::ChildFrame* owner)
{
    if (!frame_) return 0;
    // The pop-up's items are its own, brought up to date by the rules of the
    // owner's chain. Keys are the frame's and do not depend on pop-ups.
    QPointer<ui::ChildFrame> child = owner;
    QMenu menu(frame_.get());
    // The order matters: the items must exist before their rules can update them, and the
    // owner-draw preparation comes last, on the finished menu.
    ui::BuildPopupMenu(menu, def);
    ui::UpdatePopupMenu(menu, [this, child](unsigned id) { return frame_->UpdateCommandIn(child, id); });
    PrepareOwnerDrawMenu(&menu);
    return ui::ModalRunner::Modal(menu, QPoint(screenX, screenY));
}

// Builds only the definition of a table's context menu; showing it is left to the caller. Without
// an alerts service no table counts as a spectator table.
ui::MenuDef CBrokerApp::TablePopupMenuFor(std::string_view table) const
{
    IAlertWindows* alerts = openers_.alerts;
    return CreateTablePopupMenu(table, GetCommandContext(),
                                [alerts](std::string_view t) { return alerts && alerts->IsSpectatorTable(t); });
}

ui::MenuDef CBrokerApp::ChartPopupMenuFor() const { return CreateChartPopupMenu(GetCommandContext()); }

// Closes the documents of the table, chart and news templates only. Windows of other templates,
// such as the grain companions and the members-positions forms, stay open. A template that does
// not exist is skipped.
void CBrokerApp::OnCloseAll()
{
    for (TemplateKind kind : {TemplateKind::Tables, TemplateKind::Charts, TemplateKind::News})
        if (ui::DocTemplate* t = GetTemplate(kind)) t->CloseAllDocuments();
}

namespace {

// A maximised or minimised window cannot take its place in the layout: it
// is restored first.
void PlaceFrames(const std::vector<ui::Document*>& docs, const std::vector<WinRect>& rects)
{
    // Documents and rectangles are paired by index, and the loop ends with the shorter list. With
    // five documents and four rectangles the fifth window stays where it is.
    for (std::size_t i = 0; i < docs.size() && i < rects.size(); ++i) {
        ui::ChildFrame* frame = docs[i]->GetFrame();
        // A document without a frame is passed over, but its rectangle is not given to the next
        // one.
        if (!frame) continue;
        if (frame->isMaximized() || frame->IsFrameMinimized()) frame->RestoreFrame();
        frame->setGeometry(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        // Raising in list order leaves the last window on top, so the stacking matches the order
        // of the layout.
        frame->raise();
    }
}

}  // namespace

// Lays out charts and tables, charts first, in the order ChartAndTableDocuments returns them. News
// windows and forms are not moved.
void CBrokerApp::OnCascade()
{
    if (!frame_) return;
    auto docs = ChartAndTableDocuments();
    const QSize client = frame_->ClientAreaSize();
    PlaceFrames(docs, CascadeLayout(client.width(), client.height(), static_cast<int>(docs.size())));
}

// Takes the same windows in the same order as OnCascade and differs only in the layout function.
void CBrokerApp::OnTile()
{
    if (!frame_) return;
    auto docs = ChartAndTableDocuments();
    const QSize client = frame_->ClientAreaSize();
    PlaceFrames(docs, TileLayout(client.width(), client.height(), static_cast<int>(docs.size())));
}

void CBrokerApp::OnHelp()
{
    // The help file opens in the desktop's own viewer, which this program
    // cannot find among its windows: each command asks the desktop again.
    std::filesystem::path path = programFolder_ / std::string(kHelpFileName);
    std::error_code ec;
    // The error_code form does not throw: a path that cannot be examined is reported to the user
    // as a file not found.
    if (!std::filesystem::exists(path, ec)) {
        Boxes().Show(FormatStr(W("Файл справки %s не найден").c_str(), platform::PathText(path).c_str()), {},
                     ui::MbIcon::Error);
        return;
    }
    Shell().OpenFile(platform::PathText(path));
}

// Opens the update page that the server names in SetupUrl. No session, no address and a failed
// start of the browser each end in a message of their own.
void CBrokerApp::OnUpdatePage()
{
    ISession* session = dataStore_ ? dataStore_->Session() : nullptr;
    if (!session) {
        Boxes().Show(W("Соединений с сервером не установлено!!!"), {}, ui::MbIcon::Error);
        return;
    }
    std::string url = session->Variable("SetupUrl");
    if (url.empty()) {
        Boxes().Show(W("На сервере не указана страница\nзагрузки обновлений!!!"), {}, ui::MbIcon::Error);
        return;
    }
    // Only web addresses go to the browser: the server names the page.
    if (!ui::IsWebAddress(url) || !Shell().OpenUrl(url))
        Boxes().Show(W("Невозможно запустить браузер!!!"), {}, ui::MbIcon::Error);
}

// Without a session this returns silently, unlike OnUpdatePage. A message appears only when
// CheckForUpdate returns false; on true nothing more is done here.
void CBrokerApp::OnCheckUpdate()
{
    ISession* session = dataStore_ ? dataStore_->Session() : nullptr;
    if (!session) return;
    if (!session->CheckForUpdate()) Boxes().Show(W("Обновления отсутствуют"), {}, ui::MbIcon::Information);
}

// Serves both About commands. It works without a session or settings: the session pointer is
// passed on as null, and the version and web address become empty strings.
void CBrokerApp::OnAbout()
{
    ISession* session = dataStore_ ? dataStore_->Session() : nullptr;
    AboutFields fields =
        MakeAboutFields(session, GetUserRoleName(), settings_ ? settings_->ProductVersion() : std::string(),
                        settings_ ? settings_->WebPageAddress(5) : std::string());
    CAboutDlg dlg(std::move(fields), &Shell(), frame_.get());
    dlg.DoModal();
}

// Lets the user pick an instrument from the market's table and shows its chart. An unknown id, a
// missing chart service or a cancelled choice ends the command quietly.
void CBrokerApp::OnChartByMarket(unsigned id)
{
    auto market = ChartMarketForCommand(id);
    if (!market || !openers_.charts) return;
    auto choice = openers_.charts->ChooseInstrument(market->table);
    if (!choice) return;
    // Created after the choice, so the wait cursor does not cover the instrument dialog; it lasts
    // until the method returns.
    ui::WaitCursor wait;
    // The chart key is board, code and suffix joined without separators: "AB", "CD" and "E" would
    // give "ABCDE". ShowChart compares this whole key with the open charts, so the parts and their
    // order must stay the same for an open chart to be found again.
    ShowChart(choice->board + choice->code + std::string(market->suffix));
}

// Maps the id to a profile and switches the settings to it. An id outside the mapping changes
// nothing.
void CBrokerApp::OnSwitchProfile(unsigned id)
{
    auto profile = ProfileForCommand(id);
    if (!profile || !settings_) return;
    // Raised only around the call, so code that runs within SwitchProfile can tell that a profile
    // switch is under way.
    profileSwitch_ = true;
    settings_->SwitchProfile(*profile);
    profileSwitch_ = false;
}

// The right is tested in the handler too, before the dialog opens: a user with OnlyConfirmRecv
// never gets to choose a file. A cancelled dialog gives no path and nothing is imported.
void CBrokerApp::OnImportOrders()
{
    const UserRights* rights = GetUserRights();
    if (HasRight(rights, UserRight::OnlyConfirmRecv) || !openers_.orders) return;
    ui::FileDialogRequest request;
    request.defaultExt = "txt";
    // The filter is a list of text and pattern pairs separated by "|" and ended by "||"; several
    // patterns within a pair are separated by ";".
    request.filter = W("Стандартные файлы импорта (*.txt;*.tri;*.fli)|*.txt;*.tri;*.fli|Все файлы (*.*)|*.*||");
    if (auto path = FileDialogs().Choose(request, frame_.get())) openers_.orders->ImportOrders(*path);
}

void CBrokerApp::OnExportStartAll()
{
    int answer = Boxes().Show(
        W("Экспортировать в MetaStock уже загруженные данные? (для всех инструментов)\n\n(нет - экспортирование по "
          "мере загрузки, загруженные к данному моменту данные не экспортируются)"),
        {}, ui::MbIcon::Question, ui::MbButtons::YesNoCancel);
    // Only Cancel stops the command. No still starts the exports, but passes false, so the data
    // already loaded is left out; Yes passes true and includes it.
    if (answer == ui::IDCANCEL || !metaStockWindows_) return;
    metaStockWindows_->StartAllExports(answer == ui::IDYES);
}

void CBrokerApp::OnExportStopAll()
{
    int answer = Boxes().Show(W("Прекратить экспорт в MetaStock (для всех инструментов)?\n\n(возобновить экспорт с "
                                "места прерывания будет невозможно)"),
                              {}, ui::MbIcon::Question, ui::MbButtons::YesNo);
    // Anything but an explicit Yes leaves the exports running, because the question warns that a
    // stopped export cannot be resumed from where it broke off.
    if (answer == ui::IDYES && metaStockWindows_) metaStockWindows_->StopAllExports();
}

// Opens the accounts filter for market 0 and tells it whether the user's role code is "BROKR".
// With no session the flag is false.
void CBrokerApp::OnAccountsFilter()
{
    if (!openers_.tables) return;
    ISession* session = dataStore_ ? dataStore_->Session() : nullptr;
    bool broker = session && session->RoleCode() == "BROKR";
    openers_.tables->ShowAccountsFilter(0, broker);
}

// Three commands share two forms: changing positions has its own, and the two uploads use the same
// template with different titles.
void CBrokerApp::OnOpenMembersForm(unsigned id)
{
    if (id == cmd::kChangePosition) {
        OpenMembersPositionsForm(GetMembersPositionsTemplate(), W("Изменение позиций пользователя"), true);
        return;
    }
    bool limits = id == cmd::kUploadLimits;
    ui::View* view = OpenMembersPositionsForm(
        GetUploadPositionsTemplate(),
        limits ? W("Срочный рынок - Загрузка ограничений") : W("Загрузка позиций пользователей"), true);
    // Only the limits command switches the form's mode. The cast gives null both when no view was
    // opened and when the view is of another type, so either case is skipped.
    if (limits)
        if (auto* upload = dynamic_cast<IUploadPositionsView*>(view)) upload->SetLimitsMode(true);
}

// Starts from freshly built menu definitions, because ApplyRightsToMenus edits them in place.
// Reusing the old ones would carry over what earlier rights had changed.
void CBrokerApp::RebuildAppMenus()
{
    mainMenu_ = MainMenu();
    documentMenu_ = DocumentMenu();
    CommandContext ctx = GetCommandContext();
    ApplyRightsToMenus({&mainMenu_, &documentMenu_}, ctx);
    // Forced, because the menus' content has changed even when the frame is still showing the same
    // one of the two.
    ShowFrameMenu(true);
}

// Shows the document menu while there is a current child window and the main menu otherwise.
// Unless forced, it returns early when the right menu is already up, so repeated calls do not
// rebuild the menu bar.
void CBrokerApp::ShowFrameMenu(bool force)
{
    if (!frame_) return;
    // Qt keeps the current subwindow while the application is inactive, whereas the active one
    // becomes null. Using the current one keeps the menu from changing when the user moves to
    // another program.
    bool document = frame_->MdiArea()->currentSubWindow() != nullptr;
    if (!force && document == documentMenuShown_) return;
    documentMenuShown_ = document;
    frame_->SetMenu(document ? documentMenu_ : mainMenu_);
    // SetMenu comes first, since the owner-draw preparation must reach the menus now in the bar.
    // Entries that have no submenu are skipped.
    for (QAction* a : frame_->menuBar()->actions())
        if (QMenu* m = a->menu()) PrepareOwnerDrawMenu(m);
}

}  // namespace kestra::shell
