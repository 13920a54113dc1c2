/*
 * Checks how text update blocks are cut from a buffer and merged into a row set: inserts, partial
 * updates, deletes, snapshots, row numbers, decimals, colours and side labels. A test usually
 * builds a block with Block(), passes it to TableMerge::Apply and compares the rows, the returned
 * list of changed rows and what the hooks recorded. A block is a run of lines split by "^", closed
 * by a line holding \x01 and a line with the update token. The merge works on a row set that the
 * test owns, so the rows must outlive it. Two tests run a reader thread against the merge and
 * depend on the rows lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "platform/Cp1251.h"
#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/TableMerge.h"
#include "terminal/tables/UpdateBlock.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

// The result of ReadUpdateBlock is dropped on purpose of use: a text that stops before its end
// marker still gives a block, which the early-ending test inspects.
UpdateBlock Block(const std::string& text)
{
    CAutoBuffer buffer;
    buffer.Append(text);
    UpdateBlock block;
    ReadUpdateBlock(buffer, block);
    return block;
}

// Reference data keyed as the data store keys it.
class FakeReference : public MergeReference {
public:
    // The first two maps are keyed by BoardCodeKey, forts by the plain ISIN text.
    std::map<std::string, InstrumentSteps> securities, derivatives, forts;
    int micexMarket = 0;
    bool replaceCp = false;
    std::map<std::string, bool> counterpartyBoards;
    int securityClass = 0;
    // Logs the board and code lookups in call order, so a test can prove that a lookup was made
    // once or not at all. It is mutable because the lookups are const. Lookups by ISIN are not
    // logged.
    mutable std::vector<std::string> asked;

    std::optional<InstrumentSteps> FindInstrumentSteps(std::string_view board, std::string_view code,
                                                       bool derivative) const override
    {
        // The code is padded with spaces to twelve places: TQBR and SBER give "TQBRSBER" followed
        // by eight spaces. Keys expected in the tests must carry the same padding.
        const std::string key = BoardCodeKey(board, code);
        asked.push_back((derivative ? "FO:" : "") + key);
        const auto& set = derivative ? derivatives : securities;
        auto it = set.find(key);
        return it == set.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<InstrumentSteps> FindFortsInstrumentSteps(std::string_view isin) const override
    {
        auto it = forts.find(std::string(isin));
        return it == forts.end() ? std::nullopt : std::optional(it->second);
    }
    int GetMicexMarket() const override { return micexMarket; }
    bool ReplaceCounterpartyBuySell() const override { return replaceCp; }
    bool IsCounterpartyRepoBoard(std::string_view board) const override
    {
        return counterpartyBoards.contains(std::string(board));
    }
    // Ignores the row and returns what the test set, so a case picks its class directly.
    int ClassifySecurityRow(const CTRow&) const override { return securityClass; }
};

class RecordingHooks : public MergeHooks {
public:
    // One entry per merged line, in merge order. A key that comes twice in a block gives two
    // entries, the first of them marked new if the row did not exist.
    std::vector<std::pair<std::string, bool>> merged;
    std::vector<ChangedRows> after;
    void OnRowMerged(CTRow& row, bool isNew) override { merged.emplace_back(row.GetKey(), isNew); }
    void AfterMerge(const ChangedRows& rows) override { after.push_back(rows); }
};

// A keyed table of (name, qty, price).
struct KeyedTable {
    // Must stay above merge: members are initialised in the order of declaration, and merge is
    // built on rows.
    CTRowSet rows;
    TableMerge merge{rows, "ORDERS"};
    RecordingHooks hooks;
    KeyedTable()
    {
        // The 0 makes NAME a key column, the -1 of the others does not. With a key column in the
        // header, the first token of a line is the row key and column 0 takes the second token, so
        // K1^SBER^10 puts SBER in NAME and 10 in QTY.
        rows.GetHeader().AddColumn("NAME", 8, kKindText, 0);
        rows.GetHeader().AddColumn("QTY", 8, kKindInteger, -1);
        rows.GetHeader().AddColumn("PRICE", 8, kKindText, -1);
        // Blocks add to the rows already there. In the snapshot mode each block with data would
        // replace them, and the tests of partial updates would have no old values to keep.
        merge.SetClearBeforeUpdate(false);
        // The merge calls back through this address, which points into the same struct, so a
        // KeyedTable must not be copied or moved after it is built.
        merge.SetHooks(&hooks);
    }
    std::string Row(const std::string& key) const
    {
        const CTRow* row = rows.FindRow(key);
        if (!row) return "<none>";
        return row->GetText(0) + "|" + row->GetText(1) + "|" + row->GetText(2);
    }
};

}  // namespace

TEST(UpdateBlockTest, SplitsLinesAndTokensAndTakesOnlyItsBytes)
{
    CAutoBuffer buffer;
    using namespace std::string_literals;
    // The s suffix keeps the embedded \x00, at which a plain C string would end. Three lines come
    // out, "k1^a^^b", " k2 ^*" and "k3": the zero byte ends a line as a line feed does, \r is
    // dropped and the empty line is not counted.
    const std::string mine = "k1^a^^b\r\n\n k2 ^*\x00k3\n\x01\r\n57\n"s;
    buffer.Append(std::string_view(mine.data(), mine.size()));
    buffer.Append("next^block\n\x01\n58\n");
    UpdateBlock block;
    ASSERT_TRUE(ReadUpdateBlock(buffer, block));
    ASSERT_EQ(block.GetLineCount(), 3);
    EXPECT_EQ(block.GetTokenCount(0), 4);
    // An empty token between two separators keeps its place; dropping it would shift the later
    // values one column to the left.
    EXPECT_EQ(block.GetToken(0, 2), "");
    EXPECT_EQ(block.GetToken(0, 3), "b");
    // Splitting leaves spaces alone. Trimming belongs to the merge, which knows the kind of each
    // column.
    EXPECT_EQ(block.GetToken(1, 0), " k2 ");
    EXPECT_EQ(block.GetToken(2, 0), "k3");
    EXPECT_TRUE(block.IsComplete());
    EXPECT_EQ(block.GetUpdateToken(), "57");
    // The raw bytes come back unchanged, with the \r, the empty line, the end marker and the token
    // line, although the parsed lines leave these out.
    EXPECT_EQ(block.GetBytes(), mine);
    EXPECT_EQ(buffer.View(), "next^block\n\x01\n58\n");

    // The same block object is filled again, and the second read replaces what the first left in
    // it. Once the buffer is empty, the read returns false.
    ASSERT_TRUE(ReadUpdateBlock(buffer, block));
    EXPECT_EQ(block.GetUpdateToken(), "58");
    EXPECT_FALSE(ReadUpdateBlock(buffer, block));
}

TEST(UpdateBlockTest, AnswerEndingEarlyLeavesTheBlockIncomplete)
{
    UpdateBlock block = Block("a^1\nb^2");
    // Lines received before the break are still readable; just the completeness flag tells that
    // the end did not arrive.
    EXPECT_EQ(block.GetLineCount(), 2);
    EXPECT_FALSE(block.IsComplete());
    // The end marker alone is not enough: the token line must follow it before the block counts as
    // complete.
    block = Block("a^1\n\x01\n");
    EXPECT_FALSE(block.IsComplete());
}

TEST(TableMergeTest, KeyedInsertUpdateStarAndDelete)
{
    KeyedTable t;
    // No block and no options: nothing to merge, so the result reports no change.
    auto r = t.merge.Apply(nullptr);
    EXPECT_FALSE(r.changed);
    UpdateBlock b = Block("K1^SBER^10^1.5\nK2^GAZP^20^2\n\x01\n1\n");
    r = t.merge.Apply(&b);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(t.rows.GetCount(), 2);
    EXPECT_EQ(t.Row("K1"), "SBER|10|1.5");
    // Each entry pairs a row index with whether the row was new.
    EXPECT_EQ(r.rows, (ChangedRows{{0, true}, {1, true}}));

    // "*" keeps a field; missing trailing tokens keep the rest; extra ones are ignored.
    b = Block("K1^*^15\nK2^*^*^3^extra^more\n\x01\n2\n");
    r = t.merge.Apply(&b);
    EXPECT_EQ(t.Row("K1"), "SBER|15|1.5");
    EXPECT_EQ(t.Row("K2"), "GAZP|20|3");
    EXPECT_EQ(r.rows, (ChangedRows{{0, false}, {1, false}}));

    // "###" deletes; the row merged before it in the block moves down.
    b = Block("K2^*^21\nK1^###\n\x01\n3\n");
    r = t.merge.Apply(&b);
    EXPECT_EQ(t.rows.GetCount(), 1);
    EXPECT_EQ(t.Row("K1"), "<none>");
    EXPECT_EQ(t.Row("K2"), "GAZP|21|3");
    // K2 stood at index 1 when its line was merged. Taking K1 out of index 0 brings K2 to 0, and
    // the reported index must follow, or a reader of the list would address a row past the end.
    // The deleted row has no entry.
    EXPECT_EQ(r.rows, (ChangedRows{{0, false}}));
    // AfterMerge gets the same corrected list that Apply returns.
    EXPECT_EQ(t.hooks.after.back(), r.rows);
}

TEST(TableMergeTest, StarEverywhereStillHighlightsAndCallsTheHooks)
{
    KeyedTable t;
    t.merge.GetColours().newRow = 0x123456;
    UpdateBlock b = Block("K1^SBER^10^1\n\x01\n1\n");
    t.merge.Apply(&b);
    CTRow* row = t.rows.FindRow("K1");
    // The highlight, the changed flags and the hook log are wiped, so whatever is found below was
    // put there by the second block. The row pointer stays good because this table is merged in
    // place.
    row->SetForeHighlight(CTRow::kNoColour);
    t.rows.SetChangedAll(false);
    t.hooks.merged.clear();
    b = Block("K1^*^*^*\n\x01\n2\n");
    t.merge.Apply(&b);
    EXPECT_EQ(t.Row("K1"), "SBER|10|1");
    // The newRow colour is given to a merged row even when the row is an old one and none of its
    // values changed.
    EXPECT_EQ(row->GetForeHighlight(), 0x123456);
    EXPECT_EQ(t.hooks.merged, (std::vector<std::pair<std::string, bool>>{{"K1", false}}));
}

TEST(TableMergeTest, DeleteOfAnUnknownKeyChangesNothing)
{
    KeyedTable t;
    UpdateBlock b = Block("K1^SBER^10^1\n\x01\n1\n");
    t.merge.Apply(&b);
    // The delete mark has to be seen before a row is made for the key; otherwise K9 would be
    // inserted first.
    b = Block("K9^###\n\x01\n2\n");
    const auto r = t.merge.Apply(&b);
    EXPECT_EQ(t.rows.GetCount(), 1);
    EXPECT_EQ(t.Row("K9"), "<none>");
    EXPECT_TRUE(r.rows.empty());
    // The line still counts as data although it had no effect.
    EXPECT_EQ(r.dataLines, 1);
}

TEST(TableMergeTest, UnkeyedRowsAppendUnderTheRowSequence)
{
    CTRowSet rows;
    // Without a key column the tokens start at column 0, so no leading key is expected in a line.
    rows.GetHeader().AddColumn("ETC_TIME", 6, kKindTime, -1);
    rows.GetHeader().AddColumn("ETC_DATE", 10, kKindText, -1);
    TableMerge merge(rows, "TRADES");
    merge.SetClearBeforeUpdate(false);
    // The second line has an empty time and "###" as its date, the place where a keyed table would
    // read a delete.
    UpdateBlock b = Block("123456^12.12.2024\n^###\n\x01\n1\n");
    merge.Apply(&b);
    // A second block carries the numbering on: its row becomes number 2. Starting again at 0 would
    // give two rows the same key.
    b = Block("1^x\n\x01\n2\n");
    merge.Apply(&b);
    ASSERT_EQ(rows.GetCount(), 3);
    EXPECT_EQ(rows.GetKeyText(0), "       0");
    EXPECT_EQ(rows.GetKeyText(1), "       1");
    EXPECT_EQ(rows.GetKeyText(2), "       2");
    // Unkeyed rows are never deleted: "###" is a value there.
    EXPECT_EQ(rows.GetRow(1)->GetText(1), "###");
    EXPECT_EQ(rows.GetRow(0)->GetText(0), "123456");
    // The sequence holds the next number to hand out, here 3 after rows 0, 1 and 2.
    EXPECT_EQ(merge.GetRowSequence(), 3u);
}

// Rows of a table without key columns are numbered in hexadecimal, upper
// case, right-aligned in eight places, whether a snapshot brings them or a
// line-by-line merge.
TEST(TableMergeTest, UnkeyedRowNumbersAreHexadecimal)
{
    // Runs the same check on both ways into the table, the line-by-line merge first and then the
    // snapshot load.
    for (const bool snapshot : {false, true}) {
        CTRowSet rows;
        rows.GetHeader().AddColumn("N", 4, kKindText, -1);
        TableMerge merge(rows, "TRADES");
        merge.SetClearBeforeUpdate(snapshot);
        std::string text;
        // Twenty-seven rows reach number 26, which is 1A. That covers the step from 9 to A, the
        // carry from F to 10 and a two-digit number with a letter.
        for (int i = 0; i < 27; ++i)
            text += "x\n";
        UpdateBlock b = Block(text + "\x01\n1\n");
        merge.Apply(&b);
        ASSERT_EQ(rows.GetCount(), 27);
        const std::pair<int, const char*> keys[] = {
            {0, "       0"}, {9, "       9"}, {10, "       A"}, {15, "       F"}, {16, "      10"}, {26, "      1A"},
        };
        for (const auto& [index, key] : keys)
            EXPECT_EQ(rows.GetKeyText(index), key) << "snapshot " << snapshot;
        // The generated key must also be found by lookup, not just be shown by the row.
        EXPECT_EQ(rows.FindRowIndex("      1A"), 26);
    }
}

// Tokens are stored cleaned by their column's kind, the usual ones and those
// the cleaning changes alike, by a new row and by an update.
TEST(TableMergeTest, TokensAreStoredCleanedByTheColumnKind)
{
    CTRowSet rows;
    rows.GetHeader().AddColumn("CODE", 8, kKindText, 0);
    rows.GetHeader().AddColumn("QTY", 8, kKindInteger, -1);
    rows.GetHeader().AddColumn("PRICE", 8, kKindPrice, -1);
    rows.GetHeader().AddColumn("TIME", 6, kKindTime, -1);
    rows.GetHeader().AddColumn("DATE", 8, kKindDate, -1);
    rows.GetHeader().AddColumn("NOTE", 8, kKindText, -1);
    TableMerge merge(rows, "ORDERS");
    merge.SetClearBeforeUpdate(false);
    auto cells = [&] {
        const CTRow* row = rows.FindRow("K1");
        std::string out;
        for (int c = 0; c < 6; ++c)
            out.append(row->GetText(c)).append("|");
        return out;
    };
    // The lines build on each other: the first makes the row, the others update it. An integer
    // loses spaces and leading zeros, and 0 is stored as empty, but "-05" stays as it came. A
    // price ".50" gains its zero, and "000.5" becomes "0.5". Time 1234 is padded to 001234, and
    // the incomplete date 2024 turns into eight zeros. Text loses the blanks and tab at its end
    // but keeps a leading space. The empty last token of the fourth line clears NOTE.
    const std::pair<const char*, const char*> cases[] = {
        {"K1^SBER^12^1.5^093005^20240102^ok", "SBER|12|1.5|093005|20240102|ok|"},
        {"K1^SBER  ^ 0012 ^.50^1234^2024^ab  ", "SBER|12|0.50|001234|00000000|ab|"},
        {"K1^*^0^000.5^*^*^ x", "SBER||0.5|001234|00000000| x|"},
        {"K1^A\t^-05^-1.5^123456^20241231^", "A|-05|-1.5|123456|20241231||"},
    };
    for (const auto& [line, stored] : cases) {
        UpdateBlock b = Block(std::string(line) + "\n\x01\n1\n");
        merge.Apply(&b);
        EXPECT_EQ(cells(), stored) << line;
    }
}

TEST(TableMergeTest, AValueReplacesTheOldOneWhateverBothLengths)
{
    // Every pair of lengths up to 20, the same included, over a value whose
    // every byte differs from the new one's.
    KeyedTable t;
    // Yields a run of letters, for example text(3, 'a') is "abc" and text(3, 'A') is "ABC". Up to
    // length 20 the two runs stay in lower and upper case, so a byte left over from the old value
    // shows up at once.
    const auto text = [](size_t n, char first) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += static_cast<char>(first + static_cast<char>(i));
        return s;
    };
    for (size_t before = 0; before <= 20; ++before) {
        for (size_t after = 0; after <= 20; ++after) {
            const std::string old = text(before, 'a');
            const std::string now = text(after, 'A');
            // At length 0 the line is "K1^", whose empty token clears the name, where "*" would
            // keep it. The longest value has 20 characters and must come back whole, although the
            // column was added with 8.
            UpdateBlock b = Block("K1^" + old + "\n\x01\n1\n");
            t.merge.Apply(&b);
            b = Block("K1^" + now + "\n\x01\n2\n");
            t.merge.Apply(&b);
            EXPECT_EQ(t.rows.FindRow("K1")->GetText(0), now) << before << " then " << after;
        }
    }
}

TEST(TableMergeTest, BlockOf250LinesAsksForAnotherPoll)
{
    // One below the limit, the limit itself and one above: 249 lines are not large, 250 and 251
    // are.
    for (int lines : {249, 250, 251}) {
        KeyedTable t;
        std::string text;
        for (int i = 0; i < lines; ++i) {
            const std::string n = std::to_string(i);
            text.append("K").append(n).append("^n^").append(n).append("\n");
        }
        text += "\n\n\x01\n9\n";  // empty lines do not count
        UpdateBlock b = Block(text);
        const auto r = t.merge.Apply(&b);
        EXPECT_EQ(r.IsLarge(), lines >= 250) << lines;
        EXPECT_EQ(t.rows.GetCount(), lines);
        EXPECT_EQ(static_cast<int>(r.rows.size()), lines);
    }
}

TEST(TableMergeTest, SnapshotTableIsReplacedOnlyByABlockWithData)
{
    KeyedTable t;
    // From here a block with data replaces the whole table instead of adding to it.
    t.merge.SetClearBeforeUpdate(true);
    UpdateBlock b = Block("K1^a^1\nK2^b^2\n\x01\n1\n");
    t.merge.Apply(&b);
    ASSERT_EQ(t.rows.GetCount(), 2);

    // A block with an end marker and token but no lines means that nothing is new. Clearing on it
    // would blank a table whose data still holds.
    b = Block("\x01\n2\n");
    auto r = t.merge.Apply(&b);
    EXPECT_EQ(t.rows.GetCount(), 2);
    EXPECT_FALSE(r.changed);
    r = t.merge.Apply(nullptr);
    EXPECT_EQ(t.rows.GetCount(), 2);

    b = Block("K3^c^3\n\x01\n3\n");
    r = t.merge.Apply(&b);
    EXPECT_EQ(t.rows.GetCount(), 1);
    // The line ends after the quantity. A new row has no old value to keep, so its price is empty.
    EXPECT_EQ(t.Row("K3"), "c|3|");
    // K3 is reported at index 0 and as new, since the rows of the first block are gone.
    EXPECT_EQ(r.rows, (ChangedRows{{0, true}}));
}

// A snapshot block into the emptied table ends as the same block merged line
// by line into an empty table: rows, their order, what the merge reports and
// what the hooks saw, with repeated keys and deletes in the block too.
TEST(TableMergeTest, SnapshotLoadEndsAsALineByLineMerge)
{
    // In turn: distinct keys out of order, with a "*" in a new row and a short line; a key that
    // comes again with a partial update; a key deleted by the block that brought it; and a single
    // row.
    const std::vector<std::string> blocks = {
        "K3^c^3^1\nK1^a^1^2\nK2^b^*^3\nK20^x\n",
        "K3^c^3\nK1^a^1\nK3^*^4^9\n",
        "K3^c^3\nK1^a^1\nK3^###\nK4^d^4\n",
        "K9^z^9\n",
    };
    auto dump = [](const KeyedTable& t) {
        std::string out;
        t.rows.ForEachSortedRow(0, [&](const CTRow& row) {
            out += row.GetKey() + "=" + row.GetText(0) + "|" + row.GetText(1) + "|" + row.GetText(2) + ";";
            return true;
        });
        return out;
    };
    for (const std::string& text : blocks) {
        KeyedTable snapshot, lines;
        snapshot.merge.SetClearBeforeUpdate(true);
        // Both tables get the same sort order while still empty, so comparing the dumps also
        // checks that the order was kept up during the merge.
        snapshot.rows.RebuildSortIndex({{1, 0}});
        lines.rows.RebuildSortIndex({{1, 0}});
        UpdateBlock old = Block("K7^old^7\n\x01\n1\n");
        snapshot.merge.Apply(&old);
        // Forgets the merge of K7, which the line-by-line table never had. K7 itself stays in the
        // rows and must vanish with the snapshot.
        snapshot.hooks.merged.clear();
        UpdateBlock b = Block(text + "\x01\n2\n");
        const auto fromSnapshot = snapshot.merge.Apply(&b);
        // The same block is merged a second time: Apply reads it without using it up.
        const auto fromLines = lines.merge.Apply(&b);
        EXPECT_EQ(dump(snapshot), dump(lines)) << text;
        EXPECT_EQ(fromSnapshot.rows, fromLines.rows) << text;
        EXPECT_EQ(snapshot.hooks.merged, lines.hooks.merged) << text;
        EXPECT_EQ(snapshot.rows.GetCount(), lines.rows.GetCount()) << text;
    }
}

// A painting thread must see a snapshot table either as it was or as the
// whole new block made it: never emptied, never partly refilled, never old and
// new rows mixed.
TEST(TableMergeTest, PaintNeverSeesASnapshotHalfRefilled)
{
    // Twenty times the lines of one lock hold, so a merge that let go of the lock between such
    // portions would give the painter many chances to see an unfinished table.
    constexpr int kRows = 20 * TableMerge::kLinesPerLockHold;
    KeyedTable t;
    t.merge.SetClearBeforeUpdate(true);
    // Each round sends the same keys with its own number in NAME, so rows of two rounds seen
    // together differ in column 0.
    auto round = [&](int n) {
        std::string text;
        for (int i = 0; i < kRows; ++i)
            text.append("K").append(std::to_string(i)).append("^r").append(std::to_string(n)).append("^1\n");
        text += "\x01\n1\n";
        UpdateBlock b = Block(text);
        t.merge.Apply(&b);
    };
    // Fills the table before the painter starts; an empty first look would be counted as wrong.
    round(0);
    std::atomic<bool> done{false};
    std::atomic<int> looks{0}, wrongCount{0}, mixed{0};
    std::thread painter([&] {
        while (!done.load()) {
            // Held over both the count and the walk through the rows, so that they describe the
            // same moment.
            std::lock_guard lock(t.rows.GetRowsLock());
            // Raised after the lock is taken, so a changed value tells the main thread that the
            // painter really got in.
            ++looks;
            if (t.rows.GetCount() != kRows) ++wrongCount;
            const std::string first = t.rows.GetCount() > 0 ? t.rows.GetRow(0)->GetText(0) : "";
            t.rows.ForEachRow([&](const CTRow& row) {
                if (row.GetText(0) != first) ++mixed;
            });
        }
    });
    // Each block starts only once the painter has looked again, so the painter
    // keeps asking for the lock while the blocks merge.
    for (int n = 1; n <= 30; ++n) {
        const int seen = looks.load();
        while (looks.load() == seen)
            std::this_thread::yield();
        round(n);
    }
    // Must come before the join, or the painter would loop for ever.
    done = true;
    painter.join();
    EXPECT_EQ(wrongCount.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(t.Row("K7"), "r30|1|");
}

// A refill (the block after an accepted open or a refresh in full, which
// starts the table empty) replaces the rows in one hold of the rows lock: a
// painting thread that comes to wait while the refill merges next sees every
// row of the new block, each with its values, never the table emptied or
// partly refilled, whether the block goes in at once or line by line (a key
// twice). The merge is held at its first merged row until the reader waits.
TEST(TableMergeTest, APaintWaitingDuringARefillSeesTheWholeNewTable)
{
    constexpr int kRows = 3 * TableMerge::kLinesPerLockHold;
    const auto lines = [](const std::string& price) {
        std::string text;
        for (int i = 0; i < kRows; ++i)
            text.append("K").append(std::to_string(i)).append("^n^1^").append(price).append("\n");
        return text;
    };
    const std::string end = "\x01\n2\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {{"distinct keys", lines("new") + end}, {"a key twice", "K0^n^1^old\n" + lines("new") + end}};
    // In the second case K0 comes first with the price "old" and again with "new". The later line
    // must win, and the row count must not grow.
    for (const auto& [name, refill] : cases) {
        SCOPED_TRACE(name);
        // Held at its first merged row until a reader waits for the lock.
        struct Gate : MergeHooks {
            CTRowSet* rows = nullptr;
            // armed is set by the test thread just before the refill, entered by the merging
            // thread once it stands in the hook.
            std::atomic<bool> armed{false}, entered{false};
            void OnRowMerged(CTRow&, bool) override
            {
                // exchange lets one call through per arming: the first load, made unarmed, passes
                // straight by, and so do the rows after the first in the refill.
                if (!armed.exchange(false)) return;
                entered = true;
                // Ends when another thread is queued for the rows lock. That can happen only while
                // the merge holds the lock here; if hooks ran without it, the reader would not
                // wait and this loop would not end.
                while (rows->GetRowsLock().Waiting() == 0)
                    std::this_thread::yield();
            }
            void AfterMerge(const ChangedRows&) override {}
        } gate;
        KeyedTable t;
        gate.rows = &t.rows;
        t.merge.SetHooks(&gate);
        UpdateBlock before = Block(lines("old") + "\x01\n1\n");
        t.merge.Apply(&before);
        ASSERT_EQ(t.rows.GetCount(), kRows);

        UpdateBlock block = Block(refill);
        gate.armed = true;
        // KeyedTable merges in place, so the emptying comes from resetRows alone.
        std::thread merging([&] { t.merge.Apply(&block, {.resetRows = true, .revived = false}); });
        // The reader asks for the lock only after the merge has reached its first row. Asking
        // earlier could let it in before the refill, where it would rightly see the old prices.
        while (!gate.entered.load())
            std::this_thread::yield();
        int seen = 0;
        std::string prices;
        {
            std::lock_guard paint(t.rows.GetRowsLock());
            seen = t.rows.GetCount();
            t.rows.ForEachSortedRow(0, [&](const CTRow& row) {
                // Collects the offending rows instead of failing here, so the lock is released and
                // the thread joined before anything is judged.
                if (row.GetText(2) != "new") prices += row.GetKey() + "=[" + row.GetText(2) + "] ";
                return true;
            });
        }
        merging.join();
        EXPECT_EQ(seen, kRows) << "the paint saw the table emptied or partly refilled";
        EXPECT_EQ(prices, "") << "rows without the new block's values";
        EXPECT_EQ(t.rows.GetCount(), kRows);
        EXPECT_EQ(t.Row("K0"), "n|1|new");
    }
}

TEST(TableMergeTest, ResetAndRevivedActEvenWithoutABlock)
{
    KeyedTable t;
    UpdateBlock b = Block("K1^a^1\n\x01\n1\n");
    t.merge.Apply(&b);
    // Clears the marks left by the first block, so those found below come from the revival.
    t.rows.SetChangedAll(false);
    t.rows.GetHeader().SetChanged(false);

    auto r = t.merge.Apply(nullptr, {.resetRows = false, .revived = true});
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(t.rows.GetHeader().IsChanged());
    EXPECT_TRUE(t.rows.GetRow(0)->IsChanged());
    // One call for the first block and one for the revival, so AfterMerge runs even without a
    // block.
    EXPECT_EQ(t.hooks.after.size(), 2u);

    r = t.merge.Apply(nullptr, {.resetRows = true, .revived = false});
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(t.rows.GetCount(), 0);
}

TEST(TableMergeTest, TableWithoutColumnsTakesNothing)
{
    CTRowSet rows;
    TableMerge merge(rows, "X");
    UpdateBlock b = Block("a^b\n\x01\n1\n");
    const auto r = merge.Apply(&b);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(rows.GetCount(), 0);
}

namespace {

// rows and reference stand above merge and are therefore destroyed after it, which matters because
// merge is given the address of reference.
struct SecuritiesTable {
    CTRowSet rows;
    FakeReference reference;
    TableMerge merge;
    explicit SecuritiesTable(const char* name, bool boardAndCode = true) : merge(rows, name)
    {
        CTHeader& h = rows.GetHeader();
        // The second layout has neither board nor code, so its steps can only be looked up by
        // ISIN.
        if (boardAndCode) {
            h.AddColumn("ETC_SECBOARD", 4, kKindText, 0);
            h.AddColumn("ETC_SECCODE", 12, kKindText, 0);
        } else {
            h.AddColumn("ISIN", 12, kKindText, 0);
        }
        h.AddColumn("ETC_DECIMALS", 2, kKindInteger, -1);
        h.AddColumn("ETC_MINSTEP", 4, kKindInteger, -1);
        h.AddColumn("ETC_LAST", 10, kKindPrice, -1);
        merge.SetClearBeforeUpdate(false);
        merge.SetReference(&reference);
        // The pairs are decimals and minimum step. They differ from the values sent in the test
        // lines, so a result shows whether it came from here or from the line.
        reference.securities[BoardCodeKey("TQBR", "SBER")] = {3, 5};
        reference.derivatives[BoardCodeKey("SPBF", "RIZ4")] = {0, 10};
        reference.forts["RU000A0JX0J2"] = {4, 1};
    }
};

}  // namespace

TEST(TableMergeTest, NewRowDecimalsComeFromTheReference)
{
    SecuritiesTable t("SECURITIES");
    // The line's own ETC_DECIMALS does not win over the reference for a new row.
    UpdateBlock b = Block("TQBRSBER        ^TQBR^SBER^2^1^12340\n\x01\n1\n");
    t.merge.Apply(&b);
    CTRow* row = t.rows.FindRow("TQBRSBER        ");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->GetDecimals(), 3);
    EXPECT_EQ(row->GetMinStep(), 5);
    // The stored 12340 is shown with three decimals, hence 12.340.
    EXPECT_EQ(row->GetDisplayText(4), "12.340");
    // An existing row takes ETC_DECIMALS as it comes.
    b = Block("TQBRSBER        ^*^*^1\n\x01\n2\n");
    t.merge.Apply(&b);
    EXPECT_EQ(row->GetDecimals(), 1);
    // A single lookup, made for the new row; the update did not ask again.
    EXPECT_EQ(t.reference.asked, (std::vector<std::string>{"TQBRSBER        "}));
}

TEST(TableMergeTest, DerivativesIsinAndOwnFieldsGiveDecimals)
{
    SecuritiesTable fo("FO_SECURITIES");
    UpdateBlock b = Block("k^SPBF^RIZ4^2^1^100\n\x01\n1\n");
    fo.merge.Apply(&b);
    EXPECT_EQ(fo.rows.FindRow("k")->GetDecimals(), 0);
    EXPECT_EQ(fo.rows.FindRow("k")->GetMinStep(), 10);
    // The table has the same columns as SECURITIES, so its name alone turns the lookup to
    // derivatives. The search key is built from the board and code columns, not from the row key
    // "k".
    EXPECT_EQ(fo.reference.asked, (std::vector<std::string>{"FO:SPBF" + std::string("RIZ4        ")}));

    SecuritiesTable isin("FORTS_TABLE", false);
    b = Block("k^RU000A0JX0J2^2^7^1\n\x01\n1\n");
    isin.merge.Apply(&b);
    // The 4 comes from the ISIN entry, not the 2 sent in the line.
    EXPECT_EQ(isin.rows.FindRow("k")->GetDecimals(), 4);

    CTRowSet rows;
    rows.GetHeader().AddColumn("ID", 4, kKindText, 0);
    rows.GetHeader().AddColumn("ETC_DECIMALS", 2, kKindInteger, -1);
    rows.GetHeader().AddColumn("ETC_MINSTEP", 4, kKindInteger, -1);
    // With no reference set and no board, code or ISIN column, the row falls back on its own
    // fields, 2 and 25.
    TableMerge own(rows, "QUOTES");
    b = Block("k^x^2^25\n\x01\n1\n");
    own.Apply(&b);
    EXPECT_EQ(rows.FindRow("k")->GetDecimals(), 2);
    EXPECT_EQ(rows.FindRow("k")->GetMinStep(), 25);
}

TEST(TableMergeTest, PriceChangesHighlightUpAndDown)
{
    SecuritiesTable t("SECURITIES");
    t.merge.GetColours().priceUp = 1;
    t.merge.GetColours().priceDown = 2;
    UpdateBlock b = Block("k^TQBR^SBER^*^*^100\n\x01\n1\n");
    t.merge.Apply(&b);
    CTRow* row = t.rows.FindRow("k");
    EXPECT_EQ(row->GetBackHighlight(), CTRow::kNoColour);  // nothing stored before
    // Each case compares with the price left by the one before: 100 to 120 is a rise and gives 1,
    // 120 to 110 a fall and gives 2.
    struct Case {
        const char* last;
        int colour;
    } cases[] = {{"120", 1}, {"110", 2}, {"110", 2}, {"0", 2}, {"50", 2}};
    // "110" again and "0" then "50" (stored 0) leave the last highlight alone.
    for (const Case& c : cases) {
        // The four "*" keep board, code, decimals and step, so the price lands in ETC_LAST.
        b = Block(std::string("k^*^*^*^*^") + c.last + "\n\x01\n2\n");
        t.merge.Apply(&b);
        EXPECT_EQ(row->GetBackHighlight(), c.colour) << c.last;
    }
}

TEST(TableMergeTest, NegativePositionsTakeTheTableColours)
{
    CTRowSet rows;
    rows.GetHeader().AddColumn("ACC", 4, kKindText, 0);
    rows.GetHeader().AddColumn("CURRENTPOS", 10, kKindInteger, -1);
    TableMerge merge(rows, "MembersPositions_X");
    // Merged in place: the second block changes the row the first one made
    // (a snapshot merge would free it and make another).
    merge.SetClearBeforeUpdate(false);
    merge.GetColours().negativeText = 7;
    merge.GetColours().negativeBack = 8;
    UpdateBlock b = Block("a^A^-5\n\x01\n1\n");
    merge.Apply(&b);
    CTRow* row = rows.FindRow("a");
    ASSERT_TRUE(row->GetForeColorRef());
    EXPECT_EQ(*row->GetForeColorRef(), 7);
    EXPECT_EQ(*row->GetBackColorRef(), 8);
    b = Block("a^*^5\n\x01\n2\n");
    merge.Apply(&b);
    // Makes sure the update kept the row object, since the checks below read through the old
    // pointer.
    ASSERT_EQ(rows.FindRow("a"), row);
    // A position that is no longer negative gives up both colours; null means that the row has
    // none of its own.
    EXPECT_EQ(row->GetForeColorRef(), nullptr);
    EXPECT_EQ(row->GetBackColorRef(), nullptr);
}

TEST(TableMergeTest, BuySellRelabelTable)
{
    // With market 0 the board decides. On RPCC, B and S become words for the opposite side (B
    // gives "Продать", sell), or П/К and К/П when replaceCp is on; in that mode trade type X
    // leaves the side as sent, as does board TQBR. With market 2 the security class decides: 1 and
    // 4 are relabelled on TQBR, while class 0, or class 1 with replaceCp off, is not. The market 1
    // case stays unchanged even on RPCC with replaceCp on.
    struct Case {
        int market;
        bool replaceCp;
        const char* board;
        const char* tradeType;
        int securityClass;
        const char* side;
        std::string expected;
    } cases[] = {
        {0, false, "RPCC", "", 0, "B", W("Продать")}, {0, false, "RPCC", "G", 0, "S", W("Купить")},
        {0, true, "RPCC", "I", 0, "B", W("П/К")},     {0, true, "RPCC", "", 0, "S", W("К/П")},
        {0, true, "RPCC", "X", 0, "B", "B"},          {0, true, "TQBR", "", 0, "B", "B"},
        {2, true, "TQBR", "", 1, "B", W("П/К")},      {2, true, "TQBR", "", 4, "S", W("К/П")},
        {2, true, "TQBR", "", 0, "S", "S"},           {2, false, "TQBR", "", 1, "S", "S"},
        {1, true, "RPCC", "", 1, "S", "S"},
    };
    for (const Case& c : cases) {
        CTRowSet rows;
        rows.GetHeader().AddColumn("ETC_SECBOARD", 4, kKindText, -1);
        rows.GetHeader().AddColumn("ETC_BUYSELL", 1, kKindText, -1);
        // The trade type comes after the side in the line, yet the label depends on it, so the
        // side cannot be settled from the tokens read up to that point.
        rows.GetHeader().AddColumn("ETC_TRADETYPE", 1, kKindText, -1);
        FakeReference reference;
        reference.micexMarket = c.market;
        reference.replaceCp = c.replaceCp;
        reference.counterpartyBoards["RPCC"] = true;
        reference.securityClass = c.securityClass;
        TableMerge merge(rows, "DEALS_TIME");
        merge.SetReference(&reference);
        merge.SetBuySellRelabel(true);
        UpdateBlock b = Block(std::string(c.board) + "^" + c.side + "^" + c.tradeType + "\n\x01\n1\n");
        merge.Apply(&b);
        EXPECT_EQ(rows.GetRow(0)->GetText(1), c.expected) << c.market << c.replaceCp << c.board << c.tradeType;
    }
}
