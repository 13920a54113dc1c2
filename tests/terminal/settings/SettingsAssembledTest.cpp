// The settings subsystem in the assembled application: the program's own
// parts in a private program folder, the settings subsystem installed as the
// program installs it, and the trading-server and SOCKS5 proxy doubles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <thread>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/NetNova.h"
#include "terminal/settings/ConnectionPage.h"
#include "terminal/settings/DlgScpCfg.h"
#include "terminal/settings/DlgSelectServer.h"
#include "terminal/settings/InfoPage.h"
#include "terminal/settings/InterfacePage.h"
#include "terminal/settings/NotificationsPage.h"
#include "terminal/settings/SchemesPage.h"
#include "terminal/settings/SettingsWindows.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ChangePwdDlg.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginDlg.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/MessageProKeyDlg.h"
#include "terminal/shell/NetNovaSession.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/EventJournal.h"
#include "testing/ProxyDouble.h"
#include "testing/trading/TradingGroup.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/shell/LoginReady.h"

namespace kestra::settings {
namespace {

using namespace std::chrono_literals;
using shell::TemplateKind;
namespace ui = kestra::ui;
namespace uit = kestra::ui::testing;

void Pump()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Pumps until the condition holds or the bound passes (a deadline, not a timing).
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds bound = 30s)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Pump();
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A window of the given kind with its title set as it opens.
class KindDocument : public CDocumentBase {
public:
    KindDocument(std::string kind, std::string title) : kind_(std::move(kind)), title_(std::move(title)) {}
    bool OnNewDocument() override
    {
        SetDocumentKey(kind_, title_, kind_, false);
        SetTitle(title_);
        return CDocumentBase::OnNewDocument();
    }

private:
    std::string kind_;
    std::string title_;
};

std::string g_nextTitle;

std::unique_ptr<ui::DocTemplate> KindTemplate(std::string kind)
{
    ui::DocTemplate::Factories f;
    f.document = [kind] { return std::make_unique<KindDocument>(kind, g_nextTitle); };
    f.view = [] { return new ui::View; };
    return std::make_unique<ui::DocTemplate>(shell::kDocTemplateResource, std::move(f));
}

// A page that counts how often it was made.
int g_pagesMade = 0;
class CountingPage : public ui::SettingsPage {
public:
    explicit CountingPage(int id) : SettingsPage(id) { ++g_pagesMade; }
};

// A page whose form has the given size.
class SizedPage : public ui::SettingsPage {
public:
    SizedPage(int id, QSize form) : SettingsPage(id), form_(form) {}
    QSize sizeHint() const override { return form_; }
    QSize minimumSizeHint() const override { return form_; }

private:
    QSize form_;
};

struct AssembledSettings : ::testing::Test {
    // The program's own, unless a test needs other.
    SessionTimings timings;
    void SetUp() override
    {
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        shell::BrokerAppParts parts = shell::DefaultParts(timings);
        parts.installCrashHandler = false;
        parts.showMainWindow = false;
        parts.messageBoxes = &boxes;
        parts.fileDialogs = &files;
        auto defaults = std::move(parts.docTemplate);
        parts.docTemplate = [defaults](const shell::TemplateDesc& desc) -> std::unique_ptr<ui::DocTemplate> {
            if (desc.kind == TemplateKind::Tables) return KindTemplate("TBL");
            if (desc.kind == TemplateKind::Charts) return KindTemplate("CH");
            return defaults(desc);
        };
        // As the program does it.
        InstallSettingsTemplate(parts);
        app = std::make_unique<shell::CBrokerApp>(std::move(parts));
        windows = std::make_unique<SettingsWindows>(*app);
        shell::LoginFlowServices login;
        login.netProfileEditor = windows.get();
        login.selectServer = [this] { windows->SelectServer(); };
        login.showMainWindow = false;
        login.boxes = &boxes;
        flow = std::make_unique<shell::CLoginFlow>(*app, std::move(login));
        shell::WindowOpeners openers;
        openers.settings = windows.get();
        app->SetWindowOpeners(openers);
        std::string a0 = "ruzore";
        char* argv[] = {a0.data()};
        ASSERT_TRUE(app->InitInstance(1, argv));
        app->GetMainFrame()->resize(1200, 900);
    }
    void TearDown() override
    {
        if (app) {
            flow.reset();
            app->ExitInstance();
            windows.reset();
            app.reset();
        }
        std::filesystem::current_path(oldDir);
    }

    ui::Document* Open(TemplateKind kind, const std::string& title)
    {
        g_nextTitle = title;
        ui::Document* doc = app->GetTemplate(kind)->OpenNew(*app->GetMainFrame());
        Pump();
        return doc;
    }
    QTreeWidget* Tree()
    {
        CConfigFrame* frame = CConfigSettings::FindSettingsFrame();
        return frame ? frame->Tree() : nullptr;
    }
    // The tree's texts, depth shown by leading dots.
    std::vector<std::string> TreeTexts()
    {
        std::vector<std::string> out;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            out.push_back(std::string(static_cast<std::size_t>(depth), '.') + kestra::ui::S(item->text(0)));
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        if (QTreeWidget* tree = Tree())
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                walk(tree->topLevelItem(i), 0);
        return out;
    }
    int SettingsChildren()
    {
        int n = 0;
        for (QMdiSubWindow* w : app->GetMainFrame()->MdiArea()->subWindowList())
            if (dynamic_cast<CConfigFrame*>(w)) ++n;
        return n;
    }

    // A trading double with user DEMO.
    static std::shared_ptr<kestra::testing::TradingGroup> Group()
    {
        kestra::testing::TradingGroupSettings settings;
        settings.users["DEMO"].password = "DEMO";
        settings.parameters = kestra::testing::DefaultSessionParameters();
        return std::make_shared<kestra::testing::TradingGroup>(std::move(settings), kestra::testing::MarketData{});
    }
    // Logs in through the login dialog that the program shows at start;
    // `edit` runs in it first.
    void LogIn(const std::function<void(ui::Dialog&)>& edit)
    {
        script.OnDialog(shell::IDD_LOGIN, [edit](ui::Dialog& d) {
            if (edit) edit(d);
            uit::Type(d, shell::IDC_LOGIN_USER, "DEMO");
            uit::Type(d, shell::IDC_LOGIN_PASSWORD, "DEMO");
            uit::Click(d, ui::IDOK);
        });
        PumpUntil([this] { return app->IsLoggedIn(); }, 20s);
    }
    // Logs in to that server through a network profile of its own.
    void LogInTo(const kestra::testing::TradingServer& server)
    {
        const std::filesystem::path file = folder.path() / "NetProfiles" / "one.netprof";
        std::filesystem::create_directories(file.parent_path());
        kestra::test::WriteFile(file, "[Network]\nServers=127.0.0.1:" + std::to_string(server.Port()) + "\n");
        LogIn([](ui::Dialog&) {});
    }
    // The journal's texts, in order.
    std::vector<std::string> Journal()
    {
        std::vector<std::string> lines;
        auto* data = dynamic_cast<shell::ShellDataStore*>(app->DataStore());
        if (!data) return lines;
        CTRowSet& rows = data->Store().GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        for (int i = 0; i < rows.GetCount(); ++i)
            lines.push_back(rows.GetRow(i)->GetText(1));
        return lines;
    }
    // The journal's lines that hold every one of the texts.
    std::size_t JournalLinesWith(const std::vector<std::string>& texts)
    {
        std::size_t n = 0;
        for (const std::string& line : Journal()) {
            bool all = true;
            for (const std::string& t : texts)
                all = all && line.find(t) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }
    CNetNova* Net()
    {
        auto* s = dynamic_cast<shell::NetNovaSession*>(app->DataStore()->Session());
        return s ? &s->Net() : nullptr;
    }

    kestra::test::TempDir folder;
    std::filesystem::path oldDir;
    uit::FakeMessageBoxService boxes;
    uit::FakeFileDialogService files;
    uit::DialogScript script;
    std::unique_ptr<shell::CBrokerApp> app;
    std::unique_ptr<SettingsWindows> windows;
    std::unique_ptr<shell::CLoginFlow> flow;
};

TEST_F(AssembledSettings, WindowListsOpenWindowsAndFollowsThemOpeningAndClosing)
{
    CConfigSettings::RegisterPage(page::kConnection, [] { return std::make_unique<CountingPage>(page::kConnection); });
    CConfigSettings::RegisterPage(page::kTableFilter,
                                  [] { return std::make_unique<CountingPage>(page::kTableFilter); });
    ui::Document* deals = Open(TemplateKind::Tables, W("Сделки"));
    Open(TemplateKind::News, W("Новости"));

    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kSettings));
    Pump();
    ASSERT_EQ(SettingsChildren(), 1);
    // Pages of later work are absent until they register.
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{W("Состояние"), W("Интерфейс"), W("Оповещения"), W("Соединение"),
                                                     W("Настройки"), W("Таблицы"), W(".Сделки"), W("..Формат"),
                                                     W("..Шрифт и цвет"), W("..Обрамление окна"), W("..Фильтр"),
                                                     W("..Сортировка"), W("..Экспорт"), W("Графики")}));
    CConfigFrame* frame = CConfigSettings::FindSettingsFrame();
    ASSERT_TRUE(frame && frame->Panes()->Page());
    EXPECT_EQ(frame->Panes()->Page()->FormId(), page::kConnection);
    EXPECT_EQ(CConfigSettings::FindSettingsDoc()->GetTitle(), W("Настройки: Соединение"));

    // A chart opening while the window is open joins its group.
    ui::Document* chart = Open(TemplateKind::Charts, "SBER");
    EXPECT_EQ(TreeTexts().back(), W("..Теханализ"));
    EXPECT_EQ(TreeTexts()[TreeTexts().size() - 2], W("..Обрамление окна"));
    EXPECT_EQ(TreeTexts()[TreeTexts().size() - 3], W("..Шрифт и цвет"));
    EXPECT_EQ(TreeTexts()[TreeTexts().size() - 4], W("..Формат"));
    EXPECT_EQ(TreeTexts()[TreeTexts().size() - 5], ".SBER");

    // The table's page: made fresh on each selection, the table is the settings object.
    const int before = g_pagesMade;
    Tree()->setCurrentItem(Tree()->topLevelItem(5)->child(0)->child(3));
    EXPECT_EQ(g_pagesMade, before + 1);
    EXPECT_EQ(CConfigSettings::SettingsObject(), deals);
    EXPECT_EQ(CConfigSettings::FindSettingsDoc()->GetTitle(), W("Настройки: Сделки"));
    Tree()->setCurrentItem(Tree()->topLevelItem(3));
    Tree()->setCurrentItem(Tree()->topLevelItem(5)->child(0)->child(3));
    EXPECT_EQ(g_pagesMade, before + 3);

    // The command again raises the same window.
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kSettings));
    Pump();
    EXPECT_EQ(SettingsChildren(), 1);
    EXPECT_EQ(CConfigSettings::SettingsObject(), nullptr);

    // Closing the shown table leaves "Состояние"'s place to the first page.
    Tree()->setCurrentItem(Tree()->topLevelItem(5)->child(0)->child(3));
    deals->OnCloseDocument();
    Pump();
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{W("Состояние"), W("Интерфейс"), W("Оповещения"), W("Соединение"),
                                                     W("Настройки"), W("Таблицы"), W("Графики"), ".SBER", W("..Формат"),
                                                     W("..Шрифт и цвет"), W("..Обрамление окна"), W("..Теханализ")}));
    EXPECT_EQ(CConfigSettings::SettingsObject(), nullptr);
    EXPECT_EQ(Tree()->currentItem(), Tree()->topLevelItem(0));
    chart->OnCloseDocument();
    Pump();
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{W("Состояние"), W("Интерфейс"), W("Оповещения"), W("Соединение"),
                                                     W("Настройки"), W("Таблицы"), W("Графики")}));
}

// Every item of the tree shows whole, the deep pages under a long window
// title too: the tree's pane scrolls sideways instead of cutting a text
// to "Финансовые ...".
TEST_F(AssembledSettings, DeepItemsOfTheTreeShowWhole)
{
    Open(TemplateKind::Tables, W("Финансовые инструменты всех торговых площадок"));
    app->GetMainFrame()->resize(1200, 900);
    app->GetMainFrame()->show();
    CConfigSettings::ShowSettingsWindow(page::kConnection);
    Pump();
    QTreeWidget* tree = Tree();
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    // The deepest page chosen: its item is drawn bold.
    tree->setCurrentItem(tree->topLevelItem(5)->child(0)->child(1));
    Pump();
    ASSERT_LT(tree->viewport()->width(), 300) << "the pane is wider than the texts";
    std::function<void(QTreeWidgetItem*)> check = [&](QTreeWidgetItem* item) {
        const QRect shown = tree->visualItemRect(item);
        const int needed = QFontMetrics(item->font(0)).horizontalAdvance(item->text(0));
        EXPECT_GE(shown.width(), needed) << kestra::ui::S(item->text(0));
        for (int i = 0; i < item->childCount(); ++i)
            check(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        check(tree->topLevelItem(i));
}

TEST_F(AssembledSettings, APageSwapFitsTheWindowToThePageButNeverMakesItLowerNorTouchesAMaximisedOne)
{
    CConfigSettings::RegisterPage(page::kConnection,
                                  [] { return std::make_unique<SizedPage>(page::kConnection, QSize(700, 600)); });
    CConfigSettings::RegisterPage(page::kInfo,
                                  [] { return std::make_unique<SizedPage>(page::kInfo, QSize(300, 250)); });
    CConfigSettings::RegisterPage(page::kUi, [] { return std::make_unique<SizedPage>(page::kUi, QSize(500, 750)); });
    // As the program shows it.
    app->GetMainFrame()->resize(1600, 1200);
    app->GetMainFrame()->show();
    CConfigSettings::ShowSettingsWindow(page::kConnection);
    Pump();
    CConfigFrame* frame = CConfigSettings::FindSettingsFrame();
    ASSERT_NE(frame, nullptr);
    const QSize wide = frame->size();
    ASSERT_GE(wide.height(), 600);

    // A lower, narrower page: the window narrows and keeps its height.
    ASSERT_TRUE(frame->SelectPage(page::kInfo));
    Pump();
    EXPECT_EQ(frame->Panes()->Page()->FormId(), page::kInfo);
    EXPECT_LT(frame->width(), wide.width());
    EXPECT_EQ(frame->height(), wide.height());
    // A higher page: the window grows to it.
    ASSERT_TRUE(frame->SelectPage(page::kUi));
    Pump();
    EXPECT_GT(frame->height(), wide.height());

    // Maximised, the window keeps its size whatever the page.
    frame->showMaximized();
    Pump();
    const QSize maximised = frame->size();
    ASSERT_TRUE(frame->SelectPage(page::kInfo));
    Pump();
    EXPECT_EQ(frame->size(), maximised);
    EXPECT_TRUE(frame->isMaximized());
    ASSERT_TRUE(frame->SelectPage(page::kConnection));
    Pump();
    EXPECT_EQ(frame->size(), maximised);
}

TEST_F(AssembledSettings, APageThatCannotBeMadeLeavesThePaneEmptyUnderTheSelectedItemAndCaption)
{
    // These windows are no table windows: their table pages cannot be made.
    ui::Document* deals = Open(TemplateKind::Tables, W("Сделки"));
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kSettings));
    Pump();
    CConfigFrame* frame = CConfigSettings::FindSettingsFrame();
    ASSERT_TRUE(frame && frame->Panes()->Page());
    EXPECT_EQ(frame->Panes()->Page()->FormId(), page::kConnection);

    QTreeWidgetItem* format = Tree()->topLevelItem(5)->child(0)->child(0);
    ASSERT_EQ(kestra::ui::S(format->text(0)), W("Формат"));
    Tree()->setCurrentItem(format);
    Pump();
    EXPECT_EQ(frame->Tree()->CurrentItem(), format);
    EXPECT_TRUE(format->font(0).bold());
    EXPECT_EQ(CConfigSettings::FindSettingsDoc()->GetTitle(), W("Настройки: Сделки"));
    EXPECT_EQ(CConfigSettings::SettingsObject(), deals);
    EXPECT_EQ(frame->Panes()->Page(), nullptr) << "the connection page stayed in place of the table's";

    // A page that can be made shows again.
    Tree()->setCurrentItem(Tree()->topLevelItem(3));
    Pump();
    ASSERT_NE(frame->Panes()->Page(), nullptr);
    EXPECT_EQ(frame->Panes()->Page()->FormId(), page::kConnection);
}

TEST_F(AssembledSettings, TreeWithoutOpenWindows)
{
    CConfigSettings::ShowSettingsWindow(page::kInfo);
    Pump();
    ASSERT_EQ(SettingsChildren(), 1);
    const std::vector<std::string> texts = TreeTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 2, texts.end()),
              (std::vector<std::string>{W("Таблицы"), W("Графики")}));
    EXPECT_EQ(CConfigSettings::FindSettingsDoc()->GetTitle(), W("Настройки: Состояние"));
}

TEST_F(AssembledSettings, ProfileWithSocks5ProxyMadeInTheDialogConnectsThroughTheProxy)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    kestra::testing::ProxyScript proxyScript;
    proxyScript.user = "alice";
    proxyScript.password = "s3cret";
    kestra::testing::ProxyDouble proxy(kestra::testing::ProxyKind::Socks5, proxyScript);
    ASSERT_TRUE(proxy.Start());
    const std::filesystem::path file = folder.path() / "NetProfiles" / "viaproxy.netprof";
    std::filesystem::create_directories(file.parent_path());
    files.Script(file.string());
    const std::string servers = "127.0.0.1:" + std::to_string(server.Port());
    const std::string proxyPort = std::to_string(proxy.Port());

    LogIn([&](ui::Dialog& login) {
        script.OnDialog(IDD_SCP_CFG, [&](ui::Dialog& d) {
            EXPECT_EQ(kestra::ui::S(d.windowTitle()), W("Сетевой профиль: <новый>"));
            EXPECT_FALSE(d.Control(IDC_SCP_HOST)->isEnabled());
            uit::Type(d, IDC_SCP_SERVERS, servers);
            uit::Click(d, IDC_SCP_SOCKS5);
            EXPECT_TRUE(d.Control(IDC_SCP_HOST)->isEnabled());
            EXPECT_FALSE(d.Control(IDC_SCP_USER)->isEnabled());
            uit::Type(d, IDC_SCP_HOST, "127.0.0.1");
            uit::Type(d, IDC_SCP_PORT, proxyPort);
            uit::Click(d, IDC_SCP_AUTH);
            EXPECT_TRUE(d.Control(IDC_SCP_PASSWORD)->isEnabled());
            uit::Type(d, IDC_SCP_USER, "alice");
            uit::Type(d, IDC_SCP_PASSWORD, "s3cret");
            uit::Type(d, IDC_SCP_TIMEOUT, "30");
            uit::Click(d, IDC_SCP_SAVE_AS);
        });
        uit::Click(login, shell::IDC_LOGIN_EDIT_NETPROFILE);
    });
    EXPECT_TRUE(script.Problems().empty()) << (script.Problems().empty() ? "" : script.Problems()[0]);

    // Saved for its owner only, and every field loads back.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    SNetProfileFields back;
    ASSERT_EQ(LoadNetProfileFile(file, 5, back), NetProfileIo::Ok);
    SNetProfileFields expected;
    expected.timeout = 30;
    expected.servers = servers;
    expected.proxyHost = "127.0.0.1";
    expected.proxyPort = proxy.Port();
    expected.proxyAuth = true;
    expected.proxyUser = "alice";
    expected.proxyPassword = "s3cret";
    expected.proxyKind = 3;
    EXPECT_EQ(back, expected);

    // The session went through the proxy with the profile's credentials.
    ASSERT_TRUE(app->IsLoggedIn()) << (boxes.calls.empty() ? "" : boxes.calls[0].text);
    ASSERT_FALSE(proxy.Handshakes().empty());
    EXPECT_NE(proxy.Handshakes().back().find("alice"), std::string::npos);
}

// The trader picks the other server of the group in the server dialog: the
// session moves there, though the server it is on answers with the lower
// load. The choice waits for the first server to answer its probe, and a
// little more for the others: the server the session is on answers only
// after the chosen one has, so the choice never hangs on which probe the
// machine runs first. That little more is widened here: a probe of the login
// still under way can end first and let the other server answer early, and a
// busy machine can read the chosen server's answer well after the other's.
struct AssembledServerChoice : AssembledSettings {
    AssembledServerChoice() { timings.probeExtra = 1s; }
};

TEST_F(AssembledServerChoice, MovesTheSessionToTheSecondServerOfTheGroup)
{
    auto group = Group();
    kestra::testing::TradingServer first(group), second(group);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    const std::string a = "127.0.0.1:" + std::to_string(first.Port());
    const std::string b = "127.0.0.1:" + std::to_string(second.Port());
    const std::filesystem::path file = folder.path() / "NetProfiles" / "two.netprof";
    std::filesystem::create_directories(file.parent_path());
    kestra::test::WriteFile(file, "[Network]\nServers=" + a + "#" + b + "\n");

    LogIn([](ui::Dialog&) {});
    ASSERT_TRUE(app->IsLoggedIn()) << (boxes.calls.empty() ? "" : boxes.calls[0].text);
    CNetNova* net = Net();
    ASSERT_NE(net, nullptr);
    const SServerPosition start = net->GetCurrentPosition();
    ASSERT_EQ(start.group, 0);
    const int other = start.address == 0 ? 1 : 0;
    kestra::testing::TradingServer& on = start.address == 0 ? first : second;
    kestra::testing::TradingServer& chosen = start.address == 0 ? second : first;
    kestra::testing::HelloSettings loaded;
    loaded.load = "9";
    chosen.SetHello(loaded);
    on.ScriptHold("v");
    // Every connection the chosen server had so far has ended: the next to
    // end is the probe of the choice, once the terminal has read its answer.
    ASSERT_TRUE(PumpUntil([&] { return chosen.WaitForEnded(chosen.Accepted(), 0ms); }));
    const int chosenBefore = chosen.Accepted();

    std::vector<std::string> listed;
    script.OnDialog(IDD_SELECT_SERVER, [&](ui::Dialog& d) {
        auto* list = d.Control<QListWidget>(IDC_SERVER_LIST);
        for (int i = 0; i < list->count(); ++i)
            listed.push_back(kestra::ui::S(list->item(i)->text()));
        EXPECT_EQ(list->currentRow(), other);
        uit::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::ID_SELECT_SERVER));
    EXPECT_TRUE(script.Problems().empty()) << (script.Problems().empty() ? "" : script.Problems()[0]);
    EXPECT_EQ(listed, (std::vector<std::string>{a, b}));
    bool released = false;
    EXPECT_TRUE(PumpUntil([&] {
        // The terminal has the chosen server's answer: the other may answer now.
        if (!released && chosen.WaitForEnded(chosenBefore + 1, 0ms)) {
            on.ReleaseHeld();
            released = true;
        }
        const SServerPosition now = net->GetCurrentPosition();
        return net->IsActive() && now.group == 0 && now.address == other;
    })) << net->GetCurrentServer();
    on.ReleaseHeld();
}

TEST_F(AssembledSettings, ConnectionAndAlertPageChangesReachTheStoreAndSurviveLogOutAndLogIn)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    LogInTo(server);
    ASSERT_TRUE(app->IsLoggedIn()) << (boxes.calls.empty() ? "" : boxes.calls[0].text);
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();

    auto openPage = [&]() -> ui::SettingsPage* {
        EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kSettings));
        Pump();
        CConfigFrame* frame = CConfigSettings::FindSettingsFrame();
        if (!frame || !frame->Panes()->Page()) return nullptr;
        return frame->Panes()->Page();
    };
    ui::SettingsPage* page = openPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->FormId(), page::kConnection);
    // A fresh profile's empty speed range was reset when the settings loaded.
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_CONN_LOW)->text()), "0");
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_CONN_HIGH)->text()), "10");

    page->Control<QLineEdit>(IDC_CONN_PERIOD)->setText("2500");
    page->Control<QLineEdit>(IDC_CONN_HIGH)->setText("40");
    EXPECT_EQ(config.GetRefreshTime(), 2500);
    EXPECT_EQ(config.Main().speedIndMax, 40);

    // The status page describes the live session.
    ASSERT_TRUE(CConfigSettings::FindSettingsFrame()->SelectPage(page::kInfo));
    ui::SettingsPage* info = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(info && info->FormId() == page::kInfo);
    auto* list = info->Control<QListWidget>(IDC_INFO_LIST);
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(kestra::ui::S(list->item(0)->text()), W("Сервер: 127.0.0.1:") + std::to_string(server.Port()));
    EXPECT_EQ(kestra::ui::S(list->item(6)->text()), W("Идентификатор: DEMO"));
    // The link's byte totals: the login alone sent and received some.
    const auto counted = [](const std::string& line, const std::string& label) {
        return line.rfind(label, 0) == 0 && line.size() > label.size() && line.substr(label.size()) != "0";
    };
    EXPECT_TRUE(counted(kestra::ui::S(list->item(10)->text()), W("Отправлено байт: ~")))
        << kestra::ui::S(list->item(10)->text());
    EXPECT_TRUE(counted(kestra::ui::S(list->item(11)->text()), W("Принято байт: ~")))
        << kestra::ui::S(list->item(11)->text());

    // The alert page's boxes, the same way.
    ASSERT_TRUE(CConfigSettings::FindSettingsFrame()->SelectPage(page::kNotifications));
    ui::SettingsPage* alerts = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(alerts && alerts->FormId() == page::kNotifications);
    const bool showTable = config.Main().showTableWindow;
    alerts->Control<QCheckBox>(IDC_NOTIFY_SHOW_TABLE)->click();
    EXPECT_EQ(config.Main().showTableWindow, !showTable);

    app->Logout();
    Pump();
    ASSERT_FALSE(app->IsLoggedIn());
    config.SetRefreshTime(1000);
    config.Main().speedIndMax = 10;
    config.Main().showTableWindow = showTable;
    script.OnDialog(shell::IDD_LOGIN, [](ui::Dialog& d) {
        uit::Type(d, shell::IDC_LOGIN_USER, "DEMO");
        uit::Type(d, shell::IDC_LOGIN_PASSWORD, "DEMO");
        uit::Click(d, ui::IDOK);
    });
    flow->OnLogin();
    ASSERT_TRUE(PumpUntil([this] { return app->IsLoggedIn(); }, 20s));
    // The login made the settings store anew: the old one's settings are gone.
    const CConfig& reloaded = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    EXPECT_EQ(reloaded.GetRefreshTime(), 2500);
    EXPECT_EQ(reloaded.Main().speedIndMax, 40);
    EXPECT_EQ(reloaded.Main().showTableWindow, !showTable);

    page = openPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->FormId(), page::kConnection);
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_CONN_PERIOD)->text()), "2500");
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_CONN_HIGH)->text()), "40");
}

TEST_F(AssembledSettings, TheStatusPageNamesTheCurrencyMarketForACurrencyInterface)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    LogInTo(server);
    ASSERT_TRUE(app->IsLoggedIn());
    const auto marketLine = [&] {
        CConfigSettings::ShowSettingsWindow(page::kInfo);
        Pump();
        auto* info = dynamic_cast<CFormInfo*>(CConfigSettings::FindSettingsFrame()->Panes()->Page());
        EXPECT_NE(info, nullptr);
        if (!info) return std::string();
        info->Refresh();  // as its timer does
        auto* list = info->Control<QListWidget>(IDC_INFO_LIST);
        for (int i = 0; i < list->count(); ++i)
            if (kestra::ui::S(list->item(i)->text()).starts_with(W("Рынок")))
                return kestra::ui::S(list->item(i)->text());
        return std::string();
    };
    // The stock market of the session; the interface the login set is "FUND+".
    EXPECT_EQ(marketLine(), W("Рынок: фондовый"));
    app->Settings()->SetAccountType("CURR");
    EXPECT_EQ(marketLine(), W("Рынок: фондовый, валютный"));
}

// A stored confirmation delay of 150 s, which the confirmation counts down
// whole, shows whole on the page: 150 in its edit and its spin, never cut to
// "15" or held to 99, and loading the page stores nothing.
TEST_F(AssembledSettings, InterfacePageShowsAStoredDelayWhole)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    LogInTo(server);
    ASSERT_TRUE(app->IsLoggedIn());
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    config.WriteMain(&SMainSettings::submitFlag, true);
    config.WriteMain(&SMainSettings::submitTimeout, 150);

    CConfigSettings::ShowSettingsWindow(page::kUi);
    ui::SettingsPage* page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == page::kUi);
    EXPECT_EQ(page->Control<QLineEdit>(IDC_UI_SUBMIT_DELAY)->text(), "150");
    EXPECT_EQ(page->Control<QSpinBox>(IDC_UI_SUBMIT_SPIN)->value(), 150);
    EXPECT_EQ(config.ReadMain(&SMainSettings::submitTimeout), 150);
    // What the trader types is stored, as before.
    page->Control<QLineEdit>(IDC_UI_SUBMIT_DELAY)->setText("15");
    EXPECT_EQ(config.ReadMain(&SMainSettings::submitTimeout), 15);
    EXPECT_EQ(page->Control<QSpinBox>(IDC_UI_SUBMIT_SPIN)->value(), 15);
}

// A profile name longer than the 50 characters the name edit takes, and a
// settings file path longer than its 500, show whole on the screen-profile
// page; a command that would store them names the limit and does nothing:
// the profile is never renamed to the cut name, nor the settings saved to
// the file of a cut path.
TEST_F(AssembledSettings, SchemesPageShowsALongNameAndPathWholeAndNamesThem)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    LogInTo(server);
    ASSERT_TRUE(app->IsLoggedIn());
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    ASSERT_TRUE(PumpUntil([&] { return config.GetProfileNumber() >= 0; }, 20s));
    const std::string longName = W("Профиль ") + std::string(52, 'N');
    const std::string names =
        W("Настройка 0\tНастройка 1\t") + longName + W("\tНастройка 3\tНастройка 4\tНастройка 5\t");
    config.SetProfileNames(names);
    // A path of 510 characters whose first 500 name another file of its folder.
    std::filesystem::path dir = folder.path() / "screens";
    while (platform::PathText(dir).size() < 440)
        dir /= std::string(40, 'd');
    std::filesystem::create_directories(dir);
    const std::string path = platform::PathText(dir / std::string(510 - platform::PathText(dir).size() - 1, 'f'));
    ASSERT_EQ(path.size(), 510u);
    CFormSchemes::RememberedFile() = path;

    CConfigSettings::ShowSettingsWindow(page::kSchemes);
    ui::SettingsPage* page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == page::kSchemes);
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_SETTINGS_PATH)->text()), path);
    auto* profiles = page->Control<QListWidget>(IDC_PROFILES_LIST);
    for (int i = 0; i < profiles->count(); ++i)
        if (profiles->item(i)->data(Qt::UserRole).toInt() == 2) profiles->setCurrentRow(i);
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_PROFILE_NAME)->text()), longName);

    const std::size_t before = script.Boxes().size();
    page->Control<QPushButton>(IDC_PROFILE_SAVE_NAME)->click();
    ASSERT_EQ(script.Boxes().size(), before + 1);
    EXPECT_EQ(script.Boxes().back().text, W("Введите не более 50 символов."));
    EXPECT_EQ(config.GetProfileNames(), names);

    page->Control<QPushButton>(IDC_SETTINGS_SAVE)->click();
    ASSERT_EQ(script.Boxes().size(), before + 2);
    EXPECT_EQ(script.Boxes().back().text, W("Введите не более 500 символов."));
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "the settings went to a file of a cut path";
    CFormSchemes::RememberedFile().clear();
}

TEST_F(AssembledSettings, InterfacePageStoresEachChangeAtOnce)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    LogInTo(server);
    ASSERT_TRUE(app->IsLoggedIn());
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    config.WriteMain(&SMainSettings::lastMsgShow, 1);

    CConfigSettings::ShowSettingsWindow(page::kUi);
    ui::SettingsPage* page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == page::kUi);
    EXPECT_TRUE(page->Control<QRadioButton>(IDC_UI_MSG_ERRORS)->isChecked());
    const bool revert = config.ReadMain(&SMainSettings::revertBids);
    page->Control<QCheckBox>(IDC_UI_REVERT_BIDS)->click();
    EXPECT_EQ(config.ReadMain(&SMainSettings::revertBids), !revert);
    page->Control<QRadioButton>(IDC_UI_MSG_ALL)->click();
    EXPECT_EQ(config.ReadMain(&SMainSettings::lastMsgShow), 2);
    // Switching confirmation off disables the delay; the delay stays stored.
    config.WriteMain(&SMainSettings::submitTimeout, 7);
    page->Control<QLineEdit>(IDC_UI_SUBMIT_DELAY)->setText("15");
    EXPECT_EQ(config.ReadMain(&SMainSettings::submitTimeout), 15);
    if (page->Control<QCheckBox>(IDC_UI_SUBMIT)->isChecked()) page->Control<QCheckBox>(IDC_UI_SUBMIT)->click();
    EXPECT_FALSE(page->Control(IDC_UI_SUBMIT_DELAY)->isEnabled());
    EXPECT_FALSE(config.ReadMain(&SMainSettings::submitFlag));
    EXPECT_EQ(config.ReadMain(&SMainSettings::submitTimeout), 15);
    // Decoding codes tells that a restart may be needed.
    const std::size_t shown = boxes.calls.size();
    page->Control<QCheckBox>(IDC_UI_DECODE_SECCODE)->click();
    ASSERT_EQ(boxes.calls.size(), shown + 1);
    EXPECT_EQ(boxes.calls.back().text, W("Возможно, потребуется перезапустить программу."));

    // "&Загрузить файл эмиссий...", from a folder named in Cyrillic; the
    // file dialog answers with the path as the program's text.
    std::filesystem::create_directories(folder.path() / "Документы");
    const std::filesystem::path emissions = folder.path() / "Документы" / "эмиссии.txt";
    kestra::test::WriteFile(emissions, "KDRE\t12 345\n\nGRAN\t7\n");
    files.Script(platform::PathText(emissions));
    page->Control<QPushButton>(IDC_UI_LOAD_EMISSIONS)->click();
    EXPECT_EQ(config.ReadMain(&SMainSettings::mapEmission),
              (std::map<std::string, std::string>{{"GRAN", "7"}, {"KDRE", "12345"}}));
    EXPECT_EQ(boxes.calls.back().text, W("Загружено 2 записей."));

    // "&Сменить пароль...": a blank is refused in the dialog; the valid one
    // reaches the double as its command, so the next login needs it.
    int refusals = -1;
    script.OnDialog(IDD_CHANGE_PASSWORD, [&](ui::Dialog& d) {
        uit::Type(d, IDC_PWD_OLD, "DEMO");
        uit::Type(d, IDC_PWD_NEW, "ABC 1234");
        uit::Type(d, IDC_PWD_CONFIRM, "ABC 1234");
        const std::size_t before = boxes.calls.size();
        uit::Click(d, ui::IDOK);
        refusals = static_cast<int>(boxes.calls.size() - before);
        uit::Type(d, IDC_PWD_NEW, "ABCD1234");
        uit::Type(d, IDC_PWD_CONFIRM, "ABCD1234");
        uit::Click(d, ui::IDOK);
    });
    page->Control<QPushButton>(IDC_UI_CHANGE_PASSWORD)->click();
    EXPECT_EQ(refusals, 1);
    Pump();
    app->Logout();
    Pump();
    ASSERT_FALSE(app->IsLoggedIn());
    script.OnDialog(shell::IDD_LOGIN, [](ui::Dialog& d) {
        uit::Type(d, shell::IDC_LOGIN_USER, "DEMO");
        uit::Type(d, shell::IDC_LOGIN_PASSWORD, "ABCD1234");
        uit::Click(d, ui::IDOK);
    });
    flow->OnLogin();
    EXPECT_TRUE(PumpUntil([this] { return app->IsLoggedIn(); }, 20s));
}

// The first way of signing shows where the server signs orders (the double
// does); a key set-up left without a key leaves the second off. The journal
// empties after its question.
TEST_F(AssembledSettings, InterfacePageSigningSwitchesAndJournal)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    LogInTo(server);
    ASSERT_TRUE(app->IsLoggedIn());
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    config.WriteMain(&SMainSettings::signTransWithMessagePro, false);

    CConfigSettings::ShowSettingsWindow(page::kUi);
    ui::SettingsPage* page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == page::kUi);
    ASSERT_TRUE(config.IsSigningAllowed());
    EXPECT_FALSE(page->Control(IDC_UI_SIGN)->isHidden());
    EXPECT_FALSE(page->Control<QCheckBox>(IDC_UI_SIGN)->isChecked());
    EXPECT_FALSE(page->Control(IDC_UI_CHANGE_CERTIFICATE)->isEnabled());

    // The key set-up comes up and is cancelled; its question is answered
    // Yes (the default button), so that way of signing is off again.
    int setups = 0;
    script.OnDialog(shell::IDD_MESSAGEPRO_KEY, [&](ui::Dialog& d) {
        ++setups;
        uit::Click(d, ui::IDCANCEL);
    });
    page->Control<QCheckBox>(IDC_UI_SIGN_MESSAGE_PRO)->click();
    EXPECT_EQ(setups, 1);
    EXPECT_FALSE(config.ReadMain(&SMainSettings::signTrans));
    EXPECT_FALSE(config.ReadMain(&SMainSettings::signTransWithMessagePro));
    EXPECT_FALSE(page->Control<QCheckBox>(IDC_UI_SIGN_MESSAGE_PRO)->isChecked());
    // Set up with a key this time: it stays on.
    script.OnDialog(shell::IDD_MESSAGEPRO_KEY, [&](ui::Dialog& d) {
        ++setups;
        uit::Click(d, ui::IDOK);
    });
    page->Control<QCheckBox>(IDC_UI_SIGN_MESSAGE_PRO)->click();
    EXPECT_EQ(setups, 2);
    EXPECT_TRUE(config.ReadMain(&SMainSettings::signTransWithMessagePro));
    EXPECT_TRUE(page->Control<QCheckBox>(IDC_UI_SIGN_MESSAGE_PRO)->isChecked());

    auto* data = dynamic_cast<shell::ShellDataStore*>(app->DataStore());
    ASSERT_NE(data, nullptr);
    CTRowSet& journal = data->Store().GetJournal().GetRows();
    const auto journalRows = [&] {
        std::lock_guard lock(journal.GetRowsLock());
        return journal.GetCount();
    };
    // Once the data is ready the journal says so, and nothing else empties it.
    const auto journalSays = [&](const std::string& text) {
        std::lock_guard lock(journal.GetRowsLock());
        for (int i = 0; i < journal.GetCount(); ++i)
            if (journal.GetRow(i)->GetText(1).find(text) != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil([&] { return journalSays(W("Соединение установлено.")); }, 20s));
    boxes.Script(ui::IDNO);
    page->Control<QPushButton>(IDC_UI_CLEAR_JOURNAL)->click();
    ASSERT_FALSE(boxes.calls.empty());
    EXPECT_EQ(boxes.calls.back().text, W("Вы уверены, что хотить очистить журнал?"));
    EXPECT_GT(journalRows(), 0);
    boxes.Script(ui::IDYES);
    page->Control<QPushButton>(IDC_UI_CLEAR_JOURNAL)->click();
    EXPECT_EQ(journalRows(), 0);
}

// The server's standard schemes load through the page; the user's profiles
// are renamed under their numbers; the current screen is copied to another.
TEST_F(AssembledSettings, SchemesPageLoadsSchemesRenamesProfilesAndCopiesTheScreen)
{
    kestra::testing::TradingGroupSettings settings;
    settings.users["DEMO"].password = "DEMO";
    settings.parameters = kestra::testing::DefaultSessionParameters();
    kestra::testing::MarketData market;
    market.references.push_back(
        {"schemes", {"id", "name", "desc"}, {"BASE^" + W("Базовая^Первая~вторая"), "ALT^" + W("Другая^Третья")}});
    market.storedSettings["ALT"] = "[MainWindow]\r\nRevertBids=1\r\n";
    kestra::testing::TradingServer server(
        std::make_shared<kestra::testing::TradingGroup>(std::move(settings), std::move(market)));
    ASSERT_TRUE(server.Start());
    LogInTo(server);
    ASSERT_TRUE(app->IsLoggedIn());
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    ASSERT_TRUE(PumpUntil([&] { return config.GetProfileNumber() >= 0; }, 20s));
    config.WriteMain(&SMainSettings::revertBids, false);
    // The page lists the schemes table as it stands: wait for the table's rows.
    auto* data = dynamic_cast<shell::ShellDataStore*>(app->DataStore());
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(PumpUntil(
        [&] {
            const CTRowSet* set = data->Store().GetReferenceSet("schemes");
            if (!set) return false;
            std::lock_guard lock(set->GetRowsLock());
            return set->GetCount() == 2;
        },
        20s));

    CConfigSettings::ShowSettingsWindow(page::kSchemes);
    ui::SettingsPage* page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == page::kSchemes);
    auto* schemes = page->Control<QListWidget>(IDC_SCHEMES_LIST);
    ASSERT_EQ(schemes->count(), 2);
    EXPECT_EQ(kestra::ui::S(schemes->item(1)->text()), W("Другая"));
    EXPECT_EQ(kestra::ui::S(page->Control<QPlainTextEdit>(IDC_SCHEMES_DESCRIPTION)->toPlainText()),
              W("Первая\nвторая"));
    // A scheme the server keeps no settings for.
    page->Control<QPushButton>(IDC_SCHEMES_LOAD)->click();
    EXPECT_EQ(boxes.calls.back().text, W("Не удалось загрузить шаблон."));
    schemes->setCurrentRow(1);
    page->Control<QPushButton>(IDC_SCHEMES_LOAD)->click();
    EXPECT_TRUE(config.ReadMain(&SMainSettings::revertBids));

    // The six profiles under their default names; profile 2 renamed. (The
    // scheme's reload closed the windows.)
    CConfigSettings::ShowSettingsWindow(page::kSchemes);
    page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == page::kSchemes);
    auto* profiles = page->Control<QListWidget>(IDC_PROFILES_LIST);
    ASSERT_EQ(profiles->count(), 6);
    for (int i = 0; i < profiles->count(); ++i)
        if (profiles->item(i)->data(Qt::UserRole).toInt() == 2) profiles->setCurrentRow(i);
    EXPECT_TRUE(page->Control(IDC_PROFILE_IMPORT)->isEnabled());
    page->Control<QLineEdit>(IDC_PROFILE_NAME)->setText(QString::fromUtf8("настройка 1"));
    page->Control<QPushButton>(IDC_PROFILE_SAVE_NAME)->click();
    EXPECT_EQ(boxes.calls.back().text, W("Имя профиля должно быть уникальным!"));
    page->Control<QLineEdit>(IDC_PROFILE_NAME)->setText(QString::fromUtf8("Биржа"));
    page->Control<QPushButton>(IDC_PROFILE_SAVE_NAME)->click();
    EXPECT_EQ(config.GetProfileNames(), W("Настройка 0\tНастройка 1\tБиржа\tНастройка 3\tНастройка 4\tНастройка 5\t"));
    EXPECT_EQ(profiles->currentItem()->data(Qt::UserRole).toInt(), 2);

    // The screen copied to screen 2 is kept under its suffix.
    page->Control<QPushButton>(IDC_SCREEN_COPY)->click();
    EXPECT_EQ(boxes.calls.back().text, W("Необходимо выбрать экран для копирования."));
    config.WriteMain(&SMainSettings::saveOnClose, true);
    page->Control<QComboBox>(IDC_SCREEN_TARGET)->setCurrentIndex(1);
    page->Control<QPushButton>(IDC_SCREEN_COPY)->click();
    EXPECT_EQ(config.GetProfileId(), "1");
    EXPECT_NE(config.GetUserFile().FindSection("MF2"), nullptr);

    // The settings saved to a file of a folder named in Cyrillic, typed as
    // text, and loaded back from it.
    std::filesystem::create_directories(folder.path() / "Документы");
    const std::filesystem::path file = folder.path() / "Документы" / "экран.icf";
    page->Control<QLineEdit>(IDC_SETTINGS_PATH)->setText(ui::Q(platform::PathText(file)));
    page->Control<QPushButton>(IDC_SETTINGS_SAVE)->click();
    ASSERT_TRUE(std::filesystem::exists(file));
    config.WriteMain(&SMainSettings::revertBids, false);
    page->Control<QPushButton>(IDC_SETTINGS_LOAD)->click();
    EXPECT_TRUE(config.ReadMain(&SMainSettings::revertBids));
}

// A first login whose server offers a scheme that is no settings (another
// program's file): the scheme is refused as the page refuses it, and the
// trader is told with the page's box, once.
TEST_F(AssembledSettings, AFirstLoginWhoseSchemeIsNoSettingsTellsTheTrader)
{
    kestra::testing::TradingGroupSettings settings;
    settings.users["DEMO"].password = "DEMO";
    settings.parameters = kestra::testing::DefaultSessionParameters();
    kestra::testing::MarketData market;
    market.references.push_back({"schemes", {"id", "name", "desc"}, {"DESK^" + W("Рабочий стол^Чужой файл")}});
    market.storedSettings["DESK"] = "[Desktop Entry]\r\nName=Editor\r\nExec=editor %F\r\n";
    kestra::testing::TradingServer server(
        std::make_shared<kestra::testing::TradingGroup>(std::move(settings), std::move(market)));
    ASSERT_TRUE(server.Start());
    LogInTo(server);
    ASSERT_TRUE(PumpUntil([&] { return kestra::test::LoggedInAndReady(*app); }));
    const auto told = [&] {
        return std::count_if(boxes.calls.begin(), boxes.calls.end(), [](const ui::MessageBoxRequest& call) {
            return call.text == W("Не удалось загрузить шаблон.") && call.icon == ui::MbIcon::Error;
        });
    };
    ASSERT_TRUE(PumpUntil([&] { return told() > 0; }, 20s));
    Pump();
    EXPECT_EQ(told(), 1);
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    EXPECT_EQ(config.GetString("Desktop Entry", "Name"), "") << "nothing of it was taken";
}

// The network-profile dialog refuses a break timeout of 0 and a proxy port
// of 0 with their messages, stays open on the refused control and writes
// nothing; once the values are within their limits it saves and closes.
TEST_F(AssembledSettings, TheProfileDialogSavesNothingWhileAValueIsRefused)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    const std::filesystem::path file = folder.path() / "NetProfiles" / "drive.netprof";
    std::filesystem::create_directories(file.parent_path());
    const std::string servers = "127.0.0.1:" + std::to_string(server.Port());
    const std::string original = "[Network]\nServers=" + servers + "\nTimeout=30\n";
    kestra::test::WriteFile(file, original);

    struct Refusal {
        int control;
        std::string typed;
        std::string message;
        int command;
    };
    const Refusal refusals[] = {
        {IDC_SCP_TIMEOUT, "0", W("Введите целое число от 1 до 10000."), IDC_SCP_SAVE},
        {IDC_SCP_TIMEOUT, "0", W("Введите целое число от 1 до 10000."), IDC_SCP_SAVE_AS},
        {IDC_SCP_PORT, "0", W("Введите целое число от 1 до 65535."), IDC_SCP_SAVE},
        {IDC_SCP_PORT, "0", W("Введите целое число от 1 до 65535."), IDC_SCP_SAVE_AS},
    };
    std::vector<std::string> problems;
    LogIn([&](ui::Dialog& login) {
        script.OnDialog(IDD_SCP_CFG, [&](ui::Dialog& d) {
            uit::Click(d, IDC_SCP_SOCKS5);
            uit::Type(d, IDC_SCP_HOST, "127.0.0.1");
            for (const auto& r : refusals) {
                uit::Type(d, IDC_SCP_TIMEOUT, "30");
                uit::Type(d, IDC_SCP_PORT, "1080");
                uit::Type(d, r.control, r.typed);
                const std::size_t boxesBefore = script.Boxes().size();
                const std::size_t filesBefore = files.calls.size();
                uit::Click(d, r.command);
                // Still open, on the refused control, with its message; nothing
                // written and no file asked for.
                if (!d.isVisible()) problems.push_back("closed after " + r.typed);
                if (script.Boxes().size() != boxesBefore + 1 || script.Boxes().back().text != r.message)
                    problems.push_back("no message for " + std::to_string(r.control));
                if (d.focusWidget() != d.Control(r.control))
                    problems.push_back("focus not on " + std::to_string(r.control));
                if (files.calls.size() != filesBefore) problems.push_back("a file was asked for");
                if (kestra::test::ReadFile(file) != original) problems.push_back("the file was written");
            }
            uit::Type(d, IDC_SCP_TIMEOUT, "45");
            uit::Type(d, IDC_SCP_PORT, "1080");
            uit::Click(d, IDC_SCP_NO_PROXY);
            uit::Click(d, IDC_SCP_SAVE);
        });
        uit::Click(login, shell::IDC_LOGIN_EDIT_NETPROFILE);
    });
    EXPECT_TRUE(script.Problems().empty()) << (script.Problems().empty() ? "" : script.Problems()[0]);
    EXPECT_EQ(problems, std::vector<std::string>{});
    SNetProfileFields back;
    ASSERT_EQ(LoadNetProfileFile(file, 5, back), NetProfileIo::Ok);
    EXPECT_EQ(back.timeout, 45);
    EXPECT_EQ(back.proxyPort, 1080);
    EXPECT_EQ(back.servers, servers);
    EXPECT_TRUE(app->IsLoggedIn());
}

// A user file whose values the pages would refuse: a refresh period that is
// no number, a highest delay far beyond 200 and a negative confirmation
// delay. Each is named once in the journal and its default taken: the
// terminal keeps polling every second, the pages show values they take, and
// "Не обновлять" works at once.
TEST_F(AssembledSettings, StoredValuesThePagesWouldRefuseAreNamedAndDefaulted)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    std::filesystem::create_directories(folder.path() / "Config");
    kestra::test::WriteFile(folder.path() / "Config" / "_DEMO_0.icf",
                            "[MainWindow]\nSpeedIndMax=99999999999999999999\nSubmitTimeout=-7\nSubmitFlag=1\n\n"
                            "[MainWindow1]\nRefreshTime=abc\n\n[Startup]\ncfg=1\n\n");
    LogInTo(server);
    ASSERT_TRUE(PumpUntil([&] { return kestra::test::LoggedInAndReady(*app); }))
        << (boxes.calls.empty() ? "" : boxes.calls[0].text);
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    EXPECT_EQ(config.GetRefreshTime(), 1000);
    EXPECT_EQ(config.ReadMain(&SMainSettings::submitTimeout), 0);
    EXPECT_EQ(config.Main().speedIndMin, 0);
    EXPECT_EQ(config.Main().speedIndMax, 10);
    EXPECT_EQ(JournalLinesWith({"RefreshTime", "\"abc\""}), 1u);
    EXPECT_EQ(JournalLinesWith({"SpeedIndMax", "\"99999999999999999999\""}), 1u);
    EXPECT_EQ(JournalLinesWith({"SubmitTimeout", "\"-7\""}), 1u);

    // Polls go on at the default second.
    server.ClearCommands();
    EXPECT_TRUE(PumpUntil([&] {
        const auto texts = server.CommandTexts();
        return std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("x"); }) >= 3;
    }));

    CConfigSettings::ShowSettingsWindow(page::kConnection);
    ui::SettingsPage* page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == page::kConnection);
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_CONN_PERIOD)->text()), "1000");
    EXPECT_FALSE(page->Control<QCheckBox>(IDC_CONN_NO_REFRESH)->isChecked());
    EXPECT_EQ(kestra::ui::S(page->Control<QLineEdit>(IDC_CONN_HIGH)->text()), "10");
    const std::size_t boxesBefore = boxes.calls.size();
    page->Control<QCheckBox>(IDC_CONN_NO_REFRESH)->click();
    EXPECT_EQ(config.GetRefreshTime(), 0);
    page->Control<QCheckBox>(IDC_CONN_NO_REFRESH)->click();
    EXPECT_EQ(config.GetRefreshTime(), 1000);
    EXPECT_EQ(boxes.calls.size(), boxesBefore);

    CConfigSettings::ShowSettingsWindow(page::kUi);
    page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == page::kUi);
    EXPECT_EQ(page->Control<QLineEdit>(IDC_UI_SUBMIT_DELAY)->text(), "0");

    // Saved, the file holds the defaults: the next start names nothing.
    app->Logout();
    Pump();
    const std::string saved = kestra::test::ReadFile(folder.path() / "Config" / "_DEMO_0.icf");
    EXPECT_NE(saved.find("RefreshTime=1.000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("SubmitTimeout=0\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("SpeedIndMax=10\n"), std::string::npos) << saved;
}

// "Загрузить" of a file that holds no settings of the terminal's (random
// bytes, another program's ini file, an empty file) is refused with a
// message: the settings stay as they were, the file loaded and the user's
// own file are not written, the windows and the settings window stay open,
// and the save at the log-out keeps the user's layout.
TEST_F(AssembledSettings, AFileThatIsNotSettingsIsRefusedAndTheSettingsStay)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    LogInTo(server);
    // The first login's default settings are in before the trader works.
    ASSERT_TRUE(PumpUntil([&] { return kestra::test::LoggedInAndReady(*app); }));
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    config.WriteMain(&SMainSettings::revertBids, true);
    config.SetString("SecSpectator", "Notifications", "kept rules");
    ui::Document* table = Open(TemplateKind::Tables, "SECURITIES");
    ASSERT_NE(table, nullptr);
    const CIniFile before = config.GetUserFile();
    // Every section the user had, with its values (the settings window adds its own).
    const auto kept = [&] {
        for (const auto& [name, section] : before.GetSections()) {
            const IniSection* now = config.GetUserFile().FindSection(name);
            if (!now || now->values != section.values) return false;
        }
        return true;
    };
    const std::filesystem::path userFile = folder.path() / "Config" / "_DEMO_0.icf";
    const auto onDisk = [&] {
        return std::filesystem::exists(userFile) ? std::optional(kestra::test::ReadFile(userFile)) : std::nullopt;
    };
    const std::optional<std::string> userFileBefore = onDisk();

    std::string noise;
    std::uint32_t x = 2024;
    for (int i = 0; i < 5000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(x >> 24));
    }
    const std::pair<std::filesystem::path, std::string> files[] = {
        {folder.path() / std::filesystem::u8path("битый звук.wav"), noise},
        {folder.path() / "editor.desktop",
         "[Desktop Entry]\nName=Editor\nExec=editor %F\nType=Application\n\n[core]\nbare=false\nfilemode=true\n"},
        {folder.path() / "empty.icf", ""},
    };
    for (const auto& [file, bytes] : files) {
        SCOPED_TRACE(platform::PathText(file));
        kestra::test::WriteFile(file, bytes);
        CConfigSettings::ShowSettingsWindow(page::kSchemes);
        ui::SettingsPage* page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
        ASSERT_TRUE(page && page->FormId() == page::kSchemes);
        page->Control<QLineEdit>(IDC_SETTINGS_PATH)->setText(ui::Q(platform::PathText(file)));
        const std::size_t boxesBefore = boxes.calls.size();
        page->Control<QPushButton>(IDC_SETTINGS_LOAD)->click();
        Pump();
        ASSERT_EQ(boxes.calls.size(), boxesBefore + 1);
        EXPECT_EQ(boxes.calls.back().text,
                  W("Файл ") + platform::PathText(file) + W(" не содержит настроек: настройки не изменены."));
        EXPECT_TRUE(kept());
        EXPECT_TRUE(config.ReadMain(&SMainSettings::revertBids));
        ASSERT_NE(CConfigSettings::FindSettingsFrame(), nullptr);
        EXPECT_EQ(CConfigSettings::FindSettingsFrame()->Panes()->Page(), page);
        const auto tables = app->GetTemplate(TemplateKind::Tables)->Documents();
        EXPECT_NE(std::find(tables.begin(), tables.end(), table), tables.end()) << "the table window was closed";
        // Nothing was written: neither the file loaded nor the user's own.
        EXPECT_EQ(kestra::test::ReadFile(file), bytes);
        EXPECT_EQ(onDisk(), userFileBefore);
    }

    // The log-out's save writes the user's own settings and his window.
    app->Logout();
    Pump();
    const std::string saved = kestra::test::ReadFile(userFile);
    EXPECT_EQ(saved.find("[Desktop Entry]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("RevertBids=1\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find(std::string("Docs=TBL\x01") + "SECURITIES;"), std::string::npos) << saved;
}

// «Импортировать» from a profile whose file is missing (a profile never
// saved: the page lists all six), empty or random bytes takes nothing: the
// trader is told, the windows and the settings window stay, nothing is
// written, and the save at the log-out writes the user's own file byte for
// byte as the same save wrote it before the imports.
TEST_F(AssembledSettings, ImportFromAProfileWithoutSettingsChangesNothing)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    LogInTo(server);
    ASSERT_TRUE(PumpUntil([&] { return kestra::test::LoggedInAndReady(*app); }));
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    ASSERT_EQ(config.GetProfileNumber(), 0);
    config.WriteMain(&SMainSettings::revertBids, true);
    config.WriteMain(&SMainSettings::submitTimeout, 15);
    config.WriteMain(&SMainSettings::chartCloseAction, 1);
    ui::Document* table = Open(TemplateKind::Tables, "SECURITIES");
    ASSERT_NE(table, nullptr);

    const std::filesystem::path configFolder = folder.path() / "Config";
    const std::filesystem::path userFile = configFolder / "_DEMO_0.icf";
    CConfigSettings::ShowSettingsWindow(page::kSchemes);
    ui::SettingsPage* page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == page::kSchemes);
    // «Сохранить» with no path: the save the log-out makes, before any import.
    page->Control<QPushButton>(IDC_SETTINGS_SAVE)->click();
    const std::string savedBefore = kestra::test::ReadFile(userFile);
    ASSERT_NE(savedBefore.find("SubmitTimeout=15\n"), std::string::npos) << savedBefore;
    ASSERT_NE(savedBefore.find(std::string("TBL\x01") + "SECURITIES;"), std::string::npos) << savedBefore;
    const std::string heldBefore = config.GetUserFile().SaveText();

    std::string noise;
    std::uint32_t x = 163;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(x >> 24));
    }
    struct Profile {
        int number;
        std::optional<std::string> bytes;  // none: never saved
        std::string message;
    };
    const auto path = [&](int number) {
        return platform::PathText(configFolder / ("_DEMO_" + std::to_string(number) + ".icf"));
    };
    const Profile profiles[] = {
        {3, std::nullopt, W("Файл настроек ") + path(3) + W(" не найден: настройки не изменены.")},
        {2, "", W("Файл ") + path(2) + W(" не содержит настроек: настройки не изменены.")},
        {4, noise, W("Файл ") + path(4) + W(" не содержит настроек: настройки не изменены.")},
    };
    for (const Profile& profile : profiles) {
        SCOPED_TRACE(path(profile.number));
        if (profile.bytes) kestra::test::WriteFile(path(profile.number), *profile.bytes);
        CConfigSettings::ShowSettingsWindow(page::kSchemes);
        page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
        ASSERT_TRUE(page && page->FormId() == page::kSchemes);
        auto* list = page->Control<QListWidget>(IDC_PROFILES_LIST);
        ASSERT_EQ(list->count(), 6);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == profile.number) list->setCurrentRow(i);
        ASSERT_TRUE(page->Control(IDC_PROFILE_IMPORT)->isEnabled());
        const std::size_t boxesBefore = boxes.calls.size();
        page->Control<QPushButton>(IDC_PROFILE_IMPORT)->click();
        Pump();

        ASSERT_EQ(boxes.calls.size(), boxesBefore + 1);
        EXPECT_EQ(boxes.calls.back().text, profile.message);
        EXPECT_EQ(config.GetUserFile().SaveText(), heldBefore);
        EXPECT_TRUE(config.ReadMain(&SMainSettings::revertBids));
        EXPECT_EQ(config.ReadMain(&SMainSettings::submitTimeout), 15);
        EXPECT_EQ(config.ReadMain(&SMainSettings::chartCloseAction), 1);
        EXPECT_EQ(config.GetProfileNumber(), 0);
        const auto tables = app->GetTemplate(TemplateKind::Tables)->Documents();
        EXPECT_NE(std::find(tables.begin(), tables.end(), table), tables.end()) << "the table window was closed";
        ASSERT_NE(CConfigSettings::FindSettingsFrame(), nullptr);
        EXPECT_EQ(CConfigSettings::FindSettingsFrame()->Panes()->Page(), page);
        EXPECT_EQ(kestra::test::ReadFile(userFile), savedBefore);
        if (profile.bytes)
            EXPECT_EQ(kestra::test::ReadFile(path(profile.number)), *profile.bytes);
        else
            EXPECT_FALSE(std::filesystem::exists(path(profile.number)));
    }

    app->Logout();
    Pump();
    EXPECT_EQ(kestra::test::ReadFile(userFile), savedBefore);
}

// A profile saved by the terminal imports as before: the current profile
// takes over its settings and saves them as its own.
TEST_F(AssembledSettings, ImportFromASavedProfileTakesItsSettings)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    LogInTo(server);
    ASSERT_TRUE(PumpUntil([&] { return kestra::test::LoggedInAndReady(*app); }));
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    ASSERT_EQ(config.GetProfileNumber(), 0);
    const std::filesystem::path configFolder = folder.path() / "Config";
    const std::filesystem::path other = configFolder / "_DEMO_3.icf";

    // Profile 3's settings, saved by the terminal as «Сохранить» writes them.
    config.WriteMain(&SMainSettings::revertBids, true);
    config.WriteMain(&SMainSettings::submitTimeout, 7);
    CConfigSettings::ShowSettingsWindow(page::kSchemes);
    ui::SettingsPage* page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == page::kSchemes);
    page->Control<QLineEdit>(IDC_SETTINGS_PATH)->setText(ui::Q(platform::PathText(other)));
    page->Control<QPushButton>(IDC_SETTINGS_SAVE)->click();
    ASSERT_TRUE(std::filesystem::exists(other));
    page->Control<QLineEdit>(IDC_SETTINGS_PATH)->clear();
    config.WriteMain(&SMainSettings::revertBids, false);
    config.WriteMain(&SMainSettings::submitTimeout, 0);

    auto* list = page->Control<QListWidget>(IDC_PROFILES_LIST);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == 3) list->setCurrentRow(i);
    const std::size_t boxesBefore = boxes.calls.size();
    page->Control<QPushButton>(IDC_PROFILE_IMPORT)->click();
    Pump();
    EXPECT_EQ(boxes.calls.size(), boxesBefore) << boxes.calls.back().text;
    EXPECT_TRUE(config.ReadMain(&SMainSettings::revertBids));
    EXPECT_EQ(config.ReadMain(&SMainSettings::submitTimeout), 7);
    EXPECT_EQ(config.GetProfileNumber(), 0);

    app->Logout();
    Pump();
    const std::string saved = kestra::test::ReadFile(configFolder / "_DEMO_0.icf");
    EXPECT_NE(saved.find("RevertBids=1\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("SubmitTimeout=7\n"), std::string::npos) << saved;
}

// A way of signing held off for the run (a signing that failed, Message-PRO
// not installed), then the other way ticked on the interface page: the save
// at the log-out writes that way alone, as the page shows it.
TEST_F(AssembledSettings, TheOtherWayOfSigningTickedAfterAHoldIsSavedAlone)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    using Way = CConfig::SigningWay;
    struct Case {
        const char* what;
        Way held;
        int ticked;
        const char* saved;
    };
    const Case cases[] = {
        {"certificates held, Message-PRO ticked", Way::Certificate, IDC_UI_SIGN_MESSAGE_PRO,
         "SignTrans=0\nSignTransWithMessagePro=1\n"},
        {"Message-PRO held, certificates ticked", Way::MessagePro, IDC_UI_SIGN,
         "SignTrans=1\nSignTransWithMessagePro=0\n"},
    };
    const std::filesystem::path userFile = folder.path() / "Config" / "_DEMO_0.icf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!app->IsLoggedIn()) {
            script.OnDialog(shell::IDD_LOGIN, [](ui::Dialog& d) {
                uit::Type(d, shell::IDC_LOGIN_USER, "DEMO");
                uit::Type(d, shell::IDC_LOGIN_PASSWORD, "DEMO");
                uit::Click(d, ui::IDOK);
            });
            if (kestra::test::ReadFile(userFile).empty())
                LogInTo(server);
            else
                flow->OnLogin();
        }
        ASSERT_TRUE(PumpUntil([&] { return kestra::test::LoggedInAndReady(*app); }));
        CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
        ASSERT_TRUE(config.IsSigningAllowed());
        // The certificate was chosen before; the way held is the trader's choice.
        config.SetCertificateMarker(1);
        config.ChooseSigning(c.held, true);
        config.ChooseSigning(c.held == Way::Certificate ? Way::MessagePro : Way::Certificate, false);
        config.HoldSigningOff(c.held);

        CConfigSettings::ShowSettingsWindow(page::kUi);
        ui::SettingsPage* page = CConfigSettings::FindSettingsFrame()->Panes()->Page();
        ASSERT_TRUE(page && page->FormId() == page::kUi);
        EXPECT_FALSE(page->Control<QCheckBox>(IDC_UI_SIGN)->isChecked());
        EXPECT_FALSE(page->Control<QCheckBox>(IDC_UI_SIGN_MESSAGE_PRO)->isChecked());
        script.OnDialog(shell::IDD_MESSAGEPRO_KEY, [](ui::Dialog& d) { uit::Click(d, ui::IDOK); });
        page->Control<QCheckBox>(c.ticked)->click();
        EXPECT_TRUE(page->Control<QCheckBox>(c.ticked)->isChecked());
        EXPECT_FALSE(
            page->Control<QCheckBox>(c.ticked == IDC_UI_SIGN ? IDC_UI_SIGN_MESSAGE_PRO : IDC_UI_SIGN)->isChecked());

        app->Logout();
        Pump();
        const std::string saved = kestra::test::ReadFile(userFile);
        EXPECT_NE(saved.find(c.saved), std::string::npos) << saved;
    }
}

// A user file cut short (inside "[MainWindow]", as a damaged copy would be)
// is named once at the next login, with the sections it lost; the terminal
// starts with what it could read.
TEST_F(AssembledSettings, AUserFileCutShortIsNamedWithTheSectionsItLost)
{
    kestra::testing::TradingServer server(Group());
    ASSERT_TRUE(server.Start());
    LogInTo(server);
    ASSERT_TRUE(PumpUntil([&] { return kestra::test::LoggedInAndReady(*app); }));
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    config.WriteMain(&SMainSettings::revertBids, true);
    config.SetString("SecSpectator", "Notifications", "kept rules");
    app->Logout();
    Pump();
    const std::filesystem::path userFile = folder.path() / "Config" / "_DEMO_0.icf";
    const std::string whole = kestra::test::ReadFile(userFile);
    const std::size_t inside = whole.find("RevertBids=");
    ASSERT_NE(inside, std::string::npos);
    ASSERT_NE(whole.find("[SecSpectator]"), std::string::npos);
    kestra::test::WriteFile(userFile, whole.substr(0, inside + 4));
    script.OnDialog(shell::IDD_LOGIN, [](ui::Dialog& d) {
        uit::Type(d, shell::IDC_LOGIN_USER, "DEMO");
        uit::Type(d, shell::IDC_LOGIN_PASSWORD, "DEMO");
        uit::Click(d, ui::IDOK);
    });
    flow->OnLogin();
    ASSERT_TRUE(PumpUntil([this] { return app->IsLoggedIn(); }, 20s));
    EXPECT_EQ(JournalLinesWith({platform::PathText(userFile), "[MainWindow]", "[SecSpectator]"}), 1u);
    // What stood before the cut is taken.
    const CConfig& again = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings())->Config();
    EXPECT_NE(again.GetUserFile().FindSection("ExtraAccount1"), nullptr);
}

}  // namespace
}  // namespace kestra::settings
