/*
 * Checks the containers and helpers behind a table: a sorted set of integers, an index that sorts
 * keys while remembering where they came from, and a collection of column items that edit their
 * columns through a host interface. Further checks cover the exception's message formatting and
 * the reading of a field's text from a row. The sorted containers are compared with plain
 * standard-library results, partly on random data from fixed seeds.
 */
#include "zivozarivid/components/core/ObjArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "platform/Cp1251.h"

namespace kestra::components {
namespace {

TEST(TSortedIntVector, FindInsertDelete)
{
    TSortedIntVector v;
    EXPECT_EQ(v.Find(5), 0);
    for (const int x : {7, 1, 3})
        EXPECT_TRUE(v.Insert(x));
    EXPECT_TRUE(v.Insert(5));
    EXPECT_FALSE(v.Insert(3));
    ASSERT_EQ(v.Count(), 4);
    EXPECT_EQ((std::vector<int>{v[0], v[1], v[2], v[3]}), (std::vector<int>{1, 3, 5, 7}));
    // Find gives the first position whose value is not below the one sought, and the count when
    // there is none. 2 and 3 both give 1, so a caller has to compare the element there to know
    // whether the value is present.
    const std::pair<int, int> finds[] = {{8, 4}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {6, 3}, {7, 3}};
    for (const auto& [value, pos] : finds)
        EXPECT_EQ(v.Find(value), pos) << value;
    // Positions outside the vector are ignored, so neither call changes the count.
    v.Delete(-1);
    v.Delete(4);
    EXPECT_EQ(v.Count(), 4);
    v.Delete(1);
    EXPECT_EQ((std::vector<int>{v[0], v[1], v[2]}), (std::vector<int>{1, 5, 7}));
    v.Clear();
    EXPECT_EQ(v.Count(), 0);
    TSortedIntVector one;
    one.Insert(4);
    one.Delete(0);
    EXPECT_EQ(one.Count(), 0);
}

TEST(TSortedIntVector, RandomInsertsAndDeletesMatchASet)
{
    std::mt19937 rng(103);
    TSortedIntVector v;
    // The model is kept sorted and free of duplicates, so its positions can be compared directly
    // with those of the vector.
    std::vector<int> model;
    for (int step = 0; step < 5000; ++step) {
        const int x = static_cast<int>(rng() % 200) - 100;
        // About two steps in three insert. With only 200 possible values, duplicates and refused
        // inserts come up often.
        if (rng() % 3 != 0) {
            const bool fresh = std::find(model.begin(), model.end(), x) == model.end();
            ASSERT_EQ(v.Insert(x), fresh);
            if (fresh) model.insert(std::lower_bound(model.begin(), model.end(), x), x);
        } else if (!model.empty()) {
            const int i = static_cast<int>(rng() % model.size());
            v.Delete(i);
            model.erase(model.begin() + i);
        }
        ASSERT_EQ(v.Find(x), std::lower_bound(model.begin(), model.end(), x) - model.begin());
    }
    ASSERT_EQ(v.Count(), static_cast<int>(model.size()));
    for (int i = 0; i < v.Count(); ++i)
        ASSERT_EQ(v[i], model[static_cast<std::size_t>(i)]);
}

TEST(TVelmorTableIndexes, FillSortsRowObjectsAndNamesTableWithoutOne)
{
    TKestraRow r1, r2, r3;
    const void* rows[] = {&r2, &r3, &r1};
    TVelmorTableIndexes idx;
    // The key is the address of the row object and Index its place in the input, so a sorted entry
    // leads back to its table row.
    idx.Fill(rows, "T");
    ASSERT_EQ(idx.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reinterpret_cast<const void*>(idx[i].Key), rows[idx[i].Index]);
        if (i > 0) {
            EXPECT_LT(idx[i - 1].Key, idx[i].Key);
        }
    }
    idx.Fill({}, "T");
    EXPECT_EQ(idx.Count(), 0);
    const void* withNull[] = {&r1, nullptr};
    try {
        idx.Fill(withNull, "Quotes");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), W("В таблице Quotes не указан Object!!! (TKestraRow*)"));
    }
    // The exception comes after the index has been built: both entries are there, and the null row
    // sorts first with key 0. A caller who catches it finds the new content, not the old.
    EXPECT_EQ(idx.Count(), 2);
    EXPECT_EQ(idx[0].Key, 0);
    EXPECT_EQ(idx[0].Index, 1);
}

TEST(TVelmorTableIndexes, FillFromVectorSortsSignedWithDuplicates)
{
    std::mt19937 rng(7);
    std::vector<int> values(500);
    for (auto& v : values)
        v = static_cast<int>(rng() % 50) - 25;
    TVelmorTableIndexes idx;
    idx.FillFromVector(values);
    std::vector<int> keys, sorted = values;
    // Marks the input positions already met. With equal keys, comparing keys alone would miss an
    // entry that is listed twice in place of another.
    std::vector<bool> seen(values.size());
    for (int i = 0; i < idx.Count(); ++i) {
        keys.push_back(static_cast<int>(idx[i].Key));
        ASSERT_EQ(values[static_cast<std::size_t>(idx[i].Index)], idx[i].Key);
        ASSERT_FALSE(seen[static_cast<std::size_t>(idx[i].Index)]);
        seen[static_cast<std::size_t>(idx[i].Index)] = true;
    }
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);
}

// A table reduced to its column properties. It answers null for an unknown column and records the
// change notices; the map keeps the addresses it hands out valid while columns are added.
class Columns : public IColumnHost {
public:
    std::map<int, TKestraColumnProps> cols;
    std::vector<int> changed;
    TKestraColumnProps* ColumnProps(int index) override
    {
        auto it = cols.find(index);
        return it == cols.end() ? nullptr : &it->second;
    }
    void ColumnPropsChanged(int index) override { changed.push_back(index); }
};

TEST(TKestraColumnCollection, ItemsShowDefaultsAndEditTheirColumn)
{
    Columns table;
    // Merely naming the key creates a column with default properties.
    table.cols[0];
    table.cols[1];
    TKestraColumnCollection coll(&table);
    TKestraColumnItem& first = coll.Add();
    TKestraColumnItem& second = coll.Add();
    EXPECT_TRUE(first.GetVisible() && first.GetStdOrder() && first.GetMovable() && first.GetSizable() &&
                first.GetSortable());
    EXPECT_EQ(first.GetWidth(), 100);
    EXPECT_EQ(first.GetColIndex(), -1);
    EXPECT_EQ(first.GetAlign(), caCenter);
    EXPECT_EQ(first.GetStyle(), csString);
    EXPECT_EQ(first.GetTitle(), "");
    // The item has two separate alignments with different defaults, centre for GetAlign and left
    // for GetColumnAlign.
    EXPECT_EQ(first.GetColumnAlign(), caLeft);
    second.SetWidth(55);
    second.SetStyle(csFixed);
    second.SetTitle(W("Цена"));
    EXPECT_EQ(table.cols[1].Width, 55);
    EXPECT_EQ(table.cols[1].Style, csFixed);
    EXPECT_EQ(second.GetTitle(), W("Цена"));
    // Each of the three setters reports its own change, with the index of the item's column.
    EXPECT_EQ(table.changed, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(first.GetWidth(), 100);
    coll.Delete(0);
    // An item's index is its current place, so the second item becomes number 0 once the first is
    // deleted.
    EXPECT_EQ(coll.Items(0).Index(), 0);
    // The numeric values of these constants are fixed here, so reordering the enumerations fails
    // the test.
    EXPECT_EQ(static_cast<int>(caRight), 1);
    EXPECT_EQ(static_cast<int>(csBOOL), 6);
}

TEST(EInfoTableExcept, PlainAndFormattedMessages)
{
    EXPECT_STREQ(EInfoTableExcept(std::string("bad")).what(), "bad");
    // A std::string can be passed for %s, so the constructor has to turn it into a character
    // pointer before formatting.
    EXPECT_STREQ(EInfoTableExcept("cell %d of %s", 5, std::string("T")).what(), "cell 5 of T");
}

TEST(RowFieldText, FieldTextOrEmpty)
{
    TKestraRow row(3);
    row.Field(1).Attach(std::make_unique<TKestraInt>(77));
    // The leftover text shows that the target is emptied for a field without a value, an index
    // past the row and a null row.
    std::string text = "x";
    RowFieldText(&row, 1, &text);
    EXPECT_EQ(text, "77");
    RowFieldText(&row, 0, &text);
    EXPECT_EQ(text, "");
    text = "x";
    RowFieldText(&row, 9, &text);
    EXPECT_EQ(text, "");
    text = "x";
    RowFieldText(nullptr, 1, &text);
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace kestra::components
