/*
 * Decides, from a snapshot of the session, which menu and tool bar commands are enabled, checked
 * or renamed, and what a new-order command opens. Two tables, built on first use, tie command ids
 * to texts and rules; the rules are small conditions over role, rights, market mode, interface
 * version and table rows. EvaluateCommand finds the row, runs its rule and, for orders, also asks
 * whether the session offers the kind that ResolveNewOrder gives. The rules and the resolver test
 * the same modes, so a change to one side usually needs the other.
 */
#include "terminal/shell/AppCommandRules.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/shell/UserRoles.h"

namespace kestra::shell {
namespace {

using ui::CmdUI;
using R = UserRight;

// Lowest interface versions that the rules below ask for; the comparisons use >=, so the version
// itself passes.
const SVersion kVersion15_2{15, 2};
const SVersion kVersion18{18};
const SVersion kVersion20{20};
const SVersion kVersion23{23};

// ---- conditions shared by many rules

bool NotGuestOrBackOffice(const CommandContext& c) { return !c.RoleIs(kRoleGuest) && !c.RoleIs(kRoleBackOffice); }
// Stricter than the test in RuleN, which looks at OnlyConfirmRecv alone: a user with
// OnlyConfirmTrans can still enter plain orders but not stop orders.
bool NoConfirm(const CommandContext& c) { return !c.Right(R::OnlyConfirmTrans) && !c.Right(R::OnlyConfirmRecv); }
bool FirmOrAdmin(const CommandContext& c) { return c.RoleIs(kRoleFirm) || c.RoleIs(kRoleAdmin); }
bool FirmOrBroker(const CommandContext& c) { return c.RoleIs(kRoleFirm) || c.RoleIs(kRoleBroker); }

// Plain orders.
bool RuleN(const CommandContext& c)
{
    return !c.Right(R::OnlyConfirmRecv) && c.loggedIn && c.HasRows("accounts") && NotGuestOrBackOffice(c);
}
// Stop, linked, floating and execution orders.
bool RuleS(const CommandContext& c)
{
    return c.loggedIn && c.Right(R::StopOrders) && c.HasRows("accounts") && NotGuestOrBackOffice(c) && NoConfirm(c);
}
// REPO and negotiated orders.
bool RuleR(const CommandContext& c)
{
    // The role is not tested here; rules that need one add it on top, as RefuseExecution and
    // RepoBasket do.
    return c.loggedIn && c.HasRows("accounts") && c.repo && !c.Right(R::OnlyConfirmRecv);
}
// RTS orders: the rights are not looked at.
bool RuleT(const CommandContext& c) { return c.loggedIn && c.HasRows("rts_accounts") && NotGuestOrBackOffice(c); }
// FORTS orders.
bool RuleF(const CommandContext& c)
{
    // As with RTS orders, no user right is looked at; the market must be available and its
    // accounts loaded.
    return c.loggedIn && c.fortsAvailable && c.HasRows("forts_accounts") && NotGuestOrBackOffice(c);
}
// Derivatives-market limits: no logged-in test.
bool RuleL(const CommandContext& c) { return !c.derivativesFirm.empty() && FirmOrAdmin(c); }

bool Repo18(const CommandContext& c)
{
    // A firm passes from version 18 on, other roles from 20: at 18 a firm gets the item and a
    // broker does not.
    return RuleR(c) && c.interfaceVersion >= kVersion18 && (c.RoleIs(kRoleFirm) || c.interfaceVersion >= kVersion20);
}
bool FirmLimits(const CommandContext& c)
{
    // Common base of the four firm limit rules below, which add the market mode and the tables
    // they need.
    return c.loggedIn && c.RoleIs(kRoleFirm) && c.interfaceVersion >= kVersion23 && NoConfirm(c);
}
bool MarketMode0Or2(const CommandContext& c) { return c.marketMode == 0 || c.marketMode == 2; }
bool SwapOrders(const CommandContext& c)
{
    // The conditions of RuleN plus market mode 2, the one mode in which ResolveNewOrder opens the
    // swap forms.
    return c.loggedIn && c.HasRows("accounts") && NotGuestOrBackOffice(c) && c.marketMode == 2 &&
           !c.Right(R::OnlyConfirmRecv);
}

// Makes a table rule out of a plain condition. The condition is a template argument, so one
// definition serves them all, and conditions can still call each other as ordinary functions.
template <bool (*F)(const CommandContext&)>
void Enable(const CommandContext& c, CmdUI& ui)
{
    ui.Enable(F(c));
}

// ---- rules of the global commands

bool LoggedIn(const CommandContext& c) { return c.loggedIn; }
// Login is not tested, so the item is also enabled while logged out if the mode is not 2.
bool NotMarket2(const CommandContext& c) { return c.marketMode != 2; }
bool HasChartOrTableWindow(const CommandContext& c) { return c.chartAndTableWindows > 0; }
bool CanSelectAccount(const CommandContext& c)
{
    // With one account there is nothing to choose, hence more than one row; an extra account that
    // is already open blocks the command too.
    return !c.extraAccountOpen && c.Rows("accounts") > 1 && !c.RoleIs(kRoleClient) && !c.RoleIs(kRoleGuest);
}
bool CanChangePosition(const CommandContext& c)
{
    // An admin needs no further right; a broker needs ChangePos.
    return c.RoleIs(kRoleAdmin) || (c.RoleIs(kRoleBroker) && c.Right(R::ChangePos));
}
bool IsAdmin(const CommandContext& c) { return c.RoleIs(kRoleAdmin); }
// The account groups command uses this rule as well, so a change here reaches more than the two
// portfolio orders.
bool PortfolioOrders(const CommandContext& c) { return c.RoleIs(kRoleBroker) && RuleN(c); }
bool FundPlus(const CommandContext& c) { return c.loggedIn && c.accountType == "FUND+"; }
bool FoAccount(const CommandContext& c) { return c.loggedIn && c.accountType == "FO"; }
bool RtsOn(const CommandContext& c) { return c.loggedIn && c.rtsAvailable; }
bool Sms(const CommandContext& c) { return c.Right(R::SmsNotifications); }
// No login or account test, unlike RuleN: the item depends on the right and the role alone.
bool CanImport(const CommandContext& c) { return !c.Right(R::OnlyConfirmRecv) && NotGuestOrBackOffice(c); }

// The table name is a template argument, and a string literal cannot be one; that is why the names
// below are arrays with static storage.
template <const char* Table>
bool LoggedInWithRows(const CommandContext& c)
{
    return c.loggedIn && c.HasRows(Table);
}
constexpr char kAccounts[] = "accounts";
constexpr char kSecurities[] = "securities";
constexpr char kRtsAccounts[] = "rts_accounts";
constexpr char kRtsSecurities[] = "rts_securities";
constexpr char kFortsAccounts[] = "forts_accounts";
constexpr char kFortsSecurities[] = "forts_securities";
constexpr char kIndexInfo[] = "indexinfo";
constexpr char kFoSecInfo[] = "fo_secinfo";

// Stricter than the RTS chart command, which asks for login and rows but not for rtsAvailable.
bool RtsSecuritiesFilter(const CommandContext& c) { return c.loggedIn && c.rtsAvailable && c.HasRows(kRtsSecurities); }
bool FortsAccountsFilter(const CommandContext& c)
{
    return c.loggedIn && c.fortsAvailable && c.HasRows(kFortsAccounts);
}
bool FortsSecuritiesFilter(const CommandContext& c)
{
    return c.loggedIn && c.fortsAvailable && c.HasRows(kFortsSecurities);
}

void LoginText(const CommandContext& c, CmdUI& ui) { ui.SetText(c.loggedIn ? W("Закончить") : W("Закончить сеанс")); }
void OnlyActiveCheck(const CommandContext& c, CmdUI& ui) { ui.SetCheck(c.onlyActiveOrders); }
// EvaluateCommand starts with an enabled item, so this rule leaves it enabled, just as a null rule
// would.
void SetsNothing(const CommandContext&, CmdUI&) {}

// Without the screens right the item is only disabled, its check mark left as it is.
void ProfileRule(const CommandContext& c, CmdUI& ui)
{
    if (!c.Right(R::VirtualScr)) {
        ui.Enable(false);
        return;
    }
    // The mark is set before the login test, so the current profile stays marked on an item that
    // is disabled for want of a login.
    ui.SetCheck(ProfileForCommand(ui.id) == c.currentProfile);
    // Clients and guests are refused profile A but may use the numbered ones.
    bool refused = ui.id == cmd::kProfileA && (c.RoleIs(kRoleClient) || c.RoleIs(kRoleGuest));
    ui.Enable(c.loggedIn && !refused);
}

// ---- rules of the new-order commands

bool NonCompetitive(const CommandContext& c)
{
    // A firm is the one role refused here, and either confirm right refuses the command as well.
    return c.loggedIn && c.HasRows("accounts") && !c.RoleIs(kRoleFirm) && NoConfirm(c);
}
bool AddressBySum(const CommandContext& c)
{
    // On top of the REPO conditions this needs market mode 0, the firm role and version 15.2 or
    // later.
    return RuleR(c) && c.marketMode == 0 && c.RoleIs(kRoleFirm) && c.interfaceVersion >= kVersion15_2;
}
bool RefuseExecution(const CommandContext& c) { return RuleR(c) && FirmOrBroker(c); }
bool RepoBasket(const CommandContext& c) { return RuleR(c) && c.interfaceVersion >= kVersion23 && c.RoleIs(kRoleFirm); }
bool Transfer(const CommandContext& c)
{
    // Login and accounts are needed in every mode; what else is asked depends on the market mode.
    // Mode 2 looks at the role and the confirm rights, mode 0 at the version, a firm or broker
    // role and the sub-broker flag, and other modes ask nothing more. ResolveNewOrder splits the
    // same way into kinds 41, 25 and none.
    if (!c.loggedIn || !c.HasRows("accounts")) return false;
    if (c.marketMode == 2) return NotGuestOrBackOffice(c) && NoConfirm(c);
    if (c.marketMode == 0) return c.interfaceVersion >= kVersion18 && FirmOrBroker(c) && !c.subBroker;
    return true;
}
bool FirmChange(const CommandContext& c)
{
    return FirmLimits(c) && MarketMode0Or2(c) && c.HasRows("currency") && c.HasRows("tags");
}
bool UncoveredBuys(const CommandContext& c) { return FirmLimits(c) && MarketMode0Or2(c) && c.HasRows("bankaccid"); }
// Market mode 0 alone, while the rule for buys also accepts mode 2; two commands share this rule.
bool UncoveredSells(const CommandContext& c) { return FirmLimits(c) && c.marketMode == 0 && c.HasRows("accounts"); }
bool RiskParameters(const CommandContext& c)
{
    return FirmLimits(c) && MarketMode0Or2(c) && c.HasRows("accounts") && c.HasRows("assetinfo");
}
// Login is not tested: an available market and the firm role are enough.
bool FortsFirm(const CommandContext& c) { return c.fortsAvailable && c.RoleIs(kRoleFirm); }
bool DerivativesOrder(const CommandContext& c)
{
    return c.loggedIn && c.HasRows("fo_accounts") && NotGuestOrBackOffice(c) && NoConfirm(c);
}
bool DerivativesAddress(const CommandContext& c)
{
    // Narrower than DerivativesOrder: the role must be firm or broker, not merely other than guest
    // and back office.
    return c.loggedIn && c.HasRows("fo_accounts") && FirmOrBroker(c) && NoConfirm(c);
}

std::vector<AppCommandDef> MakeAppCommands()
{
    // A null rule means no condition, and EvaluateCommand then leaves the item enabled. In the
    // texts "&" marks the access key and a tab sets off the shortcut. Lookups take the first row
    // with an id, so a second row with the same id would have no effect.
    std::vector<AppCommandDef> t = {
        {cmd::kLogin, W("&Начало..."), LoginText},
        {cmd::kReconnect, W("&Переустановить соединение"), Enable<LoggedIn>},
        {cmd::kDisconnect, W("Разорвать соединение"), nullptr},
        {cmd::kSelectServer, W("Соединиться с другим сервером..."), nullptr},
        {cmd::kCheckUpdate, W("Проверить наличие обновлений"), nullptr},
        {cmd::kUpdatePage, W("Страница загрузки обновлений"), nullptr},
        {cmd::kHelp, W("Вызов справки...\tF1"), nullptr},
        {cmd::kAbout, W("&О программе..."), nullptr},
        {cmd::kAboutToo, W("Справка по VOVADE\nСправка по VOVADE"), nullptr},
        {cmd::kWebSite, W("Сходить на сайт разработчика"), nullptr},
        {cmd::kMessages, W("&Просмотр"), Enable<LoggedIn>},
        {cmd::kUserMessages, W("Сообщения пользователя"), Enable<LoggedIn>},
        {cmd::kNews, W("Лента новостей"), Enable<NotMarket2>},
        {cmd::kEventLog, W("&Журнал событий"), nullptr},
        {cmd::kOpenTables, W("Открыть...\tCtrl + O"), SetsNothing},
        {cmd::kSelectAccount, W("Показать окно выбора клиента...\tCtrl+A"), Enable<CanSelectAccount>},
        {cmd::kChatMessage, W("Отправить новое сообщение...\tCtrl+M"), Enable<LoggedIn>},
        {cmd::kOnlyActiveOrders, W("&Только активные заявки"), OnlyActiveCheck},
        {cmd::kCloseAll, W("З&акрыть все"), nullptr},
        {cmd::kCloseAllToo, W("З&акрыть все"), nullptr},
        {cmd::kCascade, W("Каскадом"), Enable<HasChartOrTableWindow>},
        {cmd::kTile, W("Замостить"), Enable<HasChartOrTableWindow>},
        {cmd::kBuildChart, W("Построить график\nПостроить график"), Enable<LoggedIn>},
        {cmd::kChartStock, W("Фондовый"), Enable<LoggedInWithRows<kSecurities>>},
        {cmd::kChartForts, W("ФОРТС"), Enable<LoggedInWithRows<kFortsSecurities>>},
        {cmd::kChartRts, W("РТС"), Enable<LoggedInWithRows<kRtsSecurities>>},
        {cmd::kChartIndex, W("Индексы"), Enable<LoggedInWithRows<kIndexInfo>>},
        {cmd::kChartDerivatives, W("Срочный рынок..."), Enable<LoggedInWithRows<kFoSecInfo>>},
        {cmd::kChangePosition, W("Изменить позицию..."), Enable<CanChangePosition>},
        {cmd::kUploadPositions, W("&Загрузка фондовых позиций..."), Enable<IsAdmin>},
        {cmd::kUploadLimits, W("Срочный рынок - Загрузка ограничений..."), Enable<RuleL>},
        {cmd::kFilterAccounts, W("Фильтр - торговые &счета..."), Enable<LoggedInWithRows<kAccounts>>},
        {cmd::kFilterSecurities, W("Фильтр - &инструменты..."), Enable<LoggedInWithRows<kSecurities>>},
        {cmd::kFilterRtsAccounts, W("Фильтр - РТС-&Торговые счета..."), Enable<LoggedInWithRows<kRtsAccounts>>},
        {cmd::kFilterRtsSecurities, W("Фильтр - РТС-&Ценные бумаги..."), Enable<RtsSecuritiesFilter>},
        {cmd::kFilterFortsAccounts, W("Фильтр - ФОРТС-Торговые счета..."), Enable<FortsAccountsFilter>},
        {cmd::kFilterFortsSecurities, W("Фильтр - ФОРТС-Инструменты..."), Enable<FortsSecuritiesFilter>},
        {cmd::kAccountGroups, W("Общие торговые счета..."), Enable<PortfolioOrders>},
        {cmd::kSettings, W("Параметры...\tCtrl+F9"), Enable<LoggedIn>},
        {cmd::kSaveSettings, W("Сохранить текущую настройку"), Enable<LoggedIn>},
        {cmd::kExportList, W("Список экспорта"), nullptr},
        {cmd::kExportAdd, W("Добавить инструмент в список экспорта..."), nullptr},
        {cmd::kExportStartAll, W("Начать экспорт всех настроенных инструментов"), nullptr},
        {cmd::kExportStopAll, W("Остановить экспорт всех настроенных инструментов"), nullptr},
        {cmd::kExportSettings, W("Параметры..."), nullptr},
        {cmd::kAlerts, W("Оповещения..."), nullptr},
        {cmd::kSms, W("СМС уведомления..."), Enable<Sms>},
        {cmd::kImportOrders, W("Загрузить из файла..."), Enable<CanImport>},
        {cmd::kTestOrders, "Orders generator\tCtrl+Alt+Shift+O", Enable<LoggedIn>},
        {cmd::kAccountTables, W("Позициии, заявки, сделки для выбранного счета"), Enable<LoggedIn>},
        {cmd::kOrderPocket, W("Открыть карман заявок"), Enable<LoggedIn>},
        {cmd::kStopOrdersTable, W("Отобразить таблицу стоп-заявок"), Enable<FundPlus>},
        {cmd::kRtsSecuritiesTable, W("Отобразить таблицу ценных бумаг РТС"), Enable<RtsOn>},
        {cmd::kLimitsTable, W("Отобразить таблицу ограничений"), Enable<FoAccount>},
        {cmd::kOffSystemOrdersTable, W("Отобразить таблицу внесистемных заявок"), Enable<FoAccount>},
        {cmd::kEmpty, std::string(), nullptr},
    };
    static const char* const kProfileNames[] = {
        "&0 - Стандартный",       "&1 - Первый рабочий",  "&2 - Второй рабочий", "&3 - Третий рабочий",
        "&4 - Четвертый рабочий", "&5 - Пятый рабочий",   "&6 - Шестой рабочий", "&7 - Седьмой рабочий",
        "&8 - Восьмой рабочий",   "&9 - Девятый рабочий",
    };
    // Ids that ProfileForCommand does not know are skipped. The loop stops before kProfileA
    // because its name is a letter, and the index taken from the character works for digits alone:
    // 32876 gives "8" and so the ninth name.
    for (unsigned id = cmd::kProfileFirst; id < cmd::kProfileA; ++id)
        if (auto p = ProfileForCommand(id)) t.push_back({id, W(kProfileNames[(*p)[0] - '0']), ProfileRule});
    t.push_back({cmd::kProfileA, W("&A - Информация по клиенту\tF3"), ProfileRule});
    return t;
}

// A row with kind -1 needs its own case in ResolveNewOrder, as the three present ones have;
// without it the action would carry -1 as the kind. Other rows open the kind written here.
std::vector<NewOrderDef> MakeNewOrders()
{
    // Kinds marked -1 are chosen from the session (grain mode, market mode).
    return {
        {cmd::kNewOrder, W("&Новая заявка...\tF2"), -1, Enable<RuleN>},
        {cmd::kNewOrderButton, W("Новая заявка\nНовая заявка"), -1, Enable<RuleN>},
        {33063, W("Новая заявка ММВБ..."), 0, Enable<RuleN>},
        {33242, W("Новая быстрая ММВБ..."), 2, Enable<RuleN>},
        {33048, W("Новая заявка портф..."), 3, Enable<PortfolioOrders>},
        {33289, W("Новая заявка портф. РЕПО с ЦК..."), 4, Enable<PortfolioOrders>},
        {33055, W("Новая индексная заявка..."), 5, Enable<RuleN>},
        {cmd::kNewStopOrder, W("Новая сто&п-заявка...\tCtrl+F2"), 7, Enable<RuleS>},
        {32981, W("Новая связанная заявка..."), 8, Enable<RuleS>},
        {32982, W("&Новая заявка...\tF2"), 9, Enable<RuleS>},
        {32975, W("Новая плавающая стоп-заявка..."), 10, Enable<RuleS>},
        {33122, W("Новая неконкурентная заявка ММВБ"), 11, Enable<NonCompetitive>},
        {32918, W("Новая заявка РТС..."), 13, Enable<RuleT>},
        {32979, W("Новая стоп-заявка РТС..."), 14, Enable<RuleT>},
        {32977, W("Новая безадресная заявка..."), 15, Enable<RuleR>},
        {32976, W("Новая адресная заявка..."), 16, Enable<RuleR>},
        {33238, W("Новая адресная заявка по сумме..."), 17, Enable<AddressBySum>},
        {32978, W("Новый отчет на исполнение..."), 18, Enable<RuleR>},
        {33273, W("Новый отказ от исполнения сделки..."), 19, Enable<RefuseExecution>},
        {33066, W("Новая адресная заявка РЕПО-М..."), 21, Enable<RuleR>},
        {33248, W("Новая заявка РЕПО с ЦК..."), 22, Enable<Repo18>},
        {33249, W("Новая адресная заявка РЕПО с ЦК..."), 23, Enable<Repo18>},
        {33272, W("Новая адресная заявка РЕПО с корзиной..."), 24, Enable<RepoBasket>},
        {cmd::kTransfer, W("Перевод средств...\tCtrl+T"), -1, Enable<Transfer>},
        {33283, W("Изменение ограничений фирмы..."), 26, Enable<FirmChange>},
        {33284, W("Запрет необеспеченных покупок..."), 27, Enable<UncoveredBuys>},
        {33285, W("Изменение лимита необеспеченных продаж..."), 28, Enable<UncoveredSells>},
        {33286, W("Запрет необеспеченных продаж..."), 29, Enable<UncoveredSells>},
        {33287, W("Изменение индивидуальных риск-параметров..."), 30, Enable<RiskParameters>},
        {33014, W("Новая заявка ФОРТС..."), 34, Enable<RuleF>},
        {33057, W("Новая стоп-заявка ФОРТС..."), 36, Enable<RuleF>},
        {33015, W("ФОРТС: Изменение состояния денежных лимитов..."), 39, Enable<FortsFirm>},
        {33016, W("ФОРТС: Удалить все заявки по типу"), 40, Enable<FortsFirm>},
        {cmd::kSwapOrder, W("Новая заявка СВОП...\tCtrl+S"), 42, Enable<SwapOrders>},
        {cmd::kSwapAddressOrder, W("Новая адресная заявка СВОП..."), 43, Enable<SwapOrders>},
        {33209, W("Срочный рынок - Заявка..."), 44, Enable<DerivativesOrder>},
        {33210, W("Срочный рынок - Адресная заявка..."), 45, Enable<DerivativesAddress>},
        {33222, W("Установить лимит на позиции"), 46, Enable<RuleL>},
        {33221, W("Установить денежные ограничения"), 47, Enable<RuleL>},
        {33220, W("Изменить ДМ заявленную"), 48, Enable<RuleL>},
    };
}

// Serves both row types, as both have an id. The pointer leads into the table itself, so the table
// must outlive it; null means no such row.
template <class Def>
const Def* FindIn(const std::vector<Def>& table, unsigned id)
{
    auto it = std::find_if(table.begin(), table.end(), [id](const Def& d) { return d.id == id; });
    return it == table.end() ? nullptr : &*it;
}

}  // namespace

const std::vector<AppCommandDef>& AppCommandTable()
{
    // Built on the first call and not changed afterwards, so the row pointers handed out by
    // FindAppCommand stay valid until the program ends.
    static const std::vector<AppCommandDef> table = MakeAppCommands();
    return table;
}

const std::vector<NewOrderDef>& NewOrderTable()
{
    // Kept the same way as the command table, for the pointers from FindNewOrder.
    static const std::vector<NewOrderDef> table = MakeNewOrders();
    return table;
}

const AppCommandDef* FindAppCommand(unsigned id) { return FindIn(AppCommandTable(), id); }
const NewOrderDef* FindNewOrder(unsigned id) { return FindIn(NewOrderTable(), id); }

std::string CommandText(unsigned id)
{
    // The command table is searched first, as in EvaluateCommand, so both take text and rule from
    // the same row. An id in neither table gives an empty text.
    if (auto* d = FindAppCommand(id)) return d->text;
    if (auto* d = FindNewOrder(id)) return d->text;
    return {};
}

ui::CmdUI EvaluateCommand(unsigned id, const CommandContext& ctx)
{
    CmdUI ui;
    ui.id = id;
    // Rules change this starting state, so a command with a null rule, or an id found in neither
    // table, comes out enabled.
    ui.enabled = true;
    CommandRule rule = nullptr;
    const NewOrderDef* newOrder = nullptr;
    // newOrder is set just when the id is missing from the command table; the check of the offered
    // kind below relies on that.
    if (auto* d = FindAppCommand(id))
        rule = d->rule;
    else if ((newOrder = FindNewOrder(id)))
        rule = newOrder->rule;
    if (rule) rule(ctx, ui);
    // A new order of a kind the session does not offer would open a form
    // with nothing to choose and nothing to send: its item is grey.
    if (newOrder && ui.enabled && ctx.kindOffered) {
        // Runs after the rule and can only turn an item off. An action without a kind is asked
        // about as kind 0. A Popup is not asked about, so outside grain mode the tool bar button
        // stays enabled even if kind 0 is not offered.
        const NewOrderAction action = ResolveNewOrder(id, ctx);
        if (action.what == NewOrderAction::Kind::Open && !ctx.kindOffered(action.kind.value_or(0))) ui.Enable(false);
    }
    return ui;
}

NewOrderAction ResolveNewOrder(unsigned id, const CommandContext& ctx)
{
    using K = NewOrderAction::Kind;
    const NewOrderDef* def = FindNewOrder(id);
    // An id that is not a new order gives a default action.
    if (!def) return {};
    switch (id) {
    case cmd::kNewOrderButton:
        // Outside grain mode the button opens a popup and leaves here, so the fall-through happens
        // in grain mode alone and the button then opens kind 31, like the menu command.
        if (!ctx.grainMode) return {K::Popup, std::nullopt};
        [[fallthrough]];
    case cmd::kNewOrder: return {K::Open, ctx.grainMode ? 31 : 0};
    case cmd::kTransfer:
        if (ctx.marketMode == 2) return {K::Open, 41};
        if (ctx.marketMode == 0) return {K::Open, 25};
        // In other modes the form opens without a kind; the rule Transfer allows this with login
        // and accounts alone.
        return {K::Open, std::nullopt};
    case cmd::kSwapOrder:
    case cmd::kSwapAddressOrder:
        // Repeats the mode test of SwapOrders, so a caller that skips EvaluateCommand still gets
        // no form outside mode 2. In mode 2 the break leads to the kind in the table, 42 or 43.
        if (ctx.marketMode != 2) return {};
        break;
    default: break;
    }
    return {K::Open, def->kind};
}

std::optional<std::string> ProfileForCommand(unsigned id)
{
    // The digits lie in two id ranges with a gap at 32874, which is no profile: 32867 to 32873
    // give "0" to "6", so 32870 is "3", and 32875 to 32877 give "7" to "9". The profile rows and
    // ProfileRule both rely on this mapping.
    if (id >= 32867 && id <= 32873) return std::string(1, static_cast<char>('0' + (id - 32867)));
    if (id >= 32875 && id <= 32877) return std::string(1, static_cast<char>('7' + (id - 32875)));
    if (id == cmd::kProfileA) return std::string("A");
    return std::nullopt;
}

std::optional<ChartMarket> ChartMarketForCommand(unsigned id)
{
    // The first text names the same table whose rows the command's rule requires, so an enabled
    // chart command has instruments to offer; change the two together. Ids that are not chart
    // commands give no market.
    switch (id) {
    case cmd::kChartStock: return ChartMarket{"securities", ""};
    case cmd::kChartForts: return ChartMarket{"forts_securities", "^F"};
    case cmd::kChartRts: return ChartMarket{"rts_securities", "^R"};
    case cmd::kChartIndex: return ChartMarket{"indexinfo", "^I"};
    case cmd::kChartDerivatives: return ChartMarket{"fo_secinfo", "^D"};
    default: return std::nullopt;
    }
}

}  // namespace kestra::shell
