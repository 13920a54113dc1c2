/*
 * Plays sounds on SDL_mixer, blocking the caller until each ends. PlayFile and PlayMemory follow
 * one path: take a slot from the limiter, open the device if this is the first use, load a chunk
 * and wait in Play. The device is shared by all calls and stays open until the service is
 * destroyed.
 */
#include "platform/ui/Sound.h"
#include "platform/FilePath.h"

#include <QApplication>
#include <SDL.h>
#include <SDL_mixer.h>
#include <chrono>
#include <string>
#include <thread>

namespace kestra::ui {
namespace {

constexpr int kChannels = 8;  // more than the limit, so a slot always finds a channel
constexpr auto kPollPeriod = std::chrono::milliseconds(20);

}  // namespace

SoundLimiter::Slot SoundLimiter::TryAcquire()
{
    int n = playing_.load();
    while (n < limit_) {
        // A failed exchange reloads n, so the limit is checked again. If two threads both read 4
        // with a limit of 5, one makes it 5 and the other then leaves with an empty slot.
        if (playing_.compare_exchange_weak(n, n + 1)) return Slot(this);
    }
    return Slot();
}

struct SdlSoundService::Chunk {
    Mix_Chunk* chunk = nullptr;
    ~Chunk()
    {
        if (chunk) Mix_FreeChunk(chunk);
    }
};

SdlSoundService::SdlSoundService() = default;

SdlSoundService::~SdlSoundService()
{
    std::lock_guard lock(deviceMutex_);
    // A failed OpenDevice has already undone its own audio start, so only a full opening is taken
    // down here.
    if (opened_) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SdlSoundService::OpenDevice()
{
    std::lock_guard lock(deviceMutex_);
    // A failure is remembered: later calls return false without trying the device again.
    if (opened_ || failed_) return opened_;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failed_ = true;
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        failed_ = true;
        return false;
    }
    Mix_AllocateChannels(kChannels);
    opened_ = true;
    return true;
}

bool SdlSoundService::Play(Chunk& c, const std::atomic<bool>* stop)
{
    if (!c.chunk) return false;
    // -1 takes the first free channel; 0 means no repeats.
    int channel = Mix_PlayChannel(-1, c.chunk, 0);
    if (channel < 0) return false;
    while (Mix_Playing(channel)) {
        if (stop && stop->load()) {
            Mix_HaltChannel(channel);
            break;
        }
        std::this_thread::sleep_for(kPollPeriod);
    }
    // A sound cut short by `stop` also counts as played.
    return true;
}

bool SdlSoundService::PlayFile(std::string_view path, const std::atomic<bool>* stop)
{
    // Declared before the chunk, so it is released after it: the sound counts as playing until its
    // chunk is freed.
    SoundLimiter::Slot slot = limiter_.TryAcquire();
    if (!slot || !OpenDevice()) return false;
    Chunk c;
    // A file that cannot be loaded leaves the chunk null, and Play answers false.
    c.chunk = Mix_LoadWAV(platform::FilePath(path).c_str());
    return Play(c, stop);
}

bool SdlSoundService::PlayMemory(std::span<const std::uint8_t> data, const std::atomic<bool>* stop)
{
    SoundLimiter::Slot slot = limiter_.TryAcquire();
    if (!slot || !OpenDevice()) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    if (!rw) return false;
    Chunk c;
    // The 1 has the loader close `rw`, whether or not loading succeeds.
    c.chunk = Mix_LoadWAV_RW(rw, 1);
    return Play(c, stop);
}

void SdlSoundService::Beep() { QApplication::beep(); }

}  // namespace kestra::ui
