/*
 * Drives CTableData from creation through its first setup, data merges, filtering, sorting,
 * copying and recomputing, and checks what a caller then sees in the row set, the header and the
 * messages to a window. The usual path is a Services fake that answers the table's questions, then
 * OnAdded or the Table helper for the columns, then Merge with a text block, then checks through
 * Caption, Lines or Marked. The tables keep a pointer to Services, so it is declared ahead of them
 * and outlives them. Settings in Services may change after a table exists, but they reach the
 * shown rows only at the next merge or re-filter. Windows are subscribed after the first merge, so
 * that their message lists hold just what the tested call sent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>

#include "platform/Cp1251.h"
#include "terminal/core/OrderSigning.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/tables/TableDataFakes.h"

using namespace kestra::tables;
using namespace kestra::tables::test;

namespace {

// Feeds a block the way an answer reaches a table, through a CAutoBuffer. A row is one line with
// values split by ^, a line holding \x01 ends the rows, and the line after it is the update token,
// read back later with GetUpdateToken. Nothing is asserted here, so a block that does not merge
// shows up only in the caller's expectations.
void Merge(CTableData& table, const std::string& block)
{
    CAutoBuffer answer;
    answer.Append(block);
    table.ApplyUpdate(&answer);
}

// The result of FindColumn goes straight into GetColumn without a check, so the column has to
// exist in the table.
std::string Caption(const CTableData& table, const char* column)
{
    const CTHeader& header = table.GetRowSet()->GetHeader();
    return header.GetColumn(header.FindColumn(column))->GetCaption();
}

// One column's display texts in line order.
std::vector<std::string> Lines(const CTableData& table, const char* column)
{
    const CTRowSet& rows = *table.GetRowSet();
    const int index = rows.GetHeader().FindColumn(column);
    std::vector<std::string> out;
    // The line number goes through the sort, so the result follows sort order and not arrival
    // order: quantities merged as 5, 9, 7 come back as 9, 7, 5 under a descending sort.
    for (int line = 0; line < rows.GetCount(); ++line)
        out.push_back(rows.GetSortedRowPtr(line)->GetDisplayText(index));
    return out;
}

// One column's stored texts of the marked rows, in row order.
std::vector<std::string> Marked(const CTableData& table, int column)
{
    std::vector<std::string> out;
    // The mark carries the outcome of the filters. A row that is filtered out stays in the row set
    // unmarked, which is why it can return later without a new merge.
    table.GetRowSet()->ForEachRow([&](const CTRow& row) {
        if (row.GetMark()) out.push_back(row.GetText(column));
    });
    return out;
}

// True when another thread cannot take the lock now.
bool HeldElsewhere(CTableProcess::RowsMutex& lock)
{
    // The question has to come from a second thread, because try_lock on the thread that already
    // owns the mutex does not tell whether others are kept out. The async policy forces that
    // thread, get waits for its answer, and a lock that was obtained is released at once so that
    // the probe leaves no trace.
    return !std::async(std::launch::async, [&] {
                if (!lock.try_lock()) return false;
                lock.unlock();
                return true;
            }).get();
}

// Keeps the records in memory, so a test can count them and search their text.
class SetupJournal final : public kestra::JournalSink {
public:
    void AddJournalRecord(int type, const std::string& text) override { records.emplace_back(type, text); }
    std::vector<std::pair<int, std::string>> records;
};

// One line describes one column, starting with its name and caption, and the 1 in the fifth field
// makes ORDERNUM the key. Row lines for this layout carry one value more than there are columns:
// in 1^1^O^L01 the first 1 stands ahead of the columns, then come ORDERNUM 1, status O and account
// L01. Sending a number again updates that row instead of adding another.
const char* kOrdersColumns = "ORDERNUM^N^8^1^1^T\nETC_STATUS^S^1^0^0^T\nETC_ACCOUNT^A^8^0^0^T\n";

}  // namespace

// The first four characters of the name select the kind of book and the rest is the code of its
// instrument. OnAdded looks the instrument up once and derives caption, decimals, price step and
// column captions from it.
TEST(TableSetupTest, OrderBooksTakeColumnsCaptionsAndStepsOfTheirInstrument)
{
    struct Case {
        const char* name;
        SOrderBookInstrument instrument;
        // Goes into services.replaceCounterparty. It changes the lot and sum captions only when
        // both flags of the instrument are set: the two RPCC cases differ in this value and get
        // different captions, while the EQRP case has it on and keeps the plain ones.
        bool replace;
        std::string caption, price, bid, offer, buyRepoSum, sellRepoSum;
        bool repoColumnsShown;
    };
    const std::string sell = W("(Продажа) Лоты"), buy = W("(Покупка) Лоты");
    const std::string sellSum = W("(Продажа) Сумма РЕПО"), buySum = W("(Покупка) Сумма РЕПО");
    // The cases vary one influence at a time. The last four show how a futures name becomes a
    // caption: the leading word is cut in its long form, in its short form with a dot, with a
    // following preposition, and even with no blank after it, so "ФьючерсBrent" gives "Brent". The
    // RTS case adds a market prefix and the code to the caption.
    const Case cases[] = {
        {"BIDSTQBRSBER        ",
         {"SBER", W("Сбербанк"), W("Т+ Акции"), "", 3, 5, false, false},
         true,
         W("Сбербанк - Т+ Акции - Котировки"),
         W("Цена"),
         sell,
         buy,
         sellSum,
         buySum,
         false},
        {"BIDSEQRPSBER        ",
         {"SBER", W("Сбербанк"), W("РЕПО"), "", 2, 1, true, false},
         true,
         W("Сбербанк - РЕПО - Котировки"),
         W("Ставка, %"),
         sell,
         buy,
         sellSum,
         buySum,
         true},
        {"BIDSRPCCSBER        ",
         {"SBER", W("Сбербанк"), W("РЕПО ЦК"), "", 2, 1, true, true},
         true,
         W("Сбербанк - РЕПО ЦК - Котировки"),
         W("Ставка, %"),
         W("(П/К) Лоты"),
         W("(К/П) Лоты"),
         W("(П/К) Сумма РЕПО"),
         W("(К/П) Сумма РЕПО"),
         true},
        {"BIDSRPCCGAZP        ",
         {"GAZP", W("Газпром"), W("РЕПО ЦК"), "", 2, 1, true, true},
         false,
         W("Газпром - РЕПО ЦК - Котировки"),
         W("Ставка, %"),
         sell,
         buy,
         sellSum,
         buySum,
         true},
        {"BIDRRTSGAZP",
         {"GAZP", W("Газпром"), W("Классика"), "", 2, 1, false, false},
         true,
         W("РТС - GAZP - Газпром - Классика - Котировки"),
         W("Цена"),
         sell,
         buy,
         sellSum,
         buySum,
         false},
        {"BIDFRIH5",
         {"RIH5", "", "", W("Фьючерс на индекс РТС"), 0, 10, false, false},
         true,
         W("индекс РТС - фьючерс - Котировки"),
         W("Цена"),
         sell,
         buy,
         sellSum,
         buySum,
         false},
        {"BIDDSiH5",
         {"SiH5", "", "", W("Фьючерс Si-3.25"), 0, 1, false, false},
         true,
         W("Si-3.25 - фьючерс - Котировки"),
         W("Цена"),
         sell,
         buy,
         sellSum,
         buySum,
         false},
        {"BIDFGDH5",
         {"GDH5", "", "", W("Фьюч. GOLD"), 1, 1, false, false},
         true,
         W("GOLD - фьючерс - Котировки"),
         W("Цена"),
         sell,
         buy,
         sellSum,
         buySum,
         false},
        {"BIDFBRH5",
         {"BRH5", "", "", W("ФьючерсBrent"), 2, 1, false, false},
         true,
         W("Brent - фьючерс - Котировки"),
         W("Цена"),
         sell,
         buy,
         sellSum,
         buySum,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Services in each pass keeps the lookup list empty at the start, which the count
        // of exactly one lookup below depends on.
        Services services;
        services.replaceCounterparty = c.replace;
        services.instruments[std::string(c.name).substr(4)] = c.instrument;
        CTableData book(c.name, &services);
        // Turned off first, so that finding it on after OnAdded proves that the setup sets it
        // rather than that it was on already.
        book.SetClearBeforeUpdate(false);
        book.OnAdded();
        // An assertion that stops the test, since the next line reads element 0.
        ASSERT_EQ(services.instrumentLookups.size(), 1u);
        EXPECT_EQ(services.instrumentLookups[0].second, std::string(c.name).substr(4));  // padding kept
        EXPECT_EQ(book.GetCaption(), c.caption);
        EXPECT_TRUE(book.GetClearBeforeUpdate());
        const CTRowSet& rows = *book.GetRowSet();
        // The instrument's precision becomes the default of the whole row set, for instance 3
        // decimals and a step of 5 for the first case.
        EXPECT_EQ(rows.GetDefaultDecimals(), c.instrument.decimals);
        EXPECT_EQ(rows.GetDefaultMinStep(), c.instrument.minStep);
        const CTHeader& header = rows.GetHeader();
        std::vector<std::string> names;
        for (int i = 0; i < header.GetColumnCount(); ++i)
            names.push_back(header.GetColumnName(i));
        // The names and their order are the same for every case; only captions and visibility
        // depend on the instrument. Order matters because block values are matched by place:
        // 5^101.50^- fills Bid, Price and Offer.
        EXPECT_EQ(names, (std::vector<std::string>{"Bid", "Price", "Offer", "Income", "FirmId", "SettleCode",
                                                   "RepoRate", "BuyRepoSum", "SellRepoSum", "OWN_BIDS"}));
        // Without a key column, a line of a book block starts directly with the Bid value.
        EXPECT_EQ(header.GetKeyColumnCount(), 0);
        EXPECT_EQ(Caption(book, "Price"), c.price);
        EXPECT_EQ(Caption(book, "Bid"), c.bid);
        EXPECT_EQ(Caption(book, "Offer"), c.offer);
        EXPECT_EQ(Caption(book, "Income"), W("Доходность"));
        EXPECT_EQ(Caption(book, "SettleCode"), W("Код расчетов"));
        EXPECT_EQ(Caption(book, "RepoRate"), W("Ставка РЕПО"));
        EXPECT_EQ(Caption(book, "BuyRepoSum"), c.buyRepoSum);
        EXPECT_EQ(Caption(book, "SellRepoSum"), c.sellRepoSum);
        // The computed REPO sums hold numbers with two decimals (kind 3).
        for (const char* sum : {"BuyRepoSum", "SellRepoSum"})
            EXPECT_EQ(header.GetColumn(header.FindColumn(sum))->GetKind(), 3) << sum;
        EXPECT_EQ(Caption(book, "OWN_BIDS"), W("Свои заявки"));
        EXPECT_EQ(header.GetColumn(header.FindColumn("RepoRate"))->IsVisible(), c.repoColumnsShown);
        // The shown columns sit side by side from position 0.
        EXPECT_EQ(header.FindColumnAtPosition(0), header.FindColumn("Bid"));
        // Positions count shown columns only, while FindColumn returns the index in the header.
        // Hidden REPO columns therefore leave no gap, and the last shown position is the visible
        // count minus one although the index of OWN_BIDS stays 9.
        EXPECT_EQ(header.FindColumnAtPosition(header.GetVisibleCount() - 1), header.FindColumn("OWN_BIDS"));
    }
}

// A failed lookup must not stop the setup: columns, the plain price caption and the snapshot mode
// are still set up.
TEST(TableSetupTest, ABookWithoutItsInstrumentStillGetsItsColumns)
{
    Services services;
    CTableData book("BIDSTQBRNONE        ", &services);
    // Set before OnAdded, because the point is that a failed lookup leaves an existing caption
    // alone instead of blanking it.
    book.SetCaption("BIDSTQBRNONE");
    book.OnAdded();
    EXPECT_EQ(book.GetCaption(), "BIDSTQBRNONE");
    EXPECT_EQ(Caption(book, "Price"), W("Цена"));
    EXPECT_TRUE(book.GetClearBeforeUpdate());
}

// Tables that are not books go one of three ways in OnAdded: a description supplies caption and
// snapshot mode, certain temporary tables get a fixed set of columns by name, and an unknown name
// changes nothing.
TEST(TableSetupTest, OtherTablesTakeTheirDescriptionOrTheirOwnLayout)
{
    Services services;
    // The second value decides the snapshot mode: "3" turns clearing before an update on, "1"
    // leaves it off.
    services.descriptions["ORDERS"] = {W("Заявки"), "3"};
    services.descriptions["TRADES"] = {W("Сделки"), "1"};
    struct Case {
        const char* name;
        std::string caption;
        bool snapshot;
        std::vector<std::string> captions;
    };
    // An empty caption list means that OnAdded left the header without columns, as it does for the
    // described tables. The temporary tables are the reverse: columns but no caption.
    const Case cases[] = {
        {"ORDERS", W("Заявки"), true, {}},
        {"TRADES", W("Сделки"), false, {}},
        {"UNKNOWN", "", false, {}},
        {"tmpMembersPositions_7",
         "",
         true,
         {W("Фирма"), W("Код клиента"), W("Клиент"), W("Валюта/Торговый счет"), W("Инструмент"),
          W("Наименование инструмента"), W("Входящий"), W("Кредит")}},
        {"FO_tmp_limits_7",
         "",
         true,
         {W("Операция"), W("Счет"), W("Валюта"), W("Ограничение"), W("Лимит на покупку"), W("Лимит на продажу")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTableData table(c.name, &services);
        table.OnAdded();
        EXPECT_EQ(table.GetCaption(), c.caption);
        EXPECT_EQ(table.GetClearBeforeUpdate(), c.snapshot);
        const CTHeader& header = table.GetRowSet()->GetHeader();
        std::vector<std::string> captions;
        for (int i = 0; i < header.GetColumnCount(); ++i)
            captions.push_back(header.GetColumn(i)->GetCaption());
        EXPECT_EQ(captions, c.captions);
    }
    // The loop above compares captions only. This checks that a column's internal name is separate
    // from what is shown: index 7 is captioned "Кредит" but is addressed as limit1.
    CTableData positions("tmpMembersPositions_7", &services);
    positions.OnAdded();
    EXPECT_EQ(positions.GetRowSet()->GetHeader().GetColumnName(7), "limit1");
}

// No sort column is set here, so the order comes from the book itself. The prices cross from two
// to three digits on purpose: compared as text, 100.00 would come before 98.10, so the expected
// list needs a numeric comparison.
TEST(TableSetupTest, AMergedBookBlockEndsUpInPriceOrder)
{
    for (const bool revert : {false, true}) {
        SCOPED_TRACE(revert);
        Services services;
        services.revertBids = revert;
        services.instruments["TQBRSBER        "] = {"SBER", "Sber", "T+", "", 2, 1, false, false};
        CTableData book("BIDSTQBRSBER        ", &services);
        book.OnAdded();
        Merge(book, "5^101.50^-\n-^99.25^7\n12^100.00^-\n-^98.10^2\n\x01\n1\n");
        std::vector<std::string> prices = {"98.10", "99.25", "100.00", "101.50"};
        // The setting in Services turns the whole list around, from lowest first to highest first.
        if (revert) std::reverse(prices.begin(), prices.end());
        EXPECT_EQ(Lines(book, "Price"), prices);
        EXPECT_EQ(book.GetUpdateToken(), "1");
        // The next update replaces the whole book.
        Merge(book, "-^99.00^1\n4^99.50^-\n\x01\n2\n");
        prices = {"99.00", "99.50"};
        if (revert) std::reverse(prices.begin(), prices.end());
        EXPECT_EQ(Lines(book, "Price"), prices);
        // Checks that values travel with their row. The bid of 4 belongs to 99.50, so it is second
        // in ascending order and first when reversed.
        EXPECT_EQ(Lines(book, "Bid"),
                  revert ? (std::vector<std::string>{"4", "-"}) : (std::vector<std::string>{"-", "4"}));
    }
}

// The quick filter reads its settings from Services, shared by both tables, yet acts only on the
// table of own orders. SHORDERS and DEALS get the same columns and the same first rows so that the
// table name is the only cause of the difference.
TEST(TableSetupTest, OnlyActiveOrdersKeepsTheActiveRowsOfOwnOrdersTables)
{
    Services services;
    kestra::test::TempDir dir;
    auto orders = Table("SHORDERS", kOrdersColumns, services);
    auto deals = Table("DEALS", kOrdersColumns, services);
    // Keeps earlier rows across merges. With clearing on, the second block would drop orders 1 and
    // 4, which the later expectations still need.
    orders->SetClearBeforeUpdate(false);
    Merge(*orders, "1^1^O^L01\n2^2^M^L01\n3^3^W^L02\n4^4^U^L02\n\x01\n1\n");
    Merge(*deals, "1^1^O^L01\n2^2^M^L01\n\x01\n1\n");
    EXPECT_EQ(Marked(*orders, 0), (std::vector<std::string>{"1", "2", "3", "4"}));

    STableExportSettings file;
    file.fileExport = true;
    file.fileName = (dir / "orders.txt").string();
    orders->GetExport().ApplySettings(file);
    auto window = std::make_shared<Window>();
    // Subscribed after the first merge and before Reapply, so the single message expected below is
    // the one from re-filtering.
    orders->Subscribe(window);

    services.quickFilter.onlyActiveOrders = true;
    orders->Reapply();
    deals->Reapply();
    // Of the statuses O, M, W and U, only O and U count as active here, which leaves orders 1 and
    // 4.
    EXPECT_EQ(Marked(*orders, 0), (std::vector<std::string>{"1", "4"}));
    EXPECT_EQ(Marked(*deals, 0), (std::vector<std::string>{"1", "2"}));  // not an own-orders table
    EXPECT_EQ(window->wparams, (std::vector<std::uintptr_t>{CTableProcess::kRowsChanged}));
    // The export after the re-filter holds the shown rows only.
    const std::string text = kestra::test::ReadFile(dir / "orders.txt");
    // The search text includes the tab before the number and the line end, so it matches whole
    // fields: a number such as 11 could not pass for order 1.
    EXPECT_NE(text.find("\t1\tO\tL01\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t4\tU\tL02\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\tM\t"), std::string::npos) << text;

    // Rows a merge brings go through the filters too.
    Merge(*orders, "5^5^Q^L01\n6^6^M^L01\n2^2^O^L01\n\x01\n2\n");
    EXPECT_EQ(Marked(*orders, 0), (std::vector<std::string>{"1", "2", "4", "5"}));
    EXPECT_FALSE(orders->RefilterRows());  // nothing left to change

    // The client term narrows further; switching both off shows every row again.
    services.quickFilter.clientFilter = "L02";
    EXPECT_TRUE(orders->RefilterRows());
    EXPECT_EQ(Marked(*orders, 0), (std::vector<std::string>{"4"}));
    services.quickFilter = {};
    EXPECT_TRUE(orders->RefilterRows());
    // All six orders merged so far are back without new data, since filtering only changed their
    // marks.
    EXPECT_EQ(Marked(*orders, 0).size(), 6u);
}

// SetFilter stores the text, re-marks the rows and notifies windows only if something changed.
TEST(TableSetupTest, SetFilterRefiltersAndTellsWhetherTheShownRowsChanged)
{
    Services services;
    SetupJournal journal;
    services.journal = &journal;
    auto orders = Table("ORDERS", kOrdersColumns, services);
    // The journal record is expected to name the table by this caption.
    orders->SetCaption("Orders");
    Merge(*orders, "1^1^O^L01\n2^2^M^L02\n\x01\n1\n");
    auto window = std::make_shared<Window>();
    orders->Subscribe(window);

    // The number is a column index, so this keeps rows whose ETC_STATUS equals O, with the value
    // enclosed in \x03. When editing, note that a hex escape takes in every hex digit that
    // follows: a value starting with A to F or a digit needs the literal split after \x03.
    const std::string open = "1 =\x03O\x03";
    orders->SetFilter(open);
    EXPECT_EQ(orders->GetFilterText(), open);
    EXPECT_EQ(Marked(*orders, 0), (std::vector<std::string>{"1"}));
    // Setting the same text again must stay silent. The list below therefore holds two messages
    // from the first call, the filter change ahead of the row change, and none from this one.
    orders->SetFilter(open);
    EXPECT_EQ(window->wparams,
              (std::vector<std::uintptr_t>{CTableProcess::kFilteredViewChanged, CTableProcess::kRowsChanged}));

    // A saved filter on a column the table no longer has is dropped, once noted.
    orders->SetFilter("9 =\x03x\x03");
    EXPECT_EQ(Marked(*orders, 0).size(), 2u);
    ASSERT_EQ(journal.records.size(), 1u);
    EXPECT_NE(journal.records[0].second.find("Orders"), std::string::npos);
}

// BuildSellAllOrders works in two phases: it reads rows and looks up securities while holding the
// rows lock, then releases it and hands on orders and journal records. Other threads can thus
// reach the rows while orders are being sent.
TEST(TableSetupTest, SellAllThroughTheTableSendsWholeLotsOutsideTheRowsLock)
{
    Services services;
    auto positions = Table("MEMBERSPOSITIONS",
                           "MEMBERID^^8^0^0^T\nMEMBERNAME^^8^0^0^T\nCURRCODE^^8^0^0^T\nETC_SECCODE^^8^0^0^T\n"
                           "ETC_SECNAME^^8^0^0^T\nPLANNEDPOSSELL^^8^1^0^T\n",
                           services);
    Merge(*positions, "C1^One^L01^GAZP^Gazprom^257\n"
                      "C2^Two^L01^ZERO^Zero^100\n"
                      "C3^Three^L01^NONE^Nothing^100\n"
                      "C4^Four^L02^GAZP^Gazprom^90\n"
                      "C5^Five^SUR^GAZP^Gazprom^90\n"
                      "\x01\n1\n");

    // Records the calls in sequence and, at each one, probes from another thread whether the rows
    // lock is held. The counters turn the locking rule into numbers the test can compare.
    class Orders final : public SellAllServices {
    public:
        explicit Orders(CTableProcess::RowsMutex& lock) : m_lock(lock) {}
        // The securities come from fixed rows that no reload reads again.
        ReferenceReading HoldReferenceSets() override { return {}; }
        std::optional<SSellAllSecurity> FindStockSecurity(std::string_view code) override
        {
            lockedLookups += HeldElsewhere(m_lock) ? 1 : 0;
            // The second value is the lot size as text, 10 shares here and 0 for ZERO, which
            // covers the case where no lot count can be computed.
            if (code == "GAZP") return SSellAllSecurity{"TQBRGAZP", "10", "Gazprom", "T+"};
            if (code == "ZERO") return SSellAllSecurity{"TQBRZERO", "0", "Zero", "T+"};
            return std::nullopt;
        }
        void AddJournalRecord(const std::string& text, int) override
        {
            // Reduces the message to the four characters after the first opening bracket, where
            // the instrument code stands. Were there no bracket, npos + 1 would wrap to 0 and the
            // first four characters of the text would be taken.
            calls.push_back("journal " + text.substr(text.find('(') + 1, 4));
            lockedCalls += HeldElsewhere(m_lock) ? 1 : 0;
        }
        void SendOrder(const SSellAllOrder& order) override
        {
            std::string volume;
            for (const auto& [name, value] : order.parameters) {
                if (name == "Volume") volume = value;
            }
            // The member code is read by its place, second among the parameters, while the volume
            // is searched by name. Reordering the parameters of an order would break this line.
            calls.push_back("order " + order.parameters[1].second + " " + volume);
            lockedCalls += HeldElsewhere(m_lock) ? 1 : 0;
        }
        std::vector<std::string> calls;
        int lockedLookups = 0;
        int lockedCalls = 0;

    private:
        CTableProcess::RowsMutex& m_lock;
    } orders(positions->GetRowsLock());

    EXPECT_EQ(positions->BuildSellAllOrders("L01", "", orders), 1);
    // In row order: 257 shares are 25 whole lots; lot size 0 and an unknown
    // instrument are skipped with a record; other currencies are filtered out.
    EXPECT_EQ(orders.calls, (std::vector<std::string>{"order C1 25", "journal ZERO", "journal NONE"}));
    // Three and not five, because the rows with L02 and SUR are dropped before their securities
    // are looked up.
    EXPECT_EQ(orders.lockedLookups, 3);  // looked up under the rows lock
    EXPECT_EQ(orders.lockedCalls, 0);    // handed on after it

    orders.calls.clear();
    // Selects by member this time: 90 shares in lots of 10 give 9.
    EXPECT_EQ(positions->BuildSellAllOrders("", "C4", orders), 1);
    EXPECT_EQ(orders.calls, (std::vector<std::string>{"order C4 9"}));
}

TEST(TableSetupTest, ACopyTakesTheColumnsAndSortColumnsOfItsSource)
{
    Services services;
    auto source = Table("ORDERS", "NUM^Number^8^1^1^T\nQTY^Quantity^8^1^0^T\nNOTE^Note^8^0^0^F\n", services);
    // Moves QTY to the front by position only. Its index stays 1, so the sort column below still
    // refers to it, and the copy has to take over positions as well as indexes.
    source->GetRowSet()->GetHeader().MoveColumn(1, 0);
    ASSERT_TRUE(source->SetSortColumns({{1, 0}}));

    CTableData copy(CTableProcess::MakeCopyName(1, "ORDERS"), &services);
    // Both this flag and the snapshot mode must be off after CopyLayoutFrom, or the copy would
    // lose its rows at an update. It is set here so that the later check proves it was cleared.
    copy.SetResetOnNextUpdate(true);
    copy.CopyLayoutFrom(*source);
    EXPECT_FALSE(copy.GetClearBeforeUpdate());
    EXPECT_FALSE(copy.IsResetOnNextUpdate());
    const CTHeader& from = source->GetRowSet()->GetHeader();
    const CTHeader& to = copy.GetRowSet()->GetHeader();
    ASSERT_EQ(to.GetColumnCount(), 3);
    EXPECT_EQ(to.GetKeyColumnCount(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(to.GetColumnName(i), from.GetColumnName(i));
        EXPECT_EQ(to.GetColumn(i)->GetCaption(), from.GetColumn(i)->GetCaption());
        EXPECT_EQ(to.GetColumn(i)->GetKind(), from.GetColumn(i)->GetKind());
        EXPECT_EQ(to.GetColumn(i)->IsVisible(), from.GetColumn(i)->IsVisible());
        EXPECT_EQ(to.GetColumn(i)->GetPosition(), from.GetColumn(i)->GetPosition());
    }
    // The pair is column index and direction: 0 sorts descending, as the quantities 9, 7, 5 below
    // show, and 1 ascending.
    EXPECT_EQ(copy.GetRowSet()->GetSortColumns(), (std::vector<SSortColInfo>{{1, 0}}));

    // The copy keeps its rows across updates, sorted as the source is.
    Merge(copy, "1^1^5^a\n2^2^9^b\n\x01\n1\n");
    // Adds a third row to the two already there, and the value 7 has to be sorted in between 9 and
    // 5.
    Merge(copy, "3^3^7^c\n\x01\n2\n");
    EXPECT_EQ(Lines(copy, "QTY"), (std::vector<std::string>{"9", "7", "5"}));
}

TEST(TableSetupTest, SortColumnsAreTakenOnlyWhenTheyDiffer)
{
    Services services;
    auto orders = Table("ORDERS", kOrdersColumns, services);
    Merge(*orders, "1^1^O^B\n2^2^M^A\n\x01\n1\n");
    auto window = std::make_shared<Window>();
    orders->Subscribe(window);
    // With three columns, index 7 does not exist. The entry is dropped before the list is stored,
    // so only the sort by account remains.
    EXPECT_TRUE(orders->SetSortColumns({{2, 1}, {7, 1}}));  // a column the table lacks is left out
    EXPECT_EQ(orders->GetRowSet()->GetSortColumns(), (std::vector<SSortColInfo>{{2, 1}}));
    EXPECT_EQ(Lines(*orders, "ETC_ACCOUNT"), (std::vector<std::string>{"A", "B"}));
    // Equals the stored list, so there is nothing to sort and no second message, as the count of
    // one below confirms.
    EXPECT_FALSE(orders->SetSortColumns({{2, 1}}));
    EXPECT_EQ(window->wparams.size(), 1u);
}

TEST(TableSetupTest, PositionRowsAreFoundWithoutRegardToCase)
{
    Services services;
    auto positions =
        Table("MEMBERSPOSITIONS", "MEMBERID^^8^0^0^T\nCURRCODE^^8^0^0^T\nETC_SECCODE^^8^0^0^T\n", services);
    Merge(*positions, "C1^L01^EQTV\nC1^L01^GAZP\nc1^l01^gazp\nC2^SUR^EQTV\n\x01\n1\n");
    const CTRowSet& rows = *positions->GetRowSet();
    // The lookups return pointers to rows inside the set, so the lock is held for as long as they
    // are compared.
    std::lock_guard lock(positions->GetRowsLock());
    // Rows 1 and 2 differ only in case and both match; the search goes in row order and stops at
    // the first.
    EXPECT_EQ(positions->FindPositionRow("c1", "L01", "Gazp"), rows.GetRow(1));  // the first of two
    EXPECT_EQ(positions->FindPositionRow("C2", "SUR", "EQTV"), rows.GetRow(3));
    EXPECT_EQ(positions->FindPositionRow("C2", "SUR", "GAZP"), nullptr);
    EXPECT_EQ(positions->FindRowByMember("c2"), rows.GetRow(3));
    EXPECT_EQ(positions->FindRowByMember("C3"), nullptr);

    auto other = Table("LIMITS", "MEMBERID^^8^0^0^T\nCURRCODE^^8^0^0^T\n", services);
    Merge(*other, "C1^L01\n\x01\n1\n");
    std::lock_guard otherLock(other->GetRowsLock());
    // Member and currency do match here, but without ETC_SECCODE a position cannot be identified
    // and the result is null. FindRowByMember needs only MEMBERID and still finds the row.
    EXPECT_EQ(other->FindPositionRow("C1", "L01", ""), nullptr);  // no security column
    EXPECT_NE(other->FindRowByMember("C1"), nullptr);
}

// The fourth letter of a book's name picks the table that holds its own orders, and the finder
// then tells whether that table is open.
TEST(TableSetupTest, OrderBooksFindTheirOwnOrdersTableAmongTheOpenTables)
{
    class OpenTables final : public TableFinder {
    public:
        std::shared_ptr<CTableProcess> FindTable(std::string_view name) const override
        {
            // The map is keyed by std::string with the default comparison, so the view has to be
            // converted before the search.
            const auto it = tables.find(std::string(name));
            return it == tables.end() ? nullptr : it->second;
        }
        std::map<std::string, std::shared_ptr<CTableProcess>> tables;
    } open;
    for (const char* name : {"SHORDERS", "FO_SHORDERS", "FUTORDER"})
        open.tables[name] = std::make_shared<CTableData>(name);

    struct Case {
        const char* book;
        bool isBidTable;
        const char* orders;  // null: none
    };
    // S, D and F each lead to a different orders table, and R is a book without one. The short
    // names mark the limit: BIDS is enough to be a book and BID is not, and lower case does not
    // count.
    const Case cases[] = {
        {"BIDSTQBRSBER", true, "SHORDERS"}, {"BIDDSiH5", true, "FO_SHORDERS"}, {"BIDFRIH5", true, "FUTORDER"},
        {"BIDRGAZP", true, nullptr},        {"BIDS", true, "SHORDERS"},        {"BID", false, nullptr},
        {"bidsX", false, nullptr},          {"SHORDERS", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.book);
        CTableData book(c.book);
        EXPECT_EQ(book.IsBidTable(), c.isBidTable);
        const std::shared_ptr<CTableProcess> orders = book.FindOrdersTableForBids(open);
        // A missing table becomes an empty name on both sides, since comparing a string with a
        // null char pointer would be undefined.
        EXPECT_EQ(orders ? orders->GetTableName() : "", c.orders ? c.orders : "");
    }
    open.tables.erase("SHORDERS");
    EXPECT_EQ(CTableData("BIDSTQBRSBER").FindOrdersTableForBids(open), nullptr);  // not open
}

// The processor fills the target from the source, so RunUpdateProcessor has to hold the locks of
// both tables while Process runs. The probes are made inside Process because the locks are free
// again afterwards.
TEST(TableSetupTest, TheUpdateProcessorRecomputesUnderBothRowsLocks)
{
    Services services;
    auto source = Table("MEMBERSPOSITIONS", "MEMBERID^^8^0^0^T\n", services);
    Merge(*source, "C1\nC2\n\x01\n1\n");
    auto target = Table(":GROUP:MEMBERSPOSITIONS", "COUNT^^8^1^0^T\n", services);

    class Count final : public UpdateProcessor {
    public:
        Count(CTableData& target, CTableProcess& source) : m_target(target), m_source(source) {}
        void Process(CTableProcess& source, const ChangedRows&) override
        {
            sourceLocked = HeldElsewhere(m_source.GetRowsLock());
            targetLocked = HeldElsewhere(m_target.GetRowsLock());
            CTRowSet& rows = *m_target.GetRowSet();
            rows.Clear();
            auto row = std::make_unique<CTRow>(&rows);
            // The text is set before AddRow, which takes over ownership and leaves the local
            // pointer empty.
            row->SetText(0, std::to_string(source.GetRowSet()->GetCount()));
            rows.AddRow("total", std::move(row));
        }
        bool sourceLocked = false;
        bool targetLocked = false;

    private:
        CTableData& m_target;
        CTableProcess& m_source;
    };
    auto processor = std::make_unique<Count>(*target, *source);
    // Taken before the pointer is moved into the target, which owns the processor from then on.
    // The reference stays valid while the target keeps that processor.
    Count& count = *processor;
    target->SetUpdateProcessor(std::move(processor));
    auto window = std::make_shared<Window>();
    target->Subscribe(window);

    target->RunUpdateProcessor(*source, {});
    EXPECT_TRUE(count.sourceLocked);
    EXPECT_TRUE(count.targetLocked);
    EXPECT_EQ(target->GetRowSet()->GetRow(0)->GetText(0), "2");
    // The target has received no block of its own, so the run itself must end its waiting state.
    // Clearing and refilling the rows counts as one change for the window.
    EXPECT_FALSE(target->IsAwaitingData());
    EXPECT_EQ(window->wparams, (std::vector<std::uintptr_t>{CTableProcess::kRowsChanged}));
}
