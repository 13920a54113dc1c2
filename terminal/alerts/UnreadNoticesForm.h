// The viewer of unread alert notices: one notice at a time, stepping forward
// and back; it can bring up the window of the table a notice is about, and
// when it goes it removes the notices it showed from the head of the main
// frame's unread list (new ones are appended at the tail meanwhile).
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Document.h"

class QPlainTextEdit;
class QPushButton;

namespace kestra::alerts {

inline constexpr int IDC_NOTICE_TEXT = 1331;
inline constexpr int IDC_NOTICE_NEXT = 1554;
inline constexpr int IDC_NOTICE_PREVIOUS = 1557;
inline constexpr int IDC_NOTICE_ALL_EVENTS = 1559;
inline constexpr int IDC_NOTICE_CLOSE = 1;  // IDOK

class FormSpectatorNotifications : public ui::View {
    Q_OBJECT
public:
    // What the viewer reaches of the application.
    struct Services {
        // Setting "ShowTableWindow" of section "SecSpectator".
        std::function<bool()> showTableWindow;
        // Activates the window of the table of that server name, or opens one.
        std::function<void(const std::string& table)> activateTable;
        // Activates or opens the event journal's window.
        std::function<void()> showEventLog;
        // Removes that many notices from the head of the unread list, fewer
        // when it holds fewer.
        std::function<void(std::size_t count)> removeRead;
    };

    explicit FormSpectatorNotifications(Services services, QWidget* parent = nullptr);
    // Removes the shown notices from the unread list.
    ~FormSpectatorNotifications() override;

    // Attaches the main frame's unread list (owned there) and shows the current notice.
    void SetMessages(const std::vector<std::string>* unread);
    bool HasMessages() const { return unread_ != nullptr; }
    void ShowCurrent();
    void OnInitialUpdate() override;

    void OnNext();
    void OnPrevious();
    void OnClose();
    void OnAllEvents();

    int CurrentIndex() const { return current_; }
    int HighestViewedIndex() const { return highestViewed_; }

private:
    // Closes the frame once the current event is over, as a posted WM_CLOSE would.
    void CloseFrame();
    void OnDestroy();

    Services services_;
    int highestViewed_ = 0;
    int current_ = 0;
    const std::vector<std::string>* unread_ = nullptr;
    bool destroyed_ = false;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* previous_ = nullptr;
};

}  // namespace kestra::alerts
