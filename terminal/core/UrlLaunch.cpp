#include "terminal/core/UrlLaunch.h"

#include "platform/Cp1251.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kestra {

bool SpawnLauncher::Launch(const std::vector<std::string>& argv)
{
    if (argv.empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // The opener may run as long as the browser does: reap it in the background.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

bool IsBrowsableUrl(std::string_view address)
{
    std::size_t hostStart = 0;
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (address.size() > scheme.size() && cp1251::EqualNoCase(address.substr(0, scheme.size()), scheme)) {
            hostStart = scheme.size();
            break;
        }
    }
    if (hostStart == 0 || address[hostStart] == '/') return false;
    for (const char c : address) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return false;
    }
    return true;
}

}  // namespace kestra

bool OpenUrlInBrowser(std::string_view address, kestra::IProgramLauncher& launcher)
{
    if (!kestra::IsBrowsableUrl(address)) return false;
    return launcher.Launch({"xdg-open", std::string(address)});
}

bool OpenUrlInBrowser(std::string_view address)
{
    kestra::SpawnLauncher launcher;
    return OpenUrlInBrowser(address, launcher);
}
