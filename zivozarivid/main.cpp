// Entry point of the archive downloader. The terminal starts it once per
// archive job; the exit code tells it whether every day of the job is on
// disk, and whether asking again may bring the days that are not.
#include "zivozarivid/CommandLine.h"
#include "zivozarivid/Tarchiveloader.h"

#include <malloc.h>
#include <pthread.h>

namespace {

// The program's threads wait on the network and the disk with shallow
// stacks and allocate little: each gets a small stack, and they share a few
// heaps, so that a user's limit on the address space goes to the job's data,
// not to reservations the threads never use.
constexpr std::size_t kThreadStack = 1024 * 1024;
constexpr int kHeaps = 2;

void SizeThreads()
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return;
    if (pthread_attr_setstacksize(&attr, kThreadStack) == 0) pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
    mallopt(M_ARENA_MAX, kHeaps);
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        SizeThreads();
        return kestra::zivozarivid::ExitCodeOf(kestra::zivozarivid::RunArchiveLoader(argc, argv));
    } catch (...) {
    }
    return kestra::zivozarivid::kExitFailed;
}
