// The order defaults in the terminal as main puts it together: the values
// an order sends are remembered with the user's settings ("mapOD") and a
// new order of a later run starts from them.
#include <QRadioButton>

#include "platform/ui/Controls.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"

namespace kestra::orderforms {
namespace {

// The user's settings file of the demo login.
const char* const kUserFile = "Config/_DEMO_0.icf";

struct OrderDefaultsAssembled : OrdersOnDouble {
    void SeedProgramFolder() override
    {
        if (seeded.empty()) return;
        std::filesystem::create_directories(dir / "Config");
        kestra::test::WriteFile(dir / kUserFile, "[MainWindow]\nmapOD=" + seeded + "\n");
        // An earlier run's login is no first login: the defaults of a first
        // one must not come in over the user's file when the data is ready.
        kestra::test::WriteFile(dir / "Config/main.icfm", "[Startup]\nFirstStart_DEMO=0\n");
    }
    std::string seeded;
};

TEST_F(OrderDefaultsAssembled, ASentOrdersValuesAreKeptWithTheSettings)
{
    COrderFrame* window = NewOrderOnKdre();
    ASSERT_NE(window, nullptr);
    ui::Form* form = window->GetFormView()->GetForm();
    ui::testing::Click(*form, ids::kSell);
    ui::testing::Type(*form, ids::kPrice, PriceText(Last("KDRE")));
    ui::testing::Type(*form, ids::kQuantity, "1");
    script.Answer(IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OrderCommands().empty(); }, kWaitMs));

    app->Logout();
    ASSERT_FALSE(app->IsLoggedIn());
    const std::string saved = kestra::test::ReadFile(dir / kUserFile);
    const std::size_t at = saved.find("mapOD=");
    ASSERT_NE(at, std::string::npos) << saved;
    const std::string map = saved.substr(at, saved.find('\n', at) - at);
    // Each remembered value as its name, 0x02, the value, 0x02.
    for (const char* pair :
         {"BuySell\x02S\x02", "FirmAccount\x02L01-00000F00\x02", "SecurityKey\x02TQBRKDRE        \x02"})
        EXPECT_NE(map.find(pair), std::string::npos) << pair;
}

struct OrderDefaultsOfAnEarlierRun : OrderDefaultsAssembled {
    OrderDefaultsOfAnEarlierRun() { seeded = "BuySell\x02S\x02SecurityKey\x02TQBRKDRE        \x02"; }
};

TEST_F(OrderDefaultsOfAnEarlierRun, ANewOrderStartsFromTheKeptValues)
{
    COrderFrame* window = NewOrder();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Order()->GetParamValue("BuySell"), "S");
    EXPECT_EQ(window->Order()->GetParamValue("SecurityKey"), "TQBRKDRE        ");
    ui::Form* form = window->GetFormView()->GetForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Control<QRadioButton>(ids::kSell)->isChecked());
}

}  // namespace
}  // namespace kestra::orderforms
