// The parameter lines of the order confirmation, read from the text that
// goes: each field the built text carries is read back from the text
// through its row of the notation table and shown under the caption its
// form gave it, in the order the form listed it, in the trader's words and
// notation. A line the text does not carry (a sum, a total of lots) is
// computed from the text's own fields. Nothing else is shown: a value the
// form holds that the text does not carry goes nowhere, and is not named.
#include <algorithm>
#include <optional>

#include "platform/Cp1251.h"
#include "terminal/core/ExactNumber.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/FieldCaptions.h"
#include "terminal/orders/KindForces.h"
#include "terminal/orders/SubmitConfirm.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsNotation.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::orders {

namespace {

// One field of the text, read back.
struct Carried {
    std::string param;
    const FieldRow* row = nullptr;
    std::string value;    // as ReadField reads it
    std::string words;    // what it says, where the field is made of parts (a report's trades)
    std::size_t at = 0;   // where it stands in the text
    bool written = true;  // false: a value the build read, which decided the text
    bool shown = false;
};

// A report's trades and their sides, as the trader reads them: "7 Купить, 8 Продать".
std::string TradesOf(const TransactionBuild& built, std::size_t& at)
{
    std::string words, number;
    bool first = true;
    for (const TextField& f : built.fields) {
        if (f.param != "Reports" || !f.row || !f.row->part || f.at + f.size > built.text.size()) continue;
        const std::string value = ReadField(*f.row, std::string_view(built.text).substr(f.at, f.size), f.decimals);
        if (f.row->width == 12) {
            number = value;
            if (first) at = f.at;
            first = false;
        } else if (f.row->width == 1 && !number.empty()) {
            // A trade of zeros only completes the layout.
            if (number != "0") {
                if (!words.empty()) words += ", ";
                words += number + " " + (value == "B" ? W("Купить") : value == "S" ? W("Продать") : value);
            }
            number.clear();
        }
    }
    return words;
}

// The fields the text carries, the first of each parameter (a layout that
// writes a field twice writes one value), read back from the text; then
// the values the build read that decided it.
std::vector<Carried> ReadBack(const TransactionBuild& built)
{
    std::vector<Carried> out;
    const auto known = [&](std::string_view param) {
        return std::any_of(out.begin(), out.end(), [&](const Carried& c) { return c.param == param; });
    };
    for (const TextField& f : built.fields) {
        // A report's trades are read as one line (TradesOf).
        if (!f.row || f.param == "Reports" || known(f.param)) continue;
        Carried c;
        c.param = f.param;
        c.row = f.row;
        c.written = f.size > 0;
        c.at = f.at;
        if (c.written) {
            if (f.at + f.size > built.text.size()) continue;
            c.value = ReadField(*f.row, std::string_view(built.text).substr(f.at, f.size), f.decimals);
        } else {
            c.value = f.read;
        }
        out.push_back(std::move(c));
    }
    Carried trades;
    trades.param = "Reports";
    trades.words = TradesOf(built, trades.at);
    if (!trades.words.empty() && !known("Reports")) out.push_back(std::move(trades));
    return out;
}

Carried* Find(std::vector<Carried>& fields, std::string_view param)
{
    auto it = std::find_if(fields.begin(), fields.end(), [&](const Carried& c) { return c.param == param; });
    return it == fields.end() ? nullptr : &*it;
}

// The names of a form's display list that stand for a field of the text
// without being its parameter: the entry a list showed for the row a key
// names, the words a form wrote for a code, the amount as it was typed.
struct StandsFor {
    const char* shown;
    const char* param;
    bool namesRow;  // the entry of the row the field's key names
};
constexpr StandsFor kStandsFor[] = {
    {"AccountName", "Account", true},
    {"AccountName", "ClientCode", true},
    {"AccountName", "ExtId", true},
    {"SecurityName", "SecurityKey", true},
    {"SecurityName", "IssueId", true},
    {"SecurityName", "ISIN", true},
    {"ISINFix", "ISIN", true},
    {"LSecName", "LSecCode", true},
    {"PartnerDesc", "Partner", true},
    {"SecName", "Seccode", true},
    {"AssetName", "Asset", true},
    {"StrategyFix", "Strategy", true},
    {"FortsTypeFix", "FortsType", false},
    {"FutDelOrdersFlagsTxt", "FutDelOrdersFlags", false},
    {"VolumeVis", "Amount", false},
    {"Limit2SetValue", "Limit2Set", false},
    {"AllowBreachValue", "AllowBreach", false},
    {"FullCoveredSellValue", "FullCoveredSell", false},
    {"FullCoveredBuyValue", "FullCoveredBuy", false},
};

// The field of the text a name of the display list stands for, and whether
// the name is the entry of the row the field names.
Carried* FieldOf(std::vector<Carried>& fields, std::string_view name, bool& namesRow)
{
    namesRow = false;
    if (Carried* c = Find(fields, name)) return c;
    for (const StandsFor& s : kStandsFor)
        if (name == s.shown)
            if (Carried* c = Find(fields, s.param)) {
                namesRow = s.namesRow;
                return c;
            }
    // A code's words, written beside it by the form.
    constexpr std::string_view kText = "_Text";
    if (name.size() > kText.size() && name.substr(name.size() - kText.size()) == kText)
        return Find(fields, name.substr(0, name.size() - kText.size()));
    return nullptr;
}

bool IsSide(int kind, std::string_view param)
{
    if (kind == 13 || kind == 14) return param == "Type";
    return param == "BuySell";
}

// The side as the confirmation names it: REPO with the central
// counterparty and the swaps by their two legs.
std::string SideWord(int kind, bool buy, bool replaceCpBs)
{
    if (IsOneOf(kind, {42, 43}) || (IsOneOf(kind, {4, 22, 23, 24}) && replaceCpBs))
        return buy ? W("Продать/Купить") : W("Купить/Продать");
    if (IsOneOf(kind, {4, 22, 23, 24})) return buy ? W("Продать") : W("Купить");
    return buy ? W("Купить") : W("Продать");
}

// What a coded value means, in the words of the form that gives it (its
// radio buttons, lists and check boxes); null for a parameter that holds no
// such code, and for a code outside its set, which is shown as it is.
const char* CodeWords(std::string_view name, std::string_view code)
{
    struct Word {
        const char* param;
        const char* code;
        const char* words;  // UTF-8
    };
    static constexpr Word kWords[] = {
        {"MarketLimit", "M", "Рыночная"},
        {"MarketLimit", "L", "Лимитированная"},
        {"MarketLimit", "", "Лимитированная"},
        {"ImmCancel", "N", "Немедленно или отклонить"},
        {"ImmCancel", "W", "Снять остаток"},
        {"ImmCancel", "", "Поставить в очередь"},
        {"StopCondition", "G", ">="},
        {"StopCondition", "L", "<="},
        {"Link_Compare", "G", ">="},
        {"Link_Compare", "L", "<="},
        {"Link_Compare2", "G", ">="},
        {"Link_Compare2", "L", "<="},
        {"Link_BuySell", "B", "Купить"},
        {"Link_BuySell", "S", "Продать"},
        {"Link_BuySell2", "B", "Купить"},
        {"Link_BuySell2", "S", "Продать"},
        {"FortsType", "1", "Котировочная"},
        {"FortsType", "2", "Встречная"},
        {"FortsType", "3", "Немедленно или отклонить"},
        {"OrderType", "0", "Рыночная"},
        {"OrderType", "1", "Лимитированная"},
        {"TypeCatalyst", "A", "Спрос"},
        {"TypeCatalyst", "B", "Предложение"},
        {"TypeCatalyst", "T", "Последняя сделка"},
        {"ChangeCatalyst", "U", ">="},
        {"ChangeCatalyst", "D", "<="},
        {"CompBuySell", "B", "Заплатить"},
        {"CompBuySell", "S", "Получить"},
        {"FutMoneyOper", "9", "Удалить рублевый лимит"},
        {"FutMoneyOper", "10", "Удалить залоговый лимит"},
        {"FutMoneyOper", "11", "Удалить рублевый и залоговый лимиты"},
        {"FutMoneyOper", "12", "Установить лимит"},
        {"FutDelOrdersFlags", "10", "покупку"},
        {"FutDelOrdersFlags", "01", "продажу"},
        {"FutDelOrdersFlags", "11", "покупку; продажу"},
        {"PostBasis", "S", "Станция отправления"},
        {"PostBasis", "D", "Станция назначения"},
        {"CarOrder", "B", "Покупатель"},
        {"CarOrder", "S", "Продавец"},
        {"PostCond", "F", "FCA"},
        {"PostCond", "E", "EXW"},
        {"TransferType", "F", "Да"},
    };
    for (const Word& w : kWords)
        if (name == w.param && code == w.code) return w.words;
    return nullptr;
}

// A flag whose set says yes or no.
std::optional<bool> YesNo(const FieldRow& row, std::string_view value)
{
    if (row.value != Value::Flag || (row.set != "Y|N" && row.set != "0|1")) return std::nullopt;
    if (value == "Y" || value == "1") return true;
    if (value == "N" || value == "0") return false;
    return std::nullopt;
}

// A number as the trader reads it: digit groups in its whole part, a
// decimal comma, every decimal it carries.
std::string Grouped(std::string_view number)
{
    std::string text(number);
    std::replace(text.begin(), text.end(), '.', ',');
    return GroupThousands(text);
}

// The exact value, with at least `decimals` decimals and as many more as it has.
std::string ExactText(const ExactNumber& value, int decimals)
{
    for (int d = std::max(decimals, 0); d <= 18; ++d) {
        const std::string text = value.Text(d);
        if (ExactNumber::Parse(text) == value) return text;
    }
    return value.Text(18);
}

int DecimalsOf(std::string_view number)
{
    const std::size_t point = number.find_first_of(".,");
    return point == std::string_view::npos ? 0 : static_cast<int>(number.size() - point - 1);
}

std::string DateText(std::string_view date)
{
    if (date.size() != 8) return std::string(date);
    return std::string(date.substr(6, 2)) + "." + std::string(date.substr(4, 2)) + "." + std::string(date.substr(0, 4));
}

std::string TimeText(std::string_view time)
{
    std::string digits;
    for (char c : time)
        if (c != ':') digits += c;
    if (digits.size() != 6) return std::string(time);
    return digits.substr(0, 2) + ":" + digits.substr(2, 2) + ":" + digits.substr(4, 2);
}

// The field's value in the trader's words and notation; empty when it says
// nothing (no market maker's mark, no activation, a text left empty).
std::string Shown(const COrderData& order, const Carried& c, const COrderDataItem* entry, bool namesRow,
                  bool replaceCpBs, std::string_view activation)
{
    if (!c.words.empty()) return c.words;
    const int kind = order.GetKind();
    const std::string value = Trim(c.value);
    if (namesRow) {
        // The entry the form's list showed, when it stands for the row the
        // text names; else the key the text carries.
        const std::string held = Trim(order.GetParamValue(c.param));
        const bool same = held == value || (c.row && c.row->part && Trim(SecurityCodeOf(held)) == value);
        if (entry && !Trim(entry->value).empty() && same) return entry->value;
        if (c.param == "SecurityKey") return value.empty() ? std::string() : InstrumentOfKey(c.value);
        return value;
    }
    // An instrument the list does not name is named by its code and board.
    if (c.param == "SecurityKey") return value.empty() || (c.row && c.row->part) ? value : InstrumentOfKey(c.value);
    if (IsSide(kind, c.param)) {
        if (value.empty()) return {};
        return SideWord(kind, value == "B", replaceCpBs);
    }
    if (c.param == "MMaker") return value == "M" || value == "Y" ? W("Да") : std::string();
    if (c.param == "ActivationType") return value == "C" ? W("Аукцион закрытия") : std::string();
    // A time goes with an activation at a time, and means nothing without one.
    if (c.param == "ActivationTime" && activation != "T") return {};
    if (const char* words = CodeWords(c.param, value)) return W(words);
    if (!c.row) return value;
    if (const std::optional<bool> yes = YesNo(*c.row, value)) return *yes ? W("Да") : W("Нет");
    if (value.empty()) return {};
    if (c.row->value == Value::Date) return DateText(value);
    if (c.row->value == Value::Time) return TimeText(value);
    // A code of a dictionary, by its text there, as its column shows it.
    if (const COrderDataItem* item = order.FindItem(c.param); item && item->valueKind == tables::kKindEnumeration)
        if (const CEnumData* names = order.Services().Enumeration(item->typeText))
            if (const std::string* text = names->FindText(value)) return *text;
    const bool number = c.row->value == Value::Whole || c.row->value == Value::Decimal;
    // A number the order left empty, or its kind fills, is written as
    // zeros: it says nothing.
    if (number && c.written && NumberValue(*c.row, value).IsZero() &&
        (EmptyValue(order.GetParamValue(c.param)) || KindForces(order, c.param)))
        return {};
    if (number && c.param != "OrderNum") {
        // A read value is as the trader typed it: read as its field reads it.
        const ExactNumber n = NumberValue(*c.row, value);
        if (!c.written) return Grouped(ExactText(n, DecimalsOf(NoBlanks(value))));
        return Grouped(value);
    }
    return value;
}

// The number a field of the text holds; none when the text carries no such field.
std::optional<ExactNumber> Number(std::vector<Carried>& fields, std::string_view param)
{
    const Carried* c = Find(fields, param);
    if (!c || !c->row) return std::nullopt;
    return NumberValue(*c->row, c->value);
}

// A line the text does not carry, computed from the fields it carries:
// the total of lots, the pieces they make, the sum they cost at the price.
std::optional<std::string> Computed(const COrderData& order, std::vector<Carried>& fields, std::string_view name)
{
    const std::optional<ExactNumber> volume =
        Number(fields, "Volume") ? Number(fields, "Volume") : Number(fields, "Qty");
    if (!volume) return std::nullopt;
    const std::optional<ExactNumber> hidden = Number(fields, "Hidden");
    const ExactNumber lots = *volume + hidden.value_or(ExactNumber(0));
    const ExactNumber lot = order.GetLotSize() < 1 ? 1 : order.GetLotSize();
    if (name == "TotalVolume") {
        if (!hidden || !hidden->Positive()) return std::nullopt;
        return Grouped(lots.Text(0));
    }
    if (name == "Volume1") {
        if (!lots.Positive()) return std::nullopt;
        return Grouped((lots * lot).Text(0));
    }
    if (name != "Sum" || !lots.Positive()) return std::nullopt;
    const Carried* price = Find(fields, "Price");
    const ExactNumber scale = order.GetPriceScale();
    const ExactNumber face = order.GetFaceValueExact();
    ExactNumber sum;
    int decimals = 0;
    if (order.GetKind() == 12) {
        sum = lots * lot * face / scale;
    } else {
        if (!price || !price->row) return std::nullopt;
        const ExactNumber p = NumberValue(*price->row, price->value);
        if (!p.Positive()) return std::nullopt;
        const ExactNumber one = order.IsQuotedInPercent()
                                    ? (p * face / (ExactNumber(100) * scale) + order.GetAccruedInterestExact()) * lot
                                    : p * lot;
        sum = one * lots;
        decimals = DecimalsOf(price->value);
    }
    if (!sum.Valid()) return std::nullopt;
    return Grouped(ExactText(sum, decimals));
}

// The caption of a line: the one the form gave the name, else the words in
// which the forms name the field.
std::string CaptionOf(int kind, std::string_view name, const COrderDataItem* entry, const Carried* c)
{
    if (c && c->param == "ActivationType") return FieldCaption(kind, "ActivationTime");
    if (entry && !entry->caption.empty()) return entry->caption;
    std::string caption = c ? FieldCaption(kind, c->param) : std::string();
    if (caption.empty()) caption = FieldCaption(kind, name);
    if (caption.empty() && c) caption = c->param;
    return caption;
}

// A field's code and the field of its name: one thing, named once, by its name.
constexpr std::pair<const char*, const char*> kCodeAndName[] = {{"FirmId", "FirmName"}, {"IssueId", "IssueName"}};

// Whether the thing a field names is named already, or is better named by
// the field of its name.
bool NamedOtherwise(std::vector<Carried>& fields, const Carried& c, bool listed)
{
    for (const auto& [code, name] : kCodeAndName) {
        const Carried* other = c.param == code ? Find(fields, name) : c.param == name ? Find(fields, code) : nullptr;
        if (!other) continue;
        if (other->shown) return true;
        if (!listed && c.param == code && !Trim(other->value).empty()) return true;
    }
    return false;
}

struct Line {
    std::string text;  // empty: a separator
    std::optional<std::size_t> at;
};

}  // namespace

std::vector<std::string> ConfirmParamLines(const COrderData& order, const TransactionBuild& built, bool replaceCpBs)
{
    std::vector<Carried> fields = ReadBack(built);
    const int kind = order.GetKind();
    const Carried* type = Find(fields, "ActivationType");
    const std::string activation = type ? Trim(type->value) : std::string();
    // A field the list names by its words or its row's entry as well as by
    // its own name is named by those.
    std::vector<std::string> named;
    for (const std::string& name : order.DisplayList()) {
        bool namesRow = false;
        if (const Carried* c = FieldOf(fields, name, namesRow); c && c->param != name) named.push_back(c->param);
    }
    std::vector<Line> lines;
    for (const std::string& name : order.DisplayList()) {
        if (name.empty()) {
            lines.push_back({});
            continue;
        }
        if (std::find(named.begin(), named.end(), name) != named.end()) continue;
        const COrderDataItem* entry = order.FindItem(name);
        bool namesRow = false;
        Carried* c = FieldOf(fields, name, namesRow);
        if (c) {
            if (c->shown || NamedOtherwise(fields, *c, true)) continue;
            c->shown = true;
            const std::string value = Shown(order, *c, entry, namesRow, replaceCpBs, activation);
            if (!value.empty())
                lines.push_back({CaptionOf(kind, name, entry, c) + "\t" + value,
                                 c->written ? std::optional<std::size_t>(c->at) : std::nullopt});
            continue;
        }
        if (const std::optional<std::string> value = Computed(order, fields, name))
            lines.push_back({CaptionOf(kind, name, entry, nullptr) + "\t" + *value, std::nullopt});
    }
    // A field the text carries that the form did not list goes in after the
    // line of the last field before it in the text (first when none is).
    for (Carried& c : fields) {
        if (c.shown || !c.written || NamedOtherwise(fields, c, false)) continue;
        const std::string value = Shown(order, c, nullptr, false, replaceCpBs, activation);
        if (value.empty()) continue;
        c.shown = true;
        auto after = lines.begin();
        std::optional<std::size_t> before;
        for (auto it = lines.begin(); it != lines.end(); ++it)
            if (it->at && *it->at < c.at && (!before || *it->at > *before)) {
                before = it->at;
                after = std::next(it);
            }
        lines.insert(after, {CaptionOf(kind, c.param, nullptr, &c) + "\t" + value, c.at});
    }
    // Separators part groups of lines: none first, last or twice.
    std::vector<std::string> out;
    for (const Line& line : lines) {
        if (line.text.empty() && (out.empty() || out.back().empty())) continue;
        out.push_back(line.text);
    }
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

}  // namespace kestra::orders
