// The server session as the data store drives it.
#pragma once
#include "terminal/tables/DataStoreServices.h"

namespace kestra {
// Declared only, because a reference is all this header needs; the source file includes the full
// class.
class CNetNova;
}

namespace kestra::tables {

// A thin layer over a session that lives elsewhere: creating or destroying this object neither
// opens nor closes anything.
class NetNovaStoreSession final : public StoreSession {
public:
    // The session is borrowed, not owned, and has to outlive this object.
    explicit NetNovaStoreSession(kestra::CNetNova& session) : m_session(session) {}

    void Send(const CommandPtr& command) override;
    std::uint64_t CurrentConnection() const override;
    void SendOn(const CommandPtr& command, std::uint64_t connection) override;
    bool SendAndWait(const CommandPtr& command, std::chrono::milliseconds wait) override;
    void ExtendTimeout(int seconds) override;
    void DropSession(bool forced) override;
    void DropChangedSession() override;
    void ConfirmSession() override;
    void ReferencesRead() override;
    void Reset() override;
    void FailStalePending() override;
    void TrimMessageLines() override;
    std::string GetParameter(std::string_view name) const override;
    bool IsGrainMarket() const override;
    bool HasHistGraphRight() const override;
    bool HasAlertsRight() const override;
    bool HasExportRight() const override;
    void WithMessageLines(MessageLines list, const std::function<void(std::deque<std::string>&)>& fn) override;
    bool StoreServerTime(std::string_view time) override;

private:
    // Const methods can still call non-const ones through this reference, since constness does not
    // extend to the object it refers to.
    kestra::CNetNova& m_session;
};

}  // namespace kestra::tables
