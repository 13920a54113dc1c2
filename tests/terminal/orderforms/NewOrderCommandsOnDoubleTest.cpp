// Every "new order" command of the main window, in the terminal as main puts
// it together, for a client and for a firm's staff member logged in to the
// trading double in the grain mode: a command the main window offers opens
// a form whose kind list offers and shows the order's kind (the grain
// market's form, which F2 opens, is served in its own way); one whose kind
// the session's kind lists do not offer is grey (a client's non-competitive
// order and derivatives order among them), so that none opens a form with no
// kind, nothing to choose and nothing to send.
#include <QComboBox>
#include <QTest>

#include <string>

#include "platform/Cp1251.h"
#include "platform/ui/WorkAtTop.h"
#include "terminal/shell/AppCommandRules.h"
#include "tests/terminal/orderforms/ReferenceReloadsOnDouble.h"

namespace kestra::orderforms::newcommands {
namespace {

using reloads::ReferenceReloadsOnDouble;

template <class Fixture>
void EveryNewOrderCommand(Fixture& f, int& offered, int& grey)
{
    auto* frame = f.app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    for (const shell::NewOrderDef& def : shell::NewOrderTable()) {
        // The tool bar's button shows a menu of the others.
        if (def.id == shell::cmd::kNewOrderButton) continue;
        SCOPED_TRACE(std::to_string(def.id) + " " + cp1251::ToUtf8(def.text));
        ASSERT_TRUE(QTest::qWaitFor([] { return !ui::WorkWaiting(); }, f.kWaitMs));
        if (!frame->UpdateCommand(def.id).enabled) {
            ++grey;
            continue;
        }
        ++offered;
        ASSERT_TRUE(frame->ExecuteCommand(def.id));
        OrderFormWidget* form = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (form = f.Form()) != nullptr; }, f.kWaitMs)) << "no form opened";
        const int kind = f.window->Window()->Order()->GetKind();
        // The grain market's kinds are no kind list's: its own form serves them.
        if (kind >= 31 && kind <= 33) continue;
        auto* kinds = form->template Control<QComboBox>(ids::kKind);
        ASSERT_NE(kinds, nullptr);
        EXPECT_GE(kinds->findData(kind), 0) << "the kind list does not offer kind " << kind;
        EXPECT_EQ(kinds->currentIndex() >= 0 ? kinds->currentData().toInt() : -1, kind)
            << "the kind list shows no kind";
    }
}

struct ClientCommands : ReferenceReloadsOnDouble {};
struct FirmCommands : ReferenceReloadsOnDouble {
    bool Firm() const override { return true; }
    void EditConfig(testing::TradingConfig& config) override
    {
        ReferenceReloadsOnDouble::EditConfig(config);
        config.group.parameters.emplace_back("MicexDerivativesFirmID", "SPBFUT000");
    }
};

TEST_F(ClientCommands, ANewOrderCommandOpensAKindTheKindListOffersOrIsGrey)
{
    int offered = 0, grey = 0;
    EveryNewOrderCommand(*this, offered, grey);
    // A client's kind lists offer no non-competitive order.
    EXPECT_FALSE(app->GetMainFrame()->UpdateCommand(33122).enabled);
    EXPECT_GE(offered, 5);
    EXPECT_GE(grey, 1);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(FirmCommands, ANewOrderCommandOpensAKindTheKindListOffersOrIsGrey)
{
    int offered = 0, grey = 0;
    EveryNewOrderCommand(*this, offered, grey);
    EXPECT_GE(offered, 10);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms::newcommands
