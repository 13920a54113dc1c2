// The back office's member-position windows: the upload of the clients'
// opening positions (or derivatives-market limits) from a file (template
// 393), and the form that corrects one client's opening position and credit
// (template 438). Each sits in a frame of its own; the rules live in the
// Qt-free PositionsUpload and PositionSetup.
#pragma once
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Form.h"
#include "platform/ui/Services.h"
#include "terminal/core/UntakenValues.h"
#include "terminal/orderforms/presenters/PositionSetup.h"
#include "terminal/orderforms/presenters/PositionsUpload.h"

class CTRow;

namespace kestra::orders {
class OrderServices;
}
namespace kestra::ui {
class MessageBoxService;
class FileDialogService;
}  // namespace kestra::ui

namespace kestra::orderforms {

enum : int {
    IDD_UPLOAD_POSITIONS = 393,
    IDC_UPLOAD_FILE = 1331,
    IDC_UPLOAD_BROWSE = 1549,
    IDC_UPLOAD_CLEAR = 1353,
    IDC_UPLOAD_PROGRESS = 1550,
    IDC_UPLOAD_PREVIEW = 1554,
    IDD_SETUP_POSITIONS = 438,
    IDC_SETUP_CLIENT = 1617,
    IDC_SETUP_INSTRUMENT = 1618,
    IDC_SETUP_ACCOUNT = 1619,
    IDC_SETUP_OPENING = 1620,
    IDC_SETUP_CREDIT = 1621,
    IDC_SETUP_ROUBLES = 1622,
    IDC_SETUP_DOLLARS = 1623,
    IDC_SETUP_CHANGE = 1624,
    IDC_SETUP_BY_INSTRUMENT = 1615,
    // The line that names what keeps "ВВОД" disabled, numbered as the order
    // forms' own.
    IDC_SETUP_PROBLEM = 1699,
};

// What the two windows need of the running terminal.
class IMembersFormsHost {
public:
    virtual ~IMembersFormsHost() = default;
    virtual orders::OrderServices& Services() = 0;
    virtual IUploadCommands& UploadCommands() = 0;
    // Sends the upload command (code 16) with one argument; its answer is not read.
    virtual void SendPositionSetup(const std::string& argument) = 0;
    virtual ui::MessageBoxService& Boxes() = 0;
    virtual ui::FileDialogService& Files() = 0;
    // Opens or activates the window of a server table; one it opens stands
    // clear of the window `from` is in (the form the trader asked from).
    virtual void ShowTable(const std::string& name, QWidget& from) = 0;
};

class DlgUploadMembersPositions : public ui::Form {
    Q_OBJECT
public:
    // The window keeps the host while its worker may still use it.
    explicit DlgUploadMembersPositions(std::shared_ptr<IMembersFormsHost> host,
                                       std::chrono::milliseconds poll = std::chrono::seconds(1));
    ~DlgUploadMembersPositions() override;

    void OnInitialUpdate() override;
    void SetLimitsMode(bool limits);
    bool LimitsMode() const { return upload_->LimitsMode(); }
    // The state the window shows (the worker's reaches it through the event queue).
    int State() const { return state_; }
    const PositionsUpload& Upload() const { return *upload_; }

    void OnOk();
    void OnBrowse();
    void OnPreview();
    // The worker's state reached the window.
    void OnState(int state);
    // Timer 0.
    void RefreshProgress();

private:
    void RefreshControls();
    void CloseFrame();
    // The upload's end: its window closes and the box with `text` comes.
    void EndWith(std::string text, ui::MbIcon icon);

    std::shared_ptr<IMembersFormsHost> keptHost_;
    IMembersFormsHost& host_;
    std::unique_ptr<PositionsUpload> upload_;
    QTimer timer_;
    int state_ = kUploadChoosing;
    int spinner_ = 0;
};

class FormSetupMembersPositions : public ui::Form {
    Q_OBJECT
public:
    explicit FormSetupMembersPositions(std::shared_ptr<IMembersFormsHost> host);

    void OnInitialUpdate() override;
    // Fills the form from a "MEMBERSPOSITIONS" row (null: nothing).
    void SetPositionRow(const CTRow* row);
    // The choice as the controls hold it.
    PositionChoice Choice() const;
    void OnSend();

private:
    // The trading accounts of the client with this "memberid" ("" for none).
    void FillAccounts(const std::string& member);
    void ShowPosition(const CTRow* row);
    void ShowChosenPosition();
    void OpeningEdited();
    void ChangeEdited();
    void UpdateControls();
    void CloseFrame();

    std::shared_ptr<IMembersFormsHost> keptHost_;
    IMembersFormsHost& host_;
    std::vector<std::string> instrumentCodes_;
    std::string currentOpening_;
    bool filling_ = false;  // the form itself is writing the edits
    // The values of the row its edits could not hold whole (they show none):
    // named, and OK waits until the trader types into them.
    UntakenValues untaken_;
};

}  // namespace kestra::orderforms
