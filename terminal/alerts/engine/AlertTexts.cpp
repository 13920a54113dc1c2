/*
 * Builds the texts shown for an alert from a table's row, choosing wording and columns by the
 * table's server name. The public row functions take the table's rows lock, find the row and hand
 * it to the private helpers, which rely on that lock being held. Instrument titles also look into
 * the two reference sets, each under its own lock. Two further functions work from a rule: one
 * pairs its condition's column numbers with the captions in its readable text, the other lists its
 * chosen rows.
 */
#include "terminal/alerts/engine/AlertTexts.h"

#include <algorithm>
#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tables/TableFilter.h"

namespace kestra::alerts {
namespace {

// Windows-1251 texts of the notices, made once.
struct Texts {
    std::string buy = W("покупку");
    std::string sell = W("продажу");
    std::string order = W("Заявка на ");
    std::string stopOrderTitle = std::string("C").append(W("топ-Заявка на "));  // a Latin first letter
    std::string deal = W("Сделка на ");
    std::string marketMaker = W("Маркет-Мейкер: ");
    std::string positions = W("Текущие позиции: ");
    std::string addressed = W("Адресные заявки: ");
    std::string reports = W("Отчёты: ");
    std::string trades = W("Сделки: ");
    std::string number = W("№");
    std::string newValues = W("Новые значения");
};

const Texts& T()
{
    // Built at the first call, and only once even if several threads arrive together. It lives
    // until the program ends, so Side can return references into it.
    static const Texts texts;
    return texts;
}

// The pointer leads into the row set, so the caller must hold the rows lock for as long as it uses
// the row. Any index out of range, -1 included, gives null.
const CTRow* RowAt(const CTableProcess& table, int index)
{
    const CTRowSet* rows = table.GetRowSet();
    if (!rows || index < 0 || index >= rows->GetCount()) return nullptr;
    return rows->GetRow(index);
}

// The raw cell text, used for comparisons, lookups and numbers, where Shown gives the display
// form. A column without text reads as empty.
std::string Stored(const CTRow& row, std::string_view column)
{
    const std::string* text = row.GetTextByName(column);
    return text ? *text : std::string();
}

std::string Shown(const CTRow& row, std::string_view column) { return row.GetDisplayTextByName(column); }

const std::string& Side(const CTRow& row, std::string_view column)
{
    // Only a stored "B" is a purchase; any other value, an empty cell included, gives the word for
    // a sale.
    return Stored(row, column) == "B" ? T().buy : T().sell;
}

bool IsMemberRole(std::string_view role) { return role == "BROKR" || role == "FIRMA" || role == "BKOFC"; }

std::string Pair(const CTRow& row, std::string_view a, std::string_view b)
{
    return Shown(row, a) + " - " + Shown(row, b);
}

// The reference row of a set by key; boards are keyed by their code padded to four.
const CTRow* FindReference(const CTRowSet* set, const std::string& key, bool board)
{
    if (!set) return nullptr;
    if (const CTRow* row = set->FindRow(key)) return row;
    // The key is tried as given first, then padded with blanks: "AB" is looked up again as "AB  ".
    // Keys of four or more characters are not padded.
    if (board && key.size() < 4) return set->FindRow(key + std::string(4 - key.size(), ' '));
    return nullptr;
}

std::string SecuritiesTitle(const CTRow& row, const SpectatorTextContext& context)
{
    // The row's key stands in for the short name when there is no reference set or the set lacks
    // the instrument.
    std::string shortName = row.GetKey();
    if (context.securities) {
        // The block ends this lock before the boards are locked, so the two reference locks are
        // not held together here.
        std::lock_guard lock(context.securities->GetRowsLock());
        if (const CTRow* ref = FindReference(context.securities, row.GetKey(), false))
            shortName = Shown(*ref, "etc_shortname");
    }
    // The stored code is needed because it serves as the lookup key below; it is also the name
    // shown when the board is not found.
    const std::string board = Stored(row, "ETC_SECBOARD");
    std::string boardName = board;
    if (context.boards) {
        std::lock_guard lock(context.boards->GetRowsLock());
        if (const CTRow* ref = FindReference(context.boards, board, true)) boardName = Shown(*ref, "etc_boardname");
    }
    return shortName + " - " + boardName;
}

std::string RowTitle(const CTableProcess& table, const CTRow& row, const SpectatorTextContext& context)
{
    const std::string& name = table.GetTableName();
    if (name == "SHORDERS" || name == "STOPORDERS")
        return T().number + Stored(row, "ETC_ORDERNO") + " - " + Shown(row, "ETC_BUYSELL") + " " +
               Shown(row, "ETC_SECCODE");
    if (name == "DEALS_TIME")
        return T().number + Stored(row, "ETC_TRADENO") + " - " + Shown(row, "ETC_BUYSELL") + " " +
               Shown(row, "ETC_SECCODE");
    if (name == "SECURITIES") return SecuritiesTitle(row, context);
    if (name == "MM_STATS") return Pair(row, "ETC_SECCODE", "ETC_SECBOARD");
    if (name == "MEMBERSPOSITIONS") {
        std::string out;
        // For the member roles the title starts with the member in brackets, as in "[name]
        // currency - code"; other roles get the pair alone.
        if (IsMemberRole(context.role)) {
            out = "[";
            out += Shown(row, "MEMBERNAME");
            out += "] ";
        }
        return out + Pair(row, "CURRCODE", "ETC_SECCODE");
    }
    if (name == "RECVNEGDEALS" || name == "FO_RECVNEGDEALS") return Pair(row, "ETC_DEALNO", "ETC_SECCODE");
    if (name == "FUTRECVADDRORDER") return Pair(row, "ID_ORD", "ISIN");
    if (name == "RECVREPORTS") return Pair(row, "ETC_REPORTNO", "ETC_SECCODE");
    if (name == "RPTRADES") return Pair(row, "ETC_TRADENO", "ETC_SECCODE");
    // A table without a wording of its own is titled by the row's key.
    return row.GetKey();
}

// "<first line> на <side> <code> №<number>\r\n" of the order and deal tables.
struct SideLine {
    std::string_view table;
    const char* text;  // UTF-8, up to the side
    std::string_view side, code, number;
};

// Each table appears once, so the order of the entries does not matter. "FUTRECVADDRORDER" has its
// own column names for side, code and number, which is why the columns are part of the entry.
const SideLine kSideLines[] = {
    {"SHORDERS", "Заявка на ", "ETC_BUYSELL", "ETC_SECCODE", "ETC_ORDERNO"},
    {"STOPORDERS", "Стоп-Заявка на ", "ETC_BUYSELL", "ETC_SECCODE", "ETC_ORDERNO"},
    {"RECVNEGDEALS", "Полученная адресная заявка на ", "ETC_BUYSELL", "ETC_SECCODE", "ETC_DEALNO"},
    {"FUTRECVADDRORDER", "ФОРТС - Полученная адресная заявка на ", "TIP", "ISIN", "ID_ORD"},
    {"FO_RECVNEGDEALS", "Срочный рынок - Полученная адресная заявка на ", "ETC_BUYSELL", "ETC_SECCODE", "ETC_DEALNO"},
    {"DEALS_TIME", "Сделка на ", "ETC_BUYSELL", "ETC_SECCODE", "ETC_TRADENO"},
    {"RPTRADES", "Сделка для исполнения на ", "ETC_BUYSELL", "ETC_SECCODE", "ETC_TRADENO"},
};

std::string FirstLine(const CTableProcess& table, const CTRow& row, const SpectatorTextContext& context)
{
    const std::string& name = table.GetTableName();
    for (const SideLine& line : kSideLines)
        if (line.table == name)
            return W(line.text) + Side(row, line.side) + " " + Shown(row, line.code) + " " + T().number +
                   Stored(row, line.number) + "\r\n";
    if (name == "RECVREPORTS")
        return W("Полученный отчёт на исполнение для ") + Shown(row, "ETC_SECCODE") + " " + T().number +
               Stored(row, "ETC_REPORTNO") + "\r\n";
    if (name == "SECURITIES") return W("Инструмент: ") + RowTitle(table, row, context) + "\r\n";
    if (name == "MM_STATS")
        return W("Обязательство Маркет-Мейкра по инструменту ") + Shown(row, "ETC_SECCODE") + " - " +
               Shown(row, "ETC_SECBOARD") + "\r\n";
    // Other roles get an empty first line, so the notice body starts directly with the condition's
    // values.
    if (name == "MEMBERSPOSITIONS")
        return IsMemberRole(context.role) ? W("Клиент: ") + Shown(row, "MEMBERNAME") + "\r\n" : std::string();
    // Unlike the other non-empty first lines, this one has no line break, so the values follow it
    // on the same line.
    return name + ": " + row.GetKey();
}

}  // namespace

std::string SpectatorRowTitle(const CTableProcess& table, int index, const SpectatorTextContext& context)
{
    const CTRowSet* rows = table.GetRowSet();
    if (!rows) return {};
    // Locked before the row is looked up and held until the text is built, so a merge cannot move
    // or remove the row in between.
    std::lock_guard lock(rows->GetRowsLock());
    const CTRow* row = RowAt(table, index);
    return row ? RowTitle(table, *row, context) : std::string();
}

std::string SpectatorNoticeTitle(const CTableProcess& table, int index, const SpectatorTextContext& context)
{
    const CTRowSet* rows = table.GetRowSet();
    if (!rows) return {};
    std::lock_guard lock(rows->GetRowsLock());
    const CTRow* row = RowAt(table, index);
    if (!row) return {};
    const std::string& name = table.GetTableName();
    const std::string code = Shown(*row, "ETC_SECCODE");
    if (name == "SHORDERS") return T().order + Side(*row, "ETC_BUYSELL") + " " + code;
    if (name == "STOPORDERS") return T().stopOrderTitle + Side(*row, "ETC_BUYSELL") + " " + code;
    if (name == "DEALS_TIME") return T().deal + Side(*row, "ETC_BUYSELL") + " " + code;
    if (name == "SECURITIES") return RowTitle(table, *row, context);
    if (name == "MM_STATS") return T().marketMaker + code;
    if (name == "MEMBERSPOSITIONS") return T().positions + code;
    if (name == "RECVNEGDEALS" || name == "FO_RECVNEGDEALS") return T().addressed + code;
    // The code read above comes from "ETC_SECCODE"; this table names its instrument in "ISIN", as
    // in kSideLines.
    if (name == "FUTRECVADDRORDER") return T().addressed + Shown(*row, "ISIN");
    if (name == "RECVREPORTS") return T().reports + code;
    if (name == "RPTRADES") return T().trades + code;
    return name + ": " + row->GetKey();
}

std::string SpectatorFieldDefault(const CTRow& row, int column)
{
    const CTColumn* c = row.GetHeader().GetColumn(column);
    // A column the header does not have counts as kind 0 and so gets the empty text; kinds 1 to 5
    // get "0".
    const int kind = c ? c->GetKind() : 0;
    return kind >= 1 && kind <= 5 ? "0" : "";
}

std::string SpectatorRowText(const CTableProcess& table, int index, std::string_view filter,
                             const SpectatorTextContext& context)
{
    const CTRowSet* rows = table.GetRowSet();
    if (!rows) return {};
    std::lock_guard lock(rows->GetRowsLock());
    const CTRow* row = RowAt(table, index);
    if (!row) return {};
    std::string out = FirstLine(table, *row, context);
    // Each term of the condition, in order: the column index before its first
    // 0x03, then the value up to the next 0x03.
    const CTHeader& header = row->GetHeader();
    // A copy, because CutToken takes each piece off the front of the string it is given, and the
    // loop advances only through that.
    std::string rest(filter);
    // The loop ends when no 0x03 is left, or when one stands at the very front, that is, at an
    // empty column part.
    for (std::size_t mark = rest.find('\x03'); mark != std::string::npos && mark > 0; mark = rest.find('\x03')) {
        const std::string term = CutToken(rest, '\x03');
        // The condition's own value is cut off and dropped: the notice shows what the row holds
        // now, not what it was compared with.
        CutToken(rest, '\x03');
        int column = 0;
        bool any = false;
        // Characters other than digits are passed over, so only the digits of the term make up the
        // number.
        for (char c : term)
            if (c >= '0' && c <= '9') {
                any = true;
                column = column * 10 + (c - '0');
                // Stops long before an int could overflow: the number is at most 1000000 before
                // another digit is added, so it never exceeds 10000009. Such a number then
                // normally fails the test against the column count.
                if (column > 1000000) break;
            }
        if (!any) column = 0;
        // A term whose column the header does not reach is left out, and the remaining terms are
        // still shown.
        if (column < 0 || column >= header.GetColumnCount()) continue;
        const CTColumn* c = header.GetColumn(column);
        std::string value = row->GetDisplayText(column);
        if (value.empty()) value = SpectatorFieldDefault(*row, column);
        // Each term becomes caption = "value" followed by two blanks, which separate it from the
        // next one on the same line.
        out += (c ? c->GetCaption() : std::string()) + " = \"" + value + "\"  ";
    }
    out += "\r\n";
    return out;
}

std::string SpectatorKeyTitle(const CTableProcess& table, const std::string& key, const SpectatorTextContext& context)
{
    const CTRowSet* rows = table.GetRowSet();
    if (rows) {
        std::lock_guard lock(rows->GetRowsLock());
        // SpectatorRowTitle locks the same rows again, so this works only with a re-entrant lock.
        // Holding it across both steps keeps the index pointing at the row just found.
        if (const int row = rows->FindRowIndex(key); row >= 0) return SpectatorRowTitle(table, row, context);
    }
    // An instrument's row is keyed as the reference set keys it.
    if (table.GetTableName() == "SECURITIES" && context.securities) {
        // Both texts are copied out under the lock, because the reference row must not be touched
        // once the block has released it.
        std::string shortName, board;
        {
            std::lock_guard lock(context.securities->GetRowsLock());
            if (const CTRow* ref = FindReference(context.securities, key, false)) {
                shortName = Shown(*ref, "etc_shortname");
                board = Stored(*ref, "etc_secboard");
            }
        }
        // An instrument that is not found, or has no short name, falls through to the key itself.
        if (!shortName.empty()) {
            std::string boardName = board;
            if (context.boards) {
                std::lock_guard lock(context.boards->GetRowsLock());
                if (const CTRow* ref = FindReference(context.boards, board, true))
                    boardName = Shown(*ref, "etc_boardname");
            }
            return shortName + " - " + boardName;
        }
    }
    return Trim(key);
}

std::vector<std::string> SpectatorColumnCaptions(const SpectatorRule& rule)
{
    std::vector<int> numbers;
    int unplaced = -1;
    // MapColumns serves only to visit the numbers here: the callback notes each one and hands it
    // back unchanged, and the mapped result is not used. A column used in two terms is noted
    // twice, as the pairing below goes by term.
    TableFilter::MapColumns(
        rule.filter,
        [&](int column) {
            numbers.push_back(column);
            return column;
        },
        unplaced);
    std::vector<std::string> captions;
    const std::string& text = rule.conditionText;
    // One "[" and one "]" are expected for each number. With two terms and a value holding "[",
    // there are three opening brackets for two numbers, so no captions are given rather than
    // captions set against the wrong columns.
    if (numbers.empty() || std::count(text.begin(), text.end(), '[') != static_cast<std::ptrdiff_t>(numbers.size()) ||
        std::count(text.begin(), text.end(), ']') != static_cast<std::ptrdiff_t>(numbers.size()))
        return captions;
    std::vector<std::string> named;
    for (std::size_t at = 0; named.size() < numbers.size();) {
        const std::size_t open = text.find('[', at);
        const std::size_t close = text.find(']', at);
        // Each "[" closed before the next opens.
        if (open == std::string::npos || close == std::string::npos || close < open) return captions;
        // The text between the brackets, without them: " [Price] > " gives "Price". The search
        // then goes on behind the closing bracket, so `named` stays in step with `numbers`.
        named.push_back(text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    // A number no header reaches names nothing (and costs nothing).
    constexpr int kColumnsAtMost = 1 << 16;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] < 0 || numbers[i] >= kColumnsAtMost) continue;
        const auto number = static_cast<std::size_t>(numbers[i]);
        // Grows the list with empty captions up to this column. Numbers 3 and 1 make a list of
        // four, with 1 and 3 filled and 0 and 2 empty.
        if (number >= captions.size()) captions.resize(number + 1);
        // Where several terms use the same column, the first non-empty caption stays.
        if (captions[number].empty()) captions[number] = named[i];
    }
    return captions;
}

std::string SpectatorRuleDataText(const SpectatorRule& rule, const tables::TableFinder& tables,
                                  const SpectatorTextContext& context)
{
    std::string out;
    if (rule.newRowsOnly) out = T().newValues;
    // Without chosen rows the text is either the new-values words or empty, and the table need not
    // be open.
    if (rule.rowKeys.empty()) return out;
    // The shared pointer keeps the table alive while its rows are read, even if it is closed
    // elsewhere meanwhile.
    const std::shared_ptr<CTableProcess> table = tables.FindTable(rule.table);
    const CTRowSet* rows = table ? table->GetRowSet() : nullptr;
    if (!rows) return out;
    // Held over the whole list, so each index found by key is still right when SpectatorRowTitle
    // reads it under the same, re-entered lock.
    std::lock_guard lock(rows->GetRowsLock());
    // With the new-values words already in `out`, the first title needs the separator too.
    bool first = out.empty();
    for (const std::string& key : rule.rowKeys) {
        if (!first) out += ", ";
        first = false;
        out += SpectatorRowTitle(*table, rows->FindRowIndex(key), context);
    }
    return out;
}

}  // namespace kestra::alerts
