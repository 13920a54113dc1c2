#include "terminal/orders/KindForces.h"

#include <ctime>

#include "terminal/core/StrUtils.h"
#include "terminal/core/Version.h"
#include "terminal/orders/OrderData.h"

namespace kestra::orders {

namespace {

// The linked order's condition is the opposite of the main order's stop condition.
std::string Opposite(const std::string& condition) { return condition == "G" ? "L" : "G"; }

}  // namespace

bool MarketMakerOffered(const OrderServices& services)
{
    const std::string role = services.UserRole();
    return services.SessionParameter("MicexMarket") != "2" && (role == "FIRMA" || role == "BROKR") &&
           services.SessionParameter("RepoRateType") == "3";
}

bool ActivationOffered(const OrderServices& services)
{
    return !(SVersion::Parse(services.SessionParameter("MicexInterface")) < SVersion(18)) &&
           services.SessionParameter("MicexMarket") == "0" && services.UserRole() == "FIRMA";
}

std::optional<std::string> ForcedValue(const COrderData& order, std::string_view param)
{
    // A withdrawal or an execution names its order by number alone.
    if (order.GetAction() == kActionWithdraw || order.GetAction() == kActionExecute) return std::nullopt;
    const int kind = order.GetKind();
    const OrderServices& services = order.Services();
    if (param == "BuySell") {
        // A linked order sells; the orders by sum buy; a money transfer's
        // text writes its own sale.
        if (kind == 8 || kind == 25) return "S";
        if (kind == 1 || kind == 11) return "B";
        return std::nullopt;
    }
    if (param == "StopCondition" && kind == 10) {
        // A trailing stop's condition follows its side: a purchase waits for
        // the price to rise to its stop, a sale for it to fall.
        return order.SentValue("BuySell") == "S" ? "L" : "G";
    }
    if (kind == 8 || kind == 10) {
        // The linked order sells, on the opposite of the main order's stop condition.
        if (param == "Link_BuySell") return "S";
        if (param == "Link_Compare") return Opposite(order.SentValue("StopCondition"));
    }
    if (kind == 9 && order.GetParamValue("Link_Ext2") == "2") {
        // Three orders on execution: the second and third both sell, one
        // above the price and one below it.
        if (param == "Link_BuySell" || param == "Link_BuySell2") return "S";
        if (param == "Link_Compare") return "G";
        if (param == "Link_Compare2") return "L";
    }
    // The orders by sum name no price; the negotiated deal by sum neither
    // price nor lots; an RTS order other than a stop no stop price; the
    // REPO with the central counterparty no discount before interface 20.
    if (param == "Price" && (kind == 1 || kind == 11 || kind == 17)) return "";
    if (param == "Volume" && kind == 17) return "";
    if (param == "ActPrice" && kind == 13) return "";
    // An RTS order that is no stop names no catalyst, and no asset bound.
    if ((param == "TypeCatalyst" || param == "ChangeCatalyst") && kind == 13) return " ";
    if (param == "MaxAsset" && kind == 13) return "0";
    if (param == "Discount" && kind == 23 &&
        SVersion::Parse(services.SessionParameter("MicexInterface")) < SVersion(20))
        return "";
    if (param == "ImmCancel" && (kind == 1 || kind == 42)) return " ";
    if (param == "MarketLimit" && kind == 42) return "L";
    // The orders by sum, the fast order and the swap make no market
    // maker's order, whatever the order holds.
    if (param == "MMaker" && (kind == 1 || kind == 2 || kind == 42)) return " ";
    // The fast order shows no activation nor hidden lots: its text carries
    // none of them.
    if (param == "ActivationType" && kind == 2) return " ";
    if (param == "ActivationTime" && kind == 2) return "";
    if (param == "Hidden" && kind == 2) return "";
    // The FORTS addressed orders are quotation orders; the multi-leg one
    // names its mode.
    if (param == "FortsType" && (kind == 37 || kind == 38)) return "1";
    if (param == "MultiLegMode" && kind == 38) return "1";
    // A stop order always carries its date: today's where the order holds
    // none (an order of another kind that has none, for the way back).
    if (param == "StopDate" && (kind == 36 || (kind >= 7 && kind <= 10)) &&
        Trim(order.GetParamValue("StopDate")).empty()) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[16];
        std::strftime(text, sizeof text, "%Y%m%d", &local);
        return std::string(text);
    }
    return std::nullopt;
}

bool KindForces(const COrderData& order, std::string_view param)
{
    // A date the order lacks is given at the FORTS stop, not forced over one it has.
    if (param == "StopDate") return false;
    return ForcedValue(order, param).has_value();
}

}  // namespace kestra::orders
