// The texts that describe a row to the user, per watched table: row titles,
// notice titles, notice bodies with the condition's columns, and the rules
// list's "Данные" text.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/alerts/engine/AlertTexts.h"
#include "tests/terminal/alerts/engine/AlertFakes.h"

namespace {

using namespace kestra::alerts;
using namespace kestra::alerts::test;

// The position of a line here is the column index that condition terms use: 1 is Side and 3 is
// Qty. A row text starts with the row's key, followed by one cell per column, so "17^17^B^SBER^"
// has key 17, number 17, side B, code SBER and an empty quantity.
const std::string kOrderColumns = "ETC_ORDERNO^No^10^0^1^T\nETC_BUYSELL^Side^1^0^0^T\nETC_SECCODE^Code^12^0^0^T\n"
                                  "QTY^Qty^8^1^0^T\n";
// Side twice, a column the table does not have (9), then the empty quantity.
const std::string kTerms = "1 = \x03"
                           "B\x03 & 1 = \x03"
                           "B\x03 & 9 = \x03x\x03 & 3 > \x03"
                           "0\x03";

// Plays the set of open tables for the rules list test: a name that is not in the map gives null,
// which stands for a table that is not open.
class Finder : public kestra::tables::TableFinder {
public:
    std::shared_ptr<CTableProcess> FindTable(std::string_view name) const override
    {
        // The map has plain std::string keys and no lookup by string_view, so the name is copied
        // first.
        const auto it = tables.find(std::string(name));
        return it != tables.end() ? it->second : nullptr;
    }
    std::map<std::string, std::shared_ptr<CTableProcess>> tables;
};

// gtest makes a new fixture object for each test, so a role or a reference set put into the
// context by one test does not reach the next.
struct Texts : ::testing::Test {
    std::shared_ptr<CTableData> Table(const char* name, const std::string& columns, const std::string& rows)
    {
        auto table = MakeTable(name, columns, services);
        Merge(*table, rows);
        return table;
    }
    HookedServices services;
    SpectatorTextContext context;
};

TEST_F(Texts, OrderAndDealTables)
{
    auto orders = Table("SHORDERS", kOrderColumns, "17^17^B^SBER^\n");
    // The columns are the same as for the orders, so the different wording expected below comes
    // from the table's name.
    auto stops = Table("STOPORDERS", kOrderColumns, "5^5^S^GAZP^3\n");
    auto deals = Table("DEALS_TIME", "ETC_TRADENO^No^10^0^1^T\nETC_BUYSELL^Side^1^0^0^T\nETC_SECCODE^Code^12^0^0^T\n",
                       "88^88^B^LKOH\n");

    EXPECT_EQ(SpectatorRowTitle(*orders, 0, context), W("№17 - B SBER"));
    EXPECT_EQ(SpectatorNoticeTitle(*orders, 0, context), W("Заявка на покупку SBER"));
    // Both terms on column 1 are printed, the term on column 9 is skipped, and column 3 shows its
    // empty cell as "0". The pairs are written with "=" even where the term's operator is ">", and
    // two spaces follow each pair, the last one included.
    EXPECT_EQ(SpectatorRowText(*orders, 0, kTerms, context),
              W("Заявка на покупку SBER №17\r\n") + "Side = \"B\"  Side = \"B\"  Qty = \"0\"  \r\n");

    // The stop order's title starts with a Latin C, its body with a Cyrillic one.
    EXPECT_EQ(SpectatorNoticeTitle(*stops, 0, context), "C" + W("топ-Заявка на продажу GAZP"));
    // Without terms the quantity 3 is not shown, but the line end that closes the condition's part
    // is still there.
    EXPECT_EQ(SpectatorRowText(*stops, 0, "", context), W("Стоп-Заявка на продажу GAZP №5\r\n") + "\r\n");

    EXPECT_EQ(SpectatorRowTitle(*deals, 0, context), W("№88 - B LKOH"));
    EXPECT_EQ(SpectatorNoticeTitle(*deals, 0, context), W("Сделка на покупку LKOH"));
    EXPECT_EQ(SpectatorRowText(*deals, 0, "", context), W("Сделка на покупку LKOH №88\r\n\r\n"));

    // An index that is not a row gives nothing.
    for (int index : {-1, 1}) {
        // The table has one row, so 1 is the first index past the end.
        EXPECT_EQ(SpectatorRowTitle(*orders, index, context), "");
        EXPECT_EQ(SpectatorNoticeTitle(*orders, index, context), "");
        EXPECT_EQ(SpectatorRowText(*orders, index, kTerms, context), "");
    }
}

TEST_F(Texts, SecuritiesNameTheirInstrumentAndBoardFromTheReferenceSets)
{
    // The key of the reference row is the board code and the instrument code joined, TQBR + SBER,
    // and the watched row 0 below has the same key.
    auto securitiesRef = Table("securities", "etc_secboard^^4^0^1^T\netc_seccode^^12^0^1^T\netc_shortname^^10^0^0^T\n",
                               "TQBRSBER^TQBR^SBER^Sberbank\n");
    auto boards = Table("boards", "etc_boardid^^4^0^1^T\netc_boardname^^30^0^0^T\n", "TQBR^TQBR^Shares\n");
    context.securities = securitiesRef->GetRowSet();
    context.boards = boards->GetRowSet();
    auto securities = Table("SECURITIES", "ETC_SECBOARD^Board^4^0^1^T\nETC_SECCODE^Code^12^0^1^T\n",
                            "TQBRSBER^TQBR^SBER\nX^TQOB^X\n");

    EXPECT_EQ(SpectatorRowTitle(*securities, 0, context), "Sberbank - Shares");
    EXPECT_EQ(SpectatorNoticeTitle(*securities, 0, context), "Sberbank - Shares");
    // The \x03 marks can stand right before the text here because S is not a hex digit. In kTerms
    // the literals are split, since "\x03B" would be read as one longer escape.
    EXPECT_EQ(SpectatorRowText(*securities, 0, "1 = \x03SBER\x03", context),
              W("Инструмент: ") + "Sberbank - Shares\r\nCode = \"SBER\"  \r\n");
    // Missing from both sets: the row's key and the board code itself.
    EXPECT_EQ(SpectatorRowTitle(*securities, 1, context), "X - TQOB");
}

TEST_F(Texts, MemberPositionsShowTheMemberOnlyToBrokersFirmsAndBackOffices)
{
    auto positions = Table("MEMBERSPOSITIONS",
                           "ID^Id^4^0^1^T\nMEMBERNAME^Member^20^0^0^T\nCURRCODE^Cur^4^0^0^T\n"
                           "ETC_SECCODE^Code^12^0^0^T\n",
                           "1^1^Firm^RUB^SBER\n");
    for (const char* role : {"BROKR", "FIRMA", "BKOFC"}) {
        // The role counts at the time of the call: the same row gives another title as soon as the
        // context changes, with no new merge.
        context.role = role;
        EXPECT_EQ(SpectatorRowTitle(*positions, 0, context), "[Firm] RUB - SBER") << role;
        EXPECT_EQ(SpectatorRowText(*positions, 0, "", context), W("Клиент: ") + "Firm\r\n\r\n") << role;
    }
    context.role = "CLIEN";
    EXPECT_EQ(SpectatorRowTitle(*positions, 0, context), "RUB - SBER");
    EXPECT_EQ(SpectatorNoticeTitle(*positions, 0, context), W("Текущие позиции: ") + "SBER");
    // With the member hidden there is no first line at all, so what remains is the line end of the
    // empty condition part.
    EXPECT_EQ(SpectatorRowText(*positions, 0, "", context), "\r\n");
}

TEST_F(Texts, OtherWatchedTablesAndTablesOutsideTheList)
{
    // firstLine carries its own line end where the table has one, because the last case has none
    // and the loop cannot add it for all.
    struct Case {
        const char* table;
        const char* columns;
        const char* row;
        const char* title;
        const char* noticeTitle;
        const char* firstLine;
    };
    // The number, side and code columns are not named alike everywhere: FUTRECVADDRORDER has
    // ID_ORD, TIP and ISIN where its neighbours have ETC_DEALNO, ETC_BUYSELL and ETC_SECCODE. A
    // new case needs the names its own table uses.
    const Case cases[] = {
        {"MM_STATS", "ETC_SECCODE^C^12^0^1^T\nETC_SECBOARD^B^4^0^0^T\n", "SBER^SBER^TQBR\n", "SBER - TQBR",
         "Маркет-Мейкер: SBER", "Обязательство Маркет-Мейкра по инструменту SBER - TQBR\r\n"},
        {"RECVNEGDEALS", "ETC_DEALNO^N^8^0^1^T\nETC_BUYSELL^S^1^0^0^T\nETC_SECCODE^C^12^0^0^T\n", "4^4^S^SBER\n",
         "4 - SBER", "Адресные заявки: SBER", "Полученная адресная заявка на продажу SBER №4\r\n"},
        {"FO_RECVNEGDEALS", "ETC_DEALNO^N^8^0^1^T\nETC_BUYSELL^S^1^0^0^T\nETC_SECCODE^C^12^0^0^T\n", "4^4^B^SiH\n",
         "4 - SiH", "Адресные заявки: SiH", "Срочный рынок - Полученная адресная заявка на покупку SiH №4\r\n"},
        {"FUTRECVADDRORDER", "ID_ORD^N^8^0^1^T\nTIP^T^1^0^0^T\nISIN^I^12^0^0^T\n", "9^9^B^RIH\n", "9 - RIH",
         "Адресные заявки: RIH", "ФОРТС - Полученная адресная заявка на покупку RIH №9\r\n"},
        {"RECVREPORTS", "ETC_REPORTNO^N^8^0^1^T\nETC_SECCODE^C^12^0^0^T\n", "3^3^SBER\n", "3 - SBER", "Отчёты: SBER",
         "Полученный отчёт на исполнение для SBER №3\r\n"},
        {"RPTRADES", "ETC_TRADENO^N^8^0^1^T\nETC_BUYSELL^S^1^0^0^T\nETC_SECCODE^C^12^0^0^T\n", "6^6^S^SBER\n",
         "6 - SBER", "Сделки: SBER", "Сделка для исполнения на продажу SBER №6\r\n"},
        // Outside the list: the key, and a first part without a line end.
        {"ORDERS", "NUM^N^8^0^1^T\n", "K1^K1\n", "K1", "ORDERS: K1", "ORDERS: K1"},
    };
    for (const Case& c : cases) {
        auto table = Table(c.table, c.columns, c.row);
        EXPECT_EQ(SpectatorRowTitle(*table, 0, context), W(c.title)) << c.table;
        EXPECT_EQ(SpectatorNoticeTitle(*table, 0, context), W(c.noticeTitle)) << c.table;
        // The condition is empty, so the body is the first part plus one line end; for ORDERS that
        // makes a single line.
        EXPECT_EQ(SpectatorRowText(*table, 0, "", context), W(c.firstLine) + "\r\n") << c.table;
    }
}

TEST_F(Texts, RulesListDataText)
{
    auto orders = Table("SHORDERS", kOrderColumns, "17^17^B^SBER^\n20^20^S^GAZP^1\n");
    Finder finder;
    finder.tables["SHORDERS"] = orders;
    SpectatorRule rule;
    rule.table = "SHORDERS";
    // A rule with neither row keys nor the new-rows flag has nothing to describe.
    EXPECT_EQ(SpectatorRuleDataText(rule, finder, context), "");
    rule.newRowsOnly = true;
    EXPECT_EQ(SpectatorRuleDataText(rule, finder, context), W("Новые значения"));
    // Given as 20, 17, the keys are expected as 17, 20, which is both their sorted order and the
    // order of the rows in the table.
    rule.rowKeys = {"20", "17"};
    EXPECT_EQ(SpectatorRuleDataText(rule, finder, context), W("Новые значения, №17 - B SBER, №20 - S GAZP"));
    rule.newRowsOnly = false;
    rule.rowKeys = {"17", "99"};  // 99 has no row
    // The separator after the first title stays although the second key adds no title.
    EXPECT_EQ(SpectatorRuleDataText(rule, finder, context), W("№17 - B SBER, "));
    // The local pointer still holds the table, so it is the finder's answer alone that takes the
    // titles away.
    finder.tables.clear();  // the table is not open: no titles
    EXPECT_EQ(SpectatorRuleDataText(rule, finder, context), "");
}

}  // namespace
