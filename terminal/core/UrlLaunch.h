// Opening a web address in the user's browser. Only http and https addresses
// are opened, by starting the desktop's opener with the address as a single
// argument (no shell in between).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kestra {

// Starts a program from an argument vector (argv[0] is the program).
class IProgramLauncher {
public:
    virtual ~IProgramLauncher() = default;
    // True when the program was started.
    virtual bool Launch(const std::vector<std::string>& argv) = 0;
};

// Starts programs found on the PATH and does not wait for them.
class SpawnLauncher final : public IProgramLauncher {
public:
    bool Launch(const std::vector<std::string>& argv) override;
};

// An absolute http:// or https:// address (scheme in any case) with a host
// and no blanks or control characters.
bool IsBrowsableUrl(std::string_view address);

}  // namespace kestra

// Opens the address with "xdg-open"; false for an address that is not
// browsable or when the opener could not be started.
bool OpenUrlInBrowser(std::string_view address);
bool OpenUrlInBrowser(std::string_view address, kestra::IProgramLauncher& launcher);
