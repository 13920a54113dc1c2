// The test seam of the ModalRunner: a script of answers to the dialogs,
// message boxes and pop-up menus the code under test will run. Made in a
// test, it becomes the current runner until it goes; the code under test
// calls DoModal, MessageBoxService::Show or TrackPopupMenu as usual.
//
//     ui::testing::DialogScript script;
//     script.OnDialog(IDD_VOLUME, [](ui::Dialog& d) {
//         ui::testing::Type(d, 1001, "25");
//         ui::testing::Click(d, ui::IDOK);
//     });
//     script.AnswerBox(ui::IDYES);
//     window.OnCommand(ID_SET_VOLUME);            // runs the dialog for real
//     EXPECT_TRUE(script.Problems().empty());
//
// A scripted dialog is shown (not modally) after its first update, the steps
// act on its controls as a user would, and it must have ended when they
// return. Message boxes take their answers in order (the default button when
// none is left); each request is recorded.
#pragma once
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalRunner.h"
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::ui::testing {

class DialogScript : public ModalRunner {
public:
    using Steps = std::function<void(Dialog&)>;

    DialogScript();
    ~DialogScript() override;

    // The next run of dialog `dialogId`: shown, then `steps` run on it.
    DialogScript& OnDialog(int dialogId, Steps steps);
    // The next run of dialog `dialogId` ends with `result` without being
    // shown; `setMembers` may first set what the caller reads afterwards.
    DialogScript& Answer(int dialogId, int result, Steps setMembers = {});
    // Takes back the answers for dialog `dialogId` not used yet (a step that
    // was to open the dialog did not), so that none answers a later run;
    // returns how many there were.
    std::size_t DropUnused(int dialogId);
    // The next message box: the button pressed and the check box's state.
    DialogScript& AnswerBox(int button, bool checked = false);
    // The next pop-up menu: the command chosen (0: dismissed). Choosing an
    // item the menu does not show enabled dismisses it and is a problem.
    // `meanwhile` runs while the menu is up, before the item is chosen: what
    // the program's event loop brings while the user looks at the menu.
    DialogScript& AnswerMenu(unsigned commandId, std::function<void()> meanwhile = {});

    struct DialogRun {
        int dialogId = 0;
        int result = 0;
    };
    struct MenuEntry {
        unsigned id = 0;
        std::string text;  // Windows-1251, as shown (with "&")
        bool enabled = false;
        bool checked = false;
    };
    const std::vector<DialogRun>& Dialogs() const { return dialogs_; }
    const std::vector<MessageBoxRequest>& Boxes() const { return boxes_; }
    // The items of each pop-up menu shown, sub-menus flattened.
    const std::vector<std::vector<MenuEntry>>& Menus() const { return menus_; }
    // What did not go to plan: dialogs or menus without an answer, dialogs
    // their steps left open, answers never used. Empty when all went well.
    std::vector<std::string> Problems() const;

    int RunDialog(Dialog& dialog) override;
    MessageBoxResult RunMessageBox(const MessageBoxRequest& request, QWidget* parent) override;
    unsigned RunPopupMenu(QMenu& menu, const QPoint& globalPos) override;

private:
    struct Entry {
        bool show = false;
        int result = 0;
        Steps steps;
    };
    std::map<int, std::deque<Entry>> dialogScript_;
    std::deque<MessageBoxResult> boxScript_;
    struct MenuAnswer {
        unsigned command = 0;
        std::function<void()> meanwhile;
    };
    std::deque<MenuAnswer> menuScript_;
    std::vector<DialogRun> dialogs_;
    std::vector<MessageBoxRequest> boxes_;
    std::vector<std::vector<MenuEntry>> menus_;
    std::vector<std::string> problems_;
    ModalRunnerScope scope_;
};

// A user's actions on the control `id` under `root` (a dialog or a form).
// Each does nothing to a disabled control, as for a user.
// Replaces the text of a line edit (or an editable combo box's edit) by
// typing it on the control, which has the focus, as a keyboard does: the
// edit's key rules and edit signals run.
void Type(QWidget& root, int id, std::string_view cp1251Text);
// Picks an item of a combo box or a row of a ListView, as by mouse.
void Choose(QWidget& root, int id, int index);
// Clicks a button, check box or radio button.
void Click(QWidget& root, int id);

}  // namespace kestra::ui::testing
