// The orders of the derivatives market (aspect "derivatives", the stock
// order layout on an instrument of "fo_secinfo") and of FORTS (aspect
// "FORTS", an instrument of "forts_securities"): accepted when the
// instrument is known and the numbers make sense, then shown in the orders
// tables "FO_SHORDERS" and "FUTORDER".
#include "terminal/core/StrUtils.h"
#include "testing/trading/DerivativesMarket.h"
#include "testing/trading/Market.h"
#include "testing/trading/TransactionFields.h"
#include "testing/trading/Transactions.h"

namespace kestra::testing {

namespace {

using fields::Digits;
using fields::kAccepted;
using fields::kRefused;

// A positive decimal text ("95000", "12.5").
bool PositiveDecimal(const std::string& text)
{
    // The text is read in one pass. A sign, a space or a second point ends it at once, and an
    // empty text fails because no digit was seen. "12.5" and ".5" pass, while "0.00" has digits
    // but no non-zero one and fails.
    bool digit = false, point = false, nonZero = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
            nonZero = nonZero || c != '0';
        } else {
            return false;
        }
    }
    return digit && nonZero;
}

// Whether a reference block lists a row whose fields match.
bool Listed(const MarketData& data, std::string_view block,
            std::initializer_list<std::pair<const char*, std::string>> match)
{
    // A missing block counts as nothing listed, so the order that asked is refused. Only the row's
    // side is trimmed here, so callers pass values already trimmed.
    const ReferenceBlock* ref = data.FindReference(block);
    if (!ref) return false;
    for (const std::string& row : ref->rows) {
        const auto fields = SplitAt(row, '^');
        bool all = true;
        for (const auto& [column, value] : match) {
            const int i = ref->ColumnIndex(column);
            // The index is checked before it is used: an unknown column gives -1 and a short row
            // may end before the column, and either one makes the row a mismatch.
            all = all && i >= 0 && static_cast<std::size_t>(i) < fields.size() &&
                  kestra::Trim(fields[static_cast<std::size_t>(i)]) == value;
        }
        if (all) return true;
    }
    return false;
}

// Going through a number drops leading zeros, so "0000000120" is shown as "120". Callers check the
// text with Digits first.
std::string WholeNumber(std::string_view digits) { return std::to_string(kestra::AtoI64(digits)); }

}  // namespace

// An empty result means the text does not start with 'd' or 'f' and is not handled here. Once the
// letter fits, each failure is an explicit refusal. The order number is taken only after the
// checks and the table lookup, so a refused order uses none up.
std::optional<std::string> Market::PlaceDerivatives(std::string_view user, std::string_view text)
{
    if (text.empty() || (text[0] != 'd' && text[0] != 'f')) return std::nullopt;
    const Transaction t = ReadTransaction(text);
    if (!t.ok || t.name != "ORDER") return std::string(kRefused);
    if (text[0] == 'd') {
        const std::string board = t.Trimmed("Board"), code = t.Trimmed("Code");
        const bool market = t.Field("MarketLimit") == "M";
        // A market order may carry a price of 0, but the field must still pass Digits; a limit
        // order needs a price above 0.
        if (!Listed(data_, "fo_secinfo", {{"etc_secboard", board}, {"etc_seccode", code}}) ||
            !Digits(t.Field("Volume")) || kestra::AtoI64(t.Field("Volume")) <= 0 || !Digits(t.Field("Price")) ||
            (!market && kestra::AtoI64(t.Field("Price")) <= 0))
            return std::string(kRefused);
        LiveTable* table = FindTable("FO_SHORDERS");
        if (!table) return std::string(kRefused);
        table->Put({{"ETC_ORDERNO", std::to_string(nextOrder_++)},
                    {"ETC_ORDERTIME", FormatTime()},
                    {"ETC_STATUS", "O"},
                    {"ETC_BUYSELL", t.Field("BuySell")},
                    {"ETC_SECBOARD", board},
                    {"ETC_SECCODE", code},
                    {"ETC_PRICE", WholeNumber(t.Field("Price"))},
                    {"ETC_QUANTITY", WholeNumber(t.Field("Volume"))},
                    {"ETC_ACCOUNT", t.Trimmed("FirmAccount")},
                    {"CLIENTID", t.Trimmed("Client")}},
                   Next(), user);
        return std::string(kAccepted);
    }
    // The price is trimmed first because PositiveDecimal refuses spaces. It stays text up to the
    // table, so "12.5" keeps its fraction, unlike the whole-number price of the other layout.
    const std::string isin = t.Trimmed("ISIN"), price = t.Trimmed("Price");
    if (!Listed(data_, "forts_securities", {{"etc_seccode", isin}}) || !Digits(t.Field("Volume")) ||
        kestra::AtoI64(t.Field("Volume")) <= 0 || !PositiveDecimal(price) || !Digits(t.Field("FortsType")))
        return std::string(kRefused);
    LiveTable* table = FindTable("FUTORDER");
    if (!table) return std::string(kRefused);
    // Direction is compared as the full ten-character text: "0000000001" gives "B", and any other
    // value gives "S".
    table->Put({{"ID_ORD", std::to_string(nextOrder_++)},
                {"MOMENT", FormatTime()},
                {"STATUS", "O"},
                {"ISIN", isin},
                {"KOD", t.Trimmed("ClientCode")},
                {"TIP", t.Field("Direction") == "0000000001" ? "B" : "S"},
                {"PRICE", price},
                {"AMOUNT", WholeNumber(t.Field("Volume"))},
                {"TYPE", WholeNumber(t.Field("FortsType"))},
                {"PARTNER", t.Trimmed("Partner")},
                {"COMMENT", t.Trimmed("Comment")}},
               Next(), user);
    return std::string(kAccepted);
}

bool AddMarketData(const std::filesystem::path& file, MarketData* into, std::string* error)
{
    // Loading into a local object first leaves the target untouched when the file fails. On
    // success the entries go after those already there, without comparing names.
    MarketData extra;
    if (!LoadMarketData(file, &extra, error)) return false;
    for (auto& r : extra.references)
        into->references.push_back(std::move(r));
    for (auto& d : extra.dictionaries)
        into->dictionaries.push_back(std::move(d));
    for (auto& t : extra.tables)
        into->tables.push_back(std::move(t));
    return true;
}

}  // namespace kestra::testing
