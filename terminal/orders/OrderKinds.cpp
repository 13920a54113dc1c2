/*
 * Holds the fixed table of order kinds and the rules that decide which kinds, actions, forms and
 * transaction aspects go with them. A kind is an index into that table, so the numbers in every
 * rule below are row positions. What the session allows is first copied from OrderServices into a
 * KindOfferContext, and OfferedKinds then works from that copy alone. The other functions take one
 * kind and answer an out-of-range one with an empty result, except OfferedActions, which still
 * offers entry.
 */
#include "terminal/orders/OrderKinds.h"

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderData.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::orders {

namespace {

// One row of the table, found by position: inserting or reordering rows would shift every number
// used in the rules below. A row missing at the end would leave null pointers, since the array's
// size comes from kOrderKindCount, and InRange must not let an index past that size.
struct KindDef {
    const char* name;   // UTF-8
    // The rows left empty here (6, 20 and 31 to 33) are also the ones OfferedKinds never gives.
    const char* combo;  // UTF-8; "" never offered by the combo
    // Empty for kind 20 alone, so its form lookup gives the same answer as a kind out of range.
    const char* form;
};

// clang-format off
constexpr KindDef kKinds[kOrderKindCount] = {
    {"заявка ММВБ", "ММВБ-заявка", "CFormOrderOrder"},
    {"заявка ММВБ по сумме", "ММВБ-заявка по сумме", "CFormOrderOrder"},
    {"быстрая ММВБ", "ММВБ-быстрая", "CFormOrderFast"},
    {"заявка портф. ММВБ", "ММВБ-заявка портф", "CFormOrderGrp"},
    {"портф. РЕПО с ЦК ММВБ ", "ММВБ-портф РЕПО с ЦК", "CFormOrderGrpRepoCP"},
    {"индексная заявка ММВБ", "ММВБ-инд. заявка", "CFormOrderIdx"},
    {"внесист. сделка ММВБ", "", "CFormOrderFast"},
    {"стоп ММВБ", "ММВБ-стоп-заявка", "CFormOrderOrder"},
    {"связ. заявка ММВБ", "ММВБ-связанная", "CFormOrderOrder"},
    {"заявка по исп. ММВБ", "ММВБ-по исполнении", "CFormOrderOrder"},
    {"плав. стоп ММВБ", "ММВБ-плавающий стоп", "CFormOrderOrder"},
    {"неконкурентная заявка ММВБ", "ММВБ-неконкурентная", "CFormOrderOrder"},
    {"депозит ММВБ", "ММВБ-депозит", "CFormOrderOrder"},
    {"заявка РТС", "РТС-заявка", "CFormOrderRts"},
    {"стоп-заявка РТС", "РТС-стоп-заявка", "CFormOrderRts"},
    {"безадресная ММВБ", "ММВБ-безадресная", "CFormOrderRps"},
    {"адресная ММВБ", "ММВБ-адресная", "CFormOrderRps"},
    {"адресная ММВБ по сумме", "ММВБ-адресная по сумме", "CFormOrderRps"},
    {"отчет ММВБ", "ММВБ-отчет", "CFormOrderRpsR"},
    {"отказ от исполнения сделки", "ММВБ-отказ от исполнения сделки", "CFormOrderRpsR"},
    {"безадресная ММВБ РЕПО-М", "", ""},
    {"адресная ММВБ РЕПО-М", "ММВБ-РЕПО-М", "CFormOrderRepoM"},
    {"РЕПО с ЦК ММВБ", "ММВБ-РЕПО с ЦК", "FormOrderRepoCP"},
    {"адресная РЕПО с ЦК ММВБ", "ММВБ-РЕПО с ЦК адресная", "CFormOrderRepoM"},
    {"адресная РЕПО с корзиной", "ММВБ-РЕПО с корзиной", "CFormOrderRepoBkt"},
    {"перевод средств", "ММВБ-перевод средств", "CFormOrderTran"},
    {"Изм.внутр.ограничений", "ММВБ-изм.внутр.ограничений", "CFormOrderSetLimit2"},
    {"Запрет необесп.покупок", "ММВБ-запрет необесп.покупок", "CFormOrderSetBankAccFc"},
    {"Изм.лим.необесп.продаж", "ММВБ-изм.лим.необесп.продаж", "CFormOrderSetHoldFcLimit2"},
    {"Запрет необесп.продаж", "ММВБ-запрет необесп.продаж", "CFormOrderSetTrdAccFc"},
    {"Изм.риск-параметров", "ММВБ-изм.риск-параметров", "CFormOrderSetRmPricerangeFirm"},
    {"заявка ЗЕРНО", "", "CFormOrderZerno"},
    {"адресная ЗЕРНО", "", "CFormOrderZerno"},
    {"безадресная ЗЕРНО", "", "CFormOrderZerno"},
    {"заявка ФОРТС", "ФОРТС-заявка", "CFormOrderForts"},
    {"заявка на экс. опционов", "ФОРТС-эксп. опц.", "CFormOrderForts"},
    {"стоп-заявка ФОРТС", "ФОРТС-стоп-заявка", "CFormOrderForts"},
    {"адресная заявка ФОРТС", "ФОРТС-адресная", "FormOrderFortsAddress"},
    {"адресная заяка ФОРТС РЕПО", "ФОРТС-РЕПО", "FormOrderFortsMultiLeg"},
    {"ФОРТС:изм.ден.лимитов", "ФОРТС-изм.лимитов", "CFormOrderFutChngMoney"},
    {"ФОРТС:удалить все заявки", "ФОРТС-снять все", "CFormOrderFutDelOrders"},
    {"Перевод средств", "Перевод средств", "CFormOrderTransfer"},
    {"СВОП заявка", "СВОП-заявка", "FormOrderSwap"},
    {"СВОП адресная заявка", "СВОП-адресная заявка", "CFormOrderSwapRps"},
    {"Фьючерсы-заявка", "Фьючерсы-заявка", "FormOrderFo"},
    {"Фьючерсы-адресная", "Фьючерсы-адресная", "FormOrderFoAddress"},
    {"Фьючерсы-огр.позиций", "Фьючерсы-огр.позиций", "FormOrderFoPosLimit"},
    {"Фьючерсы-ден.лимиты", "Фьючерсы-ден.лимиты", "FormOrderFoMoneyLimit"},
    {"Фьючерсы-установка ДМ", "Фьючерсы-установка ДМ", "FormOrderFoDMCash"},
};
// clang-format on

bool InRange(int kind) { return kind >= 0 && kind <= kLastOrderKind; }

bool HasRows(const OrderServices& services, std::string_view set) { return services.ReferenceRows(set) > 0; }

}  // namespace

std::string OrderKindName(int kind) { return InRange(kind) ? W(kKinds[kind].name) : std::string(); }

// An empty result means either a kind out of range or one the combo does not offer; callers cannot
// tell the two apart.
std::string OrderKindComboText(int kind) { return InRange(kind) ? W(kKinds[kind].combo) : std::string(); }

const char* OrderActionName(int action)
{
    // Static, because the function hands out pointers into these strings: they are converted once,
    // on the first call, and stay valid afterwards. The position in the array is the action's
    // number.
    static const std::string names[] = {W("Ввод"), W("Изменение"), W("Выполнение"), W("Подтверждение"), W("Снятие")};
    return action >= 0 && action <= 4 ? names[action].c_str() : nullptr;
}

// The result always starts with entry, and the rest follow in a fixed order: change, execute,
// confirm, withdraw. Kind 7 gives enter, change, execute, withdraw; kind 18 gives enter, confirm,
// withdraw; kind 2 gives entry alone.
std::vector<int> OfferedActions(int kind)
{
    std::vector<int> actions{kActionEnter};
    if (!InRange(kind) || kind == 20) return actions;
    // A change and a withdrawal are offered only where their transaction has a name.
    const bool noChange = IsOneOf(kind, {2, 3, 4, 5, 18, 19, 25, 26, 27, 28, 29, 30, 39, 40, 41, 46, 47, 48});
    // The same list as for a change but without 18, which can be withdrawn though not changed.
    const bool noWithdrawal = IsOneOf(kind, {2, 3, 4, 5, 19, 25, 26, 27, 28, 29, 30, 39, 40, 41, 46, 47, 48});
    if (!noChange) actions.push_back(kActionChange);
    if (kind == 7) actions.push_back(kActionExecute);
    if (IsOneOf(kind, {16, 17, 18, 21, 23, 43})) actions.push_back(kActionConfirm);
    if (!noWithdrawal) actions.push_back(kActionWithdraw);
    return actions;
}

std::string TransactionAspect(int kind)
{
    if (!InRange(kind)) return {};
    if (kind >= 7 && kind <= 10) return "stop";
    if (kind == 13 || kind == 14) return "RTS";
    if (kind == 25 || kind == 41) return "transfer";
    if (kind >= 31 && kind <= 33) return "Z";
    // Must come before the range below, which contains 36 and would otherwise answer "FORTS" for
    // it.
    if (kind == 36) return "g";
    if (kind >= 34 && kind <= 40) return "FORTS";
    // Open upwards, bounded only by InRange: a kind added after the last row would fall in here.
    // Kinds 42 and 43, just below, get "order".
    if (kind >= 44) return "derivatives";
    return "order";
}

std::string OrderFormClassForKind(int kind, const OrderSwitches& switches, bool rightDU)
{
    if (!InRange(kind)) return {};
    // Looser than OfferedKinds, which also wants the broker role for 3 and 4, and no limited
    // session for 5. A kind can therefore have a form here without being in the offered list.
    if ((kind == 3 || kind == 4) && !(switches.portfolioOrders || rightDU)) return {};
    if (kind == 5 && !switches.indexOrders) return {};
    return kKinds[kind].form;
}

std::string OrderFormClassForKind(int kind, const OrderServices& services)
{
    return OrderFormClassForKind(kind, services.Switches(), services.HasUserRight("right_DU"));
}

KindOfferContext OfferContextFrom(const OrderServices& services)
{
    KindOfferContext c;
    c.mode = AtoI(services.SessionParameter("MicexMarket"));
    c.version = SVersion::Parse(services.SessionParameter("MicexInterface"));
    c.role = services.UserRole();
    c.subType = services.SessionParameter("SubType");
    // Only the presence of the firm's identifier matters, not its value.
    c.derivativesFirm = !services.SessionParameter("MicexDerivativesFirmID").empty();
    c.onlyConfirmTrans = services.HasUserRight("only_confirmtrans");
    c.onlyConfirmRecv = services.HasUserRight("only_confirmrecv");
    c.rightStopOrders = services.HasUserRight("right_stop_orders");
    c.rightDU = services.HasUserRight("right_DU");
    c.switches = services.Switches();
    c.accounts = HasRows(services, "accounts");
    c.currency = HasRows(services, "currency");
    c.tags = HasRows(services, "tags");
    c.bankAccounts = HasRows(services, "bankaccid");
    c.assetInfo = HasRows(services, "assetinfo");
    c.rtsAccounts = HasRows(services, "rts_accounts");
    c.fortsAccounts = HasRows(services, "forts_accounts");
    c.derivativesAccounts = HasRows(services, kDerivativesAccountsSet);
    return c;
}

// Kinds come out in the order they are added, which is not numeric (7, 10, 8, 9), so sorting would
// change the list. Each kind is added in one place only, so there are no duplicates. For example,
// mode 0, role FIRMA, version 18, not limited, with accounts but no switches, other rights or
// other rows, gives 0, 1, 25, 2, 11.
std::vector<int> OfferedKinds(const KindOfferContext& c)
{
    std::vector<int> out;
    const bool firm = c.role == "FIRMA";
    const bool broker = c.role == "BROKR";
    const bool limited = c.Limited();
    const int m = c.mode;
    if (c.accounts) {
        if (c.switches.indexOrders && !limited) out.push_back(5);
        out.push_back(0);
        if (m == 0) {
            if (firm && c.version >= SVersion(18)) out.push_back(1);
            // Not held back by the limited check, unlike 41 below. A broker gets it too, unless
            // its subtype is "1".
            if (c.version >= SVersion(18) && (firm || (broker && c.subType != "1"))) out.push_back(25);
        }
        out.push_back(2);
        if ((c.switches.portfolioOrders || c.rightDU) && broker) {
            out.push_back(3);
            out.push_back(4);
        }
        if (!limited) {
            if (c.rightStopOrders && (m == 0 || m == 2 || m == 3)) out.insert(out.end(), {7, 10, 8, 9});
            if ((m == 0 || m == 3) && firm) {
                out.push_back(11);
                if (m == 3) out.push_back(12);
            }
        }
        if (m == 2) {
            out.push_back(42);
            if (!limited) out.push_back(41);
        }
    }
    if (m == 0 || m == 2 || m == 3) {
        if (c.switches.negotiatedDeals) {
            if (m == 0 || m == 3) out.push_back(15);
            out.push_back(16);
            if (m == 0 && firm && c.version >= SVersion(15, 2)) out.push_back(17);
            if (m == 2) out.push_back(43);
            if (m == 0 || m == 3) out.insert(out.end(), {21, 18});
            if (m == 0 && !c.onlyConfirmRecv) {
                // A firm gets 22 and 23 from version 18, any other role only from version 20.
                const bool ccp = c.version >= SVersion(18) && (firm || c.version >= SVersion(20));
                if (ccp) out.insert(out.end(), {22, 23});
                if (c.version >= SVersion(23) && firm) out.push_back(24);
                if (c.version >= SVersion(20) && (firm || broker)) out.push_back(19);
            }
        }
        // Each of these kinds also depends on the reference rows it is tested with; in mode 2,
        // kinds 28 and 29 stay out even when accounts are there.
        if ((m == 0 || m == 2) && c.version >= SVersion(23) && firm && !limited) {
            if (c.currency && c.tags) out.push_back(26);
            if (c.bankAccounts) out.push_back(27);
            if (m == 0 && c.accounts) out.insert(out.end(), {28, 29});
            if (c.accounts && c.assetInfo) out.push_back(30);
        }
    }
    if (c.derivativesFirm && !limited) {
        if (c.derivativesAccounts) {
            out.push_back(44);
            if (firm || broker) out.push_back(45);
        }
        // Outside the accounts check above, so these three are offered even without derivatives
        // accounts. ADMIN gets them, but not 45.
        if (firm || c.role == "ADMIN") out.insert(out.end(), {47, 46, 48});
    }
    if (c.rtsAccounts && c.switches.rts && !limited) out.insert(out.end(), {13, 14});
    if (c.switches.forts && c.fortsAccounts && !limited) {
        out.insert(out.end(), {34, 36, 35});
        if (firm || broker) out.insert(out.end(), {37, 38});
        if (firm) out.insert(out.end(), {39, 40});
    }
    return out;
}

}  // namespace kestra::orders
