#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "platform/Cp1251.h"
#include "terminal/core/OrderSigning.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/tables/TableDataFakes.h"

using namespace kestra::tables;
using namespace kestra::tables::test;

TEST(TableDataTest, PollAnswerBlocksGoToTheirTables)
{
    Services services;
    auto orders = Table("ORDERS", "NUM^N^8^1^1^T\nQTY^Q^8^1^0^T\n", services);
    auto trades = Table("TRADES", "PRICE^P^8^0^0^T\n", services);
    EXPECT_EQ(orders->GetName(), "ORDERST");
    EXPECT_EQ(orders->GetKind(), 1);
    auto window = std::make_shared<Window>();
    orders->Subscribe(window);

    CAutoBuffer answer;
    answer.Append("1^1^10\n2^2^20\n\x01\n41\n"
                  "7.5\n\x01\n42\n");
    EXPECT_EQ(orders->ApplyUpdate(&answer), 0);
    EXPECT_EQ(answer.View(), "7.5\n\x01\n42\n");
    EXPECT_EQ(trades->ApplyUpdate(&answer), 0);
    EXPECT_EQ(answer.GetCount(), 0u);
    EXPECT_EQ(orders->GetUpdateToken(), "41");
    EXPECT_EQ(trades->GetUpdateToken(), "42");
    EXPECT_EQ(orders->GetRowSet()->GetCount(), 2);
    EXPECT_EQ(trades->GetRowSet()->GetRow(0)->GetText(0), "7.5");
    EXPECT_FALSE(orders->IsAwaitingData());
    EXPECT_EQ(window->wparams, (std::vector<std::uintptr_t>{CTableProcess::kRowsChanged}));
    EXPECT_EQ(services.alerts.updates.size(), 2u);
    EXPECT_EQ(services.alerts.updates[0].second, (ChangedRows{{0, true}, {1, true}}));

    // An accepted open empties the table at the next update, even without a block.
    orders->SetResetOnNextUpdate(true);
    EXPECT_EQ(orders->ApplyUpdate(nullptr), 0);
    EXPECT_EQ(orders->GetRowSet()->GetCount(), 0);
    EXPECT_FALSE(orders->IsResetOnNextUpdate());
    // No alert hand-off for an empty list of rows.
    EXPECT_EQ(services.alerts.updates.size(), 2u);
}

TEST(TableDataTest, LargeBlockAndCopiesAndTablesWithoutColumns)
{
    Services services;
    auto source = Table("ORDERS", "NUM^N^8^1^1^T\n", services);
    auto copy = Table("~1~ORDERS", "NUM^N^8^1^1^T\n", services);
    copy->SetSource(source.get(), 1);
    auto empty = std::make_unique<CTableData>("NOCOLUMNS", &services);
    std::string text;
    for (int i = 0; i < 250; ++i)
        text.append(std::to_string(i)).append("^").append(std::to_string(i)).append("\n");
    text += "\x01\n5\nrest^of^answer\n";
    CAutoBuffer answer;
    answer.Append(text);
    EXPECT_EQ(source->ApplyUpdate(&answer), 1);
    EXPECT_EQ(copy->GetRowSet()->GetCount(), 250);  // the copy parsed only the source's block
    EXPECT_EQ(copy->GetUpdateToken(), "5");
    EXPECT_EQ(answer.View(), "rest^of^answer\n");

    CAutoBuffer other;
    other.Append("a^b\n\x01\n9\nnext\n");
    EXPECT_EQ(empty->ApplyUpdate(&other), 0);
    EXPECT_EQ(other.View(), "next\n");
    EXPECT_EQ(empty->GetRowSet()->GetCount(), 0);
}

TEST(TableDataTest, HooksOfPermanentTablesAndTheAlertsRight)
{
    Services services;
    services.alertsRight = false;
    auto time = Table("TESYSTIME", "ETC_TIME^T^6^5^0^T\nETC_DATE^D^10^0^0^T\n", services);
    CAutoBuffer answer;
    answer.Append("100000^12.12.2024\n\x01\n1\n");
    time->ApplyUpdate(&answer);
    EXPECT_EQ(services.serverTime, "");  // not permanent: no hook
    time->SetPermanent(true);
    answer.Append("100001^12.12.2024\n\x01\n2\n");
    time->ApplyUpdate(&answer);
    EXPECT_EQ(services.serverTime, "100001");
    EXPECT_EQ(services.notices, (std::vector<int>{kNoticeServerTime}));
    EXPECT_TRUE(services.alerts.updates.empty());

    auto messages =
        Table("BCMESSAGES", "MESSAGE_DATE^^10^0^0^T\nMESSAGE_TIME^^8^0^0^T\nSENDER_NAME^^8^0^0^T\nMESSAGE^^8^0^0^T\n",
              services);
    answer.Append("d^t^s^m\n\x01\n3\n");
    messages->ApplyUpdate(&answer);
    EXPECT_EQ(services.lines[MessageLines::kSystem].size(), 1u);
    EXPECT_EQ(services.notices.back(), kNoticeSystemMessages);
}

// A table the data store marks for a full reload (a profile switch, a
// filter sent again) is in its first fill until the first poll asked after
// the server took its refresh has been answered, with the refill's block or
// with none (the table is empty there). Answers to polls in flight when the
// mark was set end nothing, whether they name the table or not: the rows
// that come back with the refill are not new to the trader.
TEST(TableDataTest, AFullReloadIsAFirstFillUntilTheRefillAfterTheRefresh)
{
    // N: a poll answer that does not name the table; R: the server takes the
    // refresh; B: a block of the rows that were there (a poll in flight that
    // names them, or the refill); C: a block of one new row.
    struct Case {
        const char* name;
        std::string steps;
        std::string awaitingAfter;    // '1' while in its first fill, after each step but R
        std::vector<bool> engineSaw;  // the first-fill mark at each hand-off to the engine
        int rows;                     // at the end
    };
    const Case cases[] = {
        {"a poll in flight, then the refill", "NRBC", "100", {true, false}, 3},
        {"two polls in flight, then the refill", "NNRBC", "1100", {true, false}, 3},
        {"a poll in flight names the rows, then the refill", "BRBC", "100", {true, true, false}, 3},
        // The refresh empties the table; the server has nothing for it.
        {"the refill taken, the table empty on the server", "RNC", "00", {false}, 1},
        {"a poll in flight, the table empty on the server", "NRNC", "100", {false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Services services;
        auto orders = Table("ORDERS", "NUM^N^8^1^1^T\nQTY^Q^8^1^0^T\n", services);
        orders->SetClearBeforeUpdate(false);  // the orders come by changes, not whole
        CAutoBuffer first;
        first.Append("1^1^10\n2^2^20\n\x01\n41\n");
        orders->ApplyUpdate(&first);
        ASSERT_FALSE(orders->IsUpdated());
        services.alerts.updates.clear();
        services.alerts.firstFill.clear();

        orders->MarkForReload();  // as the data store does
        std::string awaiting;
        for (char step : c.steps) {
            CAutoBuffer block;
            switch (step) {
            case 'N': orders->ApplyUpdate(nullptr); break;
            case 'R': orders->SetResetOnNextUpdate(true); break;
            case 'B':
                block.Append("1^1^11\n2^2^21\n\x01\n42\n");
                orders->ApplyUpdate(&block);
                break;
            case 'C':
                block.Append("3^3^30\n\x01\n43\n");
                orders->ApplyUpdate(&block);
                break;
            }
            if (step != 'R') awaiting += orders->IsUpdated() ? '1' : '0';
        }
        EXPECT_EQ(awaiting, c.awaitingAfter);
        EXPECT_EQ(services.alerts.firstFill, c.engineSaw);
        EXPECT_EQ(orders->GetRowSet()->GetCount(), c.rows);
    }
}

// A table the terminal fills itself, never opened on the server, ends its
// first fill with its first block.
TEST(TableDataTest, ALocalTableEndsItsFirstFillWithItsFirstBlock)
{
    Services services;
    auto local = Table("LOCAL", "NUM^N^8^1^1^T\n", services);
    local->SetResetOnNextUpdate(false);
    ASSERT_TRUE(local->IsUpdated());
    local->ApplyUpdate(nullptr);
    EXPECT_TRUE(local->IsUpdated());
    CAutoBuffer block;
    block.Append("1^1\n\x01\n2\n");
    local->ApplyUpdate(&block);
    EXPECT_FALSE(local->IsUpdated());
}

TEST(TableDataTest, OneShotTablesCloseAfterTheirData)
{
    Services services;
    Owner owner;
    auto hist = Table("HISTDEALS", "ID^I^8^1^1^T\n", services);
    hist->SetOwner(&owner);
    hist->SetRefreshFlag(1);
    hist->SetResetOnNextUpdate(true);
    hist->ApplyUpdate(nullptr);  // the emptying after the open
    EXPECT_TRUE(owner.zombies.empty());
    CAutoBuffer answer;
    answer.Append("1^1\n\x01\n2\n");
    hist->ApplyUpdate(&answer);
    EXPECT_EQ(owner.zombies, (std::vector<std::string>{"HISTDEALS"}));
    EXPECT_EQ(hist->GetRefreshFlag(), 0);
}

TEST(TableDataTest, ReleaseWhileWatchedAndOutliveTheServices)
{
    auto services = std::make_unique<Services>();
    auto table = Table("ORDERS", "NUM^N^8^1^1^T\n", *services);
    EXPECT_TRUE(table->CanRelease());
    services->alerts.watched = true;
    EXPECT_FALSE(table->CanRelease());
    services->keepWatched = false;
    EXPECT_TRUE(table->CanRelease());
    // A window may keep the table after the store and its services have gone:
    // the table's end must not reach them (a sanitizer build stops on it).
    services.reset();
    table.reset();
}

TEST(TableDataTest, HeaderTakesDictionariesOfTheServices)
{
    Services services;
    CAutoBuffer dictionaries;
    dictionaries.Append("Side\nB^Buy\n\n\x02\n");
    services.enums.LoadEnumerations(dictionaries);
    auto table = std::make_unique<CTableData>("ORDERS", &services);
    CAutoBuffer description;
    description.Append("SIDE^S^1^Side^0^T\n\x02\n");
    EXPECT_TRUE(table->ReadHeader(description));
    EXPECT_EQ(table->GetRowSet()->GetHeader().GetColumn(0)->GetKind(), 12);
    EXPECT_EQ(table->GetRowSet()->GetHeader().GetColumn(0)->GetEnumData(), services.enums.FindEnumeration("Side"));
}

TEST(TableDataTest, EveryMergeThatChangesRowsRunsTheExports)
{
    Services services;
    auto orders = Table("ORDERS", "NUM^N^8^1^1^T\nQTY^Q^8^1^0^T\n", services);
    orders->SetCaption("Orders");
    kestra::test::TempDir dir;
    STableExportSettings settings;
    settings.fileExport = true;
    settings.fileTruncate = true;
    settings.fileName = (dir / "orders.txt").string();
    settings.adoExport = true;
    settings.adoProc = "no such; procedure";  // refused before any connection
    orders->GetExport().ApplySettings(settings);

    CAutoBuffer answer;
    answer.Append("1^1^10\n2^2^20\n\x01\n41\n");
    orders->ApplyUpdate(&answer);
    const std::string text = kestra::test::ReadFile(dir / "orders.txt");
    EXPECT_TRUE(text.starts_with(W("Время") + "\tN\tQ\r\n")) << text;
    EXPECT_NE(text.find("\t2\t20\r\n"), std::string::npos) << text;
    ASSERT_EQ(services.exportStopped.size(), 1u);
    EXPECT_EQ(services.exportStopped[0], W("Ошибка при экспорте в ADO таблицы 'Orders'. Экспорт остановлен."));
    // The exports clear the changed flags they consumed.
    EXPECT_FALSE(orders->GetRowSet()->IsChanged());

    std::filesystem::remove(dir / "orders.txt");
    answer.Append("\x01\n42\n");  // nothing changes: no export
    orders->ApplyUpdate(&answer);
    EXPECT_FALSE(std::filesystem::exists(dir / "orders.txt"));
}

// A copy closing while its source merges a poll answer on another thread
// leaves the source's copies before any of its own parts go.
TEST(TableDataTest, CopyDestroyedWhileItsSourceMerges)
{
    Services services;
    auto source = Table("ORDERS", "NUM^N^8^1^1^T\n", services);
    std::atomic<bool> stop{false};
    std::thread merging([&] {
        for (int i = 0; !stop.load(); ++i) {
            CAutoBuffer answer;
            answer.Append(std::to_string(i % 50) + "^" + std::to_string(i) + "\n\x01\n" + std::to_string(i) + "\n");
            source->ApplyUpdate(&answer);
        }
    });
    for (int round = 0; round < 30; ++round) {
        auto copy = Table("~1~ORDERS", "NUM^N^8^1^1^T\n", services);
        copy->SetSource(source.get(), 1);
        while (copy->GetUpdateToken() == "-1")
            std::this_thread::yield();
        copy.reset();
        EXPECT_EQ(source->GetDependentCount(), 0);
    }
    stop.store(true);
    merging.join();
}

namespace {

class Journal final : public kestra::JournalSink {
public:
    void AddJournalRecord(int, const std::string& text) override { lines.push_back(text); }
    // The lines that hold the text.
    std::size_t Naming(const std::string& text) const
    {
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; }));
    }
    std::vector<std::string> lines;
};

// The stored text of a column by name, or "<none>" when the table has none of that name.
std::string Cell(CTableData& table, const std::string& key, const char* column)
{
    std::lock_guard lock(table.GetRowsLock());
    const CTRow* row = table.GetRowSet()->FindRow(key);
    const std::string* text = row ? row->GetTextByName(column) : nullptr;
    return text ? *text : "<none>";
}

void Merge(CTableData& table, const std::string& lines)
{
    CAutoBuffer answer;
    answer.Append(lines + "\x01\n1\n");
    table.ApplyUpdate(&answer);
}

}  // namespace

// Descriptions of later sessions, matched to the table by column name: the
// lines are read by the latest (its copy's too); a column that left is one
// the table no longer has for every reader by name, its cells empty; the
// user's filter on it is dropped and named, a condition on it matches
// nothing; a column that comes back is read again; a description the same
// as the last changes nothing and names nothing.
TEST(TableDataTest, ALaterSessionsDescriptionIsTakenByColumnName)
{
    Services services;
    Journal journal;
    services.journal = &journal;
    auto table = Table("ORDERS", "NUM^N^8^1^1^T\nQTY^Q^8^1^0^T\nSIDE^S^1^0^0^T\n", services);
    auto copy = std::make_unique<CTableData>("~1~ORDERS", &services);
    copy->CopyLayoutFrom(*table);
    copy->SetSource(table.get(), 1);
    Merge(*table, "7^7^12^S\n");
    table->SetFilter("1 >\x03"
                     "5\x03");  // QTY > 5
    ASSERT_EQ(Cell(*table, "7", "QTY"), "12");

    struct Step {
        const char* name;
        std::string description;
        std::string lines;
        std::map<std::string, std::string> cells;  // by column name after the lines merged
        std::vector<std::string> named;            // the columns the journal names as gone
    };
    const Step steps[] = {
        {"a column fewer, one more, another order",
         "SIDE^S^1^0^0^T\nNUM^N^8^1^1^T\nPRICE^P^8^0^0^T\n",
         "7^B^7^101.5\n",
         {{"NUM", "7"}, {"SIDE", "B"}, {"PRICE", "101.5"}, {"QTY", "<none>"}},
         {"(QTY)"}},
        {"the same again",
         "SIDE^S^1^0^0^T\nNUM^N^8^1^1^T\nPRICE^P^8^0^0^T\n",
         "7^S^7^99\n",
         {{"SIDE", "S"}, {"PRICE", "99"}, {"QTY", "<none>"}},
         {}},
        {"the column back, another gone",
         "NUM^N^8^1^1^T\nQTY^Q^8^1^0^T\nSIDE^S^1^0^0^T\n",
         "7^7^3^B\n",
         {{"QTY", "3"}, {"SIDE", "B"}, {"PRICE", "<none>"}},
         {"(PRICE)"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        journal.lines.clear();
        auto described = Table("ORDERS", step.description, services);
        table->TakeDescription(*described);
        Merge(*table, step.lines);
        for (CTableData* t : {table.get(), copy.get()})
            for (const auto& [column, text] : step.cells)
                EXPECT_EQ(Cell(*t, "7", column.c_str()), text) << t->GetTableName() << " " << column;
        for (const std::string& name : step.named)
            EXPECT_EQ(journal.Naming(W("столбец оставлен пустым")), 1u) << name;
        for (const std::string& name : step.named)
            EXPECT_GE(journal.Naming(name), 1u) << name;
        if (step.named.empty()) {
            EXPECT_EQ(journal.lines, std::vector<std::string>{});
        }
    }
    // The filter on the column that left was dropped and named at the first step.
    EXPECT_EQ(table->GetRowSet()->GetHeader().GetColumnCount(), 4);
    std::lock_guard lock(table->GetRowsLock());
    const int price = 3;
    ASSERT_EQ(table->GetRowSet()->GetHeader().GetColumnName(price), "PRICE");
    // A condition on the column that left matches nothing, though its empty
    // cell would pass "less than" as a zero.
    EXPECT_FALSE(table->GetRowSet()->EvaluateCondition(0,
                                                       "3 <\x03"
                                                       "1000\x03",
                                                       true));
    EXPECT_TRUE(table->GetRowSet()->EvaluateCondition(0,
                                                      "1 <\x03"
                                                      "1000\x03",
                                                      true));
}

// A description that names two columns alike: at the next session each
// keeps its own values, the second never read into the first, and neither is
// taken for a column that left.
TEST(TableDataTest, TwoColumnsOfOneNameEachKeepTheirValuesAtTheNextSession)
{
    Services services;
    Journal journal;
    services.journal = &journal;
    const std::string description = "NUM^N^8^1^1^T\nNOTE^First^8^0^0^T\nNOTE^Second^8^0^0^T\n";
    auto table = Table("ORDERS", description, services);
    auto described = Table("ORDERS", description, services);
    table->TakeDescription(*described);
    Merge(*table, "7^7^one^two\n");
    EXPECT_EQ(journal.lines, std::vector<std::string>{});
    std::lock_guard lock(table->GetRowsLock());
    const CTHeader& header = table->GetRowSet()->GetHeader();
    ASSERT_EQ(header.GetColumnCount(), 3);
    EXPECT_FALSE(header.GetColumn(2)->IsDeparted());
    const CTRow* row = table->GetRowSet()->FindRow("7");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetText(1), "one");
    EXPECT_EQ(row->GetText(2), "two");
}

// The user's filter on a column the server no longer sends is dropped with
// a journal line naming it, and the sort on it too.
TEST(TableDataTest, AFilterAndASortOnAColumnThatLeftAreDroppedAndNamed)
{
    Services services;
    Journal journal;
    services.journal = &journal;
    auto table = Table("ORDERS", "NUM^N^8^1^1^T\nQTY^Q^8^1^0^T\nSIDE^S^1^0^0^T\n", services);
    Merge(*table, "7^7^12^S\n8^8^2^B\n");
    table->SetFilter("1 >\x03"
                     "5\x03");  // QTY > 5
    ASSERT_TRUE(table->SetSortColumns({{1, 0}}));
    journal.lines.clear();
    auto described = Table("ORDERS", "NUM^N^8^1^1^T\nSIDE^S^1^0^0^T\n", services);
    table->TakeDescription(*described);
    EXPECT_EQ(journal.Naming("(QTY)"), 3u) << "the column, its filter and its sort";
    EXPECT_EQ(journal.Naming(W("Фильтр таблицы")), 1u);
    EXPECT_EQ(journal.Naming(W("Сортировка таблицы")), 1u);
    {
        std::lock_guard lock(table->GetRowsLock());
        EXPECT_TRUE(table->GetRowSet()->GetSortColumns().empty());
        int shown = 0;
        table->GetRowSet()->ForEachRow([&](const CTRow& row) { shown += row.GetMark() ? 1 : 0; });
        EXPECT_EQ(shown, 2) << "the filter no longer hides a row";
    }
    // A sort asked for again on it is not taken.
    EXPECT_FALSE(table->SetSortColumns({{1, 1}}));
}
