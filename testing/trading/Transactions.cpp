#include "testing/trading/Transactions.h"

#include <initializer_list>
#include <utility>

#include "terminal/core/StrUtils.h"

namespace kestra::testing {

namespace {

using Layout = std::initializer_list<std::pair<const char*, std::size_t>>;

// The stock-market order up to its comment.
constexpr Layout kOrderHead = {{"FirmAccount", 12}, {"BuySell", 1}, {"MarketLimit", 1}, {"Split", 1},
                               {"ImmCancel", 1},    {"Place", 1},   {"Board", 4},       {"Code", 12},
                               {"Price", 9},        {"Volume", 10}, {"Client", 12},     {"Comment", 8}};
// What follows the comment of a plain order, as far as the interface sends it.
constexpr Layout kOrderTail = {
    {"MMaker", 1}, {"Hidden", 10}, {"Sum", 16}, {"ActivationType", 1}, {"ActivationTime", 6}};
constexpr Layout kStopPart = {{"StopCondition", 1}, {"StopPrice", 9}, {"StopAction", 1},
                              {"StopDate", 8},      {"StopMsg", 50},  {"StopEmail", 50}};
// The linked limit order of a bound stop order.
constexpr Layout kLinkPart = {{"LinkCondition", 1}, {"LinkPrice", 9}, {"LinkBuySell", 1}, {"LinkVolume", 10}};
constexpr Layout kFortsOrder = {{"ISIN", 25},   {"ClientCode", 3}, {"FortsType", 10}, {"Direction", 10},
                                {"Volume", 10}, {"Price", 17},     {"Comment", 20},   {"StopDate", 8}};

class Reader {
public:
    Reader(Transaction& t, std::string_view fields) : t_(t), rest_(fields) {}

    // Every field of the layout must be there.
    bool Read(Layout layout)
    {
        for (auto [name, width] : layout) {
            if (rest_.size() < width) return false;
            t_.fields[name] = std::string(rest_.substr(0, width));
            rest_.remove_prefix(width);
        }
        return true;
    }
    // Fields read while the text lasts.
    void ReadOptional(Layout layout)
    {
        for (auto [name, width] : layout) {
            if (rest_.size() < width) return;
            t_.fields[name] = std::string(rest_.substr(0, width));
            rest_.remove_prefix(width);
        }
    }
    bool AtEnd() const { return rest_.empty(); }

private:
    Transaction& t_;
    std::string_view rest_;
};

}  // namespace

const std::string& Transaction::Field(std::string_view field) const
{
    static const std::string none;
    auto it = fields.find(field);
    return it == fields.end() ? none : it->second;
}

std::string Transaction::Trimmed(std::string_view field) const { return kestra::Trim(Field(field)); }

Transaction ReadTransaction(std::string_view text)
{
    Transaction t;
    if (text.empty()) return t;
    t.aspect = text[0];
    text.remove_prefix(1);
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) return t;
    t.name = std::string(text.substr(0, blank));
    Reader r(t, text.substr(blank + 1));
    const bool forts = t.aspect == 'f' || t.aspect == 'g';
    const std::string& n = t.name;
    if (forts) {
        if (n == "ORDER")
            t.ok = r.Read(kFortsOrder) && (r.ReadOptional({{"Partner", 20}}), r.AtEnd());
        else if (n == "CHANGE_ORDER")
            t.ok = r.Read({{"OrderNum", 10}}) && r.Read(kFortsOrder) && (r.ReadOptional({{"Partner", 20}}), r.AtEnd());
        else if (n == "WD_ORDER_BY_NUMBER" || n == "WD_STOP_ORDER")
            t.ok = r.Read({{"OrderNum", 10}, {"ISIN", 25}}) && r.AtEnd();
        return t;
    }
    if (n == "ORDER") {
        // A validated order carries its own number first.
        t.ok = (t.aspect != 'v' || r.Read({{"ValidatedNum", 12}})) && r.Read(kOrderHead);
        r.ReadOptional(kOrderTail);
        t.ok = t.ok && r.AtEnd();
    } else if (n == "CHANGE_ORDER") {
        t.ok = r.Read({{"OrderNum", 12}, {"OldVolume", 10}});
        if (t.aspect == 'v') t.ok = t.ok && r.Read({{"EntryNum", 12}});
        t.ok = t.ok && r.Read(kOrderHead);
        r.ReadOptional(kOrderTail);
        t.ok = t.ok && r.AtEnd();
    } else if (n == "STOP_ORDER") {
        t.ok = r.Read(kOrderHead) && r.Read(kStopPart) && r.AtEnd();
    } else if (n == "BIND_ORDER") {
        t.ok = r.Read(kOrderHead) && r.Read(kStopPart) && r.Read(kLinkPart) && r.AtEnd();
    } else if (n == "CHANGE_STOP_ORDER") {
        t.ok = r.Read({{"OrderNum", 12}}) && r.Read(kOrderHead) && r.Read(kStopPart) && r.AtEnd();
    } else if (n == "WD_ORDER_BY_NUMBER" || n == "WD_STOP_ORDER" || n == "EXEC_STOP_ORDER") {
        t.ok = r.Read({{"OrderNum", 12}}) && r.AtEnd();
    }
    return t;
}

}  // namespace kestra::testing
