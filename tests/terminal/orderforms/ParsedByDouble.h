// What the trading-server double read from the order texts it received, with
// its own reader, field by field; and the check that every number field it
// read holds a number and nothing else.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "terminal/core/StrUtils.h"
#include "testing/trading/TradingGroup.h"
#include "testing/trading/Transactions.h"

namespace kestra::orderforms {

// The transactions the double received from `from` on, oldest first.
inline std::vector<testing::Transaction> ParsedByDouble(testing::TradingGroup& group, std::size_t from = 0)
{
    return group.WithMarket([&](testing::Market& m) {
        std::vector<testing::Transaction> out;
        const auto& received = m.Received();
        for (std::size_t i = from; i < received.size(); ++i)
            out.push_back(received[i].transaction);
        return out;
    });
}

inline std::size_t ReceivedCount(testing::TradingGroup& group)
{
    return group.WithMarket([](testing::Market& m) { return m.Received().size(); });
}

// A number field holds blanks (an absent optional value) or digits, with a
// leading minus and one separator at most; the name of the first that does
// not, empty when all do.
inline std::string MalformedNumberField(const testing::Transaction& t)
{
    static const char* const kNumbers[] = {
        "Price",      "Volume",       "Hidden",        "Sum",         "StopPrice",     "StopDate", "LinkPrice",
        "LinkVolume", "LinkPrice2",   "LinkVolume2",   "PriceStep",   "StopPriceStep", "Rate",     "RepoValue",
        "Term",       "Compensation", "Discount",      "DiscountMin", "DiscountMax",   "Qty",      "Amount",
        "LimitBuy",   "LimitSell",    "Limit2",        "Kuser",       "Volume2",       "OrderNum", "OldVolume",
        "FortsType",  "Direction",    "FutAmountMn",   "FutAmountPl", "FutKfl",        "ActPrice", "MaxAsset",
        "CompVal",    "Count",        "ActivationTime"};
    for (const char* name : kNumbers) {
        if (t.fields.find(name) == t.fields.end()) continue;
        std::string v = kestra::Trim(t.Field(name));
        if (v.empty()) continue;
        if (v[0] == '-') v.erase(0, 1);
        const std::size_t separator = v.find_first_of(".,");
        bool ok = !v.empty() && v.front() != '.' && v.front() != ',' && v.back() != '.' && v.back() != ',';
        for (std::size_t i = 0; i < v.size() && ok; ++i)
            ok = (v[i] >= '0' && v[i] <= '9') || i == separator;
        if (!ok) return name;
    }
    return {};
}

// The one transaction the double read from `from` on, read whole, with the
// fields given (blanks around a value aside) and no number field that holds
// no number; it is returned for further checks (an empty one when there was
// not exactly one).
inline testing::Transaction ExpectReadOne(testing::TradingGroup& group,
                                          std::initializer_list<std::pair<const char*, const char*>> fields,
                                          std::size_t from = 0)
{
    const std::vector<testing::Transaction> read = ParsedByDouble(group, from);
    EXPECT_EQ(read.size(), 1u);
    if (read.size() != 1) return {};
    const testing::Transaction& t = read[0];
    EXPECT_TRUE(t.ok) << t.text;
    for (const auto& [name, value] : fields)
        EXPECT_EQ(t.Trimmed(name), value) << name << " in " << t.text;
    EXPECT_EQ(MalformedNumberField(t), "") << t.text;
    return t;
}

}  // namespace kestra::orderforms
