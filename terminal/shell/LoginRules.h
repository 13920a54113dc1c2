// The login dialog's and the login flow's rules as plain functions: the
// settings-profile names, the network-profile list and choice, the check
// that refuses OK with a field missing, the client identifier and the
// retry question.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::shell {

inline constexpr int kLoginFieldMax = 12;  // user name and password

// The settings box's names, index i at position i: the next tab-separated
// name for every i from 0 up to the highest profile number while names remain.
std::vector<std::string> SettingsProfileNames(std::string names, int highestProfile);

// A profile file's list text: its name up to the first "." unless the "."
// comes first.
std::string NetProfileListText(std::string_view fileName);

// "NetProfiles" in the program folder; when the last folder setting is
// given, that text up to its last separator instead.
std::filesystem::path NetProfileFolder(const std::filesystem::path& programFolder, std::string_view lastDir);

struct NetProfileEntry {
    std::string path;  // full path of the file
    std::string text;  // list text
};

// The "*.netprof" files of the folder (any letter case), by name.
std::vector<NetProfileEntry> ListNetProfiles(const std::filesystem::path& folder);

// The order a sorted list box shows texts in: without regard to case, equal
// texts in their given order. Indexes into `texts`.
std::vector<std::size_t> ListBoxOrder(const std::vector<std::string>& texts);

// The entry to select for the chosen profile: the one whose full path equals
// the trimmed choice ignoring case, else the one whose list text equals the
// choice exactly, else the one the sorted box shows first; -1 for an empty
// list.
int ChooseNetProfile(const std::vector<NetProfileEntry>& entries, std::string_view chosen);

// Where OK sends the focus when a field is missing; None accepts.
enum class LoginFocus { None, User, Password };
LoginFocus CheckLoginFields(std::string_view user, std::string_view password, bool settingsChosen,
                            bool netProfileChosen);

// The first 7 characters of the user name followed by "00000".
std::string LoginClientId(std::string_view user);

// The retry question after a failed login: the error text, the servers
// that could not be reached, group by group (when any), and the question.
std::string RetryQuestion(std::string_view errorText, const std::vector<std::vector<std::string>>& unreachable);

}  // namespace kestra::shell
