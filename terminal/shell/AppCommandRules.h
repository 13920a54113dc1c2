// The application's global commands as data: each command id with its menu
// text and the plain rule that enables, checks or relabels it from the
// current context (logged in, role, rights, market mode, server interface
// version, reference-table rows, settings flags). The new-order commands
// carry their order kind. Rules are plain functions, testable without windows.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Commands.h"
#include "terminal/core/Version.h"
#include "terminal/shell/ShellInterfaces.h"

namespace kestra::shell {

// Command ids of the application's commands.
namespace cmd {
inline constexpr unsigned kLogin = 32771;
inline constexpr unsigned kReconnect = 33017;
inline constexpr unsigned kDisconnect = 33228;
inline constexpr unsigned kSelectServer = 33119;
inline constexpr unsigned kCheckUpdate = 33168;
inline constexpr unsigned kUpdatePage = 33076;
inline constexpr unsigned kHelp = 33245;
inline constexpr unsigned kAbout = 57664;
inline constexpr unsigned kAboutToo = 32855;
inline constexpr unsigned kWebSite = 32836;
inline constexpr unsigned kMessages = 32784;
inline constexpr unsigned kUserMessages = 32921;
inline constexpr unsigned kNews = 32922;
inline constexpr unsigned kEventLog = 32840;
inline constexpr unsigned kOpenTables = 33013;
inline constexpr unsigned kSelectAccount = 32882;
inline constexpr unsigned kChatMessage = 32923;
inline constexpr unsigned kOnlyActiveOrders = 32896;
inline constexpr unsigned kCloseAll = 32819;
inline constexpr unsigned kCloseAllToo = 57651;
inline constexpr unsigned kCascade = 33243;
inline constexpr unsigned kTile = 33241;
inline constexpr unsigned kBuildChart = 32786;
inline constexpr unsigned kChartStock = 33034;
inline constexpr unsigned kChartForts = 33035;
inline constexpr unsigned kChartRts = 33036;
inline constexpr unsigned kChartIndex = 33037;
inline constexpr unsigned kChartDerivatives = 33038;
inline constexpr unsigned kChangePosition = 33224;
inline constexpr unsigned kUploadPositions = 33144;
inline constexpr unsigned kUploadLimits = 33212;
inline constexpr unsigned kFilterAccounts = 32798;
inline constexpr unsigned kFilterSecurities = 32797;
inline constexpr unsigned kFilterRtsAccounts = 32914;
inline constexpr unsigned kFilterRtsSecurities = 32901;
inline constexpr unsigned kFilterFortsAccounts = 33060;
inline constexpr unsigned kFilterFortsSecurities = 33059;
inline constexpr unsigned kAccountGroups = 33047;
inline constexpr unsigned kSettings = 32854;
inline constexpr unsigned kSaveSettings = 32814;
inline constexpr unsigned kProfileFirst = 32867;
inline constexpr unsigned kProfileLast = 32879;
inline constexpr unsigned kProfileA = 32879;
inline constexpr unsigned kExportList = 33155;
inline constexpr unsigned kExportAdd = 33156;
inline constexpr unsigned kExportStartAll = 33157;
inline constexpr unsigned kExportStopAll = 33158;
inline constexpr unsigned kExportSettings = 33162;
inline constexpr unsigned kAlerts = 33178;
inline constexpr unsigned kSms = 33230;
inline constexpr unsigned kImportOrders = 33044;
// Hidden: reached only by its keys from the document windows.
inline constexpr unsigned kTestOrders = 33214;
inline constexpr unsigned kAccountTables = 32781;
inline constexpr unsigned kOrderPocket = 32919;
inline constexpr unsigned kStopOrdersTable = 32898;
inline constexpr unsigned kRtsSecuritiesTable = 32900;
inline constexpr unsigned kLimitsTable = 32904;
inline constexpr unsigned kOffSystemOrdersTable = 32906;
inline constexpr unsigned kEmpty = 32903;
inline constexpr unsigned kNewOrder = 32980;
inline constexpr unsigned kNewOrderButton = 32964;
inline constexpr unsigned kNewStopOrder = 32983;
inline constexpr unsigned kTransfer = 33197;
inline constexpr unsigned kSwapOrder = 33201;
inline constexpr unsigned kSwapAddressOrder = 33231;
inline constexpr unsigned kEditOrder = 32791;
inline constexpr unsigned kCancelOrder = 32792;
}  // namespace cmd

// What the rules look at, gathered once per update pass.
struct CommandContext {
    bool loggedIn = false;
    bool hasSession = false;
    std::string role;  // "MemberType"
    UserRights rights{};
    int marketMode = 0;           // "MicexMarket"
    std::string derivativesFirm;  // "MicexDerivativesFirmID"
    bool subBroker = false;       // "Subrk"
    SVersion interfaceVersion;    // "MicexInterface"
    bool grainMode = false;       // "Zerno" is "1"
    bool repo = false;
    bool rtsAvailable = false;
    bool fortsAvailable = false;
    std::string accountType;
    bool onlyActiveOrders = false;
    std::string currentProfile;
    bool extraAccountOpen = false;
    int chartAndTableWindows = 0;
    std::function<int(std::string_view table)> rowCount;
    // Whether the session's order kinds (the kind lists of the order forms)
    // offer the kind; null: every kind is offered.
    std::function<bool(int kind)> kindOffered;

    bool Right(UserRight r) const { return rights[static_cast<std::size_t>(r)] != 0; }
    int Rows(std::string_view table) const { return rowCount ? rowCount(table) : 0; }
    bool HasRows(std::string_view table) const { return Rows(table) > 0; }
    bool RoleIs(std::string_view r) const { return role == r; }
};

using CommandRule = void (*)(const CommandContext&, ui::CmdUI&);

// One global command: id, menu text (Windows-1251) and update rule (null:
// always enabled while it has a handler).
struct AppCommandDef {
    unsigned id = 0;
    std::string text;
    CommandRule rule = nullptr;
};

// Every global command except the new-order family, in menu order.
const std::vector<AppCommandDef>& AppCommandTable();

// One new-order command: the kind it starts and its rule.
struct NewOrderDef {
    unsigned id = 0;
    std::string text;
    int kind = 0;
    CommandRule rule = nullptr;
};
const std::vector<NewOrderDef>& NewOrderTable();

// The definition of a command of either table; null when unknown.
const AppCommandDef* FindAppCommand(unsigned id);
const NewOrderDef* FindNewOrder(unsigned id);
// The menu text of any command of the two tables, empty when unknown.
std::string CommandText(unsigned id);

// The update state of a command of either table from the context; a command
// without a rule is enabled.
ui::CmdUI EvaluateCommand(unsigned id, const CommandContext& ctx);

// What a new-order command does in a context.
struct NewOrderAction {
    enum class Kind { Nothing, Open, Popup } what = Kind::Nothing;
    std::optional<int> kind;  // nullopt: the order keeps its default kind and action
};
NewOrderAction ResolveNewOrder(unsigned id, const CommandContext& ctx);

// The profile text of a profile command ("0".."9", "A"); nullopt for other ids.
std::optional<std::string> ProfileForCommand(unsigned id);

// The instrument table and chart-key suffix of a chart-by-market command.
struct ChartMarket {
    std::string_view table;
    std::string_view suffix;
};
std::optional<ChartMarket> ChartMarketForCommand(unsigned id);

}  // namespace kestra::shell
