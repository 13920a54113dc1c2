/*
 * Holds the login dialog's decisions as plain functions without controls: which profiles are
 * listed, in what order, which one is preselected and which field still needs filling.
 * NetProfileFolder gives the folder, ListNetProfiles reads it, ListBoxOrder sorts for display and
 * ChooseNetProfile picks the entry. Indexes passed between them refer to the unsorted list, not to
 * rows on screen. The last functions build the client id and the retry question for the login
 * flow.
 */
#include "terminal/shell/LoginRules.h"

#include <algorithm>
#include <numeric>
#include <system_error>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "terminal/core/StrUtils.h"

namespace kestra::shell {

// A name's position is its profile number, from 0 to highestProfile inclusive: "A\tB\tC" with 1
// gives A and B. The string is a copy because cutting tokens uses it up.
std::vector<std::string> SettingsProfileNames(std::string names, int highestProfile)
{
    std::vector<std::string> out;
    for (int i = 0; i <= highestProfile && !names.empty(); ++i)
        out.push_back(CutToken(names, '\t'));
    return out;
}

std::string NetProfileListText(std::string_view fileName)
{
    // Cuts at the first dot, so "main.old.netprof" shows as "main" and two files can show the same
    // text. A name that starts with a dot stays whole.
    const std::size_t dot = fileName.find('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(fileName);
    return std::string(fileName.substr(0, dot));
}

std::filesystem::path NetProfileFolder(const std::filesystem::path& programFolder, std::string_view lastDir)
{
    if (lastDir.empty()) return programFolder / "NetProfiles";
    // The last component is dropped: "C:/t/profiles/x" gives "C:/t/profiles". Without a separator
    // the path is empty.
    const std::size_t cut = lastDir.find_last_of("/\\");
    return platform::FilePath(lastDir.substr(0, cut == std::string_view::npos ? 0 : cut));
}

std::vector<NetProfileEntry> ListNetProfiles(const std::filesystem::path& folder)
{
    static constexpr std::string_view kExtension = ".netprof";
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms do not throw: a folder that is missing or cannot be read gives an empty
    // list.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = platform::PathText(it->path().filename());
        // The length is tested first because the subtraction would wrap round for a shorter name.
        if (name.size() < kExtension.size() ||
            cp1251::CompareNoCase(std::string_view(name).substr(name.size() - kExtension.size()), kExtension) != 0)
            continue;
        if (!it->is_directory(ec)) names.push_back(std::move(name));
    }
    // Directory order is unspecified; sorting makes the indexes repeatable.
    std::sort(names.begin(), names.end());
    std::vector<NetProfileEntry> out;
    out.reserve(names.size());
    for (const std::string& name : names)
        out.push_back({platform::PathText(folder) + "/" + name, NetProfileListText(name)});
    return out;
}

std::vector<std::size_t> ListBoxOrder(const std::vector<std::string>& texts)
{
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Returns indexes, not texts: {"b", "A"} gives {1, 0}. Names equal but for case keep their
    // given order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return cp1251::CompareNoCase(texts[a], texts[b]) < 0; });
    return order;
}

// Tries the full path ignoring case, then the exact list text, as the setting may be a bare name,
// then the top row as displayed. With entries Zeta and alpha and no match it returns 1, because
// alpha is shown first.
int ChooseNetProfile(const std::vector<NetProfileEntry>& entries, std::string_view chosen)
{
    if (entries.empty()) return -1;
    const std::string trimmed = Trim(chosen);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (cp1251::CompareNoCase(entries[i].path, trimmed) == 0) return static_cast<int>(i);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].text == chosen) return static_cast<int>(i);
    std::vector<std::string> texts;
    texts.reserve(entries.size());
    for (const NetProfileEntry& e : entries)
        texts.push_back(e.text);
    return static_cast<int>(ListBoxOrder(texts).front());
}

LoginFocus CheckLoginFields(std::string_view user, std::string_view password, bool settingsChosen,
                            bool netProfileChosen)
{
    if (!user.empty() && !password.empty() && settingsChosen && netProfileChosen) return LoginFocus::None;
    // Password is also the answer when only a list choice is missing.
    return user.empty() ? LoginFocus::User : LoginFocus::Password;
}

// At most seven characters of the name are kept: "PETROVSKY" gives "PETROVS00000", while a short
// "IVAN" gives "IVAN00000" without padding.
std::string LoginClientId(std::string_view user) { return std::string(user.substr(0, 7)) + "00000"; }

std::string RetryQuestion(std::string_view errorText, const std::vector<std::vector<std::string>>& unreachable)
{
    // The heading stands over the list whatever it holds: with every server
    // answering, the empty list under it says that none was out of reach.
    std::string text(errorText);
    text += W("\n\nСервера, с которыми не удалось установить соединение:\n");
    // Groups are flattened in their order, one address to a line.
    for (const auto& group : unreachable)
        for (const std::string& address : group)
            text += address + "\n";
    text += W("Продолжить попытки подключения?");
    return text;
}

}  // namespace kestra::shell
