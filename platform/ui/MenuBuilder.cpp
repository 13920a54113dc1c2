/*
 * Turns menu and tool bar descriptions into Qt widgets whose commands share one QAction per id,
 * held by ActionRegistry. Since the action is shared, a change of its text, check or enabled state
 * shows in each menu and tool bar that holds it. A trigger goes from the action to the dispatcher;
 * in the other direction, a menu about to show collects its ids with MenuCommandIds and has
 * UpdateActions ask the update function about them. AcceleratorKeys stands apart, with actions of
 * its own on the owner widget, so its keys don't depend on the menus.
 */
#include "platform/ui/MenuBuilder.h"

#include "platform/Cp1251.h"
#include "platform/ui/QtConvert.h"
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace kestra::ui {
namespace {

// Carries the command id on the action, so that MenuCommandIds can read it back from a Qt menu.
const char* const kIdProperty = "kestraCommandId";

void AddItems(QMenu* menu, const MenuDef& def, ActionRegistry& actions)
{
    for (const MenuItem& item : def) {
        if (item.separator) {
            menu->addSeparator();
        } else if (item.IsPopup()) {
            QMenu* sub = menu->addMenu(Q(SplitMenuText(item.text).label));
            AddItems(sub, item.children, actions);
            // The registry is the connection's context, so the connection ends with it. The ids
            // are collected at each showing, so they match what the menu holds then.
            QObject::connect(sub, &QMenu::aboutToShow, &actions,
                             [sub, &actions] { actions.UpdateActions(MenuCommandIds(sub)); });
        } else {
            QAction* a = actions.Action(item.id);
            // An item without text keeps the text that the shared action already has.
            if (!item.text.empty()) actions.SetText(item.id, item.text);
            // This is the starting state; the update function, when one is set, may change it as
            // the menu opens.
            a->setEnabled(!item.grayed);
            if (item.checked) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            menu->addAction(a);
        }
    }
}

}  // namespace

ActionRegistry::ActionRegistry(QObject* parent) : QObject(parent) {}

QAction* ActionRegistry::Action(unsigned id)
{
    if (auto* a = Find(id)) return a;
    auto* a = new QAction(this);
    a->setProperty(kIdProperty, id);
    // The dispatcher is read at the trigger, so SetDispatch may be called after the actions are
    // made.
    connect(a, &QAction::triggered, this, [this, id] {
        if (dispatch_) dispatch_(id);
    });
    actions_[id] = a;
    return a;
}

QAction* ActionRegistry::Find(unsigned id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void ActionRegistry::SetText(unsigned id, std::string_view cp1251Text)
{
    MenuText t = SplitMenuText(cp1251Text);
    // Makes the action if needed, so texts can be loaded before any menu is built.
    QAction* a = Action(id);
    // A menu shows the text after the tab as the item's key.
    a->setText(Q(t.shortcut.empty() ? t.label : t.label + "\t" + t.shortcut));
    // The icon text leaves out the key, which the menu text carries after its tab.
    a->setIconText(Q(t.label));
}

void ActionRegistry::SetPrompt(unsigned id, std::string_view cp1251Prompt)
{
    QAction* a = Action(id);
    // Without a newline the whole string is the prompt and the tool tip stays as it was:
    // "Print\nPrint file" sets both, "Print" just the status text.
    auto nl = cp1251Prompt.find('\n');
    a->setStatusTip(Q(cp1251Prompt.substr(0, nl)));
    if (nl != std::string_view::npos) a->setToolTip(Q(cp1251Prompt.substr(nl + 1)));
}

void ActionRegistry::UpdateActions(const std::vector<unsigned>& ids)
{
    if (!update_) return;
    if (ids.empty()) {
        for (auto& [id, a] : actions_)
            Apply(update_(id));
    } else {
        for (unsigned id : ids)
            Apply(update_(id));
    }
}

void ActionRegistry::Apply(const CmdUI& ui)
{
    // Uses Find, not Action, so an update for an id with no action makes none.
    QAction* a = Find(ui.id);
    if (!a) return;
    a->setEnabled(ui.enabled);
    // An unset check or text means no change, not "unchecked" or "empty".
    if (ui.checked) {
        a->setCheckable(true);
        a->setChecked(*ui.checked);
    }
    if (ui.text) SetText(ui.id, *ui.text);
}

AcceleratorKeys::AcceleratorKeys(QWidget* owner) : QObject(owner), owner_(owner) {}

std::vector<std::string> AcceleratorKeys::Install(const AcceleratorTable& table, Run run)
{
    // Deleting an action also takes it off the owner and any other widget it was added to, so
    // pointers obtained from Actions earlier are no longer valid.
    for (auto& [action, id] : keys_)
        delete action;
    keys_.clear();
    run_ = std::move(run);
    std::vector<std::string> unread;
    for (const Accelerator& entry : table) {
        const std::optional<KeyChord> chord = ParseKeyText(entry.keys);
        if (!chord) {
            unread.push_back(entry.keys);
            continue;
        }
        const QKeySequence keys = KeySequenceOf(*chord);
        // Two actions with one shortcut in a window would be ambiguous to Qt and neither would
        // trigger. The comparison is by parsed key, so "DEL" and "Delete" count as the same.
        if (CommandFor(keys) != 0) continue;
        auto* action = new QAction(owner_);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        const unsigned id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (run_) run_(id);
        });
        owner_->addAction(action);
        keys_.emplace_back(action, id);
    }
    return unread;
}

unsigned AcceleratorKeys::CommandFor(const QKeySequence& keys) const
{
    for (const auto& [action, id] : keys_)
        if (action->shortcut() == keys) return id;
    return 0;
}

QList<QAction*> AcceleratorKeys::Actions() const
{
    QList<QAction*> out;
    for (const auto& entry : keys_)
        out.push_back(entry.first);
    return out;
}

QKeySequence KeySequenceOf(const KeyChord& chord)
{
    // KeyText writes English key names, which the portable format reads whatever the user's
    // language.
    return QKeySequence::fromString(QString::fromStdString(KeyText(chord)), QKeySequence::PortableText);
}

void BuildMenu(QMenu* menu, const MenuDef& def, ActionRegistry& actions)
{
    // Command actions belong to the registry, so clearing the menu takes them out without deleting
    // them.
    menu->clear();
    AddItems(menu, def, actions);
    // The same menu can be filled again; the property keeps it at one update per showing.
    // Sub-menus are made new by AddItems and connected there.
    if (!menu->property("kestraUpdates").toBool()) {
        menu->setProperty("kestraUpdates", true);
        QObject::connect(menu, &QMenu::aboutToShow, &actions,
                         [menu, &actions] { actions.UpdateActions(MenuCommandIds(menu)); });
    }
}

void BuildMenuBar(QMenuBar* bar, const MenuDef& def, ActionRegistry& actions)
{
    bar->clear();
    for (const MenuItem& item : def) {
        if (item.IsPopup()) {
            QMenu* sub = bar->addMenu(Q(SplitMenuText(item.text).label));
            BuildMenu(sub, item.children, actions);
        } else if (!item.separator) {
            QAction* a = actions.Action(item.id);
            actions.SetText(item.id, item.text);
            bar->addAction(a);
        }
    }
}

void BuildToolBar(QToolBar* bar, const ToolBarDef& def, ActionRegistry& actions)
{
    bar->clear();
    bar->setWindowTitle(Q(def.name));
    for (unsigned id : def.ids) {
        // In a tool bar description the id 0 stands for a separator.
        if (id == 0)
            bar->addSeparator();
        else
            bar->addAction(actions.Action(id));
    }
}

std::vector<unsigned> MenuCommandIds(const QMenu* menu)
{
    std::vector<unsigned> ids;
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            auto sub = MenuCommandIds(a->menu());
            // Separators, and entries added by others such as the window list, carry no id and are
            // passed over.
            ids.insert(ids.end(), sub.begin(), sub.end());
        } else if (auto v = a->property(kIdProperty); v.isValid()) {
            ids.push_back(v.toUInt());
        }
    }
    return ids;
}

}  // namespace kestra::ui
