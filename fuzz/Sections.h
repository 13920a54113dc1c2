// A fuzz input of sections: a line "[NAME]" starts a section, and each line
// after it, its carriage return taken off, is that section's.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::fuzz {

// `sectionOf(line)` gives the lines a section's head line starts, or null
// for a section passed over; lines before the first head are passed over.
template <typename SectionOf>
void SplitSections(std::string_view input, SectionOf sectionOf)
{
    std::vector<std::string>* into = nullptr;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        std::string line(input.substr(at, end - at));
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[')
            into = sectionOf(line);
        else if (into)
            into->push_back(std::move(line));
    }
}

}  // namespace kestra::fuzz
