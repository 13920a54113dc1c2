// Qt menus, menu bars and tool bars built from MenuDef / ToolBarDef descriptions. Each
// command id has one QAction; triggering it hands the id to the dispatcher,
// and before a menu shows, its actions are brought up to date by the update
// function (the command chain's rules).
#pragma once
#include "platform/ui/Commands.h"
#include "platform/ui/MenuDef.h"
#include <QObject>
#include <functional>
#include <map>

class QAction;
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
    // Label and shortcut from a menu text ("&Печать...\tCtrl+P").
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

// Fills `menu` (cleared first) from the description; sub-menus are created as children.
void BuildMenu(QMenu* menu, const MenuDef& def, ActionRegistry& actions);
void BuildMenuBar(QMenuBar* bar, const MenuDef& def, ActionRegistry& actions);
void BuildToolBar(QToolBar* bar, const ToolBarDef& def, ActionRegistry& actions);

// The command ids shown in a Qt menu (sub-menus included), for update passes.
std::vector<unsigned> MenuCommandIds(const QMenu* menu);

}  // namespace kestra::ui
