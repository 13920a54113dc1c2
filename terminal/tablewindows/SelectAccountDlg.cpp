/*
 * Lets the user narrow the open tables to one client per market, by storing a value with the host
 * and then asking it to resync. Fill loads the combo for the current tab, Taken records a choice,
 * and Apply finds the client's row again by key before storing its value. selection_ is the entry
 * last taken, appliedSelection_ the one last stored or preselected; abandoned typing returns to
 * the latter. StoreAccount has to come before Resync, since the tables filter again by what is
 * stored.
 */
#include "terminal/tablewindows/SelectAccountDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tablewindows/DialogWidgets.h"

namespace kestra::tablewindows {
namespace {

using kestra::ui::QUtf8;

// CollectItems and Apply both read this column, so the value Apply stores is comparable with
// Item::value when Fill looks for the stored client.
const char* ValueColumn(CDlgSelectAccount::Market market)
{
    switch (market) {
    case CDlgSelectAccount::Market::Stock: return "memberid";
    case CDlgSelectAccount::Market::Rts: return "extid";
    case CDlgSelectAccount::Market::Forts: return "member_account";
    }
    return "";
}

// Counts rows whether marked or not, so a market can have a tab while its combo is empty.
bool HasRows(const CTRowSet* set)
{
    if (!set) return false;
    std::lock_guard lock(set->GetRowsLock());
    return set->GetCount() > 0;
}

}  // namespace

// Reads the table under its rows lock and returns entries that carry the row's key, since the row
// index is good only until the next reload.
std::vector<CDlgSelectAccount::Item> CDlgSelectAccount::CollectItems(const CTRowSet& accounts, Market market)
{
    std::lock_guard lock(accounts.GetRowsLock());
    const CTHeader& header = accounts.GetHeader();
    const int name = header.FindColumn("membername");
    const int member = header.FindColumn("memberid");
    const int key = header.FindColumn(ValueColumn(market));
    std::vector<Item> out;
    // Stock and FORTS need their columns; RTS shows what its columns give.
    if (market == Market::Stock && (name < 0 || member < 0)) return out;
    if (market == Market::Forts && key < 0) return out;
    std::vector<std::string> seen;
    for (int r = 0; r < accounts.GetCount(); ++r) {
        const CTRow* row = accounts.GetRow(r);
        // Only marked rows, those the account filter lets through, become entries.
        if (!row || row->GetMark() == 0) continue;
        const std::string value = key >= 0 ? row->GetText(key) : std::string();
        if (market == Market::Forts) {
            // For FORTS the account is both the shown text and the stored value, and repeats are
            // not merged.
            out.push_back({value, r, accounts.GetKeyText(r), value});
            continue;
        }
        // Several trading accounts of one client give one entry.
        if (std::find(seen.begin(), seen.end(), value) != seen.end()) continue;
        // Without its column every RTS row has an empty value, so all marked rows fold into a
        // single entry.
        seen.push_back(value);
        // Code "77" and name "N" give "77 - N". With an empty name the text is "77 - ", and for
        // stock the trim below shortens it to "77 -".
        std::string text = (member >= 0 ? row->GetText(member) : std::string()) + " - " +
                           (name >= 0 ? row->GetText(name) : std::string());
        if (market == Market::Stock) text = kestra::Trim(text);
        out.push_back({std::move(text), r, accounts.GetKeyText(r), value});
    }
    return out;
}

std::string CDlgSelectAccount::ClientGoneText(const std::string& client)
{
    return W("Клиента ") + client +
           W(" больше нет в списке: список обновился с сервера. Клиент не выбран; выберите его снова.");
}

// Tabs are decided here once; a later Refresh refills the combo but adds no tab.
CDlgSelectAccount::CDlgSelectAccount(ExtraAccountHost& host, QWidget* parent)
    : ui::Dialog(kDialogId, parent), host_(host)
{
    setWindowTitle(QUtf8("Выбор клиента"));
    setModal(false);
    auto* grid = new QGridLayout(this);
    tabs_ = new QTabBar(this);
    ui::SetControlId(tabs_, kTabs);
    client_ = new QRadioButton(QUtf8("&Клиент:"), this);
    ui::SetControlId(client_, kClient);
    all_ = new QRadioButton(QUtf8("&Все клиенты"), this);
    ui::SetControlId(all_, kAllClients);
    clients_ = new QComboBox(this);
    ui::SetControlId(clients_, kClients);
    // Must precede the use of completer(), which is null for a combo that is not editable.
    // NoInsert keeps typed text from becoming an item, so combo positions stay in step with
    // items_.
    clients_->setEditable(true);
    clients_->setInsertPolicy(QComboBox::NoInsert);
    clients_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // As wide as a client code and a name, whether or not the clients have
    // arrived yet: a window opened at once after a log-in is not made
    // narrower than the same window opened a moment later.
    clients_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    clients_->setMinimumContentsLength(40);
    clients_->setMinimumWidth(260);
    auto* close = new QPushButton(QUtf8("&Закрыть"), this);
    ui::SetControlId(close, ui::IDCANCEL);
    close->setDefault(true);
    grid->addWidget(tabs_, 0, 0, 1, 2);
    grid->addWidget(client_, 1, 0);
    grid->addWidget(clients_, 1, 1);
    grid->addWidget(all_, 2, 0, 1, 2);
    grid->addWidget(close, 3, 1, Qt::AlignRight);

    // The first tab always; the others only for markets the user has.
    markets_.push_back(Market::Stock);
    tabs_->addTab(QUtf8("ММВБ"));
    if (HasRows(host_.AccountsTable(Market::Rts))) {
        markets_.push_back(Market::Rts);
        tabs_->addTab(QUtf8("РТС"));
    }
    // markets_ grows together with the tabs. Without RTS rows it is Stock, Forts, and tab 1 then
    // means FORTS.
    if (HasRows(host_.AccountsTable(Market::Forts))) {
        markets_.push_back(Market::Forts);
        tabs_->addTab(QUtf8("ФОРТС"));
    }
    tabs_->setCurrentIndex(0);
    Fill();

    clients_->installEventFilter(this);

    // Connected after the first Fill, so building the tabs does not trigger another. The combo's
    // activated and the buttons' clicked signals come from the user only: setCurrentIndex and
    // setChecked in the code below do not call these handlers.
    connect(tabs_, &QTabBar::currentChanged, this, [this] { Fill(); });
    connect(clients_, &QComboBox::activated, this, [this] { Taken(); });
    connect(client_, &QRadioButton::clicked, this, [this] { Apply(); });
    connect(all_, &QRadioButton::clicked, this, [this] { AllClients(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseWindow(); });
}

CDlgSelectAccount::Market CDlgSelectAccount::CurrentMarket() const
{
    const int tab = tabs_->currentIndex();
    return tab >= 0 && tab < static_cast<int>(markets_.size()) ? markets_[tab] : Market::Stock;
}

void CDlgSelectAccount::Refresh() { Fill(); }

// Rebuilds entries and selection for the current tab. A missing table, or an empty list except for
// RTS, leaves the combo empty and the radio buttons as they were.
void CDlgSelectAccount::Fill()
{
    clients_->clear();
    items_.clear();
    selection_ = appliedSelection_ = -1;
    const Market market = CurrentMarket();
    const CTRowSet* table = host_.AccountsTable(market);
    if (!table) return;
    items_ = CollectItems(*table, market);
    if (items_.empty() && market != Market::Rts) return;
    const std::string stored = host_.StoredAccount(market);
    int chosen = -1;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        clients_->addItem(ui::FromCp1251(items_[i].text), i);
        // The first entry with the stored value wins, and one without a key is passed over because
        // Apply could not find its row. Stored "A7" among "A1" and "A7" gives 1; if it is not
        // listed, the result is -1.
        if (chosen < 0 && !items_[i].key.empty() && items_[i].value == stored) chosen = i;
    }
    // Needed for -1 too, as Qt makes the first item added to an empty combo current. A stored
    // client that is not listed still checks "Клиент:", with nothing chosen.
    clients_->setCurrentIndex(chosen);
    selection_ = appliedSelection_ = chosen;
    (stored.empty() ? all_ : client_)->setChecked(true);
}

// While "Все клиенты" is checked the choice is only remembered; clicking "Клиент:" applies it
// later.
void CDlgSelectAccount::Taken()
{
    selection_ = clients_->currentIndex();
    if (client_->isChecked()) Apply();
}

// Stores the selected client's value as the table has it now, not the copy made when the combo was
// filled.
void CDlgSelectAccount::Apply()
{
    const int at = selection_ >= 0 ? clients_->itemData(selection_).toInt() : -1;
    if (at < 0 || at >= static_cast<int>(items_.size())) return;
    const Item& item = items_[static_cast<std::size_t>(at)];
    const Market market = CurrentMarket();
    std::optional<std::string> value;
    bool gone = false;
    {
        WaitCursor wait;
        if (const CTRowSet* table = host_.AccountsTable(market)) {
            // The table may have been reloaded since the combo was filled:
            // the client's row is found again by its key.
            std::lock_guard lock(table->GetRowsLock());
            const int key = table->GetHeader().FindColumn(ValueColumn(market));
            const CTRow* row = table->FindRow(item.key);
            gone = !row;
            if (row && key >= 0) value = row->GetText(key);
        }
    }
    // Handled after the rows lock is released, because Fill locks the table again. A missing table
    // or column is not reported as a lost client; it ends at the next check.
    if (gone) {
        const std::string text = item.text;
        host_.Tell(ClientGoneText(text));
        Fill();
        return;
    }
    if (!value) return;
    host_.StoreAccount(market, std::move(*value));
    appliedSelection_ = selection_;
    host_.Resync();
    client_->setChecked(true);
}

// An empty value stands for no extra client. The selection is kept, so "Клиент:" can apply it
// again.
void CDlgSelectAccount::AllClients()
{
    host_.StoreAccount(CurrentMarket(), {});
    host_.Resync();
}

void CDlgSelectAccount::LeaveCombo()
{
    // Typed text that chose nothing gives way to the client last applied.
    clients_->setCurrentIndex(appliedSelection_);
    // Called by hand because setCurrentIndex does not emit activated; with "Клиент:" checked this
    // stores and resyncs again.
    Taken();
}

// The closing_ test matters when the window hides: losing focus then could apply a client again
// after CloseWindow has cleared it. The event itself is still passed on.
bool CDlgSelectAccount::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the combo (its own list opening takes no focus away). A client
    // chosen from the list stays for "Клиент:" to apply; typed text that
    // chose nothing gives way to the client last applied.
    if (watched == clients_ && event->type() == QEvent::FocusOut && !closing_ &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        const int shown = clients_->currentIndex();
        // Typing can leave the index in place while the text differs, so the text is compared too:
        // "77 - N" cut to "77" counts as not chosen.
        const bool chosen = shown >= 0 && shown == selection_ && clients_->currentText() == clients_->itemText(shown);
        if (!chosen) LeaveCombo();
    }
    return ui::Dialog::eventFilter(watched, event);
}

// Enter is consumed here, so it does not reach the base class and press the default close button.
void CDlgSelectAccount::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        LeaveCombo();
        event->accept();
        return;
    }
    ui::Dialog::keyPressEvent(event);
}

// The event is ignored because CloseWindow does the hiding and deletion itself, the same way as
// for the button and OnCancel.
void CDlgSelectAccount::closeEvent(QCloseEvent* event)
{
    event->ignore();
    CloseWindow();
}

void CDlgSelectAccount::CloseWindow()
{
    if (closing_) return;
    // Set before the host is called, so that a second close arriving during these steps does
    // nothing.
    closing_ = true;
    host_.Closing(*this);
    host_.StoreAccount(Market::Stock, {});
    host_.Resync();
    hide();
    // Deferred, since this may be running inside a handler of the window or its button.
    deleteLater();
}

}  // namespace kestra::tablewindows
