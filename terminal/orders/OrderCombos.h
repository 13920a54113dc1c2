// The standard combo boxes of every order form (kind, action, instrument,
// client, trade account, linked instrument, basket) as the order model fills
// them and takes the user's choice back, so that all forms list and write
// the same. Item data is a kind, an action or a row index of the table the
// combo was filled from.
#pragma once
#include <string>
#include <string_view>

#include "terminal/orders/OrderData.h"

namespace kestra::orders {

// A combo box of a form, as a plain list of texts with item data.
class IOrderCombo {
public:
    virtual ~IOrderCombo() = default;
    virtual void Clear() = 0;
    // Returns the new item's index.
    virtual int AddItem(const std::string& text, int data) = 0;
    virtual int Count() const = 0;
    virtual int ItemData(int index) const = 0;
    // -1 when nothing is selected.
    virtual int Selection() const = 0;
    virtual void Select(int index) = 0;
    virtual void Enable(bool on) = 0;
    virtual void Show(bool on) = 0;
};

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
void FillCcpRepoSecurityCombo(COrderData& order, IOrderCombo& combo);
void OnCcpRepoSecuritySelected(COrderData& order, const IOrderCombo& combo);
void FillBasketCombo(COrderData& order, IOrderCombo& combo);
void OnBasketSelected(COrderData& order, const IOrderCombo& combo);
void FillClientCombo(COrderData& order, IOrderCombo& combo, IOrderText& text);
void FillFirmAccountCombo(COrderData& order, const IOrderCombo& clients, IOrderCombo& accounts);
void OnFirmAccountSelected(COrderData& order, const IOrderCombo& accounts);

}  // namespace kestra::orders
