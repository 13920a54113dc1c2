// The application object, the main frame, the login flow and the default
// parts put together: the panels on the frame's bars, the notices, the
// viewers' templates, the message dialog's sender, the document store and
// the tool-bar pictures.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QWidgetAction>

#include "platform/Cp1251.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/TimerHost.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/AboutDlg.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ChatMsgDlg.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/DrawHelpers.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/NewsViewer.h"
#include "terminal/shell/NoticeViewerCommand.h"
#include "terminal/shell/ShellDialogs.h"
#include "terminal/shell/SplashDlg.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/shell/LoginFakes.h"

namespace {

using namespace kestra::shell;
using namespace kestra::shell::testing;
namespace ui = kestra::ui;
using kestra::platform::Message;

// Puts the application object, main frame, login flow and default templates and tool bars
// together, over fake stores, sounds and message boxes. WiredApp builds the whole set, and its
// factories keep raw pointers to the stores so that tests can inspect them. Notices enter as
// posted messages, so they take effect only when the event queue runs; PumpWiring turns it ten
// times, enough for events that post further events. Dialogs are answered by a script set up
// before the command that opens them. Save flags and sent commands are recorded for checking
// afterwards.
void PumpWiring()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Turns the widget's text into Windows-1251 bytes, so it can be compared directly with the W()
// strings.
std::string Text(const QString& s) { return kestra::cp1251::FromUtf8(s.toStdString()); }

using SaveFlags = std::vector<std::pair<std::string, bool>>;

// Notes the save flags the documents leave.
class RecordingDocumentStore : public kestra::IDocumentStore {
public:
    // Writes into the fixture's list, not one of its own, so the flags remain readable after the
    // settings store holding this object is gone.
    explicit RecordingDocumentStore(SaveFlags& flags) : saveFlags(flags) {}
    std::string AddProfileSuffix(std::string_view section, bool) const override { return std::string(section); }
    bool CanSaveProfile(bool, bool) const override { return true; }
    void SaveFrameLayout(CDiaMDIChild&, const std::string&) override {}
    void RestoreFrameLayout(CDiaMDIChild&, const std::string&, const std::string&) override {}
    void SaveResizeTable(CDocumentBase&, const std::string&) override {}
    // Appends in call order, so back() is the flag of the section set last.
    void SetSectionSaveFlag(const std::string& section, bool save) override { saveFlags.emplace_back(section, save); }
    void SaveDocumentSettings(CDocumentBase&, bool, bool) override {}
    void LoadDocumentSettings(CDocumentBase&, bool) override {}

    SaveFlags& saveFlags;
    void AddDocToSettings(CDocumentBase&) override {}
    void RemoveDocFromSettings(CDocumentBase&) override {}
};

class WiringSettings : public FakeSettingsStore {
public:
    explicit WiringSettings(SaveFlags& flags) : documents(flags) {}
    kestra::IDocumentStore* DocumentStore() override { return &documents; }
    bool PlaySoundOnAlert() const override { return false; }
    // These two names are the entries that the chat dialog test expects in its addressee box.
    std::vector<std::string> GetLastNicks() const override { return {"IVAN", "PETR"}; }

    RecordingDocumentStore documents;
};

// Records what would go to the server as pairs of command code and arguments, in the order sent.
class RecordingCommands : public kestra::IServerCommands {
public:
    void SendCommand(unsigned code, std::vector<std::string> args) override
    {
        sent.emplace_back(code, std::move(args));
    }
    // Each order becomes an entry of its own, so a batch of three adds three. The connection
    // number is ignored and the answer is always Queued.
    kestra::CPendingCommands::SendResult SendOrders(std::vector<std::vector<std::string>> orders,
                                                    std::uint64_t) override
    {
        for (std::vector<std::string>& args : orders)
            sent.emplace_back(kestra::netcmd::kOrder, std::move(args));
        return kestra::CPendingCommands::SendResult::Queued;
    }
    std::uint64_t OrderConnection() const override { return 1; }
    std::vector<std::pair<unsigned, std::vector<std::string>>> sent;
};

class SendingSession : public FakeSession {
public:
    // Clearing canSend makes this return null, which is how a test plays a session that cannot
    // send.
    kestra::IServerCommands* Commands() override { return canSend ? &commands : nullptr; }
    RecordingCommands commands;
    bool canSend = true;
};

class WiringData : public FakeDataStore {
public:
    // The base has already made a plain session, and this one replaces it. The extra pointer keeps
    // the derived type, since the base's field knows it only as a FakeSession.
    WiringData()
    {
        auto s = std::make_unique<SendingSession>();
        sending = s.get();
        session = std::move(s);
    }
    SendingSession* sending = nullptr;
};

struct WiredApp : ::testing::Test {
    void SetUp() override
    {
        // The terminal's own templates and bars, with stores and services stood in.
        BrokerAppParts defaults = DefaultParts();
        BrokerAppParts parts;
        // Only the templates, tool bars and splash are taken from the defaults; the remaining
        // parts are set below or left as a fresh BrokerAppParts has them.
        parts.docTemplate = defaults.docTemplate;
        parts.lazyTemplate = defaults.lazyTemplate;
        parts.frame.toolBars = defaults.frame.toolBars;
        parts.frame.makeSplash = defaults.frame.makeSplash;
        parts.frame.sounds = &sounds;
        // Answers 0 at once without showing a menu, so a test cannot hang waiting for a choice.
        parts.frame.trackMenu = [](const ui::MenuDef&) { return 0u; };
        parts.installCrashHandler = false;
        parts.showMainWindow = false;
        parts.messageBoxes = &boxes;
        // Can run more than once, since RecreateSettingsStore asks for a new store. Each run moves
        // the settings pointer to the newest one.
        parts.settingsStore = [this](const std::filesystem::path&) {
            auto s = std::make_unique<WiringSettings>(saveFlags);
            settings = s.get();
            return s;
        };
        parts.dataStore = [this] {
            auto d = std::make_unique<WiringData>();
            data = d.get();
            return d;
        };
        app = std::make_unique<CBrokerApp>(std::move(parts));
        LoginFlowServices services;
        services.dialog = &loginDialog;  // refused: no session in these tests
        services.boxes = &boxes;
        // Drops what the login flow posts, so none of it reaches the frame.
        services.post = [](unsigned, std::uintptr_t) {};
        services.showMainWindow = false;
        flow = std::make_unique<CLoginFlow>(*app, std::move(services));
        dialogs = std::make_unique<SessionDialogs>(*app);
        WindowOpeners openers;
        openers.dialogs = dialogs.get();
        app->SetWindowOpeners(openers);
        std::string a0 = "ruzore";
        char* argv[] = {a0.data()};
        // A failure here ends SetUp with frame still null. The test body is then skipped, but
        // TearDown still runs.
        ASSERT_TRUE(app->InitInstance(1, argv));
        frame = app->GetMainFrame();
        PumpWiring();  // the posted login command finds no dialog to show in tests
    }
    void TearDown() override
    {
        flow.reset();
        // Some tests end and release the application themselves, so it may already be null here.
        if (app) app->ExitInstance();
        app.reset();
        ui::test::FlushDeletes();
    }
    // Sends a notice by the frame's own message route. The record travels as the message's payload
    // and ownership goes with it. The queue is pumped before returning, so the caller can check
    // the panel straight away.
    void PostNotice(int rule, std::string title, std::string text, unsigned id = CMainFrame::kMsgNotice)
    {
        auto notice = std::make_unique<NoticeRecord>();
        notice->ruleId = rule;
        notice->title = std::move(title);
        notice->text = std::move(text);
        Message m;
        m.id = id;
        m.payload = std::move(notice);
        frame->Target()->Post(std::move(m));
        PumpWiring();
    }
    MainFramePanels& Panels() { return frame->Panels(); }

    // Declared before the application, so it is destroyed after it; the document store writes here
    // while windows close.
    SaveFlags saveFlags;
    Log log;
    ScriptedLoginDialog loginDialog{log};
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeSoundService sounds;
    // Every dialog and pop-up the program runs is answered here.
    ui::testing::DialogScript script;
    // The application owns both stores, so these pointers must not be followed once it has let
    // them go.
    WiringSettings* settings = nullptr;
    WiringData* data = nullptr;
    std::unique_ptr<CBrokerApp> app;
    std::unique_ptr<CLoginFlow> flow;
    std::unique_ptr<SessionDialogs> dialogs;
    CMainFrame* frame = nullptr;
};

TEST_F(WiredApp, SearchBoxAndAlertLabelsSitOnTheirBars)
{
    const QList<QAction*> search = frame->SearchBar()->actions();
    // The count is checked first because the lines below index the list.
    ASSERT_EQ(search.size(), 2);
    auto* boxItem = qobject_cast<QWidgetAction*>(search[0]);
    ASSERT_NE(boxItem, nullptr);
    // For a widget action the bar returns the widget it shows, so this proves that the very box
    // the panel holds is on the bar.
    EXPECT_EQ(frame->SearchBar()->widgetForAction(search[0]), Panels().SearchBox().Box());
    EXPECT_EQ(Panels().SearchBox().Box()->objectName(), "1529");
    EXPECT_EQ(search[1], frame->Actions().Find(ID_SEARCH_FIND));
    // The action that marks the box's place in the bar must be gone once the box stands there, or
    // both would show.
    EXPECT_FALSE(search.contains(frame->Actions().Find(ID_SEARCH_BOX_PLACE)));

    const QList<QAction*> alerts = frame->AlertsBar()->actions();
    ASSERT_GE(alerts.size(), 5);
    EXPECT_EQ(alerts[0], frame->Actions().Find(ID_SHOW_UNREAD_NOTICES));
    EXPECT_EQ(frame->AlertsBar()->widgetForAction(alerts[1]), Panels().AlertsPanel().CountLabel());
    EXPECT_EQ(frame->AlertsBar()->widgetForAction(alerts[2]), Panels().AlertsPanel().TitleLabel());
    // With no notice yet the label shows the general heading; a log-out brings the same text back.
    EXPECT_EQ(Text(Panels().AlertsPanel().TitleLabel()->text()), W("Оповещения"));
}

TEST_F(WiredApp, NoticeReachesTheAlertsPanelAndTheUnreadCommand)
{
    EXPECT_FALSE(frame->UpdateCommand(ID_SHOW_UNREAD_NOTICES).enabled);
    PostNotice(7, "SBER above 300", "SBER 301.5");
    // The unread list keeps the notice's text, while the label on the bar shows its title.
    EXPECT_EQ(Panels().Alerts().Unread(), (std::vector<std::string>{"SBER 301.5"}));
    EXPECT_EQ(Panels().AlertsPanel().CountLabel()->text(), "1");
    EXPECT_EQ(Panels().AlertsPanel().TitleLabel()->text(), "SBER above 300");
    EXPECT_TRUE(Panels().AlertsPanel().IsBlinkTimerRunning());
    EXPECT_TRUE(frame->UpdateCommand(ID_SHOW_UNREAD_NOTICES).enabled);

    // A row no longer matching changes nothing here.
    PostNotice(7, "gone", "gone", CMainFrame::kMsgNoticeGone);
    // The second message names the same rule, 7, yet the earlier notice stays unread and the count
    // stays 1.
    EXPECT_EQ(Panels().Alerts().Unread().size(), 1u);
    EXPECT_EQ(Panels().AlertsPanel().CountLabel()->text(), "1");
}

TEST_F(WiredApp, UnreadCommandOpensOneViewerWithTheUnreadList)
{
    PostNotice(1, "first", "first text");
    ASSERT_TRUE(frame->ExecuteCommand(ID_SHOW_UNREAD_NOTICES));
    EXPECT_TRUE(Panels().Alerts().SoundsStopped());
    ui::DocTemplate* viewer = app->GetNotificationsTemplate();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->Documents().size(), 1u);
    ui::Document* doc = viewer->Documents().front();
    EXPECT_EQ(doc->GetTitle(), W("Непрочитанные оповещения"));
    ASSERT_EQ(doc->GetViews().size(), 1u);
    // Reached through the interface, so the check does not depend on the view's concrete class.
    auto* shown = dynamic_cast<INoticeViewer*>(doc->GetViews().front());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->HasMessages());

    PostNotice(1, "second", "second text");
    EXPECT_FALSE(Panels().Alerts().SoundsStopped());  // the next notice may sound again
    ASSERT_TRUE(frame->ExecuteCommand(ID_SHOW_UNREAD_NOTICES));
    // The second command finds the viewer already open and reuses it, even though the unread list
    // has grown.
    EXPECT_EQ(viewer->Documents().size(), 1u);
}

TEST_F(WiredApp, LogoutClearsTheSearchAndTheUnreadNotices)
{
    PostNotice(3, "title", "text");
    Panels().SearchBox().SetSearchText("SBER");
    // The entry pairs the visible text with a table name and a code. Adding one gives the log-out
    // something to remove besides the typed text.
    Panels().SearchBox().AddItem("Sberbank (TQBR)", {"securities", "SBER"});
    app->SetLoggedIn(true);

    app->Logout();
    EXPECT_EQ(Panels().SearchBox().GetSearchText(), "");
    EXPECT_EQ(Panels().SearchBox().ItemCount(), 0);
    EXPECT_TRUE(Panels().Alerts().Unread().empty());
    // The repeat table has to empty as well as the unread list; it is separate state in the alerts
    // object.
    EXPECT_TRUE(Panels().Alerts().RepeatTable().empty());
    EXPECT_TRUE(Panels().Alerts().SoundsStopped());
    EXPECT_EQ(Panels().AlertsPanel().CountLabel()->text(), "");
    EXPECT_EQ(Text(Panels().AlertsPanel().TitleLabel()->text()), W("Оповещения"));
    EXPECT_FALSE(Panels().AlertsPanel().IsBlinkTimerRunning());
}

TEST_F(WiredApp, FindWithoutInstrumentsSaysNotFoundThroughTheFramesBoxes)
{
    // Nothing was added to the search box, so no text can match. The message lands in the fake box
    // service given to the application at its start.
    Panels().SearchBox().SetSearchText("NOSUCH");
    ASSERT_TRUE(frame->ExecuteCommand(ID_SEARCH_FIND));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Инструмент не найден!"));
}

TEST_F(WiredApp, ChatDialogSendsCommand12ThroughTheSessionsSender)
{
    // Registered before the command because the dialog runs inside ExecuteCommand: the handler
    // fills it in and presses OK, and only then does the command return.
    script.OnDialog(kestra::IDD_CHAT_MESSAGE, [](ui::Dialog& d) {
        auto* box = qobject_cast<QComboBox*>(ui::FindControl(&d, kestra::IDC_CHAT_ADDRESSEE));
        EXPECT_EQ(box->count(), 2);  // the recent correspondents
        ui::testing::Type(d, kestra::IDC_CHAT_ADDRESSEE, "PETR");
        ui::testing::Type(d, kestra::IDC_CHAT_MESSAGE, "hello");
        ui::testing::Click(d, ui::IDOK);
    });
    app->SetLoggedIn(true);
    ASSERT_TRUE(frame->ExecuteCommand(cmd::kChatMessage));
    ASSERT_EQ(script.Dialogs().size(), 1u);
    EXPECT_EQ(script.Dialogs()[0].result, ui::IDOK);
    ASSERT_EQ(data->sending->commands.sent.size(), 1u);
    EXPECT_EQ(data->sending->commands.sent[0].first, kestra::netcmd::kMessage);
    // The addressee comes first and the text second.
    EXPECT_EQ(data->sending->commands.sent[0].second, (std::vector<std::string>{"PETR", "hello"}));

    // A session that cannot send opens nothing.
    data->sending->canSend = false;
    frame->ExecuteCommand(cmd::kChatMessage);
    EXPECT_EQ(script.Dialogs().size(), 1u);
    // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
    // the problems themselves.
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(WiredApp, AboutBoxOpensFromItsCommandAndClosesWithOk)
{
    script.OnDialog(CAboutDlg::IDD, [](ui::Dialog& d) {
        // Checks only that some version text is shown, so the test does not change with the
        // version.
        EXPECT_FALSE(d.Control<QLabel>(CAboutDlg::IDC_VERSION)->text().isEmpty());
        ui::testing::Click(d, ui::IDOK);
    });
    ASSERT_TRUE(frame->ExecuteCommand(cmd::kAbout));
    ASSERT_EQ(script.Dialogs().size(), 1u);
    EXPECT_EQ(script.Dialogs()[0].result, ui::IDOK);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(WiredApp, NewsTextOpensTheNewsViewerOnce)
{
    app->ShowNewsText("first news", "n1");
    ui::DocTemplate* news = app->GetTemplate(TemplateKind::News);
    ASSERT_EQ(news->Documents().size(), 1u);
    auto* doc = dynamic_cast<CNewsDoc*>(news->Documents().front());
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetView(), nullptr);
    EXPECT_EQ(doc->GetView()->GetText(), "first news");
    EXPECT_EQ(doc->GetCurrentNews(), "n1");

    app->ShowNewsText("second news", "n2");
    ASSERT_EQ(news->Documents().size(), 1u);
    // The same document pointer is used again, which is valid because the second news replaced the
    // text in the open viewer instead of opening another.
    EXPECT_EQ(doc->GetView()->GetText(), "second news");
}

TEST_F(WiredApp, DocumentsUseTheStoreOfTheCurrentSettingsStore)
{
    EXPECT_EQ(CDocumentBase::Store(), &settings->documents);
    ISettingsStore* renewed = app->RecreateSettingsStore();
    // The factory ran again and moved the settings pointer, so equality means that the call
    // returned the newly made store.
    ASSERT_EQ(renewed, settings);
    // The documents' store is reached through a static, so it has to be set again with each new
    // settings store; otherwise it would still point into the old one.
    EXPECT_EQ(CDocumentBase::Store(), &settings->documents);
    app->ExitInstance();
    // Cleared at the end, so no document can reach a settings store that is about to go.
    EXPECT_EQ(CDocumentBase::Store(), nullptr);
    app.reset();
}

TEST_F(WiredApp, WindowsKeepTheirLayoutOnlyThroughAProfileSwitchOrTheProgramsEnd)
{
    ui::DocTemplate* news = app->GetTemplate(TemplateKind::News);
    app->ShowNewsWindow();
    news->CloseAllDocuments();
    ASSERT_FALSE(saveFlags.empty());
    EXPECT_FALSE(saveFlags.back().second);  // closed alone

    app->ShowNewsWindow();
    // With the switch set, closing the same kind of window leaves true where it left false before.
    app->SetProfileSwitch(true);
    news->CloseAllDocuments();
    EXPECT_TRUE(saveFlags.back().second);
    // Reset so that the next step tests the closing of the main window alone and not a leftover
    // switch.
    app->SetProfileSwitch(false);

    // Closing the main window logs out, which closes the windows.
    app->ShowNewsWindow();
    app->SetLoggedIn(true);
    // Emptied so that the flags read below come from this step only. The assertion after the close
    // then guards back(), which must not be called on an empty vector.
    saveFlags.clear();
    frame->close();
    ASSERT_FALSE(saveFlags.empty());
    EXPECT_TRUE(saveFlags.back().second);

    // The program's end closes what is left.
    app->ShowNewsWindow();
    saveFlags.clear();
    app->ExitInstance();
    ASSERT_FALSE(saveFlags.empty());
    EXPECT_TRUE(saveFlags.back().second);
    app.reset();
}

TEST_F(WiredApp, SplashShowsAfterLoginUntilTheDataIsReady)
{
    frame->ShowSplash();
    frame->ShowSplash();  // one splash only
    QList<CDlgSplash*> splashes = frame->findChildren<CDlgSplash*>();
    ASSERT_EQ(splashes.size(), 1);
    EXPECT_TRUE(splashes[0]->isVisible());
    // Its timer runs: should the data never come, the splash hides by itself.
    EXPECT_TRUE(splashes[0]->Timers().IsRunning(1));
    // Fires the timer by hand instead of waiting for it. The splash hides and its timer stops, but
    // the object stays a child of the frame.
    splashes[0]->OnTimer(1);
    EXPECT_FALSE(splashes[0]->isVisible());
    EXPECT_FALSE(splashes[0]->Timers().IsRunning(1));
    Message ready;
    ready.id = CMainFrame::kMsgDataReady;
    frame->Target()->Post(std::move(ready));
    PumpWiring();
    // The data-ready message removes the splash altogether, not just from view, so the pointers in
    // the earlier list must not be used after this.
    EXPECT_TRUE(frame->findChildren<CDlgSplash*>().isEmpty());
}

// Looks at each button's picture pixel by pixel on all four bars. Every one must show some button
// face and some drawing, and none of the key colour, which marks the background in the bitmaps.
TEST_F(WiredApp, EveryToolBarButtonHasItsPicture)
{
    const QColor key = kestra::ToQColor(kestra::kToolbarKeyColor);
    const QColor face = kestra::ToQColor(kestra::ButtonFaceColor());
    for (QToolBar* bar : {frame->MainToolBar(), frame->ChartToolBar(), frame->SearchBar(), frame->AlertsBar()}) {
        const std::string name = bar->objectName().toStdString();
        int buttons = 0;
        for (QAction* a : bar->actions()) {
            // Separators and embedded widgets carry no picture of their own.
            if (a->isSeparator() || qobject_cast<QWidgetAction*>(a)) continue;
            ++buttons;
            const QImage image = a->icon().pixmap(16, 16).toImage();
            // Must hold before the loops below, which read pixels up to 15, 15.
            ASSERT_EQ(image.size(), QSize(16, 16)) << name;
            int faces = 0, drawn = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    EXPECT_NE(c, key) << name;
                    // The conditional picks one of the two counters and the increment applies to
                    // it, so over the picture they add up to 256.
                    ++(c == face ? faces : drawn);
                }
            EXPECT_GT(faces, 0) << name;
            EXPECT_GT(drawn, 0) << name;
        }
        // Without this count a bar with no buttons would pass, since the checks inside the loop
        // would never run.
        EXPECT_GT(buttons, 0) << name;
    }
}

// The frame's timers, reachable from the test.
class TimedFrame : public CMainFrame {
public:
    using CMainFrame::CMainFrame;
    using CMainFrame::OnTimer;
};

// Builds a frame straight on a FakeOwner with no application around it. The owner and sounds are
// declared first, so they outlive the frame that refers to them.
TEST(FramePanels, Timer200DrivesTheOwnAlertsPanelsRepeats)
{
    FakeOwner owner;
    ui::testing::FakeSoundService sounds;
    MainFrameServices services;
    services.sounds = &sounds;
    TimedFrame frame(owner, services);
    ASSERT_TRUE(frame.Create());
    EXPECT_EQ(frame.Panels().Alerts().AlertTick(), 0);
    frame.OnTimer(CMainFrame::kTimerAlerts);
    frame.OnTimer(CMainFrame::kTimerAlerts);
    frame.OnTimer(CMainFrame::kTimerTables);
    // Two alert timer calls make two ticks. The table timer between them and this check adds none,
    // so a frame that mixed up its timers would show 3.
    EXPECT_EQ(frame.Panels().Alerts().AlertTick(), 2);
}

}  // namespace
