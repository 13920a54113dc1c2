// Texts that name orders: the orders a withdrawal question is about, those
// that left while a menu was open. A box names as many of them as fit on the
// screen with its buttons and then says how many more there are ("и ещё N");
// a text here is built for the orders the box shows only, so that a box over
// any number of orders costs what it shows.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Services.h"

namespace kestra::tablewindows {

class NamedOrders {
public:
    // Text(shown) names at most `shown` orders of each of its lists; `count`
    // is how many it names when every one is shown.
    using Texts = std::function<std::string(std::size_t shown)>;

    NamedOrders() = default;
    NamedOrders(std::size_t count, Texts text) : count_(count), text_(std::move(text)) {}
    // A text that names no order.
    static NamedOrders Plain(std::string text);

    bool Empty() const { return !text_; }
    std::size_t Count() const { return count_; }
    std::string Text(std::size_t shown) const { return text_ ? text_(shown) : std::string(); }
    // Every order named: for a text that names few.
    std::string Whole() const { return Text(count_); }
    // This text, `separator` and `next`; the separator only between two.
    NamedOrders Then(std::string_view separator, const NamedOrders& next) const;
    // A box's request showing it: its text, and as many orders as fit.
    void Into(ui::MessageBoxRequest& box) const;

private:
    std::size_t count_ = 0;
    Texts text_;
};

// The first `shown` of `count` names (name(i) gives the i-th), `separator`
// between two, then "и ещё N" after `tail` for the rest: "№1, №2 и ещё 3".
std::string FirstNames(std::size_t count, const std::function<std::string(std::size_t)>& name, std::size_t shown,
                       std::string_view separator, std::string_view tail);

// Lines that name orders under a question's text: of `count` orders, the
// first `available` can be named (line(i) gives the i-th line's text, built
// when it is first shown and kept); the rest are counted.
NamedOrders NamedLines(std::string head, std::size_t count, std::size_t available,
                       std::function<std::string(std::size_t)> line);

}  // namespace kestra::tablewindows
