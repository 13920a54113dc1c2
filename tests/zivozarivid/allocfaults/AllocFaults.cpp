// A test-only library that the downloader's tests preload into the real
// program (LD_PRELOAD) to refuse it memory: the program's main thread, which
// reads the settings, lists the folders and runs the job, is refused one
// allocation of its choosing, as a system out of memory would refuse it
// (NULL, ENOMEM; operator new then throws std::bad_alloc). No program links
// it and nothing installs it. Without its settings every call passes
// through untouched:
//   KESTRA_ALLOC_FAIL=<n>     the main thread's n-th allocation (malloc,
//                             calloc, realloc, counted from 1) fails; the
//                             others, and every other thread's, succeed
//   KESTRA_ALLOC_COUNT=<file> writes the number of allocations the main
//                             thread made into <file> when the program ends
//                             by itself
// The allocations are served by the C library's own allocator; a
// sanitizer's allocator would not know them, so the sanitizer builds do not
// use this library.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {

// Set once, by the constructor, before the program's own code runs.
bool counting = false;
pthread_t mainThread;
long failAt = 0;  // 0: none fails
std::atomic<long> made{0};
char countFile[4096];

__attribute__((constructor)) void ReadSettings()
{
    const char* fail = std::getenv("KESTRA_ALLOC_FAIL");
    const char* count = std::getenv("KESTRA_ALLOC_COUNT");
    if (count && std::strlen(count) < sizeof countFile) std::strcpy(countFile, count);
    failAt = fail ? std::strtol(fail, nullptr, 10) : 0;
    mainThread = pthread_self();
    counting = failAt > 0 || countFile[0] != '\0';
}

__attribute__((destructor)) void WriteCount()
{
    if (!countFile[0]) return;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%ld\n", made.load());
    const int fd = ::open(countFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::write(fd, text, static_cast<std::size_t>(n)) < 0) {}
    ::close(fd);
}

// Whether this allocation is the one to refuse.
bool Refused()
{
    if (!counting || !pthread_equal(pthread_self(), mainThread)) return false;
    if (made.fetch_add(1) + 1 != failAt) return false;
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return Refused() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) { return Refused() ? nullptr : __libc_calloc(count, size); }

void* realloc(void* block, std::size_t size)
{
    // A size of 0 frees the block: nothing to refuse.
    if (size != 0 && Refused()) return nullptr;
    return __libc_realloc(block, size);
}

}  // extern "C"
