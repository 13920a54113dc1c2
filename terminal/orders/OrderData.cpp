/*
 * Holds one order's parameters by name, each with its value and its caption, and beside them the
 * marks of what was given, what choice is gone and what waits for a later return. A second group
 * of fields holds the chosen instrument's figures: TakeSecurityRow resets them and reads the table
 * row, CompleteSecurityInfo adds what other tables say, and UpdatePriceScale comes last because it
 * needs the final face value and decimals. Reads that concern the order as sent go through
 * SentValue, where a value forced by the kind wins over the stored one. Tables are read under
 * their rows lock.
 */
#include "terminal/orders/OrderData.h"

#include "platform/Saturate.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/KindForces.h"
#include "terminal/orders/Transactions.h"
#include "terminal/tables/CTColumn.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/DataBoards.h"

namespace kestra::orders {

namespace {

// The comparison is exact, case included; any other text, an empty one too, gives kOther.
int AccountModeOf(const std::string& type)
{
    if (type == "FUND") return COrderData::kFund;
    if (type == "CURR") return COrderData::kCurr;
    if (type == "FO") return COrderData::kFo;
    return COrderData::kOther;
}

// The cell of a named column, or nothing when the row's table lacks it.
const std::string* Cell(const CTRow& row, std::string_view column) { return row.GetTextByName(column); }

}  // namespace

// The services are kept by address and used by later calls, so they must outlive the order. The
// account type is read once here and is not followed afterwards.
COrderData::COrderData(OrderServices& services)
    : m_services(&services), m_accountMode(AccountModeOf(services.AccountType())), m_created(std::time(nullptr))
{
}

COrderData::~COrderData() = default;

std::string COrderData::GetParamValue(std::string_view name) const
{
    std::string value;
    GetParam(name, value);
    return value;
}

// A missing parameter empties `value`, so the caller's string cannot keep older text. The result
// tells missing from present but empty, which GetParamValue cannot do.
bool COrderData::GetParam(std::string_view name, std::string& value) const
{
    const COrderDataItem* item = FindItem(name);
    if (!item) {
        value.clear();
        return false;
    }
    value = item->value;
    return true;
}

const COrderDataItem* COrderData::FindItem(std::string_view name) const
{
    auto it = m_params.find(name);
    return it == m_params.end() ? nullptr : &it->second;
}

// A null argument means "leave as it is": without `value` an existing value stays and a new
// parameter starts empty, and without `column` the earlier caption, width and kind remain. While
// recording is on, each call appends the name to the display list, so setting one parameter twice
// lists it twice.
void COrderData::SetParam(std::string_view name, const std::string* value, const CTColumn* column,
                          const std::string* caption)
{
    auto it = m_params.find(name);
    if (it == m_params.end()) {
        it = m_params.emplace(std::string(name), COrderDataItem{}).first;
        if (value) it->second.value = *value;
    } else if (value) {
        it->second.value = *value;
    }
    COrderDataItem& item = it->second;
    if (column) {
        item.valueKind = column->GetKind();
        item.caption = column->GetCaption();
        item.width = column->GetWidth();
        item.typeText = column->GetText2();
    }
    // Comes after the column so that an explicit caption wins over the column's own.
    if (caption) item.caption = *caption;
    if (m_recording) m_displayList.emplace_back(name);
}

void COrderData::SetValue(std::string_view name, std::string_view value)
{
    const std::string v(value);
    SetParam(name, &v);
}

// Copies value and presentation together. A parameter the source lacks leaves this order's own
// untouched, and since SetParam is bypassed nothing is added to the display list.
void COrderData::TakeParam(const COrderData& from, std::string_view name)
{
    if (const COrderDataItem* item = from.FindItem(name)) m_params.insert_or_assign(std::string(name), *item);
}

void COrderData::SetTextParam(std::string_view name, std::string_view value, std::string_view caption)
{
    // A temporary column of value kind 0 and width 1 carries the caption.
    CTColumn column;
    column.SetKind(0);
    column.SetWidth(1);
    column.SetCaption(caption);
    const std::string v(value);
    SetParam(name, &v, &column);
}

// Empties the parameters and every mark that refers to them, since a mark left behind would speak
// of a value that no longer exists. The display list and the instrument figures stay.
void COrderData::ClearParams()
{
    m_params.clear();
    m_given.clear();
    m_nothingChosen.clear();
    m_keptChoices.clear();
    m_heldForTheWayBack.clear();
}

// Fills a scratch order of the same kind and account mode with its defaults and copies only the
// captions from it. Kind and mode must be set before the fill. Values stay as they are, and a
// parameter the scratch order lacks ends with an empty caption.
void COrderData::NameAsItsKindDoes()
{
    COrderData named(*m_services);
    named.SetKind(m_kind);
    named.SetAccountMode(m_accountMode);
    named.FillFromTableRow(nullptr, false);
    for (auto& [name, item] : m_params) {
        const COrderDataItem* fresh = named.FindItem(name);
        item.caption = fresh ? fresh->caption : std::string();
    }
}

void COrderData::DropParam(std::string_view name)
{
    if (auto it = m_params.find(name); it != m_params.end()) m_params.erase(it);
    if (auto it = m_given.find(name); it != m_given.end()) m_given.erase(it);
}

std::string COrderData::SentValue(std::string_view name) const
{
    if (std::optional<std::string> forced = ForcedValue(*this, name)) return *std::move(forced);
    return GetParamValue(name);
}

// Writes only to a parameter that exists and touches neither its caption nor the display list; an
// absent name is ignored, not created.
void COrderData::PutBackValue(std::string_view name, std::string_view value)
{
    if (auto it = m_params.find(name); it != m_params.end()) it->second.value = value;
}

// `kinds` is a bit set, stored with the value it was given for. Marking the same value again adds
// bits: 0x1 and then 0x4 gives 0x5. Once the value differs, the old bits are replaced, as they
// belonged to another value.
void COrderData::MarkGiven(std::string_view name, std::uint64_t kinds)
{
    if (kinds == 0) return;
    const std::string value = GetParamValue(name);
    if (auto it = m_given.find(name); it != m_given.end() && it->second.value == value) {
        it->second.kinds |= kinds;
        return;
    }
    m_given.insert_or_assign(std::string(name), Given{kinds, value});
}

// The mark counts only while the parameter still holds the marked value, so setters need not clear
// it: after a change to another value this returns 0, and it returns the bits again if the old
// value comes back.
std::uint64_t COrderData::GivenFor(std::string_view name) const
{
    auto it = m_given.find(name);
    if (it == m_given.end()) return 0;
    const COrderDataItem* item = FindItem(name);
    return item && item->value == it->second.value ? it->second.kinds : 0;
}

// The parameter stays present with an empty value, while the lost choice is kept apart as its
// shown text and key. Setting a new value does not end this state; ChoiceMade does.
void COrderData::SetNothingChosen(std::string_view name, std::string shown, std::string key)
{
    SetValue(name, "");
    // The instrument's figures were that instrument's: none are shown for no instrument.
    if (name == "SecurityKey") ForgetSecurityFiguresUnlessOf({});
    m_nothingChosen.insert_or_assign(std::string(name), GoneChoice{std::move(shown), std::move(key)});
}

// Null means the choice is not held as gone; a pointer to an empty text means it is gone but had
// no name to show. The pointer is into the map, so it lasts only until that entry is replaced or
// erased.
const std::string* COrderData::GoneEntry(std::string_view name) const
{
    auto it = m_nothingChosen.find(name);
    return it == m_nothingChosen.end() ? nullptr : &it->second.shown;
}

std::string COrderData::GoneKey(std::string_view name) const
{
    auto it = m_nothingChosen.find(name);
    return it == m_nothingChosen.end() ? std::string() : it->second.key;
}

void COrderData::ChoiceMade(std::string_view name)
{
    if (auto it = m_nothingChosen.find(name); it != m_nothingChosen.end()) m_nothingChosen.erase(it);
}

void COrderData::HoldForTheWayBack(std::string_view name, std::string value)
{
    m_heldForTheWayBack.insert_or_assign(std::string(name), std::move(value));
}

// Gives a held value once: the entry is erased, and a second call returns nothing until something
// is held again. The value is moved out first because erasing destroys it.
std::optional<std::string> COrderData::TakeHeldForTheWayBack(std::string_view name)
{
    auto it = m_heldForTheWayBack.find(name);
    if (it == m_heldForTheWayBack.end()) return std::nullopt;
    std::string value = std::move(it->second);
    m_heldForTheWayBack.erase(it);
    return value;
}

void COrderData::DropControlBytes()
{
    // The cast matters where char is signed: Cyrillic bytes of 0x80 and above would be negative
    // there, compare below 0x20 and be dropped with the control bytes.
    for (auto& [name, item] : m_params)
        if (name != "IdxTable") std::erase_if(item.value, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

void COrderData::BeginDisplayList(bool clear)
{
    if (clear) m_displayList.clear();
    m_recording = 1;
}

// A separator is an empty name in the display list.
void COrderData::AddDisplaySeparator()
{
    if (m_recording) m_displayList.emplace_back();
}

void COrderData::SetFaceValue(double value)
{
    m_faceValueDouble = value;
    m_faceValue = TruncToInt64(value);  // a table's value of any size
    m_faceValueExact = ExactNumber::FromDouble(value);
}

// The exact number is parsed from the text itself, not from the double, so a decimal fraction is
// not rounded through binary on the way.
void COrderData::SetFaceValueText(std::string_view text)
{
    m_faceValueDouble = ParseDouble(text);
    m_faceValue = AtoI64(text);
    m_faceValueExact = ExactNumber::Parse(text);
}

void COrderData::SetSecurityInfo(const CTRow& row)
{
    TakeSecurityRow(row);
    CompleteSecurityInfo();
}

// An empty key always resets; a key equal to that of the row last taken keeps everything. The
// defaults are neutral: lot 1, two decimals, face value 100, price scale 1, no accrued interest
// and no base price.
void COrderData::ForgetSecurityFiguresUnlessOf(std::string_view key)
{
    if (!key.empty() && key == m_securityRowKey) return;
    m_lotSize = 1;
    m_decimals = 2;
    m_stepExponent = 0;
    m_faceValue = 100;
    m_faceValueDouble = 100.0;
    m_faceValueExact = 100;
    m_priceScale = 1;
    m_accruedInterest = 0;
    m_accruedExact = 0;
    m_basePrice = 0;
    m_basePriceText.clear();
    m_currency.clear();
    m_securityRowKey.clear();
    m_quotedInPercent = 0;
}

void COrderData::TakeSecurityRow(const CTRow& row)
{
    // What this row lacks is none: the figures held were of the row taken
    // before, another instrument's perhaps.
    ForgetSecurityFiguresUnlessOf({});
    m_securityRowKey = row.GetKey();
    const std::string* lot = Cell(row, "etc_lotsize");
    m_lotSize = lot && !lot->empty() ? AtoI(*lot) : 1;
    if (row.GetDecimals() >= 0) m_decimals = row.GetDecimals();
    m_stepExponent = 0;
    // Counts the trailing zeros of the minimum step as a negative exponent: 100 goes to 10 and
    // then 1 and gives -2, 50 gives -1, 5 gives 0. The test for a positive step ends the loop at
    // once for 0, which is divisible by 10 forever.
    for (int step = row.GetMinStep(); step > 0 && step % 10 == 0; step /= 10)
        --m_stepExponent;
    if (const std::string* face = Cell(row, "facevalue")) SetFaceValueText(*face);
    if (const std::string* base = Cell(row, "baseprice")) {
        m_basePriceText = *base;
        m_basePrice = AtoF(*base);
    }
}

// Expects TakeSecurityRow to have just run: it looks the instrument up by the row key set there,
// and for kind 22 it overwrites the base price with the converted one, so it must start from the
// row's own price.
void COrderData::CompleteSecurityInfo()
{
    // IsQuotedInPercent locks the same table's rows and releases them before it returns, so it is
    // called ahead of the lock below. It goes by the SecurityKey parameter, not by the row key, so
    // that parameter has to be set first.
    if (IsQuotedInPercent() || m_kind == 22) {
        if (CTRowSet* securities = m_services->ServerTable("SECURITIES")) {
            std::lock_guard lock(securities->GetRowsLock());
            if (const CTRow* s = securities->FindRow(m_securityRowKey)) {
                if (const std::string* v = Cell(*s, "ETC_ACCRUEDINT")) {
                    m_accruedInterest = ParseDouble(*v);
                    m_accruedExact = ExactNumber::Parse(*v);
                }
                if (const std::string* v = Cell(*s, "ETC_CURRENCYID")) m_currency = TrimRight(*v);
            }
        }
    }
    if (m_kind == 22 && !m_currency.empty() && m_currency != "SUR") {
        if (CTRowSet* currencies = m_services->ReferenceSet("currency")) {
            std::lock_guard lock(currencies->GetRowsLock());
            for (int i = 0; i < currencies->GetCount(); ++i) {
                const CTRow& c = *currencies->GetRow(i);
                const std::string* code = Cell(c, "etc_currcode");
                if (!code || TrimRight(*code) != m_currency) continue;
                const std::string* rate = Cell(c, "etc_repoprice");
                const ExactNumber r = ExactNumber::Parse(rate ? *rate : std::string());
                // A currency without a rate leaves the base price as it is.
                // The price in roubles is the quotient of the two as written,
                // to the instrument's decimals: the lots a sum buys are
                // counted from it.
                const ExactNumber inRoubles = GetBasePriceExact() / r;
                // With a base price of 9000, a rate of 90 and two decimals the price becomes 100.
                // The double is read back from the rounded text so that both forms agree.
                if (!r.IsZero() && inRoubles.Valid()) {
                    m_basePriceText = inRoubles.Text(std::max(0, m_decimals));
                    m_basePrice = AtoF(m_basePriceText);
                }
                break;
            }
        }
    }
    UpdatePriceScale();
}

// A face value of zero or less falls back to 100 with scale 1. Otherwise the scale is 1, or ten to
// the power of the decimals when FaceValueType is 3: three decimals give 1000.
void COrderData::UpdatePriceScale()
{
    if (m_faceValueDouble <= 0) {
        m_faceValue = 100;
        m_faceValueDouble = 100.0;
        m_faceValueExact = 100;
        m_priceScale = 1;
        return;
    }
    m_priceScale = 1;
    if (AtoI(m_services->SessionParameter("FaceValueType")) == 3)
        for (int i = 0; i < m_decimals && m_priceScale.Valid(); ++i)
            m_priceScale = m_priceScale * ExactNumber(10);
}

// The table's own basis decides first, F for yes and R for no. With any other basis, or no such
// row or column, the board decides, named by the first four characters of the key.
bool COrderData::IsQuotedInPercent() const
{
    std::string key;
    if (!GetParam("SecurityKey", key)) return false;
    if (CTRowSet* securities = m_services->ServerTable("SECURITIES")) {
        std::lock_guard lock(securities->GetRowsLock());
        if (securities->GetHeader().FindColumn("ETC_QUOTEBASIS") >= 0)
            if (const CTRow* row = securities->FindRow(key)) {
                const std::string* basis = Cell(*row, "ETC_QUOTEBASIS");
                if (basis && *basis == "F") return true;
                if (basis && *basis == "R") return false;
            }
    }
    const CDataBoards* boards = m_services->Boards();
    return boards && boards->IsBond(key.substr(0, 4));
}

// Both parameters are written even when no row is found, as empty texts, so the deposits of a
// previously chosen instrument do not linger.
void COrderData::SetDepositsFromSecurity(const CTRow& row)
{
    std::string buy, sell;
    if (CTRowSet* forts = m_services->ReferenceSet("forts_securities")) {
        std::lock_guard lock(forts->GetRowsLock());
        if (const CTRow* r = forts->FindRow(row.GetKey())) {
            if (const std::string* v = Cell(*r, "buy_deposit")) buy = *v;
            if (const std::string* v = Cell(*r, "sell_deposit")) sell = *v;
        }
    }
    SetParam("BuyDeposit", &buy);
    SetParam("SellDeposit", &sell);
}

// The side sits in a different parameter for kinds 13, 14 and 19. Anything but "B", an empty value
// included, counts as not buying.
bool COrderData::IsBuy() const
{
    const char* name = m_kind == 19 ? "CompBuySell" : (m_kind == 13 || m_kind == 14) ? "Type" : "BuySell";
    return SentValue(name) == "B";
}

bool COrderData::TakesTheOtherSide() const { return (m_kind == 37 || m_kind == 38) && m_action == kActionConfirm; }

// For kinds 22 to 24 the text names the opposite side: "B" reads "Продать", or "Продать/Купить"
// when the counterparty setting is on, as it does for kinds 42 and 43. A side other than B or S
// gives an empty text.
std::string COrderData::GetDirectionText() const
{
    // The side its text writes, a side its kind gives among them.
    const std::string side = SentValue("BuySell");
    if (side != "B" && side != "S") return {};
    const bool buy = side == "B";
    const bool swap = m_kind == 42 || m_kind == 43;
    const bool ccp = m_kind == 22 || m_kind == 23 || m_kind == 24;
    if (swap || (ccp && m_services->ReplaceCounterpartyBuySell())) return W(buy ? "Продать/Купить" : "Купить/Продать");
    if (ccp) return W(buy ? "Продать" : "Купить");
    return W(buy ? "Купить" : "Продать");
}

// A parameter the order lacks leaves the remembered value alone, while one present but empty
// overwrites it; IssueId is the exception and is skipped when empty. ExtId is remembered for the
// BROKR role only.
void COrderData::RememberLastValues() const
{
    static constexpr std::string_view kNames[] = {
        "ExtId",          "Account",      "AccGroup",      "Strategy",  "ClientCode", "ISIN",
        "SettlPair",      "FirmAccount",  "AON",           "Type",      "IssueId",    "OrderType",
        "ChangeCatalyst", "TypeCatalyst", "Catalyst",      "BuySell",   "ImmCancel",  "MarketLimit",
        "SecurityKey",    "MMaker",       "StopCondition", "StopAction"};
    const bool broker = m_services->UserRole() == "BROKR";
    for (std::string_view name : kNames) {
        const COrderDataItem* item = FindItem(name);
        if (!item) continue;
        if (name == "ExtId" && !broker) continue;
        if (name == "IssueId" && item->value.empty()) continue;
        m_services->SetLastUsedValue(name, item->value);
    }
}

// The least interface version depends on the market mode: version 15 is enough in mode 0, while
// mode 2 needs 15.1. Other modes and kinds never allow it.
bool COrderData::IsHiddenQuantityAllowed() const
{
    if (m_kind != 0 && m_kind != 2) return false;
    const int mode = AtoI(m_services->SessionParameter("MicexMarket"));
    const SVersion version = SVersion::Parse(m_services->SessionParameter("MicexInterface"));
    return (mode == 0 && version >= SVersion(15)) || (mode == 2 && version >= SVersion(15, 1));
}

// One lot costs `lot` times the base price: 10 at 95.5 makes 955, and the sum is counted in units
// of that. A price of zero or less gives no answer rather than a division by it.
std::optional<ExactNumber> RepoLotsOfSum(const ExactNumber& sum, int lot, const ExactNumber& basePrice)
{
    const ExactNumber lotPrice = ExactNumber(lot) * basePrice;
    if (!lotPrice.Valid() || !lotPrice.Positive()) return std::nullopt;
    return ExactNumber::Count(sum, lotPrice);
}

}  // namespace kestra::orders
