// The open-table dialog's entries: texts made of the group and the table's
// description, the groups' tables and the extra entries.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tablewindows/OpenTablesDlg.h"
#include "terminal/tablewindows/OpenTablesModel.h"
#include "terminal/tablewindows/QuickActionModel.h"

namespace kestra::tablewindows {
namespace {

// Checks how the table list and the groups' definition become dialog entries, from the text of one
// entry up to what OK opens. The fixture holds one row set and one definition;
// BuildOpenTableEntries turns them into entries that carry a text, a kind and a row, and the
// dialog is given the same two objects by pointer. A reload made while the dialog is open
// therefore changes the very rows its entries were built from. The find targets of the quick
// actions are checked apart from this, with a row set of their own.
TEST(OpenTableEntryTextTest, TheGroupWithoutItsNumberThenTheDescription)
{
    // The description stands alone only when both conditions hold. "Торговые итоги" starts like
    // "Торги" but has no " - ", and "Сделки - все" has " - " but starts otherwise, so both still
    // get the group in front.
    struct Case {
        std::string group, description, text;
    } cases[] = {
        {W("1. Торги"), W("Сделки"), W("Торги - Сделки")},
        {W("12. Торги"), W("Сделки"), W("Торги - Сделки")},
        {W("1234. Торги"), W("Сделки"), W("Торги - Сделки")},
        // ". " further in than position 4 is no numbering.
        {W("12345. Торги"), W("Сделки"), W("12345. Торги - Сделки")},
        {W("Торги"), W("Сделки"), W("Торги - Сделки")},
        // The same three first characters and " - " already: the description alone.
        {W("3. Торги"), W("Торговые - итоги"), W("Торговые - итоги")},
        {W("3. Торги"), W("Торговые итоги"), W("Торги - Торговые итоги")},
        {W("3. Торги"), W("Сделки - все"), W("Торги - Сделки - все")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenTableEntryText(c.group, c.description), c.text) << cp1251::ToUtf8(c.group);
}

struct OpenTablesFixture : ::testing::Test {
    OpenTablesFixture()
    {
        // The order of these columns fixes the indexes used below: SetText(0) writes mtes_Name and
        // SetText(1) writes mtes_Description. The other two columns stay unset.
        for (const char* c : {"mtes_Name", "mtes_Description", "mtes_TableFlags", "mtes_OutFields"})
            tables.GetHeader().AddColumn(c, 0, 0, -1);
        // The order matters: a row's position here is the number after the colon in the expected
        // strings, so SECURITIES is 0 and NEWS is 3.
        const std::pair<const char*, std::string> rows[] = {{"SECURITIES", W("Инструменты")},
                                                            {"ALL_DEALS", W("Все сделки")},
                                                            {"SHORDERS", W("Заявки")},
                                                            {"NEWS", W("Новости")}};
        for (const auto& [name, description] : rows) {
            CTRow* row = tables.GetRow(tables.AddRow(name));
            row->SetText(0, name);
            row->SetText(1, description);
        }
        // Untidy on purpose: blanks around names, an empty item and a table that is not listed.
        // The expected entries show the blanks ignored and the other two yielding nothing.
        def.SetEntry(W("1. Торги"), " SECURITIES , ALL_DEALS,,MISSING");
        // ALL_DEALS stands in the first group too, so choosing both groups shows which of them
        // names its entry.
        def.SetEntry(W("2. Мои"), "SHORDERS,ALL_DEALS");
        def.SetEntry(W("9. Прочие"), "NEWS");
    }
    // Flattens each entry to "text#kind:row" in UTF-8, so that one comparison checks text, kind,
    // row and order, and a failure prints readably.
    std::vector<std::string> Texts(const std::vector<std::string>& groups, bool groupEntries = false)
    {
        std::vector<std::string> out;
        for (const OpenTableEntry& e : BuildOpenTableEntries(&def, groups, tables, groupEntries))
            out.push_back(cp1251::ToUtf8(e.text) + "#" + std::to_string(e.Kind()) + ":" + std::to_string(e.Row()));
        return out;
    }
    CTRowSet tables;
    CEnumData def;
};

TEST_F(OpenTablesFixture, EntriesInTableOrderWithTheLaterGroupAndANewSecuritiesWindow)
{
    EXPECT_EQ(OpenTableGroups(&def), (std::vector<std::string>{W("1. Торги"), W("2. Мои"), W("9. Прочие")}));
    EXPECT_EQ(Texts({W("1. Торги")}),
              (std::vector<std::string>{"Торги - Инструменты#0:0", "Торги - Инструменты (Новое окно)#1:0",
                                        "Торги - Все сделки#0:1"}));
    // ALL_DEALS comes once, under the later group, and before SHORDERS although that group lists
    // SHORDERS first: the order is that of the rows, 1 before 2.
    EXPECT_EQ(Texts({W("1. Торги"), W("2. Мои")}),
              (std::vector<std::string>{"Торги - Инструменты#0:0", "Торги - Инструменты (Новое окно)#1:0",
                                        "Мои - Все сделки#0:1", "Мои - Заявки#0:2"}));
    EXPECT_TRUE(Texts({}).empty());
    // Without a definition there are no entries, even with the group entries asked for.
    EXPECT_TRUE(BuildOpenTableEntries(nullptr, {W("1. Торги")}, tables, true).empty());
}

TEST_F(OpenTablesFixture, TheOthersGroupOffersTheGroupPositionsOnlyWithTheRight)
{
    EXPECT_EQ(Texts({W("9. Прочие")}), std::vector<std::string>{"Прочие - Новости#0:3"});
    // The two extra entries carry row 0, which is also the row of SECURITIES. Only their kinds, 17
    // and 33, tell them from a table's entry, so the kind has to be looked at before the row.
    EXPECT_EQ(Texts({W("9. Прочие")}, true),
              (std::vector<std::string>{"Прочие - Новости#0:3", "Прочие - Позиции клиентов по общему счету#17:0",
                                        "Прочие - Суммарные позиции по общим счетам#33:0"}));
}

TEST(QuickActionPairsTest, TheFindTargetsAndColumnPairsOfEachMarket)
{
    struct Case {
        const char* reference;
        unsigned command;
        const char* table;
        // Each pair is the column of the reference row, then the column searched in the target
        // table.
        std::vector<std::pair<std::string, std::string>> columns;
    } cases[] = {
        {"securities",
         33102,
         "SHORDERS",
         {{"etc_secboard", "ETC_SECBOARD"}, {"etc_seccode", "ETC_SECCODE"}, {"etc_shortname", "ETC_SHORTNAME"}}},
        {"securities",
         33104,
         "DEALS_TIME",
         {{"etc_secboard", "ETC_SECBOARD"}, {"etc_seccode", "ETC_SECCODE"}, {"etc_shortname", "ETC_SHORTNAME"}}},
        {"rts_securities",
         33097,
         "ISSUE",
         {{"issueid", "ID"}, {"etc_seccode", "NAME"}, {"etc_shortname", "FULL_NAME"}}},
        {"rts_securities", 33101, "RTSPOSITIONS", {{"etc_shortname", "ACTIVE_NAME"}}},
        {"rts_securities", 33102, "QUOTE", {{"etc_seccode", "ISSUEID"}, {"etc_shortname", "ISSUE_NAME"}}},
        {"fo_secinfo", 33104, "FO_ALL_DEALS", {{"etc_secname", "ETC_SECCODE"}}},
        {"fo_secinfo",
         33097,
         "FO_SECURITIES",
         {{"etc_secboard", "ETC_SECBOARD"}, {"etc_seccode", "ETC_SECCODE"}, {"etc_shortname", "ETC_SHORTNAME"}}},
        {"forts_securities", 33101, "FUTPOSITIONISIN", {{"etc_seccode", "ISIN"}}},
        {"forts_securities", 33102, "FUTORDER", {{"etc_seccode", "ISIN"}}},
    };
    for (const Case& c : cases) {
        const auto target = FindInTableOf(c.reference, c.command);
        // Stops the test here when there is no target, since the next lines dereference it.
        ASSERT_TRUE(target) << c.reference << " " << c.command;
        EXPECT_EQ(target->table, c.table);
        EXPECT_EQ(target->columns, c.columns) << c.table;
    }
    // No target comes back for a reference table without an entry, nor for a command that a known
    // table does not have.
    EXPECT_FALSE(FindInTableOf("boards", 33102));
    EXPECT_FALSE(FindInTableOf("securities", 33106));

    // A reference row without one of the columns: the search uses the others.
    CTRowSet set;
    // etc_shortname is left out, the third column that the "securities" target pairs.
    for (const char* c : {"etc_secboard", "etc_seccode"})
        set.GetHeader().AddColumn(c, 0, 0, -1);
    CTRow* row = set.GetRow(set.AddRow("TQBRKDRE"));
    row->SetText(0, "TQBR");
    row->SetText(1, "KDRE");
    // The values now stand beside the target's column names: the first pair's "etc_secboard" is
    // read from the row and gives ETC_SECBOARD with "TQBR".
    const std::vector<std::pair<std::string, std::string>> pairs{{"ETC_SECBOARD", "TQBR"}, {"ETC_SECCODE", "KDRE"}};
    EXPECT_EQ(FindPairs(*FindInTableOf("securities", 33102), set, *row), pairs);
}

// What the dialog's OK asked for.
struct RecordedActions : OpenTablesActions {
    void CloseTableWindows() override { done.push_back("close"); }
    void ShowTable(const std::string& name) override { done.push_back("show " + name); }
    void OpenCopyWithInstrumentChoice(const std::string& name) override { done.push_back("copy " + name); }
    // This and ShowGroupSums leave no record; the test below chooses only a table's entry.
    bool ChooseGroupAndOpenPositions() override { return true; }
    void ShowGroupSums() override {}
    void Tell(const std::string& text) override { told.push_back(text); }
    std::vector<std::string> done, told;
};

// "tables" is reloaded while the dialog is open: the chosen entries open the
// tables they named, found by name; a table no longer listed is refused with
// a message, and nothing is opened.
TEST_F(OpenTablesFixture, TheDialogOpensTheChosenTablesByNameAfterTablesReloaded)
{
    RecordedActions actions;
    const auto reload = [this](const std::vector<std::pair<const char*, const char*>>& rows) {
        // Held over both the clearing and the refilling, so that a reader taking the same lock
        // never meets a half-filled set. It is released on return, before the test calls OnOK.
        std::lock_guard lock(tables.GetRowsLock());
        tables.Clear();
        for (const auto& [name, description] : rows) {
            CTRow* row = tables.GetRow(tables.AddRow(name));
            row->SetText(0, name);
            row->SetText(1, W(description));
        }
    };
    // Finds the entry by its text, as its place in the list changes with the rows. The text has
    // "Торги" because the second group is not among those chosen when the dialog opens; with it
    // the entry would read "Мои - Все сделки".
    const auto chooseAllDeals = [](CDlgOpenTables& dialog) {
        auto* list = dialog.Control<ui::ListView>(CDlgOpenTables::kTables);
        for (int r = 0; r < list->RowCount(); ++r)
            if (list->Text(r, 0) == W("Торги - Все сделки")) list->SelectRows({r});
    };
    {
        CDlgOpenTables dialog(&def, &tables, false, actions);
        chooseAllDeals(dialog);
        reload({{"NEWS", "Новости"}, {"ALL_DEALS", "Все сделки"}, {"SECURITIES", "Инструменты"}});
        dialog.OnOK();
        EXPECT_EQ(actions.done, std::vector<std::string>{"show ALL_DEALS"});
    }
    // Only the openings are cleared. The messages are kept, so the comparison of told below also
    // shows that the first dialog gave none.
    actions.done.clear();
    {
        // Starts from the rows the first reload left: NEWS 0, ALL_DEALS 1, SECURITIES 2.
        CDlgOpenTables dialog(&def, &tables, false, actions);
        chooseAllDeals(dialog);
        // Row 1, which was ALL_DEALS when chosen, is now SECURITIES. An entry followed by its row
        // number would open the wrong table; the name is no longer found, so nothing opens.
        reload({{"NEWS", "Новости"}, {"SECURITIES", "Инструменты"}});
        dialog.OnOK();
        EXPECT_TRUE(actions.done.empty());
        EXPECT_EQ(actions.told, std::vector<std::string>{OpenTablesGoneText({W("Торги - Все сделки")})});
        // The check before it builds its expected text with the same function, so the wording
        // itself is pinned here.
        EXPECT_EQ(OpenTablesGoneText({W("Торги - Все сделки")}),
                  W("Сервер больше не предлагает таблицы: Торги - Все сделки. Ничего не открыто; выберите таблицы "
                    "снова."));
    }
}

}  // namespace
}  // namespace kestra::tablewindows
