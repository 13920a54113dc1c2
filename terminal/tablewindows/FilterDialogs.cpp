/*
 * Builds the three filter dialogs, in which entries move between an "available" and a "chosen"
 * list. The dialog's own model holds the choice: Move reads the model indices kept in the selected
 * rows, changes the model, and Refill rebuilds the lists from it, so a row's position on screen
 * carries no meaning. Controls are found by their ids, so a constructor has to create them before
 * ConnectPairs, and ConnectPairs has to run before the first fill. UpdateButtons comes after every
 * fill, as it judges by the rows then in the lists. The model reaches its owner only through
 * Apply, pressed directly or run by OnOK.
 */
#include "terminal/tablewindows/FilterDialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/tablewindows/DialogWidgets.h"

namespace kestra::tablewindows {
namespace {

using kestra::ui::QUtf8;

ui::ListView* MakeList(QWidget* parent, int id, const std::vector<ui::ListColumn>& columns)
{
    // The id is what List and ConnectPairs later look the control up by; a list without one could
    // not be connected or filled.
    auto* list = new ui::ListView(parent);
    ui::SetControlId(list, id);
    list->SetColumns(columns);
    list->SetMultiSelect(true);
    return list;
}

// A group box with the "Доступные:" list left, the "Выбранные:" list right
// and "<" ">" between them; search edits under the lists when given.
QGroupBox* MakePair(QWidget* parent, std::string_view title, ui::ListView* available, ui::ListView* chosen,
                    QPushButton* back, QPushButton* forth, QLineEdit* searchAvailable = nullptr,
                    QLineEdit* searchChosen = nullptr)
{
    auto* box = new QGroupBox(QUtf8(title), parent);
    // Column 0 holds the available side, column 2 the chosen side and column 1 the two buttons;
    // the rows are labels, lists and search edits. The controls arrive as children of the dialog,
    // and adding them to this grid makes the box their parent, so a lookup by id must also reach
    // nested children.
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QUtf8("Доступные:"), box), 0, 0);
    grid->addWidget(new QLabel(QUtf8("Выбранные:"), box), 0, 2);
    grid->addWidget(available, 1, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forth);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(chosen, 1, 2);
    if (searchAvailable) grid->addWidget(searchAvailable, 2, 0);
    if (searchChosen) grid->addWidget(searchChosen, 2, 2);
    return box;
}

// The three ids used here are the ones ConnectPairs wires up; 3 equals FilterPairsDialog::kApply,
// and the two must stay equal.
QHBoxLayout* MakeBottom(QWidget* parent)
{
    auto* bottom = new QHBoxLayout;
    auto* ok = MakeButton(parent, ui::IDOK, "&ОК");
    ok->setDefault(true);
    bottom->addWidget(ok);
    bottom->addWidget(MakeButton(parent, 3, "&Применить"));
    bottom->addStretch(1);
    bottom->addWidget(MakeButton(parent, ui::IDCANCEL, "От&мена"));
    return bottom;
}

// Turns the selected rows into model indices through the row data. In a sorted or searched list
// the third row may well carry index 17, and it is 17 that the model needs.
std::vector<int> SelectedData(const ui::ListView* list)
{
    std::vector<int> out;
    for (int row : list->SelectedRows())
        out.push_back(static_cast<int>(list->RowData(row)));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- shared

void FilterPairsDialog::ConnectPairs(std::vector<ListPair> pairs)
{
    // Kept for UpdateButtons and Search, which walk the pairs on every call. The connections below
    // capture plain ids by value and do not refer to this vector.
    pairs_ = std::move(pairs);
    for (const ListPair& pair : pairs_)
        for (const auto& [button, source] : {std::pair{pair.choose, pair.available}, {pair.giveUp, pair.chosen}}) {
            connect(Control<QPushButton>(button), &QPushButton::clicked, this, [this, source] { Move(source); });
            // Activating a row does the same as the button beside the list: the activated row's
            // number is dropped and Move takes the whole selection.
            connect(List(source), &ui::ListView::RowActivated, this, [this, source](int) { Move(source); });
        }
    for (const ListPair& pair : pairs_)
        for (const auto& [search, list] : {std::pair{pair.search, pair.available}, {pair.chosenSearch, pair.chosen}})
            if (search)
                connect(Control<QLineEdit>(search), &QLineEdit::textChanged, this, [this, list] {
                    // Only the list above the edited field is rebuilt, but the buttons must
                    // follow, since a search can empty a list or bring rows back.
                    Refill(list);
                    UpdateButtons();
                });
    connect(Control<QPushButton>(kApply), &QPushButton::clicked, this, [this] { Apply(); });
    connect(Control<QPushButton>(ui::IDOK), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(Control<QPushButton>(ui::IDCANCEL), &QPushButton::clicked, this, [this] { OnCancel(); });
}

void FilterPairsDialog::UpdateButtons()
{
    // Asked once for both buttons. Apply also needs a change, so after a successful Apply it goes
    // grey while OK stays available for closing.
    const bool ok = Confirmable();
    Control<QPushButton>(ui::IDOK)->setEnabled(ok);
    Control<QPushButton>(kApply)->setEnabled(ok && Changed());
    for (const ListPair& pair : pairs_) {
        Control<QPushButton>(pair.choose)->setEnabled(List(pair.available)->RowCount() > 0);
        Control<QPushButton>(pair.giveUp)->setEnabled(List(pair.chosen)->RowCount() > 0);
    }
}

ui::ListView* FilterPairsDialog::List(int id) const { return Control<ui::ListView>(id); }

// Finds the edit belonging to the list and gives its text in the code page the models are searched
// in. With the broker dialog's ids, list 1673 is the chosen side of the first pair and yields edit
// 1675; list 1676 gives 0 for the first pair and 1678 for the second. A list without an edit
// yields an empty string.
std::string FilterPairsDialog::Search(int list) const
{
    for (const ListPair& pair : pairs_) {
        const int edit = list == pair.available ? pair.search : list == pair.chosen ? pair.chosenSearch : 0;
        if (edit) return cp1251::FromUtf8(Control<QLineEdit>(edit)->text().toStdString());
    }
    return {};
}

bool FilterPairsDialog::Apply()
{
    // The check is repeated here because Apply is public and can be called without its button,
    // which UpdateButtons would have disabled. The caller gets the same false as for a refusal by
    // the owner.
    if (!Confirmable()) return false;
    // Lives until the return, so the wait cursor covers the whole handover.
    WaitCursor wait;
    return HandOver();
}

void FilterPairsDialog::OnOK()
{
    if (!Confirmable()) return;
    // An unchanged model is not handed over again: after Apply has succeeded, OK just closes the
    // dialog. When the handover fails, the dialog stays open with the edits intact.
    if (Changed() && !Apply()) return;
    EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------- accounts

CDlgAccountsFilter::CDlgAccountsFilter(AccountsFilterModel model, ApplyFn apply, QWidget* parent)
    : ModelFilterDialog(kDialogId, std::move(model), std::move(apply), parent)
{
    setWindowTitle(QUtf8("Фильтр по клиентам и торговым счетам"));
    auto* layout = new QVBoxLayout(this);
    const std::vector<ui::ListColumn> column{{W("Счет"), 230}};
    auto* accountsAvailable = MakeList(this, kAccountsAvailable, column);
    auto* accountsChosen = MakeList(this, kAccountsChosen, column);
    auto* clientsAvailable = MakeList(this, kClientsAvailable, {{W("Клиент"), 300}});
    auto* clientsChosen = MakeList(this, kClientsChosen, {{W("Клиент"), 300}});
    layout->addWidget(MakePair(this, "Торговые счета:", accountsAvailable, accountsChosen,
                               MakeButton(this, kGiveUpAccounts, "<"), MakeButton(this, kChooseAccounts, ">")));
    layout->addWidget(MakePair(this, "Клиенты:", clientsAvailable, clientsChosen, MakeButton(this, kGiveUpClients, "<"),
                               MakeButton(this, kChooseClients, ">")));
    layout->addLayout(MakeBottom(this));
    // These pairs leave both search ids at 0, so no search edit is connected and none is looked
    // up.
    ConnectPairs({{kAccountsAvailable, kAccountsChosen, kChooseAccounts, kGiveUpAccounts},
                  {kClientsAvailable, kClientsChosen, kChooseClients, kGiveUpClients}});
    for (int list : {kAccountsAvailable, kAccountsChosen, kClientsAvailable, kClientsChosen})
        connect(List(list), &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // The dialog starts from an unchanged state whatever was done to the model before. This must
    // precede Refill, which ends in UpdateButtons and would otherwise enable Apply at once.
    model_.ClearChanged();
    Refill();
}

// Rebuilds all four lists in one pass over the accounts. Client rows are gathered only under
// chosen accounts: if account 0 is chosen with rows 4 and 7, of which 7 is chosen, then 4 goes to
// the available clients and 7 to the chosen ones, while the rows of an account that is not chosen
// appear in neither list.
void CDlgAccountsFilter::Refill()
{
    std::vector<std::pair<std::string, int>> available, chosen, clientsAvailable, clientsChosen;
    for (int a = 0; a < model_.AccountCount(); ++a) {
        (model_.IsAccountChosen(a) ? chosen : available).emplace_back(model_.AccountText(a), a);
        if (!model_.IsAccountChosen(a)) continue;
        for (int r : model_.RowsOf(a))
            (model_.IsClientChosen(r) ? clientsChosen : clientsAvailable).emplace_back(model_.ClientText(r), r);
    }
    // The number paired with each text is the model index, which must end up as the row data for
    // Move to work.
    FillSorted(List(kAccountsAvailable), std::move(available));
    FillSorted(List(kAccountsChosen), std::move(chosen));
    FillSorted(List(kClientsAvailable), std::move(clientsAvailable));
    FillSorted(List(kClientsChosen), std::move(clientsChosen));
    UpdateButtons();
}

void CDlgAccountsFilter::Move(int source)
{
    // The indices are copied out before the model changes, because Refill replaces the rows they
    // were read from.
    const std::vector<int> items = SelectedData(List(source));
    if (items.empty()) return;
    switch (source) {
    case kAccountsAvailable: model_.ChooseAccounts(items); break;
    case kAccountsChosen: model_.GiveUpAccounts(items); break;
    case kClientsAvailable: model_.ChooseClients(items); break;
    // ConnectPairs passes only the four list ids, so the default case is kClientsChosen.
    default: model_.GiveUpClients(items); break;
    }
    Refill();
}

// ---------------------------------------------------------------- broker's accounts

CDlgAccountsFilterBroker::CDlgAccountsFilterBroker(BrokerFilterModel model, ApplyFn apply, QWidget* parent)
    : ModelFilterDialog(kDialogId, std::move(model), std::move(apply), parent)
{
    setWindowTitle(QUtf8("Фильтр по клиентам и торговым счетам"));
    auto* layout = new QVBoxLayout(this);
    const std::vector<ui::ListColumn> accountColumn{{W("Счет"), 230}};
    const std::vector<ui::ListColumn> clientColumns{
        {W("Код"), 50}, {W("Наименование"), 120}, {W("Счет"), 90}, {W("Договор"), 80}, {W("Дата договора"), 70}};
    auto* accountsAvailable = MakeList(this, kAccountsAvailable, accountColumn);
    auto* accountsChosen = MakeList(this, kAccountsChosen, accountColumn);
    // The account lists have no sorting by header; only the client lists are connected to SortBy.
    accountsAvailable->setHeaderHidden(true);
    accountsChosen->setHeaderHidden(true);
    auto* clientsAvailable = MakeList(this, kClientsAvailable, clientColumns);
    auto* clientsChosen = MakeList(this, kClientsChosen, clientColumns);
    const auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        ui::SetControlId(e, id);
        return e;
    };
    layout->addWidget(MakePair(this, "Торговые счета:", accountsAvailable, accountsChosen,
                               MakeButton(this, kGiveUpAccounts, "<"), MakeButton(this, kChooseAccounts, ">"),
                               edit(kAccountsSearch), edit(kAccountsChosenSearch)));
    layout->addWidget(MakePair(this, "Клиенты:", clientsAvailable, clientsChosen, MakeButton(this, kGiveUpClients, "<"),
                               MakeButton(this, kChooseClients, ">"), edit(kClientsSearch),
                               edit(kClientsChosenSearch)));
    layout->addLayout(MakeBottom(this));
    ConnectPairs(
        {{kAccountsAvailable, kAccountsChosen, kChooseAccounts, kGiveUpAccounts, kAccountsSearch,
          kAccountsChosenSearch},
         {kClientsAvailable, kClientsChosen, kChooseClients, kGiveUpClients, kClientsSearch, kClientsChosenSearch}});
    for (int list : {kClientsAvailable, kClientsChosen})
        connect(List(list), &ui::ListView::HeaderClicked, this, [this, list](int column) { SortBy(list, column); });
    model_.ClearChanged();
    // Refill asks Search for the edit's text, which needs both the edits and the pairs stored by
    // ConnectPairs.
    for (int list : {kAccountsAvailable, kAccountsChosen, kClientsAvailable, kClientsChosen})
        Refill(list);
    UpdateButtons();
}

// Rebuilds one list in the order the model returns, with the search applied by the model. The row
// data is an index into Accounts() for the account lists and into Clients() for the client lists,
// so the two kinds must not be mixed in Move.
void CDlgAccountsFilterBroker::Refill(int list)
{
    ui::ListView* view = List(list);
    const bool chosen = list == kAccountsChosen || list == kClientsChosen;
    view->Clear();
    if (list == kAccountsAvailable || list == kAccountsChosen) {
        for (int a : model_.ListAccounts(chosen, Search(list)))
            view->AddRow({model_.Accounts()[a].code}, a);
        return;
    }
    // Each client list keeps its own order, so sorting one leaves the other alone. Both begin with
    // column 1, the name, ascending.
    const ClientSort& sort = chosen ? chosenSort_ : availableSort_;
    for (int c : model_.ListClients(chosen, Search(list), sort.column, sort.descending)) {
        const BrokerFilterItem& item = model_.Clients()[c];
        view->AddRow({item.code, item.name, item.account, item.contract, item.contractDateText}, c);
    }
    // The mark takes "ascending", the opposite of the stored flag.
    view->SetSortMark(sort.column, !sort.descending);
}

// Starting from column 1 ascending, a click on column 1 gives descending, a click on column 0 then
// gives 0 ascending, and a return to 1 starts ascending again, as the earlier direction is not
// remembered. Sorting leaves the number of rows alone, so the buttons need no update.
void CDlgAccountsFilterBroker::SortBy(int list, int column)
{
    if (list != kClientsAvailable && list != kClientsChosen) return;
    ClientSort& sort = list == kClientsChosen ? chosenSort_ : availableSort_;
    if (sort.column == column) {
        sort.descending = !sort.descending;
    } else {
        sort.column = column;
        sort.descending = false;
    }
    Refill(list);
}

void CDlgAccountsFilterBroker::Move(int source)
{
    const std::vector<int> items = SelectedData(List(source));
    if (items.empty()) return;
    switch (source) {
    case kAccountsAvailable: model_.SetAccountsChosen(items, true); break;
    case kAccountsChosen: model_.SetAccountsChosen(items, false); break;
    case kClientsAvailable: model_.SetClientsChosen(items, true); break;
    default: model_.SetClientsChosen(items, false); break;
    }
    // Every list is rebuilt whichever side was moved, so none keeps showing the model as it was
    // before; each list's search text and order are applied afresh.
    for (int list : {kAccountsAvailable, kAccountsChosen, kClientsAvailable, kClientsChosen})
        Refill(list);
    UpdateButtons();
}

bool CDlgAccountsFilterBroker::Confirmable() const { return List(kClientsChosen)->RowCount() > 0; }

// ---------------------------------------------------------------- instruments

CDlgSecuritiesFilter::CDlgSecuritiesFilter(SecuritiesFilterModel model, FilterMarket market, ApplyFn apply,
                                           QWidget* parent)
    : ModelFilterDialog(kDialogId, std::move(model), std::move(apply), parent)
{
    // The market decides the title only; what is listed comes from the model.
    switch (market) {
    case FilterMarket::Forts: setWindowTitle(QUtf8("Фильтр - ФОРТС-Инструменты")); break;
    case FilterMarket::Rts: setWindowTitle(QUtf8("Фильтр - РTC-Ценные бумаги")); break;
    case FilterMarket::Stock: setWindowTitle(QUtf8("Фильтр на финансовые инструмены")); break;
    }
    auto* layout = new QVBoxLayout(this);
    const std::vector<ui::ListColumn> boardColumns{{W("Инструмент"), 230}};
    const std::vector<ui::ListColumn> instrumentColumns{{W("Инструмент"), 150}, {W("Тип"), 80}};
    auto* boardsAvailable = MakeList(this, kBoardsAvailable, boardColumns);
    auto* boardsChosen = MakeList(this, kBoardsChosen, boardColumns);
    auto* instrumentsAvailable = MakeList(this, kInstrumentsAvailable, instrumentColumns);
    auto* instrumentsChosen = MakeList(this, kInstrumentsChosen, instrumentColumns);
    const auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        ui::SetControlId(e, id);
        return e;
    };
    layout->addWidget(MakePair(this, "Сектора рынка:", boardsAvailable, boardsChosen,
                               MakeButton(this, kGiveUpBoards, "<"), MakeButton(this, kChooseBoards, ">"),
                               edit(kBoardsSearch), edit(kBoardsChosenSearch)));
    layout->addWidget(MakePair(this, "Финансовые инструменты:", instrumentsAvailable, instrumentsChosen,
                               MakeButton(this, kGiveUpInstruments, "<"), MakeButton(this, kChooseInstruments, ">"),
                               edit(kInstrumentsSearch), edit(kInstrumentsChosenSearch)));
    layout->addLayout(MakeBottom(this));
    ConnectPairs({{kBoardsAvailable, kBoardsChosen, kChooseBoards, kGiveUpBoards, kBoardsSearch, kBoardsChosenSearch},
                  {kInstrumentsAvailable, kInstrumentsChosen, kChooseInstruments, kGiveUpInstruments,
                   kInstrumentsSearch, kInstrumentsChosenSearch}});
    model_.ClearChanged();
    for (int list : {kBoardsAvailable, kBoardsChosen, kInstrumentsAvailable, kInstrumentsChosen})
        Refill(list);
    UpdateButtons();
}

// The model filters and this method sorts, comparing labels byte by byte. Equal labels keep the
// model's order: "B", "A", "B" at indices 3, 5, 8 are shown as 5, 3, 8.
void CDlgSecuritiesFilter::Refill(int list)
{
    const bool instruments = list == kInstrumentsAvailable || list == kInstrumentsChosen;
    const bool chosen = list == kBoardsChosen || list == kInstrumentsChosen;
    std::vector<std::pair<std::string, int>> rows;
    for (int i : model_.ListItems(instruments, chosen, Search(list)))
        rows.emplace_back((instruments ? model_.Instruments() : model_.Boards())[i].label, i);
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ui::ListView* view = List(list);
    view->Clear();
    for (const auto& [label, i] : rows) {
        std::vector<std::string> cells{label};
        // The type column shows the label of the instrument's board, so parentIndex must be a
        // valid index into Boards() for every instrument listed.
        if (instruments) cells.push_back(model_.Boards()[model_.Instruments()[i].parentIndex].label);
        view->AddRow(cells, i);
    }
}

void CDlgSecuritiesFilter::Move(int source)
{
    const std::vector<int> items = SelectedData(List(source));
    if (items.empty()) return;
    const bool forth = source == kBoardsAvailable || source == kInstrumentsAvailable;
    // Marking boards refreshes the instrument lists as well, while marking instruments refreshes
    // only their own two. If MarkInstruments ever comes to alter boards, the board lists must be
    // refilled there too.
    if (source == kBoardsAvailable || source == kBoardsChosen) {
        model_.MarkBoards(items, forth);
        for (int list : {kBoardsAvailable, kBoardsChosen, kInstrumentsAvailable, kInstrumentsChosen})
            Refill(list);
    } else {
        model_.MarkInstruments(items, forth);
        Refill(kInstrumentsAvailable);
        Refill(kInstrumentsChosen);
    }
    UpdateButtons();
}

// Judged by the rows in the list rather than by the model, so the list must be filled before
// UpdateButtons asks.
bool CDlgSecuritiesFilter::Confirmable() const { return List(kInstrumentsChosen)->RowCount() > 0; }

}  // namespace kestra::tablewindows
