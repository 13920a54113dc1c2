// The order kinds 0-48 and actions 0-4: their names, the actions each kind
// offers, the transaction aspect, the form class that edits a kind, and the
// rules by which the kind combo of a form offers kinds to the user.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/core/Version.h"
#include "terminal/orders/OrderServices.h"

namespace kestra::orders {

inline constexpr int kOrderKindCount = 49;
inline constexpr int kLastOrderKind = 48;

enum OrderAction : int {
    kActionEnter = 0,
    kActionChange = 1,
    kActionExecute = 2,
    kActionConfirm = 3,
    kActionWithdraw = 4
};

// The order window's command that switches the form to another kind: the
// kind in the low 16 bits of its argument, 0x10000 set to keep the values.
inline constexpr unsigned kChangeKindCommand = 33195;
inline constexpr unsigned kKeepParamsFlag = 0x10000;

// "заявка ММВБ"...; "" above 48.
std::string OrderKindName(int kind);
// The kind combo's text; "" for the kinds the combo never offers.
std::string OrderKindComboText(int kind);
// "Ввод"...; null above 4.
const char* OrderActionName(int action);
// The actions the kind offers in its action combo, in combo order. Only
// actions whose transaction can be built are offered.
std::vector<int> OfferedActions(int kind);
// The transaction aspect of a kind ("order", "stop", "FORTS"...); "" above 48.
std::string TransactionAspect(int kind);

// The form class that edits the kind ("CFormOrderOrder"...), or "" when
// there is none: kind 20, values above 48, and kinds 3 and 4 (5) unless the
// portfolio-orders switch or the right "right_DU" (the index-orders switch)
// is on.
std::string OrderFormClassForKind(int kind, const OrderSwitches& switches, bool rightDU);
std::string OrderFormClassForKind(int kind, const OrderServices& services);

// What the kind offer rules look at.
struct KindOfferContext {
    int mode = 0;  // "MicexMarket"
    SVersion version;
    std::string role;
    std::string subType;           // "SubType"
    bool derivativesFirm = false;  // "MicexDerivativesFirmID" is not empty
    bool onlyConfirmTrans = false;
    bool onlyConfirmRecv = false;
    bool rightStopOrders = false;
    bool rightDU = false;
    OrderSwitches switches;
    // Reference tables with at least one row.
    bool accounts = false, currency = false, tags = false, bankAccounts = false, assetInfo = false;
    bool rtsAccounts = false, fortsAccounts = false, derivativesAccounts = false;

    bool Limited() const { return onlyConfirmTrans || onlyConfirmRecv; }
};
KindOfferContext OfferContextFrom(const OrderServices& services);
// The kinds of the kind combo, in the order they are added.
std::vector<int> OfferedKinds(const KindOfferContext& context);

// Names under which OrderServices::ReferenceSet gives the derivatives
// market's tables of the data store.
inline constexpr std::string_view kDerivativesAccountsSet = ":derivatives_accounts";
inline constexpr std::string_view kDerivativesSecuritiesSet = ":derivatives_securities";

// The form constructors of the order forms, registered by class name by the
// forms themselves; the order window asks it for the form of a kind.
template <class Form, class... Args>
class OrderFormFactory {
public:
    using Maker = std::function<std::unique_ptr<Form>(Args...)>;
    void Register(std::string className, Maker maker) { m_makers[std::move(className)] = std::move(maker); }
    // Null when the class is empty or has no registered constructor.
    std::unique_ptr<Form> Create(const std::string& className, Args... args) const
    {
        auto it = m_makers.find(className);
        return it == m_makers.end() ? nullptr : it->second(args...);
    }
    bool Has(const std::string& className) const { return m_makers.count(className) != 0; }

private:
    std::map<std::string, Maker> m_makers;
};

}  // namespace kestra::orders
