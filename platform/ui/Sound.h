// Sounds through SDL2_mixer. At most five sounds play at once, counted
// atomically; a sixth request is skipped. Playing blocks the calling worker
// until the sound ends or its stop flag turns true.
#pragma once
#include "platform/ui/Services.h"
#include <atomic>
#include <mutex>
#include <utility>

namespace kestra::ui {

// Counts the sounds playing; a slot is held for as long as one plays.
class SoundLimiter {
public:
    explicit SoundLimiter(int limit = 5) : limit_(limit) {}

    class Slot {
    public:
        Slot() = default;
        explicit Slot(SoundLimiter* owner) : owner_(owner) {}
        Slot(Slot&& o) noexcept : owner_(std::exchange(o.owner_, nullptr)) {}
        Slot& operator=(Slot&& o) noexcept
        {
            Release();
            owner_ = std::exchange(o.owner_, nullptr);
            return *this;
        }
        ~Slot() { Release(); }
        explicit operator bool() const { return owner_ != nullptr; }

    private:
        void Release()
        {
            if (owner_) owner_->playing_.fetch_sub(1);
            owner_ = nullptr;
        }
        SoundLimiter* owner_ = nullptr;
    };

    // An empty slot when `limit` sounds are already playing.
    Slot TryAcquire();
    int Playing() const { return playing_.load(); }

private:
    const int limit_;
    std::atomic<int> playing_{0};
};

class SdlSoundService : public SoundService {
public:
    SdlSoundService();
    ~SdlSoundService() override;

    bool PlayFile(std::string_view path, const std::atomic<bool>* stop = nullptr) override;
    bool PlayMemory(std::span<const std::uint8_t> data, const std::atomic<bool>* stop = nullptr) override;
    void Beep() override;

private:
    bool OpenDevice();
    struct Chunk;
    bool Play(Chunk& chunk, const std::atomic<bool>* stop);

    SoundLimiter limiter_;
    std::mutex deviceMutex_;  // guards opened_ and the mixer's set-up
    bool opened_ = false;
    bool failed_ = false;
};

}  // namespace kestra::ui
