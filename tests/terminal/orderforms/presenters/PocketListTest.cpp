// The pocket as its list shows it: a row for each pocket text, an entry
// read only when one of its row's cells is asked for and read once, and
// each row's key staying with its entry while the pocket is read anew.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/PocketList.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

// The fixed head after the action letter and the kind code: decimals 2,
// face value 1000, exponent -2, lot size 1, created 2009-03-05 09:14:07.
const std::string kHeadRest = " 2     1000-2       12009 3 5 914 7";

// A pocket text: the action letter and kind code, the description, then
// one record per parameter (name, value kind, type text, width, caption,
// value), each ended by 0x03.
std::string Text(const std::string& actionAndKind, const std::string& description,
                 const std::vector<std::pair<std::string, std::string>>& params)
{
    std::string text = actionAndKind + kHeadRest + description + '\x03';
    for (const auto& [name, value] : params)
        text += name + "\t0\t\t12\t\t" + value + '\x03';
    return text;
}

PocketEntry Entry(const std::string& text) { return std::make_shared<const std::string>(text); }

class PocketListTest : public ::testing::Test {
protected:
    orders::test::FakeOrderServices services;
    PocketList list{services};
};

TEST_F(PocketListTest, APocketTextHasARowAndAnyOtherEntryNone)
{
    list.Reset({Entry(Text("NORD", "a", {{"FirmAccount", "A1"}})),
                Entry(Text("NORD", "short", {}).substr(0, 38)),  // shorter than the fixed head
                Entry(Text("XORD", "b", {})),                    // an action letter outside the table
                Entry(Text("NQQQ", "c", {})),                    // a kind code outside the table
                Entry(Text("CORD", "d", {{"FirmAccount", "A4"}}))});
    EXPECT_EQ(list.EntryCount(), 5u);
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.PocketIndex(0), 0u);
    EXPECT_EQ(list.PocketIndex(1), 4u);
    EXPECT_EQ(list.Text(1, 2), "A4");
    EXPECT_EQ(list.Text(2, 2), "") << "no row there";
}

// The columns of a row: "Тип" is the action's and the kind's name, the
// number only for an action other than a new entry, and a kind-13 (RTS)
// entry names its account, comment, client and instrument its own way.
TEST_F(PocketListTest, TheColumnsOfARow)
{
    const std::vector<std::pair<std::string, std::string>> params = {
        {"FirmAccount", "F1"}, {"BrokerRef", "B1"}, {"AccountName", "C1"}, {"SecurityName", "S1"}, {"SettlPair", "P1"},
        {"Memo", "M1"},        {"ExtId", "E1"},     {"IssueName", "I1"},   {"BuySell", "B"},       {"OrderNum", "4711"},
    };
    list.Reset({Entry(Text("NORD", W("Купить 3"), params)), Entry(Text("CORD", "x", params)),
                Entry(Text("NRT ", "y", params))});
    struct Case {
        int row, column;
        std::string text;
    };
    const Case cases[] = {
        {0, 0, W("Ввод - заявка ММВБ")},
        {0, 1, W("Купить 3")},
        {0, 2, "F1"},
        {0, 3, "B1"},
        {0, 4, "C1"},
        {0, 5, "S1"},
        {0, 6, W("Купить")},
        {0, 7, ""},
        {1, 7, "4711"},
        {2, 2, "P1"},
        {2, 3, "M1"},
        {2, 4, "E1"},
        {2, 5, "I1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.Text(c.row, c.column), c.text) << c.row << "," << c.column;
}

TEST_F(PocketListTest, AnEntryIsReadWhenItsRowIsAskedForAndOnlyOnce)
{
    std::vector<PocketEntry> entries;
    for (const char* account : {"A1", "A2", "A3"})
        entries.push_back(Entry(Text("NORD", "d", {{"FirmAccount", account}})));
    list.Reset(entries);
    EXPECT_EQ(list.EntriesRead(), 0u) << "listing read an entry";
    EXPECT_EQ(list.Text(1, 2), "A2");
    EXPECT_EQ(list.EntriesRead(), 1u);
    EXPECT_EQ(list.Text(1, 0), W("Ввод - заявка ММВБ"));
    EXPECT_EQ(list.EntriesRead(), 1u) << "a row's second cell read its entry again";
    EXPECT_EQ(list.Text(2, 2), "A3");
    EXPECT_EQ(list.EntriesRead(), 2u);
    // The same entries listed again: what was read stays read.
    list.Reset(entries);
    EXPECT_EQ(list.Text(1, 2), "A2");
    EXPECT_EQ(list.EntriesRead(), 2u);
}

TEST_F(PocketListTest, EachRowKeepsItsKeyWhileThePocketIsReadAnew)
{
    const PocketEntry a = Entry(Text("NORD", "a", {{"FirmAccount", "A"}}));
    const PocketEntry b = Entry(Text("NORD", "b", {{"FirmAccount", "B"}}));
    const PocketEntry c = Entry(Text("NORD", "c", {{"FirmAccount", "C"}}));
    list.Reset({a, b, c});
    const PocketList::Key ka = list.RowKey(0), kb = list.RowKey(1), kc = list.RowKey(2);
    EXPECT_NE(ka, 0u);
    EXPECT_NE(ka, kb);
    EXPECT_NE(kb, kc);
    EXPECT_NE(ka, kc);

    // An entry removed: it takes its key along, the others keep theirs.
    list.Reset({a, c});
    EXPECT_EQ(list.RowOfKey(ka), 0);
    EXPECT_EQ(list.RowOfKey(kb), -1);
    EXPECT_EQ(list.RowOfKey(kc), 1);

    // The pocket read back from the settings (new entries of the same
    // texts) in another order, with an entry before them.
    const PocketEntry d = Entry(Text("NORD", "d", {{"FirmAccount", "D"}}));
    list.Reset({d, Entry(*c), Entry(*a)});
    EXPECT_EQ(list.RowOfKey(kc), 1);
    EXPECT_EQ(list.RowOfKey(ka), 2);
    EXPECT_EQ(list.Text(1, 2), "C");
    const PocketList::Key kd = list.RowKey(0);
    EXPECT_NE(kd, ka);
    EXPECT_NE(kd, kb);
    EXPECT_NE(kd, kc);

    // Appended entries: new keys, the others keep theirs.
    list.Append({b});
    EXPECT_EQ(list.EntryCount(), 4u);
    ASSERT_EQ(list.RowCount(), 4);
    EXPECT_EQ(list.PocketIndex(3), 3u);
    EXPECT_NE(list.RowKey(3), kb) << "an entry appended took the key of one that left";
    EXPECT_EQ(list.RowOfKey(list.RowKey(3)), 3);
    EXPECT_EQ(list.RowOfKey(kd), 0);
    EXPECT_EQ(list.RowOfKey(ka), 2);
}

// Two entries of one text are two entries: the one that stays keeps its own
// key, never its twin's; read back anew, the text's first key left goes first.
TEST_F(PocketListTest, TwinEntriesKeepTheirOwnKeys)
{
    const std::string text = Text("NORD", "twin", {{"FirmAccount", "T"}});
    const PocketEntry first = Entry(text), second = Entry(text);
    const PocketEntry other = Entry(Text("NORD", "o", {{"FirmAccount", "O"}}));
    list.Reset({first, other, second});
    const PocketList::Key k1 = list.RowKey(0), k2 = list.RowKey(2);
    list.Reset({other, second});
    EXPECT_EQ(list.RowOfKey(k1), -1) << "the twin that left handed its key on";
    EXPECT_EQ(list.RowOfKey(k2), 1);

    list.Reset({Entry(text), Entry(text)});
    EXPECT_EQ(list.RowOfKey(k2), 0);
    EXPECT_EQ(list.RowOfKey(k1), -1);
}

}  // namespace
}  // namespace kestra::orderforms
