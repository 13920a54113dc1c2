// The data store's own server tables: what a merge takes from the store's
// reference sets, boards and session, the hooks' message lines and notices,
// and the journal the store keeps.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Cp1251.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tables/ServerTableHooks.h"
#include "terminal/tables/StoreReferenceLookup.h"
#include "tests/terminal/tables/DataStoreFakes.h"
#include "tests/terminal/tables/JournalLines.h"

namespace kestra::tables::test {
namespace {

// Reference blocks of two stock boards, a REPO board with the central
// counterparty, a board "KestraBoards" leaves out, FORTS and derivatives
// instruments; then the tables and their descriptions.
std::string ServicesReferenceAnswer(std::string_view repoBoardFlags = "0^0^0^0^0^0^1")
{
    std::string a;
    a += "securities\n";
    a += "TQBR^Stocks^SBER^Sber^10^1^2^100000^184000^1^250.5\n";
    a += "EQRP^Repo^SBER^Sber^10^1^3^100000^184000^1^0\n";
    a += "\x01\n";
    a += "KestraBoards\nTQBR^1^0^0^0^1^1^0\nEQRP^" + std::string(repoBoardFlags) + "\n\x01\n";
    a += "boards\nTQBR^Stocks^N^1\nEQRP^Repo^N^1\nPSXX^Other^N^1\n\x01\n";
    a += "forts_securities\nFUT^Futures^RIZ4^Ri^1^10^1^1^2^0^0^1\n\x01\n";
    a += "fo_secinfo\nFOBR^Derivatives^SiZ4^Si^Si-12.24^USD^1^1^4^^^^\n\x01\n";
    a += "tables\n";
    for (const char* name :
         {"SECURITIES", "TESYSTIME", "MESSAGES", "BCMESSAGES", "USERMESSAGES", "DEALS_TIME", "FUTPOS", "FO_DEALS"}) {
        // The server time is a snapshot table: each block replaces its rows.
        a += std::string(name) + "^" + name + (std::string_view(name) == "TESYSTIME" ? "^3^\n" : "^0^\n");
    }
    a += "\x02\n";
    a += "SecStatus\nN^Trading\n\n\x02\n";
    a += "ETC_SECBOARD^Board^4^120^1^T\nETC_SECCODE^Code^12^121^1^T\nETC_DECIMALS^Dec^2^1^0^F\n"
         "ETC_LAST^Last^10^3^0^T\nETC_STATUS^Status^1^SecStatus^0^T\n\x01\n";
    a += "ETC_TIME^Time^6^5^0^T\nETC_DATE^Date^10^0^0^T\n\x01\n";
    a += "MESSAGE_DATE^Date^10^0^0^T\nMessageTime^Time^8^0^0^T\nMessageText^Text^80^0^0^T\n\x01\n";
    a += "MESSAGE_DATE^Date^10^0^0^T\nMESSAGE_TIME^Time^8^0^0^T\nSENDER_NAME^From^20^0^0^T\n"
         "MESSAGE^Text^80^0^0^T\n\x01\n";
    a += "MESSAGE_DATE^Date^10^0^0^T\nMESSAGE_TIME^Time^8^0^0^T\nSENDER_NAME^From^20^0^0^T\n"
         "SENDER_TYPE^Type^5^0^0^F\nMESSAGE^Text^80^0^0^T\n\x01\n";
    a += "ETC_TRADENO^No^6^1^1^T\nETC_SECBOARD^Board^4^120^0^T\nETC_SECCODE^Code^12^121^0^T\n"
         "ETC_BUYSELL^Side^1^0^0^T\nETC_TRADETYPE^Type^1^0^0^T\nETC_PRICE^Price^10^3^0^T\n\x01\n";
    a += "ISIN^Isin^25^0^1^T\nPRICE^Price^10^3^0^T\n\x01\n";
    a += "ETC_TRADENO^No^6^1^1^T\nETC_SECBOARD^Board^4^120^0^T\nETC_SECCODE^Code^12^121^0^T\n"
         "ETC_PRICE^Price^10^3^0^T\n\x02\n";
    return a;
}

struct ServicesFixture {
    FakeSettings settings;
    CDataStorage store;
    FakeSession session{store};
    std::shared_ptr<Recorder> window = std::make_shared<Recorder>();

    ServicesFixture() : store(Setup())
    {
        store.SetSession(&session);
        store.SetMainWindow(window);
        session.parameters["MicexMarket"] = "0";
    }
    ~ServicesFixture() { store.SetSession(nullptr); }
    DataStoreSetup Setup()
    {
        DataStoreSetup setup;
        setup.settings = &settings;
        return setup;
    }
    void Load(const std::string& answer = ServicesReferenceAnswer())
    {
        CAutoBuffer buffer;
        buffer.Append(answer);
        store.LoadReferenceTables(buffer);
    }
    // Merges the lines as the table's block of a poll answer.
    CTableData& Merge(std::string_view name, const std::string& lines)
    {
        auto* table = dynamic_cast<CTableData*>(store.FindTable(name).get());
        EXPECT_NE(table, nullptr) << name;
        CAutoBuffer block;
        block.Append(lines + "\x01\n7\n");
        table->ApplyUpdate(&block);
        return *table;
    }
    static std::string Stored(CTableData& table, std::string_view key, std::string_view column)
    {
        CTRowSet& rows = *table.GetRowSet();
        std::lock_guard lock(rows.GetRowsLock());
        const CTRow* row = rows.FindRow(key);
        const std::string* text = row ? row->GetTextByName(column) : nullptr;
        return text ? *text : "<none>";
    }
};

const std::string kSber = BoardCodeKey("TQBR", "SBER");

TEST(DataStoreServices, NewRowsTakeDecimalsFromTheStoresInstrumentSets)
{
    ServicesFixture f;
    f.Load();
    // SECURITIES: "securities" says 2 decimals although the line says 4.
    CTableData& securities = f.Merge("SECURITIES", kSber + "^TQBR^SBER^4^12340^N\n");
    EXPECT_EQ(ShownText(securities, kSber, "ETC_LAST"), "123.40");
    // The dictionary of the reference answer decodes the status column.
    EXPECT_EQ(ShownText(securities, kSber, "ETC_STATUS"), "Trading");
    // Board and code, ISIN, and a derivatives table's instruments.
    struct Case {
        const char* table;
        std::string line;
        std::string key;
        const char* column;
        const char* shown;
    } cases[] = {
        {"DEALS_TIME", "1^1^EQRP^SBER^S^^12345\n", "1", "ETC_PRICE", "12.345"},
        {"FUTPOS", "RIZ4^RIZ4^12345\n", "RIZ4", "PRICE", "1 234.5"},
        {"FO_DEALS", "5^5^FOBR^SiZ4^912345\n", "5", "ETC_PRICE", "91.2345"},
        {"FO_DEALS", "6^6^FOBR^XXXX^912345\n", "6", "ETC_PRICE", "9 123.45"},  // unknown: the row keeps its own
    };
    for (const Case& c : cases) {
        CTableData& table = f.Merge(c.table, c.line);
        EXPECT_EQ(ShownText(table, c.key, c.column), c.shown) << c.table << " " << c.key;
    }
}

TEST(DataStoreServices, RepoTradesWithTheCentralCounterpartyAreRelabelled)
{
    struct Case {
        const char* micexMarket;
        bool replace;
        const char* board;
        const char* side;
        const char* type;
        std::string shown;
    } cases[] = {
        {"0", false, "EQRP", "B", "", W("Продать")}, {"0", false, "EQRP", "S", "G", W("Купить")},
        {"0", true, "EQRP", "B", "I", W("П/К")},     {"0", true, "EQRP", "S", "", W("К/П")},
        {"0", false, "EQRP", "B", "N", "B"},     // another trade type
        {"0", false, "TQBR", "B", "", "B"},      // no counterparty board
        {"2", true, "TQBR", "S", "", W("К/П")},  // a priced security
        {"2", true, "EQRP", "S", "", "S"},       // no base price
        {"2", false, "TQBR", "S", "", "S"},          {"1", true, "EQRP", "B", "", "B"},
    };
    for (const Case& c : cases) {
        ServicesFixture f;
        f.session.parameters["MicexMarket"] = c.micexMarket;
        f.settings.replaceCp = c.replace;
        f.Load();
        CTableData& deals =
            f.Merge("DEALS_TIME", std::string("9^9^") + c.board + "^SBER^" + c.side + "^" + c.type + "^100\n");
        EXPECT_EQ(ServicesFixture::Stored(deals, "9", "ETC_BUYSELL"), c.shown)
            << c.micexMarket << c.replace << c.board << c.side << c.type;
    }
}

TEST(DataStoreServices, BoardsDictionaryGivesMarketFlagsAndIsReadAfterAReload)
{
    ServicesFixture f;
    f.Load();
    EXPECT_EQ(f.store.GetReferenceSet("KestraBoards"), &f.store.GetBoards());
    EXPECT_EQ(f.store.GetBoardMarketFlags("TQBR"), kMarketStockAndBond);
    EXPECT_EQ(f.store.GetBoardMarketFlags("EQRP"), kMarketRepoCp);
    EXPECT_EQ(f.store.GetBoardMarketFlags("PSXX"), 0);  // in "boards" only
    EXPECT_EQ(f.store.GetBoardMarketFlags("NONE"), 0);
    EXPECT_EQ(f.store.FindSecurityKey("SBER", kMarketStockAndBond), BoardCodeKey("TQBR", "SBER"));
    EXPECT_EQ(f.store.FindSecurityKey("SBER", kMarketRepo), "");
    EXPECT_EQ(f.store.FindDerivativeSecurityIndex("SiZ4"), 0);
    EXPECT_EQ(f.store.FindDerivativeSecurityIndex("RIZ4"), -1);
    CTableData& deals = f.Merge("DEALS_TIME", "1^1^TQBR^SBER^B^^100\n2^2^EQRP^SBER^B^^100\n");
    {
        std::lock_guard lock(deals.GetRowsLock());
        EXPECT_EQ(f.store.ClassifySecurityRow(deals.GetRowSet()->FindRow("1")), 1);
        EXPECT_EQ(f.store.ClassifySecurityRow(deals.GetRowSet()->FindRow("2")), 0);
    }
    // EQRP becomes a plain REPO board: the remembered row of the old load is not used.
    f.Load(ServicesReferenceAnswer("0^0^0^1^0^0^0"));
    EXPECT_EQ(f.store.GetBoardMarketFlags("EQRP"), kMarketRepo);
    f.store.RequestParameterRefresh(nullptr);
    EXPECT_EQ(f.store.GetBoardMarketFlags("EQRP"), kMarketRepo);
}

TEST(DataStoreServices, ATableWhoseWindowOpenedBeforeTheReferenceAnswerGetsItsRows)
{
    ServicesFixture f;
    // Windows opened while the reference answer was still on its way: each
    // registers its table as the table windows do, with no columns yet.
    std::map<std::string, std::shared_ptr<CTableData>, std::less<>> early;
    for (const char* name : {"SECURITIES", "TESYSTIME"}) {
        auto fresh = std::make_shared<CTableData>(name, &f.store.GetTableServices());
        fresh->SetRefreshFlag(0);
        early[name] = std::dynamic_pointer_cast<CTableData>(f.store.AddTable(fresh));
        early[name]->SetRefreshFlag(1);
    }
    // And a copy window of the instruments, which takes its source's layout (none yet).
    auto copy = std::make_shared<CTableData>("~1~SECURITIES", &f.store.GetTableServices());
    copy->CopyLayoutFrom(*early["SECURITIES"]);
    copy->SetSource(early["SECURITIES"].get(), 1);
    f.Load();
    ASSERT_EQ(f.store.FindTable("SECURITIES"), early["SECURITIES"]);
    ASSERT_EQ(f.store.FindTable("TESYSTIME"), early["TESYSTIME"]);
    // The server's blocks reach the windows' tables.
    CTableData& securities = f.Merge("SECURITIES", kSber + "^TQBR^SBER^4^12340^N\n");
    EXPECT_EQ(securities.GetRowSet()->GetCount(), 1);
    EXPECT_EQ(ShownText(securities, kSber, "ETC_LAST"), "123.40");
    EXPECT_EQ(ShownText(securities, kSber, "ETC_STATUS"), "Trading");
    EXPECT_TRUE(securities.IsPermanent());
    EXPECT_EQ(ShownText(*copy, kSber, "ETC_LAST"), "123.40");
    // The server time keeps the snapshot mode of its description.
    f.Merge("TESYSTIME", "101500^12.12.2024\n");
    CTableData& time = f.Merge("TESYSTIME", "101501^12.12.2024\n");
    EXPECT_TRUE(time.GetClearBeforeUpdate());
    EXPECT_EQ(time.GetRowSet()->GetCount(), 1);
    EXPECT_EQ(f.session.ServerTime(), "101501");
}

// A window opened before the reference answer stores its sort, filter and
// database columns against an older server's header (a column "ETC_OLD"
// since gone, the price before it): its table has no header yet, so they
// wait, in force nowhere, and are read through their names when the
// description comes, before the server's first rows.
TEST(DataStoreServices, AWindowsStoredColumnsWaitForTheHeaderAndFollowTheirNames)
{
    ServicesFixture f;
    auto fresh = std::make_shared<CTableData>("SECURITIES", &f.store.GetTableServices());
    auto early = std::dynamic_pointer_cast<CTableData>(f.store.AddTable(fresh));
    ASSERT_NE(early, nullptr);
    StoredColumns stored;
    stored.names = {"ETC_SECBOARD", "ETC_SECCODE", "ETC_LAST", "ETC_OLD", "ETC_DECIMALS", "ETC_STATUS"};
    stored.sort = {{2, 0}, {3, 1}};
    stored.useFilter = true;
    stored.filter = "5 = \x03Trading\x03";
    stored.exports.adoExport = true;
    stored.exports.adoExportFields = {1, 2, 3};
    early->ApplyStoredColumns(stored);
    EXPECT_TRUE(early->AwaitsHeader());
    EXPECT_FALSE(early->TakeAppliedColumns());
    EXPECT_FALSE(early->GetExport().GetSettings().adoExport) << "nothing exported before the header";
    {
        std::lock_guard lock(early->GetRowsLock());
        EXPECT_TRUE(early->GetRowSet()->GetSortColumns().empty());
    }

    f.Load();
    // The description: ETC_SECBOARD, ETC_SECCODE, ETC_DECIMALS, ETC_LAST, ETC_STATUS.
    EXPECT_FALSE(early->AwaitsHeader());
    {
        std::lock_guard lock(early->GetRowsLock());
        EXPECT_EQ(early->GetRowSet()->GetSortColumns(), (std::vector<SSortColInfo>{{3, 0}}));
    }
    EXPECT_EQ(early->GetFilterText(), "4 = \x03Trading\x03");
    EXPECT_EQ(early->GetExport().GetSettings().adoExportFields, (std::vector<int>{1, 3}));
    EXPECT_TRUE(early->GetExport().GetSettings().adoExport);
    const std::optional<StoredColumns> applied = early->TakeAppliedColumns();
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->names,
              (std::vector<std::string>{"ETC_SECBOARD", "ETC_SECCODE", "ETC_DECIMALS", "ETC_LAST", "ETC_STATUS"}));
    EXPECT_FALSE(early->TakeAppliedColumns()) << "handed once";
    // What left is named once each, the table by its description.
    EXPECT_EQ(kestra::test::JournalLines(f.store.GetJournal(),
                                         W("Сортировка таблицы 'SECURITIES' по столбцу ETC_OLD отменена: сервер "
                                           "больше не передаёт этот столбец")),
              1u);
    EXPECT_EQ(kestra::test::JournalLines(f.store.GetJournal(),
                                         W("Экспорт таблицы 'SECURITIES' в базу данных без столбца ETC_OLD: сервер "
                                           "больше не передаёт этот столбец")),
              1u);
    // The filter stands on the status: the server's row passes it.
    CTableData& securities = f.Merge("SECURITIES", kSber + "^TQBR^SBER^4^12340^N\n");
    std::lock_guard lock(securities.GetRowsLock());
    ASSERT_EQ(securities.GetRowSet()->GetCount(), 1);
    EXPECT_NE(securities.GetRowSet()->GetRow(0)->GetMark(), 0);
}

TEST(DataStoreServices, ServerTimeAndTradingDateReachTheSessionAndTheStore)
{
    ServicesFixture f;
    f.Load();
    f.Merge("TESYSTIME", "101500^12.12.2024\n");
    f.Merge("TESYSTIME", "101500^12.12.2024\n");                     // the same time again: no notice
    CTableData& time = f.Merge("TESYSTIME", "101501^00.00.0000\n");  // no date: the trading date stays
    EXPECT_EQ(time.GetRowSet()->GetCount(), 1);
    EXPECT_EQ(time.GetCaption(), "TESYSTIME");
    EXPECT_FALSE(dynamic_cast<CTableData&>(*f.store.FindTable("MESSAGES")).GetClearBeforeUpdate());
    EXPECT_EQ(f.session.ServerTime(), "101501");
    std::int64_t midnight = 0;
    ASSERT_TRUE(ParseTradingDate("12.12.2024", midnight));
    EXPECT_EQ(f.store.GetTradingDate(), midnight);
    using Posted = Recorder::Posted;
    EXPECT_EQ(f.window->Take(), (Posted{{CDataStorage::kServerMessage, kNoticeServerTime},
                                        {CDataStorage::kServerMessage, kNoticeServerTime}}));
}

TEST(DataStoreServices, MessageTablesFillTheSessionsLinesAndTellTheMainWindow)
{
    ServicesFixture f;
    f.Load();
    const std::string today = FormatLocalNow("%Y-%m-%d");
    f.Merge("MESSAGES", "^10:00:00^Open\n2024-12-12^10:00:01^Second\n");
    f.Merge("BCMESSAGES", "2024-12-12^10:00:00^Exchange^Start\nmore^^^\n");
    f.Merge("USERMESSAGES", "^11:00:00^Admin^ADMIN^Hello\n^11:00:01^Peer^CLIEN^Hi\n");
    f.settings.userMsgShow = true;
    f.Merge("USERMESSAGES", "^11:00:02^Peer^CLIEN^Again\n");
    using Lines = std::deque<std::string>;
    EXPECT_EQ(f.session.Lines(MessageLines::kServer), (Lines{today + " 10:00:00 Open", "2024-12-12 10:00:01 Second"}));
    EXPECT_EQ(f.session.Lines(MessageLines::kSystem),
              (Lines{"2024-12-12 10:00:00" + W(" Сообщение от ") + "Exchange:  Start\nmore"}));
    EXPECT_EQ(f.session.Lines(MessageLines::kUser),
              (Lines{today + " 11:00:00" + W(" Сообщение от ") + "Admin:  Hello",
                     today + " 11:00:02" + W(" Сообщение от ") + "Peer:  Again"}));
    using Posted = Recorder::Posted;
    // Server messages tell only when the list was empty; the others after every merge.
    EXPECT_EQ(f.window->Take(), (Posted{{CDataStorage::kServerMessage, kNoticeServerMessages},
                                        {CDataStorage::kServerMessage, kNoticeSystemMessages},
                                        {CDataStorage::kServerMessage, kNoticeUserMessages},
                                        {CDataStorage::kServerMessage, kNoticeUserMessages}}));
}

TEST(DataStoreServices, JournalIsTheStoresAndBringsItsWindowUpWhenAsked)
{
    ServicesFixture f;
    f.store.AddJournalRecord(EventJournal::kOrderEvent, "sent");
    f.settings.autoLog = false;
    f.store.AddJournalLine("connected");
    CTRowSet& rows = f.store.GetJournal().GetRows();
    {
        std::lock_guard lock(rows.GetRowsLock());
        ASSERT_EQ(rows.GetCount(), 2);
        EXPECT_EQ(rows.GetRow(0)->GetText(1), "sent");
        EXPECT_EQ(rows.GetRow(0)->GetText(2), "1");
        EXPECT_EQ(rows.GetRow(1)->GetText(1), "connected");
        EXPECT_EQ(rows.GetRow(1)->GetText(2), "2");
    }
    // The journal window's command, with the notification code 0xFFFE.
    EXPECT_EQ(f.window->Take(), (Recorder::Posted{{0x0111, 32840 + (std::uintptr_t{0xFFFE} << 16)}}));
    // A stopped export: a journal record and a line of the terminal's own.
    f.store.GetTableServices().ReportExportStopped("stopped");
    EXPECT_EQ(f.session.Lines(MessageLines::kServer), std::deque<std::string>{"$ stopped"});
    f.store.ReleaseAllTables();
    std::lock_guard lock(rows.GetRowsLock());
    EXPECT_EQ(rows.GetCount(), 0);
}

TEST(DataStoreServices, ReloadsMergesAndLookupsRunTogether)
{
    // A reference reload on one thread, merges and their lookups on another,
    // a painting thread reading names through the reference lookup: no lock
    // is taken against another's order.
    ServicesFixture f;
    f.Load();
    StoreReferenceLookup lookup(f.store, &f.settings);
    std::atomic<bool> stop{false};
    std::thread merger([&] {
        for (int i = 0; !stop.load(); ++i) {
            f.Merge("SECURITIES", kSber + "^TQBR^SBER^2^" + std::to_string(10000 + i % 100) + "^N\n");
            f.Merge("DEALS_TIME", std::to_string(i) + "^" + std::to_string(i) + "^EQRP^SBER^B^^100\n");
            f.Merge("FO_DEALS", std::to_string(i) + "^" + std::to_string(i) + "^FOBR^SiZ4^100\n");
        }
    });
    std::thread painter([&] {
        auto table = f.store.FindTable("SECURITIES");
        while (!stop.load()) {
            std::lock_guard lock(table->GetRowsLock());
            lookup.BoardName("TQBR");
            lookup.SecurityShortName("SBER");
            f.store.GetBoardMarketFlags("EQRP");
        }
    });
    for (int i = 0; i < 30; ++i)
        f.Load();
    stop = true;
    merger.join();
    painter.join();
    EXPECT_EQ(f.store.GetBoardMarketFlags("EQRP"), kMarketRepoCp);
}

TEST(DataStoreServices, OrderBooksFindTheirInstrumentAndTablesTheirDescription)
{
    ServicesFixture f;
    f.Load();
    TableDataServices& services = f.store.GetTableServices();
    const auto repo = services.FindOrderBookInstrument(OrderBookKind::kStock, BoardCodeKey("EQRP", "SBER"));
    ASSERT_TRUE(repo.has_value());
    EXPECT_EQ(repo->code, "SBER");
    EXPECT_EQ(repo->shortName, "Sber");
    EXPECT_EQ(repo->boardName, "Repo");
    EXPECT_EQ(repo->decimals, 3);
    EXPECT_TRUE(repo->repo);
    EXPECT_TRUE(repo->counterpartyRepo);
    const auto stock = services.FindOrderBookInstrument(OrderBookKind::kStock, kSber);
    ASSERT_TRUE(stock.has_value());
    EXPECT_FALSE(stock->repo);
    const auto future = services.FindOrderBookInstrument(OrderBookKind::kDerivatives, BoardCodeKey("FOBR", "SiZ4"));
    ASSERT_TRUE(future.has_value());
    EXPECT_EQ(future->caption, "Si-12.24");
    EXPECT_EQ(future->decimals, 4);
    EXPECT_FALSE(services.FindOrderBookInstrument(OrderBookKind::kRts, kSber).has_value());
    EXPECT_FALSE(services.FindOrderBookInstrument(OrderBookKind::kStock, BoardCodeKey("TQBR", "NONE")).has_value());
    const auto description = services.FindTableDescription("TESYSTIME");
    ASSERT_TRUE(description.has_value());
    EXPECT_EQ(description->flags, "3");
    EXPECT_FALSE(services.FindTableDescription("NONE").has_value());
    EXPECT_EQ(services.GetJournal(), static_cast<JournalSink*>(&f.store));
}

}  // namespace
}  // namespace kestra::tables::test
