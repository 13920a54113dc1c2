// The member-position windows as the running terminal opens them: the
// upload of positions or limits (one window, in positions or limits mode)
// and the set-up of one client's position, each in a frame of its own, over
// the session, the data store and the application's dialogs.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Application.h"
#include "terminal/orderforms/MembersPositionsForms.h"
#include "terminal/shell/ShellOrderForms.h"

namespace kestra {
class CNetNova;
}

namespace kestra::shell {

class CBrokerApp;

// Upload commands over the session's link: sent, then waited for in short
// slices so that a stop request ends the wait at once. The link is taken
// from the data store when the window is made, on the UI thread: the worker
// that sends never reaches into the application or the store. The link
// outlives the window (the store, which owns it, goes after every window).
class SessionUploadCommands final : public orderforms::IUploadCommands {
public:
    explicit SessionUploadCommands(CBrokerApp& app);
    std::optional<std::string> SendAndWait(std::vector<std::string> args, orderforms::UploadStop& stop) override;

private:
    CNetNova* net_ = nullptr;  // none without a session
};

class ShellMembersHost final : public orderforms::IMembersFormsHost {
public:
    explicit ShellMembersHost(CBrokerApp& app) : app_(app), services_(app), commands_(app) {}

    orders::OrderServices& Services() override { return services_; }
    orderforms::IUploadCommands& UploadCommands() override { return commands_; }
    void SendPositionSetup(const std::string& argument) override;
    ui::MessageBoxService& Boxes() override;
    ui::FileDialogService& Files() override;
    void ShowTable(const std::string& name, QWidget& from) override;

private:
    CBrokerApp& app_;
    ShellOrderServices services_;
    SessionUploadCommands commands_;
};

// The template of a member-position window's view class
// (kMembersPositionsView, kUploadPositionsView); null for other classes.
std::unique_ptr<ui::DocTemplate> MakeMembersFormTemplate(std::string_view viewClass);

}  // namespace kestra::shell
