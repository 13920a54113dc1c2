// The terminal as main puts it together, logged in to the trading-server
// double serving the grain market: "Zerno" is set in the session, the grain
// dictionaries and tables are added to the demo market and two grain
// instruments trade on board "ZRNO".
#pragma once
#include <QTest>

#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "testing/trading/DerivativesMarket.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::orderforms {

struct GrainOnDouble : tablewindows::AssembledTerminal {
    void EditMarket(testing::MarketData& market) override
    {
        std::string error;
        ASSERT_TRUE(testing::AddMarketData(kestra::test::SourceDir() / "testing/market/grain.market", &market, &error))
            << error;
        for (auto& r : market.references)
            if (r.name == "securities") {
                r.rows.push_back(cp1251::FromUtf8("ZRNO^Зерно^WHT3^Пшеница 3 кл.^60^0.01^2^100000^184000^1^4500"));
                r.rows.push_back(cp1251::FromUtf8("ZRNO^Зерно^BRL2^Ячмень 2 кл.^60^0.01^2^100000^184000^1^3900"));
            }
    }
    void EditConfig(testing::TradingConfig& config) override { config.group.parameters.emplace_back("Zerno", "1"); }

    ui::testing::DialogScript script;
};

}  // namespace kestra::orderforms
