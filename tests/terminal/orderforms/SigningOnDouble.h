// The terminal as main puts it together against the trading double, logged
// in with order signing on and the trader's certificate chosen at the login,
// its key beside it as each fixture writes it; and the order window's pocket
// executed as the trader does it.
#pragma once
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "tests/terminal/core/TestCertificates.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"
#include "tests/terminal/orders/DemoOrders.h"
#include "tests/terminal/shell/AssembledShell.h"

namespace kestra::orderforms {

// The order window's pocket: its entries executed, the question answered yes.
struct Pocket {
    COrderFrame& frame;
    ui::SourceListView& Grid() { return frame.GetPocketView()->Grid(); }
    void ExecuteAll(ui::testing::DialogScript& script)
    {
        std::vector<int> all;
        for (int r = 0; r < Grid().RowCount(); ++r)
            all.push_back(r);
        Grid().SelectRows(all);
        script.AnswerBox(ui::IDYES);  // "Совершить N выбранных операций из кармана заявок?"
        EXPECT_TRUE(frame.OnCmdMsg(ID_POCKET_EXECUTE));
    }
};

// Logged in with "SignTrans" on and the trader's certificate chosen at the
// login, as the certificate dialog offers it; the key beside it as each
// fixture writes it.
struct SigningOnDouble : OrdersOnDouble {
    // The key file beside the certificate.
    virtual void WriteKey(const std::filesystem::path& file) = 0;

    void SeedProgramFolder() override
    {
        const std::filesystem::path store = home / "kestra/certificates";
        std::filesystem::create_directories(store);
        kestra::test::WriteCertificatePem(store / "trader.pem", trader.certificate.get());
        WriteKey(store / "trader.key");
        std::filesystem::create_directories("Config");
        kestra::test::WriteFile("Config/_DEMO_0.icf", "[MainWindow]\nSignTrans=1\n");
        ChooseTheCertificateAtTheLogin();
    }
    void SetUp() override
    {
        OrdersOnDouble::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(script.Problems(), std::vector<std::string>{});
        ASSERT_TRUE(Settings().Config().Main().signTrans) << "signing is not on after the login";
    }
    shell::ConfigSettingsStore& Settings() { return dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()); }

    // The demo client's limit buy of KDRE at its last price, as the pocket keeps it.
    std::unique_ptr<orders::COrderData> Buy(const std::string& volume)
    {
        auto o = std::make_unique<orders::COrderData>(orders->Services());
        orders::test::MakeDemoLimitBuy(*o, "TQBRKDRE        ", PriceText(Last("KDRE")), volume);
        o->SetDescription("buy");
        return o;
    }
    shell::PrivateConfigHome home;
    kestra::test::TestIdentity trader = kestra::test::MakeIdentity("Trader");
};

}  // namespace kestra::orderforms
