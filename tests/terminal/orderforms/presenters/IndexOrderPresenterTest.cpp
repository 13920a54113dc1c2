// The index order form's presenter over the real order model and row sets:
// the basket's stored form, the controls' rules, the grid cell's callbacks,
// the money row, and the weight import from a dBASE file made here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/DbfTable.h"
#include "terminal/orderforms/presenters/IndexOrderPresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"
#include "tests/terminal/orders/SendFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::test::AddRow;
using orders::test::MakeTable;
using test::FakeHost;
using test::FakeView;
namespace x = ids::idx;

class IndexControls : public IIndexFormControls {
public:
    int shown = 0, focus = -2, spin = -1, timer = 0;
    std::vector<std::string> lastShown;  // the constituents' names the grid showed last
    bool answer = true;
    std::vector<std::string> questions, informations, errors;
    void ShowBasket(const idx::IndexBasket& basket) override
    {
        ++shown;
        lastShown.clear();
        for (const idx::BasketRow& row : basket.rows)
            lastShown.push_back(row.cells[idx::kName]);
    }
    void FocusRow(int row) override { focus = row; }
    void SetSpinPosition(int tenths) override { spin = tenths; }
    void StartTimer(int ms) override { timer = ms; }
    bool AskYesNo(const std::string& text) override
    {
        questions.push_back(text);
        return answer;
    }
    std::string ChooseWeightFile() override { return {}; }
    void ShowInformation(const std::string& text) override { informations.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
};

class Settings : public IIndexOrderSettings {
public:
    double correction = 1.0;
    std::vector<std::pair<std::string, std::string>> volumes;
    double PriceCorrection() const override { return correction; }
    void SetPriceCorrection(double percent) override { correction = percent; }
    int RefreshMs() const override { return 1000; }
    std::vector<std::pair<std::string, std::string>> IssueVolumes() const override { return volumes; }
    void SetIssueVolume(const std::string& code, const std::string& volume) override
    {
        for (auto& [c, v] : volumes)
            if (c == code) {
                v = volume;
                return;
            }
        volumes.emplace_back(code, volume);
    }
    bool DefaultWeight(const std::string&, std::string&) const override { return false; }
    std::string FindSecurityKey(const std::string& code, int) const override
    {
        for (const char* listed : {"AAA", "BBB", "CCC"})
            if (code == listed) return "TQBR" + code;
        return {};
    }
};

struct IndexFixture {
    test::AllBoardsServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    IndexControls controls;
    Settings settings;
    IndexOrderPresenter form{view, host, controls, settings};

    IndexFixture()
    {
        // The index form is there while index orders are offered.
        services.switches.indexOrders = true;
        host.order = &order;
        order.SetKind(5);
        CTRowSet& securities = MakeTable(services.referenceSets, "securities",
                                         {{"etc_secboard"}, {"etc_seccode"}, {"etc_shortname"}, {"etc_lotsize"}});
        CTRowSet& prices = MakeTable(services.serverTables, "SECURITIES",
                                     {{"ETC_LAST"}, {"ETC_MINSTEP"}, {"ETC_WAPRICE"}, {"ETC_DECIMALS"}});
        const char* codes[] = {"AAA", "BBB", "CCC"};
        const char* lasts[] = {"100.37", "250", "12.5"};
        for (int i = 0; i < 3; ++i) {
            const std::string key = std::string("TQBR") + codes[i];
            AddRow(securities, key,
                   {{"etc_secboard", "TQBR"},
                    {"etc_seccode", codes[i]},
                    {"etc_shortname", std::string("Name ") + codes[i]},
                    {"etc_lotsize", "10"}});
            AddRow(prices, key,
                   {{"ETC_LAST", lasts[i]}, {"ETC_MINSTEP", "0.01"}, {"ETC_WAPRICE", lasts[i]}, {"ETC_DECIMALS", "2"}});
        }
        CTRowSet& positions = MakeTable(
            services.serverTables, "MEMBERSPOSITIONS",
            {{"MEMBERID"}, {"CURRCODE"}, {"ETC_SECCODE"}, {"CURRENTPOS"}, {"PLANNEDPOSBUY"}, {"PLANNEDPOSSELL"}});
        AddRow(positions, "P1",
               {{"MEMBERID", "C1"}, {"CURRCODE", "L01"}, {"ETC_SECCODE", "BBB"}, {"CURRENTPOS", "40"}});
        CTRowSet& accounts =
            MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
        AddRow(accounts, "C1L01", {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", "L01"}});
        settings.volumes = {{"AAA", "1000"}, {"BBB", "400"}};
    }
    const idx::Cells& Row(int i) const { return form.Basket().rows.at(static_cast<std::size_t>(i)).cells; }
};

TEST(IndexOrderForm, StartsFromTheIssueVolumesAndPricesTheBasket)
{
    IndexFixture f;
    f.form.Start();
    EXPECT_EQ(f.controls.timer, 1000);
    ASSERT_EQ(f.form.Basket().Size(), 2);
    EXPECT_EQ(f.Row(0)[idx::kName], "Name AAA");
    EXPECT_EQ(f.Row(0)[idx::kIssueVolume], "1000");
    EXPECT_EQ(f.Row(0)[idx::kCorrectedPrice], "101.37") << "one percent up, down to the step";
    EXPECT_EQ(f.Row(1)[idx::kCurrentLots], "4") << "40 pieces in lots of 10";
    EXPECT_EQ(f.view.Text(x::kCorrection), "1.00");
    EXPECT_EQ(f.controls.spin, 10);
}

TEST(IndexOrderForm, TheBasketIsStoredRecordByRecord)
{
    IndexFixture f;
    f.form.Start();
    f.view.Type(f.form, x::kAmount, "100000");
    f.form.SaveToOrder();
    const idx::Cells &a = f.Row(0), &b = f.Row(1);
    const std::string golden = "TQBRAAA\x01" + a[idx::kFileWeight] + "\x01" + a[idx::kLots] + "\x01" +
                               a[idx::kCorrection] + "\x01" + a[idx::kIndexWeight] + "\x01" + "101.37\x02" +
                               "TQBRBBB\x01" + b[idx::kFileWeight] + "\x01" + b[idx::kLots] + "\x01" +
                               b[idx::kCorrection] + "\x01" + b[idx::kIndexWeight] + "\x01" + "252.50\x02";
    EXPECT_EQ(f.order.GetParamValue("IdxTable"), golden);
    EXPECT_EQ(f.order.GetParamValue("IdxPriceCorr"), "1.000000");
    EXPECT_EQ(f.order.GetParamValue("IdxAutoCorr"), "1");
    EXPECT_EQ(f.order.GetParamValue("SecurityName"), W("Индекс"));
    EXPECT_EQ(f.order.GetDescription(), W("инд. заявка КУПИТЬ индекс Сумма 100000"));
}

// A save made while a reconnect loads the reference tables again (the
// instruments cleared, not yet read back) keeps the whole basket: none of its
// instruments can be told gone then. Once the tables are whole, one that
// left is stored all the same, with the lots the trader gave it: the form
// names it, and its send is refused naming it.
TEST(IndexOrderForm, ASaveDuringAReloadKeepsTheWholeBasket)
{
    IndexFixture f;
    f.form.Start();
    f.view.Type(f.form, x::kAmount, "100000");
    f.form.SaveToOrder();
    const std::string whole = f.order.GetParamValue("IdxTable");
    ASSERT_NE(whole.find("TQBRBBB\x01"), std::string::npos);

    CTRowSet& securities = *f.services.referenceSets.at("securities");
    securities.Clear();
    f.services.referenceReloading = true;
    f.order.SetValue("IdxTable", "");
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("IdxTable"), whole);

    // The load ends with one instrument back and the other gone.
    f.services.referenceReloading = false;
    AddRow(securities, "TQBRAAA", {{"etc_secboard", "TQBR"}, {"etc_seccode", "AAA"}, {"etc_shortname", "Name AAA"}});
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("IdxTable"), whole) << "a constituent gone left the order without a word";
}

// While a reconnect loads the reference tables again, the index form keeps
// its basket and its last prices: a load of the order (a refill) keeps an
// instrument it cannot find, and the timer's refresh does not wait for the
// reload, nor does it blank the prices. Once the tables are whole the
// instrument that left goes.
TEST(IndexOrderForm, DuringAReloadTheBasketAndItsPricesStay)
{
    IndexFixture f;
    f.form.Start();
    f.view.Type(f.form, x::kAmount, "100000");
    f.form.SaveToOrder();
    ASSERT_EQ(f.form.Basket().Size(), 2);
    const idx::Cells priced = f.Row(1);
    ASSERT_EQ(priced[idx::kLastPrice], "250");

    CTRowSet& securities = *f.services.referenceSets.at("securities");
    securities.Clear();
    AddRow(securities, "TQBRAAA", {{"etc_secboard", "TQBR"}, {"etc_seccode", "AAA"}, {"etc_shortname", "Name AAA"}});
    f.services.referenceReloading = true;
    f.form.OnTimer();
    EXPECT_EQ(f.Row(1), priced) << "the timer blanked the prices";
    f.form.LoadFromOrder();
    ASSERT_EQ(f.form.Basket().Size(), 2) << "an instrument that may come back left the basket";
    EXPECT_EQ(f.form.Basket().rows[1].security, "TQBRBBB");
    EXPECT_EQ(f.Row(1)[idx::kLots], priced[idx::kLots]);
    EXPECT_EQ(f.Row(1)[idx::kLastPrice], priced[idx::kLastPrice]);

    f.services.referenceReloading = false;
    f.form.LoadFromOrder();
    ASSERT_EQ(f.form.Basket().Size(), 2) << "an instrument gone left the basket without a word";
    EXPECT_EQ(f.view.problem, W("Инструмент BBB (TQBR) больше не доступен"));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
}

// A constituent whose instrument left the reference answer stays in the
// basket with the lots the trader gave it: the form names it on its problem
// line and holds "ВВОД" off, the order keeps it, and the send, from the form
// or from the pocket, is refused naming it; nothing goes out. Deleted from
// the basket, the rest goes.
TEST(IndexOrderForm, AConstituentThatLeftIsNamedAndRefusedNeverDroppedWithoutAWord)
{
    IndexFixture f;
    f.form.Start();
    f.view.Type(f.form, x::kAmount, "100000");
    f.form.OnCellEdited(2, idx::kCorrection, "2");
    ASSERT_EQ(f.view.problem, "");

    CTRowSet& securities = *f.services.referenceSets.at("securities");
    {
        std::lock_guard lock(securities.GetRowsLock());
        securities.DeleteRow(securities.FindRowIndex("TQBRBBB"));
    }
    // The refill that follows the reference answer.
    f.form.SaveToOrder();
    f.form.LoadFromOrder();
    ASSERT_EQ(f.form.Basket().Size(), 2);
    EXPECT_EQ(f.form.Basket().rows[1].security, "TQBRBBB");
    EXPECT_EQ(f.Row(1)[idx::kCorrection], "2") << "the lots typed for it vanished";
    const std::string gone = W("Инструмент BBB (TQBR) больше не доступен");
    EXPECT_EQ(f.view.problem, gone);
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_TRUE(f.view.IsEnabled(ids::kPocket));

    f.form.SaveToOrder();
    EXPECT_NE(f.order.GetParamValue("IdxTable").find("TQBRBBB\x01"), std::string::npos);
    orders::test::FakeSend send;
    EXPECT_EQ(orders::SendOrder(f.order, send, false), orders::SendResult::Failed);
    EXPECT_TRUE(send.sent.empty());
    EXPECT_EQ(send.errors, std::vector<std::string>{W("Заявка не отправлена: ") + gone});

    f.form.DeleteRows(2, 2);
    ASSERT_EQ(f.form.Basket().Size(), 1);
    EXPECT_EQ(f.view.problem, "");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
}

// A basket that makes no order is not sent: the form names why and holds
// "ВВОД" off, until the basket has an instrument with a lot.
TEST(IndexOrderForm, ABasketThatMakesNoOrderHoldsTheSendOff)
{
    IndexFixture f;
    f.settings.volumes.clear();
    f.form.Start();
    ASSERT_EQ(f.form.Basket().Size(), 0);
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.view.problem, W("В индексной заявке нет ни одного инструмента"));
    // The order holds no basket: a load makes it from the issue volumes.
    f.settings.volumes = {{"AAA", "1000"}, {"BBB", "400"}};
    f.form.LoadFromOrder();
    ASSERT_EQ(f.form.Basket().Size(), 2);
    f.view.Type(f.form, x::kAmount, "1");
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.view.problem, W("По всем инструментам индексной заявки количество лотов равно нулю"));
    f.view.Type(f.form, x::kAmount, "100000");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.view.problem, "");
}

TEST(IndexOrderForm, ControlsRules)
{
    IndexFixture f;
    f.form.Start();
    // The up-down control stops at a hundred percent.
    f.form.OnSpinStep(2000);
    EXPECT_EQ(f.form.SpinPosition(), 1000);
    EXPECT_EQ(f.view.Text(x::kCorrection), "100.00");
    EXPECT_DOUBLE_EQ(f.settings.correction, 100.0);
    // A sale takes no money from the account.
    f.view.Click(f.form, x::kAllMoney);
    f.view.Click(f.form, ids::kSell, true, ids::kBuy);
    EXPECT_FALSE(f.view.Checked(x::kAllMoney));
    EXPECT_FALSE(f.view.IsEnabled(x::kAllMoney));
    // A hand correction turns the automatic one off; an issue volume is kept for next time.
    f.form.OnCellEdited(1, idx::kCorrection, "3x");
    EXPECT_EQ(f.Row(0)[idx::kCorrection], "3");
    EXPECT_FALSE(f.view.Checked(x::kAutoCorrect));
    f.form.OnCellEdited(2, idx::kIssueVolume, "512.9");
    EXPECT_EQ(f.Row(1)[idx::kIssueVolume], "512");
    EXPECT_EQ(f.settings.volumes[1].second, "512");
    // Deleting a selection with the totals row deletes the constituents of it only.
    f.form.DeleteRows(2, 3);
    ASSERT_EQ(f.controls.questions.size(), 1u);
    EXPECT_EQ(f.controls.questions[0], W("Удалить 1 выбранных строк?"));
    EXPECT_EQ(f.form.Basket().Size(), 1);
}

// The instrument list only picks what "+ добавить" adds to the basket, which
// is the order: an entry of it that leaves in a reload holds neither "ВВОД"
// nor "В карман >>" off, and the basket goes out without it.
TEST(IndexOrderForm, ThePickerIsNoRowTheOrderIsSentOn)
{
    IndexFixture f;
    f.form.Start();
    f.view.Type(f.form, x::kAmount, "100000");
    const std::vector<std::string> picks = f.view.Items(ids::kSecurity);
    const auto ccc = std::find(picks.begin(), picks.end(), "Name CCC");
    ASSERT_NE(ccc, picks.end());
    f.view.Pick(f.form, ids::kSecurity, static_cast<int>(ccc - picks.begin()));
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend)) << f.view.problem;

    CTRowSet& securities = *f.services.referenceSets["securities"];
    securities.Clear();
    for (const char* code : {"AAA", "BBB"})
        AddRow(securities, std::string("TQBR") + code,
               {{"etc_secboard", "TQBR"},
                {"etc_seccode", code},
                {"etc_shortname", std::string("Name ") + code},
                {"etc_lotsize", "10"}});
    f.form.RefillLists();
    EXPECT_EQ(f.view.problem, "");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    EXPECT_TRUE(f.view.IsEnabled(ids::kPocket));
    f.form.OnUserCommand(ids::kSend);
    EXPECT_TRUE(f.host.messages.empty()) << f.host.messages.front();
    EXPECT_EQ(f.host.sent.size(), 2u) << "one order for each constituent";
}

// Without the positions table the market's figures are not refreshed, but a
// constituent added is shown at once, as the problem line counts it.
TEST(IndexOrderForm, AConstituentAddedIsShownWithoutThePositionsTable)
{
    IndexFixture f;
    f.services.serverTables.erase("MEMBERSPOSITIONS");
    f.form.Start();
    const std::vector<std::string> picks = f.view.Items(ids::kSecurity);
    const auto ccc = std::find(picks.begin(), picks.end(), "Name CCC");
    ASSERT_NE(ccc, picks.end());
    f.view.Pick(f.form, ids::kSecurity, static_cast<int>(ccc - picks.begin()));
    f.form.OnUserCommand(x::kAdd);
    ASSERT_EQ(f.form.Basket().Size(), 3);
    EXPECT_EQ(f.controls.lastShown, (std::vector<std::string>{"Name AAA", "Name BBB", "Name CCC"}));
}

TEST(IndexOrderForm, AnInstrumentAlreadyThereIsFocusedNotAdded)
{
    IndexFixture f;
    f.form.Start();
    f.view.Pick(f.form, ids::kSecurity, 1);
    f.view.Click(f.form, x::kAdd);
    EXPECT_EQ(f.form.Basket().Size(), 2);
    EXPECT_EQ(f.controls.focus, 1);
    f.view.Pick(f.form, ids::kSecurity, 2);
    f.view.Click(f.form, x::kAdd);
    EXPECT_EQ(f.form.Basket().Size(), 3);
    EXPECT_EQ(f.controls.focus, 2);
}

TEST(IndexOrderForm, AllTheMoneyComesFromTheMoneyRowWhenThereIsOne)
{
    IndexFixture f;
    f.form.Start();
    f.order.SetValue("Account", "C1");
    f.view.Type(f.form, x::kAmount, "777");
    f.view.Click(f.form, x::kAllMoney);
    EXPECT_EQ(f.view.Text(x::kAmount), "777") << "no money row: the amount stays";
    AddRow(*f.services.serverTables["MEMBERSPOSITIONS"], "M",
           {{"MEMBERID", "C1"}, {"CURRCODE", "SUR"}, {"ETC_SECCODE", "EQTV"}, {"PLANNEDPOSBUY", "1 500 000"}});
    f.form.OnTimer();
    EXPECT_EQ(f.view.Text(x::kAmount), "1500000");
}

struct Target : IIdxCellTarget {
    std::vector<std::tuple<int, int, std::string>> edits;
    std::vector<std::pair<int, int>> clicks;
    void OnCellEdited(int r, int c, const std::string& t) override { edits.emplace_back(r, c, t); }
    void OnCellDoubleClicked(int r, int c) override { clicks.emplace_back(r, c); }
};

TEST(IndexGridCell, ForwardsEditsAndDoubleClicks)
{
    Target target;
    CGridCellIdx cell;
    EXPECT_EQ(cell.Row(), 0);
    EXPECT_EQ(cell.Column(), 0);
    cell.SetCoords(0, idx::kIndexWeight);
    cell.DoubleClicked(&target);
    cell.DoubleClicked(nullptr);
    ASSERT_EQ(target.clicks.size(), 1u);
    EXPECT_EQ(target.clicks[0], std::make_pair(0, 6));
    cell.SetCoords(2, 12);
    cell.EndEdit(&target, "5");
    ASSERT_EQ(target.edits.size(), 1u);
    EXPECT_EQ(target.edits[0], std::make_tuple(2, 12, std::string("5")));
}

// A dBASE III table of three character fields, written byte by byte.
std::string Dbf(const std::vector<std::tuple<bool, std::string, std::string, std::string>>& records)
{
    const int fields[] = {8, 10, 10};
    const char* names[] = {"DATE", "SECID", "WEIGHT"};
    const int headerSize = 32 + 32 * 3 + 1, recordSize = 1 + 8 + 10 + 10;
    std::string b(32, '\0');
    b[0] = 0x03;
    b[4] = static_cast<char>(records.size());
    b[8] = static_cast<char>(headerSize);
    b[10] = static_cast<char>(recordSize);
    for (int i = 0; i < 3; ++i) {
        std::string d(32, '\0');
        d.replace(0, std::strlen(names[i]), names[i]);
        d[11] = 'C';
        d[16] = static_cast<char>(fields[i]);
        b += d;
    }
    b += '\x0D';
    for (const auto& [deleted, date, code, weight] : records) {
        b += deleted ? '*' : ' ';
        const std::string* values[] = {&date, &code, &weight};
        for (int i = 0; i < 3; ++i) {
            std::string v = *values[i];
            v.resize(static_cast<std::size_t>(fields[i]), ' ');
            b += v;
        }
    }
    b += '\x1A';
    return b;
}

TEST(DbfTable, ReadsHeaderFieldsAndRecords)
{
    DbfTable table;
    std::string error;
    ASSERT_TRUE(table.Parse(Dbf({{false, "20240101", "AAA", "0.5"}, {true, "20240102", "BBB", "1"}}), error)) << error;
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.FieldIndex("secid"), 1);
    EXPECT_EQ(table.FieldIndex("price"), -1);
    EXPECT_EQ(table.Value(0, 0), "20240101");
    EXPECT_EQ(table.Value(0, 1), "AAA       ");
    EXPECT_FALSE(table.Deleted(0));
    EXPECT_TRUE(table.Deleted(1));
    EXPECT_FALSE(table.Parse("not a table at all, just some text", error));
    EXPECT_FALSE(table.Parse(std::string(8, '\x03'), error));
}

struct InFolder {
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("idx-import-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    InFolder()
    {
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    ~InFolder()
    {
        std::filesystem::current_path(before);
        std::filesystem::remove_all(dir);
    }
    static void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(name, std::ios::binary) << bytes;
    }
};

TEST(IndexWeightImport, TakesTheLatestDateBackwards)
{
    InFolder folder;
    InFolder::Write("idxsec_assoc.txt", "\r\nCCC.X = CCC\r\nZZZ\r\n");
    // In a folder named in Cyrillic, given as the program's text.
    std::filesystem::create_directories("Документы");
    InFolder::Write("Документы/w.dbf", Dbf({{false, "20240101", "AAA", "0.1"},
                                            {false, "20240102", "BBB", "0.2"},
                                            {false, "20240102", "CCC.X", " 0, 5"},
                                            {false, "20240102", "QQQ", "0.3"},
                                            {false, "20240102", "BBB", "0,25"},
                                            {true, "20240103", "AAA", "1"}}));
    IndexFixture f;
    f.form.Start();
    f.form.ImportWeights(W("Документы/w.dbf"));
    ASSERT_EQ(f.controls.informations.size(), 1u);
    EXPECT_EQ(f.controls.informations[0], W("Импортировано 2 из 4 строк."));
    ASSERT_EQ(f.form.Basket().Size(), 2);
    EXPECT_EQ(f.Row(0)[idx::kName], "Name BBB") << "the last record first";
    EXPECT_EQ(f.Row(0)[idx::kFileWeight], "0.25");
    EXPECT_EQ(f.Row(1)[idx::kName], "Name CCC") << "the file's code through the association";
    EXPECT_EQ(f.Row(1)[idx::kFileWeight], "0.5");
}

TEST(IndexWeightImport, AFailedImportKeepsTheBasket)
{
    InFolder folder;
    InFolder::Write("broken.dbf", "garbage");
    // A pipe is never waited on.
    ASSERT_EQ(::mkfifo("pipe.dbf", 0600), 0);
    IndexFixture f;
    f.form.Start();
    for (const char* path : {"missing.dbf", "broken.dbf", "pipe.dbf"}) {
        f.form.ImportWeights(path);
        EXPECT_EQ(f.form.Basket().Size(), 2) << path;
    }
    ASSERT_EQ(f.controls.errors.size(), 3u);
    EXPECT_EQ(f.controls.errors[0], W("Ошибка при доступе к файлу!\n\nИмпортировано 0 из 0 строк."));
}

}  // namespace
}  // namespace kestra::orderforms
