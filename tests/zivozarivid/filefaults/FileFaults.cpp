// A test-only library that the downloader's tests preload into the real
// program (LD_PRELOAD) to watch and upset what it does with its day files
// and its threads. No program links it and nothing installs it. The variable
// KESTRA_FILE_FAULTS says what it does; without it every call passes through
// untouched:
//   "trace:<file>"        appends one line per call to <file>, its fields
//                         apart by tabs: "write", path, file (writes to
//                         regular files); "fsync", path, file; "fdatasync",
//                         path, file; "syncfs", path, file; "sync", "/",
//                         "0:0" (the whole system); "rename", from, to,
//                         file. The file is the device and inode
//                         ("<dev>:<ino>") of the file written, flushed or
//                         renamed: a file being written may have no name
//                         until it is renamed into place
//   "nospace:<day>"       writing the temporary file of that day (".<day>.tmp-...")
//                         stores half of the first block, then fails with
//                         ENOSPC; every new file gets a name from the start
//                         (nameless files are refused as by a file system
//                         that cannot make them), so the day's can be told
//   "foldereio"           flushing a folder fails with EIO
//   "syncfail:<day>"      flushing the temporary file of that day fails with
//                         EIO, as does flushing the file system while that
//                         file is open; new files get names from the start,
//                         as for "nospace"
//   "stall:<day>:<file>"  renaming the temporary file of that day writes its
//                         path into <file> and waits there until the process
//                         is killed
//   "threads:<n>"         the first n threads the program starts start;
//                         every later one fails as when the system has no
//                         more to give (EAGAIN)
//   "sockets:<n>"         the first n sockets the program makes are made;
//                         every later one fails as when the system has no
//                         memory for it (ENOBUFS)
//   "connects:<n>"        the first n connects of the program's sockets
//                         begin; every later one fails as when the system
//                         has no memory for the connection (ENOBUFS)
//   "sends:<n>"           the first n sends on the program's sockets pass;
//                         every later one fails as when the system has no
//                         memory for the bytes (ENOBUFS)
//   "receives:<n>"        the first n receives on the program's sockets
//                         pass; every later one fails as when the system has
//                         no memory for the call (ENOMEM)
//   "nomemory:<calls>:<name>"  the calls named (any of "open", "stat",
//                         "lstat", "mkdir" and "remove", joined by "+";
//                         "openfolder" names the opens of a folder itself,
//                         as a flush of it makes, and no other) fail for a
//                         file named <name> (the last part of its path) as
//                         when the system has no memory for the call
//                         (ENOMEM)
// Beside any of these, KESTRA_PEAK_RSS=<file> writes the most memory the
// process ever had resident (its VmHWM, in kB) into <file> when it exits.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Mode {
    Off,
    Trace,
    NoSpace,
    Stall,
    FolderEio,
    SyncFail,
    Threads,
    Sockets,
    Connects,
    Sends,
    Receives,
    NoMemory
};

Mode mode = Mode::Off;
char day[64];
char file[4096];
char calls[64];        // for "nomemory": the calls refused, joined by "+"
long threadsLeft = 0;  // threads that may still start, for "threads"
pthread_mutex_t threadsLock = PTHREAD_MUTEX_INITIALIZER;
long callsLeft = 0;  // socket calls that may still pass, for "sockets", "connects", "sends" and "receives"
pthread_mutex_t callsLock = PTHREAD_MUTEX_INITIALIZER;

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);
using SyncFn = int (*)(int);
using RenameFn = int (*)(const char*, const char*);

ssize_t RealWrite(int fd, const void* data, size_t size)
{
    static const WriteFn real = Next<WriteFn>("write");
    return real(fd, data, size);
}

int RealRename(const char* from, const char* to)
{
    static const RenameFn real = Next<RenameFn>("rename");
    return real(from, to);
}

// Copies the text up to `stop` (or its end) into out; the rest after it.
const char* Field(const char* text, char stop, char* out, size_t size)
{
    const char* end = std::strchr(text, stop);
    const size_t n = end ? static_cast<size_t>(end - text) : std::strlen(text);
    if (n >= size) return nullptr;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return end ? end + 1 : text + n;
}

__attribute__((constructor)) void ReadSetting()
{
    const char* value = std::getenv("KESTRA_FILE_FAULTS");
    if (!value) return;
    if (std::strncmp(value, "trace:", 6) == 0) {
        if (Field(value + 6, '\0', file, sizeof file)) mode = Mode::Trace;
    } else if (std::strncmp(value, "nospace:", 8) == 0) {
        if (Field(value + 8, '\0', day, sizeof day)) mode = Mode::NoSpace;
    } else if (std::strncmp(value, "syncfail:", 9) == 0) {
        if (Field(value + 9, '\0', day, sizeof day)) mode = Mode::SyncFail;
    } else if (std::strcmp(value, "foldereio") == 0) {
        mode = Mode::FolderEio;
    } else if (std::strncmp(value, "threads:", 8) == 0) {
        threadsLeft = std::strtol(value + 8, nullptr, 10);
        mode = Mode::Threads;
    } else if (std::strncmp(value, "sockets:", 8) == 0) {
        callsLeft = std::strtol(value + 8, nullptr, 10);
        mode = Mode::Sockets;
    } else if (std::strncmp(value, "connects:", 9) == 0) {
        callsLeft = std::strtol(value + 9, nullptr, 10);
        mode = Mode::Connects;
    } else if (std::strncmp(value, "sends:", 6) == 0) {
        callsLeft = std::strtol(value + 6, nullptr, 10);
        mode = Mode::Sends;
    } else if (std::strncmp(value, "receives:", 9) == 0) {
        callsLeft = std::strtol(value + 9, nullptr, 10);
        mode = Mode::Receives;
    } else if (std::strncmp(value, "nomemory:", 9) == 0) {
        const char* rest = Field(value + 9, ':', calls, sizeof calls);
        if (rest && Field(rest, '\0', file, sizeof file)) mode = Mode::NoMemory;
    } else if (std::strncmp(value, "stall:", 6) == 0) {
        const char* rest = Field(value + 6, ':', day, sizeof day);
        if (rest && Field(rest, '\0', file, sizeof file)) mode = Mode::Stall;
    }
}

char peakFile[4096];

__attribute__((constructor)) void ReadPeakSetting()
{
    const char* value = std::getenv("KESTRA_PEAK_RSS");
    if (value) Field(value, '\0', peakFile, sizeof peakFile);
}

__attribute__((destructor)) void WritePeak()
{
    if (!peakFile[0]) return;
    char status[8192];
    const int in = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    const ssize_t n = ::read(in, status, sizeof status - 1);
    ::close(in);
    if (n <= 0) return;
    status[n] = '\0';
    const char* line = std::strstr(status, "VmHWM:");
    if (!line) return;
    const long long kb = std::strtoll(line + 6, nullptr, 10);
    char text[64];
    std::snprintf(text, sizeof text, "%lld\n", kb);
    const int out = ::open(peakFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return;
    RealWrite(out, text, std::strlen(text));
    ::close(out);
}

bool PathOf(int fd, char* out, size_t size)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, out, size - 1);
    if (n < 0) return false;
    out[n] = '\0';
    return true;
}

// Whether the path names the temporary file of the day.
bool IsTemporaryOfDay(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, ".%s.tmp-", day);
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

void Append(const char* name, const char* line)
{
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    RealWrite(fd, line, std::strlen(line));
    ::close(fd);
}

// The device and inode of a file, as "<dev>:<ino>".
void Identity(const struct stat& st, char* out, size_t size)
{
    std::snprintf(out, size, "%llu:%llu", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
}

// Whether the process holds the temporary file of the day open.
bool DayFileOpen()
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return false;
    bool open = false;
    for (dirent* entry; !open && (entry = ::readdir(fds));) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        char path[4096];
        if (end != entry->d_name && *end == '\0' && PathOf(static_cast<int>(fd), path, sizeof path))
            open = IsTemporaryOfDay(path);
    }
    ::closedir(fds);
    return open;
}

void TraceSync(const char* call, int fd)
{
    char path[4096];
    struct stat st {};
    if (!PathOf(fd, path, sizeof path) || ::fstat(fd, &st) != 0) return;
    char id[64];
    Identity(st, id, sizeof id);
    char line[4200];
    std::snprintf(line, sizeof line, "%s\t%s\t%s\n", call, path, id);
    Append(file, line);
}

bool IsFolder(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

using OpenFn = int (*)(const char*, int, ...);

// Whether "nomemory" refuses the call (its name) for the path.
bool NoMemoryFor(const char* call, const char* path)
{
    if (mode != Mode::NoMemory || !path) return false;
    const char* slash = std::strrchr(path, '/');
    if (std::strcmp(slash ? slash + 1 : path, file) != 0) return false;
    const size_t length = std::strlen(call);
    for (const char* at = calls; *at;) {
        const char* end = std::strchr(at, '+');
        const size_t n = end ? static_cast<size_t>(end - at) : std::strlen(at);
        if (n == length && std::strncmp(at, call, n) == 0) return true;
        at += end ? n + 1 : n;
    }
    return false;
}

int Open(const char* name, const char* path, int flags, mode_t bits)
{
    if ((mode == Mode::NoSpace || mode == Mode::SyncFail) && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const bool folder = (flags & O_DIRECTORY) != 0 && (flags & O_TMPFILE) != O_TMPFILE;
    if (NoMemoryFor("open", path) || (folder && NoMemoryFor("openfolder", path))) {
        errno = ENOMEM;
        return -1;
    }
    return Next<OpenFn>(name)(path, flags, bits);
}

// Whether the socket call the mode counts is refused: each passes while
// the count lasts.
bool RefusedCall(Mode counted)
{
    if (mode != counted) return false;
    pthread_mutex_lock(&callsLock);
    const bool refused = callsLeft <= 0;
    if (!refused) --callsLeft;
    pthread_mutex_unlock(&callsLock);
    return refused;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size)
{
    if (mode == Mode::Trace) {
        // Traced once written, so a flush traced after it covers it.
        const ssize_t written = RealWrite(fd, data, size);
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) TraceSync("write", fd);
        return written;
    }
    if (mode == Mode::NoSpace) {
        char path[4096];
        struct stat st {};
        if (PathOf(fd, path, sizeof path) && IsTemporaryOfDay(path) && ::fstat(fd, &st) == 0) {
            if (st.st_size == 0 && size > 1) return RealWrite(fd, data, size / 2);
            errno = ENOSPC;
            return -1;
        }
    }
    return RealWrite(fd, data, size);
}

int open(const char* path, int flags, ...)
{
    mode_t bits = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        bits = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
    }
    return Open("open", path, flags, bits);
}

int open64(const char* path, int flags, ...)
{
    mode_t bits = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        bits = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
    }
    return Open("open64", path, flags, bits);
}

// Whether a flush of the file is to fail, as the setting says.
bool FailsToSync(int fd)
{
    if (mode == Mode::FolderEio) return IsFolder(fd);
    if (mode != Mode::SyncFail) return false;
    char path[4096];
    return PathOf(fd, path, sizeof path) && IsTemporaryOfDay(path);
}

int fsync(int fd)
{
    static const SyncFn real = Next<SyncFn>("fsync");
    if (mode == Mode::Trace) TraceSync("fsync", fd);
    if (FailsToSync(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int fdatasync(int fd)
{
    static const SyncFn real = Next<SyncFn>("fdatasync");
    if (mode == Mode::Trace) TraceSync("fdatasync", fd);
    if (FailsToSync(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int syncfs(int fd)
{
    static const SyncFn real = Next<SyncFn>("syncfs");
    if (mode == Mode::Trace) TraceSync("syncfs", fd);
    if (mode == Mode::SyncFail && DayFileOpen()) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

void sync()
{
    using WholeFn = void (*)();
    static const WholeFn real = Next<WholeFn>("sync");
    if (mode == Mode::Trace) Append(file, "sync\t/\t0:0\n");
    real();
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const CreateFn real = Next<CreateFn>("pthread_create");
    if (mode == Mode::Threads) {
        pthread_mutex_lock(&threadsLock);
        const bool refused = threadsLeft <= 0;
        if (!refused) --threadsLeft;
        pthread_mutex_unlock(&threadsLock);
        if (refused) return EAGAIN;
    }
    return real(thread, attr, start, arg);
}

int socket(int domain, int type, int protocol)
{
    using SocketFn = int (*)(int, int, int);
    static const SocketFn real = Next<SocketFn>("socket");
    if (RefusedCall(Mode::Sockets)) {
        errno = ENOBUFS;
        return -1;
    }
    return real(domain, type, protocol);
}

int connect(int fd, const sockaddr* address, socklen_t length)
{
    using ConnectFn = int (*)(int, const sockaddr*, socklen_t);
    static const ConnectFn real = Next<ConnectFn>("connect");
    if (RefusedCall(Mode::Connects)) {
        errno = ENOBUFS;
        return -1;
    }
    return real(fd, address, length);
}

ssize_t send(int fd, const void* data, size_t size, int flags)
{
    using SendFn = ssize_t (*)(int, const void*, size_t, int);
    static const SendFn real = Next<SendFn>("send");
    if (RefusedCall(Mode::Sends)) {
        errno = ENOBUFS;
        return -1;
    }
    return real(fd, data, size, flags);
}

ssize_t recv(int fd, void* data, size_t size, int flags)
{
    using RecvFn = ssize_t (*)(int, void*, size_t, int);
    static const RecvFn real = Next<RecvFn>("recv");
    if (RefusedCall(Mode::Receives)) {
        errno = ENOMEM;
        return -1;
    }
    return real(fd, data, size, flags);
}

int stat(const char* path, struct stat* st)
{
    using StatFn = int (*)(const char*, struct stat*);
    static const StatFn real = Next<StatFn>("stat");
    if (NoMemoryFor("stat", path)) {
        errno = ENOMEM;
        return -1;
    }
    return real(path, st);
}

int lstat(const char* path, struct stat* st)
{
    using StatFn = int (*)(const char*, struct stat*);
    static const StatFn real = Next<StatFn>("lstat");
    if (NoMemoryFor("lstat", path)) {
        errno = ENOMEM;
        return -1;
    }
    return real(path, st);
}

int mkdir(const char* path, mode_t bits)
{
    using MkdirFn = int (*)(const char*, mode_t);
    static const MkdirFn real = Next<MkdirFn>("mkdir");
    if (NoMemoryFor("mkdir", path)) {
        errno = ENOMEM;
        return -1;
    }
    return real(path, bits);
}

int remove(const char* path)
{
    using RemoveFn = int (*)(const char*);
    static const RemoveFn real = Next<RemoveFn>("remove");
    if (NoMemoryFor("remove", path)) {
        errno = ENOMEM;
        return -1;
    }
    return real(path);
}

int rename(const char* from, const char* to)
{
    if (mode == Mode::Stall && IsTemporaryOfDay(from)) {
        char part[4200];
        std::snprintf(part, sizeof part, "%s.part", file);
        Append(part, from);
        RealRename(part, file);
        for (;;)
            ::pause();
    }
    struct stat st {};
    const bool known = mode == Mode::Trace && ::stat(from, &st) == 0;
    const int result = RealRename(from, to);
    if (known && result == 0) {
        char id[64];
        Identity(st, id, sizeof id);
        char line[8400];
        std::snprintf(line, sizeof line, "rename\t%s\t%s\t%s\n", from, to, id);
        Append(file, line);
    }
    return result;
}

}  // extern "C"
