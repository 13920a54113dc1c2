/*
 * Holds the parts of the desktop services that need no toolkit. The short forms of Show and
 * ShowAside pack their arguments into a MessageBoxRequest and hand it to the virtual overloads, so
 * an implementation sees one kind of request. ShownText and Settled turn a request that names rows
 * into a plain one, and the last two functions work on address and filter text alone.
 */
#include "platform/ui/Services.h"

#include "platform/Cp1251.h"
#include <algorithm>

namespace kestra::ui {

int MessageBoxService::Show(std::string_view text, std::string_view caption, MbIcon icon, MbButtons buttons,
                            int defaultButton)
{
    MessageBoxRequest r;
    r.text = std::string(text);
    r.caption = std::string(caption);
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    // No parent is passed, and the check box state in the result is dropped.
    return Show(r).button;
}

std::string ShownText(const MessageBoxRequest& request, std::size_t shown)
{
    if (request.named == 0 || !request.namedText) return request.text;
    // With 12 rows named, a `shown` of 40 asks for namedText(12).
    return request.namedText(std::min(shown, request.named));
}

MessageBoxRequest Settled(const MessageBoxRequest& request, std::size_t shown)
{
    MessageBoxRequest settled = request;
    settled.text = ShownText(request, shown);
    settled.named = 0;
    settled.namedText = {};
    return settled;
}

void MessageBoxService::ShowAside(std::string_view text, MbIcon icon, QWidget* parent, std::function<void()> closed)
{
    MessageBoxRequest r;
    r.text = std::string(text);
    r.icon = icon;
    ShowAside(r, parent, std::move(closed));
}

bool IsWebAddress(std::string_view url)
{
    auto starts = [&](std::string_view p) {
        return url.size() > p.size() && cp1251::EqualNoCase(url.substr(0, p.size()), p);
    };
    return starts("http://") || starts("https://");
}

std::string ConvertFileFilter(std::string_view filter)
{
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    // The `<=` keeps the empty part after a closing bar: "A|*.a||" splits into "A", "*.a", "" and
    // "", and the empty pair ends the loop below.
    while (pos <= filter.size()) {
        std::size_t bar = filter.find('|', pos);
        if (bar == std::string_view::npos) bar = filter.size();
        parts.push_back(filter.substr(pos, bar - pos));
        pos = bar + 1;
    }
    std::string out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty()) break;
        std::string patterns(parts[i + 1]);
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        out += parts[i];
        out += " (";
        out += patterns;
        out += ")";
    }
    return out;
}

}  // namespace kestra::ui
