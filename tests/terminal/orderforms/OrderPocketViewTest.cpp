// The pocket pane: rows from the pocket texts, execute keeping what could not
// be sent, delete after a yes, save-to-file asking before it overwrites; a
// pocket of any size listed by reading the entries on screen only, and the
// entries chosen staying chosen while the pocket changes.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/common/PocketDataStore.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using ui::testing::DialogScript;

class FakePocket : public kestra::test::PocketDataStore {};

class FakeSend : public orders::OrderSendServices, public orders::IOrderConfirmation, public orders::IRiskConfirmation {
public:
    explicit FakeSend(FakePocket& pocket) : pocket_(pocket) {}
    std::vector<std::vector<std::string>> sent;
    std::vector<std::string> errors;
    // The session's answers to the hand-overs, in turn; all go once they run out.
    std::vector<orders::CommandsSent> handed;
    bool IsLoggedIn() const override { return true; }
    bool DelayedOrders() const override { return false; }
    bool SubmitFlag() const override { return true; }
    bool AutoCloseOrder() const override { return true; }
    const orders::RiskCheck* Risk() const override { return nullptr; }
    orders::IOrderConfirmation& Confirmation() override { return *this; }
    orders::IRiskConfirmation& RiskConfirmation() override { return *this; }
    std::uint64_t Connection() const override { return 1; }
    orders::CommandsSent SendOrderCommands(std::vector<std::vector<std::string>> commands, std::uint64_t) override
    {
        if (!handed.empty()) {
            const orders::CommandsSent answer = handed.front();
            handed.erase(handed.begin());
            if (answer != orders::CommandsSent::Sent) return answer;
        }
        for (std::vector<std::string>& args : commands)
            sent.push_back(std::move(args));
        return orders::CommandsSent::Sent;
    }
    bool SendingHeld() const override { return false; }
    std::string SigningTold() override { return {}; }
    void ShowSigningFailure(const std::string& text) override { errors.push_back(text); }
    void ShowInformation(const std::string&) override {}
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void AppendToPocket(const std::string& text) override { pocket_.AddPocketText(text); }
    orders::ConfirmAnswer Confirm(orders::COrderData&, const orders::TransactionBuild&, bool, bool) override
    {
        ADD_FAILURE() << "the pocket sends without the settings' confirmation";
        return orders::ConfirmAnswer::Cancel;
    }
    bool ConfirmRisks(const std::string&, const std::string&, const orders::RiskAnswer&) override { return true; }

private:
    FakePocket& pocket_;
};

class PocketViewTest : public ::testing::Test {
protected:
    void Put(const char* volume, const char* account)
    {
        orders::COrderData o(services);
        o.SetKind(0);
        for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"FirmAccount", account},
                                                                                      {"BuySell", "B"},
                                                                                      {"MarketLimit", "L"},
                                                                                      {"ImmCancel", " "},
                                                                                      {"Price", "100"},
                                                                                      {"Volume", volume},
                                                                                      {"Account", "C1"},
                                                                                      {"MMaker", " "}})
            o.SetParam(n, std::string_view(v));
        o.SetParam("SecurityKey", std::string_view("TQBRSBER        "));
        ASSERT_TRUE(orders::PutToPocket(o, send));
    }
    std::vector<std::string> Accounts() const
    {
        std::vector<std::string> out;
        for (int r = 0; r < view->Grid().RowCount(); ++r)
            out.push_back(view->Grid().Text(r, 2));
        return out;
    }
    void SetUp() override
    {
        // The instrument, the client and its trade accounts the entries name.
        orders::test::ListSberForC1(services);
        for (const char* account : {"A1", "A2", "A3"})
            orders::test::AddRow(*services.referenceSets["accounts"], std::string("C1") + account,
                                 {{"memberid", "C1"}, {"firmaccount", account}});
        Put("5", "A1");
        Put("12345678901", "A2");  // too long for its field: cannot be sent
        Put("7", "A3");
        view = std::make_unique<COrderPortfolioView>(pocket, services, send, files);
    }

    orders::test::FakeOrderServices services;
    FakePocket pocket;
    FakeSend send{pocket};
    ui::testing::FakeFileDialogService files;
    std::unique_ptr<COrderPortfolioView> view;
};

// The pocket of a trader who imported 55,000 orders: the list shows the
// entries on screen, having read those alone; the last ones are there when
// he scrolls to them, read then.
TEST_F(PocketViewTest, ALargePocketIsListedByReadingTheEntriesOnScreenOnly)
{
    const std::vector<std::string> three = pocket.texts;
    for (int n = 3; n < 55000; ++n)
        pocket.texts.push_back(three[static_cast<std::size_t>(n % 3)]);
    view->resize(600, 400);
    view->Reload();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QCoreApplication::processEvents();
    ui::SourceListView& grid = view->Grid();
    ASSERT_EQ(grid.RowCount(), 55000);
    const auto onScreen = [&] {
        const int top = grid.indexAt(QPoint(1, 1)).row();
        const QModelIndex bottom = grid.indexAt(QPoint(1, grid.viewport()->height() - 1));
        return (bottom.isValid() ? bottom.row() : grid.RowCount() - 1) - top + 1;
    };
    const std::size_t shown = static_cast<std::size_t>(onScreen());
    ASSERT_GT(shown, 1u);
    // The rows on screen, and the first row, whose height every row takes.
    EXPECT_GT(view->List().EntriesRead(), 0u);
    EXPECT_LE(view->List().EntriesRead(), shown + 1);

    grid.scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_LE(view->List().EntriesRead(), shown + 1 + static_cast<std::size_t>(onScreen()));
    EXPECT_EQ(grid.Text(54999, 2), "A1");
    EXPECT_EQ(grid.RowData(54999), 54999);
}

// The trader chose two entries, the second current; then the pocket
// changes, one way after another. The entries chosen stay chosen wherever
// their rows go; an entry that leaves takes its choice along, and no other
// entry is chosen in its place.
TEST_F(PocketViewTest, TheEntriesChosenStayChosenWhileThePocketChanges)
{
    view->Grid().SetMultiSelect(true);
    Put("9", "A4");
    Put("9", "A5");
    view->ShowAppended();
    ASSERT_EQ(Accounts(), (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5"}));
    view->Grid().SelectRows({3, 1});
    ASSERT_EQ(view->Grid().CurrentRow(), 3);
    const auto chosen = [&] {
        std::vector<std::string> accounts;
        for (int row : view->Grid().SelectedRows())
            accounts.push_back(view->Grid().Text(row, 2));
        return accounts;
    };
    const auto current = [&] {
        const int row = view->Grid().CurrentRow();
        return row < 0 ? std::string("none") : view->Grid().Text(row, 2);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> accounts, chosen;
        std::string current;
    };
    const Step steps[] = {
        {"an import appends orders",
         [&] {
             Put("1", "A6");
             view->ShowAppended();
         },
         {"A1", "A2", "A3", "A4", "A5", "A6"},
         {"A2", "A4"},
         "A4"},
        {"the pocket read back from the settings, in another order",
         [&] {
             std::vector<std::string> texts = pocket.texts;
             std::reverse(texts.begin(), texts.end());
             pocket.texts = texts;
             view->Reload();
         },
         {"A6", "A5", "A4", "A3", "A2", "A1"},
         {"A4", "A2"},
         "A4"},
        {"another entry taken back into the form",
         [&] { ASSERT_NE(view->TakeEntry(0), nullptr); },
         {"A5", "A4", "A3", "A2", "A1"},
         {"A4", "A2"},
         "A4"},
        {"the current entry gone from the pocket, another in its place",
         [&] {
             pocket.texts[1] = pocket.texts[4];
             view->Reload();
         },
         {"A5", "A1", "A3", "A2", "A1"},
         {"A2"},
         "none"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(Accounts(), step.accounts);
        EXPECT_EQ(chosen(), step.chosen);
        EXPECT_EQ(current(), step.current);
    }
}

TEST_F(PocketViewTest, RowsShowThePocketInNineColumns)
{
    ASSERT_EQ(view->Grid().RowCount(), 3);
    EXPECT_EQ(view->Grid().ColumnCount(), 9);
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"A1", "A2", "A3"}));
    EXPECT_EQ(view->Grid().Text(0, 7), "");  // no number for a new order
}

// The creation time as day, month, year and the time of day.
TEST_F(PocketViewTest, CreationTimeShowsDateAndTime)
{
    orders::COrderData o(services);
    o.SetKind(0);
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 11;
    local.tm_hour = 18;
    local.tm_min = 40;
    local.tm_sec = 5;
    local.tm_isdst = -1;
    o.SetCreationTime(static_cast<std::int64_t>(std::mktime(&local)));
    EXPECT_EQ(PocketRowTexts(o).at(8), "11.12.2026 18:40:05");
}

// Orders appended to the pocket are listed by reading only them, each row
// keeping its order's place; a pocket that holds fewer orders than the list
// read (emptied elsewhere) is listed anew.
TEST_F(PocketViewTest, AppendedOrdersAreListedByReadingOnlyThem)
{
    const std::size_t read = pocket.textsRead;
    Put("4", "A1");
    Put("6", "A3");
    view->ShowAppended();
    EXPECT_EQ(pocket.textsRead - read, 2u);
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"A1", "A2", "A3", "A1", "A3"}));
    EXPECT_EQ(view->Grid().RowData(3), 3);
    EXPECT_EQ(view->Grid().RowData(4), 4);
    view->ShowAppended();
    EXPECT_EQ(pocket.textsRead - read, 2u) << "nothing new, nothing read";

    pocket.texts.erase(pocket.texts.begin(), pocket.texts.begin() + 3);
    view->ShowAppended();
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"A1", "A3"}));
    EXPECT_EQ(view->Grid().RowData(0), 0);
}

TEST_F(PocketViewTest, NothingSelectedDoesNothing)
{
    DialogScript script;
    EXPECT_FALSE(view->HasSelection());
    view->Execute();
    view->Delete();
    view->SaveToFile();
    EXPECT_TRUE(script.Boxes().empty());
    EXPECT_TRUE(files.calls.empty());
    EXPECT_EQ(pocket.texts.size(), 3u);
}

TEST_F(PocketViewTest, ExecuteKeepsWhatCouldNotBeSent)
{
    DialogScript script;
    script.AnswerBox(ui::IDYES);
    view->Grid().SelectRows({0, 1, 2});
    EXPECT_TRUE(view->OnCommand(ID_POCKET_EXECUTE));
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, W("Совершить 3 выбранных операций из кармана заявок?"));
    EXPECT_EQ(send.sent.size(), 2u);
    EXPECT_EQ(pocket.texts.size(), 1u);
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"A2"}));
}

// Where only orders to be confirmed may go, a change from the pocket goes as
// the old order's withdrawal and a new order. The withdrawal went and the new
// order's signing failed: what did not go is the new order, and that is what
// stays in the pocket, so that the next try enters it alone, never withdrawing
// the old order again. The trader reads that the old order was withdrawn and
// why the new one was not sent.
TEST_F(PocketViewTest, AChangeWhoseWithdrawalWentButNotItsNewOrderStaysAsTheNewOrder)
{
    services.rights.insert("only_confirmtrans");
    orders::COrderData change(services);
    change.SetKind(0);
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"FirmAccount", "A1"},
                                                                                  {"BuySell", "B"},
                                                                                  {"MarketLimit", "L"},
                                                                                  {"ImmCancel", " "},
                                                                                  {"Price", "101"},
                                                                                  {"Volume", "4"},
                                                                                  {"Account", "C1"},
                                                                                  {"MMaker", " "},
                                                                                  {"OrderNum", "77"},
                                                                                  {"OldVolume", "5"}})
        change.SetParam(n, std::string_view(v));
    change.SetParam("SecurityKey", std::string_view("TQBRSBER        "));
    change.SetAction(orders::kActionChange);
    ASSERT_TRUE(orders::PutToPocket(change, send));
    view->Reload();
    ASSERT_EQ(view->Grid().RowCount(), 4);

    DialogScript script;
    script.AnswerBox(ui::IDYES);
    send.handed = {orders::CommandsSent::Sent, orders::CommandsSent::SigningFailed};
    view->Grid().SelectRows({3});
    EXPECT_TRUE(view->OnCommand(ID_POCKET_EXECUTE));
    ASSERT_EQ(send.sent.size(), 1u);
    EXPECT_EQ(send.sent[0][1], "WD_ORDER_BY_NUMBER");
    EXPECT_EQ(send.errors,
              std::vector<std::string>{W("Заявка №77 снята, новая заявка не отправлена: не удалось подписать заявку")});
    ASSERT_EQ(pocket.texts.size(), 4u);
    orders::COrderData stayed(services);
    ASSERT_TRUE(stayed.LoadFromString(pocket.texts[3]));
    EXPECT_EQ(stayed.GetAction(), orders::kActionEnter);
    EXPECT_EQ(stayed.GetParamValue("Volume"), "4");
    EXPECT_EQ(stayed.GetParamValue("Price"), "101");

    // The next try sends the new order alone.
    script.AnswerBox(ui::IDYES);
    view->Grid().SelectRows({3});
    EXPECT_TRUE(view->OnCommand(ID_POCKET_EXECUTE));
    ASSERT_EQ(send.sent.size(), 2u);
    EXPECT_EQ(send.sent[1][1], "ORDER");
    EXPECT_EQ(pocket.texts.size(), 3u);
}

TEST_F(PocketViewTest, DeleteOnlyAfterAYes)
{
    DialogScript script;
    script.AnswerBox(ui::IDNO);
    script.AnswerBox(ui::IDYES);
    view->Grid().SelectRows({0, 2});
    view->OnCommand(ID_POCKET_DELETE);
    EXPECT_EQ(pocket.texts.size(), 3u);
    view->Grid().SelectRows({0, 2});
    view->OnCommand(ID_POCKET_DELETE);
    EXPECT_EQ(script.Boxes()[1].text, W("Удалить 2 выбранных операций из кармана заявок?"));
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"A2"}));
    EXPECT_TRUE(send.sent.empty());
}

TEST_F(PocketViewTest, SaveAsksBeforeOverwriting)
{
    kestra::test::TempDir dir;
    const std::string path = (dir.path() / "orders.txt").string();
    {
        std::ofstream(path) << "keep me\n";
    }
    DialogScript script;
    files.Script(path);
    script.AnswerBox(ui::IDNO);
    view->Grid().SelectRows({0, 2});
    view->OnCommand(ID_POCKET_SAVE);
    ASSERT_EQ(files.calls.size(), 1u);
    EXPECT_TRUE(files.calls[0].save);
    EXPECT_EQ(files.calls[0].defaultExt, "txt");
    auto read = [&] {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    EXPECT_EQ(read(), "keep me\n");

    files.Script(path);
    script.AnswerBox(ui::IDYES);
    script.AnswerBox(ui::IDOK);
    view->Grid().SelectRows({0, 2});
    view->OnCommand(ID_POCKET_SAVE);
    ASSERT_EQ(script.Boxes().size(), 3u);
    EXPECT_EQ(script.Boxes()[2].text, W("Успешно экспортировано 2 операций."));
    const std::string written = read();
    // One line each, ended by CR LF as every order file is.
    const std::size_t first = written.find("\r\n");
    ASSERT_NE(first, std::string::npos) << written;
    EXPECT_NE(written.substr(0, first).find("A1"), std::string::npos) << written;
    EXPECT_NE(written.substr(first + 2).find("A3"), std::string::npos) << written;
    EXPECT_EQ(written.size(), written.find("\r\n", first + 2) + 2) << "two lines";
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << written;
    EXPECT_EQ(pocket.texts.size(), 3u);
    EXPECT_TRUE(view->Grid().SelectedRows().empty());
}

// The commands on the entries chosen (execute, delete, save to a file, an
// entry taken back into the form) take the pocket's entries as it holds
// them: none copies the texts of the whole pocket, which for a pocket of
// tens of thousands of orders would hold the program while it is copied.
TEST_F(PocketViewTest, CommandsOnTheChosenEntriesCopyNoWholePocket)
{
    kestra::test::TempDir dir;
    DialogScript script;
    script.AnswerBox(ui::IDYES);
    view->Grid().SelectRows({0});
    view->OnCommand(ID_POCKET_EXECUTE);
    script.AnswerBox(ui::IDYES);
    view->Grid().SelectRows({0});
    view->OnCommand(ID_POCKET_DELETE);
    files.Script((dir.path() / "orders.txt").string());
    script.AnswerBox(ui::IDOK);
    view->Grid().SelectRows({0});
    view->OnCommand(ID_POCKET_SAVE);
    EXPECT_NE(view->TakeEntry(0), nullptr);
    ASSERT_EQ(script.Boxes().size(), 3u);
    EXPECT_EQ(script.Boxes()[2].text, W("Успешно экспортировано 1 операций."));
    EXPECT_EQ(send.sent.size(), 1u);
    EXPECT_TRUE(pocket.texts.empty());
    EXPECT_EQ(pocket.copiedWhole, 0u);
}

// A script whose next message box first runs `meanwhile`: what the
// program's event loop brings while the question is open.
class ScriptWithMeanwhile : public DialogScript {
public:
    std::function<void()> meanwhile;
    ui::MessageBoxResult RunMessageBox(const ui::MessageBoxRequest& request, QWidget* parent) override
    {
        if (std::function<void()> now = std::exchange(meanwhile, nullptr)) now();
        return DialogScript::RunMessageBox(request, parent);
    }
};

// The pocket is read back while the question is open (the settings load it
// anew): an entry comes before the chosen ones, and one of them has left.
// The command acts on the entries the trader chose that are still there,
// not on the rows now where they were.
TEST_F(PocketViewTest, ACommandActsOnTheEntriesChosenThoughThePocketIsReadBackMeanwhile)
{
    for (unsigned command : {ID_POCKET_EXECUTE, ID_POCKET_DELETE}) {
        SCOPED_TRACE(command);
        pocket.texts.clear();
        Put("5", "A1");
        Put("12345678901", "A2");
        Put("7", "A3");
        view->Reload();
        send.sent.clear();
        ScriptWithMeanwhile script;
        script.meanwhile = [this] {
            const std::vector<std::string> before = pocket.texts;
            pocket.texts.clear();
            Put("9", "A0");
            pocket.texts.push_back(before[1]);
            pocket.texts.push_back(before[0]);
            view->Reload();
        };
        script.AnswerBox(ui::IDYES);
        view->Grid().SelectRows({0, 2});
        view->OnCommand(command);
        ASSERT_EQ(script.Boxes().size(), 1u);
        EXPECT_EQ(Accounts(), (std::vector<std::string>{"A0", "A2"}));
        if (command == ID_POCKET_EXECUTE) {
            ASSERT_EQ(send.sent.size(), 1u);
            std::string text;
            for (const std::string& arg : send.sent[0])
                text += arg;
            EXPECT_NE(text.find("A1 "), std::string::npos) << text;
        } else {
            EXPECT_TRUE(send.sent.empty());
        }
    }
}

// The question names the file in the terminal's own text; a file that cannot
// be written in place of the old one leaves the old one and the selection.
TEST_F(PocketViewTest, AFailedSaveKeepsTheOldFile)
{
    kestra::test::TempDir dir;
    const std::filesystem::path folder = dir.path() / std::filesystem::u8path("Заявки");
    // A folder where the file would go: it cannot be replaced by the file.
    const std::filesystem::path taken = folder / "orders.txt";
    std::filesystem::create_directories(taken / "inside");
    DialogScript script;
    files.Script(platform::PathText(taken));
    script.AnswerBox(ui::IDYES);
    script.AnswerBox(ui::IDOK);
    view->Grid().SelectRows({0});
    view->OnCommand(ID_POCKET_SAVE);
    ASSERT_EQ(script.Boxes().size(), 2u);
    EXPECT_EQ(script.Boxes()[0].text,
              W("Файл ") + cp1251::FromUtf8(taken.string()) + W(" уже существует.\nЗаменить его?"));
    EXPECT_NE(script.Boxes()[0].text.find(W("Заявки")), std::string::npos);
    EXPECT_EQ(script.Boxes()[1].text, W("Ошибка при открытии файла."));
    EXPECT_TRUE(std::filesystem::is_directory(taken / "inside"));
    EXPECT_EQ(view->Grid().SelectedRows(), std::vector<int>{0});
}

}  // namespace
}  // namespace kestra::orderforms
