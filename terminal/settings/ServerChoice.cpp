/*
 * Flattens the server groups into one list of index pairs, offers the entry after the current one,
 * and switches the session to the chosen entry unless it is already connected there.
 */
#include "terminal/settings/ServerChoice.h"

#include "terminal/core/NetNova.h"

namespace kestra::settings {

std::vector<ServerChoiceEntry> ServerChoiceEntries(const std::vector<SServerGroup>& groups)
{
    // Groups with two, no and one address give (0,0), (0,1), (2,0): the empty group adds nothing
    // but keeps its index.
    std::vector<ServerChoiceEntry> out;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t a = 0; a < groups[g].addresses.size(); ++a)
            out.push_back({static_cast<int>(g), static_cast<int>(a), groups[g].addresses[a]});
    return out;
}

int InitialServerChoice(const std::vector<ServerChoiceEntry>& entries, int currentGroup, int currentAddress)
{
    if (entries.empty()) return -1;
    // With three entries, current 0 gives 1 and current 2 wraps to 0; a single entry gives itself.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].group == currentGroup && entries[i].address == currentAddress)
            return i + 1 < entries.size() ? static_cast<int>(i + 1) : 0;
    return 0;
}

ServerChoiceOutcome ApplyServerChoice(IServerChoiceSession& session, const std::vector<ServerChoiceEntry>& entries,
                                      int selected)
{
    if (selected < 0 || selected >= static_cast<int>(entries.size())) return ServerChoiceOutcome::NoSelection;
    const ServerChoiceEntry& e = entries[static_cast<std::size_t>(selected)];
    // The same position counts as connected just while the session is active; after a drop,
    // choosing it goes through SwitchTo.
    if (session.IsConnected() && session.CurrentGroup() == e.group && session.CurrentAddress() == e.address)
        return ServerChoiceOutcome::AlreadyConnected;
    session.SwitchTo(e.group, e.address);
    return ServerChoiceOutcome::Switched;
}

std::vector<SServerGroup> NetNovaServerChoice::ServerGroups() const { return net_.GetServerList(); }
int NetNovaServerChoice::CurrentGroup() const { return net_.GetCurrentPosition().group; }
int NetNovaServerChoice::CurrentAddress() const { return net_.GetCurrentPosition().address; }
bool NetNovaServerChoice::IsConnected() const { return net_.IsActive(); }

void NetNovaServerChoice::SwitchTo(int group, int address)
{
    // Reconnection and target are set before the drop, so they are already in place when the
    // session ends.
    net_.SetAutoReconnect(true);
    net_.SetReconnectTarget({group, address});
    net_.DropSession(false);
}

}  // namespace kestra::settings
