/*
 * Owns the alert engine and carries its notices to the main window. The engine works through
 * services_, whose callback leads to Post, and Post turns the notice into a message for the
 * window. SetWindow and Post share window_, so both take windowMutex_. The rule methods pass
 * straight to the engine. The viewer made here holds no application pointer: its callbacks look
 * the application up each time they run.
 */
#include "terminal/shell/TerminalAlerts.h"

#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "terminal/alerts/UnreadNoticesForm.h"
#include "terminal/shell/AppMenus.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/NoticeViewerCommand.h"

namespace kestra::shell {
namespace {

// The viewer form as the main frame's command sees it.
class NoticeViewer final : public alerts::FormSpectatorNotifications, public INoticeViewer {
public:
    using FormSpectatorNotifications::FormSpectatorNotifications;
    // Joins the interface to the form's own method of the same name. The qualified call matters:
    // without the class name the method would call itself.
    bool HasMessages() const override { return FormSpectatorNotifications::HasMessages(); }
    void SetMessages(const std::vector<std::string>* unread) override
    {
        FormSpectatorNotifications::SetMessages(unread);
    }
    void ShowCurrent() override { FormSpectatorNotifications::ShowCurrent(); }
};

CMainFrame* LiveFrame()
{
    CBrokerApp* app = CBrokerApp::Get();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    // A frame that is closing counts as none, so a late callback does not reach into its panels.
    return frame && !frame->IsClosing() ? frame : nullptr;
}

// The notice's table window comes forward: activated when the trader steps
// through the notices, behind his window when a notice brings the viewer.
void ShowNoticeTable(const std::string& table)
{
    if (CBrokerApp* app = CBrokerApp::Get()) app->ShowTableWindow(table);
}

ui::View* MakeViewer()
{
    alerts::FormSpectatorNotifications::Services s;
    s.showTableWindow = [] {
        CBrokerApp* app = CBrokerApp::Get();
        ISettingsStore* settings = app ? app->Settings() : nullptr;
        // With no application or no settings the answer is false.
        return settings && settings->ShowTableWindowOnAlert();
    };
    s.activateTable = [](const std::string& table) { ShowNoticeTable(table); };
    s.showEventLog = [] {
        if (CBrokerApp* app = CBrokerApp::Get()) app->ShowEventLog();
    };
    s.removeRead = [](std::size_t count) {
        if (CMainFrame* frame = LiveFrame()) frame->Panels().Alerts().RemoveReadNotices(count);
    };
    return new NoticeViewer(std::move(s));
}

}  // namespace

// Fields are built in the header's order: the mutex and window, then services_, then engine_. The
// callback needs the first two and the engine takes services_, so reordering the fields would
// break this. Destruction runs backwards, so the engine goes before what it uses.
TerminalAlerts::TerminalAlerts()
    : services_([this](alerts::SpectatorNotice notice) { Post(std::move(notice)); }), engine_(services_)
{
}

TerminalAlerts::~TerminalAlerts() = default;

void TerminalAlerts::SetStore(CDataStorage* store, tables::StoreSession* session)
{
    services_.SetStore(store, session);
}

void TerminalAlerts::SetWindow(std::weak_ptr<platform::MessageTarget> window)
{
    std::lock_guard lock(windowMutex_);
    window_ = std::move(window);
}

void TerminalAlerts::Post(alerts::SpectatorNotice notice)
{
    std::shared_ptr<platform::MessageTarget> window;
    {
        std::lock_guard lock(windowMutex_);
        // The shared pointer keeps the target alive until the message is posted, even if its owner
        // lets go meanwhile. The mutex is released before posting, so SetWindow never waits for a
        // post.
        window = window_.lock();
    }
    // With no living window the notice is dropped, not kept for a later one.
    if (!window) return;
    auto record = std::make_unique<NoticeRecord>();
    record->ruleId = notice.ruleId;
    record->title = std::move(notice.title);
    record->text = std::move(notice.text);
    platform::Message message;
    // Both kinds of notice carry the same record; only the message id tells a rule that fired from
    // one whose notice is gone.
    message.id = notice.fired ? CMainFrame::kMsgNotice : CMainFrame::kMsgNoticeGone;
    message.payload = std::move(record);
    window->Post(std::move(message));
}

SpectatorRuleInfo TerminalAlerts::GetRule(int ruleId)
{
    const alerts::SpectatorRule rule = engine_.GetRule(ruleId);
    // A negative id marks a rule that was not found: -1 gives a default info, while 0 passes as a
    // real rule.
    if (rule.id < 0) return {};
    return SpectatorRuleInfo{rule.sound, rule.soundFile, rule.repeatMinutes, rule.playing};
}

bool TerminalAlerts::HasMatchedRows(int ruleId) { return engine_.HasMatchedRows(ruleId); }

void TerminalAlerts::SetSoundPlaying(int ruleId, bool playing) { engine_.SetSoundPlaying(ruleId, playing); }

void TerminalAlerts::LoadRules(const std::string& text) { engine_.LoadSpectatorRules(text); }

std::string TerminalAlerts::GetRulesText() const { return engine_.SaveSpectatorRules(); }

void TerminalAlerts::ClearRules() { engine_.ClearRules(); }

std::unique_ptr<ui::DocTemplate> MakeSpectatorNotificationsTemplate()
{
    return MakeNotificationsTemplate(&MakeViewer, DocumentMenu());
}

}  // namespace kestra::shell
