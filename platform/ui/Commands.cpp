/*
 * Looks a command number up in a target's tables and walks a chain of targets until one takes it.
 * RouteCommand runs the first handler found; UpdateCommand asks the same chain for the command's
 * state, trying update rules in all targets before it looks at handlers. Within a target the entry
 * for the exact number comes before the ranges, so one command can be treated apart from the range
 * around it.
 */
#include "platform/ui/Commands.h"

#include "platform/ui/Failures.h"
#include "platform/ui/WorkAtTop.h"

namespace kestra::ui {

bool CommandTarget::OnCmdMsg(unsigned id)
{
    if (auto it = handlers_.find(id); it != handlers_.end()) {
        it->second();
        return true;
    }
    for (auto& r : ranges_) {
        // Ranges are tried in the order they were registered, both ends included, so of two that
        // overlap the earlier wins. Entries made by OnUpdateRange have no handler and are passed
        // over.
        if (r.handler && id >= r.first && id <= r.last) {
            r.handler(id);
            return true;
        }
    }
    return false;
}

bool CommandTarget::OnUpdateCmdUI(CmdUI& ui)
{
    if (auto it = rules_.find(ui.id); it != rules_.end()) {
        it->second(ui);
        return true;
    }
    for (auto& r : ranges_) {
        if (r.rule && ui.id >= r.first && ui.id <= r.last) {
            r.rule(ui);
            return true;
        }
    }
    return false;
}

bool CommandTarget::HasHandler(unsigned id) const
{
    if (handlers_.count(id)) return true;
    for (auto& r : ranges_)
        if (r.handler && id >= r.first && id <= r.last) return true;
    return false;
}

// Registering a number again replaces its handler, while a repeated range is only added behind the
// earlier ones.
void CommandTarget::OnCommand(unsigned id, Handler handler) { handlers_[id] = std::move(handler); }

void CommandTarget::OnCommandRange(unsigned first, unsigned last, std::function<void(unsigned)> handler)
{
    ranges_.push_back({first, last, std::move(handler), {}});
}

void CommandTarget::OnUpdate(unsigned id, UpdateRule rule) { rules_[id] = std::move(rule); }

void CommandTarget::OnUpdateRange(unsigned first, unsigned last, UpdateRule rule)
{
    ranges_.push_back({first, last, {}, std::move(rule)});
}

bool RouteCommand(CommandChain chain, unsigned id)
{
    // A handler that throws has still taken the command: the failure is
    // reported and no other target runs it.
    bool handled = false;
    // Work an event brings meanwhile waits until the command is done.
    CommandRun running;
    const bool finished = RunGuarded({DispatchPoint::Kind::Command, id}, [&] {
        for (CommandTarget* t : chain)
            if (t && t->OnCmdMsg(id)) {
                handled = true;
                return;
            }
    });
    // A handler that throws never gets as far as setting handled, so finished has to speak for it.
    return handled || !finished;
}

CmdUI UpdateCommand(CommandChain chain, unsigned id)
{
    CmdUI ui;
    ui.id = id;
    // A rule starts from "enabled" and narrows it down.
    ui.enabled = true;
    for (CommandTarget* t : chain)
        if (t && t->OnUpdateCmdUI(ui)) return ui;
    ui.enabled = false;
    for (CommandTarget* t : chain) {
        if (t && t->HasHandler(id)) {
            ui.enabled = true;
            break;
        }
    }
    return ui;
}

}  // namespace kestra::ui
