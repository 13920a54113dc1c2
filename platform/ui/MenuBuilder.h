// Qt menus, menu bars and tool bars built from MenuDef / ToolBarDef descriptions. Each
// command id has one QAction; triggering it hands the id to the dispatcher,
// and before a menu shows, its actions are brought up to date by the update
// function (the command chain's rules).
#pragma once
#include "platform/ui/Commands.h"
#include "platform/ui/MenuDef.h"
#include <QList>
#include <QObject>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QKeySequence;
class QWidget;
class QMenu;
class QMenuBar;
class QToolBar;

namespace kestra::ui {

class ActionRegistry : public QObject {
    Q_OBJECT
public:
    using Dispatch = std::function<void(unsigned id)>;
    using Update = std::function<CmdUI(unsigned id)>;

    explicit ActionRegistry(QObject* parent = nullptr);

    void SetDispatch(Dispatch d) { dispatch_ = std::move(d); }
    void SetUpdate(Update u) { update_ = std::move(u); }

    // The action of a command, made on first use.
    QAction* Action(unsigned id);
    QAction* Find(unsigned id) const;
    // Label and the key shown beside it from a menu text ("&Печать...\tCtrl+P").
    // The key is only shown: keys are made by the window's accelerator table.
    void SetText(unsigned id, std::string_view cp1251Text);
    // "prompt\ntooltip" string: the status-bar prompt and the tool tip.
    void SetPrompt(unsigned id, std::string_view cp1251Prompt);

    // Brings the given actions (all when empty) up to date.
    void UpdateActions(const std::vector<unsigned>& ids = {});
    // Applies one update result to its action.
    void Apply(const CmdUI& ui);

private:
    std::map<unsigned, QAction*> actions_;
    Dispatch dispatch_;
    Update update_;
};

// The keys of a window, made once from its accelerator table: one action per
// key on the owner, active while the owner's window is, whatever menus have
// been shown or destroyed. A key hands its command to `run`, which decides
// (with the command's update rule) whether it runs.
class AcceleratorKeys : public QObject {
    Q_OBJECT
public:
    using Run = std::function<void(unsigned id)>;

    explicit AcceleratorKeys(QWidget* owner);

    // Replaces the keys with the table's; returns the key texts that name no
    // key (they are left out). A key given twice keeps its first command.
    std::vector<std::string> Install(const AcceleratorTable& table, Run run);
    // The command of a key, 0 when the table has none.
    unsigned CommandFor(const QKeySequence& keys) const;
    // The keys' actions, to find a key's command or to give another window
    // of the program the keys.
    QList<QAction*> Actions() const;

private:
    QWidget* owner_;
    Run run_;
    std::vector<std::pair<QAction*, unsigned>> keys_;
};

// The key sequence of a chord ("Ctrl+O").
QKeySequence KeySequenceOf(const KeyChord& chord);

// Fills `menu` (cleared first) from the description; sub-menus are created as children.
void BuildMenu(QMenu* menu, const MenuDef& def, ActionRegistry& actions);
void BuildMenuBar(QMenuBar* bar, const MenuDef& def, ActionRegistry& actions);
void BuildToolBar(QToolBar* bar, const ToolBarDef& def, ActionRegistry& actions);

// The command ids shown in a Qt menu (sub-menus included), for update passes.
std::vector<unsigned> MenuCommandIds(const QMenu* menu);

}  // namespace kestra::ui
