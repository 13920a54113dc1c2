// The lists of the order forms as the presenters see them, held to one
// contract on the real list of a form and on the fake the presenter tests
// use: the same cases run on both. A list filled holds no choice until the
// program settles one by key (the toolkit's own list would take its first
// entry as soon as one is added); a position it does not have chooses
// nothing; a list filled again finds its choice by key or holds none.
#include <gtest/gtest.h>

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"

namespace kestra::orderforms {
namespace {

constexpr int kList = 1355;

// A form with one list, as the order forms have many.
class OneListForm : public OrderFormWidget {
public:
    explicit OneListForm(IOrderFormHost& host) : OrderFormWidget(0, host) { AddCombo(kList, 0, 1); }
};

// The real list: a form's own, through the view the presenters are given.
struct RealList {
    test::FakeHost host;
    OneListForm form{host};
    IOrderFormView& View() { return form; }
    // The list takes typing, as a form makes its partner list.
    void TakeTyping()
    {
        auto* combo = form.Control<QComboBox>(kList);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
    }
};

// The fake the presenter tests use.
struct FakeList {
    test::FakeView view;
    IOrderFormView& View() { return view; }
    void TakeTyping() { view.typedLists.insert(kList); }
};

using orders::IOrderCombo;

struct Entry {
    std::string text;
    std::string key;
};

void Fill(IOrderCombo& list, const std::vector<Entry>& entries)
{
    list.Clear();
    int data = 0;
    for (const Entry& e : entries)
        list.AddItem(W(e.text.c_str()), data++, e.key);
}

// Chooses the entry of the key, or none when the list has no such entry.
void ChooseKey(IOrderCombo& list, const std::string& key) { list.Select(orders::FindItemByKey(list, key)); }

const std::vector<Entry> kThree{{"Кедр-Энерго", "TQBRKDRE"}, {"Орион ао", "TQBRORNB"}, {"Облиг 01", "TQOBOB01"}};
const std::vector<Entry> kReordered{{"Облиг 01", "TQOBOB01"}, {"Абрис ао", "TQBRABRS"}, {"Орион ао", "TQBRORNB"}};
const std::vector<Entry> kWithoutOrion{{"Кедр-Энерго", "TQBRKDRE"}, {"Облиг 01", "TQOBOB01"}};

struct Case {
    const char* name;
    std::function<void(IOrderCombo&, IOrderFormView&)> act;
    int selection;      // the list's choice after the steps; -1: none
    const char* key;    // the key of the chosen entry
    const char* shown;  // what the list shows (the view's text of it)
    int count;          // the entries it holds
};

const Case kCases[] = {
    {"a list filled holds no choice", [](IOrderCombo& l, IOrderFormView&) { Fill(l, kThree); }, -1, "", "", 3},
    {"an entry chosen",
     [](IOrderCombo& l, IOrderFormView&) {
         Fill(l, kThree);
         l.Select(1);
     },
     1, "TQBRORNB", "Орион ао", 3},
    {"an entry added after a choice keeps it",
     [](IOrderCombo& l, IOrderFormView&) {
         Fill(l, kThree);
         l.Select(2);
         l.AddItem(W("Абрис ао"), 3, "TQBRABRS");
     },
     2, "TQOBOB01", "Облиг 01", 4},
    {"a position the list does not have chooses nothing",
     [](IOrderCombo& l, IOrderFormView&) {
         Fill(l, kThree);
         l.Select(1);
         l.Select(3);
     },
     -1, "", "", 3},
    {"none chosen again",
     [](IOrderCombo& l, IOrderFormView&) {
         Fill(l, kThree);
         l.Select(0);
         l.Select(-1);
     },
     -1, "", "", 3},
    {"a list cleared holds nothing",
     [](IOrderCombo& l, IOrderFormView&) {
         Fill(l, kThree);
         l.Select(1);
         l.Clear();
     },
     -1, "", "", 0},
    {"a key not there chooses nothing",
     [](IOrderCombo& l, IOrderFormView&) {
         Fill(l, kThree);
         l.Select(0);
         ChooseKey(l, "TQBRABRS");
     },
     -1, "", "", 3},
    {"filled again, the choice there is found by its key",
     [](IOrderCombo& l, IOrderFormView&) {
         Fill(l, kThree);
         ChooseKey(l, "TQBRORNB");
         const std::string held = orders::ChosenKey(l);
         Fill(l, kReordered);
         ChooseKey(l, held);
     },
     2, "TQBRORNB", "Орион ао", 3},
    {"filled again without the choice, none is chosen",
     [](IOrderCombo& l, IOrderFormView&) {
         Fill(l, kThree);
         ChooseKey(l, "TQBRORNB");
         const std::string held = orders::ChosenKey(l);
         Fill(l, kWithoutOrion);
         ChooseKey(l, held);
     },
     -1, "", "", 2},
    {"filled again, nothing settled: no entry is taken for the choice",
     [](IOrderCombo& l, IOrderFormView&) {
         Fill(l, kThree);
         l.Select(1);
         Fill(l, kReordered);
     },
     -1, "", "", 3},
    {"what is entered comes back: the entry of its text",
     [](IOrderCombo& l, IOrderFormView& v) {
         Fill(l, kThree);
         l.Select(1);
         const FormEntries entries = v.Entries({});
         Fill(l, kReordered);
         v.RestoreEntries(entries);
     },
     2, "TQBRORNB", "Орион ао", 3},
    {"what is entered comes back: a text no longer listed leaves the list as it is",
     [](IOrderCombo& l, IOrderFormView& v) {
         Fill(l, kThree);
         l.Select(1);
         const FormEntries entries = v.Entries({});
         Fill(l, kWithoutOrion);
         l.Select(0);
         v.RestoreEntries(entries);
     },
     0, "TQBRKDRE", "Кедр-Энерго", 2},
    {"what is entered comes back: none chosen is none",
     [](IOrderCombo& l, IOrderFormView& v) {
         Fill(l, kThree);
         const FormEntries entries = v.Entries({});
         l.Select(2);
         v.RestoreEntries(entries);
     },
     -1, "", "", 3},
    {"a text written to a list that takes no typing shows nothing",
     [](IOrderCombo& l, IOrderFormView& v) {
         Fill(l, kThree);
         v.SetText(kList, W("Орион ао"));
     },
     -1, "", "", 3},
};

template <class Subject>
class ListContract : public ::testing::Test {
};

using Subjects = ::testing::Types<RealList, FakeList>;
TYPED_TEST_SUITE(ListContract, Subjects);

TYPED_TEST(ListContract, EveryCase)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TypeParam subject;
        IOrderFormView& view = subject.View();
        IOrderCombo& list = view.Combo(kList);
        c.act(list, view);
        EXPECT_EQ(list.Selection(), c.selection);
        EXPECT_EQ(orders::ChosenKey(list), c.key);
        EXPECT_EQ(view.Text(kList), W(c.shown));
        EXPECT_EQ(list.Count(), c.count);
    }
}

// A list that takes typing: what is written to it shows, and is no choice;
// an entry chosen shows that entry; a list filled again shows nothing
// typed, unless what was entered is put back.
const Case kTypedCases[] = {
    {"a text written shows, and chooses nothing",
     [](IOrderCombo& l, IOrderFormView& v) {
         Fill(l, kThree);
         v.SetText(kList, W("Абрис ао"));
     },
     -1, "", "Абрис ао", 3},
    {"an entry chosen after a text written shows the entry",
     [](IOrderCombo& l, IOrderFormView& v) {
         Fill(l, kThree);
         v.SetText(kList, "XYZ");
         l.Select(1);
     },
     1, "TQBRORNB", "Орион ао", 3},
    {"a text written after a choice shows the text",
     [](IOrderCombo& l, IOrderFormView& v) {
         Fill(l, kThree);
         l.Select(1);
         l.Select(-1);
         v.SetText(kList, "XYZ");
     },
     -1, "", "XYZ", 3},
    {"filled again, nothing typed shows",
     [](IOrderCombo& l, IOrderFormView& v) {
         Fill(l, kThree);
         v.SetText(kList, "XYZ");
         Fill(l, kReordered);
     },
     -1, "", "", 3},
    {"what is entered comes back: the text typed",
     [](IOrderCombo& l, IOrderFormView& v) {
         Fill(l, kThree);
         v.SetText(kList, "XYZ");
         const FormEntries entries = v.Entries({});
         Fill(l, kReordered);
         v.RestoreEntries(entries);
     },
     -1, "", "XYZ", 3},
    {"what is entered comes back: the entry chosen",
     [](IOrderCombo& l, IOrderFormView& v) {
         Fill(l, kThree);
         l.Select(1);
         const FormEntries entries = v.Entries({});
         Fill(l, kReordered);
         v.RestoreEntries(entries);
     },
     2, "TQBRORNB", "Орион ао", 3},
};

TYPED_TEST(ListContract, EveryCaseOfAListThatTakesTyping)
{
    for (const Case& c : kTypedCases) {
        SCOPED_TRACE(c.name);
        TypeParam subject;
        subject.TakeTyping();
        IOrderFormView& view = subject.View();
        IOrderCombo& list = view.Combo(kList);
        c.act(list, view);
        EXPECT_EQ(list.Selection(), c.selection);
        EXPECT_EQ(orders::ChosenKey(list), c.key);
        EXPECT_EQ(view.Text(kList), W(c.shown));
        EXPECT_EQ(list.Count(), c.count);
    }
}

// The entries as they were added, whatever is chosen.
TYPED_TEST(ListContract, EntriesKeepTheirTextDataAndKey)
{
    TypeParam subject;
    IOrderCombo& list = subject.View().Combo(kList);
    Fill(list, kThree);
    list.Select(2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.ItemText(i), W(kThree[static_cast<std::size_t>(i)].text.c_str()));
        EXPECT_EQ(list.ItemKey(i), kThree[static_cast<std::size_t>(i)].key);
        EXPECT_EQ(list.ItemData(i), i);
    }
    EXPECT_EQ(orders::FindItemByKey(list, "TQOBOB01"), 2);
    EXPECT_EQ(orders::FindItemByKey(list, ""), -1);
}

}  // namespace
}  // namespace kestra::orderforms
