/*
 * Checks that adding rows to a CTRowSet with one AddRows call leaves it as a series of AddRow
 * calls would. The comparing tests fill two sets from the same computed data, one row by row and
 * one in bulk, and compare what Observe reads back. The parameterized test varies sorting, key
 * columns and rows already present, then edits both sets further; the others cover keys that are
 * hard to order and a row built for a different set.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;
using kestra::tables::detail::CompareBytes;

namespace {

struct Shape {
    const char* name;
    bool sorted;
    bool keyed;
    int existing;  // rows in the set before
};

std::string Numbered(char prefix, int n)
{
    std::string text(1, prefix);
    text += std::to_string(n);
    return text;
}

// Everything a reader of the set can see: rows in order, lines, keys, marks.
std::vector<std::string> Observe(const CTRowSet& set)
{
    std::vector<std::string> seen;
    for (int i = 0; i < set.GetCount(); ++i) {
        const CTRow& row = *set.GetRow(i);
        std::string line = set.GetKeyText(i);
        // Sorted position and the row found by key are included because keys repeat: a different
        // order among equals, or a different duplicate found, then shows up as a difference.
        for (const std::string& part :
             {row.GetText(0), row.GetText(1), std::to_string(set.GetSortedPosition(i)),
              std::to_string(set.FindRowIndex(set.GetKeyText(i))), std::string(row.IsChanged() ? "changed" : "-"),
              std::to_string(row.GetDecimals())}) {
            line += '|';
            line += part;
        }
        seen.push_back(line);
    }
    seen.push_back(set.IsChanged() ? "set changed" : "set unchanged");
    return seen;
}

class BulkAdd : public ::testing::TestWithParam<Shape> {
protected:
    static void Prepare(CTRowSet& set, const Shape& shape)
    {
        set.GetHeader().AddColumn("code", 6, kKindText, shape.keyed ? 0 : -1);
        set.GetHeader().AddColumn("qty", 8, kKindInteger, -1);
        set.SetKeyedMode(shape.keyed);
        if (shape.sorted) set.RebuildSortIndex({{1, 0}});
        set.SetChangedAll(false);
    }
    static std::unique_ptr<CTRow> Row(CTRowSet& set, int i)
    {
        auto row = std::make_unique<CTRow>(&set);
        // Few distinct codes and quantities: many equal keys and sort keys.
        row->SetText(0, Numbered('C', (i * 7919) % 13));
        // Gives -4 to 4: for i = 1, 104729 % 9 is 5, so the quantity is 1.
        row->SetText(1, std::to_string((i * 104729) % 9 - 4));
        if (i % 5 == 0) row->SetDecimals(4);
        return row;
    }
};

TEST_P(BulkAdd, GivesWhatAddingOneByOneGives)
{
    const Shape shape = GetParam();
    CTRowSet single, bulk;
    Prepare(single, shape);
    Prepare(bulk, shape);
    for (int i = 0; i < shape.existing; ++i) {
        single.AddRow(Numbered('E', i % 3), Row(single, 1000 + i));
        bulk.AddRow(Numbered('E', i % 3), Row(bulk, 1000 + i));
    }
    std::vector<CTRowSet::NewRow> rows;
    for (int i = 0; i < 200; ++i) {
        const std::string key = Numbered('K', (i * 31) % 17);
        // Rows 7, 57, 107 and 157 come as nullptr, and Observe dereferences each row, so both ways
        // of adding must supply one. Each set gets its own Row, as a row is tied to the set it was
        // built with.
        single.AddRow(key, i % 50 == 7 ? nullptr : Row(single, i));
        rows.push_back({key, i % 50 == 7 ? nullptr : Row(bulk, i)});
    }
    // The result is the row count from before the call: 5 for intoRows, 0 for the other shapes.
    EXPECT_EQ(bulk.AddRows(std::move(rows)), shape.existing);
    EXPECT_EQ(Observe(bulk), Observe(single));

    // And they go on alike.
    for (CTRowSet* set : {&single, &bulk}) {
        set->SetChangedAll(false);
        // 100 lies outside the -4 to 4 that Row gives, so in a sorted set row 3 has to move;
        // UpdateRowKeys follows the text change to pick up the new value.
        set->GetRow(3)->SetText(1, "100");
        set->UpdateRowKeys(3);
        set->DeleteRow(10);
        // K3 is already in use (i = 16 gives 496 % 17 = 3), so this adds one more equal key.
        set->AddRow("K3", nullptr);
    }
    EXPECT_EQ(Observe(bulk), Observe(single));
}

INSTANTIATE_TEST_SUITE_P(Sets, BulkAdd,
                         ::testing::Values(Shape{"plain", false, false, 0}, Shape{"sorted", true, false, 0},
                                           Shape{"keyed", false, true, 0}, Shape{"sortedKeyed", true, true, 0},
                                           Shape{"intoRows", true, false, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys that share a long beginning, differ only far in, differ only in
// length or by zero bytes, and long runs of one key: the bulk order must
// still be the byte order of the keys, equal keys in the order given.
TEST(BulkAdd, KeysAlikeInTheirFirstBytesKeepTheByteOrder)
{
    using namespace std::string_literals;
    // The s suffix keeps zero bytes: "00000000\0"s has nine bytes, where a plain literal would be
    // read as eight. \xFF is negative where char is signed, so comparing plain chars would put it
    // before '0'.
    const std::vector<std::string> shapes = {"00000000000000000012"s,
                                             "0000000000000000001"s,
                                             "00000000000000000011"s,
                                             "000000000000000000"s,
                                             "0000000000000000000"s,
                                             "00000000\0"s,
                                             "00000000"s,
                                             "00000000\0\0"s,
                                             "00000000\x01"s,
                                             "0000000000000000002"s,
                                             "000000000000000000\xFF"s,
                                             "00000000000000000012"s};
    CTRowSet single, bulk;
    for (CTRowSet* set : {&single, &bulk}) {
        set->GetHeader().AddColumn("code", 6, kKindText, -1);
        set->GetHeader().AddColumn("qty", 8, kKindInteger, -1);
    }
    std::vector<CTRowSet::NewRow> rows;
    std::mt19937 rng(5);
    for (int i = 0; i < 400; ++i) {
        // One key in four is the same, making a run of about a hundred.
        const std::string& key = i % 4 == 0 ? shapes[0] : shapes[rng() % shapes.size()];
        auto one = std::make_unique<CTRow>(&single);
        auto other = std::make_unique<CTRow>(&bulk);
        // A distinct text per row makes the order among equal keys visible to Observe.
        one->SetText(0, Numbered('R', i));
        other->SetText(0, Numbered('R', i));
        single.AddRow(key, std::move(one));
        rows.push_back({key, std::move(other)});
    }
    bulk.AddRows(std::move(rows));
    EXPECT_EQ(Observe(bulk), Observe(single));
    // Two sets could agree and both be wrong, so the order is also checked directly. The empty
    // start value sorts above no key, and equal neighbours pass.
    std::string previous;
    for (int line = 0; line < bulk.GetCount(); ++line) {
        const std::string& key = bulk.GetKeyText(bulk.GetSortedRow(line));
        EXPECT_LE(CompareBytes(previous, key), 0) << line;
        previous = key;
    }
}

TEST(BulkAdd, RefusesRowsOfAnotherSet)
{
    CTRowSet set, other;
    std::vector<CTRowSet::NewRow> rows;
    rows.push_back({"a", std::make_unique<CTRow>(&other)});
    // The batch must be refused before the set changes, hence the count of 0 below.
    EXPECT_THROW(set.AddRows(std::move(rows)), std::invalid_argument);
    EXPECT_EQ(set.GetCount(), 0);
}

}  // namespace
