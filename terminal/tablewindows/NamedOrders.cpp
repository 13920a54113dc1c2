/*
 * Builds texts that name orders on demand: each is a count and a function rendering it for a given
 * number of names, which Then and NamedLines wrap into larger ones and Into passes to the message
 * box.
 */
#include "terminal/tablewindows/NamedOrders.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/Cp1251.h"

namespace kestra::tablewindows {

NamedOrders NamedOrders::Plain(std::string text)
{
    return {0, [text = std::move(text)](std::size_t) { return text; }};
}

NamedOrders NamedOrders::Then(std::string_view separator, const NamedOrders& next) const
{
    if (next.Empty()) return *this;
    if (Empty()) return next;
    // Both parts are captured by value, so the result does not depend on its operands living on.
    // They get the same `shown`: it limits each list, not the sum.
    return {count_ + next.count_, [first = *this, separator = std::string(separator), next](std::size_t shown) {
                return first.Text(shown) + separator + next.Text(shown);
            }};
}

void NamedOrders::Into(ui::MessageBoxRequest& box) const
{
    box.text = Text(0);
    box.named = count_;
    if (count_ > 0) box.namedText = text_;
}

std::string FirstNames(std::size_t count, const std::function<std::string(std::size_t)>& name, std::size_t shown,
                       std::string_view separator, std::string_view tail)
{
    std::string out;
    const std::size_t named = std::min(count, shown);
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) out += separator;
        out += name(i);
    }
    if (named < count) {
        if (named > 0) out += tail;
        out += W("и ещё ") + std::to_string(count - named);
    }
    return out;
}

NamedOrders NamedLines(std::string head, std::size_t count, std::size_t available,
                       std::function<std::string(std::size_t)> line)
{
    // The box asks for more and more lines while it finds how many fit.
    auto lines = std::make_shared<std::vector<std::string>>();
    // Copies of this function share one cache through the pointer. Lines are built in order from
    // 0, so line(i) runs once per index however often the text is rendered.
    const auto cached = [lines, line = std::move(line)](std::size_t i) {
        while (lines->size() <= i)
            lines->push_back(line(lines->size()));
        return (*lines)[i];
    };
    available = std::min(available, count);
    // The full count goes to FirstNames, so orders that cannot be named are still counted: count
    // 10, available 4, shown 6 gives 4 lines and "и ещё 6".
    return {available, [head = std::move(head), count, available, cached](std::size_t shown) {
                return count == 0 ? head
                                  : head + "\n" + FirstNames(count, cached, std::min(shown, available), "\n", "\n");
            }};
}

}  // namespace kestra::tablewindows
