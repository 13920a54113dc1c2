/*
 * Turns notices from the alert engine into an unread list, panel updates, a window flash and
 * sounds on worker threads. OnNotice stores the text and enters the rule in the repeat table;
 * OnRepeatTimer counts ticks and starts the sound again while the rule still matches rows. The
 * unread list, the repeat table and the tick have no lock, so the calls that touch them belong on
 * one thread. Sound threads share with it the atomic stop flag, the skip counter, the limiter and
 * the engine, while workersMutex_ guards the thread list.
 */
#include "terminal/shell/AlertNotices.h"

#include "terminal/shell/ShellResources.h"
#include <QByteArray>
#include <QFile>
#include <algorithm>

namespace kestra::shell {

std::span<const std::uint8_t> BuiltInAlertWave()
{
    // Loaded once, on the first call, and kept until the program ends, so the returned span stays
    // valid. It is empty when the resource cannot be opened.
    static const QByteArray wave = [] {
        EnsureShellResources();
        QFile file(QStringLiteral(":/sounds/%1").arg(kBuiltInWaveId));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return {reinterpret_cast<const std::uint8_t*>(wave.constData()), static_cast<std::size_t>(wave.size())};
}

SpectatorAlerts::SpectatorAlerts(Services services) : services_(std::move(services)) {}

SpectatorAlerts::~SpectatorAlerts()
{
    // The flag must be up before the joins, or the destructor would wait for playing sounds to
    // reach their end.
    stopSounds_.store(true);
    std::vector<Worker> workers;
    {
        std::lock_guard lock(workersMutex_);
        workers.swap(workers_);
    }
    for (Worker& w : workers)
        if (w.thread.joinable()) w.thread.join();
}

SpectatorOptions SpectatorAlerts::Options() const
{
    return services_.options ? services_.options() : SpectatorOptions{};
}

void SpectatorAlerts::OnNotice(std::unique_ptr<NoticeRecord> notice)
{
    if (notice) OnNotice(*notice);
}

void SpectatorAlerts::LoadRules(const std::string& text)
{
    if (services_.engine) services_.engine->LoadRules(text);
}

void SpectatorAlerts::OnNotice(const NoticeRecord& notice)
{
    stopSounds_.store(false);
    unread_.push_back(notice.text);
    if (services_.panel) {
        services_.panel->EnableNoticeButton();
        services_.panel->SetUnread(static_cast<int>(unread_.size()), &notice.title);
    }
    if (services_.window && !services_.window->IsForeground()) services_.window->FlashOnce();
    const SpectatorOptions options = Options();
    // The viewer opens without the stop that the button's command brings:
    // the new notice's sound should still be heard.
    if (options.showWindowOnAlert && services_.window) services_.window->OpenNoticeViewer();

    // Without an engine the default rule has its sound off, so no thread starts.
    SpectatorRuleInfo rule = services_.engine ? services_.engine->GetRule(notice.ruleId) : SpectatorRuleInfo{};
    auto it = std::find_if(repeats_.begin(), repeats_.end(), [&](auto& p) { return p.first == notice.ruleId; });
    // The count starts at the next tick, because a notice may come anywhere between two ticks: one
    // arriving at tick 10 stores 11, and a one-minute repeat is due at tick 15.
    if (it != repeats_.end())
        it->second = alertTick_ + 1;
    else
        repeats_.emplace_back(notice.ruleId, alertTick_ + 1);

    if (options.playSoundOnAlert && rule.soundOn && !rule.soundPlaying) StartSoundThread(notice.ruleId);
}

void SpectatorAlerts::OnRepeatTimer()
{
    // Ticks are counted even while sounds are switched off, so the elapsed times stay right when
    // they are switched on again.
    ++alertTick_;
    if (!Options().playSoundOnAlert || !services_.engine) return;
    for (auto it = repeats_.begin(); it != repeats_.end();) {
        if (!services_.engine->HasMatchedRows(it->first)) {
            it = repeats_.erase(it);
            continue;
        }
        SpectatorRuleInfo rule = services_.engine->GetRule(it->first);
        // Whole minutes, rounded down: 7 ticks are 105000 ms and give 1, 8 ticks give 2. The
        // difference is not negative, since a stored tick is at most one ahead and the tick has
        // just been advanced.
        const unsigned elapsedMinutes =
            static_cast<unsigned>(alertTick_ - it->second) * unsigned{kAlertTickMs} / 60000u;
        if (rule.repeatMinutes > 0 && elapsedMinutes >= static_cast<unsigned>(rule.repeatMinutes)) {
            // The interval starts anew even if the sound is off or still playing.
            it->second = alertTick_;
            if (rule.soundOn && !rule.soundPlaying) StartSoundThread(it->first);
        }
        ++it;
    }
}

void SpectatorAlerts::RemoveReadNotices(std::size_t count)
{
    unread_.erase(unread_.begin(), unread_.begin() + static_cast<std::ptrdiff_t>(std::min(count, unread_.size())));
    if (services_.panel) services_.panel->SetUnread(static_cast<int>(unread_.size()), nullptr);
}

void SpectatorAlerts::ClearUnreadAlerts()
{
    repeats_.clear();
    unread_.clear();
    if (services_.panel) services_.panel->SetUnread(0, nullptr);
    stopSounds_.store(true);
}

bool SpectatorAlerts::UpdateShowUnread()
{
    if (services_.panel) services_.panel->SetUnread(static_cast<int>(unread_.size()), nullptr);
    return !unread_.empty();
}

void SpectatorAlerts::StartSoundThread(int ruleId)
{
    // Must come before the lock below: it takes the same mutex, which is not recursive.
    JoinEndedSoundThreads();
    // Shared, because the Worker holding it moves within the vector while the thread still has to
    // set it.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::string soundPath = Options().soundPath;  // read here: settings belong to this thread
    std::lock_guard lock(workersMutex_);
    workers_.push_back({std::thread([this, ruleId, soundPath = std::move(soundPath), ended] {
                            SoundThread(ruleId, soundPath);
                            ended->store(true);
                        }),
                        ended});
}

void SpectatorAlerts::SoundThread(int ruleId, std::string soundPath)
{
    // Held to the end of the function, so the limit covers the whole playback; a sound beyond it
    // is counted and dropped, not queued.
    ui::SoundLimiter::Slot slot = running_.TryAcquire();
    if (!slot) {
        skipped_.fetch_add(1);
        return;
    }
    ISpectatorEngine* engine = services_.engine;
    std::string file;
    if (ruleId >= 0 && engine) file = engine->GetRule(ruleId).soundFile;
    if (engine) engine->SetSoundPlaying(ruleId, true);
    if (!file.empty())
        PlaySoundFile(file);
    else if (!soundPath.empty())
        PlaySoundFile(soundPath);
    else if (services_.sounds)
        services_.sounds->PlayMemory(BuiltInAlertWave(), &stopSounds_);
    if (engine) engine->SetSoundPlaying(ruleId, false);
}

void SpectatorAlerts::PlaySoundFile(const std::string& path)
{
    if (!services_.sounds) return;
    // A file that cannot be played gives the default sound instead.
    if (!services_.sounds->PlayFile(path, &stopSounds_)) services_.sounds->Beep();
}

std::size_t SpectatorAlerts::SoundThreadCount()
{
    std::lock_guard lock(workersMutex_);
    return workers_.size();
}

void SpectatorAlerts::JoinEndedSoundThreads()
{
    std::vector<Worker> ended;
    {
        std::lock_guard lock(workersMutex_);
        // Running threads keep their order at the front; the ended ones are moved out and joined
        // after the lock is released.
        auto split =
            std::stable_partition(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.ended->load(); });
        std::move(split, workers_.end(), std::back_inserter(ended));
        workers_.erase(split, workers_.end());
    }
    for (Worker& w : ended)
        w.thread.join();
}

}  // namespace kestra::shell
