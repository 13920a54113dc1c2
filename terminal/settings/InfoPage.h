// The "Состояние" page: a read-only list describing the connection, the user
// and the traffic, refreshed every 5 seconds while the page is shown.
#pragma once
#include "platform/ui/SettingsHost.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTimer;

namespace kestra::settings {

inline constexpr int IDC_INFO_LIST = 1109;
inline constexpr int kInfoRefreshMs = 5000;

// What the list is made of (texts in Windows-1251).
struct SStatusFacts {
    std::string server;  // the current server address, empty when none
    bool connected = false;
    std::string serverType;  // the line the server sent after "LOGIN OK"
    bool signingSupported = false;
    std::string memberName;
    std::string loginId;
    std::string roleName;
    std::string micexMarket;         // the session parameter "MicexMarket"
    bool derivatives = false;        // the derivatives instrument table has rows
    bool currencyInterface = false;  // the market interface text is "CURR"
    bool rts = false;
    bool forts = false;
    std::int64_t bytesSent = 0;
    std::int64_t bytesReceived = 0;
};

// The list's lines, in order.
std::vector<std::string> StatusLines(const SStatusFacts& facts);

class CFormInfo : public ui::SettingsPage {
    Q_OBJECT
public:
    using FactsSource = std::function<SStatusFacts()>;
    explicit CFormInfo(FactsSource source, QWidget* parent = nullptr);
    void OnInitialUpdate() override;
    bool OnKillActive() override { return true; }
    // One refresh, as the timer does it.
    void Refresh();
    QTimer* Timer() const { return timer_; }

private:
    FactsSource source_;
    QTimer* timer_;
};

}  // namespace kestra::settings
