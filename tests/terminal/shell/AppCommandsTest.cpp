/*
 * Runs the application object with fake services and windows, and checks what its commands do from
 * the main frame down. The CommandsApp fixture passes the fakes in through BrokerAppParts, starts
 * the application, then installs the fake window openers, which need its templates and main frame.
 * A test changes the session, settings or rows, runs a command id and reads what the fakes
 * recorded. Fake table and chart windows are opened through the application's own templates, so
 * lookup, layout and closing work on real documents. The remaining tests check the about box and
 * the owner-drawn menus, partly by pixel.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

#include "platform/Cp1251.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/MenuDef.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/AboutDlg.h"
#include "terminal/shell/AppMenus.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/DisplayControls.h"
#include "terminal/shell/MetaStockHooks.h"
#include "terminal/shell/OwnerDrawMenu.h"
#include "terminal/shell/WindowRules.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/shell/ShellFakes.h"

namespace {

using namespace kestra::shell;
using namespace kestra::shell::testing;
namespace ui = kestra::ui;

// Handling one event can post another, so a single pass may leave work behind. The fixed number of
// rounds also ends when events keep posting new ones.
void Pump()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The factory makes the document without arguments, so FakeTables fills in the name after opening
// it.
struct TableDoc : ui::Document, ITableDocument {
    std::string name;
    bool journal = false;
    std::string TableName() const override { return name; }
    bool IsEventJournal() const override { return journal; }
};

struct ChartDoc : ui::Document, IChartDocument {
    std::string name;
    std::string ChartName() const override { return name; }
};

// The document type given here is what the fakes cast to after opening a window; the template
// registered for a kind and the cast in the matching fake have to agree.
template <class Doc>
std::unique_ptr<ui::DocTemplate> TemplateOf()
{
    ui::DocTemplate::Factories f;
    f.document = [] { return std::make_unique<Doc>(); };
    f.view = [] { return new ui::View; };
    return std::make_unique<ui::DocTemplate>(kDocTemplateResource, std::move(f));
}

class VarSession : public FakeSession {
public:
    // A name that was not set reads as an empty string, so a test sets just the variables its
    // command looks at, such as MicexMarket or Zerno.
    std::string Variable(std::string_view name) const override
    {
        auto it = vars.find(std::string(name));
        return it == vars.end() ? std::string() : it->second;
    }
    std::string UserName() const override { return user; }
    // Counts the call and returns the scripted answer; true stands for an update check that has
    // already told the user something.
    bool CheckForUpdate() override
    {
        ++checks;
        return reports;
    }
    std::map<std::string, std::string> vars;
    std::string user;
    int checks = 0;
    bool reports = false;
};

// Tables without an entry are empty, so commands that need rows stay grey until a test adds some.
class RowsData : public FakeDataStore {
public:
    int RowCount(std::string_view t) const override
    {
        auto it = rows.find(std::string(t));
        return it == rows.end() ? 0 : it->second;
    }
    std::map<std::string, int> rows;
};

class FlagSettings : public FakeSettingsStore {
public:
    bool IsRtsAvailable() const override { return rts; }
    std::string ProductVersion() const override { return "5.2.0.1"; }
    bool HasRepoAccess() const override { return true; }
    // Off by default, so the guard on RTS tables is active until a test turns this on.
    bool rts = false;
};

// Records requests and opens a document for them. The application keeps a raw pointer to this
// object, so it has to outlive the application; TearDown destroys the application first.
class FakeTables : public ITableWindows {
public:
    explicit FakeTables(CBrokerApp& app) : app_(app) {}
    ui::Document* OpenTableWindow(const TableWindowRequest& r) override
    {
        opened.push_back(r);
        return Open(r.tableName);
    }
    ui::Document* OpenTableCopyWindow(const TableCopyRequest& r) override
    {
        // The request is recorded before the source is checked, so a refused copy is counted as
        // well. A null result plays the case where the source table is not open.
        copies.push_back(r);
        return sourceOpen ? Open(r.name) : nullptr;
    }
    // Opens a fresh journal on each call. If the application failed to find the one already open,
    // the counter would go above one.
    ui::Document* OpenEventLog() override
    {
        ++eventLogs;
        auto* d = static_cast<TableDoc*>(Open("journal"));
        d->journal = true;
        return d;
    }
    std::optional<int> AskHistoryInterval() override { return interval; }
    void ShowOpenTables() override {}
    void ShowSearchResults(const std::vector<FoundInstrument>&) override {}
    bool OpenInstrumentWindow(std::string_view, std::string_view, int) override { return false; }
    void ShowAccountsFilter(int market, bool broker) override { filters.push_back(market * 10 + broker); }
    void ShowSecuritiesFilter(int market) override { filters.push_back(100 + market); }
    void ShowAccountGroups() override {}
    bool IsExtraAccountWindowOpen() const override { return extraOpen; }
    // Also marks the window as open, so the next query through IsExtraAccountWindowOpen sees it,
    // as it would with a real window.
    void ShowExtraAccountWindow() override
    {
        ++extraShown;
        extraOpen = true;
    }
    void RefreshExtraAccountWindow() override {}
    void CloseExtraAccountWindow() override { extraOpen = false; }
    void SaveExtraAccountPlacement() override {}
    void LinkWindows(ui::Document&, ui::Document&) override { ++links; }

    ui::Document* Open(const std::string& name)
    {
        // The cast holds because the fixture registers TemplateOf<TableDoc> for this kind. The
        // document gets its name afterwards and cannot be found by name until then.
        auto* d = static_cast<TableDoc*>(app_.GetTemplate(TemplateKind::Tables)->OpenNew(*app_.GetMainFrame()));
        d->name = name;
        return d;
    }

    std::vector<TableWindowRequest> opened;
    std::vector<TableCopyRequest> copies;
    std::vector<int> filters;
    bool sourceOpen = true, extraOpen = false;
    std::optional<int> interval;
    int eventLogs = 0, extraShown = 0, links = 0;

private:
    CBrokerApp& app_;
};

// Counts the drafts that exist now. Tests compare it before and after a command, because accepted
// drafts are kept in FakeOrders::taken.
int g_liveDrafts = 0;

class FakeOrders : public IOrderForms {
public:
    struct Draft : IOrderDraft {
        Draft() { ++g_liveDrafts; }
        ~Draft() override { --g_liveDrafts; }
        void SetKind(int k) override { kind = k; }
        void SetAction(int a) override { action = a; }
        void FillFromTableRow() override { filled = true; }
        // The action starts at -1 so that a command setting action 0 can be told from one that
        // sets none. Kind 0 is the default of an untouched draft.
        int kind = 0, action = -1;
        bool filled = false;
    };
    std::unique_ptr<IOrderDraft> NewOrder() override
    {
        ++made;
        return std::make_unique<Draft>();
    }
    // Takes the pointer by reference: on success the draft is moved into taken, on failure it
    // stays with the caller, whose pointer then destroys it.
    bool OpenOrderForm(std::unique_ptr<IOrderDraft>& order) override
    {
        auto* d = static_cast<Draft*>(order.get());
        // The order must have been filled from the table row before the form is asked for.
        EXPECT_TRUE(d->filled);
        if (!forms.count(d->kind)) return false;
        opened.push_back(d->kind);
        taken.push_back(std::move(order));
        return true;
    }
    void ImportOrders(const std::string& path) override { imports.push_back(path); }
    void ShowTestOrders() override { ++testOrders; }
    void ShowOrderPocket() override { ++pockets; }
    int testOrders = 0, pockets = 0;

    // The kinds that have a form. The set starts empty, so no order opens until a test lists its
    // kind.
    std::set<int> forms;
    std::vector<int> opened;
    std::vector<std::unique_ptr<IOrderDraft>> taken;
    std::vector<std::string> imports;
    int made = 0;
};

class FakeCharts : public IChartWindows {
public:
    explicit FakeCharts(CBrokerApp& app) : app_(app) {}
    // Returns whatever the test put in choice; the empty default means that no instrument was
    // chosen.
    std::optional<ChartChoice> ChooseInstrument(std::string_view table) override
    {
        tables.emplace_back(table);
        return choice;
    }
    ui::Document* OpenChart(const std::string& key) override
    {
        // The key is recorded even when the chart is then refused, so a test can see what was
        // asked for.
        keys.push_back(key);
        if (!bindable) return nullptr;
        auto* d = static_cast<ChartDoc*>(app_.GetTemplate(TemplateKind::Charts)->OpenNew(*app_.GetMainFrame()));
        d->name = key;
        return d;
    }

    std::optional<ChartChoice> choice;
    bool bindable = true;
    std::vector<std::string> tables, keys;

private:
    CBrokerApp& app_;
};

// Starts an application for each test, with no visible main window and no real dialogs. The raw
// pointers to settings, data and session refer to objects the application owns.
struct CommandsApp : ::testing::Test {
    void SetUp() override
    {
        oldDir = std::filesystem::current_path();
        // Done before the application is created, so paths taken from the current folder lie in
        // the test's own one. The help file test relies on this.
        std::filesystem::current_path(folder.path());
        BrokerAppParts parts;
        parts.installCrashHandler = false;
        parts.showMainWindow = false;
        parts.messageBoxes = &boxes;
        parts.shell = &shell;
        parts.fileDialogs = &files;
        parts.settingsStore = [this](const std::filesystem::path&) {
            auto s = std::make_unique<FlagSettings>();
            // Ownership goes to the application when the factory returns; the pointer kept here
            // lets a test change flags while the application runs.
            settings = s.get();
            return s;
        };
        parts.dataStore = [this] {
            auto d = std::make_unique<RowsData>();
            auto s = std::make_unique<VarSession>();
            // Valid as long as the data store holds its session. After data->session.reset() this
            // pointer dangles and must not be used.
            session = s.get();
            d->session = std::move(s);
            data = d.get();
            return d;
        };
        parts.docTemplate = [](const TemplateDesc& desc) -> std::unique_ptr<ui::DocTemplate> {
            if (desc.kind == TemplateKind::Tables) return TemplateOf<TableDoc>();
            if (desc.kind == TemplateKind::Charts) return TemplateOf<ChartDoc>();
            return MakeStandInTemplate(desc.document);
        };
        parts.lazyTemplate = [](std::string_view view) { return MakeStandInTemplate(view); };
        app = std::make_unique<CBrokerApp>(std::move(parts));
        std::string a0 = "ruzore";
        char* argv[] = {a0.data()};
        ASSERT_TRUE(app->InitInstance(1, argv));
        // Gives the window area a definite size large enough for the layout tests.
        app->GetMainFrame()->resize(1200, 900);
        // The fakes open windows through the application's templates and main frame, so they are
        // made after InitInstance.
        tables = std::make_unique<FakeTables>(*app);
        charts = std::make_unique<FakeCharts>(*app);
        app->SetWindowOpeners({tables.get(), &orders, charts.get(), nullptr, nullptr, nullptr});
        Pump();
    }
    void TearDown() override
    {
        // The application shuts down and is destroyed while the fakes it points to still exist.
        // The old folder is restored last, before the temporary one goes away with the fixture.
        app->ExitInstance();
        app.reset();
        std::filesystem::current_path(oldDir);
    }
    // True tells that the command was handled, not that it achieved something: help with a missing
    // file also returns true after showing its message.
    bool Run(unsigned id) { return app->GetMainFrame()->ExecuteCommand(id); }
    std::size_t DocsOf(TemplateKind k) { return app->GetTemplate(k)->Documents().size(); }

    kestra::test::TempDir folder;
    std::filesystem::path oldDir;
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeShellService shell;
    ui::testing::FakeFileDialogService files;
    FlagSettings* settings = nullptr;
    RowsData* data = nullptr;
    VarSession* session = nullptr;
    FakeOrders orders;
    std::unique_ptr<CBrokerApp> app;
    std::unique_ptr<FakeTables> tables;
    std::unique_ptr<FakeCharts> charts;
};

TEST_F(CommandsApp, CloseAllKeepsSettingsOrderAndGrainWindows)
{
    // Opens one document for each of the seven template kinds by casting 0 to 6. Three kinds must
    // be empty after closing and four must still have their document.
    for (int i = 0; i < 7; ++i)
        app->GetTemplate(static_cast<TemplateKind>(i))->OpenNew(*app->GetMainFrame());
    Pump();
    EXPECT_TRUE(Run(cmd::kCloseAll));
    Pump();
    for (TemplateKind k : {TemplateKind::Tables, TemplateKind::Charts, TemplateKind::News})
        EXPECT_EQ(DocsOf(k), 0u) << static_cast<int>(k);
    for (TemplateKind k :
         {TemplateKind::Settings, TemplateKind::Orders, TemplateKind::GrainBids, TemplateKind::GrainPurchase})
        EXPECT_EQ(DocsOf(k), 1u) << static_cast<int>(k);
}

TEST_F(CommandsApp, CascadePlacesChartsFirstThenTables)
{
    // With no chart or table window there is nothing to arrange and the command is grey; it
    // becomes available once the two windows are open.
    EXPECT_FALSE(app->GetMainFrame()->UpdateCommand(cmd::kCascade).enabled);
    ui::Document* t1 = tables->Open("ORDERS");
    ui::Document* c1 = charts->OpenChart("TQBRSBER");
    Pump();
    EXPECT_TRUE(app->GetMainFrame()->UpdateCommand(cmd::kCascade).enabled);
    // A maximised window is restored to take its place.
    t1->GetFrame()->showMaximized();
    EXPECT_TRUE(Run(cmd::kCascade));
    // The whole client area of the main window, scroll bars or not.
    const QSize client = app->GetMainFrame()->MdiArea()->contentsRect().size();
    auto expected = CascadeLayout(client.width(), client.height(), 2);
    // The chart was opened second but takes position 0, so the order of placing goes by kind and
    // not by age.
    EXPECT_EQ(c1->GetFrame()->geometry(), QRect(expected[0].x, expected[0].y, 300, 300));
    EXPECT_EQ(t1->GetFrame()->geometry(), QRect(expected[1].x, expected[1].y, 300, 300));
    EXPECT_FALSE(t1->GetFrame()->isMaximized());
    t1->GetFrame()->showMaximized();
    EXPECT_TRUE(Run(cmd::kTile));
    // The cell size is worked out from the client area less 10 pixels in each direction, for two
    // windows. The chart takes the first cell at the origin.
    int s = TileCellSize(client.width() - 10, client.height() - 10, 2);
    EXPECT_EQ(c1->GetFrame()->geometry(), QRect(0, 0, s, s));
    EXPECT_FALSE(t1->GetFrame()->isMaximized());
}

TEST_F(CommandsApp, MissingHelpFileIsReportedAndAPresentOneOpens)
{
    EXPECT_TRUE(Run(cmd::kHelp));
    ASSERT_EQ(boxes.calls.size(), 1u);
    // The file is looked for in the current folder, which is the fixture's temporary one, so it is
    // missing until the test writes it.
    const std::string path = (std::filesystem::current_path() / "kestra_broker.chm").string();
    EXPECT_EQ(boxes.calls[0].text, FormatStr(W("Файл справки %s не найден").c_str(), path.c_str()));
    EXPECT_EQ(boxes.calls[0].icon, ui::MbIcon::Error);
    EXPECT_TRUE(shell.files.empty());

    kestra::test::WriteFile(path, "help");
    EXPECT_TRUE(Run(cmd::kHelp));
    EXPECT_EQ(shell.files, std::vector<std::string>{path});
    // Still the one box from the first attempt: opening the file adds no message.
    EXPECT_EQ(boxes.calls.size(), 1u);
}

// An address is handed to the shell if its scheme is http or https in whatever case, as the HTTPS
// row shows. An empty address and another scheme lead to different messages, and in both cases
// nothing is opened.
TEST_F(CommandsApp, UpdatePageOpensOnlyWebAddresses)
{
    struct C {
        const char* url;
        bool opened;
        // Null means that no message box is expected for this address.
        const char* message;
    } cases[] = {
        {"", false, "На сервере не указана страница\nзагрузки обновлений!!!"},
        {"http://broker.test/setup", true, nullptr},
        {"HTTPS://broker.test/setup", true, nullptr},
        {"ftp://broker.test/setup.exe", false, "Невозможно запустить браузер!!!"},
        {"file:///etc/passwd", false, "Невозможно запустить браузер!!!"},
        {"javascript:alert(1)", false, "Невозможно запустить браузер!!!"},
    };
    for (const C& c : cases) {
        // The fakes collect over the whole test, so both lists are emptied before each address to
        // make the counts belong to it.
        boxes.calls.clear();
        shell.urls.clear();
        session->vars["SetupUrl"] = c.url;
        EXPECT_TRUE(Run(cmd::kUpdatePage));
        EXPECT_EQ(shell.urls.size(), c.opened ? 1u : 0u) << c.url;
        if (c.message) {
            ASSERT_EQ(boxes.calls.size(), 1u) << c.url;
            EXPECT_EQ(boxes.calls[0].text, W(c.message));
            EXPECT_EQ(boxes.calls[0].icon, ui::MbIcon::Error);
        } else {
            EXPECT_TRUE(boxes.calls.empty()) << c.url;
        }
    }
    boxes.calls.clear();
    // The session is destroyed here, so the test makes no further use of the raw session pointer.
    // Without a session the message is about the missing connection, not the address.
    data->session.reset();
    EXPECT_TRUE(Run(cmd::kUpdatePage));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Соединений с сервером не установлено!!!"));
}

// The box saying there are no updates appears when the session checked and reported nothing. If
// the session reported something itself, or if there is no session, the command stays silent.
TEST_F(CommandsApp, UpdateCheckSaysNothingNewOnlyWithASessionThatFoundNothing)
{
    EXPECT_TRUE(Run(cmd::kCheckUpdate));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Обновления отсутствуют"));
    EXPECT_EQ(boxes.calls[0].icon, ui::MbIcon::Information);
    session->reports = true;
    EXPECT_TRUE(Run(cmd::kCheckUpdate));
    EXPECT_EQ(boxes.calls.size(), 1u);
    // Read before the session is reset below, because the counter lives in the session object.
    EXPECT_EQ(session->checks, 2);
    data->session.reset();
    EXPECT_TRUE(Run(cmd::kCheckUpdate));
    EXPECT_EQ(boxes.calls.size(), 1u);
}

TEST_F(CommandsApp, NewOrderKindsByMarketModeAndNoFormLeavesNothing)
{
    // Kind 0 is included for the mode that sets no kind: the draft then keeps its default 0 and
    // still needs a form to open.
    orders.forms = {25, 41, 0};
    session->vars["MicexMarket"] = "2";
    EXPECT_TRUE(Run(cmd::kTransfer));
    session->vars["MicexMarket"] = "0";
    EXPECT_TRUE(Run(cmd::kTransfer));
    EXPECT_EQ(orders.opened, (std::vector<int>{41, 25}));
    for (auto& d : orders.taken)
        EXPECT_EQ(static_cast<FakeOrders::Draft*>(d.get())->action, 0);

    // Another mode: the order keeps its default kind and action.
    session->vars["MicexMarket"] = "1";
    EXPECT_TRUE(Run(cmd::kTransfer));
    ASSERT_EQ(orders.opened.size(), 3u);
    EXPECT_EQ(static_cast<FakeOrders::Draft*>(orders.taken.back().get())->action, -1);

    // Swap orders do nothing outside market mode 2.
    int made = orders.made;
    EXPECT_TRUE(Run(cmd::kSwapOrder));
    // The command ends before a draft is created, so the counter does not move.
    EXPECT_EQ(orders.made, made);

    // A kind without a form: nothing opens and the order does not outlive the command.
    int live = g_liveDrafts;
    EXPECT_TRUE(Run(cmd::kNewStopOrder));
    // Here a draft was created, then refused by the form. The live count below shows that it was
    // destroyed again, and the number of opened forms stays at 3.
    EXPECT_EQ(orders.made, made + 1);
    EXPECT_EQ(orders.opened.size(), 3u);
    EXPECT_EQ(g_liveDrafts, live);

    // In grain mode the button opens kind 31 straight away, so that kind has to have a form before
    // the command runs.
    session->vars["Zerno"] = "1";
    orders.forms.insert(31);
    EXPECT_TRUE(Run(cmd::kNewOrderButton)) << "grain mode runs F2 instead of the pop-up";
    EXPECT_EQ(orders.opened.back(), 31);
}

// A copy is named after its number and source, as in ~1~SECURITIES. With 1 and 2 in use, closing
// the first and releasing its number makes the next copy take 1 again instead of 3.
TEST_F(CommandsApp, CopyWindowsReuseTheSmallestFreeNumber)
{
    ui::Document* first = app->OpenTableCopyWindow("SECURITIES");
    ui::Document* second = app->OpenTableCopyWindow("SECURITIES", "Mine");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(tables->copies[0].name, "~1~SECURITIES");
    EXPECT_EQ(tables->copies[1].name, "~2~SECURITIES");
    EXPECT_EQ(tables->copies[1].title, "Mine");
    EXPECT_EQ(tables->copies[1].sourceTable, "SECURITIES");

    first->OnCloseDocument();
    // The test gives the number back itself, since the fake document does not do so when it
    // closes.
    app->ReleaseTableCopyNumber("~1~SECURITIES");
    Pump();
    app->OpenTableCopyWindow("SECURITIES");
    EXPECT_EQ(tables->copies.back().name, "~1~SECURITIES");

    // A name that already carries a number keeps it: 5 is used although 3 and 4 are free, and it
    // is then marked as taken.
    ui::Document* fifth = app->OpenTableCopyWindow("~5~SECURITIES");
    EXPECT_EQ(fifth, app->FindTableDocument("~5~SECURITIES"));
    EXPECT_EQ(tables->copies.back().number, 5);
    EXPECT_TRUE(app->TableCopyNumbers().count(5));
    // Opening it again activates the open window.
    std::size_t asked = tables->copies.size();
    app->OpenTableCopyWindow("~5~SECURITIES");
    // An unchanged number of requests shows that the open window was found without asking the
    // opener again.
    EXPECT_EQ(tables->copies.size(), asked);

    // No window for a table that is not open: the number stays free.
    tables->sourceOpen = false;
    EXPECT_EQ(app->OpenTableCopyWindow("DEALS"), nullptr);
    // The failed copy of DEALS must not add a number; 3 would have been the smallest free one.
    EXPECT_EQ(app->TableCopyNumbers(), (std::set<int>{1, 2, 5}));
}

// Without RTS, QUOTE and names that begin with BIDR and go on, such as BIDRSBER, are refused
// before the opener is asked. The bare name BIDR is not treated as one of them.
TEST_F(CommandsApp, ShowTableWindowGuardsRtsTablesAndActivatesOpenOnes)
{
    EXPECT_EQ(app->ShowTableWindow("QUOTE"), nullptr);
    EXPECT_EQ(app->ShowTableWindow("BIDRSBER"), nullptr);
    EXPECT_TRUE(tables->opened.empty());
    EXPECT_NE(app->ShowTableWindow("BIDR"), nullptr) << "four characters are no RTS quotes";
    settings->rts = true;
    EXPECT_NE(app->ShowTableWindow("QUOTE"), nullptr);

    ui::Document* orders1 = app->ShowTableWindow("ORDERS");
    EXPECT_EQ(app->ShowTableWindow("orders"), orders1) << "found without regard to case";
    // Three requests reached the opener: BIDR, QUOTE and ORDERS. The refused names and the second
    // call for ORDERS added none.
    EXPECT_EQ(tables->opened.size(), 3u);

    tables->interval = 7;
    // The second argument asks for a history interval; the number 7 from the opener is passed on
    // as the text "7".
    app->ShowTableWindow("HISTDEALS", true);
    EXPECT_EQ(tables->opened.back().historyInterval, "7");
    // The :GROUP: prefix turns the request into a group positions window with its own title and
    // with refreshing off.
    app->ShowTableWindow(":GROUP:MEMBERSPOSITIONS");
    EXPECT_TRUE(tables->opened.back().groupPositions);
    EXPECT_FALSE(tables->opened.back().refresh);
    EXPECT_EQ(tables->opened.back().title, W("Суммарные позиции по общим счетам"));
    EXPECT_GT(data->wakes, 0);
}

TEST_F(CommandsApp, EnvelopeIconOpensTheServerMessages)
{
    // What the icon's double click posts: notification 1 of control 247.
    kestra::platform::Message m;
    m.id = ui::WM_COMMAND;
    // WM_COMMAND carries the notification in the high 16 bits and the control in the low 16, so
    // this value is 0x100F7.
    m.wparam = (1u << 16) | 247u;
    app->GetMainFrame()->Target()->Post(std::move(m));
    // Post returns before the message is handled, so the test has to wait for the window.
    ASSERT_TRUE(kestra::ui::test::WaitFor([&] { return !tables->opened.empty(); }));
    EXPECT_EQ(tables->opened.back().tableName, "MESSAGES");
}

// Opening the grain order book in grain mode also opens a grain bids document and links the two
// windows, which the link counter shows.
TEST_F(CommandsApp, GrainTablesBringTheirCompanionWindow)
{
    session->vars["Zerno"] = "1";
    app->ShowTableWindow("ZORDERBOOK");
    ASSERT_EQ(DocsOf(TemplateKind::GrainBids), 1u);
    EXPECT_EQ(app->GetTemplate(TemplateKind::GrainBids)->Documents()[0]->GetTitle(), W("Настройка котировок"));
    EXPECT_EQ(tables->links, 1);
}

TEST_F(CommandsApp, EventLogByThreadMessageOpensOnceThenActivates)
{
    for (int i = 0; i < 2; ++i) {
        kestra::platform::Message m;
        m.id = kMsgShowEventLog;
        app->Messages().Target()->Post(std::move(m));
        // Lets the first message be handled before the second is posted, so the second finds the
        // journal already open.
        Pump();
    }
    EXPECT_EQ(tables->eventLogs, 1);
}

// An open chart is found by its key without regard to case, so the second call sends no new key to
// the opener. An instrument that cannot be bound gives null.
TEST_F(CommandsApp, ChartsByKeyAndByMarket)
{
    ui::Document* c = app->ShowChart("TQBRSBER");
    EXPECT_EQ(app->ShowChart("tqbrsber"), c);
    EXPECT_EQ(charts->keys.size(), 1u);
    charts->bindable = false;
    EXPECT_EQ(app->ShowChart("NOPE"), nullptr);

    charts->bindable = true;
    charts->choice = ChartChoice{"RIZ5", "FUT"};
    EXPECT_TRUE(Run(cmd::kChartForts));
    EXPECT_EQ(charts->tables.back(), "forts_securities");
    // The key is the second field of the choice, then the first, then the suffix of the market:
    // FUT, RIZ5 and ^F.
    EXPECT_EQ(charts->keys.back(), "FUTRIZ5^F");
}

TEST_F(CommandsApp, ExtraAccountWindowOpensOnce)
{
    Run(cmd::kSelectAccount);
    // The fake reports the window as open after the first command, so the second must not show it
    // again.
    Run(cmd::kSelectAccount);
    EXPECT_EQ(tables->extraShown, 1);
}

// Changes one part of the session at a time and asks for the state again. No menu is rebuilt in
// between, so the answer has to come from the current state and not from a stored one.
TEST_F(CommandsApp, RulesReachTheMenuAndProfilesNeedTheScreensRight)
{
    session->vars["MicexMarket"] = "1";
    EXPECT_TRUE(app->GetMainFrame()->UpdateCommand(cmd::kNews).enabled) << "news while logged out";
    app->SetLoggedIn(true);
    EXPECT_FALSE(app->GetMainFrame()->UpdateCommand(32870).enabled);
    session->rights[static_cast<std::size_t>(UserRight::VirtualScr)] = 1;
    EXPECT_TRUE(app->GetMainFrame()->UpdateCommand(32870).enabled);
    data->rows["accounts"] = 1;
    session->role = "CLIEN";
    EXPECT_TRUE(app->GetMainFrame()->UpdateCommand(cmd::kNewOrder).enabled);
    session->role = "BKOFC";
    EXPECT_FALSE(app->GetMainFrame()->UpdateCommand(cmd::kNewOrder).enabled);
}

TEST_F(CommandsApp, RebuildMenusTrimsForTheUser)
{
    session->role = "BROKR";
    session->loggedIn = true;
    app->RebuildMenus();
    const ui::MenuDef& m = app->GetMainFrame()->GetMenuDef();
    // An ASSERT, because the next line indexes the menu at this position.
    ASSERT_GT(m.size(), kAdministrationPosition);
    EXPECT_EQ(m[kAdministrationPosition].text, AdministrationCaption());
    // The menu bar must follow the definition entry by entry, so trimming cannot leave an extra or
    // missing top-level item.
    EXPECT_EQ(app->GetMainFrame()->menuBar()->actions().size(), static_cast<qsizetype>(m.size()));
    QMenu* first = app->GetMainFrame()->menuBar()->actions().front()->menu();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<OwnerDrawMenuStyle*>(first->style()), nullptr) << "pop-ups are owner-drawn";
    session->role = "CLIEN";
    app->RebuildMenus();
    // -1 means the caption is not found: the administration menu a broker sees is gone after
    // rebuilding for a client.
    EXPECT_EQ(FindMenuItemByText(app->GetMainFrame()->GetMenuDef(), AdministrationCaption()), -1);
}

// Watches just the table SECURITIES, so the popup test has one table that matches and one that
// does not.
class SpectatorAlerts : public IAlertWindows {
public:
    void ShowAlertRules() override {}
    void ShowSmsNotifications() override {}
    bool IsSpectatorTable(std::string_view t) const override { return t == "SECURITIES"; }
    void ForwardMerges(const std::shared_ptr<CTableData>&, const std::string&) override {}
    void AddAlertRule(std::string_view, const std::vector<std::string>&) override {}
};

TEST_F(CommandsApp, TablePopupAsksTheAlertRulesWhichTablesTheyWatch)
{
    SpectatorAlerts alerts;
    // The call replaces the whole set of openers, so the table, order and chart fakes are passed
    // again next to the alerts.
    app->SetWindowOpeners({tables.get(), &orders, charts.get(), nullptr, &alerts, nullptr});
    // With the right granted, the difference between the two table menus below comes from
    // IsSpectatorTable alone.
    session->rights[static_cast<std::size_t>(UserRight::Alerts)] = 1;
    EXPECT_NE(ui::FindCommand(app->TablePopupMenuFor("SECURITIES"), 33180), nullptr);
    EXPECT_EQ(ui::FindCommand(app->TablePopupMenuFor("ORDERS"), 33180), nullptr);
    EXPECT_EQ(ui::FindCommand(app->ChartPopupMenuFor(), 33081), nullptr);
}

TEST_F(CommandsApp, ImportAsksForAFileAndHandsItOn)
{
    // Scripts the file dialog's answer in advance; the command takes it when it asks for a file.
    files.Script(std::string("/data/orders.tri"));
    EXPECT_TRUE(Run(cmd::kImportOrders));
    ASSERT_EQ(files.calls.size(), 1u);
    EXPECT_EQ(files.calls[0].defaultExt, "txt");
    EXPECT_EQ(orders.imports, std::vector<std::string>{"/data/orders.tri"});
    // The right stops the import before the dialog opens, so the command is handled but the number
    // of dialog calls stays at 1.
    session->rights[static_cast<std::size_t>(UserRight::OnlyConfirmRecv)] = 1;
    EXPECT_TRUE(Run(cmd::kImportOrders));
    EXPECT_EQ(files.calls.size(), 1u);
}

TEST_F(CommandsApp, OrderPocketCommandOpensThePocket)
{
    EXPECT_TRUE(Run(cmd::kOrderPocket));
    EXPECT_EQ(orders.pockets, 1);
}

TEST_F(CommandsApp, TestOrdersOnlyByTheirKeysFromADocumentWindow)
{
    // A key of the frame's table, on no menu item.
    EXPECT_EQ(app->GetMainFrame()->Keys().CommandFor(QKeySequence("Ctrl+Alt+Shift+O")), cmd::kTestOrders);
    // Gathers the command ids of the menu definition to show that the key is the way in, not a
    // menu item.
    const auto ids = ui::CommandIds(app->GetMainFrame()->GetMenuDef());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), cmd::kTestOrders), 0) << "in no menu";
    app->SetLoggedIn(true);
    // Even while logged in, the key does nothing until a document window is open. Opening ORDERS
    // below is the one thing that changes before it works.
    app->GetMainFrame()->RunAccelerator(cmd::kTestOrders);
    EXPECT_EQ(orders.testOrders, 0) << "no document window";
    ASSERT_NE(app->ShowTableWindow("ORDERS"), nullptr);
    Pump();
    app->GetMainFrame()->RunAccelerator(cmd::kTestOrders);
    EXPECT_EQ(orders.testOrders, 1);
}

class FakeMetaStock : public IMetaStockWindows {
public:
    void ShowExportList() override { ++lists; }
    void ShowExportAddSecurity() override { ++adds; }
    void StartAllExports(bool loaded) override { starts.push_back(loaded); }
    void StopAllExports() override { ++stops; }
    int lists = 0, adds = 0, stops = 0;
    // Keeps the flag of each start, so both the number of starts and the answers behind them can
    // be checked.
    std::vector<bool> starts;
};

TEST_F(CommandsApp, MetaStockExportAsksFirst)
{
    FakeMetaStock metastock;
    app->SetMetaStock(&metastock, nullptr);
    Run(cmd::kExportList);
    Run(cmd::kExportAdd);
    EXPECT_EQ(metastock.lists, 1);
    EXPECT_EQ(metastock.adds, 1);
    // Answers are used in this order by the three starts: Cancel starts nothing, No starts with
    // false and Yes starts with true. That leaves two entries for three commands.
    boxes.Script(ui::IDCANCEL);
    boxes.Script(ui::IDNO);
    boxes.Script(ui::IDYES);
    Run(cmd::kExportStartAll);
    Run(cmd::kExportStartAll);
    Run(cmd::kExportStartAll);
    EXPECT_EQ(metastock.starts, (std::vector<bool>{false, true}));
    boxes.Script(ui::IDNO);
    Run(cmd::kExportStopAll);
    EXPECT_EQ(metastock.stops, 0);
    boxes.Script(ui::IDYES);
    Run(cmd::kExportStopAll);
    EXPECT_EQ(metastock.stops, 1);
    // The fake is a local object and the application outlives it until TearDown, so its pointer
    // has to be dropped before the test ends.
    app->ForgetMetaStock(&metastock, nullptr);
}

// The copy goes into KESTRA_CONFIG under XDG_RUNTIME_DIR, including subfolders. A file already
// there is replaced, so main.icfm changes from "old" to "m".
TEST_F(CommandsApp, BackupCopiesTheConfigFolderIntoThePrivateTemporaryFolder)
{
    kestra::test::TempDir runtime;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the pointer from getenv may become invalid when setenv changes the
    // variable.
    std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    std::filesystem::create_directories(folder / "Config" / "sub");
    kestra::test::WriteFile(folder / "Config" / "main.icfm", "m");
    kestra::test::WriteFile(folder / "Config" / "sub" / "x.icf", "x");
    kestra::test::WriteFile(runtime / "KESTRA_CONFIG" / "main.icfm", "old");
    EXPECT_TRUE(app->BackupConfigFolder());
    EXPECT_EQ(kestra::test::ReadFile(runtime / "KESTRA_CONFIG" / "main.icfm"), "m");
    EXPECT_EQ(kestra::test::ReadFile(runtime / "KESTRA_CONFIG" / "sub" / "x.icf"), "x");
    // The environment belongs to the whole process, so it is put back for later tests; a variable
    // that was unset is removed rather than left empty.
    if (old)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

QString LabelText(CAboutDlg& dlg, int id) { return dlg.Control<QLabel>(id)->text(); }

TEST(AboutBox, UserFieldsOnlyWhileLoggedIn)
{
    VarSession session;
    session.vars["MemberName"] = "Ivanov";
    session.user = "U123";
    AboutFields out = MakeAboutFields(&session, "Role", "5.2.0.1");
    EXPECT_EQ(out.versionText, W("Версия: 5.2.0.1"));
    // The version is filled in regardless, but member, user and role stay empty while the session
    // is not logged in, even though the session has the names.
    EXPECT_TRUE(out.memberName.empty() && out.userName.empty() && out.roleName.empty());
    EXPECT_TRUE(MakeAboutFields(nullptr, "Role", "1").userName.empty());

    session.loggedIn = true;
    CAboutDlg dlg(MakeAboutFields(&session, "Role", "5.2.0.1", "http://broker.test/"));
    // Called directly, so the labels are filled without showing the dialog.
    dlg.OnInitDialog();
    EXPECT_EQ(LabelText(dlg, CAboutDlg::IDC_MEMBER_NAME), "Ivanov");
    EXPECT_EQ(LabelText(dlg, CAboutDlg::IDC_USER_NAME), "U123");
    EXPECT_EQ(LabelText(dlg, CAboutDlg::IDC_ROLE_NAME), "Role");
    // The field is in cp1251 and the label text is Unicode, so both sides are brought to UTF-8 for
    // the comparison.
    EXPECT_EQ(LabelText(dlg, CAboutDlg::IDC_VERSION).toStdString(), kestra::cp1251::ToUtf8(W("Версия: 5.2.0.1")));
    EXPECT_EQ(dlg.Control<CHyperLink>(CAboutDlg::IDC_LINK)->GetAddress(), "http://broker.test/");

    CAboutDlg empty(MakeAboutFields(nullptr, "Role", "5.2.0.1"));
    empty.OnInitDialog();
    EXPECT_TRUE(LabelText(empty, CAboutDlg::IDC_MEMBER_NAME).isEmpty());
}

// Dialog 100 is 330 x 142 dialog units, its title picture 330 x 68 across
// the top; units of its 8-point font, a quarter of the average width of the
// letters across and an eighth of the font's height down.
TEST(AboutBox, LaidOutAsItsTemplateWhateverTheServerSends)
{
    VarSession session;
    session.loggedIn = true;
    // Far longer than the label can show. The dialog must keep its size, and the full name has to
    // be available as the tooltip, which the last check reads.
    session.vars["MemberName"] = std::string(300, 'M');
    session.user = "U123";
    CAboutDlg dlg(MakeAboutFields(&session, "Role", "5.2.0.1", "http://broker.test/"));
    dlg.OnInitDialog();
    dlg.show();
    QCoreApplication::processEvents();
    QFont font = dlg.font();
    font.setPointSize(8);
    const QFontMetrics m(font);
    const int letters = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Averages the width of 52 letters with rounding: 364 pixels give 14 after dividing by 26, and
    // (14 + 1) / 2 gives 7.
    const int baseX = (letters / 26 + 1) / 2;
    // Adding half the divisor rounds to the nearest pixel. With a base of 7, 330 units become
    // (2310 + 2) / 4 = 578.
    const auto across = [&](int units) { return (units * baseX + 2) / 4; };
    const auto down = [&](int units) { return (units * m.height() + 4) / 8; };
    EXPECT_EQ(dlg.size(), QSize(across(330), down(142)));
    QWidget* picture = dlg.Control(CAboutDlg::IDC_PICTURE);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(0, 0, across(330), down(68)));
    for (const int id :
         std::initializer_list<int>{CAboutDlg::IDC_MEMBER_NAME, CAboutDlg::IDC_USER_NAME, CAboutDlg::IDC_ROLE_NAME,
                                    CAboutDlg::IDC_LINK, CAboutDlg::IDC_VERSION, kestra::ui::IDOK}) {
        QWidget* c = dlg.Control(id);
        ASSERT_NE(c, nullptr) << id;
        // A control may sit inside another widget, so its corner is mapped to the dialog before
        // testing that it lies fully within it.
        EXPECT_TRUE(dlg.rect().contains(QRect(c->mapTo(&dlg, QPoint(0, 0)), c->size()))) << id;
    }
    EXPECT_EQ(dlg.Control(CAboutDlg::IDC_MEMBER_NAME)->toolTip().toStdString(), std::string(300, 'M'));
}

TEST(OwnerDrawMenu, SelectedItemBackgroundByPixel)
{
    auto shade = [](ui::ColorRef c, int p, int q) {
        // A recognisable colour per shade: the selection brush is (70, -57).
        return p == 70 && q == -57 ? ui::Rgb(10, 200, 30) : ui::Rgb(240, 240, 240);
    };
    // Declared before the menu because setStyle does not take ownership: the menu is destroyed
    // first and does not outlive its style.
    OwnerDrawMenuStyle style(shade);
    QMenu menu;
    menu.setStyle(&style);
    QAction* a = menu.addAction("&First\tCtrl+1");
    QAction* b = menu.addAction("Second");
    // The actions get their geometry when the menu is laid out for showing, so it is opened before
    // measuring.
    menu.popup(QPoint(0, 0));
    Pump();
    menu.setActiveAction(b);
    Pump();
    QImage image = menu.grab().toImage();
    QRect selected = menu.actionGeometry(b);
    QRect other = menu.actionGeometry(a);
    EXPECT_EQ(selected.height(), MenuItemHeight(QFontMetrics(menu.font()).height()));
    // Samples close to the bottom edge, away from the text. For an item 20 pixels high that starts
    // at 0, the centre is at 9 and the sample at 17, two rows above the last.
    EXPECT_EQ(image.pixelColor(selected.center() + QPoint(0, selected.height() / 2 - 2)), QColor(10, 200, 30));
    EXPECT_EQ(image.pixelColor(other.left() + 40, other.bottom() - 1), QColor(240, 240, 240));
    const QColor pen = QApplication::palette().color(QPalette::Highlight);
    // The left edge at half height lies on the frame, which uses the palette's highlight colour
    // instead of the shade function.
    EXPECT_EQ(image.pixelColor(selected.left(), selected.center().y()), pen) << "the selection box's frame";
    menu.close();
}

// A separator takes its own height between the items around it, and its
// line is drawn across the item from 30 pixels in to the right edge less one.
TEST(OwnerDrawMenu, SeparatorsKeepTheirPlaceAndDrawTheirLine)
{
    auto shade = [](ui::ColorRef, int p, int q) {
        // The separator is (-18, 0); everything else light.
        return p == -18 && q == 0 ? ui::Rgb(90, 20, 160) : ui::Rgb(240, 240, 240);
    };
    OwnerDrawMenuStyle style(shade);
    QMenu menu;
    menu.setStyle(&style);
    QAction* a = menu.addAction("First");
    QAction* line = menu.addSeparator();
    QAction* b = menu.addAction("Second");
    menu.popup(QPoint(0, 0));
    Pump();
    const int fontHeight = QFontMetrics(menu.font()).height();
    const QRect first = menu.actionGeometry(a), separator = menu.actionGeometry(line), second = menu.actionGeometry(b);
    ASSERT_FALSE(separator.isEmpty()) << "the menu left the separator out";
    EXPECT_EQ(separator.height(), MenuSeparatorHeight(fontHeight));
    // QRect::bottom() is the last row inside the rectangle, so adjacent items differ by one and no
    // gap or overlap is left.
    EXPECT_EQ(separator.top(), first.bottom() + 1);
    EXPECT_EQ(second.top(), separator.bottom() + 1);
    const QImage image = menu.grab().toImage();
    const int y = separator.top() + separator.height() / 2;
    int drawn = 0;
    for (int x = separator.left(); x <= separator.right(); ++x)
        if (image.pixelColor(x, y) == QColor(90, 20, 160)) ++drawn;
    // Counts the line's pixels along the middle row. A separator 200 pixels wide should have 200 -
    // 30 - 1 = 169 of them.
    EXPECT_EQ(drawn, separator.width() - 30 - 1);
    // The same stretch at the top row has another colour, so the line does not fill the height of
    // the separator.
    EXPECT_NE(image.pixelColor(separator.left() + 40, separator.top()), QColor(90, 20, 160));
    menu.close();
}

}  // namespace
