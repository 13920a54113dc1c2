// The new-order commands of the application as main assembles them: the
// order model's services over the session and the stores, the order opener,
// and the order window that takes the order.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/ui/testing/FakeServices.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/ShellOrderForms.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/shell/ShellFakes.h"

namespace {

using namespace kestra::shell;
using namespace kestra::shell::testing;
namespace ui = kestra::ui;
namespace orders = kestra::orders;

// Sends new-order commands through a real CBrokerApp and its main frame, with fake stores beneath.
// A command goes from the frame to ShellOrderForms, which builds the order from ShellOrderServices
// and leaves it in a HeldOrderWindow for the test to look at. The fixture makes the application
// first, then the services, window and forms that refer to it, and registers the opener before
// InitInstance. OrderSession adds server variables to the fake session; one that is absent reads
// as an empty string.
class OrderSession : public FakeSession {
public:
    std::string Variable(std::string_view name) const override
    {
        auto it = vars.find(std::string(name));
        return it == vars.end() ? std::string() : it->second;
    }
    std::map<std::string, std::string> vars{{"MicexMarket", "0"}, {"MicexInterface", "23.0.0.0"}};
};

class OrderData : public FakeDataStore {
public:
    // One account and no rows elsewhere, which is what makes the offer context report accounts as
    // present.
    int RowCount(std::string_view t) const override { return t == "accounts" ? 1 : 0; }
};

// Holds the application and the order parts around it. The parts are declared after the
// application, so plain member destruction would remove them first; TearDown therefore ends the
// application itself while they are still alive.
struct OrderCommands : ::testing::Test {
    void SetUp() override
    {
        oldDir = std::filesystem::current_path();
        // Relative paths now resolve inside the temporary folder, so the test does not touch the
        // directory it was started from.
        std::filesystem::current_path(folder.path());
        BrokerAppParts parts;
        parts.installCrashHandler = false;
        parts.showMainWindow = false;
        parts.messageBoxes = &boxes;
        parts.settingsStore = [](const std::filesystem::path&) { return std::make_unique<FakeSettingsStore>(); };
        // The application calls this and owns the result. The raw pointers kept here let a test
        // change the session and data later, and hold only while the application lives.
        parts.dataStore = [this] {
            auto d = std::make_unique<OrderData>();
            auto s = std::make_unique<OrderSession>();
            session = s.get();
            // The plain fake session made by default is replaced before the store is handed over,
            // so the application sees only this one.
            d->session = std::move(s);
            data = d.get();
            return d;
        };
        parts.docTemplate = [](const TemplateDesc& desc) { return MakeStandInTemplate(desc.document); };
        parts.lazyTemplate = [](std::string_view view) { return MakeStandInTemplate(view); };
        app = std::make_unique<CBrokerApp>(std::move(parts));
        // As main puts them together.
        services = std::make_unique<ShellOrderServices>(*app);
        window = std::make_unique<HeldOrderWindow>();
        forms = std::make_unique<ShellOrderForms>(*services, *window);
        WindowOpeners openers;
        openers.orders = forms.get();
        // The opener is lent as a raw pointer, so forms has to stay alive while the application
        // can run commands.
        app->SetWindowOpeners(openers);
        std::string a0 = "ruzore";
        // The argument array needs writable characters, which a string literal cannot give, so the
        // name lives in a string.
        char* argv[] = {a0.data()};
        ASSERT_TRUE(app->InitInstance(1, argv));
    }
    void TearDown() override
    {
        app->ExitInstance();
        app.reset();
        // Restored before the folder member is destroyed, so the temporary folder is no longer the
        // process's current directory by then.
        std::filesystem::current_path(oldDir);
    }
    bool Run(unsigned id) { return app->GetMainFrame()->ExecuteCommand(id); }

    kestra::test::TempDir folder;
    std::filesystem::path oldDir;
    ui::testing::FakeMessageBoxService boxes;
    OrderSession* session = nullptr;
    OrderData* data = nullptr;
    std::unique_ptr<CBrokerApp> app;
    std::unique_ptr<ShellOrderServices> services;
    std::unique_ptr<HeldOrderWindow> window;
    std::unique_ptr<ShellOrderForms> forms;
};

TEST_F(OrderCommands, NewOrderCommandsHandTheOrderOfTheirKindToTheOrderWindow)
{
    EXPECT_TRUE(Run(33063));
    // Stops the test here if no order arrived, because the next lines dereference it.
    ASSERT_NE(window->Order(), nullptr);
    EXPECT_EQ(window->Order()->GetKind(), 0);
    EXPECT_EQ(window->Order()->GetAction(), 0);
    EXPECT_EQ(window->FormClass(), "CFormOrderOrder");

    EXPECT_TRUE(Run(cmd::kTransfer));
    EXPECT_EQ(window->Order()->GetKind(), 25);
    EXPECT_EQ(window->FormClass(), "CFormOrderTran");

    // The index order has no form while its switch is off: the window keeps what it had.
    EXPECT_TRUE(Run(33055));
    // Still 25, left from the transfer. The true result above says only that the command was
    // handled, not that a form opened.
    EXPECT_EQ(window->Order()->GetKind(), 25);
}

TEST_F(OrderCommands, RightsOfTheLoginReachTheOrderModel)
{
    EXPECT_FALSE(services->HasUserRight("only_confirmtrans"));
    // Set after InitInstance and after a first query that said no, which shows that the services
    // ask the session each time and keep no copy from the start.
    session->rights[static_cast<std::size_t>(kestra::UserRight::OnlyConfirmTrans)] = 1;
    session->rights[static_cast<std::size_t>(kestra::UserRight::OnlyConfirmRecv)] = 1;
    session->role = "FIRMA";
    EXPECT_TRUE(services->HasUserRight("only_confirmtrans"));
    EXPECT_TRUE(services->HasUserRight("only_confirmrecv"));
    const orders::KindOfferContext c = orders::OfferContextFrom(*services);
    EXPECT_TRUE(c.onlyConfirmTrans);
    EXPECT_TRUE(c.onlyConfirmRecv);
    EXPECT_TRUE(c.accounts);
    EXPECT_EQ(c.role, "FIRMA");
    EXPECT_EQ(c.version, SVersion(23));
    // Compared element by element, so the order of the offer is checked too: kind 25 comes third,
    // not in numeric order.
    EXPECT_EQ(orders::OfferedKinds(c), (std::vector<int>{0, 1, 25, 2, 15, 16, 17, 21, 18}));
}

}  // namespace
