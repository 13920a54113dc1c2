#include "platform/FolderNames.h"

#include <dirent.h>

#include <cerrno>
#include <new>
#include <string_view>

namespace kestra::platform {
namespace {

// An open folder, closed on every way out.
class OpenFolder {
public:
    explicit OpenFolder(DIR* dir) : dir_(dir) {}
    ~OpenFolder() { ::closedir(dir_); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

// The reason of the call that just failed; memory that could not be had is thrown.
std::error_code Failure()
{
    const int err = errno;
    if (err == ENOMEM) throw std::bad_alloc();
    return {err, std::generic_category()};
}

}  // namespace

std::vector<std::string> FolderNames(const std::filesystem::path& folder, std::error_code* ec)
{
    std::error_code local;
    std::error_code& err = ec ? *ec : local;
    err.clear();
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        err = Failure();
        return names;
    }
    const OpenFolder open(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(open.get());
        if (!entry) {
            if (errno != 0) err = Failure();
            return names;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
}

}  // namespace kestra::platform
