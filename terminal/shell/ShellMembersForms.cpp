/*
 * Builds the two member-position windows and ties their forms to the running terminal. The
 * template's view factory makes a host for each new window and hands it to the form, which reaches
 * the session, message boxes, file dialogs and tables through it. Uploads go through
 * SessionUploadCommands, which blocks its caller until an answer or a stop; a single position
 * set-up is sent without waiting.
 */
#include "terminal/shell/ShellMembersForms.h"

#include <QMdiSubWindow>
#include <chrono>

#include "platform/ui/AsidePlace.h"
#include "platform/ui/Form.h"
#include "platform/ui/Frames.h"
#include "terminal/core/Events.h"
#include "terminal/core/NetCmd.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/NetNovaSession.h"
#include "terminal/shell/WindowOpeners.h"

namespace kestra::shell {

namespace {

class MembersFormDocument final : public ui::Document {};

// The upload window's view: switches its form between positions and limits.
class UploadPositionsView final : public ui::FormView, public IUploadPositionsView {
public:
    // Does nothing while the view holds no upload form, so the mode has to be set after SetForm.
    void SetLimitsMode(bool on) override
    {
        if (auto* form = dynamic_cast<orderforms::DlgUploadMembersPositions*>(GetForm())) form->SetLimitsMode(on);
    }
};

}  // namespace

// The link is looked up only here: a window made without a session keeps a null link for its whole
// life, even if a session appears later.
SessionUploadCommands::SessionUploadCommands(CBrokerApp& app)
{
    if (auto* session = dynamic_cast<NetNovaSession*>(SessionOf(app))) net_ = &session->Net();
}

// An empty result stands for no link, a command already pending, a stop, or an answer that is
// missing or unreadable; the caller can't tell these apart.
std::optional<std::string> SessionUploadCommands::SendAndWait(std::vector<std::string> args,
                                                              orderforms::UploadStop& stop)
{
    if (!net_) {
        // Nothing to send on: tried again after the next poll.
        stop.WaitFor(std::chrono::milliseconds(100));
        return std::nullopt;
    }
    auto command = std::make_shared<CNetCmd>(netcmd::kUpload);
    for (std::string& a : args)
        command->AddArg(std::move(a));
    auto done = std::make_shared<ManualResetEvent>();
    // Set up before Send, since the answer may arrive before the wait below begins; with automatic
    // deletion off, the command is still there to be asked for its answer.
    command->SetAutoDelete(false);
    command->SetWaitEvent(done);
    if (net_->Send(command) == CPendingCommands::SendResult::AlreadyPending) return std::nullopt;
    // An answer ends the wait at once, while a stop is noticed only between slices: one requested
    // 120 ms in is seen as the third slice ends, at about 150 ms.
    while (!done->Wait(std::chrono::milliseconds(50))) {
        if (stop.Requested()) {
            // The command goes with its late answer.
            command->SetWaitEvent(nullptr);
            command->SetAutoDelete(true);
            return std::nullopt;
        }
    }
    command->SetWaitEvent(nullptr);
    OrionReqPtr answer = command->GetAnswer();
    std::string line;
    if (!answer || !ReadAnswerLine(*answer, line)) return std::nullopt;
    return line;
}

void ShellMembersHost::SendPositionSetup(const std::string& argument)
{
    ISession* session = SessionOf(app_);
    if (IServerCommands* commands = session ? session->Commands() : nullptr)
        commands->SendCommand(netcmd::kUpload, {argument});
}

ui::MessageBoxService& ShellMembersHost::Boxes() { return app_.Boxes(); }
ui::FileDialogService& ShellMembersHost::Files() { return app_.FileDialogs(); }
void ShellMembersHost::ShowTable(const std::string& name, QWidget& from)
{
    // The preview opens beside the upload's form, whose buttons the trader
    // goes on to click ("Применить"), never over them.
    const bool open = app_.FindTableDocument(name) != nullptr;
    // Whether the table was open has to be asked before this call; afterwards it would be found
    // either way.
    ui::Document* doc = app_.ShowTableWindow(name);
    ui::ChildFrame* shown = doc ? doc->GetFrame() : nullptr;
    QMdiSubWindow* form = nullptr;
    // Climbs from the widget to the nearest enclosing MDI window; if there is none, the table
    // stays where it opened.
    for (QWidget* w = &from; w && !form; w = w->parentWidget())
        form = qobject_cast<QMdiSubWindow*>(w);
    // A table that was already open keeps the place the trader gave it.
    if (!open && shown && form) ui::PlaceAside(*shown, *form);
}

std::unique_ptr<ui::DocTemplate> MakeMembersFormTemplate(std::string_view viewClass)
{
    // Decided now and captured as a bool, because the factory runs later, when the text behind
    // `viewClass` may be gone.
    const bool upload = viewClass == kUploadPositionsView;
    if (!upload && viewClass != kMembersPositionsView) return nullptr;
    ui::DocTemplate::Factories f;
    f.document = [] { return std::make_unique<MembersFormDocument>(); };
    f.view = [upload]() -> ui::View* {
        CBrokerApp* app = CBrokerApp::Get();
        if (!app) return nullptr;
        // Shared with the form, which keeps the host and its link alive as long as it needs them.
        auto host = std::make_shared<ShellMembersHost>(*app);
        if (upload) {
            auto* view = new UploadPositionsView;
            view->SetForm(std::make_unique<orderforms::DlgUploadMembersPositions>(host));
            return view;
        }
        auto* view = new ui::FormView;
        view->SetForm(std::make_unique<orderforms::FormSetupMembersPositions>(host));
        return view;
    };
    return std::make_unique<ui::DocTemplate>(kDocTemplateResource, std::move(f));
}

}  // namespace kestra::shell
