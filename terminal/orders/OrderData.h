// One order of any of the 49 order kinds: its kind and action, named text
// parameters with their captions, the display list, the marks and a small
// cache of figures about the chosen instrument. Forms copy their controls into
// it, table-row commands pre-fill it, and the transaction builder reads it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/core/ExactNumber.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/OrderServices.h"

class CTColumn;
class CTRow;

namespace kestra::orders {

struct TransactionBuild;

// The read-only face of an order: parameters by name.
class OrderParamsProvider {
public:
    virtual ~OrderParamsProvider() = default;
    // The value, empty when the name is absent.
    virtual std::string GetParamValue(std::string_view name) const = 0;
    // True and the value, or false and an empty value.
    virtual bool GetParam(std::string_view name, std::string& value) const = 0;
};

// A row of a reference table an order was made from, as its form listed it:
// the send looks the row up again and sends nothing once it is gone (the
// tables were reloaded without it since the form took it).
struct ChosenRowRef {
    std::string set;     // the reference set
    std::string column;  // the column holding the key; empty: the row's own key
    std::string key;
    std::string caption;  // what the row is ("Инструмент", "Клиент", "Счет")
    std::string shown;    // the entry the list showed for it
};

// One named parameter: the value and what the defining table column said of it.
struct COrderDataItem {
    int width = 1;
    std::string caption;
    int valueKind = 0;
    std::string typeText;
    std::string value;
};

class COrderData : public OrderParamsProvider {
public:
    // The account mode comes from the settings store's account type.
    enum AccountMode { kFund = 0, kCurr = 1, kFo = 2, kOther = 3 };

    explicit COrderData(OrderServices& services);
    COrderData(const COrderData&) = default;
    ~COrderData() override;
    // Puts back everything the order held when `saved` was copied from it.
    void RestoreFrom(const COrderData& saved) { *this = saved; }

    OrderServices& Services() const { return *m_services; }

    // ---- parameters
    std::string GetParamValue(std::string_view name) const override;
    bool GetParam(std::string_view name, std::string& value) const override;
    const COrderDataItem* FindItem(std::string_view name) const;
    bool HasParam(std::string_view name) const { return FindItem(name) != nullptr; }
    // Defines or sets a parameter: a null value keeps the old one; a column
    // gives value kind, caption, width and type text; a caption wins over the
    // column's. While recording, the name is appended to the display list.
    void SetParam(std::string_view name, const std::string* value, const CTColumn* column = nullptr,
                  const std::string* caption = nullptr);
    void SetParam(std::string_view name, std::string_view value) { SetValue(name, value); }
    void SetValue(std::string_view name, std::string_view value);
    void SetTextParam(std::string_view name, std::string_view value, std::string_view caption);
    // Takes the parameter of `from` as it stands there, its caption and its
    // column's figures with it; nothing when `from` has none.
    void TakeParam(const COrderData& from, std::string_view name);
    void ClearParams();
    // After a change of kind: each parameter keeps its value and is named
    // as a new order of the kind names it (by the column of the kind's
    // table, else by the words of its field), never as the kind before
    // named it.
    void NameAsItsKindDoes();
    // The order no longer holds the parameter: no text carries it and no
    // value last used is remembered from it.
    void DropParam(std::string_view name);
    // The value a field of the order's text takes when it is sent: the one
    // its kind gives it whatever the order holds (KindForces.h), else the
    // order's own. The forms read and write the order's own.
    std::string SentValue(std::string_view name) const;
    // Sets the value of a parameter the order holds, its caption and figures
    // as they are, outside the display list.
    void PutBackValue(std::string_view name, std::string_view value);
    // The value the order holds of `name` is one the trader gave (or let
    // stand where his kind's text sends it) for a field of the text of the
    // kinds `kinds` (one bit a kind): a form of a kind whose text has the
    // same field shows it and writes it back, never a default of its own in
    // its place. The same value given for another field is given for both.
    void MarkGiven(std::string_view name, std::uint64_t kinds);
    // The kinds whose field of `name` the order's value was given for; zero
    // when none, or when the value is no longer the one given.
    std::uint64_t GivenFor(std::string_view name) const;
    // Drops the bytes below 0x20 from every value but the index basket's
    // (whose records they separate): a table's cell may hold them, and no
    // transaction or pocket text may.
    void DropControlBytes();
    const std::map<std::string, COrderDataItem, std::less<>>& Params() const { return m_params; }

    // ---- the display list
    void BeginDisplayList(bool clear);
    void EndDisplayList() { m_recording = 0; }
    void AddDisplaySeparator();
    const std::vector<std::string>& DisplayList() const { return m_displayList; }

    // ---- kind, action, marks
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    int GetAction() const { return m_action; }
    void SetAction(int action) { m_action = action; }
    int GetAccountMode() const { return m_accountMode; }
    void SetAccountMode(int mode) { m_accountMode = mode; }
    const std::string& GetClientCodePrefix() const { return m_clientCodePrefix; }
    void SetClientCodePrefix(std::string prefix) { m_clientCodePrefix = std::move(prefix); }
    std::int64_t GetCreationTime() const { return m_created; }
    bool HasConfirmMark() const { return m_confirmMark; }
    void SetConfirmMark(bool on) { m_confirmMark = on; }
    bool HasValidatedMark() const { return m_validatedMark; }
    void SetValidatedMark(bool on) { m_validatedMark = on; }
    bool HasNoSplitMark() const { return m_noSplitMark; }
    void SetNoSplitMark(bool on) { m_noSplitMark = on; }
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(std::string text) { m_description = std::move(text); }
    int GetAmountFieldId() const { return m_amountFieldId; }
    void SetAmountFieldId(int id) { m_amountFieldId = id; }
    // The rows its form made the order from; a copy through the pocket text
    // has none.
    const std::vector<ChosenRowRef>& ChosenRows() const { return m_chosenRows; }
    void SetChosenRows(std::vector<ChosenRowRef> rows) { m_chosenRows = std::move(rows); }
    // A choice of a list (the parameter that holds it: "SecurityKey",
    // "Account", "ISIN", ...) whose row left its table: the order holds no
    // value for it, a list filled from the order chooses nothing for it (not
    // its first entry), and `shown` is the entry the list showed, for the
    // form to name, and `key` the key of the row that left, by which a later
    // reload finds it again should it come back (empty: the order names a
    // choice it has no key for, as a row that gave none).
    // It lasts until the trader chooses in that list again.
    void SetNothingChosen(std::string_view name, std::string shown, std::string key = {});
    bool NothingChosen(std::string_view name) const { return m_nothingChosen.find(name) != m_nothingChosen.end(); }
    // The entry shown for a choice that is gone; null when the choice is not gone.
    const std::string* GoneEntry(std::string_view name) const;
    // The key of the row of a choice that is gone; empty when not known or not gone.
    std::string GoneKey(std::string_view name) const;
    void ChoiceMade(std::string_view name);
    // A value a form's list lacks, held aside while that form shows none of
    // it or its own default in its place (the declared-margin form starts
    // from its table's first account; a partner another market's list does
    // not name): a change of kind gives it back to the order, for the way
    // back. The trader's choice in that list drops it (DropHeldForTheWayBack).
    void HoldForTheWayBack(std::string_view name, std::string value);
    std::optional<std::string> TakeHeldForTheWayBack(std::string_view name);
    void DropHeldForTheWayBack(std::string_view name) { TakeHeldForTheWayBack(name); }
    // The choices a change of kind carries over (the parameters that hold
    // them), while the forms of the new kind are filled: they are the
    // trader's, so a list of the new kind that does not offer one chooses
    // nothing for it and the order holds it as "nothing chosen", where a
    // new order's default gives way to the list's first entry. Empty: none.
    void KeepChoices(std::vector<std::string> names) { m_keptChoices = std::move(names); }
    // Set while a change of kind shows the order in the new kind's form:
    // what it holds was handed over, and is shown as it is, none of it
    // taken as a value the form derives.
    void SetChangingKind(bool on) { m_changingKind = on; }
    bool ChangingKind() const { return m_changingKind; }
    bool ChoiceKept(std::string_view name) const
    {
        return std::find(m_keptChoices.begin(), m_keptChoices.end(), name) != m_keptChoices.end();
    }
    // A new order: its choices are the defaults of a new order (the values
    // last used, a row the new order was made on), which give way to a
    // list's first entry where the list lacks them. An order loaded from a
    // table row (a change, a withdrawal, a confirmation), the pocket or a
    // file is none: a choice it lacks, or one its kind's list does not
    // offer, is "nothing chosen", never the first entry. FillFromTableRow
    // tells the two apart; the pocket marks what it loads.
    bool IsNewOrder() const { return !m_loaded; }
    void SetLoaded(bool on) { m_loaded = on; }

    // ---- the instrument cache
    int GetLotSize() const { return m_lotSize; }
    void SetLotSize(int lot) { m_lotSize = lot; }
    int GetDecimals() const { return m_decimals; }
    // A count no instrument's row holds (past 32767) is no count, nor is a
    // negative one, which a row holds only where its decimals are unknown and
    // which no field can be written at: the decimals stay as they were.
    void SetDecimals(int decimals)
    {
        if (decimals >= 0 && decimals <= INT16_MAX) m_decimals = decimals;
    }
    int GetPriceStepExponent() const { return m_stepExponent; }
    void SetPriceStepExponent(int exponent) { m_stepExponent = exponent; }
    std::int64_t GetFaceValue() const { return m_faceValue; }
    double GetFaceValueDouble() const { return m_faceValueDouble; }
    void SetFaceValue(double value);
    // The face value as its instrument's row writes it ("1000.5").
    void SetFaceValueText(std::string_view text);
    // 10 to the decimals (or 1), exactly: past the decimals an exact number
    // scales to it is not valid, and no amount is computed with it.
    const ExactNumber& GetPriceScale() const { return m_priceScale; }
    double GetAccruedInterest() const { return m_accruedInterest; }
    const std::string& GetCurrency() const { return m_currency; }
    const std::string& GetBasePriceText() const { return m_basePriceText; }
    double GetBasePrice() const { return m_basePrice; }
    // The figures a form computes a sum or a count of lots from, exact: the
    // decimals their rows write, never a binary fraction of them.
    const ExactNumber& GetFaceValueExact() const { return m_faceValueExact; }
    const ExactNumber& GetAccruedInterestExact() const { return m_accruedExact; }
    ExactNumber GetBasePriceExact() const { return ExactNumber::Parse(m_basePriceText); }
    bool GetQuotedInPercentFlag() const { return m_quotedInPercent != 0; }
    void SetQuotedInPercentFlag(bool on) { m_quotedInPercent = on ? 1 : 0; }

    // Fills the cache from a row of an instruments table ("securities"):
    // TakeSecurityRow, then CompleteSecurityInfo. A caller holding the rows
    // lock of the row's table calls the two apart, the second after letting
    // go: it takes the server tables' locks, which come before a reference
    // set's (a merge holds its table's lock while it looks up instruments;
    // the order is checked, LockOrder.h).
    void SetSecurityInfo(const CTRow& row);
    // What the row itself holds: lot, decimals, price step, face value, base
    // price. A figure the row lacks is none, never the one of the instrument
    // taken before.
    void TakeSecurityRow(const CTRow& row);
    // The order holds the figures of no instrument, as a new order does,
    // unless those it holds were taken from the row keyed `key`: the
    // instrument the order had is not the one it has now.
    void ForgetSecurityFiguresUnlessOf(std::string_view key);
    // The rest, from other tables: accrued interest and currency from the
    // server's instruments, the base price in the currency's rate, the price scale.
    void CompleteSecurityInfo();
    void UpdatePriceScale();
    bool IsQuotedInPercent() const;
    void SetDepositsFromSecurity(const CTRow& row);
    bool IsBuy() const;
    // A confirmation of a FORTS addressed order (kinds 37, 38, action 3)
    // keeps the side as received, the counterparty's; this firm takes, shows
    // and sends the other one.
    bool TakesTheOtherSide() const;
    std::string GetDirectionText() const;
    // Stores the values the forms use as defaults next time.
    void RememberLastValues() const;
    // Kinds 0 and 2 on a server interface that takes a hidden quantity.
    bool IsHiddenQuantityAllowed() const;

    // ---- kinds (OrderKinds.h has the tables)
    std::string GetKindName() const { return OrderKindName(m_kind); }
    const char* GetActionName() const { return OrderActionName(m_action); }

    // Pre-fills the parameters for the kind from a row of a server table, or
    // (row null) from an empty row of the kind's default table and the
    // last-used values; keep: parameters already present stay.
    void FillFromTableRow(const CTRow* row, bool keep);

    // The transaction texts of the order for its kind and action. A `trial`
    // build (of an order that is not being sent: an order file's line as it
    // is read) writes nothing to the journal.
    TransactionBuild BuildTransaction(bool trial = false);

    // ---- the pocket text (OrderPocket.cpp)
    // Empty for an action above 4 or a kind without a pocket code.
    void SaveToString(std::string& text) const;
    // False when the text is no pocket text; a text shorter than the fixed
    // head leaves the order unchanged.
    bool LoadFromString(std::string_view text);
    // A copy through the pocket text, created now, with the source's amount field id.
    void CopyFrom(const COrderData& source);
    void SetCreationTime(std::int64_t time) { m_created = time; }

    // Rebuilds the display list and the one-line description from the
    // parameters, for the kinds the pocket describes itself (OrderDescribe.cpp).
    void DescribeOrder();
    // The one-line description of the withdrawal of this order by its number
    // ("СНЯТЬ %s №%s" with the kind's text and the number), whatever its action.
    std::string WithdrawalDescription() const;

    // ---- order file lines (OrderFileLines.cpp)
    // Appends the "NAME=value;..." line; false, nothing appended, when the
    // order cannot be written.
    bool ExportLine(std::string& text) const;
    // Reads a "NAME=value;..." line; false with the reason (an empty reason
    // when the line holds no pair at all).
    bool ImportKeyValueLine(std::string_view line, std::string& error);
    // Reads a line of an order file: the "NAME=value" form, or else the
    // older positional record. False with the reason, also for a line whose
    // numbers are none of their fields (a price "+12.5", a quantity "1.5").
    bool ImportLine(std::string_view line, std::string& error);

private:
    // An order is copied whole only to be put back (RestoreFrom).
    COrderData& operator=(const COrderData&) = default;
    bool ReadImportLine(std::string_view line, std::string& error);
    friend class TransactionBuilder;

    OrderServices* m_services;
    int m_recording = 0;
    std::vector<std::string> m_displayList;
    int m_kind = 0;
    int m_action = 0;
    int m_accountMode = kOther;
    std::string m_clientCodePrefix;
    std::int64_t m_created = 0;
    double m_accruedInterest = 0;
    ExactNumber m_accruedExact;
    int m_lotSize = 1;
    int m_stepExponent = 0;
    std::string m_description;
    std::int64_t m_faceValue = 100;
    double m_faceValueDouble = 100.0;
    ExactNumber m_faceValueExact{100};
    std::string m_basePriceText;
    std::string m_currency;
    std::string m_securityRowKey;  // the key of the row last taken
    double m_basePrice = 0;
    ExactNumber m_priceScale{1};
    int m_quotedInPercent = 0;
    int m_decimals = 2;
    int m_amountFieldId = 0;
    std::map<std::string, COrderDataItem, std::less<>> m_params;
    std::vector<ChosenRowRef> m_chosenRows;
    struct GoneChoice {
        std::string shown;
        std::string key;
    };
    std::map<std::string, GoneChoice, std::less<>> m_nothingChosen;       // by parameter
    std::vector<std::string> m_keptChoices;                               // while a change of kind fills the form
    std::map<std::string, std::string, std::less<>> m_heldForTheWayBack;  // by parameter
    struct Given {
        std::uint64_t kinds;
        std::string value;
    };
    std::map<std::string, Given, std::less<>> m_given;  // by parameter: the kinds of its field and the value
    bool m_changingKind = false;
    bool m_confirmMark = false;
    bool m_validatedMark = false;
    bool m_noSplitMark = false;
    bool m_loaded = false;
    bool m_newDefaults = false;  // FillFromTableRow filled a new order's defaults
};

// The lots a sum of REPO with the central counterparty gives at the
// instrument's base price: floor(sum / (lot x base price)), what the forms
// estimate and what an order entered by its sum is shared out by. None when
// a lot costs nothing or less.
std::optional<ExactNumber> RepoLotsOfSum(const ExactNumber& sum, int lot, const ExactNumber& basePrice);

// The part of a "securities"-style key past the four board characters.
inline std::string_view SecurityCodeOf(std::string_view key)
{
    return key.size() > 4 ? key.substr(4) : std::string_view{};
}

}  // namespace kestra::orders
