// The main frame's side of the alert rules: notices from the alert engine go
// to the unread list and the alerts panel, the frame flashes, the rule's sound
// plays on a worker thread (at most five at once) and repeats every few
// minutes while the rule keeps matching rows; viewing the notices or logging
// out stops the sounds until the next notice.
#pragma once
#include "platform/ui/Sound.h"
#include "terminal/shell/ShellInterfaces.h"
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestra::shell {

inline constexpr unsigned ID_SHOW_UNREAD_NOTICES = 33181;  // "Непрочитанные оповещения"
inline constexpr unsigned ID_NOTICE_COUNT_PLACE = 33182;
inline constexpr unsigned ID_NOTICE_TITLE_PLACE = 33185;
inline constexpr unsigned ID_ALERT_RULES = 33178;
inline constexpr int kAlertTickMs = 15000;  // the period of timer 200
inline constexpr int kMaxAlertSounds = 5;
inline constexpr unsigned kBuiltInWaveId = 406;

// What the frame reads of a rule.
struct SpectatorRuleInfo {
    bool soundOn = false;
    std::string soundFile;
    int repeatMinutes = 0;
    bool soundPlaying = false;
};

// The alert engine as the frame uses it; every call takes the engine's own
// lock, so sound threads may call it too.
class ISpectatorEngine {
public:
    virtual ~ISpectatorEngine() = default;
    // A copy of the rule; an empty one when no rule has that id.
    virtual SpectatorRuleInfo GetRule(int ruleId) = 0;
    virtual bool HasMatchedRows(int ruleId) = 0;
    // No effect when no rule has that id.
    virtual void SetSoundPlaying(int ruleId, bool playing) = 0;
    // Replaces all rules by those of the text ("SecSpectator"/"Notifications").
    virtual void LoadRules(const std::string& text) = 0;
};

// The main settings of section "SecSpectator" the frame reads.
struct SpectatorOptions {
    bool showWindowOnAlert = false;
    bool playSoundOnAlert = true;
    std::string soundPath;
};

// The alerts panel as the frame drives it.
class IUnreadPanel {
public:
    virtual ~IUnreadPanel() = default;
    // The count and the latest title (none: keep it).
    virtual void SetUnread(int count, const std::string* title) = 0;
    virtual void EnableNoticeButton() = 0;
};

// The main window as the notices need it.
class IAlertWindow {
public:
    virtual ~IAlertWindow() = default;
    virtual bool IsForeground() const = 0;
    virtual void FlashOnce() = 0;
    // Opens the unread-notice viewer or brings it forward.
    virtual void OpenNoticeViewer() = 0;
};

// The built-in alert wave, a short beep of our own.
std::span<const std::uint8_t> BuiltInAlertWave();

class SpectatorAlerts : public IAlertNotices {
public:
    struct Services {
        ISpectatorEngine* engine = nullptr;
        ui::SoundService* sounds = nullptr;
        IUnreadPanel* panel = nullptr;
        IAlertWindow* window = nullptr;
        // The current main settings (the settings store changes at each login).
        std::function<SpectatorOptions()> options;
    };

    explicit SpectatorAlerts(Services services);
    // Stops the sounds and waits for their threads.
    ~SpectatorAlerts() override;
    SpectatorAlerts(const SpectatorAlerts&) = delete;
    SpectatorAlerts& operator=(const SpectatorAlerts&) = delete;

    // WM_USER+102 (WM_USER+103 only frees its record).
    void OnNotice(const NoticeRecord& notice);
    void OnNotice(std::unique_ptr<NoticeRecord> notice) override;
    // Timer 200, every 15 seconds once the data is ready.
    void OnRepeatTimer() override;
    void LoadRules(const std::string& text) override;
    // The viewer read them: that many notices leave the head of the unread
    // list (fewer when it holds fewer).
    void RemoveReadNotices(std::size_t count);
    // Log-out: no repeats, no unread notices, sounds stopped.
    void ClearUnreadAlerts();
    // Command 33181 before the viewer opens: sounds stop until the next notice.
    void StopSounds() { stopSounds_.store(true); }
    // The update rule of 33181.
    bool UpdateShowUnread();

    const std::vector<std::string>& Unread() const { return unread_; }
    int AlertTick() const { return alertTick_; }
    const std::vector<std::pair<int, int>>& RepeatTable() const { return repeats_; }
    bool SoundsStopped() const { return stopSounds_.load(); }
    int SoundThreadsRunning() const { return running_.Playing(); }
    // Sounds not played because five were already playing.
    int SoundsSkipped() const { return skipped_.load(); }
    // Sound threads started and not yet joined.
    std::size_t SoundThreadCount();
    // Waits for every sound thread that has ended (the others go on).
    void JoinEndedSoundThreads();

private:
    void StartSoundThread(int ruleId);
    // SpectatorSoundThread: runs on its own thread.
    void SoundThread(int ruleId, std::string soundPath);
    // PlaySoundFile: a file to its end or until the sounds are stopped.
    void PlaySoundFile(const std::string& path);

    Services services_;
    SpectatorOptions Options() const;

    std::vector<std::string> unread_;
    int alertTick_ = 0;
    std::vector<std::pair<int, int>> repeats_;  // rule id -> tick of its last sound
    std::atomic<bool> stopSounds_{false};
    ui::SoundLimiter running_{kMaxAlertSounds};
    std::atomic<int> skipped_{0};

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::mutex workersMutex_;  // guards workers_
    std::vector<Worker> workers_;
};

}  // namespace kestra::shell
