// Commands by number: each window object is a CommandTarget with a table of
// command handlers and update rules. A command travels along a chain (view,
// document, child frame, main frame, application) until a target handles it;
// an update pass decides whether its menu item or button is enabled, checked
// or relabelled. Plain classes, testable without a window.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestra::ui {

// The state an update rule sets for one command.
struct CmdUI {
    unsigned id = 0;
    bool enabled = false;
    std::optional<bool> checked;      // unset: leave the check mark as it is
    std::optional<std::string> text;  // Windows-1251; unset: keep the label

    void Enable(bool on = true) { enabled = on; }
    void SetCheck(bool on = true) { checked = on; }
    void SetText(std::string t) { text = std::move(t); }
};

class CommandTarget {
public:
    using Handler = std::function<void()>;
    using UpdateRule = std::function<void(CmdUI&)>;

    virtual ~CommandTarget() = default;

    // Runs the handler for `id`; false when this target has none.
    virtual bool OnCmdMsg(unsigned id);
    // Applies this target's update rule for ui.id; false when it has none.
    virtual bool OnUpdateCmdUI(CmdUI& ui);
    // True when this target has a handler for `id`.
    virtual bool HasHandler(unsigned id) const;

    // Registers a handler (and optionally a rule) for one id or a range.
    void OnCommand(unsigned id, Handler handler);
    void OnCommandRange(unsigned first, unsigned last, std::function<void(unsigned)> handler);
    void OnUpdate(unsigned id, UpdateRule rule);
    void OnUpdateRange(unsigned first, unsigned last, UpdateRule rule);

private:
    struct Range {
        unsigned first, last;
        std::function<void(unsigned)> handler;
        UpdateRule rule;
    };
    std::map<unsigned, Handler> handlers_;
    std::map<unsigned, UpdateRule> rules_;
    std::vector<Range> ranges_;
};

// The routing chain, first target first; null entries are skipped.
using CommandChain = std::span<CommandTarget* const>;

// Offers the command to each target in order; true when one handled it.
bool RouteCommand(CommandChain chain, unsigned id);

// The update state of a command: the first target with an update rule for it
// decides; without any rule the command is enabled exactly when some target
// in the chain handles it.
CmdUI UpdateCommand(CommandChain chain, unsigned id);

}  // namespace kestra::ui
