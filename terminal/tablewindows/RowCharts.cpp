/*
 * Works out which price chart and order book belong to a table row. ChartTargetForRow upper-cases
 * the table name, sorts it into a family and hands the row to that family's function, which fills
 * a ChartTarget with a key and book name, an error code, or nothing. The stock and RTS functions
 * check the row against reference sets, while the FORTS one takes the instrument from the row
 * alone. ChartTargetForInstrument adds a short cut for RTS reference rows, and ChartKeyOfBook goes
 * from a book name to a chart key without any row.
 */
#include "terminal/tablewindows/RowCharts.h"

#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/OrderServices.h"
#include "terminal/tables/CTField.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tablewindows/RowCells.h"

namespace kestra::tablewindows {
namespace {

// None is the answer for a table that names no instrument; ChartTargetForRow turns it into error
// 3.
enum class Family { None, Stock, Rts, Forts };

// Compares with case, so the name must already be upper-cased. Each "FO_" name counts as Stock,
// even "FO_DMCASH", which IsChartableTable refuses; this is no replacement for that check.
Family FamilyOf(std::string_view n)
{
    if (IsOneOf(n, {"SECURITIES", "SHORDERS", "STOPORDERS", "DEALS_TIME", "DEALS_COURSE", "DEALS_VOLUME", "ALL_DEALS",
                    "MEMBERSPOSITIONS"}) ||
        n.find("~SECURITIES") != std::string_view::npos || n.starts_with("FO_"))
        return Family::Stock;
    if (IsOneOf(n, {"ISSUE", "QUOTE", "TRADE", "ALL_TRADES"})) return Family::Rts;
    if (IsOneOf(n, {"FUTCOMMON", "FUTCOMMONFUT", "FUTCOMMONOPT", "FUTSESSIONVCBISIN", "FUTORDER", "FUTSTOPORDERS",
                    "FUTDEAL", "FUTDEALALL", "FUTEXPORDER", "FORTS_SECURITIES", "FUTPOSITIONISIN"}))
        return Family::Forts;
    return Family::None;
}

// The key of a securities row as the reference keeps it: board in 4
// characters, code in 12.
std::string SecurityKey(std::string_view board, std::string_view code)
{
    // Board "AB" and code "XYZ" give "AB", two blanks, "XYZ" and nine blanks: 16 characters. The
    // trimming first makes padded and unpadded cells give the same key.
    return PadRight(Trim(board), 4) + PadRight(Trim(code), 12);
}

bool HasKey(const CTRowSet* securities, const std::string& key)
{
    if (!securities) return false;
    std::lock_guard lock(securities->GetRowsLock());
    return securities->FindRow(key) != nullptr;
}

// The value of `wanted` in the first row whose `column`, trimmed, equals the
// text, trimmed, without regard to case.
std::optional<std::string> FindByName(const CTRowSet* rows, std::string_view column, std::string_view text,
                                      std::string_view wanted)
{
    // A missing set, a missing column and an unmatched text all give nullopt. The value comes back
    // as stored, untrimmed; it is copied before the lock is released.
    if (!rows) return std::nullopt;
    std::lock_guard lock(rows->GetRowsLock());
    const int c = rows->GetHeader().FindColumn(column);
    const int w = rows->GetHeader().FindColumn(wanted);
    if (c < 0 || w < 0) return std::nullopt;
    const std::string trimmed = Trim(text);
    for (int i = 0; i < rows->GetCount(); ++i) {
        const CTRow* r = rows->GetRow(i);
        if (cp1251::EqualNoCase(Trim(r->GetText(c)), trimmed)) return r->GetText(w);
    }
    return std::nullopt;
}

// The stock and derivatives families; an empty key without an error ends silently.
ChartTarget StockTarget(const CTRow& row, std::string_view n, const orders::OrderServices& s,
                        const ChartLookupSettings& settings)
{
    ChartTarget out;
    const bool derivatives = n.starts_with("FO_");
    const CTRowSet* securities =
        s.ReferenceSet(derivatives ? orders::kDerivativesSecuritiesSet : std::string_view("securities"));
    const CTHeader& header = row.GetHeader();
    const int codeColumn = header.GetSecurityColumn();
    const int boardColumn = header.GetBoardColumn();
    // The three position tables may come without a board column, because the board is then found
    // from the code; elsewhere both columns are required.
    if (codeColumn < 0 || (boardColumn < 0 && !IsOneOf(n, {"MEMBERSPOSITIONS", "FO_PORTFPOS", "FO_MM_STATS"}))) {
        out.error = 4;
        return out;
    }
    std::string key;
    if (IsOneOf(n, {"MEMBERSPOSITIONS", "FO_PORTFPOS", "FO_MM_STATS"})) {
        const CDataBoards* boards = s.Boards();
        // Returning the target untouched leaves its error at 0, which ChartTarget::Silent reports
        // as nothing to show. The same holds for a code not found below.
        if (!securities || !boards) return out;
        const std::string code = Trim(row.GetText(codeColumn));
        if (n == "MEMBERSPOSITIONS") {
            tables::BoardReference reference{s.ReferenceSet("boards"), boards, securities};
            key = tables::FindSecurityKey(reference, code, 8);
            if (key.empty()) return out;
        } else {
            // A derivatives position takes the key of the first reference row with the same
            // trimmed code, compared with case. Without a security column the loop does not run
            // and the key stays empty.
            std::lock_guard lock(securities->GetRowsLock());
            const int c = securities->GetHeader().GetSecurityColumn();
            for (int i = 0; c >= 0 && i < securities->GetCount() && key.empty(); ++i)
                if (Trim(securities->GetRow(i)->GetText(c)) == code) key = securities->GetKeyText(i);
            if (key.empty()) return out;
        }
    } else {
        std::string board = FormattedCell(row, boardColumn, false), code = FormattedCell(row, codeColumn, false);
        key = SecurityKey(board, code);
        // The cells are first taken as codes. Only when that key is unknown are they tried as
        // shown names, so a row with real codes needs no decoding.
        if (!HasKey(securities, key)) {
            // The row may show names in place of codes.
            const CTRowSet* boards = s.ReferenceSet("boards");
            const bool names = securities && boards && securities->GetHeader().FindColumn("etc_shortname") >= 0 &&
                               boards->GetHeader().FindColumn("etc_boardname") >= 0;
            if (!names) {
                out.error = 4;
                return out;
            }
            // Each setting decodes its own cell only. With both off nothing is replaced, and the
            // second look-up below ends in error 4.
            bool found = true;
            if (settings.decodeSecboard) {
                auto id = FindByName(boards, "etc_boardname", board, "etc_boardid");
                found = id.has_value();
                if (id) board = *id;
            }
            // Skipped once the board's name was not found, so that the failure is not overwritten
            // by a found code.
            if (found && settings.decodeSeccode) {
                const int c = securities->GetHeader().GetSecurityColumn();
                auto id = c >= 0
                              ? FindByName(securities, "etc_shortname", code, securities->GetHeader().GetColumnName(c))
                              : std::nullopt;
                found = id.has_value();
                if (id) code = *id;
            }
            // Board and code were decoded separately, so the joined key is checked again: two
            // names that exist but do not belong together end in error 4.
            key = SecurityKey(board, code);
            if (!found || !HasKey(securities, key)) {
                out.error = 4;
                return out;
            }
        }
    }
    // The key keeps its padding in both names. Plain securities carry no mark on the chart key,
    // derivatives carry "^D" and the "BIDD" prefix.
    out.chartKey = key + (derivatives ? "^D" : "");
    out.bookName = (derivatives ? "BIDD" : "BIDS") + key;
    return out;
}

ChartTarget RtsTarget(const CTRow& row, const orders::OrderServices& s)
{
    ChartTarget out;
    const std::string* listing = row.GetTextByName("LSTG");
    const std::string* name = row.GetTextByName("NAME");
    if (!name) name = row.GetTextByName("ISSUE_NAME");
    const CTRowSet* rts = s.ReferenceSet("rts_securities");
    // Set ahead so that each early return, and a search without a match, reports error 4; only a
    // match clears it.
    out.error = 4;
    if (!listing || !name || !rts) return out;
    // Held over the whole search because the row pointers belong to the set; the id is copied out
    // before the return.
    std::lock_guard lock(rts->GetRowsLock());
    const CTHeader& h = rts->GetHeader();
    const int board = h.GetBoardColumn(), code = h.GetSecurityColumn(), issue = h.FindColumn("issueid");
    if (board < 0 || code < 0 || issue < 0 || rts->GetCount() == 0) return out;
    for (int i = 0; i < rts->GetCount(); ++i) {
        const CTRow* r = rts->GetRow(i);
        if (cp1251::EqualNoCase(Trim(r->GetText(board)), Trim(*listing)) &&
            cp1251::EqualNoCase(Trim(r->GetText(code)), Trim(*name))) {
            // An issue id of "123" gives the chart key "123^R" and the book "BIDR123".
            const std::string id = Trim(r->GetText(issue));
            out.error = 0;
            out.chartKey = id + "^R";
            out.bookName = "BIDR" + id;
            return out;
        }
    }
    return out;
}

// No reference set is read and no error is set here. The "ISIN" column goes before the header's
// security column, which serves the tables without it.
ChartTarget FortsTarget(const CTRow& row)
{
    ChartTarget out;
    std::string isin;
    const int column = row.GetHeader().FindColumn("ISIN");
    if (column >= 0)
        isin = FormattedCell(row, column, false);
    else if (row.GetHeader().GetSecurityColumn() >= 0)
        isin = FormattedCell(row, row.GetHeader().GetSecurityColumn(), false);
    isin = Trim(isin);
    out.chartKey = isin + "^F";
    out.bookName = "BIDF" + isin;
    return out;
}

}  // namespace

std::string ChartErrorText(int code)
{
    if (code == 3) return W("Выбрана неправильная таблица!");
    if (code == 4) return W("Не найдены код режима и инструмента!");
    return W("Невозможно построить график!");
}

bool IsChartableTable(std::string_view table, int mode, int marketMode)
{
    const std::string n = cp1251::Upper(table);
    if (IsOneOf(n, {"SECURITIES", "ISSUE",       "FUTCOMMON",         "FUTCOMMONFUT",   "FUTCOMMONOPT",  "SHORDERS",
                    "STOPORDERS", "DEALS_TIME",  "DEALS_COURSE",      "DEALS_VOLUME",   "ALL_DEALS",     "QUOTE",
                    "TRADE",      "ALL_TRADES",  "FUTSESSIONVCBISIN", "FUTORDER",       "FUTSTOPORDERS", "FUTDEAL",
                    "FUTDEALALL", "FUTEXPORDER", "FORTS_SECURITIES",  "FUTPOSITIONISIN"}))
        return true;
    if (n.find("~SECURITIES") != std::string::npos) return true;
    // Market mode 2 has no charts or books from the member positions. Indexes have a chart but no
    // book, which matches ChartTargetForRow filling only chartKey for them.
    if (n == "MEMBERSPOSITIONS") return marketMode != 2;
    if (n == "INDEXES") return mode == kChartMode;
    return n.starts_with("FO_") && n != "FO_DMCASH" && n != "FO_PORTFLIMITS";
}

ChartTarget ChartTargetForRow(const CTRow* row, int mode, std::string_view table, const orders::OrderServices& s,
                              const ChartLookupSettings& settings)
{
    ChartTarget out;
    const std::string n = cp1251::Upper(table);
    // Handled before FamilyOf because "INDEXES" belongs to no family: in book mode, without a row
    // or without either column, the request falls through to error 3. The parts are joined without
    // padding, so "AB" and "X1" give "ABX1^I".
    if (n == "INDEXES" && mode == kChartMode && row) {
        const std::string* board = row->GetTextByName("ETC_INDEXBOARD");
        const std::string* code = row->GetTextByName("ETC_INDEXCODE");
        if (board && code) {
            out.chartKey = Trim(*board) + Trim(*code) + "^I";
            return out;
        }
    }
    const Family family = FamilyOf(n);
    // Tested before the row, so an unsuitable table reports error 3 even when no row is given; a
    // suitable table without a row reports 4.
    if (family == Family::None) {
        out.error = 3;
        return out;
    }
    if (!row) {
        out.error = 4;
        return out;
    }
    switch (family) {
    case Family::Stock: return StockTarget(*row, n, s, settings);
    case Family::Rts: return RtsTarget(*row, s);
    case Family::Forts: return FortsTarget(*row);
    case Family::None: break;
    }
    return out;
}

ChartTarget ChartTargetForInstrument(const CTRow* row, int mode, std::string_view referenceTable,
                                     const orders::OrderServices& s, const ChartLookupSettings& settings)
{
    // The name is compared with case. A null row also goes this way; for "rts_securities" it ends
    // in error 3, as the upper-cased name is in no family.
    if (referenceTable != "rts_securities" || !row) return ChartTargetForRow(row, mode, referenceTable, s, settings);
    ChartTarget out;
    const std::string* issue = row->GetTextByName("issueid");
    const std::string id = issue ? Trim(*issue) : std::string();
    if (id.empty()) {
        out.error = 4;
        return out;
    }
    out.chartKey = id + "^R";
    out.bookName = "BIDR" + id;
    return out;
}

std::string ChartKeyOfBook(std::string_view bookName)
{
    // The first four characters are the book's prefix; with nothing after them there is no
    // instrument and so no chart.
    if (bookName.size() <= 4) return {};
    const std::string key(bookName.substr(4));
    if (bookName.starts_with("BIDR")) return key + "^R";
    if (bookName.starts_with("BIDF")) return key + "^F";
    if (bookName.starts_with("BIDD")) return key + "^D";
    // Any other prefix, "BIDS" among them, gets the bare key, as StockTarget builds it. "BIDR123"
    // gives "123^R" above.
    return key;
}

}  // namespace kestra::tablewindows
