// The standard combo boxes of every order form (kind, action, instrument,
// client, trade account, linked instrument, basket) as the order model fills
// them and takes the user's choice back, so that all forms list and write
// the same. Item data is a kind or an action; an item that stands for a row
// of a table carries the row's key, and the row is looked up by that key
// whenever the item is chosen or read: the table may have been reloaded in
// another order since the list was filled, so a position in it would name
// another row.
#pragma once
#include <string>
#include <string_view>

#include "terminal/orders/OrderData.h"
#include "terminal/orders/ReferenceAnswer.h"

class CTRowSet;

namespace kestra::orders {

// A combo box of a form, as a plain list of texts with item data and keys.
class IOrderCombo {
public:
    virtual ~IOrderCombo() = default;
    virtual void Clear() = 0;
    // Returns the new item's index. `key` is the key of the table row the
    // item stands for; empty for an item that stands for none.
    virtual int AddItem(const std::string& text, int data, const std::string& key) = 0;
    int AddItem(const std::string& text, int data) { return AddItem(text, data, std::string()); }
    virtual int Count() const = 0;
    virtual int ItemData(int index) const = 0;
    virtual std::string ItemKey(int index) const = 0;
    virtual std::string ItemText(int index) const = 0;
    // -1 when nothing is selected.
    virtual int Selection() const = 0;
    // -1 selects nothing.
    virtual void Select(int index) = 0;
    virtual void Enable(bool on) = 0;
    virtual void Show(bool on) = 0;
    virtual bool IsShown() const = 0;
};

// The key of the chosen item; empty when nothing is chosen or the item
// stands for no row.
std::string ChosenKey(const IOrderCombo& combo);
// The row of `rows` that `key` names: the row with that key, or with
// `column` the first row whose cell there holds it (a client list keys its
// items by the client code, which every trade-account row of the client
// carries); null when none does. The caller holds the rows lock and reads
// the row under it.
const CTRow* FindKeyedRow(const CTRowSet* rows, std::string_view column, std::string_view key);
// The row of the chosen item, looked up by its key now: null when nothing is
// chosen, the item stands for no row, or no row holds the key any more.
const CTRow* ChosenRow(const IOrderCombo& combo, const CTRowSet* rows, std::string_view column = {});
// A list filled for an order settles its choice by the one rule of every
// list (PickKept), by the key of the entry: the entry of `key`; none when
// the list has no such entry (a choice that is gone is no reason to take
// another); the first entry only when there is no key to find (a new
// order's list) and `firstWhenNone`. True when the key, if any, is listed.
bool SettleKey(IOrderCombo& combo, std::string_view key, bool firstWhenNone = true);
// Whether a list filled for the order takes its first entry where it lacks
// the order's choice for `param`: a new order's default does (one that a
// change of kind keeps as the trader's does not), as does a list that the
// trader's own choice above it made anew (`fresh`: another client's trade
// accounts). The first entry is a new order's default only.
bool TakesFirstEntry(const COrderData& order, std::string_view param, bool fresh = false);
// What a list holds chosen once it is filled from the order, whose choice
// for it is `param` (`key`, the value the list is keyed by; empty: none).
// `state` is what the current answer says of the key's row (ReferenceAnswer).
// The entry of the key when the list offers it; a choice the order holds as
// gone is the choice again once the list offers it. Otherwise nothing is
// chosen and the order holds the choice as gone, named `shown`: a key whose
// row is Gone, one the kind's list does not offer, and an order loaded from
// a table row, the pocket or a file that lacks the key (named as not
// chosen when it names the choice not at all). While the answer is Unread a key the list lacks
// chooses nothing and is named nothing: it may be coming back. Where
// TakesFirstEntry says so the list takes its first entry instead.
void SettleChoice(COrderData& order, std::string_view param, const std::string& key, RowState state,
                  const std::string& shown, IOrderCombo& combo, bool fresh = false);
// What names a choice the order holds in a form's words: the entry the form
// showed for it (the order's `shownParam`), else its key as it is.
std::string ShownChoice(const COrderData& order, std::string_view shownParam, std::string_view key);
// The parameter that holds the entry a list showed for the choice of
// `param` ("SecurityName" for "SecurityKey"), which ShownChoice names it
// by; empty where the key itself names it.
std::string_view ShownParamOf(std::string_view param);
// The order's value of a list's choice; none while that choice is gone,
// whatever a kind's defaults wrote there since.
std::string ChoiceOf(const COrderData& order, std::string_view param);
// The first item carrying the key; -1 when none does (or the key is empty).
int FindItemByKey(const IOrderCombo& combo, std::string_view key);
// What a form says of a list entry whose row is gone: "<caption> <entry>
// больше не доступен" ("Инструмент Кедр-Энерго - Акции больше не доступен").
std::string RowGoneText(std::string_view caption, std::string_view entry);
// What a form says of a choice whose row is there but which the order's kind
// does not offer: "<caption> <entry> не торгуется в этом виде заявки".
std::string NotOfferedText(std::string_view caption, std::string_view entry);
// What a form says of a choice an order loaded from a row names but no key
// finds (the row gave none): "<caption> <entry> не найден в списке", or
// "<caption> не выбран" when the order names none.
std::string NotFoundText(std::string_view caption, std::string_view entry);

// The edit in which a firm user types the client code.
class IOrderText {
public:
    virtual ~IOrderText() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual void Show(bool on) = 0;
};

// Where a form's kind choice goes: the order window's command 33195.
class IOrderWindowCommands {
public:
    virtual ~IOrderWindowCommands() = default;
    virtual void PostCommand(unsigned id, unsigned argument) = 0;
};

// The reference set the instrument list of an order kind is filled from.
std::string_view SecurityListSet(int kind);
// The reference set the client and trade-account lists of an order kind are
// filled from, the column of its client code (the client list's key) and the
// column of its trade account (the trade-account list's key).
struct ClientListTable {
    std::string_view set;
    std::string_view idColumn;
    std::string_view accountColumn;
};
ClientListTable ClientListOf(int kind);
// The row an instrument, client or trade account (`param`: "SecurityKey",
// "Account", "FirmAccount") names in the lists of any market: the stock
// market's and the derivatives market's list their own rows, and a choice
// made in one is no row of the other's. There when either holds it; Gone
// for another parameter.
RowState RowOfAnyMarket(const ReferenceAnswer& answer, std::string_view param, std::string_view key);

void FillKindCombo(const COrderData& order, IOrderCombo& combo);
// Posts the kind change (kind | 0x10000, the values kept) unless the order has that kind.
void OnKindSelected(const COrderData& order, const IOrderCombo& combo, IOrderWindowCommands& window);
void FillActionCombo(COrderData& order, IOrderCombo& combo);
void OnActionSelected(COrderData& order, IOrderCombo& combo);
// Instruments of the order's market; the display column replaces the item
// text, the filter column and value keep only matching rows (empty: none).
void FillSecurityCombo(COrderData& order, IOrderCombo& combo, std::string_view displayColumn = {},
                       std::string_view filterColumn = {}, std::string_view filterValue = {});
void OnSecuritySelected(COrderData& order, const IOrderCombo& combo);
// The linked instrument of kind 22: the entry of `LSecCode`; a code the list
// (of a KPI instrument's group) lacks is "nothing chosen", held as gone, and
// a list without entries holds none.
void FillCcpRepoSecurityCombo(COrderData& order, IOrderCombo& combo);
void OnCcpRepoSecuritySelected(COrderData& order, const IOrderCombo& combo);
void FillBasketCombo(COrderData& order, IOrderCombo& combo);
void OnBasketSelected(COrderData& order, const IOrderCombo& combo);
void FillClientCombo(COrderData& order, IOrderCombo& combo, IOrderText& text);
// The trade accounts of the client chosen in `clients`; `clientChosen`: the
// trader has just chosen that client, whose accounts are listed anew.
void FillFirmAccountCombo(COrderData& order, const IOrderCombo& clients, IOrderCombo& accounts,
                          bool clientChosen = false);
void OnFirmAccountSelected(COrderData& order, const IOrderCombo& accounts);

}  // namespace kestra::orders
