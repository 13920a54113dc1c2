#include "platform/MakeFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace kestra::platform {
namespace {

enum class Found { Folder, Missing, Failed };

// Whether the name is a folder, missing, or could not be looked at (the reason in `ec`).
Found Look(const std::filesystem::path& name, std::error_code& ec)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        if (errno == ENOENT) return Found::Missing;
        ec.assign(errno, std::generic_category());
        return Found::Failed;
    }
    if (S_ISDIR(st.st_mode)) return Found::Folder;
    ec = std::make_error_code(std::errc::not_a_directory);
    return Found::Failed;
}

}  // namespace

bool MakeFolders(const std::filesystem::path& folder, std::error_code& ec)
{
    ec.clear();
    // Up from the folder to the first one that is there, every look's own
    // reason kept.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = folder; !at.empty();) {
        const Found found = Look(at, ec);
        if (found == Found::Failed) return false;
        if (found == Found::Folder) break;
        missing.push_back(at);
        std::filesystem::path above = at.parent_path();
        if (above == at) break;
        at = std::move(above);
    }
    // Then down, making each.
    for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
        if (::mkdir(name->c_str(), 0777) == 0) continue;
        const int err = errno;
        if (err != EEXIST) {
            ec.assign(err, std::generic_category());
            return false;
        }
        // Made meanwhile (by another run), or named twice (a closing separator).
        const Found found = Look(*name, ec);
        if (found == Found::Folder) continue;
        if (found == Found::Missing) ec.assign(err, std::generic_category());
        return false;
    }
    return true;
}

}  // namespace kestra::platform
