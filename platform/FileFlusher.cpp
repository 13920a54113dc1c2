#include "platform/FileFlusher.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/AtomicFile.h"

namespace kestra::platform {

FileFlusher::FileFlusher() : m_thread([this] { Run(); }) {}

FileFlusher::~FileFlusher() { Finish(); }

void FileFlusher::Add(const std::filesystem::path& file)
{
    {
        std::lock_guard guard(m_lock);
        if (m_closing) return;
        m_queue.push_back(file);
    }
    m_files.push_back(file);
    m_wake.notify_one();
}

void FileFlusher::Run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        if (m_queue.empty()) return;
        const std::filesystem::path file = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        // The bytes go to disk now; whether they got there is asked again
        // at the end, when the folders are flushed.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::sync_file_range(fd, 0, 0,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            ::close(fd);
        }
        lock.lock();
    }
}

bool FileFlusher::Finish()
{
    if (m_done) return m_ok;
    {
        std::lock_guard guard(m_lock);
        m_closing = true;
    }
    m_wake.notify_one();
    m_thread.join();
    m_done = true;
    // Little is left to wait for: the thread has written the files out.
    m_ok = FlushFiles(m_files);
    return m_ok;
}

}  // namespace kestra::platform
