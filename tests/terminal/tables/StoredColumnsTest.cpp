// A window's stored column numbers read through the names they meant
// against a header whose server sends a column fewer, one more or the
// columns in another order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/StoredColumns.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::tables {
namespace {

std::string Term(int column, const std::string& value) { return std::to_string(column) + " = \x03" + value + "\x03"; }

// What a window stored against the header "BOARD CODE NAME LAST BID": a
// sort by LAST down then BID, a filter on NAME, an instrument choice on
// CODE, the database columns CODE NAME LAST BID.
StoredColumns Stored()
{
    StoredColumns s;
    s.names = {"BOARD", "CODE", "NAME", "LAST", "BID"};
    s.sort = {{3, 0}, {4, 1}};
    s.useFilter = true;
    s.filter = Term(2, "Oak");
    s.quickSecurityFilter = Term(1, "OAK") + "&" + Term(0, "TQBR");
    s.exports.adoExportFields = {1, 2, 3, 4};
    return s;
}

struct Header {
    explicit Header(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            header.AddColumn(name, "caption of " + name, 10, kKindText, true, -1);
    }
    CTHeader header;
};

TEST(StoredColumns, EachNumberFollowsItsNameAndWhatLeftIsDroppedAndNamedOnce)
{
    const struct {
        const char* name;
        std::vector<std::string> now;
        std::vector<SSortColInfo> sort;
        std::string filter;
        std::string quick;
        std::vector<int> exported;
        std::vector<std::string> notes;
    } cases[] = {
        {"the same",
         {"BOARD", "CODE", "NAME", "LAST", "BID"},
         {{3, 0}, {4, 1}},
         Term(2, "Oak"),
         Term(1, "OAK") + "&" + Term(0, "TQBR"),
         {1, 2, 3, 4},
         {}},
        {"another order",
         {"LAST", "BID", "NAME", "CODE", "BOARD"},
         {{0, 0}, {1, 1}},
         Term(2, "Oak"),
         Term(3, "OAK") + "&" + Term(4, "TQBR"),
         {3, 2, 0, 1},
         {}},
        {"one more",
         {"BOARD", "STATUS", "CODE", "NAME", "LAST", "BID"},
         {{4, 0}, {5, 1}},
         Term(3, "Oak"),
         Term(2, "OAK") + "&" + Term(0, "TQBR"),
         {2, 3, 4, 5},
         {}},
        {"a column fewer",
         {"BOARD", "CODE", "NAME", "LAST"},
         {{3, 0}},
         Term(2, "Oak"),
         Term(1, "OAK") + "&" + Term(0, "TQBR"),
         {1, 2, 3},
         {W("Сортировка таблицы 'Инструменты' по столбцу BID отменена: сервер больше не передаёт этот столбец"),
          W("Экспорт таблицы 'Инструменты' в базу данных без столбца BID: сервер больше не передаёт этот столбец")}},
        {"the filtered column gone",
         {"BOARD", "CODE", "LAST", "BID"},
         {{2, 0}, {3, 1}},
         "",
         Term(1, "OAK") + "&" + Term(0, "TQBR"),
         {1, 2, 3},
         {W("Фильтр таблицы 'Инструменты' отменён: сервер больше не передаёт столбец NAME"),
          W("Экспорт таблицы 'Инструменты' в базу данных без столбца NAME: сервер больше не передаёт этот столбец")}},
    };
    for (const auto& c : cases) {
        const Header h(c.now);
        std::vector<std::string> notes;
        const StoredColumns now = ReadStoredColumns(Stored(), h.header, W("Инструменты"), notes);
        EXPECT_EQ(now.names, c.now) << c.name;
        EXPECT_EQ(now.sort, c.sort) << c.name;
        EXPECT_EQ(now.filter, c.filter) << c.name;
        EXPECT_EQ(now.useFilter, !c.filter.empty()) << c.name;
        EXPECT_EQ(now.quickSecurityFilter, c.quick) << c.name;
        EXPECT_EQ(now.exports.adoExportFields, c.exported) << c.name;
        EXPECT_EQ(notes, c.notes) << c.name;
    }
}

// A column the server stopped sending this session stays in the header,
// empty: what names it is dropped too, the column named by its caption.
TEST(StoredColumns, AColumnTheServerStoppedSendingIsNamedByItsCaption)
{
    Header h({"BOARD", "CODE", "NAME", "LAST", "BID"});
    h.header.GetColumn(4)->SetDeparted(true);
    std::vector<std::string> notes;
    const StoredColumns now = ReadStoredColumns(Stored(), h.header, "T", notes);
    EXPECT_EQ(now.sort, (std::vector<SSortColInfo>{{3, 0}}));
    EXPECT_EQ(now.exports.adoExportFields, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0],
              W("Сортировка таблицы 'T' по столбцу 'caption of BID' (BID) отменена: сервер больше не передаёт этот "
                "столбец"));
}

// Without names (a window stored before they were kept) the numbers stay
// the header's own; the filter unused is kept as stored.
TEST(StoredColumns, WithoutNamesTheNumbersAreTheHeadersOwn)
{
    StoredColumns stored = Stored();
    stored.names.clear();
    stored.useFilter = false;
    const Header h({"LAST", "BID", "NAME"});
    std::vector<std::string> notes;
    const StoredColumns now = ReadStoredColumns(stored, h.header, "T", notes);
    EXPECT_EQ(now.names, (std::vector<std::string>{"LAST", "BID", "NAME"}));
    EXPECT_EQ(now.sort, stored.sort);
    EXPECT_FALSE(now.useFilter);
    EXPECT_EQ(now.filter, stored.filter);
    EXPECT_EQ(now.quickSecurityFilter, stored.quickSecurityFilter);
    EXPECT_EQ(now.exports.adoExportFields, stored.exports.adoExportFields);
    EXPECT_TRUE(notes.empty());
}

// A filter kept while not in use is read through the names as well, so
// that ticking it on later tests the column it was made on.
TEST(StoredColumns, AFilterKeptOffIsReadThroughTheNamesToo)
{
    StoredColumns stored = Stored();
    stored.useFilter = false;
    const Header h({"NAME", "BOARD", "CODE", "LAST", "BID"});
    std::vector<std::string> notes;
    const StoredColumns now = ReadStoredColumns(stored, h.header, "T", notes);
    EXPECT_FALSE(now.useFilter);
    EXPECT_EQ(now.filter, Term(0, "Oak"));
}

// A header may name two columns alike, or leave two without a name: each
// stored number keeps its place among the columns of its name (the second
// "A" stays the second), and one whose like the server no longer sends is
// dropped and named by the caption it had, never moved to the first.
TEST(StoredColumns, AColumnNamedLikeAnotherKeepsItsPlaceAmongItsLikes)
{
    const struct {
        const char* name;
        std::vector<std::string> stored;
        std::vector<std::string> now;
        std::vector<SSortColInfo> sort;
        std::string filter;
        std::vector<int> exported;
        std::vector<std::string> notes;
    } cases[] = {
        {"named twice, the same", {"A", "B", "A"}, {"A", "B", "A"}, {{2, 1}}, Term(2, "x"), {0, 2}, {}},
        {"named twice, another order", {"A", "B", "A"}, {"B", "A", "A"}, {{2, 1}}, Term(2, "x"), {1, 2}, {}},
        {"named twice, one sent",
         {"A", "B", "A"},
         {"A", "B"},
         {},
         "",
         {0},
         {W("Сортировка таблицы 'T' по столбцу 'the third' (A) отменена: сервер больше не передаёт этот столбец"),
          W("Фильтр таблицы 'T' отменён: сервер больше не передаёт столбец 'the third' (A)"),
          W("Экспорт таблицы 'T' в базу данных без столбца 'the third' (A): сервер больше не передаёт этот столбец")}},
        {"two unnamed, the same", {"", "B", ""}, {"", "B", ""}, {{2, 1}}, Term(2, "x"), {0, 2}, {}},
        {"two unnamed, one more before", {"", "B", ""}, {"C", "", "B", ""}, {{3, 1}}, Term(3, "x"), {1, 3}, {}},
    };
    for (const auto& c : cases) {
        StoredColumns stored;
        stored.names = c.stored;
        stored.captions = {"the first", "the second", "the third"};
        stored.sort = {{2, 1}};
        stored.useFilter = true;
        stored.filter = Term(2, "x");
        stored.exports.adoExportFields = {0, 2};
        const Header h(c.now);
        std::vector<std::string> notes;
        const StoredColumns now = ReadStoredColumns(stored, h.header, "T", notes);
        EXPECT_EQ(now.sort, c.sort) << c.name;
        EXPECT_EQ(now.filter, c.filter) << c.name;
        EXPECT_EQ(now.exports.adoExportFields, c.exported) << c.name;
        EXPECT_EQ(notes, c.notes) << c.name;
    }
}

// A column the server no longer sends at the next start is named by the
// caption the window stored for it; each filter that read it says which
// filter it was.
TEST(StoredColumns, ADepartedColumnIsNamedByItsStoredCaptionAndEachFilterSaysWhichItIs)
{
    StoredColumns stored = Stored();
    stored.captions = {W("Режим"), W("Код"), W("Бумага"), W("Цена"), W("Спрос")};
    stored.quickSecurityFilter = Term(2, "Oak");
    stored.groupFilter = Term(2, "Oak");
    stored.sort = {{3, 0}};
    stored.exports.adoExportFields = {1, 3};
    const Header h({"BOARD", "CODE", "LAST", "BID"});
    std::vector<std::string> notes;
    ReadStoredColumns(stored, h.header, W("Инструменты"), notes);
    EXPECT_EQ(
        notes,
        (std::vector<std::string>{
            W("Фильтр таблицы 'Инструменты' отменён: сервер больше не передаёт столбец 'Бумага' (NAME)"),
            W("Выбор инструментов таблицы 'Инструменты' отменён: сервер больше не передаёт столбец 'Бумага' "
              "(NAME)"),
            W("Фильтр группы таблицы 'Инструменты' отменён: сервер больше не передаёт столбец 'Бумага' (NAME)")}));
}

}  // namespace
}  // namespace kestra::tables
