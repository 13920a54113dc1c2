// The rules of the server choice dialog, apart from its window: the list of
// every address of every server group in profile order, the entry selected
// on opening, and what OK does to the session.
#pragma once
#include "terminal/core/NetProfile.h"

#include <string>
#include <vector>

namespace kestra {
class CNetNova;
}

namespace kestra::settings {

struct ServerChoiceEntry {
    int group = 0;
    int address = 0;
    std::string text;  // as written in the profile
};

std::vector<ServerChoiceEntry> ServerChoiceEntries(const std::vector<SServerGroup>& groups);
// The entry after the current one (wrapping to the first); the first when
// none is current; -1 for an empty list.
int InitialServerChoice(const std::vector<ServerChoiceEntry>& entries, int currentGroup, int currentAddress);

// What the dialog asks of the session.
class IServerChoiceSession {
public:
    virtual ~IServerChoiceSession() = default;
    virtual std::vector<SServerGroup> ServerGroups() const = 0;
    virtual int CurrentGroup() const = 0;
    virtual int CurrentAddress() const = 0;
    virtual bool IsConnected() const = 0;
    // Automatic reconnection on, the wanted server set, the session dropped
    // without the forced mark: the worker then reconnects there.
    virtual void SwitchTo(int group, int address) = 0;
};

enum class ServerChoiceOutcome { NoSelection, AlreadyConnected, Switched };
ServerChoiceOutcome ApplyServerChoice(IServerChoiceSession& session, const std::vector<ServerChoiceEntry>& entries,
                                      int selected);

// The running program's session.
class NetNovaServerChoice final : public IServerChoiceSession {
public:
    explicit NetNovaServerChoice(CNetNova& net) : net_(net) {}
    std::vector<SServerGroup> ServerGroups() const override;
    int CurrentGroup() const override;
    int CurrentAddress() const override;
    bool IsConnected() const override;
    void SwitchTo(int group, int address) override;

private:
    CNetNova& net_;
};

}  // namespace kestra::settings
