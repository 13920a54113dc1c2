// Sending orders as the running terminal does: the order model's services
// and the sender main installs, the settings store over the program folder
// (with the risk plug-in it loads from there), and the real server session,
// which signs when "SignTrans" is on, against the trading-server double.
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/common/PocketDataStore.h"

#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/MessageProSigner.h"
#include "terminal/core/NetNova.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/core/SignerStore.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/FastOrderForm.h"
#include "terminal/orderforms/ImportOrdersDlg.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/TestOrdersDlg.h"
#include "terminal/orders/OrderSend.h"
#include "terminal/orders/Transactions.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/NetNovaSession.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/shell/ShellOrderForms.h"
#include "terminal/shell/ShellOrderSend.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/NetNovaStoreSession.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/core/TestCertificates.h"
#include "tests/terminal/shell/ShellFakes.h"

namespace {

using namespace kestra::shell;
using namespace kestra::shell::testing;
using namespace std::chrono_literals;
namespace ui = kestra::ui;
namespace orders = kestra::orders;

// Collects journal lines in memory. Answers arrive on the session's thread while the test polls,
// hence the lock in both methods. The record type is dropped, since the tests compare the text.
class Journal : public kestra::JournalSink {
public:
    void AddJournalRecord(int type, const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(text);
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(mutex_);
        // Returns a copy made under the lock, so the caller can walk it while new lines are being
        // added.
        return lines_;
    }

private:
    mutable std::mutex mutex_;  // guards lines_
    std::vector<std::string> lines_;
};

// "SignTrans" as the settings store keeps it.
class MainSwitches : public kestra::SigningSwitches {
public:
    // Null until Start has the settings store. The methods below dereference it unchecked, so
    // nothing may be signed before then.
    SMainSettings* main = nullptr;
    bool MessageProSigningOn() const override { return main->signTransWithMessagePro; }
    bool SignTransOn() const override { return main->signTrans; }
    // Writes into the live settings, so a test sees the switch go off after a failed signing and
    // must turn it on again before it signs once more.
    void SwitchSignTransOff() override { main->signTrans = false; }
};

// Keeps error texts for the test to count and opens no window, which would otherwise wait for a
// user.
class SilentSigningUi : public kestra::SigningUi {
public:
    std::vector<std::string> errors;
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void ShowMessage(const std::string&) override {}
};

// Signs with a throwaway key and certificate, or fails when told to (at
// once, or after as many signings as `failAfter` says).
class KeySigner : public kestra::CertificateSigner {
public:
    // Does the real signing. It has no key until Start calls Setup with the files it wrote.
    kestra::CMessageProSigner signer{kestra::MessageProEnvironment{}};
    bool fail = false;
    // -1 sets no limit. With 1 the first call signs and lowers the count to 0, and the second call
    // fails.
    int failAfter = -1;
    // Returns 0 for success and 1 for failure, the reverse of the bool that the wrapped signer
    // gives.
    int Sign(std::string_view data, std::string& der) override
    {
        if (fail || failAfter == 0) return 1;
        if (failAfter > 0) --failAfter;
        return signer.Sign(data, der) ? 0 : 1;
    }
};

// The session the test logs in with, and the data store main makes over it,
// which reads the session's reference answer: an order names its rows there.
struct SessionData {
    // Declared first and so destroyed last: the adapter and the bridge are both built over this
    // session.
    std::unique_ptr<kestra::CNetNova> net;
    std::unique_ptr<NetNovaSession> adapter;
    std::unique_ptr<kestra::tables::NetNovaStoreSession> bridge;
    // Not owned. The application gets the store from the dataStore factory, so this pointer is
    // good only while the application lives.
    ShellDataStore* store = nullptr;
};

// Finds the plug-in from the running test's own path, not from the working directory, which Start
// changes. For a test at /b/shell/t it gives /b/orders/libtest_orders_calcrisks.so.
std::filesystem::path BuiltPlugin()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "orders" /
           "libtest_orders_calcrisks.so";
}

// Builds the whole sending path for one test: a trading server on a local port, the application
// with its settings and data stores, and a logged-in session. A test calls Start first, as the
// helpers below use what it makes. It then sends orders and compares three places: the journal,
// the commands the server received and the server's orders table.
struct SendOnDouble : ::testing::Test {
    // `onlyConfirmations`: the user may only send orders to be confirmed.
    void Start(bool withPlugin, bool onlyConfirmations = false)
    {
        // The working directory belongs to the whole process, so the old one is saved here for
        // TearDown to restore.
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        // Has to be in the folder before the application makes its settings store, which loads the
        // plug-in from there.
        if (withPlugin) std::filesystem::copy_file(BuiltPlugin(), folder.path() / "CalcRisks.so");
        // The signer reads its key and certificate from files, so the generated pair is written
        // out before Setup. The tests later verify signatures against the same certificate.
        kestra::test::WriteKeyPem(folder.path() / "trader.key", identity.key.get());
        kestra::test::WriteCertificatePem(folder.path() / "trader.pem", identity.certificate.get());
        ASSERT_TRUE(
            signer.signer.Setup((folder.path() / "trader.key").string(), (folder.path() / "trader.pem").string()));

        kestra::testing::MarketData market;
        std::string error;
        ASSERT_TRUE(
            kestra::testing::LoadMarketData(kestra::test::SourceDir() / "testing/market/demo.market", &market, &error))
            << error;
        // One user, whose name and password match the login further down.
        kestra::testing::TradingGroupSettings users;
        users.name = "main";
        users.users["trader"].password = "secret";
        users.parameters = kestra::testing::DefaultSessionParameters();
        // Added to the default session parameters, so it must be in place before the group is
        // built from them.
        if (onlyConfirmations) users.parameters.emplace_back("only_confirmtrans", "1");
        // The group is shared: the server trades on it, and the test reads the same market through
        // WithMarket.
        group = std::make_shared<kestra::testing::TradingGroup>(std::move(users), std::move(market));
        server = std::make_unique<kestra::testing::TradingServer>(group);
        ASSERT_TRUE(server->Start());

        // The parts are moved into the application below, so each must be set before that. Message
        // boxes and file dialogs are fakes that record their calls instead of waiting for a user.
        BrokerAppParts parts;
        parts.installCrashHandler = false;
        parts.showMainWindow = false;
        parts.messageBoxes = &boxes;
        parts.fileDialogs = &files;
        // The application calls this factory and owns the result; the fixture keeps just a plain
        // pointer to it.
        parts.settingsStore = [this](const std::filesystem::path& programFolder) {
            kestra::ConfigEnvironment env;
            env.programFolder = programFolder;
            env.tempFolder = folder.path() / "tmp";
            auto store = std::make_unique<ConfigSettingsStore>(std::make_unique<CConfig>(std::move(env)));
            settings = store.get();
            return store;
        };
        // Makes the session and the layers over it, from the inside out: the network session, its
        // adapter and bridge, the table store and last the shell's store.
        parts.dataStore = [this]() -> std::unique_ptr<IDataStore> {
            auto d = std::make_unique<SessionData>();
            kestra::SessionServices services;
            services.commands.journal = &journal;
            services.signing = &signing;
            kestra::SessionOptions options;
            options.startWorker = false;
            // A constant in place of a random number, so runs do not differ.
            options.random = [] { return 0u; };
            // Allows five seconds for an answer.
            options.timings.answer = 5000ms;
            d->net = std::make_unique<kestra::CNetNova>(services, options);
            d->adapter = std::make_unique<NetNovaSession>(*d->net);
            d->bridge = std::make_unique<kestra::tables::NetNovaStoreSession>(*d->net);
            auto store = std::make_unique<CDataStorage>();
            // The store keeps a plain pointer to the bridge, so the session data must outlive it.
            // TearDown sees to that by destroying the application first.
            store->SetSession(d->bridge.get());
            auto shell = std::make_unique<ShellDataStore>(std::move(store), d->adapter.get());
            d->store = shell.get();
            // The fixture takes the session data over; the raw pointers handed out above stay good
            // because the objects themselves do not move.
            data = std::move(d);
            return shell;
        };
        parts.docTemplate = [](const TemplateDesc& desc) { return MakeStandInTemplate(desc.document); };
        parts.lazyTemplate = [](std::string_view view) { return MakeStandInTemplate(view); };
        app = std::make_unique<CBrokerApp>(std::move(parts));
        // As main puts them together.
        orderServices = std::make_unique<ShellOrderServices>(*app);
        sender = std::make_unique<ShellOrderSender>(*app);
        forms = std::make_unique<ShellOrderForms>(*orderServices, window, sender.get());
        // The openers hold a plain pointer to the forms, which the fixture owns. They are set
        // before InitInstance, so the commands find them from the start.
        WindowOpeners openers;
        openers.orders = forms.get();
        app->SetWindowOpeners(openers);
        // InitInstance takes a writable argv, so the program name sits in a string of its own
        // rather than in a literal.
        std::string a0 = "ruzore";
        char* argv[] = {a0.data()};
        ASSERT_TRUE(app->InitInstance(1, argv));
        ASSERT_NE(settings, nullptr);
        // Possible only now that the store exists. From here the signing services see changes a
        // test makes to the settings at once.
        switches.main = &settings->Config().Main();

        // The id is static and so shared by the tests in this process. It is reset here and again
        // in TearDown, so one test's login does not carry over to the next.
        kestra::CNetNova::SetDbSessionId("");
        kestra::CNetNova& net = *data->net;
        net.SetUser("trader", "secret");
        // The port is known only once the server has started, so the list is built here and not
        // with the options.
        net.SetServerList({{"main", kServerGroupMain, {"127.0.0.1:" + std::to_string(server->Port())}}});
        net.SetCurrentPosition({0, 0});
        ASSERT_EQ(net.ConnectServer(-1, -1), kestra::kLoginOk);
        // Needs the login above, since reference data comes from the session. Orders look up their
        // rows in it.
        ASSERT_TRUE(data->store->Store().LoadReferenceData());
        // A whole number of hundredths. The price of the test orders is made from it.
        last = group->WithMarket([](kestra::testing::Market& m) { return m.LastPrice("TQBR", "KDRE"); });
        // The starting count, so that tests check how many rows were added rather than a fixed
        // total.
        ordersAtStart = OrdersInTable();
    }
    void TearDown() override
    {
        // The application is missing when Start stopped at a failed check before making it.
        if (app) {
            // The session is reset before the application shuts down, while the stores that use it
            // still exist.
            data->net->Reset();
            app->ExitInstance();
            app.reset();
        }
        kestra::CNetNova::SetDbSessionId("");
        // Leaves the temporary folder before its member is destroyed and the folder with it. The
        // saved path is empty if Start never ran.
        if (!oldDir.empty()) std::filesystem::current_path(oldDir);
    }

    // Builds a limit buy of 3 lots at the last price. The note goes into BrokerRef, where
    // "RISKFAIL" makes the test plug-in fail.
    std::unique_ptr<orders::COrderData> Order(const std::string& note = {})
    {
        auto o = std::make_unique<orders::COrderData>(*orderServices);
        o->SetKind(0);
        // The two decimals are written one by one to keep a leading zero: 12305 gives "123.05",
        // where printing the remainder as a number would give "123.5".
        const std::string price =
            std::to_string(last / 100) + "." + std::to_string(last % 100 / 10) + std::to_string(last % 10);
        // The security key is the board and then the code, padded with blanks to 16 characters.
        for (auto [n, v] :
             std::initializer_list<std::pair<const char*, std::string>>{{"FirmAccount", "L01-00000F00"},
                                                                        {"Account", "MC0000100000"},
                                                                        {"BuySell", "B"},
                                                                        {"MarketLimit", "L"},
                                                                        {"ImmCancel", " "},
                                                                        {"MMaker", " "},
                                                                        {"SecurityKey", "TQBRKDRE        "},
                                                                        {"Price", price},
                                                                        {"Volume", "3"},
                                                                        {"BrokerRef", note}})
            o->SetParam(n, v);
        o->SetDescription("buy");
        return o;
    }
    // The order commands the double received ("o", the aspect letter, the rest).
    std::vector<std::string> OrderCommands() const
    {
        std::vector<std::string> out;
        // The emptiness test comes first, as the next one reads the first character. Other
        // commands, such as the login's, are passed over.
        for (const std::string& p : server->CommandTexts())
            if (!p.empty() && p[0] == 'o') out.push_back(p);
        return out;
    }
    // Waits until the journal holds `count` lines (answers arrive on the session's thread).
    bool WaitForJournal(std::size_t count)
    {
        // Polls up to 500 times with 10 ms between, about five seconds, so a lost answer fails the
        // test instead of hanging it.
        for (int i = 0; i < 500 && journal.Lines().size() < count; ++i)
            std::this_thread::sleep_for(10ms);
        // Counts again after the loop and accepts more lines than asked for, so a test that needs
        // an exact number compares Lines() itself.
        return journal.Lines().size() >= count;
    }
    // The user's rows in the double's orders table (the demo market may start with some).
    std::size_t OrdersInTable()
    {
        return group->WithMarket([](kestra::testing::Market& m) {
            std::string lines;
            // Asks for the changes from 0 on, which gives the user's whole table as text with one
            // line per row. The newlines are then counted.
            m.FindTable("SHORDERS")->AppendChanges(0, {"trader"}, &lines);
            std::size_t n = 0;
            for (char c : lines)
                n += c == '\n';
            return n;
        });
    }

    // Declared first and so destroyed last, after the members whose files lie in it.
    kestra::test::TempDir folder;
    std::filesystem::path oldDir;
    kestra::test::TestIdentity identity = kestra::test::MakeIdentity("Trader");
    Journal journal;
    MainSwitches switches;
    SilentSigningUi signingUi;
    KeySigner signer;
    kestra::OrderNumberCounter orderNumber;
    // Holds references to the members above it, so it has to stay below them.
    kestra::OrderSigningServices signing{orderNumber, switches, signer.signer, signer, journal, signingUi};
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeFileDialogService files;
    // The confirmation dialogs the sends run.
    ui::testing::DialogScript script;
    HeldOrderWindow window;
    std::shared_ptr<kestra::testing::TradingGroup> group;
    std::unique_ptr<kestra::testing::TradingServer> server;
    // Not owned; it dangles once TearDown has destroyed the application.
    ConfigSettingsStore* settings = nullptr;
    std::unique_ptr<SessionData> data;
    // Declared after `data`, so even without TearDown the application and its store would go
    // before the session they use.
    std::unique_ptr<CBrokerApp> app;
    std::unique_ptr<ShellOrderServices> orderServices;
    std::unique_ptr<ShellOrderSender> sender;
    std::unique_ptr<ShellOrderForms> forms;
    std::int64_t last = 0;
    std::size_t ordersAtStart = 0;
};

TEST_F(SendOnDouble, AnOrderSentOnceAppearsInTheOrdersTable)
{
    Start(false);
    auto order = Order();
    // The dialog runs inside SendOrder, so its answer has to be scripted beforehand. The same
    // holds for the other tests here.
    script.Answer(kestra::orderforms::IDD_SUBMIT, ui::IDOK);
    EXPECT_EQ(orders::SendOrder(*order, *sender, true), orders::SendResult::Sent);
    // The send returns before the server has answered; the journal line shows that the answer is
    // in.
    ASSERT_TRUE(WaitForJournal(1));
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{W("Отправлено: buy")}));
    const std::vector<std::string> sent = OrderCommands();
    ASSERT_EQ(sent.size(), 1u);
    // "o" for an order, "o" again as the aspect letter, then the transaction's name. With signing
    // off the text goes in the clear.
    EXPECT_EQ(sent[0].substr(0, 8), "ooORDER ");
    EXPECT_EQ(OrdersInTable(), ordersAtStart + 1);
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(SendOnDouble, WithSigningOnTheOrderArrivesSigned)
{
    Start(false);
    settings->Config().Main().signTrans = true;
    // The counter is raised before use, so the next order carries 42.
    orderNumber.Set(41);
    auto order = Order();
    // Built once before the send, to have the plain text that the signed message must contain.
    const orders::TransactionBuild built = order->BuildTransaction();
    script.Answer(kestra::orderforms::IDD_SUBMIT, ui::IDOK);
    EXPECT_EQ(orders::SendOrder(*order, *sender, true), orders::SendResult::Sent);
    ASSERT_TRUE(WaitForJournal(1));
    const std::vector<std::string> sent = OrderCommands();
    ASSERT_EQ(sent.size(), 1u);
    const std::string prefix = "oo<SIGNED> ";
    ASSERT_EQ(sent[0].substr(0, prefix.size()), prefix);
    std::string content;
    // After the prefix comes the signed message in Base64. Checking it against the test
    // certificate also yields the content that was signed.
    EXPECT_TRUE(kestra::test::VerifySignedData(kestra::test::DecodeBase64(sent[0].substr(prefix.size())),
                                               identity.certificate.get(), content));
    // Six digits of order number, then the name padded to 24 characters (ORDER and 19 blanks),
    // then the transaction text.
    EXPECT_EQ(content, "000042ORDER" + std::string(19, ' ') + built.text);
}

TEST_F(SendOnDouble, FailingSigningSendsNothingAndSaysSo)
{
    Start(false);
    settings->Config().Main().signTrans = true;
    // Signing is switched on but cannot succeed. The order must not go out unsigned instead.
    signer.fail = true;
    auto order = Order();
    const std::string text = order->BuildTransaction().text;
    script.Answer(kestra::orderforms::IDD_SUBMIT, ui::IDOK);
    // Nothing went: the send says so, and the form that sent it stays open.
    EXPECT_EQ(orders::SendOrder(*order, *sender, true), orders::SendResult::Failed);
    // The signing step's own line, then the order's.
    ASSERT_TRUE(WaitForJournal(2));
    EXPECT_EQ(journal.Lines().back(), kestra::OrderNotSentJournalText(text));
    ASSERT_EQ(signingUi.errors.size(), 1u);
    // The failure itself turned signing off in the settings.
    EXPECT_FALSE(settings->Config().Main().signTrans);
    EXPECT_TRUE(OrderCommands().empty());
    EXPECT_EQ(OrdersInTable(), ordersAtStart);
}

// A change where only confirmations are allowed goes as a withdrawal and a
// new order. The withdrawal is signed and goes; the new order's signing
// fails. The trader reads that the old order is withdrawn and the new one not
// sent; the order is the new one then, which goes alone once it can be signed.
TEST_F(SendOnDouble, ASplitChangeWhoseNewOrderCannotBeSignedSaysTheOldOneIsWithdrawn)
{
    // The second argument limits the user to orders that need confirming, which is what splits the
    // change in two.
    Start(false, true);
    settings->Config().Main().signTrans = true;
    orderNumber.Set(41);
    // One signing succeeds, the withdrawal's; the next one, for the new order, fails.
    signer.failAfter = 1;
    auto order = Order();
    order->SetAction(orders::kActionChange);
    order->SetParam("OrderNum", std::string_view("900001"));
    // With the last argument false there is no confirmation dialog, so none is scripted.
    EXPECT_EQ(orders::SendOrder(*order, *sender, false), orders::SendResult::Failed);
    ASSERT_TRUE(WaitForJournal(3));  // the withdrawal's answer, the failed signing's two lines
    const std::string withdrawn = W("Заявка №900001 снята, новая заявка не отправлена: не удалось подписать заявку");
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, withdrawn);
    EXPECT_EQ(boxes.calls[0].icon, ui::MbIcon::Error);
    // Returns the verified content, or the raw text marked "not signed", so that a failed
    // comparison shows what really arrived.
    const auto signedContent = [&](const std::string& text) {
        const std::string prefix = std::string("oo") + std::string(kestra::kSignedPrefix);
        std::string content;
        if (!text.starts_with(prefix) ||
            !kestra::test::VerifySignedData(kestra::test::DecodeBase64(text.substr(prefix.size())),
                                            identity.certificate.get(), content))
            return "not signed: " + text;
        return content;
    };
    std::vector<std::string> sent = OrderCommands();
    ASSERT_EQ(sent.size(), 1u);
    // The 30 characters are the six-digit number and the name padded to 24.
    EXPECT_EQ(signedContent(sent[0]).substr(0, 30), "000042WD_ORDER_BY_NUMBER      ");
    // The order has turned from a change into a new one. Were it still a change, sending it again
    // would withdraw the old order twice.
    EXPECT_EQ(order->GetAction(), orders::kActionEnter);

    // The failed signing switched this off, so it is turned on again; otherwise the order would go
    // unsigned.
    settings->Config().Main().signTrans = true;
    signer.failAfter = -1;
    EXPECT_EQ(orders::SendOrder(*order, *sender, false), orders::SendResult::Sent);
    ASSERT_TRUE(WaitForJournal(4));
    sent = OrderCommands();
    // The server keeps the earlier command too, so a correct second send makes two in all: the
    // withdrawal and the new order.
    ASSERT_EQ(sent.size(), 2u) << "the old order was withdrawn a second time";
    // The new order travels under the aspect letter "c" here, whereas the withdrawal used "o".
    const std::string prefix = std::string("oc") + std::string(kestra::kSignedPrefix);
    ASSERT_TRUE(sent[1].starts_with(prefix)) << sent[1];
    std::string content;
    ASSERT_TRUE(kestra::test::VerifySignedData(kestra::test::DecodeBase64(sent[1].substr(prefix.size())),
                                               identity.certificate.get(), content));
    // The number the failed signing took is not given back.
    EXPECT_EQ(content.substr(0, 30), "000044ORDER                   ");
}

TEST_F(SendOnDouble, FailingPluginSendsNothingUnlessTheUserSaysSend)
{
    Start(true);
    ASSERT_TRUE(settings->HasRiskPlugin());
    // This note makes the plug-in fail for this one order; orders without it are judged normally.
    auto order = Order("RISKFAIL");
    // The failure is a line of the risk dialog, whose default is "Отмена".
    script.Answer(kestra::orderforms::IDD_SUBMIT, ui::IDOK);
    // Comes after the ordinary confirmation, so two dialogs are scripted for one send. The handler
    // runs inside SendOrder and must close the dialog itself.
    script.OnDialog(kestra::orderforms::IDD_SUBMIT_RISKS, [](ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Превышение показателей риска"));
        auto* list = d.Control<ui::ListView>(kestra::orderforms::IDC_SUBMIT_RISKS_LIST);
        ASSERT_EQ(list->RowCount(), 1);
        EXPECT_EQ(list->Text(0, 0), W("Ошибка модуля расчета рисков"));
        // The default button matters because Enter presses it: a hasty key press must not send an
        // order whose risk is unknown.
        EXPECT_TRUE(d.Control<QPushButton>(ui::IDCANCEL)->isDefault());
        EXPECT_FALSE(d.Control<QPushButton>(ui::IDOK)->isDefault());
        ui::testing::Click(d, ui::IDCANCEL);
    });
    // Declined, the order went nowhere: the user's no, as in the confirmation.
    EXPECT_EQ(orders::SendOrder(*order, *sender, true), orders::SendResult::Cancelled);
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_TRUE(OrderCommands().empty());

    // The plug-in's records are shown in the risk dialog; "Отправить" sends.
    auto second = Order();
    script.Answer(kestra::orderforms::IDD_SUBMIT, ui::IDOK);
    script.OnDialog(kestra::orderforms::IDD_SUBMIT_RISKS, [](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(kestra::orderforms::IDC_SUBMIT_RISKS_LIST);
        ASSERT_EQ(list->RowCount(), 2);
        EXPECT_EQ(list->Text(0, 0), "position");
        // The last number is the excess over the first: 150.5 - 100 = 50.5.
        EXPECT_EQ(list->Text(0, 1), "100.000000");
        EXPECT_EQ(list->Text(0, 2), "150.500000");
        EXPECT_EQ(list->Text(0, 3), "50.500000");
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_EQ(orders::SendOrder(*second, *sender, true), orders::SendResult::Sent);
    EXPECT_TRUE(boxes.calls.empty());
    ASSERT_TRUE(WaitForJournal(1));
    EXPECT_EQ(OrderCommands().size(), 1u);
    EXPECT_EQ(OrdersInTable(), ordersAtStart + 1);

    // An explicit "Отправить" sends the order the failed plug-in could not judge.
    auto third = Order("RISKFAIL");
    script.Answer(kestra::orderforms::IDD_SUBMIT, ui::IDOK);
    script.OnDialog(kestra::orderforms::IDD_SUBMIT_RISKS, [](ui::Dialog& d) { ui::testing::Click(d, ui::IDOK); });
    // Sent, and not Failed: a broken plug-in alone does not block an order once the user has
    // accepted the risk dialog.
    EXPECT_EQ(orders::SendOrder(*third, *sender, true), orders::SendResult::Sent);
    ASSERT_TRUE(WaitForJournal(2));
    EXPECT_EQ(OrderCommands().size(), 2u);
    // Empty when the dialogs that ran matched the script.
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(SendOnDouble, UnbuildableOrderSendsNothingAndSaysSo)
{
    Start(false);
    auto order = Order();
    // Eleven digits are more than the transaction can hold, so building it fails even though the
    // user confirms.
    order->SetParam("Volume", std::string_view("12345678901"));
    script.Answer(kestra::orderforms::IDD_SUBMIT, ui::IDOK);
    EXPECT_EQ(orders::SendOrder(*order, *sender, true), orders::SendResult::Failed);
    ASSERT_EQ(boxes.calls.size(), 1u);
    // Finding the text at position 0 means the message starts with it; the reason that follows is
    // left open.
    EXPECT_EQ(boxes.calls[0].text.rfind(W("Заявка не отправлена"), 0), 0u) << boxes.calls[0].text;
    EXPECT_EQ(boxes.calls[0].icon, ui::MbIcon::Error);
    EXPECT_TRUE(OrderCommands().empty());
}

TEST_F(SendOnDouble, ImportCommandReadsTheFileLineByLine)
{
    Start(false);
    const auto file = folder.path() / "orders.txt";
    // Four lines, each bad in its own way or blank. The last literal is split after \x01 because
    // "b" is a hexadecimal digit and would otherwise become part of the escape.
    kestra::test::WriteFile(file, "CLASSCODE=QQQQ;ACTION=NEW_ORDER\r\n"
                                  "\r\n"
                                  "SBER;Nowhere;L01;B;LS P;100;5;0;0;C1;C1\r\n"
                                  "CLASSCODE=TQBR;COMMENT=a\x01"
                                  "b\r\n");
    // The file dialog's answer has to be ready before the command runs, as the command asks for
    // the file first.
    files.Script(file.string());
    script.OnDialog(kestra::orderforms::IDD_IMPORT_ORDERS, [](ui::Dialog& d) {
        // The file is read in slices; OK comes once it has been read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.Control<QPushButton>(ui::IDOK)->isEnabled(); }, 20000));
        EXPECT_EQ(d.Control<QLabel>(kestra::orderforms::IDC_IMPORT_RESULT)->text(),
                  QString::fromUtf8("Импортировано 0 заявок."));
        auto* list = d.Control<ui::ListView>(kestra::orderforms::IDC_IMPORT_REFUSED);
        ASSERT_EQ(list->RowCount(), 3);
        // The empty line counts in the numbering.
        EXPECT_EQ(list->Text(0, 0), "1");
        EXPECT_EQ(list->Text(0, 1), W("Неизвестный CLASSCODE."));
        EXPECT_EQ(list->Text(0, 2), "CLASSCODE=QQQQ;ACTION=NEW_ORDER");
        EXPECT_EQ(list->Text(1, 0), "3");
        EXPECT_EQ(list->Text(1, 1), W("Сектор рынка 'Nowhere' неизвестен"));
        EXPECT_EQ(list->Text(2, 0), "4");
        EXPECT_EQ(list->Text(2, 1), W("Строка содержит недопустимые управляющие символы"));
        ui::testing::Click(d, ui::IDOK);
    });
    // Runs the whole import, dialog included, before it returns, so the checks after it see the
    // final state.
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(33044));
    ASSERT_EQ(files.calls.size(), 1u);
    EXPECT_EQ(files.calls[0].defaultExt, "txt");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The data store's pocket as the settings store sees it.
class PocketTexts : public kestra::test::PocketDataStore {};

// The order window over that pocket, put together as main does it (told of
// the pocket's changes, opened by the new-order command), and opened.
struct PocketWindow {
    // The pocket is connected to the settings first, so the window finds it when it is made. The
    // forms need the window and the command needs the openers, which fixes the rest of the order.
    explicit PocketWindow(SendOnDouble& on) : fixture(on)
    {
        fixture.settings->Config().Services().data = &pocket;
        window.emplace(*fixture.app, *fixture.orderServices, *fixture.sender);
        // The sender reports that the pocket has changed, and the window then takes the new
        // entries into its list.
        fixture.sender->SetPocketListener([this] { window->PocketChanged(); });
        forms.emplace(*fixture.orderServices, *window, fixture.sender.get());
        WindowOpeners openers;
        openers.orders = &*forms;
        fixture.app->SetWindowOpeners(openers);
        EXPECT_TRUE(fixture.app->GetMainFrame()->ExecuteCommand(33063));
    }
    // The settings live on in the fixture while the pocket is destroyed with this object, so the
    // pointer to it is cleared.
    ~PocketWindow() { fixture.settings->Config().Services().data = nullptr; }

    SendOnDouble& fixture;
    PocketTexts pocket;
    // Optional because it cannot be made in the initializer list: the settings must point to the
    // pocket before it is built.
    std::optional<ShellOrderWindow> window;
    std::optional<ShellOrderForms> forms;
};

TEST_F(SendOnDouble, NewOrderOpensTheOrderWindowWhosePocketSendsToTheServer)
{
    Start(false);
    PocketWindow opened(*this);
    PocketTexts& pocket = opened.pocket;
    kestra::orderforms::COrderFrame* frame = opened.window->Window();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Order(), nullptr);
    EXPECT_EQ(frame->Order()->GetKind(), 0);

    // Four prepared orders go into the pocket; the third cannot be built.
    for (int n = 0; n < 4; ++n) {
        auto order = Order();
        // Putting an order into the pocket does not build its transaction, so this one is accepted
        // now and refused when the pocket is executed.
        if (n == 2) order->SetParam("Volume", std::string_view("12345678901"));
        ASSERT_TRUE(orders::PutToPocket(*order, *sender));
    }
    EXPECT_EQ(pocket.texts.size(), 4u);
    ui::SourceListView& grid = frame->GetPocketView()->Grid();
    ASSERT_EQ(grid.RowCount(), 4);

    // One question covers the whole selection, so a single answer is scripted for four orders.
    script.AnswerBox(ui::IDYES);
    grid.SelectRows({0, 1, 2, 3});
    EXPECT_TRUE(frame->OnCmdMsg(kestra::orderforms::ID_POCKET_EXECUTE));
    // The three good orders go although the bad one stands between them; a failure does not stop
    // the run.
    ASSERT_TRUE(WaitForJournal(3));
    EXPECT_EQ(OrderCommands().size(), 3u);
    EXPECT_EQ(OrdersInTable(), ordersAtStart + 3);
    // The one that could not go stays in the pocket and in the list.
    EXPECT_EQ(pocket.texts.size(), 1u);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// While an import holds the pocket's changes the open order window's list
// takes the orders put into the pocket only when they are let go, all at
// once, reading only them; held or not, it is never listed anew.
TEST_F(SendOnDouble, AHeldPocketIsListedABatchAtATime)
{
    Start(false);
    PocketWindow opened(*this);
    PocketTexts& pocket = opened.pocket;
    ShellOrderWindow& orderWindow = *opened.window;
    ASSERT_NE(orderWindow.Window(), nullptr);
    ui::SourceListView& grid = orderWindow.Window()->GetPocketView()->Grid();
    // Counts the model's signals rather than rows, since a list cleared and filled again would end
    // with the same number of rows.
    int insertions = 0, removals = 0;
    QObject::connect(grid.model(), &QAbstractItemModel::rowsInserted, &grid, [&] { ++insertions; });
    QObject::connect(grid.model(), &QAbstractItemModel::rowsRemoved, &grid, [&] { ++removals; });
    // A reset counts as a removal, so listing everything anew could not pass unseen.
    QObject::connect(grid.model(), &QAbstractItemModel::modelReset, &grid, [&] { ++removals; });
    // Taken after the window was opened, so reads made by the opening are left out.
    const std::size_t read = pocket.textsRead;

    ASSERT_TRUE(orders::PutToPocket(*Order(), *sender));
    EXPECT_EQ(grid.RowCount(), 1) << "not held: at once";
    {
        // Holds changes back for as long as it lives; the closing brace lets them go.
        const ShellOrderWindow::PocketChangesHeld held(&orderWindow);
        for (int n = 0; n < 4; ++n)
            ASSERT_TRUE(orders::PutToPocket(*Order(), *sender));
        EXPECT_EQ(grid.RowCount(), 1);
        // Lists what has gathered without ending the hold: 1 + 4 = 5 rows with one more insertion.
        // Orders put in afterwards wait again.
        orderWindow.ListPocketChanges();
        EXPECT_EQ(grid.RowCount(), 5);
        EXPECT_EQ(insertions, 2);
        for (int n = 0; n < 3; ++n)
            ASSERT_TRUE(orders::PutToPocket(*Order(), *sender));
        EXPECT_EQ(grid.RowCount(), 5);
    }
    // The end of the hold listed the last three in one insertion, making three for eight orders:
    // 1, then 4, then 3.
    EXPECT_EQ(grid.RowCount(), 8);
    EXPECT_EQ(insertions, 3);
    EXPECT_EQ(removals, 0);
    EXPECT_EQ(pocket.textsRead - read, 8u) << "each order read once";
    // The handlers refer to counters that are destroyed before the window is, so they must not be
    // called while it closes.
    grid.model()->disconnect(&grid);
}

// F2 in the running terminal opens the stock-market form in the order window;
// a limit buy of 10 lots sent from it reaches the double's orders table.
TEST_F(SendOnDouble, NewOrderCommandOpensTheStockFormWhichSendsALimitBuy)
{
    Start(false);
    PocketTexts pocket;
    settings->Config().Services().data = &pocket;
    // As main puts them together.
    ShellOrderWindow orderWindow(*app, *orderServices, *sender);
    // The forms must be registered before the command below, which opens one of them.
    kestra::orderforms::RegisterStockOrderForm(orderWindow.Forms());
    kestra::orderforms::RegisterFastOrderForm(orderWindow.Forms());
    sender->SetPocketListener([&orderWindow] { orderWindow.PocketChanged(); });
    ShellOrderForms withForms(*orderServices, orderWindow, sender.get());
    WindowOpeners openers;
    openers.orders = &withForms;
    app->SetWindowOpeners(openers);

    ASSERT_TRUE(app->OnCmdMsg(32980));  // "&Новая заявка...\tF2"
    kestra::orderforms::COrderFrame* frame = orderWindow.Window();
    ASSERT_NE(frame, nullptr);
    ui::Form* form = frame->GetFormView()->GetForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FormId(), kestra::orderforms::kStockOrderFormId);
    orders::COrderData* order = frame->Order();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetKind(), 0);
    // The instrument, client and trade account as chosen in the lists.
    order->SetParam("SecurityKey", std::string_view("TQBRKDRE        "));
    order->SetParam("FirmAccount", std::string_view("L01-00000F00"));
    order->SetParam("Account", std::string_view("MC0000100000"));
    // The order already has its values from above; the lists just need a selection for the form to
    // count as filled in. An empty list gets a suitable entry first.
    for (int id : {1355, 1169, 1168}) {
        auto* combo = form->Control<QComboBox>(id);
        ASSERT_NE(combo, nullptr);
        if (combo->count() == 0) combo->addItem(id == 1355 ? "KDRE" : id == 1169 ? "L01" : "C1");
        combo->setCurrentIndex(0);
    }
    const std::string price =
        std::to_string(last / 100) + "." + std::to_string(last % 100 / 10) + std::to_string(last % 10);
    // These clicks and entries go through the form's own controls, so its handlers pass the values
    // on to the order as they would for a user.
    ui::testing::Click(*form, 1028);
    ui::testing::Type(*form, 1032, price);
    ui::testing::Type(*form, 1031, "10");
    // Checked first, because a click on a disabled button does nothing and the test would then
    // wait for a journal line that never comes.
    ASSERT_TRUE(form->Control<QPushButton>(1377)->isEnabled());
    // The order is confirmed as "SubmitFlag" asks by default.
    script.Answer(kestra::orderforms::IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, 1377);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_TRUE(WaitForJournal(1));
    const std::vector<std::string> sent = OrderCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(OrdersInTable(), ordersAtStart + 1);
    const std::string rows = group->WithMarket([](kestra::testing::Market& m) {
        std::string lines;
        m.FindTable("SHORDERS")->AppendChanges(0, {"trader"}, &lines);
        return lines;
    });
    // The text ends in a newline, so the search starts one character before it. For "a\nb\n" it
    // finds index 1 and returns "b\n". With a single row nothing is found, and npos + 1 wraps to
    // 0, which gives the whole text.
    const std::string last_row = rows.substr(rows.rfind('\n', rows.size() - 2) + 1);
    // The row: board, code, the price in hundredths, the quantity and its balance.
    EXPECT_NE(last_row.find("^TQBR^KDRE^" + std::to_string(last) + "^10^10^"), std::string::npos) << last_row;
    // The pocket is local to this test, while the settings outlive it.
    settings->Config().Services().data = nullptr;
}

TEST_F(SendOnDouble, TestOrdersCommandAsksNamingTheServerAndNeedsALastPrice)
{
    Start(false);
    PocketTexts pocket;
    settings->Config().Services().data = &pocket;
    ShellOrderWindow orderWindow(*app, *orderServices, *sender);
    kestra::orderforms::RegisterStockOrderForm(orderWindow.Forms());
    ShellOrderForms withForms(*orderServices, orderWindow, sender.get());
    WindowOpeners openers;
    openers.orders = &withForms;
    app->SetWindowOpeners(openers);
    ASSERT_TRUE(app->OnCmdMsg(32980));
    orders::COrderData* order = orderWindow.CurrentOrder();
    ASSERT_NE(order, nullptr);
    order->SetParam("SecurityKey", std::string_view("TQBRKDRE        "));
    order->SetParam("FirmAccount", std::string_view("L01-00000F00"));
    order->SetParam("Account", std::string_view("MC0000100000"));
    // Emptied on purpose, so that the quantity found at the end must have come from the command.
    order->SetParam("Volume", std::string_view(""));

    // Answers the question about the server, which comes before the dialog.
    boxes.Script(ui::IDYES);
    std::string firstStatus;
    script.OnDialog(kestra::orderforms::IDD_TEST_ORDERS, [&](ui::Dialog& d) {
        auto& dlg = static_cast<kestra::orderforms::DlgTestOrders&>(d);
        // An hour ahead, so that the automatic stop cannot interfere with the test.
        dlg.SetAutoStop(std::time(nullptr) + 3600);
        ui::testing::Type(d, kestra::orderforms::IDC_TEST_PER_TICK, "2");
        ui::testing::Type(d, kestra::orderforms::IDC_TEST_MARKET_PROB, "0");
        ui::testing::Click(d, kestra::orderforms::IDC_TEST_START);
        // Calls the tick directly instead of waiting for a timer, so exactly this tick's status is
        // read.
        dlg.OnTick();
        // Copied out while the dialog exists; the generator belongs to it and cannot be asked
        // afterwards.
        firstStatus = dlg.Generator().Status().front();
        ui::testing::Click(d, ui::IDCANCEL);
    });
    ASSERT_TRUE(app->OnCmdMsg(33214));
    ASSERT_EQ(script.Dialogs().size(), 1u);
    ASSERT_FALSE(boxes.calls.empty());
    // Naming the address lets the user notice a wrong server before test orders go out.
    EXPECT_EQ(boxes.calls[0].text, "Send test orders to the server 127.0.0.1:" + std::to_string(server->Port()) + "?");
    // This program's instrument table is not open here: no last price, so
    // the tick sends nothing and says why.
    EXPECT_EQ(firstStatus, "Can't get last price from SECURITIES!");
    EXPECT_TRUE(OrderCommands().empty());
    EXPECT_EQ(OrdersInTable(), ordersAtStart);
    // The command saved the form into the order and gave it a quantity of one.
    EXPECT_EQ(order->GetParamValue("Volume"), "1");
    // As above, the settings must not keep a pointer to this test's pocket.
    settings->Config().Services().data = nullptr;
}

}  // namespace
