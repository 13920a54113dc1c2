// A test-only library that the downloader's tests preload into the real
// program (LD_PRELOAD) to refuse it memory: one of its threads is refused
// the allocation of its choosing, or every one from then on, as a system out
// of memory would refuse it (NULL, ENOMEM; operator new then throws
// std::bad_alloc). No program links it and nothing installs it. Without its
// settings every call passes through untouched:
//   KESTRA_ALLOC_FAIL=<n>     the n-th allocation (malloc, calloc, realloc,
//                             counted from 1) of the threads watched fails;
//                             the others, and every other thread's, succeed.
//                             "<n>+": the n-th and every later one fails
//                             (memory is gone from then on)
//   KESTRA_ALLOC_THREAD=<name> the threads watched: every thread of that
//                             name, as the system knows it (the name a
//                             thread gave itself); the main thread when not
//                             given
//   KESTRA_ALLOC_COUNT=<file> writes the number of allocations the threads
//                             watched made into <file> when the program ends
//                             by itself
// The allocations are served by the C library's own allocator; a
// sanitizer's allocator would not know them, so the sanitizer builds do not
// use this library.
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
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
char watched[16];  // the name of the threads watched; empty: the main thread
long failAt = 0;   // 0: none fails
bool failFrom = false;
std::atomic<long> made{0};
char countFile[4096];

__attribute__((constructor)) void ReadSettings()
{
    const char* fail = std::getenv("KESTRA_ALLOC_FAIL");
    const char* thread = std::getenv("KESTRA_ALLOC_THREAD");
    const char* count = std::getenv("KESTRA_ALLOC_COUNT");
    if (count && std::strlen(count) < sizeof countFile) std::strcpy(countFile, count);
    if (thread && std::strlen(thread) < sizeof watched) std::strcpy(watched, thread);
    char* end = nullptr;
    failAt = fail ? std::strtol(fail, &end, 10) : 0;
    failFrom = end && *end == '+';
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

bool Watched()
{
    if (!watched[0]) return pthread_equal(pthread_self(), mainThread);
    // The calling thread's own name, taken without memory.
    char name[16] = {};
    if (::prctl(PR_GET_NAME, name) != 0) return false;
    return std::strncmp(name, watched, sizeof name) == 0;
}

// Whether this allocation is one to refuse.
bool Refused()
{
    if (!counting || !Watched()) return false;
    const long n = made.fetch_add(1) + 1;
    if (failAt == 0 || n < failAt || (n > failAt && !failFrom)) return false;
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
