/*
 * Builds the menus, pop-ups, tool bars and keys of the terminal as plain data and then cuts the
 * menus down to what the user's context permits. The static builders assemble full menus from
 * command ids, taking captions from the command tables or from text given on the spot.
 * ApplyRightsToMenu edits an already built main menu in place, while the two Create functions
 * build a fresh pop-up and trim it before returning it. Trimming finds commands by id and pop-ups
 * by caption or position, so the captions, order and separators laid down by the builders are
 * relied on further down.
 */
#include "terminal/shell/AppMenus.h"

#include "platform/Cp1251.h"
#include "terminal/shell/UserRoles.h"
#include "terminal/shell/WindowRules.h"

namespace kestra::shell {
namespace {

using ui::MenuDef;
using ui::MenuItem;

// The caption comes from the two command tables. An id in neither gives an empty caption, so a
// window's own command has to use the overload that takes text.
MenuItem C(unsigned id) { return MenuItem::Command(id, CommandText(id)); }
// Text passed here replaces whatever the command tables hold for the id, which lets one command
// read differently from menu to menu.
MenuItem C(unsigned id, std::string_view utf8) { return MenuItem::Command(id, W(utf8)); }
MenuItem Sep() { return MenuItem::Separator(); }
MenuItem P(std::string_view utf8, MenuDef children) { return MenuItem::Popup(W(utf8), std::move(children)); }

// Commands of windows that the menus offer beside the application's own.
constexpr unsigned kPrint = 32789;
constexpr unsigned kExport = 32884;
constexpr unsigned kFontColour = 32805;
constexpr unsigned kFormat = 32885;
constexpr unsigned kTechLines = 33081;
constexpr unsigned kMetaStockExport = 33040;
constexpr unsigned kRaiseOrder = 33175;
constexpr unsigned kLowerOrder = 33176;
constexpr unsigned kAddAlert = 33180;
constexpr unsigned kRemoveSecurities = 33233;
constexpr unsigned kHistoryInterval = 33189;
constexpr unsigned kConfirmOrder = 33194;
constexpr unsigned kExecutionOrder = 32982;
// TablePopupMenu writes this id as a bare 33046, and F8 is bound to the constant. The two must
// stay equal for the key shown in the pop-up to run the same command.
constexpr unsigned kWithdrawSelected = 33046;
constexpr unsigned kRefresh = 32782;
constexpr unsigned kOffSystemOrder = 32907;
constexpr unsigned kCloseWindow = 32818;
constexpr unsigned kShowQuotesTable = 32823;
constexpr unsigned kTileVertically = 57652;
// The same id as the literal 33087 behind the search item of TablePopupMenu, whose caption
// advertises Ctrl+F.
constexpr unsigned kGridSearch = 33087;
constexpr unsigned kLastDayPlaceholders = 33190;

MenuDef FileMenu(bool document)
{
    MenuDef m = {C(cmd::kLogin), C(cmd::kReconnect),  C(cmd::kDisconnect), C(cmd::kSelectServer),
                 Sep(),          C(cmd::kOpenTables), C(cmd::kOrderPocket)};
    // Printing and closing act on a document window, so the menu shown without one ends at the
    // order pocket.
    if (document) {
        m.push_back(Sep());
        m.push_back(C(kPrint, "&Печать...\tCtrl+P"));
        m.push_back(C(kCloseWindow, "&Закрыть"));
    }
    return m;
}

// The full list for all roles and market modes; TrimActions removes what does not apply. The
// separator right after kAlerts matters, because TrimActions deletes the item following that
// command along with it.
MenuDef ActionsMenu()
{
    return {
        C(cmd::kNewOrder),
        C(33063),
        C(33242),
        C(33048),
        C(33289),
        C(33055),
        Sep(),
        C(cmd::kNewStopOrder),
        C(32981),
        C(kExecutionOrder, "Новая заявка по исполнении..."),
        C(32975),
        Sep(),
        C(33122),
        C(32977),
        C(32976),
        C(33238),
        C(32978),
        C(33273),
        C(33066),
        C(33248),
        C(33249),
        C(33272),
        Sep(),
        C(32918),
        C(32979),
        C(kOffSystemOrder, "Ввести новую внесистемную заявку"),
        Sep(),
        C(33014),
        C(33057),
        C(33015),
        C(33016),
        Sep(),
        C(cmd::kSwapOrder),
        C(cmd::kSwapAddressOrder),
        Sep(),
        C(33209),
        C(33210),
        Sep(),
        C(cmd::kTransfer),
        C(33283),
        C(33284),
        C(33285),
        C(33286),
        C(33287),
        Sep(),
        C(cmd::kImportOrders),
        C(cmd::kAccountGroups),
        Sep(),
        C(cmd::kAlerts),
        Sep(),
        C(cmd::kSelectAccount),
    };
}

MenuDef TablesMenu(bool document)
{
    MenuDef m = {
        C(cmd::kAccountTables),
        C(cmd::kStopOrdersTable),
        C(cmd::kRtsSecuritiesTable),
        C(cmd::kLimitsTable),
        C(cmd::kOffSystemOrdersTable),
        Sep(),
        C(cmd::kOnlyActiveOrders),
        Sep(),
        C(cmd::kFilterAccounts),
        C(cmd::kFilterSecurities),
        C(cmd::kFilterRtsAccounts),
        C(cmd::kFilterRtsSecurities),
        C(cmd::kFilterFortsAccounts),
        C(cmd::kFilterFortsSecurities),
        Sep(),
        C(kRefresh, "Обновить\tF5"),
    };
    // The order book of the securities row in focus.
    if (document) m.push_back(C(kShowQuotesTable, "Отобразить таблицу котировок"));
    return m;
}

MenuDef ChartsMenu()
{
    return {
        C(cmd::kBuildChart, "Построить график"),
        Sep(),
        C(cmd::kChartStock),
        C(cmd::kChartForts),
        C(cmd::kChartRts),
        C(cmd::kChartIndex),
        C(cmd::kChartDerivatives),
        Sep(),
        P("Экспорт в MetaStock", {C(cmd::kExportList), C(cmd::kExportAdd), Sep(), C(cmd::kExportStartAll),
                                  C(cmd::kExportStopAll), Sep(), C(cmd::kExportSettings)}),
    };
}

MenuDef ScreensMenu()
{
    MenuDef m;
    // The range runs over thirteen ids, 32867 to 32879, but only those that ProfileForCommand maps
    // to a profile become items. The bound is inclusive because kProfileA is the last id, 32879.
    for (unsigned id = cmd::kProfileFirst; id <= cmd::kProfileLast; ++id)
        if (ProfileForCommand(id)) m.push_back(C(id));
    return m;
}

MenuDef SettingsMenu()
{
    // The screens entry is a pop-up and is later removed by its exact caption, so a change of that
    // text has to be repeated in ApplyRightsToMenu.
    return {C(cmd::kSettings),           C(kExport, "&Экспорт..."), C(kFontColour, "&Шрифт/цвет..."), Sep(),
            P("&Экраны", ScreensMenu()), C(cmd::kSaveSettings)};
}

MenuDef MessagesMenu()
{
    return {C(cmd::kMessages), C(cmd::kUserMessages), C(cmd::kNews), Sep(), C(cmd::kChatMessage), Sep(),
            C(cmd::kEventLog), C(cmd::kSms)};
}

MenuDef WindowMenu(bool document)
{
    // The document variant differs in two places: it gains vertical tiling, and its close-all item
    // carries kCloseAllToo instead of kCloseAll.
    MenuDef m = {C(cmd::kCascade), C(cmd::kTile)};
    if (document) m.push_back(C(kTileVertically, "Упорядочить окна вертикально"));
    // The document windows' menu closes all with the frame's own command.
    for (MenuItem item :
         {C(document ? cmd::kCloseAllToo : cmd::kCloseAll), Sep(), C(32952, "Переключиться в полноэкранный режим"),
          C(33079, "Панель кнопок - Графики"), C(33116, "Панель поиска"), C(33192, "Панель оповещения")})
        m.push_back(std::move(item));
    return m;
}

MenuDef HelpMenu()
{
    return {C(cmd::kHelp), C(cmd::kAbout), C(cmd::kWebSite), Sep(), C(cmd::kCheckUpdate), C(cmd::kUpdatePage)};
}

// ApplyRightsToMenu finds the charts, settings and messages pop-ups by these captions and the
// actions pop-up by being second. Renaming or reordering entries here needs a matching change
// there, since a failed lookup merely skips the trimming.
MenuDef BuildMainMenu(bool document)
{
    return {
        P("&Файл", FileMenu(document)),   P("&Действия", ActionsMenu()),   P("&Таблицы", TablesMenu(document)),
        P("&Графики", ChartsMenu()),      P("&Настройка", SettingsMenu()), P("Соо&бщения", MessagesMenu()),
        P("&Окно", WindowMenu(document)), P("С&правка", HelpMenu()),
    };
}

// The top-level pop-up with that caption; null when absent.
MenuItem* PopupByText(MenuDef& menu, std::string_view utf8Caption)
{
    // Only the first item with the caption is considered; if that is a plain command the result is
    // null. The pointer refers into the menu's own storage, so it stays usable only until items
    // are inserted into or erased from that top level.
    int at = FindMenuItemByText(menu, W(utf8Caption));
    if (at < 0 || !menu[static_cast<std::size_t>(at)].IsPopup()) return nullptr;
    return &menu[static_cast<std::size_t>(at)];
}

// The menu's second top-level pop-up: the actions.
MenuItem* ActionsPopup(MenuDef& menu)
{
    // Counts pop-ups only, so plain items in between do not shift the result. With fewer than two
    // pop-ups there is nothing to trim and null is returned.
    int popups = 0;
    for (MenuItem& item : menu)
        if (item.IsPopup() && ++popups == 2) return &item;
    return nullptr;
}

// Administrators and brokers qualify by role alone; a firm also needs a non-empty derivatives firm
// id.
bool WantsAdministration(const CommandContext& c)
{
    return c.RoleIs(kRoleAdmin) || c.RoleIs(kRoleBroker) || (c.RoleIs(kRoleFirm) && !c.derivativesFirm.empty());
}

void TrimActions(MenuDef& actions, const CommandContext& c)
{
    using R = UserRight;
    // Three conditions must hold together for 33238 to stay: the firm role, market mode 0 and an
    // interface of at least 15.2. A firm in mode 0 on 15.1 loses the command, as does an
    // administrator on any interface.
    if (!(c.RoleIs(kRoleFirm) && c.marketMode == 0 && c.interfaceVersion >= SVersion(15, 2)))
        ui::RemoveCommand(actions, 33238);
    // Market mode 2 and the other modes exclude each other's orders: mode 2 drops these four
    // commands and keeps the two swap orders, and any other value does the reverse.
    if (c.marketMode == 2) {
        for (unsigned id : {33122u, 33066u, 32977u, 32978u})
            ui::RemoveCommand(actions, id);
    } else {
        ui::RemoveCommand(actions, cmd::kSwapOrder);
        ui::RemoveCommand(actions, cmd::kSwapAddressOrder);
    }
    // The right covers the whole stop-order group, including the execution order whose caption is
    // given locally.
    if (!c.Right(R::StopOrders))
        for (unsigned id : {cmd::kNewStopOrder, 32981u, 32975u, kExecutionOrder})
            ui::RemoveCommand(actions, id);
    // Without a derivatives firm id these two commands go, whatever the role.
    if (c.derivativesFirm.empty()) {
        ui::RemoveCommand(actions, 33209);
        ui::RemoveCommand(actions, 33210);
    }
    if (!c.Right(R::Alerts)) {
        // The separator must go first, because it is located through kAlerts. Once the command
        // itself is removed there is no anchor left to find it by.
        RemoveItemAfterCommand(actions, cmd::kAlerts);
        ui::RemoveCommand(actions, cmd::kAlerts);
    }
}

}  // namespace

ui::MenuDef MainMenu() { return BuildMainMenu(false); }
ui::MenuDef DocumentMenu() { return BuildMainMenu(true); }

ui::MenuDef AdministrationMenu()
{
    // The first caption is specific to this menu; the table pop-up offers the same command with
    // the text from the command table.
    return {
        C(cmd::kChangePosition, "Изменить входящие позиции"),
        C(cmd::kUploadPositions),
        Sep(),
        P("Срочный рынок", {C(33220), C(33221), C(33222), Sep(), C(cmd::kUploadLimits)}),
    };
}

// The untrimmed pop-up holds entries that exclude each other, such as confirming and editing an
// order. CreateTablePopupMenu picks the ones that suit the table.
ui::MenuDef TablePopupMenu()
{
    return {
        C(kPrint, "&Печать...\tCtrl+P"),
        Sep(),
        C(33087, "Поиск...\tCtrl+F"),
        C(33073, "Построить график"),
        C(33074, "Показать котировки"),
        Sep(),
        C(33046, "&Снять выделенные заявки\tF8"),
        C(kConfirmOrder, "Подтвердить заявку"),
        C(cmd::kEditOrder, "Изменить заявку...\tF4"),
        C(kRaiseOrder, "Поднять заявку"),
        C(kLowerOrder, "Опустить заявку"),
        C(cmd::kChangePosition),
        C(33171, "Закрыть позицию"),
        C(kAddAlert, "Добавить оповещение..."),
        C(33056, "Продать все ЦБ..."),
        [] {
            // The item is built inside a lambda so that its grayed flag can be set in the middle
            // of the initializer list.
            MenuItem m = C(33274, "Отказ от исполнения сделки...");
            m.grayed = true;
            return m;
        }(),
        Sep(),
        C(33208, "Выбрать инструменты..."),
        C(kRemoveSecurities, "Удалить инструменты"),
        C(32899, "Фильт&р..."),
        P("С&тандартные фильтры", {C(cmd::kOnlyActiveOrders)}),
        C(kExport, "&Экспорт..."),
        Sep(),
        C(kHistoryInterval, "Изменить интервал данных..."),
        P("&Таблица", {C(32959, "Выровнять по &заголовку"), C(32960, "Выровнять по &данным"),
                       C(32961, "Выровнять по данным &и заголовку")}),
        C(kFormat, "Формат...\tF9"),
        C(kFontColour, "&Шрифт/цвет..."),
        Sep(),
        P("&Настройки", {C(32845, "Сохранить для активного окна"), C(32958, "Восстановить для активного окна"), Sep(),
                         C(32955, "Сохранить в шаблон"), C(32956, "Восстановить из шаблона")}),
    };
}

ui::MenuDef ChartPopupMenu()
{
    return {
        P("Шаг времени", {C(33024, "1 сек (тик)"), C(33025, "1 минута"), C(33020, "5 минут"), C(33021, "15 минут"),
                          C(33022, "30 минут"), C(33018, "1 час"), C(33123, "1 день")}),
        Sep(),
        C(32986, "Линейный"),
        C(32987, "Столбиковый (бары)"),
        C(32988, "Свечи"),
        C(33012, "Показать/скрыть сетку"),
        C(33140, "Автоскроллинг"),
        C(33142, "Разделители дней"),
        Sep(),
        C(33074, "Показать котировки"),
        Sep(),
        C(kFormat, "Формат...\tF9"),
        C(kFontColour, "&Шрифт/цвет..."),
        C(kTechLines, "Линии теханализа..."),
        C(kExport, "&Экспорт..."),
        Sep(),
        C(kMetaStockExport, "Разрешить экспорт в MetaStock"),
        Sep(),
        C(33130, "Перезакачать данные"),
        C(32902, "Перезагрузить актиный график"),
    };
}

ui::MenuDef NewStopOrderPopup()
{
    // Both items are built ahead of the list because they start grayed, and the list then takes
    // copies with the flag already set.
    MenuItem edit = C(cmd::kEditOrder, "&Изменить заявку...\tF4");
    edit.grayed = true;
    MenuItem cancel = C(cmd::kCancelOrder, "&Снять заявку...\tF8");
    cancel.grayed = true;
    return {
        C(kExecutionOrder, "Новая заявка по исполнении..."),
        C(33048),
        C(33055),
        Sep(),
        C(32918),
        C(32979),
        Sep(),
        C(33014),
        C(33057),
        Sep(),
        C(32981),
        C(kExecutionOrder, "Новая заявка по исполнении..."),
        C(32975),
        C(cmd::kNewStopOrder),
        Sep(),
        C(32976),
        C(32977),
        C(32978),
        Sep(),
        edit,
        cancel,
    };
}

std::array<ui::ToolBarDef, 4> MainFrameToolBars()
{
    // Three of these captions, for the charts, search and alert bars, also appear as items of
    // WindowMenu, so a renamed bar needs its menu item renamed too. The outer braces belong to the
    // array, whose size of four is fixed by the return type.
    return {{
        {W("Панель кнопок"),
         {cmd::kLogin, 0, cmd::kOpenTables, cmd::kCloseAll, 0, cmd::kNewOrderButton, cmd::kNewStopOrder, cmd::kTransfer,
          0, cmd::kBuildChart, cmd::kEventLog, 0, cmd::kSettings, 32952, 0, cmd::kHelp}},
        {W("Панель кнопок - Графики"), {32986, 32987, 32988, 0,     33012, 0,     33006, 33007, 33008, 33125, 0,
                                        33027, 0,     32998, 33003, 33002, 33001, 33004, 0,     33032, 33011, 33009}},
        {W("Панель поиска"), {33090, 33091}},
        {W("Панель оповещения"), {33181, 33182, 33185, 0, cmd::kAlerts}},
    }};
}

// The table takes no context, so the bindings are the same whatever ApplyRightsToMenu trims from
// the menus.
ui::AcceleratorTable MainFrameAccelerators()
{
    // F8 withdraws the selected orders of the active table (the pop-up's
    // "&Снять выделенные заявки\tF8"), F2 is the plain new order: the second
    // items that show those keys in the new-order pop-up name their keys
    // only.
    return {
        {"F1", cmd::kHelp},
        {"F2", cmd::kNewOrder},
        {"Ctrl+F2", cmd::kNewStopOrder},
        {"F3", cmd::kProfileA},
        {"F4", cmd::kEditOrder},
        {"F5", kRefresh},
        {"F7", cmd::kChartStock},
        {"F8", kWithdrawSelected},
        {"F9", kFormat},
        {"Ctrl+F9", cmd::kSettings},
        {"Ctrl + O", cmd::kOpenTables},
        {"Ctrl+A", cmd::kSelectAccount},
        {"Ctrl+M", cmd::kChatMessage},
        {"Ctrl+P", kPrint},
        {"Ctrl+F", kGridSearch},
        {"Ctrl+T", cmd::kTransfer},
        {"Ctrl+S", cmd::kSwapOrder},
        {"Ctrl+D", kLastDayPlaceholders},
        {"Ctrl+Alt+Shift+O", cmd::kTestOrders},
    };
}

// The leading A is a Latin letter joined on outside W, and only the rest is converted from
// Cyrillic. A caption typed wholly in Cyrillic would not compare equal, so insertion, lookup and
// removal all take the text from here.
std::string AdministrationCaption() { return "&A" + W("дминистрирование"); }

// Turns the optional index into an int with -1 for "not found"; callers must test for a negative
// value before using it as an index.
int FindMenuItemByText(const ui::MenuDef& menu, std::string_view text)
{
    auto at = ui::FindText(menu, text);
    return at ? static_cast<int>(*at) : -1;
}

bool RemoveMenuItemByText(ui::MenuDef& menu, std::string_view text, bool withSeparator)
{
    int at = FindMenuItemByText(menu, text);
    if (at < 0) return false;
    auto first = static_cast<std::size_t>(at);
    // Takes the separator before the item as well, so none is left dangling. In ChartsMenu the
    // MetaStock pop-up is item 8 with a separator at 7, so first becomes 7 and both are erased.
    // The test for first > 0 keeps the unsigned index from wrapping when the item heads the menu.
    if (withSeparator && first > 0 && menu[first - 1].separator) --first;
    menu.erase(menu.begin() + static_cast<std::ptrdiff_t>(first), menu.begin() + at + 1);
    return true;
}

// The administration pop-up follows the context both ways, being added or removed as needed, and
// repeated calls do not duplicate it. The other changes only remove items, so a right gained later
// shows up only after the menu has been built afresh.
void ApplyRightsToMenu(ui::MenuDef& menu, const CommandContext& c)
{
    using R = UserRight;
    const std::string caption = AdministrationCaption();
    // This step changes the top level of the menu, so it comes before any pointer to a pop-up is
    // taken; inserting or erasing afterwards could leave such a pointer dangling.
    if (WantsAdministration(c)) {
        if (FindMenuItemByText(menu, caption) < 0)
            ui::InsertItem(menu, kAdministrationPosition, MenuItem::Popup(caption, AdministrationMenu()));
    } else {
        RemoveMenuItemByText(menu, caption, false);
    }
    // The actions pop-up is found by counting after the possible insert above, which holds as long
    // as the administration pop-up goes in behind it.
    if (MenuItem* actions = ActionsPopup(menu)) TrimActions(actions->children, c);
    // The MetaStock entry is a pop-up built without a command id, so it is removed by caption,
    // together with the separator before it.
    if (!c.Right(R::Export))
        if (MenuItem* charts = PopupByText(menu, "&Графики"))
            RemoveMenuItemByText(charts->children, W("Экспорт в MetaStock"), true);
    if (MenuItem* settings = PopupByText(menu, "&Настройка")) {
        if (!c.Right(R::Export)) ui::RemoveCommand(settings->children, kExport);
        if (!c.Right(R::ColorSchemes)) ui::RemoveCommand(settings->children, kFontColour);
        if (!c.Right(R::VirtualScr)) RemoveMenuItemByText(settings->children, W("&Экраны"), false);
    }
    if (!c.Right(R::News))
        if (MenuItem* messages = PopupByText(menu, "Соо&бщения")) ui::RemoveCommand(messages->children, cmd::kNews);
}

void ApplyRightsToMenus(const std::vector<ui::MenuDef*>& menus, const CommandContext& ctx)
{
    // Null entries are skipped, so a caller may pass slots for menus that do not exist.
    for (ui::MenuDef* m : menus)
        if (m) ApplyRightsToMenu(*m, ctx);
}

ui::MenuDef CreateTablePopupMenu(std::string_view table, const CommandContext& c,
                                 const std::function<bool(std::string_view)>& isSpectatorTable)
{
    using R = UserRight;
    MenuDef m = TablePopupMenu();
    // A prefix test: any table whose name starts with BID keeps the commands to raise and lower an
    // order.
    if (!table.starts_with("BID")) {
        ui::RemoveCommand(m, kRaiseOrder);
        ui::RemoveCommand(m, kLowerOrder);
    }
    // The alert item needs both a spectator table and the alerts right. An empty predicate counts
    // as "not a spectator table", so the item is then removed.
    if (!(isSpectatorTable && isSpectatorTable(table)) || !c.Right(R::Alerts)) ui::RemoveCommand(m, kAddAlert);
    if (table != "SECURITIES") ui::RemoveCommand(m, kRemoveSecurities);
    if (!IsHistoryTable(table)) ui::RemoveCommand(m, kHistoryInterval);
    // Exactly one of the two is removed: RECVCONFIRMORDERS keeps confirming and loses editing,
    // every other table the reverse.
    ui::RemoveCommand(m, table == "RECVCONFIRMORDERS" ? cmd::kEditOrder : kConfirmOrder);
    // Narrower than WantsAdministration: a firm with a derivatives firm id gets the administration
    // menu but not this item.
    if (!(table == "MEMBERSPOSITIONS" && (c.RoleIs(kRoleAdmin) || c.RoleIs(kRoleBroker))))
        ui::RemoveCommand(m, cmd::kChangePosition);
    if (!c.Right(R::Export)) ui::RemoveCommand(m, kExport);
    if (!c.Right(R::ColorSchemes)) ui::RemoveCommand(m, kFontColour);
    return m;
}

ui::MenuDef CreateChartPopupMenu(const CommandContext& c)
{
    using R = UserRight;
    MenuDef m = ChartPopupMenu();
    if (!c.Right(R::ColorSchemes)) ui::RemoveCommand(m, kFontColour);
    if (!c.Right(R::Export)) {
        // The separator after the export item is located through that item, so it is removed
        // first. What was export, separator, MetaStock, separator shrinks to the one separator
        // before the reload commands.
        RemoveItemAfterCommand(m, kExport);
        ui::RemoveCommand(m, kExport);
        ui::RemoveCommand(m, kMetaStockExport);
    }
    if (!c.Right(R::TechAnalysis)) ui::RemoveCommand(m, kTechLines);
    return m;
}

}  // namespace kestra::shell
